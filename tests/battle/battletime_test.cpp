/*
 * Checks how battle time passes: poison and regeneration, ready meters, stun recovery, whose turn
 * comes next, initiative order and the delays of queued attacks. The first tests set up a few
 * combatants and trace exact ticks and values in active and turn-based mode. The last one runs
 * four steps on random combatants and compares each with a simple reference coding, the plain_
 * functions, by printing the resulting state as text. The attack queue, party, preference bits and
 * random generator are global, so a test has to set them before it relies on them.
 */
#include "battle/battletime.h"

#include "battle/attackqueue.h"
#include "battletest.h"
#include "util/util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using battletest::BattleTest;

// Unused entries are -1, so the list names exactly one target; zeros would name slot 0.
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
    // The reset also builds a slice tree in bat, which is why TearDown deletes bat.root before the
    // base class cleans up.
    RESET_BATTLE_STATE(bat);
    for (int32_t slot = 0; slot < kCombatants; ++slot) {
      BattleSprite& s = bslot[slot];
      // All registers start at their maximum, so no combatant is poisoned, regenerating, stunned
      // or muted until a test changes one.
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
    // Presence is recorded in two places: an enemy's in the formation, a hero's in the party. HP
    // alone does not make a slot present for the initiative order.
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
  // The accumulator grows by SPEED but by at least 7 a tick. Speeds 3 and 7 both need 215 ticks
  // (214 * 7 = 1498 is still short), and speed 100 needs 15.
  for (Case c : {Case{3, 215}, Case{7, 215}, Case{100, 15}}) {
    SCOPED_TRACE(c.speed);
    s.stat.cur[0] = s.stat.max[0] = 5000;
    s.stat.cur[8] = c.speed;
    s.stat.cur[STAT_POISON] = 900;
    s.poison_repeat = 0;
    int32_t first = -1;
    // The bound of twice the expected tick makes a poison that never acts fail with first at -1
    // instead of looping forever.
    for (int32_t tick = 1; tick <= 2 * c.first_tick && first < 0; ++tick) {
      BATTLE_METERS(bat, bslot, formdata);
      if (s.stat.cur[0] != 5000) first = tick;
    }
    EXPECT_EQ(first, c.first_tick);
    EXPECT_GE(5000 - s.stat.cur[0], 80);  // 100 within 20%
    EXPECT_LE(5000 - s.stat.cur[0], 119);
    EXPECT_EQ(s.poison_repeat, 0);
    // Ends the poison, so slot 0 takes no further harm while slot 1's regeneration is checked
    // below.
    s.stat.cur[STAT_POISON] = 1000;
  }
  // Regeneration heals by how far its register is below the maximum.
  BattleSprite& r = bslot[1];
  r.stat.cur[0] = 100;
  r.stat.max[0] = 2000;
  r.stat.cur[STAT_REGEN] = 500;
  // One below the threshold, so the next call acts whatever the speed. The register is 500 below
  // its maximum, which heals 500 within 20%: 100 HP becomes 500 to 700.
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
    // Two entries tell the rules apart: slot 5's attack still has a delay of 4, which must not
    // count down, while slot 4's is due and must start even though time stands still.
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
  // Frees the attack started in the last case. Time now passes again: the meter goes from 100 to
  // 120 and the waiting delay from 4 to 3.
  RESET_ATTACK(bat);
  ACTIVE_MODE_STATE_MACHINE(bat, bslot, formdata);
  EXPECT_EQ(bslot[0].ready_meter, 120);
  EXPECT_EQ(battle_run.atkq[0].delay, 3);
}

TEST_F(BattleTimeTest, StunAndMuteRecoverEveryNineteenTicks) {
  // With SPEED 0 the meter does not refill after the stun has ended, so ready is still 0 when it
  // is checked.
  combatant(2, 0);
  bslot[2].stat.cur[STAT_STUN] = 997;
  bslot[2].stat.cur[STAT_MUTE] = 999;
  bslot[2].ready = -1;
  bat.hero_turn = 2;
  std::vector<int32_t> recovered;
  int32_t stun = 997;
  // The step reads bat.tick, so it serves as the loop variable. Points come back one at a time:
  // 998 at tick 19, 999 at 38 and 1000 at 57.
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
  // The counter moves on before the search. Its fourth value is 3, where nobody is ready, so the
  // search wraps to slot 0; the next call advances the counter itself to 0 and picks that hero
  // again.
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
  // Counter values 9, 10, 11, 4 and 5 lead to these slots: 10 and 4 are not ready, so the search
  // steps on to 11 and 5.
  EXPECT_EQ(turns, (std::vector<int32_t>{9, 11, 11, 5, 5}));
}

