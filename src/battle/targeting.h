// Hero targeting: after a hero chose an attack, the cursor over the valid
// targets (moved by arrows and mouse, spread to all, wandering by itself or
// held on the first), automatic targeting, and confirming into the queue.
#pragma once

#include "battle/battlerecords.h"

#include <array>
#include <cstdint>

// One tick of targeting for hero_turn.
void BATTLE_TARGETTING(BattleState& bat, BattleSprites& bslot);
// Prepares bat.targ for hero_turn's chosen attack.
void SETUP_TARGETTING(BattleState& bat, BattleSprites& bslot);
// Moves the cursor one step (step -1/+1; axis 1 up/down, 0 left/right);
// may_spread -1 lets a left/right step past the last target spread the attack.
void BATTLE_TARGET_ARROWS(int32_t step, int32_t axis, BattleSprites& bslot, TargettingState& targ,
                          int32_t may_spread);
// Marks in mask the valid targets in the 90-degree sector ahead of the step and
// fills each valid target's forward and sideways offset from the cursor.
void BATTLE_TARGET_ARROWS_SECTOR_MASK(TargetMask& mask, int32_t step, int32_t axis, const BattleSprites& bslot,
                                      const TargettingState& targ, std::array<int32_t, kTargetSlots>& forward,
                                      std::array<int32_t, kTargetSlots>& side);
// Queues hero_turn's attack on the selected targets and ends the turn.
void BATTLE_CONFIRM_TARGET(BattleState& bat, BattleSprites& bslot);
// Ends hero_turn's turn after its attack was queued.
void HERO_ATTACK_TARGETTING_DONE(BattleState& bat, BattleSprites& bslot);
// Clears what targeting keeps between battles.
void RESET_TARGETTING(BattleState& bat);
