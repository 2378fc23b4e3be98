// The meters' blocked mask, taken in one pass over the attack queue, beside a
// plain per-combatant reading of which entries hold an attacker back.
#include "battle/attackqueue.h"

#include "battletest.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

namespace {

using AttackQueueCompareTest = battletest::BattleTest;

// Some used, blocking entry of the slot still waits: active-time while its
// turn delay is below 1 and its delay is 1 or more; turn-based while either
// is 1 or more.
bool waits_for_its_attack(const BattleState& bat, int32_t slot) {
  for (const QueuedAttack& e : battle_run.atkq) {
    if (e.used == 0 || e.blocking == 0 || e.attacker != slot) continue;
    if (bat.turn.mode == turnACTIVE && e.turn_delay < 1 && e.delay >= 1) return true;
    if (bat.turn.mode == turnTURN && (e.delay >= 1 || e.turn_delay >= 1)) return true;
  }
  return false;
}

TEST_F(AttackQueueCompareTest, BlockedMaskMatchesEachCombatantsOwnReading) {
  std::mt19937 rng(91);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  const int32_t edges[] = {INT32_MIN, -1001, -1, 0, 1, 2, 1001, INT32_MAX};
  auto value = [&] { return pick(0, 2) ? pick(-2, 3) : edges[pick(0, 7)]; };
  BattleState bat;
  for (int round = 0; round < 3000; ++round) {
    CLEAR_ATTACK_QUEUE();
    // Empty, one entry, a full queue and a grown one.
    const int32_t n = round % 4 == 0 ? round % 3 : pick(1, 40);
    for (int32_t i = 0; i < n; ++i) {
      TargetList t;
      t.fill(-1);
      const int32_t attacker = pick(0, 5) ? pick(0, kCombatants - 1) : edges[pick(0, 7)] % 40;
      QUEUE_ATTACK(pick(0, 9), attacker, 0, 0, t, pick(-1, 0), false);
      QueuedAttack& e = battle_run.atkq[static_cast<size_t>(i)];  // no entry was freed yet: the i-th queued
      e.delay = value();
      e.turn_delay = value();
      if (pick(0, 5) == 0) e.blocking = edges[pick(0, 7)];
    }
    for (int32_t i = 0; i < n; ++i)
      if (pick(0, 9) == 0) CLEAR_ATTACK_QUEUE_SLOT(i);
    for (int32_t mode : {turnACTIVE, turnTURN}) {
      bat.turn.mode = mode;
      const uint32_t mask = BLOCKED_COMBATANTS(bat);
      for (int32_t slot = 0; slot < kCombatants; ++slot) {
        ASSERT_EQ((mask >> slot & 1) == 1, waits_for_its_attack(bat, slot)) << "round " << round << " slot " << slot;
        ASSERT_EQ(BLOCKED_BY_ATTACK(bat, slot), waits_for_its_attack(bat, slot)) << "round " << round;
      }
      ASSERT_EQ(mask >> kCombatants, 0u) << "round " << round;
    }
  }
}

}  // namespace
