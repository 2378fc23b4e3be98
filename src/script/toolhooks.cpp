#include "script/toolhooks.h"

const ScriptToolHooks default_script_tool_hooks = {
    .profiling = [] { return false; },
    .START_FIBRE_TIMING = [] {},
    .STOP_FIBRE_TIMING = [] {},
    .SCRIPT_CALL_TIMING = [] {},
    .SCRIPT_RETURN_TIMING = [] {},
    .PRINT_SCRIPT_PROFILING = [] {},
    .SCRIPT_INTERRUPT = [] { return false; },
};

ScriptToolHooks script_tool_hooks = default_script_tool_hooks;

void reset_script_tool_hooks() { script_tool_hooks = default_script_tool_hooks; }
