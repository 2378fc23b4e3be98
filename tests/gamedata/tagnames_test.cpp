/*
 * Covers the names and descriptions of tags, and the caches of tags that the game sets by itself.
 * LOAD_SPECIAL_TAG_CACHES() fills gamedata_game.herotags and itemtags, sized by
 * gen[genHighestHero] and gen[genHighestItem]. TAG_IS_AUTOSET() searches those caches without
 * filling them, so they must be loaded first, and again after the game's data changes. A test on
 * random games holds the hero caches against LOADHERODATA().
 */
#include "gamedata/tagnames.h"

#include "blockfont.h"
#include "gamedatatest.h"
#include "support/herolumps.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace {

class TagNamesTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    gamedata_game.gen[genHighestTagName] = 10;
  }
  void TearDown() override {
    // item_tags_seam outlives a single test, so a reader that one test installs must be taken out
    // before the next one runs.
    reset_item_tags_seam();
    GameDataTest::TearDown();
  }
  void write_tag_names(const std::vector<std::string>& names) {
    write_game(GameBuilder().add_lump("quest.tmn", one_per_word_name_lump(21, 0, 20, names)));
  }
};

TEST_F(TagNamesTest, MaxTagFollowsPreferenceBit32) {
  EXPECT_EQ(MAX_TAG(), 999);
  SETPREFBIT(32, true);
  EXPECT_EQ(MAX_TAG(), 15999);
  SETPREFBIT(31, false);
  // Bit 33 on and bit 32 off must still give 999, so a neighbouring bit doesn't count.
  SETPREFBIT(33, true);
  SETPREFBIT(32, false);
  EXPECT_EQ(MAX_TAG(), 999);
}

TEST_F(TagNamesTest, TagNames) {
  std::vector<std::string> names(13, "");
  names[5] = "Door open";
  names[12] = "Past the last";
  write_tag_names(names);
  EXPECT_EQ(LOAD_TAG_NAME(0), "");
  EXPECT_EQ(LOAD_TAG_NAME(1), "Never");
  EXPECT_EQ(LOAD_TAG_NAME(-1), "Always");
  EXPECT_EQ(LOAD_TAG_NAME(5), "Door open");
  EXPECT_EQ(LOAD_TAG_NAME(-5), "Door open");
  EXPECT_EQ(LOAD_TAG_NAME(12), "");  // above gen(genHighestTagName)
  // The lowest int32_t has no positive counterpart, so it can't be looked up by its absolute value
  // as -5 is.
  EXPECT_EQ(LOAD_TAG_NAME(-2147483647 - 1), "");
  // A game without the lump.
  std::filesystem::remove(lumpprefix + ".tmn");
  close_lazily_closed_files();
  LogWatch log;
  EXPECT_EQ(LOAD_TAG_NAME(5), "");
  EXPECT_EQ(log.text(), "");
}

TEST_F(TagNamesTest, DescribeTagCondition) {
  std::vector<std::string> names(8, "");
  names[7] = "Dragon slain";
  write_tag_names(names);
  EXPECT_EQ(DESCRIBE_TAG_CONDITION(0, "None", 300), "None");
  EXPECT_EQ(DESCRIBE_TAG_CONDITION(1, "None", 300), "NEVER");
  EXPECT_EQ(DESCRIBE_TAG_CONDITION(-1, "None", 300), "ALWAYS");
  EXPECT_EQ(DESCRIBE_TAG_CONDITION(-7, "None", 300), "IF TAG 7=OFF (Dragon slain)");
  EXPECT_EQ(DESCRIBE_TAG_CONDITION(6, "None", 300), "IF TAG 6=ON ()");
  // In a font of 8 pixels a character, 20 characters fit 160 pixels.
  use_block_font();
  // The name is shortened so that the closing bracket still fits: 13 characters up to the opening
  // one, 6 for "Dragon" and 1 for the closing one make 20, or 160 pixels. A 21st character would
  // need 168, so a width of 167 gives the same text.
  const std::string cut = DESCRIBE_TAG_CONDITION(7, "None", 160);
  EXPECT_EQ(cut, "IF TAG 7=ON (Dragon)");
  EXPECT_LE(TEXTWIDTH(cut, 0, false), 160);
  EXPECT_EQ(DESCRIBE_TAG_CONDITION(7, "None", 167), cut);
  reset_text_state();
}

