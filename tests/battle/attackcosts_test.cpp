/*
 * Checks whether an attack's costs allow its use and what paying them does, in MP, level MP, HP,
 * money and items. The fixture writes a small game with attack and item data and sets up a hero in
 * slot 0 and an enemy in slot 4. ATKALLOWED gives a yes or no; SUBTRACT_ATTACK_COSTS changes the
 * sprite's stats and harm text and the party's gold, items and level MP. A second payment in a
 * test therefore starts from what the first one left.
 */
#include "battle/attackcosts.h"

#include "combatants.h"
#include "gamedata/binstring.h"
#include "gamedata/names.h"
#include "gamedata/texthelpers.h"
#include "state/gameglobals.h"
#include "state/inventory.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Indices into stat.cur and stat.max: HP is 0 and MP 1.
enum { HP, MP, FOCUS = 10 };

// Hero slot 0 (party slot 0, level MP 2 at level 0, none at level 1) and enemy
// slot 4, each with 20 of 30 MP; items 0 Potion and 1 Ether, 3 Potions held.
class BattleCostsTest : public CombatantsTest {
 protected:
  void SetUp() override {
    CombatantsTest::SetUp();
    write_attacks({AttackDefinition{}});
    std::vector<std::vector<int32_t>> items;
    for (const char* name : {"Potion", "Ether"}) {
      std::vector<int32_t> buf(240, 0);
      WRITEBADBINSTRING(name, buf, 0, 8, 0);
      buf[210] = 99;
      items.push_back(buf);
    }
    gamedata_game.gen[genHighestItem] = 1;
    write_game(GameBuilder().add_lump("quest.itm", item_lump(items, 480)));
    hero(0, 50);
    combatant(4, 50);
    for (int32_t slot : {0, 4}) {
      bs()[slot].stat.cur[MP] = 20;
      bs()[slot].stat.max[MP] = 30;
      // -1 means that no level MP is owed; a test that wants it paid sets the level itself.
      bs()[slot].spell_level = -1;
    }
    GAMESTATE.party[0].level_mp = {2, 0, 0, 0, 0, 0, 0, 0};
    // The inventory is global, so what an earlier test left is wiped before the Potions go in.
    for (InventorySlot& s : state_play.inventory) s = InventorySlot{};
    state_play.inventory[0] = InventorySlot{true, 0, 3, "", 0};
    state_play.gold = 100;
    place(0, 100, 40, 20, 30);
  }
};

