/*
 * Builds small games from hand-made lumps, runs the record fixes on them and compares what ends up
 * stored with what the old data should turn into. A test hands its lumps to the fixture, sets the
 * highest record number in gamedata_game.gen, which bounds the fix's loop, and then calls the fix.
 * Results are read back as raw words or whole lumps where untouched data matters, and through the
 * game's loaders where the converted meaning matters. The gen array and the game's files are
 * shared state, so the order of writing the game, setting the limits and running the fix counts.
 */
#include "gamedata/recordfixes.h"

#include "formats/recordfile.h"
#include "formats/reload.h"
#include "gamedata/attack.h"
#include "gamedata/doors.h"
#include "gamedata/enemy.h"
#include "gamedata/heroes.h"
#include "gamedata/item.h"
#include "gamedata/npcs.h"
#include "gamedata/smalllumps.h"
#include "gamedatatest.h"
#include "support/maplumps.h"
#include "support/oldrecords.h"
#include "support/recordlumps.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Indexed by record kind, so a test can overwrite one entry, such as sizes[binN], before the table
// is written as binsize.bin.
std::vector<int32_t> current_sizes() {
  std::vector<int32_t> sizes;
  for (int32_t k = 0; k < kBinsizeEntries; ++k) sizes.push_back(CURBINSIZE(k));
  return sizes;
}

// Returns record n as stored, without the conversions that a typed loader may apply. CURBINSIZE is
// in bytes and a word takes two of them, hence the halving.
std::vector<int32_t> record_words(const std::string& path, int32_t kind, int32_t n) {
  std::vector<int32_t> words(static_cast<size_t>(CURBINSIZE(kind) / 2), 0);
  LOADRECORD(words, path, static_cast<int32_t>(words.size()), n, true, false);
  return words;
}

class RecordFixesTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    gamedata_game.gen[genNumElements] = 64;  // the fixture writers store every element
  }
  // The game's records at this engine's sizes, plus the given lumps.
  void game_with(GameBuilder game, const std::vector<int32_t>& fix_bits = {}) {
    game.add_lump("binsize.bin", binsize_lump(current_sizes()));
    if (!fix_bits.empty()) game.add_lump("fixbits.bin", fixbits_lump(fix_bits));
    write_game(game);
    // Set after the game is written, so a test that needs another element count has to set it
    // after calling game_with, as the hero tests do.
    gamedata_game.gen[genNumElements] = 64;
  }
  std::string lump(const std::string& name) {
    // Files are closed lazily, so a fix's last writes may still be pending. Closing them first
    // makes the bytes read here the final ones.
    close_lazily_closed_files();
    return read_file_bytes(game_file(name));
  }
};

// ---- Fixes 0, 1 and 11: records rewritten in place -------------------------------------

TEST_F(RecordFixesTest, AmmunitionWordsClearedInEveryRecordTheLumpHolds) {
  RecordWords words;
  // Words 52 to 60 hold 152 to 160. The fix clears 53 to 59, so the two outer words are there to
  // catch a range that is one too wide.
  for (int32_t w = 52; w <= 60; ++w) words.push_back({w, 100 + w});
  const int32_t bytes = CURBINSIZE(binATTACK);
  game_with(GameBuilder().add_lump("attack.bin", word_records_lump(bytes, {words, words, words})));
  // Both rounds work on the same lump, so the smaller limit has to come first: with 1 the third
  // record keeps its words, with 6 it is cleared too. The reverse order would find record 2
  // already cleared when it is expected to be untouched.
  for (int32_t last : {1, 6}) {  // 6: past the lump's end, never written
    SCOPED_TRACE(last);
    gamedata_game.gen[genHighestAttack] = last;
    fix_attack_ammunition();
    EXPECT_EQ(lump("attack.bin").size(), static_cast<size_t>(3 * bytes));
    for (int32_t i = 0; i < 3; ++i) {
      const std::vector<int32_t> rec = record_words(game_file("attack.bin"), binATTACK, i);
      const bool visited = i <= last;
      EXPECT_EQ(rec[52], 152);
      EXPECT_EQ(rec[60], 160);
      for (int32_t w = 53; w <= 59; ++w) EXPECT_EQ(rec[w], visited ? 0 : 100 + w) << "record " << i << " word " << w;
    }
  }
}

