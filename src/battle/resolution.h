// An attack landing on one target: the tags it sets, the hit through INFLICT
// with its miss and fail texts, and its side effects in a fixed order, with
// the costs paid once per attack; and keeping queued attacks and the player's
// targeting valid when a combatant dies.
#pragma once

#include "battle/battlerecords.h"
#include "gamedata/attack.h"
#include "gamedata/formation.h"

#include <cstdint>

// The animated attack (that of bat.acting) on bslot target; target_count is
// the number of targets of the whole attack.
void BATTLE_ATTACK_DO_INFLICT(int32_t target, int32_t target_count, AttackDefinition& attack, BattleState& bat,
                              BattleSprites& bslot, BattleFormation& formdata);
// With cancel_targ_attack, the target's queued attacks that may be cancelled
// are dropped; the open menu or targeting of a hero target closes then, or
// when the target is stunned.
void BATTLE_ATTACK_CANCEL_TARGET_ATTACK(int32_t target, BattleState& bat, BattleSprites& bslot,
                                        const AttackDefinition& attack);
// Sets the condition's tag (by its sign) when its when equals when and its
// tag check holds; then the menus re-check their tags.
void CHECKTAGCOND(const AttackTagCondition& cond, int32_t when);

// After slot dead died: queued attacks that can't hit the dead lose it as a
// target and are retargeted (or dropped with dont_retarget) when none is
// left; the player's targeting forgets it.
void BATTLE_REEVALUATE_DEAD_TARGETS(int32_t dead, BattleState& bat, BattleSprites& bslot);
// One pass moving dead to the end of targets, where it becomes -1; the
// others close up in order (a second copy of dead stays).
void BATTLE_SORT_AWAY_DEAD_T_TARGET(int32_t dead, TargetList& targets);
// The animated attack still has a target to act on.
bool CHECK_HAS_REMAINING_TARGETS(const BattleState& bat, const BattleSprites& bslot, const TargetList& targets);
bool IS_AMONG_TARGETS(int32_t slot, const TargetList& targets);
