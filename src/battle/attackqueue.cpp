/*
 * Keeps the pending attacks in battle_run.atkq, a list of reusable entries in which a zero used
 * field marks a free place. The QUEUE_ATTACK forms end in SET_ATTACK_QUEUE_SLOT; the two countdown
 * functions then lower the turn delay and the delay, and the query functions scan the whole list
 * to tell who is blocked or whether the turn must wait. Since freed places are filled again, an
 * entry's index says nothing about the order in which attacks were queued.
 */
#include "battle/attackqueue.h"

#include "gamedata/attack.h"
#include "gamedata/gen.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "text/text.h"

#include <algorithm>

namespace {

bool valid_slot(int32_t slot) { return slot >= 0 && slot < kBattleSlots; }

// A used, blocking entry whose delay (active-time), or delay or turn delay
// (turn-based), is still running.
bool blocks_its_attacker(int32_t mode, const QueuedAttack& entry) {
  // In active-time mode an entry still waiting for turns doesn't block here;
  // HAS_BLOCKING_TURN_DELAYED_ATTACKS reports those. With turn_delay 1 and delay 5 the answer is
  // true in turn-based mode and false in active-time. Once both delays have run out the entry
  // blocks in neither mode.
  if (!entry.used || !entry.blocking) return false;
  if (mode == turnACTIVE && entry.turn_delay < 1 && entry.delay >= 1) return true;
  if (mode == turnTURN && (entry.delay >= 1 || entry.turn_delay >= 1)) return true;
  return false;
}

}  // namespace

void CLEAR_ATTACK_QUEUE_SLOT(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(battle_run.atkq.size())) return;
  battle_run.atkq[index] = QueuedAttack{};
}

void CLEAR_ATTACK_QUEUE() {
  for (QueuedAttack& entry : battle_run.atkq) entry = QueuedAttack{};
}

// Overwrites the entry whether or not it is in use, so the caller must pick a free index. An index
// outside the list is ignored, and the list doesn't grow here.
void SET_ATTACK_QUEUE_SLOT(int32_t index, int32_t attack, int32_t attacker, int32_t delay, int32_t turn_delay,
                           const TargetList& targets, int32_t blocking, bool dont_retarget) {
  if (index < 0 || index >= static_cast<int32_t>(battle_run.atkq.size())) return;
  QueuedAttack& entry = battle_run.atkq[index];
  entry.used = -1;
  entry.attack = attack;
  entry.attacker = attacker;
  entry.delay = delay;
  entry.turn_delay = turn_delay;
  entry.t = targets;
  entry.blocking = blocking;
  entry.dont_retarget = dont_retarget ? -1 : 0;
}

void QUEUE_ATTACK(int32_t attack, int32_t attacker, int32_t delay, int32_t turn_delay, const TargetList& targets,
                  int32_t blocking, bool dont_retarget) {
  // The shorter QUEUE_ATTACK also passes through here, so a definition's delay of 2 is stored as
  // 2002 in turn-based mode. Callers must pass the unscaled delay.
  if (battle_run.current_battle && battle_run.current_battle->turn.mode == turnTURN) delay *= 1001;
  int32_t index = 0;
  const int32_t size = static_cast<int32_t>(battle_run.atkq.size());
  while (index < size && battle_run.atkq[index].used) ++index;
  // Growth has to come before the fill, because SET_ATTACK_QUEUE_SLOT ignores an index equal to
  // the size. It may also move the entries, so don't keep a reference into the queue across this
  // call.
  if (index == size) battle_run.atkq.resize(size + 16);  // new entries come cleared
  SET_ATTACK_QUEUE_SLOT(index, attack, attacker, delay, turn_delay, targets, blocking, dont_retarget);
}

void QUEUE_ATTACK(int32_t attack, int32_t attacker, const TargetList& targets, int32_t blocking_override,
                  bool dont_retarget) {
  AttackDefinition def;
  LOADATTACKDATA(def, attack);
  int32_t blocking = def.nonblocking ? 0 : -1;
  if (blocking_override >= -1) blocking = blocking_override;
  QUEUE_ATTACK(attack, attacker, def.attack_delay, def.turn_delay, targets, blocking, dont_retarget);
}

