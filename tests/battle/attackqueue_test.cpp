/*
 * Checks the queue of waiting attacks in battle_run: how entries are added, reused, counted down,
 * started and listed. QUEUE_ATTACK fills a free entry and grows the queue when there is none; the
 * delays are then lowered, and BATTLE_CHECK_DELAYS moves a due attack into the battle state and
 * frees its entry. Tests find entries by index, so they depend on the order of their own calls.
 * Flags in an entry are -1 for true and 0 for false.
 */
#include "battle/attackqueue.h"

#include "battle/battletime.h"
#include "battletest.h"

#include <gtest/gtest.h>

namespace {

using battletest::BattleTest;

// Entries past the given slots are -1, since two lists are compared over their whole length. The
// slots given must fit in a TargetList.
TargetList targets(std::initializer_list<int32_t> slots) {
  TargetList t;
  t.fill(-1);
  size_t i = 0;
  for (int32_t s : slots) t[i++] = s;
  return t;
}

// Every combatant unstunned, as a battle starts them.
void unstun(BattleSprites& bslot) {
  for (BattleSprite& s : bslot)
    for (int32_t reg = STAT_POISON; reg <= STAT_MUTE; ++reg) s.stat.cur[reg] = s.stat.max[reg] = kRegisterStart;
}

using AttackQueueTest = BattleTest;

TEST_F(AttackQueueTest, GrowsBySixteenWhenFullKeepingOldEntries) {
  ASSERT_EQ(battle_run.atkq.size(), 16u);
  for (int32_t i = 0; i < 16; ++i) QUEUE_ATTACK(i, 0, 5, 0, targets({4}), -1, false);
  EXPECT_EQ(battle_run.atkq.size(), 16u);
  QUEUE_ATTACK(99, 2, 7, 1, targets({5, 6}), 0, true);
  ASSERT_EQ(battle_run.atkq.size(), 32u);
  EXPECT_EQ(battle_run.atkq[15].attack, 15);
  // Taken after the queue has grown, since growing may move the entries.
  const QueuedAttack& e = battle_run.atkq[16];
  EXPECT_EQ(e.used, -1);
  EXPECT_EQ(e.attack, 99);
  EXPECT_EQ(e.attacker, 2);
  EXPECT_EQ(e.delay, 7);
  EXPECT_EQ(e.turn_delay, 1);
  EXPECT_EQ(e.t, targets({5, 6}));
  EXPECT_EQ(e.blocking, 0);
  EXPECT_EQ(e.dont_retarget, -1);
  for (size_t i = 17; i < 32; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(battle_run.atkq[i].used, 0);
    EXPECT_EQ(battle_run.atkq[i].attack, -1);
    EXPECT_EQ(battle_run.atkq[i].blocking, -1);
    EXPECT_EQ(battle_run.atkq[i].t, targets({}));
  }
  // A freed entry is reused before the queue grows again.
  CLEAR_ATTACK_QUEUE_SLOT(3);
  QUEUE_ATTACK(50, 1, 0, 0, targets({4}), -1, false);
  EXPECT_EQ(battle_run.atkq[3].attack, 50);
  // Clearing frees the entries but keeps the queue at its grown size of 32.
  CLEAR_ATTACK_QUEUE();
  EXPECT_EQ(battle_run.atkq.size(), 32u);
  EXPECT_EQ(battle_run.atkq[16].used, 0);
}

TEST_F(AttackQueueTest, TurnBasedDelaysAreTimes1001) {
  BattleState bat;
  battle_run.current_battle = &bat;
  bat.turn.mode = turnTURN;
  QUEUE_ATTACK(1, 0, 2, 0, targets({4}), -1, false);
  EXPECT_EQ(battle_run.atkq[0].delay, 2002);
  bat.turn.mode = turnACTIVE;
  QUEUE_ATTACK(1, 0, 2, 0, targets({4}), -1, false);
  EXPECT_EQ(battle_run.atkq[1].delay, 2);
  // With no current battle there is no turn mode to go by, and the delay stays as given. This also
  // drops the pointer before bat goes out of scope.
  battle_run.current_battle = nullptr;
  QUEUE_ATTACK(1, 0, 3, 0, targets({4}), -1, false);
  EXPECT_EQ(battle_run.atkq[2].delay, 3);
}

TEST_F(AttackQueueTest, DefinitionGivesDelaysAndBlocking) {
  write_attacks({battletest::attack_buffer("Slow", 6, 2), battletest::attack_buffer("Quick", 1, 0, true)});
  // Without an override, blocking follows the attack's definition; a -1 or 0 in the fourth place
  // wins over it.
  QUEUE_ATTACK(0, 1, targets({4}));
  QUEUE_ATTACK(1, 1, targets({4}));
  QUEUE_ATTACK(1, 1, targets({4}), -1);
  QUEUE_ATTACK(0, 1, targets({4}), 0, true);
  EXPECT_EQ(battle_run.atkq[0].delay, 6);
  EXPECT_EQ(battle_run.atkq[0].turn_delay, 2);
  EXPECT_EQ(battle_run.atkq[0].blocking, -1);
  EXPECT_EQ(battle_run.atkq[1].delay, 1);
  EXPECT_EQ(battle_run.atkq[1].blocking, 0);   // nonblocking bit
  EXPECT_EQ(battle_run.atkq[2].blocking, -1);  // override
  EXPECT_EQ(battle_run.atkq[3].blocking, 0);
  EXPECT_EQ(battle_run.atkq[3].dont_retarget, -1);
}

TEST_F(AttackQueueTest, BlockingAndTurnDelayQueries) {
  struct Case {
    const char* name;
    int32_t delay, turn_delay, blocking;
    bool blocked_active, blocked_turn, blocking_turn_delayed;
  };
  // In active-time mode an entry still waiting on turns doesn't block, hence false for 0 ticks and
  // 2 turns. A turn delay of -1 counts as waited out, so its 4 ticks block in both modes.
  const Case cases[] = {
      {"waiting on ticks", 3, 0, -1, true, true, false},
      {"waiting on turns", 0, 2, -1, false, true, true},
      {"due", 0, 0, -1, false, false, false},
      {"turn delay below 0", 4, -1, -1, true, true, false},
      {"not blocking", 3, 2, 0, false, false, false},
  };
  BattleState bat;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CLEAR_ATTACK_QUEUE();
    QUEUE_ATTACK(0, 5, c.delay, c.turn_delay, targets({0}), c.blocking, false);
    bat.turn.mode = turnACTIVE;
    EXPECT_EQ(BLOCKED_BY_ATTACK(bat, 5), c.blocked_active);
    EXPECT_FALSE(BLOCKED_BY_ATTACK(bat, 6));
    bat.turn.mode = turnTURN;
    EXPECT_EQ(BLOCKED_BY_ATTACK(bat, 5), c.blocked_turn);
    EXPECT_EQ(HAS_BLOCKING_TURN_DELAYED_ATTACKS(5), c.blocking_turn_delayed);
    EXPECT_TRUE(HAS_QUEUED_ATTACKS(5));
    CANCEL_BLOCKING_ATTACKS_FOR_HERO_OR_ENEMY(5);
    // Cancelling drops blocking entries alone, so the non-blocking one is still queued.
    EXPECT_EQ(HAS_QUEUED_ATTACKS(5), c.blocking == 0);
  }
}

