// Games whose new-game script exercises the script engine end to end: the
// demo game with a script archive of its own.
#pragma once

#include "support/gamebuilder.h"

#include <cstdint>

// The new-game script "newgame" (script 1) sums 1..4 in a for loop (10),
// switches on the sum (10 -> 3), adds what the recursive "sumdown"(3) returns
// (3 + 2 + 1 = 6) and the global that the on-keypress script "onkey" set in a
// fibre of its own started above it in the same step (2), then calls noop
// once per unit of the total: 11 times. The player must hold a key in the
// first step of play, so that the on-keypress fibre runs first.
inline constexpr int32_t kMilestoneNoops = 11;
GameBuilder script_milestone_game();

// The new-game script "newgame" calls command 14, which no version supports.
GameBuilder unsupported_command_game();