// An entry's delay stands still while its turn delay is 1 or more or its attacker is stunned, so
// the two delays run one after the other.
void DECREMENT_ATTACK_QUEUE_DELAYS(const BattleSprites& bslot) {
  for (QueuedAttack& entry : battle_run.atkq)
    if (ATKQ_ATTACK_ACTIVE(entry, bslot)) entry.delay = std::max(0, entry.delay - 1);
}

// Values below 0 do no harm to the tests, which only ask whether turn_delay is below 1 or at least
// 1.
void UPDATE_TURN_DELAYS_IN_ATTACK_QUEUE(int32_t slot) {
  for (QueuedAttack& entry : battle_run.atkq)
    if (entry.used && entry.attacker == slot) entry.turn_delay -= 1;
}

bool HAS_QUEUED_ATTACKS(int32_t slot) {
  for (const QueuedAttack& entry : battle_run.atkq)
    if (entry.used && entry.attacker == slot) return true;
  return false;
}

bool HAS_BLOCKING_TURN_DELAYED_ATTACKS(int32_t slot) {
  for (const QueuedAttack& entry : battle_run.atkq)
    if (entry.used && entry.attacker == slot && entry.blocking && entry.turn_delay >= 1) return true;
  return false;
}

bool BLOCKED_BY_ATTACK(const BattleState& bat, int32_t slot) {
  for (const QueuedAttack& entry : battle_run.atkq)
    if (entry.attacker == slot && blocks_its_attacker(bat.turn.mode, entry)) return true;
  return false;
}

// The range test keeps the shift within the combatants' bits. A blocking entry of attacker 3 sets
// bit 3, value 8, and further entries of the same attacker leave the mask as it is.
uint32_t BLOCKED_COMBATANTS(const BattleState& bat) {
  uint32_t blocked = 0;
  for (const QueuedAttack& entry : battle_run.atkq)
    if (entry.attacker >= 0 && entry.attacker < kCombatants && blocks_its_attacker(bat.turn.mode, entry))
      blocked |= uint32_t{1} << entry.attacker;
  return blocked;
}

// An attack being shown or a running caption holds the turn by itself. Otherwise an active entry
// must be waiting; nonblocking ones count only with preference bit 50 set, and those of stunned
// attackers don't count.
bool PENDING_ATTACKS_FOR_THIS_TURN(const BattleState& bat, const BattleSprites& bslot) {
  if (bat.atk.id >= 0 || bat.caption_time >= 1) return true;
  const bool any_delay_counts = PREFBIT(50);
  for (const QueuedAttack& entry : battle_run.atkq)
    if (ATKQ_ATTACK_ACTIVE(entry, bslot) && (any_delay_counts || entry.blocking)) return true;
  return false;
}

// Clearing the whole entry frees its place for the next QUEUE_ATTACK. The slot's nonblocking
// attacks stay queued.
void CANCEL_BLOCKING_ATTACKS_FOR_HERO_OR_ENEMY(int32_t slot) {
  for (QueuedAttack& entry : battle_run.atkq)
    if (entry.used && entry.attacker == slot && entry.blocking) entry = QueuedAttack{};
}

std::string attack_queue_line(int32_t index, const BattleSprites& bslot) {
  if (index < 0 || index >= static_cast<int32_t>(battle_run.atkq.size())) return "";
  const QueuedAttack& entry = battle_run.atkq[index];
  if (!entry.used) return "-";
  std::string line = std::to_string(entry.turn_delay) + "/" + std::to_string(entry.delay) + " ";
  // An attacker outside the battle slots is still listed by number, but its name can't be looked
  // up in bslot.
  if (valid_slot(entry.attacker)) line += bslot[entry.attacker].name;
  line += ":" + std::to_string(entry.attacker) + " " + READATTACKNAME(entry.attack) + ":" +
          std::to_string(entry.attack) + " ";
  for (int32_t target : entry.t)
    if (target >= 0) line += '\x18' + std::to_string(target);
  line += entry.blocking ? " B" : " N";
  if (entry.dont_retarget) line += "d";
  return line;
}

void DISPLAY_ATTACK_QUEUE(const BattleSprites& bslot) {
  for (int32_t i = 0; i < static_cast<int32_t>(battle_run.atkq.size()); ++i)
    EDGEPRINT(attack_queue_line(i, bslot), 0, 10 * i, gamedata_run.uilook[uiText], vpage);
}
