// A game for the spells menu end to end: the demo's meadow, a main menu of
// Items, Spells, Status and Quit, and Wren (50 HP, 20 MP) with one spell list,
// "Magic": Harm (free: HP to 10) and Heal (5 MP: 10 HP back, through the
// target picker, both exact).
#pragma once

#include "support/gamebuilder.h"

#include <cstdint>

inline constexpr int32_t kSpellsGameHarm = 0, kSpellsGameHeal = 1;
inline constexpr int32_t kSpellsGameHealCost = 5;

GameBuilder spells_game();