TEST_F(AttackQueueTest, StunnedAttackerNeitherCountsDownNorStarts) {
  write_attacks({battletest::attack_buffer("Hit")});
  BattleSprites bslot;
  unstun(bslot);
  bslot[4].stat.cur[0] = 10;
  bslot[1].stat.cur[STAT_STUN] = 998;
  BattleState bat;
  RESET_ATTACK(bat);
  QUEUE_ATTACK(0, 1, 1, 0, targets({4}), -1, false);
  DECREMENT_ATTACK_QUEUE_DELAYS(bslot);
  EXPECT_EQ(battle_run.atkq[0].delay, 1);
  // Even a due attack stays in the queue while its attacker's stun is at 998; at 1000 it starts
  // and its entry is freed.
  battle_run.atkq[0].delay = 0;
  BATTLE_CHECK_DELAYS(bat, bslot);
  EXPECT_EQ(bat.atk.id, -1);
  EXPECT_EQ(battle_run.atkq[0].used, -1);
  bslot[1].stat.cur[STAT_STUN] = 1000;
  BATTLE_CHECK_DELAYS(bat, bslot);
  EXPECT_EQ(bat.atk.id, 0);
  EXPECT_EQ(bat.acting, 1);
  EXPECT_EQ(bat.anim_targets, targets({4}));
  EXPECT_EQ(battle_run.atkq[0].used, 0);
}