TEST_F(RecordFixesTest, InPlaceFixesLeaveAMissingLumpMissing) {
  game_with(GameBuilder());
  gamedata_game.gen[genHighestAttack] = 2;
  gamedata_game.gen[genHighestHero] = 2;
  gamedata_game.gen[genHighestTextbox] = 2;
  // Each fix must log that it couldn't open its lump and carry on. Creating the file would leave
  // the game with a lump of made-up records.
  LogWatch watch;
  fix_attack_ammunition();
  fix_hero_hand_points();
  fix_textbox_portraits();
  close_lazily_closed_files();
  for (const char* name : {"attack.bin", "quest.dt0", "quest.say"}) {
    EXPECT_FALSE(std::filesystem::exists(game_file(name))) << name;
    EXPECT_TRUE(watch.has("couldn't open " + game_file(name))) << name;
  }
}

// The decision is made for the whole game: one hero with a hand point already set keeps every
// hero's record as it was.
TEST_F(RecordFixesTest, HandPointsSetOnlyWhenNoHeroHasOne) {
  struct Case {
    const char* name;
    int32_t hero3_word299;
    bool rewritten;
  };
  for (const Case& c : {Case{"all zero", 0, true}, Case{"hero 3 has word 299", 5, false}}) {
    SCOPED_TRACE(c.name);
    // Words 296 and 301 border the four that the fix writes, 297 to 300, so their 9 and 11 must
    // survive. The deciding word goes into hero 3, neither the first nor the last, so a fix that
    // looked only at one end of the list would fail the second case.
    std::vector<RecordWords> heroes(5, RecordWords{{0, 7}, {296, 9}, {301, 11}});
    heroes[3].push_back({299, c.hero3_word299});
    const std::string before = word_records_lump(CURBINSIZE(binDT0), heroes);
    game_with(GameBuilder().add_lump("quest.dt0", before));
    gamedata_game.gen[genHighestHero] = 4;
    fix_hero_hand_points();
    if (!c.rewritten) {
      EXPECT_EQ(lump("quest.dt0"), before);
      continue;
    }
    for (int32_t i = 0; i < 5; ++i) {
      const std::vector<int32_t> rec = record_words(game_file("quest.dt0"), binDT0, i);
      EXPECT_EQ((std::vector<int32_t>{rec[296], rec[297], rec[298], rec[299], rec[300], rec[301]}),
                (std::vector<int32_t>{9, 24, 0, -20, 0, 11}))
          << "hero " << i;
    }
  }
}

TEST_F(RecordFixesTest, TextBoxPortraitWordSetWithoutLengtheningTheLump) {
  const int32_t bytes = CURBINSIZE(binSAY);
  const RecordWords words = {{201, 3}, {202, 4}, {203, 5}};
  game_with(GameBuilder().add_lump("quest.say", word_records_lump(bytes, {words, words})));
  // The limit allows records 0 to 4 but the lump holds two. Records 2 to 4 must be skipped, since
  // writing them would make the lump longer than the two records checked below.
  gamedata_game.gen[genHighestTextbox] = 4;
  fix_textbox_portraits();
  EXPECT_EQ(lump("quest.say").size(), static_cast<size_t>(2 * bytes));
  for (int32_t i = 0; i < 2; ++i) {
    const std::vector<int32_t> rec = record_words(game_file("quest.say"), binSAY, i);
    EXPECT_EQ((std::vector<int32_t>{rec[201], rec[202], rec[203]}), (std::vector<int32_t>{3, -1, 5}));
  }
}

// ---- The attack pass --------------------------------------------------------------------

struct AttackCase {
  const char* name;
  RecordWords words;
  // Passed to attack_record_pass in this order; each one switches on a single fix.
  bool stun, damage_mp, fails;
  // True when quest.dt6 or attack.bin must differ from the lumps the case started with.
  bool saved;
  int32_t word18, word23, word65;  // after the pass
};

