// A game whose new-game script runs the party, item, money, formation and
// game-menu commands: it adds Ash, Brin and Cole, removes Brin, raises Ash's
// level, gives Cole the second walkabout picture, gives herbs and gold, adds
// a Slime to formation 0 by its bottom centre, then builds a menu whose
// captions read back the gold, the herbs, Ash's level and where the Slime
// stands, and selects the Slime's item by its handle.
#pragma once

#include "support/gamebuilder.h"

#include <cstdint>

// Where the script puts the Slime's bottom centre in formation 0.
inline constexpr int32_t kPartySlimeX = 160, kPartySlimeY = 120;
// Ash's level after the script, the herbs and gold it gives.
inline constexpr int32_t kPartyAshLevel = 7, kPartyHerbs = 3, kPartyGold = 250;

GameBuilder party_game();