TEST_F(AttackQueueTest, TurnDelayBelowZeroIsActiveButGetsNoInitiativeRank) {
  BattleSprites bslot;
  unstun(bslot);
  bslot[2].initiative_order = 3;
  QUEUE_ATTACK(0, 2, 5, 1, targets({4}), -1, false);
  QUEUE_ATTACK(0, 2, 5, 0, targets({4}), -1, false);
  EXPECT_FALSE(ATKQ_ATTACK_ACTIVE(battle_run.atkq[0], bslot));
  // Each call lowers the turn delay of attacker 2's entries by one, from 1 to -1 and from 0 to -2;
  // the call for 3 touches neither.
  UPDATE_TURN_DELAYS_IN_ATTACK_QUEUE(2);
  UPDATE_TURN_DELAYS_IN_ATTACK_QUEUE(2);
  UPDATE_TURN_DELAYS_IN_ATTACK_QUEUE(3);
  EXPECT_EQ(battle_run.atkq[0].turn_delay, -1);
  EXPECT_EQ(battle_run.atkq[1].turn_delay, -2);
  EXPECT_TRUE(ATKQ_ATTACK_ACTIVE(battle_run.atkq[0], bslot));
  // Back at 0, this entry gets its rank: 5 + 3 * 1000 = 3005. The other, at -1, keeps its 5.
  battle_run.atkq[1].turn_delay = 0;
  APPLY_INITIATIVE_ORDER(bslot);
  EXPECT_EQ(battle_run.atkq[0].delay, 5);
  EXPECT_EQ(battle_run.atkq[1].delay, 3005);
}

TEST_F(AttackQueueTest, DebugListingText) {
  std::vector<std::vector<int32_t>> attacks;
  for (int32_t i = 0; i < 7; ++i) attacks.push_back(battletest::attack_buffer("A" + std::to_string(i)));
  attacks.push_back(battletest::attack_buffer("Fire"));
  write_attacks(attacks);
  BattleSprites bslot;
  bslot[3].name = "Bob";
  bslot[5].name = "Slime";
  QUEUE_ATTACK(7, 3, 12, 0, targets({5, 6}), -1, false);
  QUEUE_ATTACK(2, 5, 0, 3, targets({0}), 0, true);
  // Turn delay and tick delay come first, then attacker and attack with their numbers, then each
  // target after an \x18. The literal is split because a hex escape would take in the digit that
  // follows. B marks a blocking entry; in the next line N is non-blocking and d is dont_retarget.
  EXPECT_EQ(attack_queue_line(0, bslot), "0/12 Bob:3 Fire:7 \x18" "5\x18" "6 B");
  EXPECT_EQ(attack_queue_line(1, bslot), "3/0 Slime:5 A2:2 \x18" "0 Nd");
  EXPECT_EQ(attack_queue_line(2, bslot), "-");
}

}  // namespace
