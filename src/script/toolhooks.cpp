/*
 * Holds a table of do-nothing callbacks and the replaceable copy in use; a reset copies the
 * defaults back.
 */
#include "script/toolhooks.h"

const ScriptToolHooks default_script_tool_hooks = {
    .WATCHED_SCRIPT_TRIGGERED = [](ScriptFibre&) {},
    .WATCHED_SCRIPT_FINISHED = [] {},
    .WATCHED_SCRIPT_RESUMED = [] {},
    .SCRIPT_LOG_TICK = [] {},
};

ScriptToolHooks script_tool_hooks = default_script_tool_hooks;

void reset_script_tool_hooks() { script_tool_hooks = default_script_tool_hooks; }