TEST_F(BattleCostsTest, BattleFormPermissions) {
  struct Case {
    const char* what;
    int32_t slot;
    AttackDefinition attack;
    int32_t kind, level;
    void (*setup)(BattleSprites&);
    bool allowed;
  };
  AttackDefinition mute_blocked;
  mute_blocked.mute_disables = true;
  AttackDefinition mp20, mp21, potions3, potions4, ethers;
  mp20.mp_cost = 20;
  mp21.mp_cost = 21;
  // A cost names its item by id plus one, 0 being an empty entry: {1, 3} is three of item 0 and
  // {2, 1} one of item 1.
  potions3.item_cost[2] = {1, 3};
  potions4.item_cost[0] = {1, 4};
  ethers.item_cost[1] = {2, 1};
  const auto none = [](BattleSprites&) {};
  // FOCUS 10 takes a tenth off the cost of 21, bringing it under 19, which 20 MP can pay. At -5 MP
  // a free attack still passes, since 0 covers 0.
  const Case cases[] = {
      {"nothing to pay", 0, AttackDefinition{}, 0, 0, none, true},
      {"muted", 0, mute_blocked, 0, 0, [](BattleSprites& b) { b[0].stat.cur[STAT_MUTE] = 999; }, false},
      {"mute without the bit", 0, AttackDefinition{}, 0, 0, [](BattleSprites& b) { b[0].stat.cur[STAT_MUTE] = 9; },
       true},
      {"MP enough", 0, mp20, 0, 0, none, true},
      {"MP short, whatever the list", 4, mp21, 2, 0, none, false},
      {"FOCUS lowers the cost", 0, mp21, 0, 0, [](BattleSprites& b) { b[0].stat.cur[FOCUS] = 10; }, true},
      {"negative MP counts as 0", 0, AttackDefinition{}, 0, 0, [](BattleSprites& b) { b[0].stat.cur[MP] = -5; },
       true},
      {"level MP left", 0, AttackDefinition{}, 1, 0, none, true},
      {"no level MP left", 0, AttackDefinition{}, 1, 1, none, false},
      {"enemies have no level MP", 4, AttackDefinition{}, 1, 1, none, true},
      {"items held", 0, potions3, 0, 0, none, true},
      {"too few items", 0, potions4, 0, 0, none, false},
      {"an item not held", 0, ethers, 0, 0, none, false},
      {"enemies aren't refused for items", 4, ethers, 0, 0, none, true},
      {"HP isn't checked", 0, AttackDefinition{}, 0, 0, [](BattleSprites& b) { b[0].stat.cur[HP] = 0; }, true},
  };
  for (const Case& c : cases) {
    for (int32_t slot : {0, 4}) {
      BattleSprite& s = bs()[slot];
      // The setups write into stats that the cases share, so both slots are put back first.
      s.stat.cur[HP] = 50, s.stat.cur[MP] = 20, s.stat.cur[FOCUS] = 0, s.stat.cur[STAT_MUTE] = kRegisterStart;
    }
    c.setup(bs());
    EXPECT_EQ(ATKALLOWED(c.attack, c.slot, c.kind, c.level, bs()), c.allowed) << c.what;
  }
}

TEST_F(BattleCostsTest, MpAndLevelMp) {
  AttackDefinition a;
  a.mp_cost = 10;
  bs()[0].stat.cur[FOCUS] = 25;
  bs()[0].spell_level = 0;
  // A quarter off 10 is 7.5, charged as 8, so 20 MP goes to 12. Paying the level sets spell_level
  // back to -1, which keeps the second call from paying it again.
  SUBTRACT_ATTACK_COSTS(a, 0, bs());
  EXPECT_EQ(bs()[0].stat.cur[MP], 12);
  EXPECT_EQ(GAMESTATE.party[0].level_mp[0], 1);
  EXPECT_EQ(bs()[0].spell_level, -1);
  SUBTRACT_ATTACK_COSTS(a, 0, bs());
  EXPECT_EQ(GAMESTATE.party[0].level_mp[0], 1) << "the level is paid once";

  // FOCUS above 100 gives MP, beyond the maximum in battle.
  bs()[4].stat.cur[MP] = 28;
  // At 150 the cost becomes 10 * (100 - 150) / 100 = -5, and 28 + 5 = 33 passes the maximum of 30.
  bs()[4].stat.cur[FOCUS] = 150;
  SUBTRACT_ATTACK_COSTS(a, 4, bs());
  EXPECT_EQ(bs()[4].stat.cur[MP], 33);
  a.mp_cost = -10;
  SUBTRACT_ATTACK_COSTS(a, 4, bs());
  EXPECT_EQ(bs()[4].stat.cur[MP], 33) << "a negative cost gives nothing in battle";
  a.mp_cost = 99;
  bs()[4].stat.cur[FOCUS] = 0;
  SUBTRACT_ATTACK_COSTS(a, 4, bs());
  EXPECT_EQ(bs()[4].stat.cur[MP], 0);
}