TEST_F(BattleTimeTest, OnlyAStillRunningBlockingAttackHoldsItsAttackersMeter) {
  struct Case {
    const char* name;
    int32_t attacker, blocking, delay, turn_delay;
    bool held;
  };
  // Only the first case meets all conditions: this slot's own attack, blocking, with its delay
  // running and no turn delay left. Each other case changes one of them and lets the meter grow
  // from 100 to 130.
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
  // Slot 1 is already dead but its attack is still queued. Slot 0 comes first in the pass, so its
  // poison runs the death check before slot 1's meter is looked at.
  bslot[1].stat.cur[0] = 0;
  bslot[1].ready_meter = 100;
  QUEUE_ATTACK(0, 1, 5, 0, target(4), -1, false);
  BATTLE_METERS(bat, bslot, formdata);
  EXPECT_LT(bslot[0].stat.cur[0], 5000);
  EXPECT_FALSE(battle_run.atkq[0].used);
  EXPECT_EQ(bslot[1].ready_meter, 130);
}

TEST_F(BattleTimeTest, InitiativeBreaksSpeedTiesByHigherSlotWithBit51) {
  // With bit 51 the keys are plain SPEED without a random part, so the whole order is fixed.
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
  // Rank 0 is also what the fastest combatant has, so a rank says something only for those present
  // and alive.
  EXPECT_EQ(bslot[2].initiative_order, 0);  // absent
}

TEST_F(BattleTimeTest, TurnBasedDelayOfOneBeatsRankTwo) {
  bat.turn.mode = turnTURN;
  // battle_run outlives the fixture, so this pointer to its bat is cleared again at the end of the
  // test.
  battle_run.current_battle = &bat;
  combatant(0, 10);
  combatant(6, 10);
  bslot[0].initiative_order = 0;
  bslot[6].initiative_order = 2;
  QUEUE_ATTACK(0, 6, 0, 0, target(0), -1, false);
  QUEUE_ATTACK(0, 0, 1, 0, target(6), -1, false);
  // Rank weighs in thousands: slot 6 gets 2000 from rank 2 without any delay of its own, while
  // slot 0 has rank 0 and gets 1001 from its delay of 1.
  APPLY_INITIATIVE_ORDER(bslot);
  EXPECT_EQ(battle_run.atkq[0].delay, 2000);
  EXPECT_EQ(battle_run.atkq[1].delay, 1001);
  TURN_MODE_TIME_PASSAGE(bat, bslot);
  EXPECT_EQ(bat.acting, 0);
  // Time jumps to the next due attack: 1001 is taken off both entries, which leaves 2000 - 1001 =
  // 999.
  EXPECT_EQ(battle_run.atkq[0].delay, 999);
  // The first attack has to be cleared before the second call can start slot 6's.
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
  // Plenty of HP, so two rounds of poison harm cannot kill the hero and change who is able to act.
  bslot[0].stat.cur[0] = bslot[0].stat.max[0] = 5000;
  bslot[0].stat.cur[STAT_POISON] = 900;  // poison acts once at the start of each turn
  bat.turn.mode = turnTURN;
  TURN_MODE_STATE_MACHINE(bat, bslot, formdata);
  EXPECT_EQ(bat.turn.choosing, -1);
  const int32_t after_first_turn = bslot[0].stat.cur[0];
  EXPECT_LT(after_first_turn, 5000);
  EXPECT_EQ(bslot[0].no_turn, -1);
  // With nobody able to choose, this single call both closes the turn and opens the next, so stun
  // recovers by one and poison acts a second time.
  TURN_MODE_STATE_MACHINE(bat, bslot, formdata);
  EXPECT_EQ(bslot[0].stat.cur[STAT_STUN], 991);  // the choosing phase ended
  EXPECT_EQ(bat.turn.choosing, -1);              // and the next turn began
  EXPECT_LT(bslot[0].stat.cur[0], after_first_turn);
  EXPECT_EQ(bat.hero_turn, -1);
  EXPECT_EQ(bat.enemy_turn, -1);
}


