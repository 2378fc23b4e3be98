// One procedure that puts the game layer's shared state, and the engine's and
// base library's under it, back to its start values: between games and at the
// end of play (game scope), and before and after every test (process scope).
#pragma once

#include "backends/enginereset.h"

// Game scope: the game's slices, records, caches, globals, tags and timers,
// and GAMESTATE but for what the run carries into its next game; not the UI
// colours and master palette the shell fades out with, nor anything the run
// keeps (options, folders, log, hooks, window, devices, the run folder's lock).
void reset_game_layer_state(ResetScope scope);
