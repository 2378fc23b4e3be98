// Running away (holding the flee control, the no-run rule, the escape roll and
// the run-off) and theft by a hero's stealing attack.
#pragma once

#include "battle/battlerecords.h"
#include "gamedata/attack.h"

#include <cstdint>

// Ticks the "CANNOT RUN!" alert stays.
inline constexpr int32_t kCannotRunTicks = 10;

// One tick of the flight; true when it is complete (the battle ends as fled).
bool BATTLE_RUN_AWAY(BattleState& bat, BattleSprites& bslot);
// The flee control's handling of one tick (active-time, command menu only).
void BATTLE_CRAPPY_RUN_HANDLER(BattleState& bat, BattleSprites& bslot);
// The living, shown heroes keep running off to the right.
void BATTLE_ANIMATE_RUNNING_AWAY(BattleSprites& bslot);
// A living, shown enemy has no_run.
bool CHECKNORUNBIT(const BattleSprites& bslot);
// A hero's stealing attack on an enemy: the caption and sound of the outcome;
// true when an item was stolen. Anything else does nothing and returns false.
bool TRYTHEFT(BattleState& bat, int32_t attacker, int32_t target, const AttackDefinition& attack,
              BattleSprites& bslot);
// The stolen item id + 1 (put into the inventory), 0 when nothing was stolen.
int32_t CHECKTHEFTCHANCE(int32_t item, int32_t chance, int32_t rare_item, int32_t rare_chance);
