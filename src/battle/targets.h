// Whom an attack may hit: target masks from the attack's target class, the
// dead-target rule, the preferred target of the targeting cursor, automatic
// targeting (optionally queueing the attack), and small combatant queries.
// Slots are bslot indices; only 0-11 can be targets.
#pragma once

#include "battle/battlerecords.h"
#include "gamedata/attack.h"

#include <cstdint>

inline bool IS_HERO(int32_t slot) { return slot >= 0 && slot < kFirstEnemySlot; }
inline bool IS_ENEMY(int32_t slot) { return slot >= kFirstEnemySlot && slot < kCombatants; }

// mask := the slots attacker may target with attack (target class, per-slot
// exclusions, bequesting, untargetable flags).
void GET_VALID_TARGS(TargetMask& mask, int32_t attacker, const AttackDefinition& attack, const BattleSprites& bslot);

// Whether the attack may target dead combatants when used by attacker;
// stored_targs_can_be_dead is the attacker's flag of that name.
bool ATTACK_CAN_HIT_DEAD(int32_t attacker, const AttackDefinition& attack, bool stored_targs_can_be_dead);
// The same for attack id, loaded first.
bool ATTACK_CAN_HIT_DEAD(int32_t attacker, int32_t attack_id, bool stored_targs_can_be_dead);

// True when target is gone for this attack: not shown, the attack can't hit
// the dead, and it is not the attacker bequesting itself.
bool CHECK_FOR_UNHITTABLE_INVISIBLE_FOE(int32_t attacker, int32_t target, const AttackDefinition& attack,
                                        const BattleSprites& bslot);

int32_t TARGETMASKCOUNT(const TargetMask& mask);

// Enemy slots shown with HP above 0; with alone_check, less those flagged
// ignore_for_alone.
int32_t TARGENEMYCOUNT(const BattleSprites& bslot, bool alone_check);

// Squared distance between the middles of two sprites' bottom edges.
int32_t QUICK_BATTLE_DISTANCE(int32_t a, int32_t b, const BattleSprites& bslot);

// The attack's preferred valid slot for attacker; the first valid slot when
// the rule finds none, -1 when the mask is empty.
int32_t FIND_PREFERRED_TARGET(const TargetMask& mask, int32_t attacker, const AttackDefinition& attack,
                              const BattleSprites& bslot);

// targets[0] := the first valid slot (untouched when there is none).
void CONFIRM_AUTO_FIRST(const TargetMask& mask, TargetList& targets);
// targets[0] := FIND_PREFERRED_TARGET.
void CONFIRM_AUTO_FOCUS(int32_t attacker, const TargetMask& mask, const AttackDefinition& attack,
                        const BattleSprites& bslot, TargetList& targets);
// Every valid slot in ascending order from the front.
void CONFIRM_AUTO_SPREAD(const TargetMask& mask, TargetList& targets);

// Chooses targets by the attack's target setting into targets (all -1
// first); true when at least one was chosen. With queue the attack is queued
// with that list whether or not a target was found; blocking -2 keeps the
// attack's own setting.
bool AUTOTARGET(int32_t attacker, const AttackDefinition& attack, BattleSprites& bslot, TargetList& targets,
                bool queue, int32_t blocking = -2, bool dont_retarget = false);
// The same with a list of its own.
bool AUTOTARGET(int32_t attacker, const AttackDefinition& attack, BattleSprites& bslot, bool queue,
                int32_t blocking = -2, bool dont_retarget = false);
// The same for attack id, loaded first.
bool AUTOTARGET(int32_t attacker, int32_t attack_id, BattleSprites& bslot, TargetList& targets, bool queue,
                int32_t blocking = -2, bool dont_retarget = false);
bool AUTOTARGET(int32_t attacker, int32_t attack_id, BattleSprites& bslot, bool queue, int32_t blocking = -2,
                bool dont_retarget = false);