TEST_F(TagNamesTest, SpecialTagCaches) {
  gamedata_game.gen[genHighestHero] = 2;
  gamedata_game.gen[genHighestItem] = 1;
  HeroDefinition a;
  a.have_hero_tag = 10;
  a.is_alive_tag = 11;
  a.is_leader_tag = 12;
  a.is_active_tag = 13;
  a.checks = {{1, 14, 1, 5}, {1, 15, 6, 99}};
  HeroDefinition old;
  old.have_hero_tag = 20;
  std::vector<int32_t> sizes(13, 0);
  sizes[binDT0] = kDt0RecordBytes;
  sizes[binITM] = 200;
  std::vector<std::vector<int16_t>> items(2, std::vector<int16_t>(100, 0));
  // Words 74 to 77 of an item record hold its tags; the 100 words of a record are the 200 bytes
  // given for binITM above.
  items[1][74] = 30; items[1][75] = 31; items[1][76] = -32; items[1][77] = 33;
  write_game(GameBuilder()
                 .add_lump("binsize.bin", binsize_lump(sizes))
                 .add_lump("heroes.reld", heroes_reld_lump({{0, a}}))
                 .add_lump("quest.dt0", dt0_lump({HeroDefinition(), old}))
                 .add_lump("quest.itm", record_lump(100, items)));
  LOAD_SPECIAL_TAG_CACHES();
  ASSERT_EQ(gamedata_game.herotags.size(), 3u);
  // Hero 0 is in both lumps, and heroes.reld wins over the default record in quest.dt0. Hero 1 is
  // only in quest.dt0.
  EXPECT_EQ(gamedata_game.herotags[0].have_hero, 10);
  EXPECT_EQ(gamedata_game.herotags[0].is_active, 13);
  EXPECT_EQ(gamedata_game.herotags[0].checks, a.checks);
  EXPECT_EQ(gamedata_game.herotags[1].have_hero, 20);  // from ".dt0"
  EXPECT_EQ(gamedata_game.herotags[2].have_hero, 0);   // in neither
  ASSERT_EQ(gamedata_game.itemtags.size(), 2u);
  EXPECT_EQ(gamedata_game.itemtags[0].have_tag, 0);
  EXPECT_EQ(gamedata_game.itemtags[1].have_tag, 30);
  EXPECT_EQ(gamedata_game.itemtags[1].is_equipped, -32);
  EXPECT_EQ(gamedata_game.itemtags[1].is_actively_equipped, 33);

  // The caches follow the game: one hero, items from the installed reader.
  gamedata_game.gen[genHighestHero] = 0;
  // The installed function takes the place of reading item records, so item 1 gets 1 + 100 = 101
  // instead of 30.
  item_tags_seam = [](int32_t item) { return ItemTagsCache{item + 100, 0, 0, 0}; };
  LOAD_SPECIAL_TAG_CACHES();
  ASSERT_EQ(gamedata_game.herotags.size(), 1u);
  EXPECT_EQ(gamedata_game.herotags[0].checks.size(), 2u);
  EXPECT_EQ(gamedata_game.itemtags[1].have_tag, 101);
}

