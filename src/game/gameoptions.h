// The player's own command-line options (the game link of the option chain)
// and the per-game configuration that is written back when a game ends.
#pragma once

#include "state/gameglobals.h"  // the globals the options set

#include <cstdint>
#include <string>

// The chain link: consumed words (0 not ours, 1 the option, 2 with its value).
// A -slave channel that can't be opened ends the program with status 1.
int32_t GAME_SETOPTION(const std::string& name, const std::string& value);

// Writes "gfx.fullscreen" into GAMESTATE.fullscreen_config_file when the user
// toggled full-screen this run and the backend can tell the window's state.
void SAVE_GAME_CONFIG();

// The options back to their start values (the channel is closed); the run
// reset does the same through reset_state_run.
void reset_gameoptions_state();