TEST_F(RecordFixesTest, AttackPassChangesAndSavesOnlyWhatItsFixesTouch) {
  constexpr int32_t kBit12 = 1 << 12;
  // In the stun rows word 18 is 14, word 5 the method and word 11 the extra value. Bit 12 of word
  // 65 is set except for method 6 with extra 3 and for an attack that cures (bit 0 of word 20). In
  // the damage MP rows bit 12 of word 23 is cleared, and word 18 moves from 0 to 1 but stays at 3:
  // words 18 and 23 of 0 and 4097 become 1 and 1.
  const std::vector<AttackCase> cases = {
      {"stun, method 6, extra 3", {{18, 14}, {5, 6}, {11, 3}}, true, false, false, false, 14, 0, 0},
      {"stun, method 6, extra -1", {{18, 14}, {5, 6}, {11, -1}}, true, false, false, true, 14, 0, kBit12},
      {"stun, method 5, extra -1", {{18, 14}, {5, 5}, {11, -1}}, true, false, false, true, 14, 0, kBit12},
      {"stun, method 2, extra 3", {{18, 14}, {5, 2}, {11, 3}}, true, false, false, true, 14, 0, kBit12},
      {"stun that cures", {{18, 14}, {5, 2}, {20, 1}}, true, false, false, false, 14, 0, 0},
      {"HP, method 2", {{18, 0}, {5, 2}}, true, false, false, false, 0, 0, 0},
      {"damage MP bit, HP", {{18, 0}, {23, kBit12 | 1}}, false, true, false, true, 1, 1, 0},
      {"damage MP bit, stat 3", {{18, 3}, {23, kBit12}}, false, true, false, true, 3, 0, 0},
      {"no damage MP bit", {{18, 0}, {23, 1}}, false, true, false, false, 0, 1, 0},
      {"damage MP bit, fix 21 not run", {{18, 0}, {23, kBit12}}, true, false, false, false, 0, kBit12, 0},
  };
  for (const AttackCase& c : cases) {
    SCOPED_TRACE(c.name);
    // One attack buffer is divided between two lumps, so both are written here and both are
    // compared after the pass.
    const AttackLumps lumps = attack_lumps({word_buffer(attack_buffer_size(), c.words)}, CURBINSIZE(binATTACK));
    game_with(GameBuilder().add_lump("quest.dt6", lumps.dt6).add_lump("attack.bin", lumps.attack_bin));
    gamedata_game.gen[genHighestAttack] = 0;
    attack_record_pass(c.stun, c.damage_mp, c.fails);
    EXPECT_EQ(lump("quest.dt6") != lumps.dt6 || lump("attack.bin") != lumps.attack_bin, c.saved);
    std::vector<int32_t> buf(static_cast<size_t>(attack_buffer_size()), 0);
    LOADATTACKDATA(buf, 0);
    EXPECT_EQ(buf[18], c.word18);
    EXPECT_EQ(buf[23], c.word23);
    EXPECT_EQ(buf[65], c.word65);
  }
}

TEST_F(RecordFixesTest, AttackPassStoresElementFailuresFromTheOldBits) {
  // Old bits 21 + k from word 20: elements 0 and 9 fail.
  const std::vector<int32_t> buf0 = word_buffer(attack_buffer_size(), {{21, (1 << 5) | (1 << 14)}});
  // With 16 bits to a word, bit 21 counted from word 20 is bit 5 of word 21, and element 9's bit
  // 30 is bit 14 of the same word. Attack 1 has no bits set and shows that nothing carries over
  // from attack 0.
  const AttackLumps lumps = attack_lumps({buf0, word_buffer(attack_buffer_size(), {})}, CURBINSIZE(binATTACK));
  game_with(GameBuilder().add_lump("quest.dt6", lumps.dt6).add_lump("attack.bin", lumps.attack_bin), {17});
  gamedata_game.gen[genHighestAttack] = 1;
  attack_record_pass(false, false, true);
  std::vector<int32_t> buf(static_cast<size_t>(attack_buffer_size()), 0);
  for (int32_t a = 0; a <= 1; ++a) {
    LOADATTACKDATA(buf, a);
    for (int32_t e = 0; e < 64; ++e) {
      AttackElementCondition cond;
      // The conditions start at word 121 and take three words each, so element 9 is read from word
      // 121 + 27 = 148.
      DESERATTACKELEMENTCOND(cond, buf, 121 + 3 * e);
      const bool fails = a == 0 && (e == 0 || e == 9);
      // A failing element below 8 gets condition type 3 and one from 8 up gets type 5, so elements
      // 0 and 9 cover both. Elements without an old bit must stay at type 0.
      EXPECT_EQ(cond.type, fails ? (e < 8 ? 3 : 5) : 0) << "attack " << a << " element " << e;
      if (fails) {
        EXPECT_EQ(cond.value, 1.0f);
      }
    }
  }
}

