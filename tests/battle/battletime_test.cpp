#include "battle/battletime.h"

#include "battle/attackqueue.h"
#include "battletest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using battletest::BattleTest;

TargetList target(int32_t slot) {
  TargetList t;
  t.fill(-1);
  t[0] = slot;
  return t;
}

class BattleTimeTest : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    write_attacks({battletest::attack_buffer("Hit")});
    RESET_BATTLE_STATE(bat);
    for (int32_t slot = 0; slot < kCombatants; ++slot) {
      BattleSprite& s = bslot[slot];
      for (int32_t reg = STAT_POISON; reg <= STAT_MUTE; ++reg) s.stat.cur[reg] = s.stat.max[reg] = kRegisterStart;
    }
  }
  void TearDown() override {
    DELETESLICE(bat.root);
    BattleTest::TearDown();
  }
  // A living, visible combatant in slot.
  void combatant(int32_t slot, int32_t speed) {
    bslot[slot].vis = -1;
    bslot[slot].stat.cur[0] = bslot[slot].stat.max[0] = 50;
    bslot[slot].stat.cur[8] = speed;
    if (slot >= kFirstEnemySlot) formdata.slots[slot - kFirstEnemySlot].id = 0;
    else GAMESTATE.party[slot].id = 0;
  }
  BattleState bat;
  BattleSprites bslot;
  BattleFormation formdata;
};

TEST_F(BattleTimeTest, PoisonActsWhenItsAccumulatorReaches1500) {
  struct Case {
    int32_t speed, first_tick;
  };
  BattleSprite& s = bslot[0];
  for (Case c : {Case{3, 215}, Case{7, 215}, Case{100, 15}}) {
    SCOPED_TRACE(c.speed);
    s.stat.cur[0] = s.stat.max[0] = 5000;
    s.stat.cur[8] = c.speed;
    s.stat.cur[STAT_POISON] = 900;
    s.poison_repeat = 0;
    int32_t first = -1;
    for (int32_t tick = 1; tick <= 2 * c.first_tick && first < 0; ++tick) {
      BATTLE_METERS(bat, bslot, formdata);
      if (s.stat.cur[0] != 5000) first = tick;
    }
    EXPECT_EQ(first, c.first_tick);
    EXPECT_GE(5000 - s.stat.cur[0], 80);  // 100 within 20%
    EXPECT_LE(5000 - s.stat.cur[0], 119);
    EXPECT_EQ(s.poison_repeat, 0);
    s.stat.cur[STAT_POISON] = 1000;
  }
  // Regeneration heals by how far its register is below the maximum.
  BattleSprite& r = bslot[1];
  r.stat.cur[0] = 100;
  r.stat.max[0] = 2000;
  r.stat.cur[STAT_REGEN] = 500;
  r.regen_repeat = 1499;
  BATTLE_METERS(bat, bslot, formdata);
  EXPECT_GE(r.stat.cur[0], 500);
  EXPECT_LE(r.stat.cur[0], 700);
}

TEST_F(BattleTimeTest, MetersAndDelaysStopButDueAttacksStart) {
  struct Case {
    const char* name;
    bool flee, bit13;
  };
  for (Case c : {Case{"running away", true, false}, Case{"bit 13 with a hero's turn", false, true}}) {
    SCOPED_TRACE(c.name);
    CLEAR_ATTACK_QUEUE();
    DELETESLICE(bat.root);  // the tree of the setup before: each reset builds a new one
    RESET_BATTLE_STATE(bat);
    combatant(0, 20);
    combatant(4, 20);
    bslot[0].ready_meter = 100;
    bslot[4].ready_meter = 100;
    bat.flee = c.flee ? 3 : 0;
    SETPREFBIT(13, c.bit13);
    if (c.bit13) bat.hero_turn = 1;
    QUEUE_ATTACK(0, 5, 4, 0, target(0), 0, false);
    QUEUE_ATTACK(0, 4, 0, 0, target(0), 0, false);
    ACTIVE_MODE_STATE_MACHINE(bat, bslot, formdata);
    EXPECT_EQ(bslot[0].ready_meter, 100);
    EXPECT_EQ(bslot[4].ready_meter, 100);
    EXPECT_EQ(battle_run.atkq[0].delay, 4);
    EXPECT_EQ(bat.atk.id, 0);
    EXPECT_EQ(bat.acting, 4);
  }
  // Otherwise the meters grow by SPEED and the delays count down.
  SETPREFBIT(13, false);
  bat.flee = 0;
  RESET_ATTACK(bat);
  ACTIVE_MODE_STATE_MACHINE(bat, bslot, formdata);
  EXPECT_EQ(bslot[0].ready_meter, 120);
  EXPECT_EQ(battle_run.atkq[0].delay, 3);
}

