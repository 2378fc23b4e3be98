#include "state/herolevels.h"

#include "../gamedata/gamedatatest.h"
#include "gamedata/heroes.h"
#include "gamedata/levels.h"
#include "state/gamestate.h"
#include "state/roster.h"
#include "support/herolumps.h"
#include "support/recordlumps.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

enum { HP, MP, ATK };

// Hero 0 grows HP 100 -> 1100 and ATK 10 -> 109 by level 99 and learns
// attack 7 at level 0, attack 8 at level 2, attack 9 at level 5, attack 3 only
// from an item.
HeroDefinition growing_hero() {
  HeroDefinition h;
  h.name = "Wren";
  h.exp_mult = 0.2;
  h.stats_at_zero = {100, 20, 10, 5, 5, 5, 5, 5, 5, 5, 5, 5};
  h.stats_at_max = {1100, 220, 109, 5, 5, 5, 5, 5, 5, 5, 5, 5};
  h.spells[0][0] = {7, 1};
  h.spells[0][1] = {8, 3};
  h.spells[1][4] = {9, 6};
  h.spells[0][2] = {3, 0};
  return h;
}

class HeroLevelsTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    write_game(GameBuilder().add_lump("heroes.reld", heroes_reld_lump({{0, growing_hero()}})));
    gamedata_game.gen[genHighestHero] = 0;
    gamedata_game.gen[genLevelCap] = 99;
    gamedata_game.gen[genMaxLevel] = 99;
  }
  // Hero 0 at level lev in slot s, with the experience it needs for the next level.
  static HeroState& place(int32_t s, int32_t lev = 0) {
    HeroState& h = GAMESTATE.party[s];
    h = HeroState();
    h.id = 0;
    h.lev = lev;
    h.exp_mult = 0.2;
    h.exp_next = EXPTOLEVEL(lev + 1, 0.2);
    h.base = {100, 20, 10, 5, 5, 5, 5, 5, 5, 5, 5, 5};
    h.cur = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    h.max = h.base;
    return h;
  }
};

