// A game for the equipment screen and the team order menu end to end: the
// demo's meadow, Wren alone in the active party with Ash in reserve slot 4
// (put there by the new-game script, which also gives a Sword), and a main
// menu of Equip, Team and Quit. Wren's default weapon is the Stick.
#pragma once

#include "support/gamebuilder.h"

#include <cstdint>

// Item ids; the Sword adds 5 ATK to the Stick's 1.
inline constexpr int32_t kEquipStick = 0, kEquipSword = 1;

GameBuilder equip_game();