// ---- Enemies, items ------------------------------------------------------------------

TEST_F(RecordFixesTest, EnemyPassStoresTheConvertedForm) {
  // Element 0 weak, 1 strong, 2 absorbed, 9 old bit 25 (1.8); words 74-75.
  const RecordWords flags = {{0, 3}, {74, 1 | (1 << 9)}, {75, (1 << 2) | (1 << 9)}};
  // Counted from word 74, weak is bit e, strong bit 8 + e and absorbed bit 16 + e. Element 1's
  // strong bit is therefore bit 9 of word 74, element 2's absorbed bit 18 is bit 2 of word 75, and
  // bit 25 is bit 9 of word 75.
  game_with(GameBuilder().add_lump("quest.dt1", word_records_lump(CURBINSIZE(binDT1), {flags, {{0, 1}}})));
  gamedata_game.gen[genHighestEnemy] = 1;
  std::vector<EnemyDefinition> converted(2);
  // Loaded before the pass, while the fix bits are off, so the loader itself converts the old
  // flags. These results are the reference for the stored form.
  for (int32_t i = 0; i < 2; ++i) LOADENEMYDATA(converted[i], i, false);
  EXPECT_EQ(converted[0].elemental_damage[0], 2.0f);
  EXPECT_EQ(converted[0].elemental_damage[9], 1.8f);

  enemy_record_pass();
  // With bits 4 and 18 on, the loader takes the stored values as already converted. Setting them
  // before the pass would change how the old flags are read, and leaving them off would convert
  // the new values again.
  SETFIXBIT(4, true);
  SETFIXBIT(18, true);
  for (int32_t i = 0; i < 2; ++i) {
    EnemyDefinition after;
    LOADENEMYDATA(after, i, false);
    EXPECT_EQ(after, converted[i]) << "enemy " << i;
  }
}

TEST_F(RecordFixesTest, ItemElementalsStoredAsSinglesFromTheOldBits) {
  // Item 0: element 0 weak, 1 strong, 2 absorbed, 3 weak and strong.
  const int32_t flags0 = 1 | (1 << 3) | (1 << 9) | (1 << 11) | (1 << 18);
  // Each old flag set uses bit e for weak, 8 + e for strong and 16 + e for absorbed, so element
  // 3's two flags are bits 3 and 11. Item 1 has no flags and must get plain values throughout.
  game_with(GameBuilder().add_lump("quest.itm", old_element_items({flags0, 0})), {19});
  gamedata_game.gen[genHighestItem] = 1;
  fix_item_elementals();
  std::vector<int32_t> buf;
  for (int32_t i = 0; i <= 1; ++i) {
    LOADITEMDATA(buf, i);
    for (int32_t e = 0; e < 64; ++e) {
      const bool weak = i == 0 && (e == 0 || e == 3), strong = i == 0 && (e == 1 || e == 3), absorb = i == 0 && e == 2;
      // A single takes two words, so the value of element e starts at word 82 + 2e, for example
      // word 88 for element 3.
      EXPECT_EQ(DESERSINGLE(buf, 82 + 2 * e), static_cast<float>(BACKCOMPAT_ELEMENT_DMG(weak, strong, absorb)))
          << "item " << i << " element " << e;
    }
  }
}

// ---- Door links, NPC definitions ---------------------------------------------------------