TEST_F(HeroLevelsTest, GainingExperience) {
  // Levels need 30, 41, 54 with exp_mult 0.2.
  struct Case {
    const char* what;
    int32_t start_lev, start_exp, amount, cap;
    bool gained;
    int32_t lev, lev_gain, exp;
  };
  const Case cases[] = {
      {"below the next level", 0, 0, 29, 99, true, 0, 0, 29},
      {"exactly one level", 0, 0, 30, 99, true, 1, 1, 0},
      {"several levels at once", 0, 0, 124, 99, true, 2, 2, 53},
      {"three levels, nothing left", 0, 5, 120, 99, true, 3, 3, 0},
      {"the highest level reached midway discards the rest", 0, 0, 1000, 2, true, 2, 2, 0},
      {"the highest level gains nothing", 2, 7, 500, 2, false, 2, 0, 7},
      {"the smaller cap counts", 0, 0, 1000, 1, true, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeroState& h = place(1, c.start_lev);
    h.exp = c.start_exp;
    h.lev_gain = 9;
    gamedata_game.gen[genLevelCap] = c.cap;
    gamedata_game.gen[genMaxLevel] = c.cap == 1 ? 50 : 99;
    EXPECT_EQ(GIVEHEROEXPERIENCE(1, c.amount), c.gained);
    EXPECT_EQ(h.lev, c.lev);
    EXPECT_EQ(h.lev_gain, c.lev_gain);
    EXPECT_EQ(h.exp, c.exp);
    if (c.gained) {
      EXPECT_EQ(h.exp_next, EXPTOLEVEL(c.lev + 1, 0.2));
    }
  }
  EXPECT_FALSE(GIVEHEROEXPERIENCE(5, 10));  // empty slot
  EXPECT_FALSE(GIVEHEROEXPERIENCE(41, 10));
  EXPECT_FALSE(ALLOWED_TO_GAIN_LEVELS(-1));
}

TEST_F(HeroLevelsTest, HugeGainsClampInsteadOfWrapping) {
  HeroState& h = place(0);
  h.exp = 2000000000;
  h.exp_next = std::numeric_limits<int32_t>::max();
  ASSERT_TRUE(GIVEHEROEXPERIENCE(0, 2000000000));
  EXPECT_EQ(h.lev, 1);  // the sum is held at the 32-bit maximum, which reaches the level
  EXPECT_EQ(h.exp, 0);

  place(0).exp = -2000000000;
  GIVEHEROEXPERIENCE(0, -2000000000);
  EXPECT_EQ(GAMESTATE.party[0].exp, std::numeric_limits<int32_t>::min());
}

TEST_F(HeroLevelsTest, LevelUpGrowthRestoresAndLearns) {
  struct Case {
    const char* what;
    bool keep_hp, keep_mp;
  };
  const Case cases[] = {{"restores HP and MP", false, false}, {"bits 2 and 3 keep HP and MP", true, true}};
  std::array<int32_t, 8> level3_mp;
  GET_MAX_LEVELMP(level3_mp, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SETPREFBIT(2, c.keep_hp);
    SETPREFBIT(3, c.keep_mp);
    HeroState& h = place(3);
    h.spells[0][2] = 0;
    h.learnmask = {1, 1, 1, 1, 1, 1};
    ASSERT_TRUE(GIVEHEROEXPERIENCE(3, 125));  // level 0 -> 3
    UPDATESTATSLEVELUP(3, false);
    EXPECT_EQ(h.lev, 3);
    EXPECT_EQ(h.base[HP], 100 + ATLEVEL(3, 100, 1100) - ATLEVEL(0, 100, 1100));
    EXPECT_EQ(h.base[ATK], 10 + ATLEVEL(3, 10, 109) - ATLEVEL(0, 10, 109));
    EXPECT_EQ(h.max[HP], h.base[HP]);
    EXPECT_EQ(h.cur[HP], c.keep_hp ? 1 : h.max[HP]);
    EXPECT_EQ(h.cur[MP], c.keep_mp ? 1 : h.max[MP]);
    EXPECT_EQ(h.level_mp, (c.keep_mp ? std::array<int32_t, 8>{} : level3_mp));
    EXPECT_EQ(h.cur[ATK], h.max[ATK]);  // stats 2-11 always
    EXPECT_EQ(h.spells[0][0], 7);
    EXPECT_EQ(h.spells[0][1], 8);
    EXPECT_EQ(h.spells[1][4], 0);  // level 5
    EXPECT_EQ(h.spells[0][2], 0);  // item-learned: never by level
    EXPECT_TRUE(learnmask_bit(h.learnmask, 0, 0));
    EXPECT_TRUE(learnmask_bit(h.learnmask, 0, 1));
    EXPECT_FALSE(learnmask_bit(h.learnmask, 0, 2));
    EXPECT_EQ(h.learnmask[1], 0);
  }
}

TEST_F(HeroLevelsTest, OldLevelupBonusAccretion) {
  // Item 0 gives HP +20. With preference bit 9 each level gained adds it to the base once more.
  std::vector<int32_t> helm(240, 0);
  helm[54] = 20;
  write_game(GameBuilder()
                 .add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, 480}))
                 .add_lump("heroes.reld", heroes_reld_lump({{0, growing_hero()}}))
                 .add_lump("quest.itm", item_lump({helm}, 480)));
  gamedata_game.gen[genHighestItem] = 0;
  const int32_t growth = ATLEVEL(3, 100, 1100) - ATLEVEL(0, 100, 1100);
  for (bool bug : {false, true}) {
    SCOPED_TRACE(bug ? "bit 9 set" : "bit 9 clear");
    SETPREFBIT(9, bug);
    HeroState& h = place(1);
    for (EquipSlot& e : h.equip) e.id = -1;
    h.equip[1].id = 0;
    GIVEHEROEXPERIENCE(1, 125);
    UPDATESTATSLEVELUP(1, false);
    EXPECT_EQ(h.base[HP], 100 + growth + (bug ? 3 * 20 : 0));
    EXPECT_EQ(h.max[HP], h.base[HP] + 20);
  }
}