// Sums with SPEED at the 32-bit ends are taken whole, not wrapped.
TEST_F(BattleTimeTest, SpeedSumsAtTheIntegerEndsDoNotWrap) {
  struct Case {
    const char* name;
    int32_t speed, meter, poison_repeat;
    int32_t want_meter, want_ready, want_repeat;
  };
  // In the first two cases the sums pass INT32_MAX and must count as full. In the third, -10 would
  // fall 5 below INT32_MIN and stays there, while the poison still advances by its least step of
  // 7.
  for (Case c : {Case{"a full meter at the largest SPEED", INT32_MAX, 500, 0, 1000, -1, 0},
                 Case{"poison acts at once at the largest SPEED", INT32_MAX, 0, 1000, 1000, -1, 0},
                 Case{"a negative SPEED stops at the floor", -10, INT32_MIN + 5, 0, INT32_MIN, 0, 7}}) {
    SCOPED_TRACE(c.name);
    combatant(0, c.speed);
    BattleSprite& s = bslot[0];
    s.stat.cur[0] = s.stat.max[0] = 5000;
    s.stat.cur[STAT_POISON] = 990;
    // A combatant that is already ready gets no meter growth, so the flag left by the previous
    // case must go.
    s.ready = 0;
    s.ready_meter = c.meter;
    s.poison_repeat = c.poison_repeat;
    BATTLE_METERS(bat, bslot, formdata);
    EXPECT_EQ(s.ready_meter, c.want_meter);
    EXPECT_EQ(s.ready, c.want_ready);
    EXPECT_EQ(s.poison_repeat, c.want_repeat);
    EXPECT_EQ(s.stat.cur[0] < 5000, c.want_repeat == 0);  // the poison acted
  }
  // SPEED x 100 past 32 bits still ranks first.
  SETPREFBIT(51, false);
  // 21474837 * 100 = 2147483700 is just above INT32_MAX; wrapped, it would be negative and rank
  // last. Bit 51 has to be off, since only then is SPEED multiplied.
  combatant(0, 21474837);
  combatant(1, 10);
  CALC_INITIATIVE_ORDER(bslot, formdata);
  EXPECT_EQ(bslot[0].initiative_order, 0);
  EXPECT_EQ(bslot[1].initiative_order, 1);
}

// ---- The turn steps beside their plain coding -----------------------------------------

