// Links from the interpreter to the script tools that come later: the
// profiler and the interrupt dialog. Each default does
// nothing, so scripts run untimed and uninterrupted. The debugger's
// BREAKPOINT is game_hooks'.
#pragma once

#include <cstdint>

struct ScriptToolHooks {
  // ---- Profiler ----
  bool (*profiling)();  // default false
  void (*START_FIBRE_TIMING)();
  void (*STOP_FIBRE_TIMING)();
  // A script called from the running one starts, and one returns.
  void (*SCRIPT_CALL_TIMING)();
  void (*SCRIPT_RETURN_TIMING)();
  void (*PRINT_SCRIPT_PROFILING)();

  // ---- Interrupt dialog ----
  // The occasional check found the player asking to interrupt: true when the
  // dialog stopped the fibre or all scripts or opened the debugger.
  bool (*SCRIPT_INTERRUPT)();
};

extern ScriptToolHooks script_tool_hooks;
extern const ScriptToolHooks default_script_tool_hooks;
void reset_script_tool_hooks();
