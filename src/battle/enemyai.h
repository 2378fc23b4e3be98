// An enemy's turn decision: which of its attack lists (normal, weak, alone)
// to draw from, reinforcements called in while alone, and the draw itself.
#pragma once

#include "battle/battlerecords.h"
#include "gamedata/formation.h"

#include <cstdint>

inline constexpr int32_t kAiTries = 100;

// The turn of enemy bat.enemy_turn; bat.enemy_turn is -1 afterwards.
void ENEMY_AI(BattleState& bat, BattleSprites& bslot, BattleFormation& formdata);
// HP below gen(189) percent of the maximum.
bool ENEMY_IS_WEAK(int32_t slot, const BattleSprites& bslot);
// Entries of list 0 (normal), 1 (weak) or 2 (alone) holding an attack the
// enemy may use now.
int32_t COUNT_ATTACKS_IN_AI_LIST(int32_t list, int32_t slot, BattleSprites& bslot);