TEST_F(HeroLevelsTest, ForgettingAndNoLevels) {
  // Forgetting empties the entries of levels above the hero's; known entries aren't reported.
  HeroState& h = place(2, 1);
  h.spells[1][4] = 9;  // learned at level 5, but the hero is level 1
  h.spells[0][0] = 7;  // already known: not reported again
  h.lev_gain = 1;
  UPDATESTATSLEVELUP(2, true);
  EXPECT_EQ(h.spells[1][4], 0);
  EXPECT_EQ(h.spells[0][0], 7);
  EXPECT_FALSE(learnmask_bit(h.learnmask, 0, 0));
  EXPECT_EQ(h.base[HP], 100 + ATLEVEL(1, 100, 1100) - ATLEVEL(0, 100, 1100));

  h.spells[1][4] = 9;
  h.lev_gain = 0;  // no levels: nothing is applied or forgotten
  h.learnmask = {3, 0, 0, 0, 0, 0};
  UPDATESTATSLEVELUP(2, true);
  EXPECT_EQ(h.spells[1][4], 9);
  EXPECT_EQ(h.learnmask[0], 0);
}

TEST_F(HeroLevelsTest, SettingExperience) {
  HeroState& h = place(0, 2);  // total 71 at level 2
  h.exp = 10;
  EXPECT_EQ(HERO_TOTAL_EXP(0), 81);
  SETHEROEXPERIENCE(0, 130, false);  // level 3 is 125
  EXPECT_EQ(h.lev, 3);
  EXPECT_EQ(h.lev_gain, 1);
  EXPECT_EQ(h.exp, 5);
  EXPECT_EQ(HERO_TOTAL_EXP(0), 130);

  // A level loss: the growth from level 0 to the new level goes onto the base as it stands.
  HeroState& low = place(1, 5);
  low.spells[0][1] = 8;
  const int32_t base_hp = low.base[HP];
  SETHEROEXPERIENCE(1, 40, false);
  EXPECT_EQ(low.lev, 1);
  EXPECT_EQ(low.lev_gain, 1 - 5);
  EXPECT_EQ(low.exp, 10);
  EXPECT_EQ(low.base[HP], base_hp + ATLEVEL(1, 100, 1100) - ATLEVEL(0, 100, 1100));
  EXPECT_EQ(low.learnmask, (std::array<int32_t, 6>{}));
  EXPECT_EQ(low.spells[0][0], 7);  // learned again, but the mask is cleared after a loss
  EXPECT_EQ(low.spells[0][1], 8);  // kept without forgetting
}

