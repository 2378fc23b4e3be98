// The attack queue: attacks chosen by heroes, enemies, counterattacks and
// chains wait here for their delay (ticks in active-time, shares of the turn
// in turn-based mode) and their turn delay, and may block their attacker's
// next turn until carried out.
#pragma once

#include "battle/battlerecords.h"

#include <cstdint>
#include <string>

// Queues with the attack definition's delay, turn delay and blocking setting.
// blocking_override -2 or less keeps the definition's blocking (blocking
// unless its nonblocking bit is set); -1 or above is stored as the flag.
void QUEUE_ATTACK(int32_t attack, int32_t attacker, const TargetList& targets, int32_t blocking_override = -2,
                  bool dont_retarget = false);
// Explicit values; in a running turn-based battle the delay is x 1001 first.
// Fills the first free entry, growing the queue by 16 when none is free.
void QUEUE_ATTACK(int32_t attack, int32_t attacker, int32_t delay, int32_t turn_delay, const TargetList& targets,
                  int32_t blocking, bool dont_retarget);
void SET_ATTACK_QUEUE_SLOT(int32_t index, int32_t attack, int32_t attacker, int32_t delay, int32_t turn_delay,
                           const TargetList& targets, int32_t blocking, bool dont_retarget);
void CLEAR_ATTACK_QUEUE();
void CLEAR_ATTACK_QUEUE_SLOT(int32_t index);

// Used, turn delay below 1, an attacker, and that attacker not stunned.
inline bool ATKQ_ATTACK_ACTIVE(const QueuedAttack& entry, const BattleSprites& bslot) {
  if (!entry.used || entry.turn_delay >= 1 || entry.attacker < 0 || entry.attacker >= kBattleSlots) return false;
  const BattleSprite& s = bslot[entry.attacker];
  return s.stat.cur[STAT_STUN] >= s.stat.max[STAT_STUN];
}
// Active-time: every active entry's delay - 1, not below 0.
void DECREMENT_ATTACK_QUEUE_DELAYS(const BattleSprites& bslot);
// One turn passes for slot's entries (turn_delay - 1, no lower limit).
void UPDATE_TURN_DELAYS_IN_ATTACK_QUEUE(int32_t slot);

bool HAS_QUEUED_ATTACKS(int32_t slot);
bool HAS_BLOCKING_TURN_DELAYED_ATTACKS(int32_t slot);
bool BLOCKED_BY_ATTACK(const BattleState& bat, int32_t slot);
// Bit n set when BLOCKED_BY_ATTACK(bat, n), for the combatant slots 0-11, in
// one pass over the queue.
uint32_t BLOCKED_COMBATANTS(const BattleState& bat);
bool PENDING_ATTACKS_FOR_THIS_TURN(const BattleState& bat, const BattleSprites& bslot);
void CANCEL_BLOCKING_ATTACKS_FOR_HERO_OR_ENEMY(int32_t slot);

// The debug listing's line for entry index: "-" when free, else
// "<turn_delay>/<delay> <name>:<slot> <attack name>:<id>" then chr(24) + slot
// per target, " ", "B" or "N", and "d" with dont_retarget.
std::string attack_queue_line(int32_t index, const BattleSprites& bslot);
// One line per entry at (0, 10 i) on the visible page.
void DISPLAY_ATTACK_QUEUE(const BattleSprites& bslot);
