// The script debugger: a full-screen overlay listing the running fibre's
// scripts, the viewed script's state and variables, the globals, the plot
// strings and the timers, and stepping the interpreter to chosen points. Its
// mode word is GAMESTATE.debug_scripts: the low two bits are the display mode
// (0 off, 1 on but silent, 2 paused, 3 tick by tick), bit 8 arms the
// interpreter's step spots 1 and 2, bit 64 the for-loop test (spot 5).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Draws the overlay (drawing_only: what the map display calls every frame
// while the mode word is not 0); otherwise, with the mode above 1, also takes
// the keys until one leaves the screen. May change the mode word.
void SCRIPTWATCHER(int32_t& mode, bool drawing_only);
// Called at the interpreter's and the main loop's fixed spots (1 next step,
// 2 a script finished, 4 once a tick, 5 a for loop's test); stops and opens the
// interactive screen when the step state says so.
void BREAKPOINT(int32_t& mode, int32_t callspot);
// The scriptdebugger command: pauses the fibre's timing, sets the mode word
// to 2 unless it already is 2 or 3 (or armed), opens the screen, and restarts
// the timing with the occasional check pushed ahead.
void SCRIPT_DEBUGGER_COMMAND();

// The plot string page's lines: 3 characters of prefix, up to 37 of text.
std::vector<std::string> debugger_plotstr_lines();

// Step and screen state, for tests and a new game.
struct ScriptDebuggerState {
  int32_t step_mode = 0;  // 0 stop at once, 1 next step, 2 return, 3 command end, 4 viewed on top, 8 another script
  int32_t step_target_script = 999;
  int32_t step_target_depth = 999;
  int32_t step_start_script = 0;
  int32_t page = 0;  // 0 state, 1 variables, 2 globals, 3 plot strings, 4 timers
  int32_t viewed_script = 0;
  int32_t last_top_script = 0;
  int32_t fibre_list_scroll = 0;
  int32_t locals_scroll = 0;
  int32_t globals_scroll = 0;
  int32_t plotstr_scroll = 0;
  int32_t timers_scroll = 0;

  bool operator==(const ScriptDebuggerState&) const = default;
};
// script_game.script_debugger (script/scriptrecords.h) afresh.
void reset_debugger_state();

#include "script/scriptrecords.h"  // script_game.script_debugger
