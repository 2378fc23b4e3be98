/*
 * Checks what attacks cost outside battle: how FOCUS changes MP costs, whether a party hero may
 * use an attack, what is taken from the hero, and the text that shows the costs. The tests share
 * one hero in party slot 0 and change its stats directly, so a later step in a test starts from
 * what the earlier ones left.
 */
#include "state/attackcosts.h"

#include "gamedata/names.h"
#include "gamedata/texthelpers.h"
#include "itemgame.h"
#include "state/gamestate.h"

#include <gtest/gtest.h>

namespace {

// These are positions in the stat list, so FOCUS must match the place of "Focus" in the names set
// below.
enum { HP, MP, FOCUS = 10 };

// Item 0 Potion; party slot 0 a hero with 20 of 30 MP, FOCUS 0.
class AttackCostsTest : public ItemGameTest {
 protected:
  void SetUp() override {
    ItemGameTest::SetUp();
    write_items({{"Potion", 10, {}}});
    gamedata_game.statnames = {"HP", "MP", "Str", "Acc", "Def", "Dog", "Mag", "Wil", "Spd", "Ctr", "Focus", "HitX"};
    HeroState& h = hero();
    h.id = 0;
    h.cur[HP] = h.max[HP] = 50;
    h.cur[MP] = 20;
    h.max[MP] = 30;
    // Uses left for each spell level, counted from 0: three at level 0, one at level 2 and two at
    // level 7.
    h.level_mp = {3, 0, 1, 0, 0, 0, 0, 2};
  }
  static HeroState& hero() { return GAMESTATE.party[0]; }
  static AttackDefinition costing(int32_t mp) {
    AttackDefinition a;
    a.mp_cost = mp;
    return a;
  }
};

TEST_F(AttackCostsTest, FocusLowersMpCosts) {
  struct Case {
    int32_t cost, focus;
    bool ignore_focus;  // preference bit 52
    int32_t want;
  };
  // FOCUS is a percentage taken off the cost, and halves go up: 10 at 25 is 7.5 and costs 8, 7 at
  // 50 is 3.5 and costs 4, and -10 at 25 is -7.5 and becomes -7. Negative FOCUS changes nothing,
  // while more than 100 makes the cost negative.
  const Case cases[] = {
      {10, 25, false, 8},  {10, 0, false, 10},  {10, -5, false, 10}, {10, 25, true, 10},
      {10, 100, false, 0}, {10, 150, false, -5}, {7, 50, false, 4},   {-10, 25, false, -7},
  };
  for (const Case& c : cases) {
    SETPREFBIT(52, c.ignore_focus);
    EXPECT_EQ(FOCUSCOST(c.cost, c.focus), c.want) << c.cost << " at focus " << c.focus << " ignore " << c.ignore_focus;
  }
}

TEST_F(AttackCostsTest, PartyFormPermissions) {
  struct Case {
    const char* what;
    int32_t mp_cost, kind, level, hp;
    bool allowed;
  };
  const Case cases[] = {
      {"MP enough", 20, kSpellListMp, 0, 50, true},
      {"MP short", 21, kSpellListMp, 0, 50, false},
      {"level MP left", 0, kSpellListLevelMp, 0, 50, true},
      {"no level MP left", 0, kSpellListLevelMp, 1, 50, false},
      {"level-MP spell costing more MP than the hero has", 99, kSpellListLevelMp, 7, 50, true},
      {"a random list checks no MP", 99, 2, 0, 50, true},
      {"a dead hero casts nothing", 0, kSpellListMp, 0, 0, false},
  };
  for (const Case& c : cases) {
    hero().cur[HP] = c.hp;
    EXPECT_EQ(ATKALLOWED(costing(c.mp_cost), 0, c.kind, c.level), c.allowed) << c.what;
  }
}

TEST_F(AttackCostsTest, PartyFormPaysMpAndLevelMp) {
  // A level-MP spell takes its MP cost as well as one use of its own level.
  SUBTRACT_ATTACK_COSTS(costing(5), 0, kSpellListLevelMp, 2);
  EXPECT_EQ(hero().cur[MP], 15);
  EXPECT_EQ(hero().level_mp[2], 0);
  EXPECT_EQ(hero().level_mp[0], 3);

  // FOCUS 150 turns the cost into a gain, up to the maximum only.
  hero().cur[FOCUS] = 150;
  hero().cur[MP] = 28;
  // The cost is 10 - 15 = -5, so 28 would become 33 but stops at 30.
  SUBTRACT_ATTACK_COSTS(costing(10), 0, kSpellListMp, 0);
  EXPECT_EQ(hero().cur[MP], 30);
  hero().cur[MP] = 40;  // above the maximum: kept, not raised
  SUBTRACT_ATTACK_COSTS(costing(10), 0, kSpellListMp, 0);
  EXPECT_EQ(hero().cur[MP], 40);
  hero().cur[FOCUS] = 0;
  // A cost above what the hero has empties MP and does not go below zero.
  SUBTRACT_ATTACK_COSTS(costing(99), 0, kSpellListMp, 0);
  EXPECT_EQ(hero().cur[MP], 0);
  EXPECT_EQ(hero().level_mp, (std::array<int32_t, 8>{3, 0, 0, 0, 0, 0, 0, 2}));
}

TEST_F(AttackCostsTest, CostTexts) {
  const std::string price7 = PRICE_STRING(7);
  struct Case {
    const char* what;
    AttackDefinition attack;
    int32_t kind, level;
    std::string want;
  };
  AttackDefinition mp5 = costing(5);
  AttackDefinition potions = mp5;
  // Item numbers in costs are one higher than the item's id, so 1 means item 0, the Potion, and 0
  // means no item.
  potions.item_cost[1] = {1, 2};
  AttackDefinition everything;
  everything.item_cost = {{{1, -3}, {0, 5}, {1, 0}}};
  everything.money_cost = -7;
  everything.hp_cost = 4;
  everything.mp_cost = -2;
  // The level is shown counted from 1, so level 7 reads "Level MP 8". The strings are split after
  // \x01 because a digit directly behind it would be read as part of the escape.
  const Case cases[] = {
      {"MP with the hero's MP", mp5, kSpellListMp, 0, "5 MP 20/30"},
      {"item count after char 1", potions, kSpellListMp, 0, std::string("Potion\x01") + "2 5 MP 20/30"},
      {"gains get a plus", everything, kSpellListMp, 0,
       std::string("+Potion\x01") + "3 +" + price7 + " 4 HP +2 MP 20/30"},
      {"level MP uses left", mp5, kSpellListLevelMp, 7, "5 MP 20/30 Level MP 8: 2"},
      {"no costs", AttackDefinition{}, kSpellListMp, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HERO_ATTACK_COST_INFO(c.attack, 0, c.kind, c.level), c.want) << c.what;
  EXPECT_EQ(ATTACK_COST_INFO(costing(10), 25, 3, 9, kSpellListMp, 0, 0), "8 MP 3/9");
}

}  // namespace
