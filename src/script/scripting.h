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

// Game scope: no fibres, triggers, loaded scripts or records, an empty heap,
// globals and plot strings cleared. Process scope also puts back the command
// table, the wait tests, the tool hooks, the script-error state and the menu
// handle counters (which a new game keeps).
void reset_script_engine_state(ResetScope scope);