TEST_F(BattleTimeTest, StunAndMuteRecoverEveryNineteenTicks) {
  combatant(2, 0);
  bslot[2].stat.cur[STAT_STUN] = 997;
  bslot[2].stat.cur[STAT_MUTE] = 999;
  bslot[2].ready = -1;
  bat.hero_turn = 2;
  std::vector<int32_t> recovered;
  int32_t stun = 997;
  for (bat.tick = 0; bat.tick <= 60; ++bat.tick) {
    BATTLE_METERS(bat, bslot, formdata);
    if (bslot[2].stat.cur[STAT_STUN] != stun) recovered.push_back(bat.tick);
    stun = bslot[2].stat.cur[STAT_STUN];
  }
  EXPECT_EQ(recovered, (std::vector<int32_t>{19, 38, 57}));
  EXPECT_EQ(bslot[2].stat.cur[STAT_STUN], 1000);
  EXPECT_EQ(bslot[2].stat.cur[STAT_MUTE], 1000);  // not beyond the maximum
  EXPECT_EQ(bat.hero_turn, -1);                    // taken while still stunned
  EXPECT_EQ(bslot[2].ready, 0);
}

TEST_F(BattleTimeTest, ReadyCombatantsOfOneSideTakeTurnsRoundRobin) {
  for (int32_t slot : {0, 1, 2}) {
    combatant(slot, 10);
    bslot[slot].ready = -1;
  }
  std::vector<int32_t> turns;
  for (int32_t i = 0; i < 6; ++i) {
    BATTLE_CHECK_FOR_HERO_TURNS(bat, bslot, formdata);
    turns.push_back(bat.hero_turn);
    bat.hero_turn = -1;
  }
  EXPECT_EQ(turns, (std::vector<int32_t>{1, 2, 0, 0, 1, 2}));
  // Enemies likewise over 4-11, from wherever next_enemy was left (0 wraps
  // to 9 first).
  for (int32_t slot : {5, 9, 11}) {
    combatant(slot, 10);
    bslot[slot].ready = -1;
  }
  bat.next_enemy = 0;
  turns.clear();
  for (int32_t i = 0; i < 5; ++i) {
    BATTLE_CHECK_FOR_ENEMY_TURNS(bat, bslot, formdata);
    turns.push_back(bat.enemy_turn);
    bat.enemy_turn = -1;
  }
  EXPECT_EQ(turns, (std::vector<int32_t>{9, 11, 11, 5, 5}));
}