TEST_F(RecordFixesTest, OnlyLaterBlankLinksWithoutDestinationAreDisabled) {
  // Only a link that is zero in all its fields counts as blank. A tag or a destination map is
  // enough to keep a link whose source door is 0.
  const DoorLink blank{0, 0, 0, 0, 0};
  const DoorLink tagged{0, 0, 0, 5, 0};
  const DoorLink blank_to_map2{0, 1, 2, 0, 0};
  const DoorLink real{3, 1, 1, 0, 0};
  game_with(GameBuilder()
                .add_lump("quest.d00", door_links_lump({blank, blank, tagged, blank_to_map2, real, blank}))
                .add_lump("quest.d01", door_links_lump({real, blank, blank})));
  gamedata_game.gen[genHighestMap] = 2;  // map 2 has no lump: none is made
  fix_blank_door_links();
  close_lazily_closed_files();
  EXPECT_FALSE(std::filesystem::exists(game_file("quest.d02")));
  std::array<DoorLink, 200> links;
  DESERDOORLINKS(game_file("quest.d00"), links);
  // A source door of -1 marks a disabled link. Link 0 is the first blank and stays, links 1 and 5
  // are later blanks and go, and links 2 and 3 stay because of their tag and destination.
  EXPECT_EQ((std::vector<int32_t>{links[0].source_door, links[1].source_door, links[2].source_door,
                                  links[3].source_door, links[4].source_door, links[5].source_door}),
            (std::vector<int32_t>{0, -1, 0, 0, 3, -1}));
  EXPECT_EQ(links[2].tag1, 5);
  EXPECT_EQ(links[3].dest_map, 2);
  DESERDOORLINKS(game_file("quest.d01"), links);  // the first blank of each map is kept
  EXPECT_EQ((std::vector<int32_t>{links[0].source_door, links[1].source_door, links[2].source_door}),
            (std::vector<int32_t>{3, 0, -1}));
}

TEST_F(RecordFixesTest, NpcListsLengthenedToThirtySixAndNeverShortened) {
  game_with(GameBuilder()
                .add_lump("quest.n00", numbered_npc_definitions(10))
                .add_lump("quest.n01", numbered_npc_definitions(40)));
  gamedata_game.gen[genHighestMap] = 1;
  fix_extended_npc_data();
  std::vector<NpcDefinition> defs;
  LOADNPCD(game_file("quest.n00"), defs);
  ASSERT_EQ(defs.size(), 36u);
  // The pictures are numbered from 1 in list order, so this shows that the original definitions
  // were neither moved nor changed when the list grew.
  for (int32_t k = 0; k < 10; ++k) EXPECT_EQ(defs[k].picture, k + 1);
  for (int32_t k = 10; k < 36; ++k) EXPECT_EQ(defs[k], NpcDefinition{}) << k;
  LOADNPCD(game_file("quest.n01"), defs);
  ASSERT_EQ(defs.size(), 40u);
  for (int32_t k = 0; k < 40; ++k) EXPECT_EQ(defs[k].picture, k + 1);
}

TEST_F(RecordFixesTest, NpcDefinitionsOfAnotherRecordSizeAreLeftAlone) {
  // A game that states 40-byte definitions (a newer engine's): the loader
  // can't read them, so the fix neither reports a bug nor rewrites them.
  std::vector<int32_t> sizes = current_sizes();
  sizes[binN] = 40;
  // The records follow seven leading bytes. Word 19 is the last word of a 40-byte record, so
  // cutting the records to a shorter size would lose its 9.
  const std::string lump = std::string(7, '\0') + word_records_lump(40, std::vector<RecordWords>(10, {{0, 3}, {19, 9}}));
  // Written without game_with, which would add a binsize.bin with this engine's own sizes.
  write_game(GameBuilder().add_lump("binsize.bin", binsize_lump(sizes)).add_lump("quest.n00", lump));
  gamedata_game.gen[genHighestMap] = 0;
  error_screens.clear();
  fix_extended_npc_data();
  EXPECT_EQ(error_screens, std::vector<std::string>{});
  EXPECT_EQ(read_file_bytes(game_file("quest.n00")), lump);
}

// ---- The hero pass ------------------------------------------------------------------------

