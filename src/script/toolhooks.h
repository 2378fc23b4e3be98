// Links from the interpreter to the script tools that come later: the
// trigger log. Each default does nothing, so scripts run unlogged.
#pragma once

#include <cstdint>

struct ScriptFibre;

struct ScriptToolHooks {
  // ---- Trigger log (active while GAMESTATE.script_log.enabled) ----
  // The trigger's script has started (its record is at nowscript).
  void (*WATCHED_SCRIPT_TRIGGERED)(ScriptFibre& trigger);
  // The watched script at nowscript ends, or the watched fibre below resumes.
  void (*WATCHED_SCRIPT_FINISHED)();
  void (*WATCHED_SCRIPT_RESUMED)();
  // The log's line for this script step.
  void (*SCRIPT_LOG_TICK)();
};

extern ScriptToolHooks script_tool_hooks;
extern const ScriptToolHooks default_script_tool_hooks;
void reset_script_tool_hooks();