TEST_F(BattleCostsTest, HpCostShowsItsTextAndMayStartTheDeath) {
  gamedata_game.gen[genDamageShowTicks] = 7;
  AttackDefinition a;
  a.hp_cost = 30;
  bs()[0].harm.col = 55;
  SUBTRACT_ATTACK_COSTS(a, 0, bs());
  EXPECT_EQ(bs()[0].stat.cur[HP], 20);
  EXPECT_EQ(bs()[0].harm.text, "30");
  EXPECT_EQ(bs()[0].harm.ticks, 7);
  EXPECT_EQ(bs()[0].harm.col, 55);
  // The text sits at the middle of the sprite as SetUp placed it: 100 + 20 / 2 and 40 + 30 / 2.
  EXPECT_EQ(bs()[0].harm.pos, (XYPair{110, 55}));
  EXPECT_EQ(bs()[0].dissolve, 0);
  // The 20 HP left don't cover 30, so HP stops at 0 rather than going to -10.
  SUBTRACT_ATTACK_COSTS(a, 0, bs());
  EXPECT_EQ(bs()[0].stat.cur[HP], 0);
  EXPECT_EQ(bs()[0].dissolve, 1) << "the hero paying its last HP dies";
}

TEST_F(BattleCostsTest, MoneyCosts) {
  struct Case {
    const char* what;
    int32_t gold, cost;
    int32_t gold_after;
    std::string text;
  };
  // The gold is the party's even though slot 4 attacks. INT_MIN has no positive counterpart in 32
  // bits, so its gain is shown as INT_MAX.
  const Case cases[] = {
      {"paid", 100, 30, 70, PRICE_STRING(30)},
      {"not below 0", 100, 130, 0, PRICE_STRING(130)},
      {"a gain shows a plus", 100, -30, 130, "+" + PRICE_STRING(30)},
      {"a gain stops at the cap", 1999999990, -30, 2000000000, "+" + PRICE_STRING(30)},
      // Added in 32 bits the sum would wrap negative and leave the party with nothing.
      {"the largest gain doesn't wrap", 1999999999, INT_MIN, 2000000000, "+" + PRICE_STRING(INT_MAX)},
      {"the largest cost", 5, INT_MAX, 0, PRICE_STRING(INT_MAX)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state_play.gold = c.gold;
    AttackDefinition a;
    a.hp_cost = 1;
    a.money_cost = c.cost;
    SUBTRACT_ATTACK_COSTS(a, 4, bs());
    EXPECT_EQ(state_play.gold, c.gold_after);
    EXPECT_EQ(bs()[4].harm.text, c.text) << "the money text replaces the HP text";
  }
}

TEST_F(BattleCostsTest, ItemCostsComeFromThePartyWhoeverAttacks) {
  AttackDefinition a;
  // {1, 2} takes two Potions, {2, -4} gives four Ethers and {0, 9} is skipped. The second call
  // finds one Potion for a cost of two and stops at 0.
  a.item_cost = {{{1, 2}, {2, -4}, {0, 9}}};
  SUBTRACT_ATTACK_COSTS(a, 4, bs());
  EXPECT_EQ(COUNTITEM(0), 1);
  EXPECT_EQ(COUNTITEM(1), 4);
  SUBTRACT_ATTACK_COSTS(a, 0, bs());
  EXPECT_EQ(COUNTITEM(0), 0);
  EXPECT_EQ(COUNTITEM(1), 8);
}

TEST_F(BattleCostsTest, CostTextOfASprite) {
  gamedata_game.statnames = {"HP", "MP"};
  AttackDefinition a;
  a.mp_cost = 5;
  // Level 0 is written as 1, and the 2 after it is the hero's level_mp[0].
  EXPECT_EQ(BSLOT_ATTACK_COST_INFO(bs(), a, 0, 1, 0), "5 MP 20/30 Level MP 1: 2");
  EXPECT_EQ(BSLOT_ATTACK_COST_INFO(bs(), a, 4, 1, 0), "5 MP 20/30 Level MP 1: 0") << "an enemy has no level MP";
  bs()[4].stat.cur[FOCUS] = 20;
  EXPECT_EQ(BSLOT_ATTACK_COST_INFO(bs(), a, 4, 0, 0), "4 MP 20/30");
}

}  // namespace