TEST_F(RecordFixesTest, HeroPassTakesOldFlagsUpToTheElementCount) {
  // Hero 0: element 0 weak, 1 strong, 2 absorbed, 3 weak and strong; 4-7 plain.
  const int32_t flags0 = 1 | (1 << 3) | (1 << 9) | (1 << 11) | (1 << 18);
  // The old flags cover eight elements. A count of 4 stops short of them, and a count of 16 goes
  // past them, where elements 8 to 15 must get the neutral 1.0.
  for (int32_t elements : {4, 16}) {
    SCOPED_TRACE(elements);
    game_with(GameBuilder().add_lump("quest.dt0", old_flag_heroes_dt0({flags0, 0})), {10, 15});
    // A heroes.reld left by the round before could satisfy the existence check and be loaded in
    // place of the new one.
    std::filesystem::remove(game_file("heroes.reld"));
    gamedata_game.gen[genHighestHero] = 1;
    gamedata_game.gen[genNumElements] = elements;
    hero_record_pass(true, true);
    ASSERT_TRUE(std::filesystem::exists(game_file("heroes.reld")));
    for (int32_t i = 0; i <= 1; ++i) {
      HeroDefinition hero;
      LOADHERODATA(hero, i);
      EXPECT_EQ(hero.name, "Hero" + std::to_string(i));
      EXPECT_EQ(hero.portrait_sprite, -1);
      EXPECT_EQ(hero.portrait_palette, -1);
      for (int32_t e = 0; e < elements; ++e) {
        const bool old = e < 8;
        const bool weak = i == 0 && (e == 0 || e == 3), strong = i == 0 && (e == 1 || e == 3), absorb = i == 0 && e == 2;
        const float want = old ? static_cast<float>(BACKCOMPAT_ELEMENT_DMG(weak, strong, absorb)) : 1.0f;
        EXPECT_EQ(hero.elementals[e], want) << "hero " << i << " element " << e;
      }
    }
  }
}

TEST_F(RecordFixesTest, HeroPassKeepsWhatItsFixesDontTouch) {
  // Only fix 10: the multipliers stay 3.0; only fix 15: the portrait stays.
  for (bool portraits : {true, false}) {
    SCOPED_TRACE(portraits);
    game_with(GameBuilder().add_lump("quest.dt0", old_flag_heroes_dt0({1})), {10, 15});
    std::filesystem::remove(game_file("heroes.reld"));
    gamedata_game.gen[genHighestHero] = 0;
    gamedata_game.gen[genNumElements] = 8;
    // Exactly one fix runs in each round. The records start with portrait 5 and multipliers of
    // 3.0, so the part that isn't fixed keeps those, while the flag value 1 makes element 0 weak,
    // giving 2.0, and leaves element 1 at 1.0.
    hero_record_pass(portraits, !portraits);
    HeroDefinition hero;
    LOADHERODATA(hero, 0);
    EXPECT_EQ(hero.portrait_sprite, portraits ? -1 : 5);
    EXPECT_EQ(hero.elementals[0], portraits ? 3.0f : 2.0f);
    EXPECT_EQ(hero.elementals[1], portraits ? 3.0f : 1.0f);
  }
}

// ---- Fix 27 -------------------------------------------------------------------------------

TEST_F(RecordFixesTest, NonElementalChildrenAppendedByStartingVersion) {
  for (int32_t version : {14, 15}) {
    SCOPED_TRACE(version);
    RELOAD::Doc* doc = RELOAD::CREATEDOCUMENT();
    RELOAD::Node* root = RELOAD::CREATENODE(doc, "general");
    RELOAD::SETROOTNODE(doc, root);
    // A child that is already present, with a value no appended node has in first place, shows
    // that the fix adds to the list and doesn't replace it.
    RELOAD::APPENDCHILDNODE(RELOAD::APPENDCHILDNODE(root, "elementals"), "kept", int64_t{7});
    fix_non_elemental_spawning(root, version);
    RELOAD::Node* elementals = RELOAD::GETCHILDBYNAME(root, "elementals");
    ASSERT_NE(elementals, nullptr);
    std::vector<int64_t> flags;
    int32_t e = 0;
    RELOAD::Node* ch = RELOAD::FIRSTCHILD(elementals);
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(RELOAD::GETINTEGER(ch), 7);  // existing children stay first
    for (ch = RELOAD::NEXTSIBLING(ch); ch; ch = RELOAD::NEXTSIBLING(ch), ++e) {
      EXPECT_EQ(RELOAD::GETINTEGER(ch), e);
      // The default of -1 differs from both valid flags, so a child without non_elemental fails
      // the comparison below.
      flags.push_back(RELOAD::GETCHILDNODEINT(ch, "non_elemental", -1));
    }
    ASSERT_EQ(flags.size(), 64u);
    // Only a starting version of 14 marks elements 8 to 15 as non-elemental; from version 15 all
    // 64 flags are 0.
    for (int32_t k = 0; k < 64; ++k) EXPECT_EQ(flags[k], version == 14 && k >= 8 && k <= 15 ? 1 : 0) << k;
    RELOAD::FREEDOCUMENT(doc);
  }
}

}  // namespace