// Poison and regen are in force while below their maximum, stun and mute
// while they differ from it.
bool in_force(const BattleSprite& s, int32_t reg) {
  // Relies on stun and mute coming after poison and regen in the register order. A register at
  // 1003 of 1000 therefore counts as stunned but not as poisoned.
  return reg >= STAT_STUN ? s.stat.cur[reg] != s.stat.max[reg] : s.stat.cur[reg] < s.stat.max[reg];
}
// Exact sums kept within the 32-bit fields.
int32_t kept32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The reference for BATTLE_METERS. Within a slot poison comes first, then regen, then the meter;
// stun recovery follows once all slots are done, and the attack delays come last.
void plain_meters(BattleState& bat, BattleSprites& bslot, BattleFormation& formdata) {
  if (bat.flee >= 1) return;
  for (int32_t slot = 0; slot < kCombatants; ++slot) {
    BattleSprite& s = bslot[slot];
    // The floor of 7 holds for the poison and regen accumulators only; the ready meter further
    // down adds SPEED as it is, even when it is zero or negative.
    const int64_t step = std::max<int64_t>(s.stat.cur[8], 7);
    if (in_force(s, STAT_POISON)) {
      const int64_t r = s.poison_repeat + step;
      s.poison_repeat = kept32(r);
      if (r >= 1500) {
        // Starts again from zero and drops the excess: 1499 + 120 = 1619 leaves 0, not 119.
        s.poison_repeat = 0;
        DO_POISON(slot, bat, bslot, formdata);
      }
    }
    if (in_force(s, STAT_REGEN)) {
      const int64_t r = s.regen_repeat + step;
      s.regen_repeat = kept32(r);
      if (r >= 1500) {
        s.regen_repeat = 0;
        DO_REGEN(slot, bat, bslot, formdata);
      }
    }
    // Asked only after poison and regen have run, because a death check among them may have
    // removed the queued attack that held this slot.
    const bool may_grow = s.attack == 0 && s.dissolve == 0 && !in_force(s, STAT_STUN) && s.ready != -1 &&
                          !BLOCKED_BY_ATTACK(bat, slot);
    if (may_grow) {
      s.ready_meter = kept32(std::min<int64_t>(1000, int64_t{s.ready_meter} + s.stat.cur[8]));
      // While an animation is waited for, a full meter stays at 1000 without making its owner
      // ready.
      if (s.ready_meter == 1000 && bat.anim_wait == 0) {
        // A blocking attack that waits for turns uses up this one: the meter empties and the turn
        // delay counts down, and the combatant does not become ready.
        if (HAS_BLOCKING_TURN_DELAYED_ATTACKS(slot)) {
          s.ready_meter = 0;
          UPDATE_TURN_DELAYS_IN_ATTACK_QUEUE(slot);
        } else {
          s.ready = -1;
        }
      }
    }
  }
  if (bat.tick >= bat.second_tick + IDEAL_TICKS_PER_SECOND()) {
    for (int32_t slot = 0; slot < kCombatants; ++slot) {
      BattleSprite& s = bslot[slot];
      for (int32_t reg : {STAT_MUTE, STAT_STUN})
        if (s.stat.cur[reg] < s.stat.max[reg]) s.stat.cur[reg] += 1;
      // Tested after the recovery above, so a stun that goes from 999 to 1000 has ended and costs
      // neither readiness nor the turn.
      if (in_force(s, STAT_STUN)) {
        s.ready = 0;
        if (bat.hero_turn == slot) bat.hero_turn = -1;
        if (bat.enemy_turn == slot) bat.enemy_turn = -1;
      }
    }
    // Set to the current tick, not moved on by one second, so a long gap gives back one point and
    // not several.
    bat.second_tick = bat.tick;
  }
  // Runs after all slots, so the meters above were judged on the delays as they stood at the start
  // of the countdown.
  DECREMENT_ATTACK_QUEUE_DELAYS(bslot);
}

bool plain_can_take_a_turn(int32_t slot, const BattleState& bat, const BattleSprites& bslot) {
  const BattleSprite& s = bslot[slot];
  return s.ready != 0 && s.stat.cur[0] >= 1 && bat.death_mode == 0 && !HAS_BLOCKING_TURN_DELAYED_ATTACKS(slot) &&
         s.no_turn == 0;
}

// The tries start at the advanced counter and step on, wrapping, one at a time.
void plain_hero_turns(BattleState& bat, BattleSprites& bslot) {
  // The counter advances before the early return, so it keeps moving even while a hero has the
  // turn. That decides who is tried first next time.
  LOOPVAR(bat.next_hero, 0, 3, 1);
  // With bit 23 no hero gets a turn while an attack is under way. The enemies' function below has
  // no such condition.
  if (bat.hero_turn >= 0 || (PREFBIT(23) && bat.atk.id != -1)) return;
  int32_t slot = bat.next_hero;
  for (int32_t i = 0; i < 4; ++i, LOOPVAR(slot, 0, 3, 1))
    if (plain_can_take_a_turn(slot, bat, bslot)) {
      bat.hero_turn = slot;
      bslot[slot].menust.pt = bslot[slot].menust.first;
      bat.menu_mode = 0;
      return;
    }
}

void plain_enemy_turns(BattleState& bat, BattleSprites& bslot) {
  LOOPVAR(bat.next_enemy, 4, 11, 1);
  if (bat.enemy_turn >= 0) return;
  int32_t slot = bat.next_enemy;
  for (int32_t i = 0; i < 8; ++i, LOOPVAR(slot, 4, 11, 1))
    if (plain_can_take_a_turn(slot, bat, bslot)) {
      bat.enemy_turn = slot;
      return;
    }
}

