// Games for the script debugging tools end to end, each starting its new-game
// script at once (no title, no load menu) on the demo's meadow.
#pragma once

#include "support/gamebuilder.h"

#include <string>

// "newgame" waits 3 ticks, traces "tick = 3", calls "helper"(7) (which
// traces "arg = 7"), runs assertequal(2, 3) into string 5 and raises that as
// a script error, then traces "done".
GameBuilder trigger_log_game();

// "newgame" switches to the game named next_game (rungame, string 1) after
// asking checkgameexists for it (the answer goes to global 0, traced).
GameBuilder switching_game(const std::string& next_game);
// "newgame" traces "second game" and takes a _checkpoint.
GameBuilder switched_to_game();