TEST_F(BattleTimeTest, OnlyAStillRunningBlockingAttackHoldsItsAttackersMeter) {
  struct Case {
    const char* name;
    int32_t attacker, blocking, delay, turn_delay;
    bool held;
  };
  for (Case c : {Case{"blocking, delay running", 1, -1, 5, 0, true}, Case{"not blocking", 1, 0, 5, 0, false},
                 Case{"delay over", 1, -1, 0, 0, false}, Case{"turn delay first", 1, -1, 5, 1, false},
                 Case{"another slot's", 2, -1, 5, 0, false}, Case{"an effect slot's", 13, -1, 5, 0, false}}) {
    SCOPED_TRACE(c.name);
    CLEAR_ATTACK_QUEUE();
    combatant(1, 30);
    bslot[1].ready_meter = 100;
    QUEUE_ATTACK(0, c.attacker, c.delay, c.turn_delay, target(4), c.blocking, false);
    BATTLE_METERS(bat, bslot, formdata);
    EXPECT_EQ(bslot[1].ready_meter, c.held ? 100 : 130);
  }
  // The death check after a poison step drops a dead hero's queued attacks
  // within the same pass, and its meter is no longer held.
  CLEAR_ATTACK_QUEUE();
  combatant(0, 30);
  bslot[0].stat.cur[0] = bslot[0].stat.max[0] = 5000;
  bslot[0].stat.cur[STAT_POISON] = 900;
  bslot[0].poison_repeat = kRepeatActs - 1;
  bslot[1].stat.cur[0] = 0;
  bslot[1].ready_meter = 100;
  QUEUE_ATTACK(0, 1, 5, 0, target(4), -1, false);
  BATTLE_METERS(bat, bslot, formdata);
  EXPECT_LT(bslot[0].stat.cur[0], 5000);
  EXPECT_FALSE(battle_run.atkq[0].used);
  EXPECT_EQ(bslot[1].ready_meter, 130);
}

TEST_F(BattleTimeTest, InitiativeBreaksSpeedTiesByHigherSlotWithBit51) {
  SETPREFBIT(51, true);
  combatant(0, 30);
  combatant(1, 30);
  combatant(4, 30);
  combatant(5, 40);
  CALC_INITIATIVE_ORDER(bslot, formdata);
  EXPECT_EQ(bslot[5].initiative_order, 0);
  EXPECT_EQ(bslot[4].initiative_order, 1);
  EXPECT_EQ(bslot[1].initiative_order, 2);
  EXPECT_EQ(bslot[0].initiative_order, 3);
  EXPECT_EQ(bslot[2].initiative_order, 0);  // absent
}

TEST_F(BattleTimeTest, TurnBasedDelayOfOneBeatsRankTwo) {
  bat.turn.mode = turnTURN;
  battle_run.current_battle = &bat;
  combatant(0, 10);
  combatant(6, 10);
  bslot[0].initiative_order = 0;
  bslot[6].initiative_order = 2;
  QUEUE_ATTACK(0, 6, 0, 0, target(0), -1, false);
  QUEUE_ATTACK(0, 0, 1, 0, target(6), -1, false);
  APPLY_INITIATIVE_ORDER(bslot);
  EXPECT_EQ(battle_run.atkq[0].delay, 2000);
  EXPECT_EQ(battle_run.atkq[1].delay, 1001);
  TURN_MODE_TIME_PASSAGE(bat, bslot);
  EXPECT_EQ(bat.acting, 0);
  EXPECT_EQ(battle_run.atkq[0].delay, 999);
  RESET_ATTACK(bat);
  TURN_MODE_TIME_PASSAGE(bat, bslot);
  EXPECT_EQ(bat.acting, 6);
  battle_run.current_battle = nullptr;
}

TEST_F(BattleTimeTest, TurnNobodyCanActEndsOnItsSecondTick) {
  for (int32_t slot : {0, 4}) {
    combatant(slot, 10);
    bslot[slot].stat.cur[STAT_STUN] = 990;
  }
  bslot[0].stat.cur[0] = bslot[0].stat.max[0] = 5000;
  bslot[0].stat.cur[STAT_POISON] = 900;  // poison acts once at the start of each turn
  bat.turn.mode = turnTURN;
  TURN_MODE_STATE_MACHINE(bat, bslot, formdata);
  EXPECT_EQ(bat.turn.choosing, -1);
  const int32_t after_first_turn = bslot[0].stat.cur[0];
  EXPECT_LT(after_first_turn, 5000);
  EXPECT_EQ(bslot[0].no_turn, -1);
  TURN_MODE_STATE_MACHINE(bat, bslot, formdata);
  EXPECT_EQ(bslot[0].stat.cur[STAT_STUN], 991);  // the choosing phase ended
  EXPECT_EQ(bat.turn.choosing, -1);              // and the next turn began
  EXPECT_LT(bslot[0].stat.cur[0], after_first_turn);
  EXPECT_EQ(bat.hero_turn, -1);
  EXPECT_EQ(bat.enemy_turn, -1);
}

}  // namespace