void plain_initiative(BattleSprites& bslot, const BattleFormation& formdata) {
  std::vector<std::pair<int64_t, int32_t>> keys;  // key, slot
  for (int32_t slot = 0; slot < kCombatants; ++slot) {
    bslot[slot].initiative_order = 0;
    // The key -1 stands for a combatant that is absent or has no HP, and the ranking below stops
    // when it reaches one.
    int64_t key = -1;
    if (is_present(formdata, slot) && bslot[slot].stat.cur[0] >= 1) {
      key = bslot[slot].stat.cur[8];
      // The random part of 0 to 99 only decides between equal speeds: 30 gives 3000 to 3099 and 31
      // starts at 3100. Numbers are drawn in slot order and only for living, present combatants;
      // both codings must draw alike to agree on one seed.
      if (!PREFBIT(51)) key = key * 100 + RANDINT(100);
    }
    keys.push_back({key, slot});
  }
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  int32_t rank = 0;
  // The stable sort leaves equal keys in slot order, so reading from the back puts the higher slot
  // first.
  for (auto it = keys.rbegin(); it != keys.rend() && it->first != -1; ++it) bslot[it->second].initiative_order = rank++;
}

// What the steps may change, as text.
std::string turn_state(const BattleState& bat, const BattleSprites& bslot) {
  std::ostringstream o;
  o << "turns " << bat.hero_turn << "/" << bat.enemy_turn << " next " << bat.next_hero << "/" << bat.next_enemy
    << " menu " << bat.menu_mode << " second " << bat.second_tick << " death " << bat.death_mode << "\n";
  for (int32_t slot = 0; slot < kCombatants; ++slot) {
    const BattleSprite& s = bslot[slot];
    o << " " << slot << ": meter " << s.ready_meter << " ready " << s.ready << " no_turn " << s.no_turn << " repeat "
      << s.poison_repeat << "/" << s.regen_repeat << " rank " << s.initiative_order << " pt " << s.menust.pt
      << " harm '" << s.harm.text << "' stats";
    for (int32_t k = 0; k < 16; ++k) o << " " << s.stat.cur[k];
    o << "\n";
  }
  for (const QueuedAttack& e : battle_run.atkq)
    if (e.used) o << " queued " << e.attacker << " delay " << e.delay << "/" << e.turn_delay << "\n";
  return o.str();
}