TEST_F(HeroLevelsTest, PartyExperienceShare) {
  struct Case {
    const char* what;
    bool dead_share, no_divide;
    int32_t reserve_pct;
    bool reserve_hero, dead_hero;
    int32_t amount, full_share;
    std::vector<int32_t> exp;  // slots 0, 1, 2, 3, 4
  };
  const Case cases[] = {
      {"three living, one dead", false, false, 0, false, true, 120, 40, {40, 40, 40, 0, 0}},
      {"the dead share with bit 19", true, false, 0, false, true, 120, 30, {30, 30, 30, 30, 0}},
      {"a reserve hero at 50%", false, false, 50, true, false, 100, 22, {22, 22, 22, 22, 11}},
      {"bit 30: no dividing", false, true, 50, true, false, 100, 100, {100, 100, 100, 100, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SETPREFBIT(19, c.dead_share);
    SETPREFBIT(30, c.no_divide);
    gamedata_game.gen[genReserveExpShare] = c.reserve_pct;
    reset_gamestate();
    for (int32_t s = 0; s < 4; ++s) {
      place(s).exp_next = 1000000;
      GAMESTATE.party[s].cur[HP] = 5;
    }
    if (c.dead_hero) GAMESTATE.party[3].cur[HP] = 0;
    if (c.reserve_hero) {
      place(4).exp_next = 1000000;
      GAMESTATE.party[4].cur[HP] = 5;
    }
    EXPECT_EQ(DISTRIBUTE_PARTY_EXPERIENCE(c.amount), c.full_share);
    for (int32_t s = 0; s < 5; ++s) {
      SCOPED_TRACE(s);
      EXPECT_EQ(GAMESTATE.party[s].exp, c.exp[s]);
    }
  }
}

TEST_F(HeroLevelsTest, PartyShareExamples) {
  // Two active heroes and a reserve one at 50%: the shares sum to 2.5.
  gamedata_game.gen[genReserveExpShare] = 50;
  gamedata_game.gen[genLockedReserveExpShare] = 10;
  for (int32_t s : {0, 1, 6, 7}) place(s).exp_next = 1000000;
  for (int32_t s : {0, 1, 6, 7}) GAMESTATE.party[s].cur[HP] = 1;
  GAMESTATE.party[7].locked = -1;  // 10%: sum 2.6
  EXPECT_EQ(DISTRIBUTE_PARTY_EXPERIENCE(104), 40);
  EXPECT_EQ(GAMESTATE.party[0].exp, 40);
  EXPECT_EQ(GAMESTATE.party[6].exp, 20);
  EXPECT_EQ(GAMESTATE.party[7].exp, 4);

  // Nobody below the highest level: 0.
  gamedata_game.gen[genLevelCap] = 0;
  EXPECT_EQ(DISTRIBUTE_PARTY_EXPERIENCE(100), 0);
  EXPECT_EQ(GAMESTATE.party[0].exp, 40);
}

TEST_F(HeroLevelsTest, PartyLiveHeroCount) {
  place(0).cur[HP] = 3;
  place(1).cur[HP] = 0;
  HeroState& empty_max = place(2);
  empty_max.cur[HP] = 0;
  empty_max.max[HP] = 0;  // no maximum: counts as alive
  place(5).cur[HP] = 9;   // reserve: not counted
  EXPECT_EQ(LIVEHEROCOUNT(), 2);
}

// The whole int32 range of levels open: gen(87) and gen(191) at 2147483647.
// Each award ends at once with what the level-by-level loop reaches (-3,
// NaN and -inf make levels cost nothing over a turn of their curves, so the
// hero climbs to the top); the old loop ran for half a minute and more on
// each. From level -5 the hero passes more than 2^31 - 1 levels, so
// lev_gain wraps as its counter does.
TEST_F(HeroLevelsTest, AwardsWithEveryLevelOpenEndAtOnce) {
  gamedata_game.gen[genLevelCap] = gamedata_game.gen[genMaxLevel] = INT32_MAX;
  struct Case {
    double m;
    int32_t start_lev, lev, exp, lev_gain;
  };
  const Case cases[] = {
      {-1, 0, 429496724, 2, 429496724},
      {-2, 0, 858993448, 27, 858993448},
      {0, 0, 29303, 13292, 29303},
      {1e-9, 0, 29303, 13292, 29303},
      {-1e-9, 0, 29303, 13292, 29303},
      {-1e-5, 0, 30735, 122042, 30735},
      {0.2, 0, 2196, 299809, 2196},
      {-3, 0, INT32_MAX, 0, INT32_MAX},
      {std::nan(""), 0, INT32_MAX, 0, INT32_MAX},
      {-INFINITY, 0, INT32_MAX, 0, INT32_MAX},
      {std::nan(""), -5, INT32_MAX, 0, INT32_MIN + 4},
      {-3, INT32_MIN, -2075900860, 7, 71582788},  // 30 a level below 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "factor " << c.m << " from level " << c.start_lev);
    HeroState& h = place(0);
    h.lev = c.start_lev;
    h.exp_mult = c.m;
    h.exp_next = 30;
    ASSERT_TRUE(GIVEHEROEXPERIENCE(0, INT32_MAX));
    EXPECT_EQ(h.lev, c.lev);
    EXPECT_EQ(h.exp, c.exp);
    EXPECT_EQ(h.lev_gain, c.lev_gain);
    EXPECT_EQ(h.exp_next, EXPTOLEVEL(int64_t{c.lev} + 1, c.m));
  }
}

// A curve that stops growing is logged once for each hero and factor.
TEST_F(HeroLevelsTest, ACurveThatDoesNotGrowIsLoggedOnce) {
  LogWatch log;
  for (int32_t award = 0; award < 3; ++award) {
    HeroState& h = place(0);
    h.name = "Wren";
    h.exp_mult = -3;
    GIVEHEROEXPERIENCE(0, 1000000000);
    EXPECT_EQ(h.lev, 99);
  }
  place(0).exp_mult = 0.2;
  GIVEHEROEXPERIENCE(0, 1000000000);
  const std::string line = "Hero 0 (Wren): experience curve factor -3 doesn't grow: from level 17 on, levels cost 0 or "
                           "less, so any experience takes the hero to the level cap";
  EXPECT_EQ(log_count(line), 1) << log.text();
  place(0).exp_mult = std::nan("");
  GIVEHEROEXPERIENCE(0, 1000);
  EXPECT_TRUE(log.has("factor nan doesn't grow: from level 2 on")) << log.text();
}

}  // namespace
