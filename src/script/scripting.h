// The script engine as the game shell sees it: loading a game's scripts, the
// per-tick script step and the links the layers below call up through.
#pragma once

#include "formats/basereset.h"  // ResetScope

// The game's compiled scripts (LOAD_WRP) and a fresh interpreter, stack and
// trigger queue.
void LOAD_GAME_SCRIPTS();
// RUN_QUEUED_SCRIPTS, EXECUTE_SCRIPT_FIBRES and the trigger log's tick line.
void RUN_SCRIPTS();

// Fills the tables below the script engine that call up into it (game_hooks'
// triggers for the timers, debug_hooks' script errors, mapstate_hooks'
// command name, the embed-code expanders of plank texts and menu captions).
void INSTALL_SCRIPT_HOOKS();

// reset_script_game, and for the process scope reset_script_run too.
void reset_script_engine_state(ResetScope scope);