TEST_F(BattleTimeTest, MetersTurnsAndInitiativeFollowTheirStepsOnRandomCombatants) {
  // The values sit next to limits: 1499 is one short of the poison threshold, INT32_MAX - 6 is the
  // smallest value that 7 pushes past 32 bits, and 21474836 and 21474837 lie on either side of
  // where SPEED * 100 does.
  const int32_t edges[] = {INT32_MIN, INT32_MIN + 1, -1001, -1, 0, 1, 7, 999, 1000, 1499, 21474836, 21474837,
                           INT32_MAX - 6, INT32_MAX};
  // The same combatants, queue and settings for one seed.
  auto setup = [&](uint32_t seed, BattleState& b, BattleSprites& sprites) {
    // A generator of its own, seeded per round, makes repeated calls set up the same state. The
    // formation, party ids, queue and preference bits are shared between runs, so they are set
    // again as well.
    std::mt19937 rng(seed);
    auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    auto edge = [&] { return edges[pick(0, static_cast<int32_t>(std::size(edges)) - 1)]; };
    // Three times in four a value from the ordinary range, otherwise one of the edges.
    auto either = [&](int32_t lo, int32_t hi) { return pick(0, 3) ? pick(lo, hi) : edge(); };
    CLEAR_ATTACK_QUEUE();
    for (int32_t slot = 0; slot < kCombatants; ++slot) {
      BattleSprite& s = sprites[slot];
      const bool present = pick(0, 4) != 0;
      if (slot >= kFirstEnemySlot) formdata.slots[slot - kFirstEnemySlot].id = present ? 0 : -1;
      else GAMESTATE.party[slot].id = present ? 0 : -1;
      s.stat.cur[8] = either(0, 120);
      s.ready_meter = pick(0, 5) ? pick(0, 1000) : edge();
      s.ready = pick(0, 2) ? 0 : -1;
      s.attack = pick(0, 4) ? 0 : 1;
      s.dissolve = pick(0, 6) ? 0 : 3;
      s.no_turn = pick(0, 4) ? 0 : -1;
      for (int32_t reg = STAT_POISON; reg <= STAT_MUTE; ++reg) {
        s.stat.max[reg] = 1000;
        const int32_t k = pick(0, 5);
        // Poison and regen stay mild: their harm is another step's arithmetic.
        s.stat.cur[reg] = k == 0 ? 990 : k == 1 ? 1003 : k == 2 && reg >= STAT_STUN ? edge() : 1000;
      }
      s.stat.max[0] = 5000;
      // The poisoned keep full HP so that the harm does not kill them. Of the others a quarter get
      // 0 to 2 HP, which covers the dead and the barely alive.
      s.stat.cur[0] = pick(0, 3) || in_force(s, STAT_POISON) ? 5000 : pick(0, 2);
      s.poison_repeat = either(0, 1499);
      s.regen_repeat = either(0, 1499);
      // Not the first menu entry, so the cursor reset that comes with a hero's turn can show in
      // the text.
      s.menust.pt = 3;
    }
    for (int32_t n = pick(0, 4); n > 0; --n)
      QUEUE_ATTACK(0, pick(0, kCombatants - 1), pick(0, 3), pick(-1, 1), target(pick(0, 11)), pick(-1, 0), false);
    b.flee = pick(0, 9) ? 0 : 2;
    b.anim_wait = pick(0, 4) ? 0 : 1;
    b.tick = either(0, 100);
    b.second_tick = either(0, 100);
    b.hero_turn = pick(0, 2) ? -1 : pick(0, 3);
    b.enemy_turn = pick(0, 2) ? -1 : pick(4, 11);
    // The counters also start outside their ranges, 0 to 3 and 4 to 11, to exercise the wrapping.
    b.next_hero = either(-2, 5);
    b.next_enemy = either(2, 13);
    b.death_mode = pick(0, 9) ? 0 : 1;
    b.atk.id = pick(0, 3) ? -1 : 2;
    b.menu_mode = pick(0, 2);
    SETPREFBIT(23, pick(0, 1));
    SETPREFBIT(51, pick(0, 1));
  };
  int32_t differences = 0;
  // The limit keeps a broken step from flooding the output. It is checked between rounds, so the
  // round that reaches it still finishes its four steps.
  for (uint32_t round = 0; round < 1500 && differences < 5; ++round) {
    for (int32_t step = 0; step < 4; ++step) {
      auto run = [&](bool plain) {
        BattleState b;
        auto sprites = std::make_unique<BattleSprites>();
        BattleSprites& sp = *sprites;
        setup(round, b, sp);
        // Seeded after the setup, so both codings see the same random numbers for harm and for
        // initiative.
        RESEED_PRNG(round);
        switch (step) {
          case 0: plain ? plain_meters(b, sp, formdata) : BATTLE_METERS(b, sp, formdata); break;
          case 1: plain ? plain_hero_turns(b, sp) : BATTLE_CHECK_FOR_HERO_TURNS(b, sp, formdata); break;
          case 2: plain ? plain_enemy_turns(b, sp) : BATTLE_CHECK_FOR_ENEMY_TURNS(b, sp, formdata); break;
          case 3: plain ? plain_initiative(sp, formdata) : CALC_INITIATIVE_ORDER(sp, formdata); break;
          default: break;  // the state as set up
        }
        return turn_state(b, sp);
      };
      const std::string got = run(false), want = run(true);
      if (got != want) {
        ++differences;
        ADD_FAILURE() << "round " << round << " step " << step << "\nfrom:\n"
                      << [&] {
                           // Maps the step to a negative number, 1 to -2 for example, so the
                           // switch in run takes its default and returns the untouched starting
                           // state. The same formula turns -2 back into 1, which the loop needs to
                           // go on.
                           step = -step - 1;
                           const std::string from = run(false);
                           step = -step - 1;
                           return from;
                         }()
                      << "steps:\n" << want << "code:\n" << got;
      }
    }
  }
}
}  // namespace
