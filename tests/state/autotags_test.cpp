#include "state/autotags.h"

#include "gamedata/tagnames.h"
#include "itemgame.h"
#include "state/gamestate.h"
#include "state/tags.h"
#include "support/herolumps.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

bool on(int32_t tag) { return ISTAG(tag, 0) != 0; }

class AutoTagsTest : public ItemGameTest {
 protected:
  void SetUp() override {
    ItemGameTest::SetUp();
    for (HeroState& h : GAMESTATE.party) h = HeroState();
  }
  static HeroState& put(int32_t slot, int32_t id, int32_t hp, int32_t lev = 1) {
    HeroState& h = GAMESTATE.party[slot];
    h.id = id;
    h.cur[0] = hp;
    h.lev = lev;
    return h;
  }
};

TEST_F(AutoTagsTest, HeroTags) {
  // Heroes 0 and 1 share is-alive tag 20; hero 2 has a level range 5-10 (tag
  // 30) and a check of another kind (tag 31).
  gamedata_game.gen[genHighestHero] = 2;
  gamedata_game.herotags = {HeroTagsCache{10, 20, 40, 50, {}}, HeroTagsCache{11, 20, 41, 51, {}},
              HeroTagsCache{12, 22, 42, 52, {{1, 30, 5, 10}, {2, 31, 0, 99}}}};
  // Stale values that must be cleared.
  for (int32_t t : {12, 22, 42, 52, 30, 31}) SETTAG(t, 1);

  put(1, 0, 35);      // leader: slot 0 is empty
  put(3, 1, 0);       // dead, active
  put(6, 2, 9, 7);    // reserve, level 7
  EVALHEROTAGS();
  EXPECT_TRUE(on(10) && on(11) && on(12));
  EXPECT_TRUE(on(20)) << "a shared tag is on when either hero qualifies";
  EXPECT_TRUE(on(40));
  EXPECT_FALSE(on(41) || on(42));
  EXPECT_TRUE(on(50) && on(51));
  EXPECT_FALSE(on(52)) << "the reserve is not the active party";
  EXPECT_TRUE(on(22));
  EXPECT_TRUE(on(30));
  EXPECT_FALSE(on(31)) << "only level checks are evaluated";

  // The living hero leaves and the level-up takes hero 2 past the range;
  // the leader tag moves to the first occupied active slot.
  GAMESTATE.party[1].id = -1;
  GAMESTATE.party[6].lev = 11;
  EVALHEROTAGS();
  EXPECT_FALSE(on(10) || on(20) || on(40) || on(30));
  EXPECT_TRUE(on(11) && on(41) && on(51)) << "a dead hero stays in the party and can lead";

  // Nobody left in the active party: no leader.
  GAMESTATE.party[3].id = -1;
  EVALHEROTAGS();
  EXPECT_FALSE(on(41) || on(11));
  EXPECT_TRUE(on(12));
}

TEST_F(AutoTagsTest, GenBeyondTheCachesIsSkipped) {
  // Heroes and items added after the caches were built have no tags yet.
  gamedata_game.gen[genHighestHero] = 5;
  gamedata_game.gen[genHighestItem] = 8;
  gamedata_game.herotags = {HeroTagsCache{10, 0, 0, 0, {}}};
  gamedata_game.itemtags = {ItemTagsCache{60, 61, 62, 63}};
  put(0, 4, 10).equip[0].id = 7;
  put(1, 0, 10).equip[1].id = 0;
  set_inventory({{0, 6, 1}});
  EVALHEROTAGS();
  EVALITEMTAGS();
  EXPECT_TRUE(on(10));
  EXPECT_TRUE(on(60) && on(62) && on(63));
  EXPECT_FALSE(on(61));

  // gen below the caches: the ids above it are not cleared.
  gamedata_game.gen[genHighestHero] = -1;
  GAMESTATE.party[1].id = -1;
  EVALHEROTAGS();
  EXPECT_TRUE(on(10));
}

TEST_F(AutoTagsTest, ItemTags) {
  gamedata_game.gen[genHighestItem] = 3;
  gamedata_game.gen[genLastInventorySlot] = 5;
  gamedata_game.itemtags = {ItemTagsCache{10, 11, 12, 13}, ItemTagsCache{20, 21, 22, 23}, ItemTagsCache{30, 31, 32, 33},
              ItemTagsCache{40, 41, 42, 43}};
  for (int32_t t : {10, 11, 12, 13, 40, 41, 42, 43}) SETTAG(t, 1);
  // Item 1 carried and worn in the reserve; item 2 worn by a slot that
  // DELETEHERO emptied; item 3 only above the last usable slot.
  set_inventory({{2, 1, 1}, {8, 3, 1}});
  put(5, 0, 10).equip[4].id = 1;
  GAMESTATE.party[2].equip[0].id = 2;
  EVALITEMTAGS();
  EXPECT_FALSE(on(10) || on(11) || on(12) || on(13));
  EXPECT_TRUE(on(20) && on(21) && on(22));
  EXPECT_FALSE(on(23));
  EXPECT_TRUE(on(30) && on(32) && on(33));
  EXPECT_FALSE(on(31));
  EXPECT_FALSE(on(40) || on(41) || on(42) || on(43));
}

TEST_F(AutoTagsTest, ItemRuleWinsATagSharedWithAHero) {
  gamedata_game.gen[genHighestHero] = 0;
  gamedata_game.gen[genHighestItem] = 0;
  gamedata_game.herotags = {HeroTagsCache{70, 0, 0, 0, {}}};
  gamedata_game.itemtags = {ItemTagsCache{70, 0, 0, 0}};
  put(0, 0, 10);
  EVALHEROTAGS();
  EXPECT_TRUE(on(70));
  EVALITEMTAGS();
  EXPECT_FALSE(on(70));
}

TEST_F(AutoTagsTest, OverCachesBuiltFromTheGame) {
  HeroDefinition hero;
  hero.have_hero_tag = 100;
  hero.is_alive_tag = 101;
  hero.checks = {{1, 102, 2, 4}};
  gamedata_game.gen[genHighestHero] = 0;
  write_items({{"Sword", 1, {{74, 110}, {75, 111}, {76, 112}, {77, 113}}}});
  GameBuilder game;
  game.add_lump("heroes.reld", heroes_reld_lump({{0, hero}}));
  write_game(game);
  LOAD_SPECIAL_TAG_CACHES();
  put(0, 0, 0, 3).equip[0].id = 0;
  EVALHEROTAGS();
  EVALITEMTAGS();
  EXPECT_TRUE(on(100) && on(102) && on(110) && on(112) && on(113));
  EXPECT_FALSE(on(101) || on(111));
}

}  // namespace
