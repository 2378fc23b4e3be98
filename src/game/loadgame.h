// Turning a chosen save slot into a running game.
#pragma once

#include <cstdint>
#include <string>

// Loads the slot into the (reset) game state, runs the game's load-game
// script with the slot (-1 for the quick save) and the pending script
// arguments, enters the saved map and checks a saved vehicle ride.
void DOLOADGAME(int32_t slot, const std::string& prefix);
