// Current HP and MP between the active party and the hero battle sprites,
// and the count of living heroes in a battle.
#pragma once

#include "battle/battlerecords.h"

#include <cstdint>

// Party slots 0-3 holding a hero take current HP and MP from bslot 0-3.
void EXPORT_BATTLE_HERO_STATS(const BattleSprites& bslot);
// bslot 0-3 take current HP and MP from the party slots that hold a hero.
void IMPORT_BATTLE_HERO_STATS(BattleSprites& bslot);
// Slots 0-3 holding a hero whose battle sprite has HP above 0.
int32_t LIVEHEROCOUNT(const BattleSprites& bslot);
