/*
 * Checks how a hero's stats follow from base values and worn equipment, and how current values
 * react when the maxima change. Each test starts with the same hero in party slot 2, dresses it
 * through wear() in items from equipment_items(), calls a stat function with that slot number and
 * reads the result back from GAMESTATE. Caps in gen(65 + stat) and preference bit 43 are switched
 * on where a case needs them.
 */
#include "state/herostats.h"

#include "itemgame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

enum { HP, MP, ATK, AIM, DEF, DODGE, MAGIC, WILL, SPEED };

class HeroStatsTest : public ItemGameTest {
 protected:
  void SetUp() override {
    ItemGameTest::SetUp();
    write_items(equipment_items());
    fresh_hero();
  }
  static void fresh_hero() {
    HeroState& h = hero();
    h = HeroState();
    h.id = 0;
    // Current HP starts at 90, below the base of 100, so a test can tell a value that was kept
    // from one that was refilled.
    h.base = {100, 20, 10, 5, 5, 5, 5, 5, 5, 5, 5, 5};
    h.cur = {90, 20, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  }
  static HeroState& hero() { return GAMESTATE.party[2]; }
  static void wear(std::vector<int32_t> items) {
    // Slots past the end of the list get -1, not 0, because 0 is a real item here (Sword).
    for (int32_t e = 0; e < 5; ++e) hero().equip[e].id = e < static_cast<int32_t>(items.size()) ? items[e] : -1;
  }
};

TEST_F(HeroStatsTest, BonusesAndBaseFromMax) {
  wear({0, 2, -1, 3, 4});
  HeroStats bonus;
  HERO_TOTAL_EQUIPMENT_BONUSES(2, bonus);
  // HP is Helm +20 and Cursed -50; ATK is Sword +10 and Cursed -30.
  EXPECT_EQ(bonus, (HeroStats{-30, -30, -20, 0, 5, 0, 0, 0, 3, 0, 0, 0}));
  // bonus still holds the first totals, so this also shows that they are cleared.
  HERO_TOTAL_EQUIPMENT_BONUSES(41, bonus);
  EXPECT_EQ(bonus, HeroStats{});

  hero().max = {70, 10, 0, 5, 15, 5, 5, 5, 9, 5, 5, 5};
  COMPUTE_HERO_BASE_STATS_FROM_MAX(2);
  // Base is maximum minus bonus: HP 70 + 30 = 100, DEF 15 - 5 = 10.
  EXPECT_EQ(hero().base, (HeroStats{100, 40, 20, 5, 10, 5, 5, 5, 6, 5, 5, 5}));
}

TEST_F(HeroStatsTest, StatRules) {
  struct Case {
    const char* what;
    std::vector<int32_t> items;
    int32_t cap_stat, cap;  // gen(65 + cap_stat)
    bool min_zero;          // preference bit 43
    int32_t hp_max, hp_cur, mp_max, mp_cur, atk_max, atk_cur, def_cur;
  };
  const Case cases[] = {
      {"HP is not raised with its maximum; the others follow", {-1, 2}, 0, 0, false, 120, 90, 20, 20, 10, 10, 10},
      {"HP and MP are cut to lower maxima", {3}, 0, 0, false, 50, 50, -10, -10, -20, -20, 5},
      {"preference bit 43 stops them at 0", {3}, 0, 0, true, 50, 50, 0, 0, 0, 0, 5},
      {"a cap of 1 or more cuts the maximum", {0}, ATK, 15, false, 100, 90, 20, 20, 15, 15, 5},
      {"a cap of 0 is none", {0}, ATK, 0, false, 100, 90, 20, 20, 20, 20, 5},
      {"a cap below the base", {-1, 2}, HP, 60, false, 60, 60, 20, 20, 10, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_hero();
    wear(c.items);
    gamedata_game.gen[65 + c.cap_stat] = c.cap;
    SETPREFBIT(43, c.min_zero);
    UPDATE_HERO_MAX_AND_CUR_STATS(2);
    const HeroState& h = hero();
    EXPECT_EQ(h.max[HP], c.hp_max);
    EXPECT_EQ(h.cur[HP], c.hp_cur);
    EXPECT_EQ(h.max[MP], c.mp_max);
    EXPECT_EQ(h.cur[MP], c.mp_cur);
    EXPECT_EQ(h.max[ATK], c.atk_max);
    EXPECT_EQ(h.cur[ATK], c.atk_cur);
    EXPECT_EQ(h.cur[DEF], c.def_cur);
    // Each case writes one cap word, so a cap left behind would cut another stat in a later case.
    gamedata_game.gen[65 + c.cap_stat] = 0;
  }
}

TEST_F(HeroStatsTest, RecomputeLeavesCurrentStatsButTheZeroFloor) {
  wear({3});
  hero().cur[MP] = -4;
  RECOMPUTE_HERO_MAX_STATS(2);
  EXPECT_EQ(hero().max[ATK], -20);
  EXPECT_EQ(hero().cur[ATK], 1);
  EXPECT_EQ(hero().cur[HP], 90);
  EXPECT_EQ(hero().cur[MP], -4);
  SETPREFBIT(43, true);
  RECOMPUTE_HERO_MAX_STATS(2);
  EXPECT_EQ(hero().max[ATK], 0);
  EXPECT_EQ(hero().cur[MP], 0);
  // Cursed lowers maximum HP to 50, yet a recompute does not cut the current 90 as an update
  // would.
  EXPECT_EQ(hero().cur[HP], 90);
}

}  // namespace
