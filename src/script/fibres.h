// Fibres: the stack of running scripts divided into the fibres triggers start.
// Only the top fibre runs; starting one suspends the one below until it ends.
// Starting and calling scripts, command waits, killing fibres, and the per-tick
// fibre runner.
#pragma once

#include <cstdint>

struct ScriptData;

// Starts trigger or script id: newcall true as a new fibre, false as a call
// from the running script (only inside the interpreter). 1 started (it is now
// script_play.nowscript), 2 nothing to start (no script, or a refused double trigger),
// 0 failed (reported).
int32_t RUNSCRIPT(int32_t id, bool newcall, bool double_trigger_check, const char* trigger_type);
// RUNSCRIPT (n, called from the running script) for a script already loaded
// with its code, scr being what LOADSCRIPT (n) gives, then its argc
// arguments set (set_script_args): true when it started it; false, with
// nothing changed, where RUNSCRIPT would refuse or report.
bool run_resolved_script(ScriptData& scr, int32_t n, const int32_t* args, int32_t argc);
// A call nothing may see yet (the compiled form's direct calls): what its
// start needs of the callee and of the call's node, made once by
// unseen_callee when the call site finds its callee (valid while the script
// cache's generation is unchanged). scr null: the callee doesn't qualify (no
// code, enclosing frames, more args than vars, or not the script n names).
struct UnseenCallee {
  ScriptData* scr = nullptr;
  int32_t vars = 0;
  int32_t argn = 0;                // the call's arguments that land in the frame (<= 32)
  int32_t node[3] = {-1, -1, -1};  // the call's node: kind, value, argc
};
UnseenCallee unseen_callee(ScriptData& scr, int32_t n, int32_t value, int32_t argc);
// The call's start and its unseen end are the compiled runner's own
// (compiledrun.cpp, inlined into its call path): the start does only what
// outlasts the call or what a call from the callee needs. Before anything may
// look, see_unseen_call does the rest of the start (the unseen record at
// script_play.nowscript + 1, its ret and the node its call record names
// kept; its reference taken unless referenced), its caller's record being
// written.
void see_unseen_call(ScriptData& scr, int32_t n, int32_t caller_ptr, bool referenced);

// From a command body: the running script waits; the wait is tested once a
// tick by PROCESS_WAIT_CONDITIONS and ended by SCRIPT_STOP_WAITING, whose
// value becomes the command's result.
void SCRIPT_START_WAITING(int32_t waitarg, int32_t waitarg2);
void SCRIPT_STOP_WAITING(int32_t returnvalue);

// Tests the wait of the script at script_play.nowscript by the command it waits in.
void PROCESS_WAIT_CONDITIONS();
// The test of one waiting command: called with the waiting script's call
// record at script_play.nowscript; ends the wait with SCRIPT_STOP_WAITING or
// leaves it.
using WaitConditionTest = void (*)(int32_t cmdid);
// Installed by the command families beside their bodies; a waiting command
// without one reports "illegal wait substate" and ends its wait with 0.
bool INSTALL_WAIT_CONDITION(int32_t cmdid, WaitConditionTest test);

// Ends the running fibre (only inside the interpreter: the error and interrupt
// dialogs); the fibre below resumes as after a normal end.
void KILLSCRIPTTHREAD();
// Ends every fibre and empties the trigger queue.
void KILLALLSCRIPTS();
// KILLALLSCRIPTS, then frees every loaded script.
void RESETINTERPRETER();

// Runs the top fibre, and in the same tick any fibre its end uncovers that
// waits (or any one with general preference bit 33).
void EXECUTE_SCRIPT_FIBRES();

#include "script/scriptrecords.h"  // script_game.insideinterpreter, script_game.resumed_fibre_flag