TEST_F(TagNamesTest, TagIsAutoset) {
  gamedata_game.gen[genHighestHero] = 1;
  gamedata_game.gen[genHighestItem] = 0;
  gamedata_game.herotags = {HeroTagsCache{10, 11, 0, 0, {}}, HeroTagsCache{0, 0, 0, 13, {{1, 14, 1, 5}}},
              HeroTagsCache{40, 0, 0, 0, {}}};  // beyond gen(genHighestHero)
  gamedata_game.itemtags = {ItemTagsCache{0, 0, -32, 33}, ItemTagsCache{41, 0, 0, 0}};
  struct Case { int32_t tag; bool want; };
  // Signs don't matter on either side: 32 matches the stored -32, and -14 matches the 14 in hero
  // 1's checks. Tags 0, 1 and -1 are not automatic, even though the caches hold many zeros. 40 and
  // 41 sit in entries past the highest hero and item.
  const Case cases[] = {
      {0, false},  {1, false},  {-1, false}, {10, true},  {-10, true}, {11, true}, {13, true},
      {14, true},  {-14, true}, {32, true},  {33, true},  {12, false}, {40, false}, {41, false},
      {2, false},  {-2147483647 - 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(TAG_IS_AUTOSET(c.tag), c.want);
  }
  // gen above the caches reads only what they hold; no caches, no automatic tags.
  gamedata_game.gen[genHighestHero] = 50;
  gamedata_game.gen[genHighestItem] = 50;
  // 50 is past the 3 heroes and 2 items cached, so the search has to stop at the size of each
  // cache; the entries with 40 and 41 now count.
  EXPECT_TRUE(TAG_IS_AUTOSET(40));
  EXPECT_TRUE(TAG_IS_AUTOSET(41));
  reset_special_tag_caches();
  EXPECT_FALSE(TAG_IS_AUTOSET(10));
  // Filled from the game's data.
  HeroDefinition hero;
  hero.checks = {{1, 77, 2, 9}};
  gamedata_game.gen[genHighestHero] = 0;
  gamedata_game.gen[genHighestItem] = -1;
  write_game(GameBuilder().add_lump("heroes.reld", heroes_reld_lump({{0, hero}})));
  LOAD_SPECIAL_TAG_CACHES();
  EXPECT_TRUE(TAG_IS_AUTOSET(-77));
}


// The hero tag caches, filled from one parse of heroes.reld, beside loading
// each hero in turn (LOADHERODATA), on random games: ids repeated, missing,
// negative or past the count, heroes.reld or ".dt0" missing.
TEST_F(TagNamesTest, HeroTagCachesMatchEachHeroLoadedInTurn) {
  // The fixed seed repeats the same games, so a round that fails can be run again.
  std::mt19937 rng(91);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  gamedata_game.gen[genNumElements] = 8;
  gamedata_game.gen[genHighestItem] = -1;
  auto hero = [&] {
    HeroDefinition h;
    h.have_hero_tag = pick(-20, 20);
    h.is_alive_tag = pick(-20, 20);
    h.is_leader_tag = pick(0, 3) ? pick(-20, 20) : pick(-32768, 32767);
    h.is_active_tag = pick(-20, 20);
    for (int32_t n = pick(0, 3); n > 0; --n) h.checks.push_back({1, pick(-20, 20), pick(0, 99), pick(0, 99)});
    return h;
  };
  for (int32_t round = 0; round < 120; ++round) {
    gamedata_game.gen[genHighestHero] = 40000;  // every hero written
    GameBuilder game;
    std::vector<int32_t> sizes(13, 0);
    sizes[binDT0] = kDt0RecordBytes;
    game.add_lump("binsize.bin", binsize_lump(sizes));
    if (pick(0, 3)) {
      std::vector<std::pair<int32_t, HeroDefinition>> heroes;
      // Ids mostly fall in 0 to 9, which makes repeats likely; about one in six is drawn from -1
      // to 14, which can lie outside the hero range.
      for (int32_t n = pick(0, 10); n > 0; --n) heroes.push_back({pick(0, 5) ? pick(0, 9) : pick(-1, 14), hero()});
      game.add_lump("heroes.reld", heroes_reld_lump(heroes));
    }
    if (pick(0, 1)) {
      std::vector<HeroDefinition> old(static_cast<size_t>(pick(0, 12)));
      for (HeroDefinition& h : old) h = hero();
      game.add_lump("quest.dt0", dt0_lump(old));
    }
    // A lump from the round before would stay in place when this round writes none, so both are
    // removed first.
    std::filesystem::remove(game_file("heroes.reld"));
    std::filesystem::remove(lumpprefix + ".dt0");
    write_game(game);
    gamedata_game.gen[genHighestHero] = pick(-1, 12);
    LOAD_SPECIAL_TAG_CACHES();
    // A highest hero of -1 gives 0 entries, and 12 gives 13.
    ASSERT_EQ(gamedata_game.herotags.size(), static_cast<size_t>(std::max(gamedata_game.gen[genHighestHero] + 1, 0))) << round;
    for (int32_t id = 0; id <= gamedata_game.gen[genHighestHero]; ++id) {
      HeroDefinition h;
      LOADHERODATA(h, id);
      const HeroTagsCache& got = gamedata_game.herotags[static_cast<size_t>(id)];
      const HeroTagsCache want{h.have_hero_tag, h.is_alive_tag, h.is_leader_tag, h.is_active_tag, h.checks};
      ASSERT_TRUE(got == want) << "round " << round << " hero " << id;
    }
  }
}

}  // namespace
