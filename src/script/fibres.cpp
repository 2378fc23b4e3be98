/*
 * Starts, suspends, waits and ends scripts on one stack of records: script_play.scrat and
 * script_play.script_calls share the index nowscript, which is -1 when nothing runs. A script
 * called by another is pushed above it; a new fibre is pushed the same way, but the record below
 * gets its state negated, and that sign marks where one fibre ends and the next begins. RUNSCRIPT
 * pushes, and EXECUTE_SCRIPT_FIBRES settles the top script's wait before it lets the interpreter
 * run. Every pushed record holds a reference to its ScriptData, which has to be dropped when the
 * record goes.
 */
#include "script/fibres.h"

#include "gamedata/gen.h"
#include "gamedata/scripttables.h"
#include "gamedata/texthelpers.h"
#include "os/debug.h"
#include "script/interpreter.h"
#include "script/profiler.h"
#include "script/scriptcommands.h"
#include "script/scriptdata.h"
#include "script/scripterr.h"
#include "script/scriptstate.h"
#include "script/triggers.h"
#include "state/gamestate.h"
#include "util/report.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kMaxScriptIndex = script_records - 1;  // 127
constexpr int32_t kPrefRestartRunningScript = 10;       // double triggers start the running script again
constexpr int32_t kPrefResumeFibreAtOnce = 33;          // an uncovered fibre that doesn't wait runs this tick

// The node the running script is at (the command it waits in or calls from);
// -1s when its position lies outside its code.
void remember_node(ScriptCallRecord& call, const OldScriptState& st, int32_t ptr) {
  // A node's kind, value and argument count are three words, all of which must lie in the code:
  // with codesize 10 the last good ptr is 7. The sum is 64-bit so that a huge ptr can't wrap.
  if (!st.code || ptr < 0 || static_cast<int64_t>(ptr) + 3 > st.codesize) {
    call.curkind = call.curvalue = call.curargc = -1;
    return;
  }
  call.curkind = st.code[ptr];
  call.curvalue = st.code[ptr + 1];
  call.curargc = st.code[ptr + 2];
}
void remember_current_node(ScriptCallRecord& call, const OldScriptState& st) { remember_node(call, st, st.ptr); }

// Clearing scr makes a second release of the same record harmless, so the reference is dropped
// once.
void release(OldScriptState& st) {
  if (st.scr) DEREF_SCRIPT(st.scr);
  st.scr = nullptr;
}

// A starting script's heap frame, its end slot too, cleared.
[[gnu::always_inline]] inline void clear_frame(int32_t frame0, int32_t heapend) {
  int32_t* frame = &script_play.script_heap[frame0];
  // heapend is inclusive: a frame at 20 with 3 variables has heapend 23 and clears 4 slots. Slot
  // 23 is also where the next record's frame begins.
  const int32_t slots = heapend - frame0 + 1;
  if (slots <= 4) {
    for (int32_t i = 0; i < slots; ++i) frame[i] = 0;
  } else {
    std::memset(frame, 0, static_cast<size_t>(slots) * sizeof(int32_t));
  }
}

// SETSCRIPTARG(i, values[i]) for i = 0 .. count - 1 into the frame at frame0
// of script scr: below its args and inside the heap.
[[gnu::always_inline]] inline void write_args(int32_t frame0, const ScriptData& scr, const int32_t* values,
                                              int32_t count) {
  // last is the highest index that may be written. A script with 2 args given 5 values has last 1
  // and takes 2 of them; with no args last is -1 and nothing is written.
  const int64_t last = std::min<int64_t>(int64_t{script_heap_last} - frame0, int64_t{scr.args} - 1);
  const int32_t n = static_cast<int32_t>(std::min<int64_t>(count, last + 1));
  int32_t* frame = &script_play.script_heap[frame0];
  for (int32_t i = 0; i < n; ++i) frame[i] = values[i];
}

// The record of a script starting at index: state start, its heap frame
// cleared, enclosing scripts' frames found.
[[gnu::always_inline]] inline const char* set_up_record(int32_t index, ScriptData* script, bool clear = true) {
  OldScriptState& st = script_play.scrat[index];
  st.state = ststart;
  st.ptr = 0;
  st.ret = 0;
  st.depth = 0;
  if (script->id < 0) showbug("Starting a stale script");
  st.id = std::abs(script->id);
  // -1 says the script hasn't started; KILLSCRIPTTHREAD relies on it to leave the script stack
  // alone.
  st.stackbase = -1;
  st.scr = script;
  st.code = script->code.get();
  st.codesize = script->size;
  // The loader refuses deeper nesting; clamp anyway so frames[] can't overflow.
  st.nestdepth = script->nestdepth < 0 ? 0 : script->nestdepth > max_nestdepth ? max_nestdepth
                                                                                  : script->nestdepth;
  st.curargn = 0;
  script_game.current_node = st.code;

  // Frames lie end to end on the heap: the new one begins at the heapend of the record below, or
  // at 0 for the first.
  st.frames[0] = index > 0 ? script_play.scrat[index - 1].heapend : 0;
  st.heapend = st.frames[0] + script->vars;
  // Has to come before the clearing, which would otherwise write past the heap.
  if (st.heapend > script_heap_last) return "script heap overflow";
  if (clear) clear_frame(st.frames[0], st.heapend);

  if (script->parent == 0) return nullptr;
  const int32_t found = find_parent_record(index, script->parent);
  if (found < 0) {
    SCRIPTERR("Could not find parent call frame on scrat stack", 8);
    return "corrupt/unsupported script";
  }
  // Enclosing frames shift one level outward: the parent's own frame, its frames[0], becomes
  // frames[1] here, and the parent's frames[1] becomes frames[2].
  for (int32_t j = 1; j <= st.nestdepth; ++j) st.frames[j] = script_play.scrat[found].frames[j - 1];
  return nullptr;
}

[[gnu::noinline]] void report_start_failure(const char* trigger_type, int32_t n, const char* err) {
  SCRIPTERR(std::string("Failed to load ") + trigger_type + " script " + std::to_string(n) + " " + SCRIPTNAME(n) +
                ", " + err,
            7);
}

// RUNSCRIPT from its step 7 on, the script loaded: its record set up and pushed.
// unseen: the frame, the use counter, the reference and the profiler's counts
// are already what the start leaves (see_unseen_call).
[[gnu::always_inline]] inline int32_t start_loaded_script(int32_t index, int32_t n, ScriptData* scr, bool newcall,
                                                          const char* trigger_type, bool unseen = false) {
  if (script_run.script_profiling && !unseen) scr->numcalls++;
  if (!unseen) scr->lastuse = ++script_game.script_use_counter;
  if (newcall) scr->trigger_type = trigger_type;

  ScriptCallRecord& call = script_play.script_calls[index];
  // Wipes the remembered node along with the rest, which is why see_unseen_call saves it
  // beforehand.
  call = ScriptCallRecord{};
  call.scr = scr;
  call.id = n;
  // A failure returns before nowscript moves and before the reference is taken, so there is no
  // push to undo.
  if (const char* err = set_up_record(index, scr, !unseen)) {
    report_start_failure(trigger_type, n, err);
    return 0;
  }
  if (newcall && index > 0) {
    if (script_run.script_profiling) STOP_FIBRE_TIMING();
    // A state of s becomes -s, to be told apart from a caller in the same fibre, whose state keeps
    // its sign.
    script_play.scrat[index - 1].state = -script_play.scrat[index - 1].state;  // suspends the fibre below
  }
  script_play.nowscript = index;
  if (!unseen) script_add_reference(*scr);
  if (script_run.script_profiling) {
    if (newcall) START_FIBRE_TIMING();
    else if (!unseen) SCRIPT_CALL_TIMING();
  }
  return 1;
}

}  // namespace

const char* init_script_record(int32_t index, ScriptData* script) { return set_up_record(index, script); }

// Writes into the top record's frame, so it belongs after a successful start: starting clears the
// frame and would wipe values written earlier.
void set_script_args(const int32_t* values, int32_t count) {
  const OldScriptState& st = script_play.scrat[script_play.nowscript];
  if (st.scr) write_args(st.frames[0], *st.scr, values, count);
}

// Returns 1 when the script was pushed, 0 when it was refused or failed, and 2 when there is
// nothing to start: the trigger decodes to 0, or the same script is already on top and the
// preference bit is off.
int32_t RUNSCRIPT(int32_t id, bool newcall, bool double_trigger_check, const char* trigger_type) {
  const int32_t n = DECODETRIGGER(id, true);
  if (n == 0) return 2;
  if (!script_game.insideinterpreter && !newcall) {
    showbug("RUNSCRIPT: newcall=NO outside interpreter");
    return 0;
  }
  const int32_t index = script_play.nowscript + 1;
  if (index > kMaxScriptIndex) {
    SCRIPTERR(std::string("Can't load ") + trigger_type + " script " + SCRIPTNAME(n) + ", too many scripts running", 6);
    return 0;
  }
  // Compares with the top record alone: the same script further down the stack doesn't stop a
  // start.
  if (double_trigger_check && index > 0 && script_play.script_calls[index - 1].id == n &&
      !PREFBIT(kPrefRestartRunningScript))
    return 2;
  // Notes where the script below was before it is covered. PROCESS_WAIT_CONDITIONS later takes the
  // command id from curvalue in this note.
  if (script_play.nowscript >= 0)
    remember_current_node(script_play.script_calls[script_play.nowscript], script_play.scrat[script_play.nowscript]);

  ScriptData* scr = LOADSCRIPT(n, true);
  if (!scr) {
    SCRIPTERR(std::string("Failed to load ") + trigger_type + " script " + std::to_string(n) + " " + SCRIPTNAME(n), 7);
    return 0;
  }
  return start_loaded_script(index, n, scr, newcall, trigger_type);
}

namespace {

// The refusals of run_resolved_script, for a call from record caller.
[[gnu::always_inline]] inline bool can_run_resolved(const ScriptData& scr, int32_t n, int32_t caller) {
  const int32_t index = caller + 1;
  // These tests come before anything is changed, so a false answer leaves the caller free to take
  // the RUNSCRIPT route with all records as they were.
  if (!script_game.insideinterpreter || caller < 0 || index > kMaxScriptIndex || scr.id != n || n <= 0 || !scr.code)
    return false;
  // The same limit as in set_up_record, tested early and in 64 bits.
  if (int64_t{script_play.scrat[caller].heapend} + scr.vars > script_heap_last) return false;
  return scr.parent == 0 || find_parent_record(index, scr.parent) >= 0;
}

}  // namespace

bool run_resolved_script(ScriptData& scr, int32_t n, const int32_t* args, int32_t argc) {
  // What RUNSCRIPT would refuse or report is left to it.
  if (!can_run_resolved(scr, n, script_play.nowscript)) return false;
  const int32_t index = script_play.nowscript + 1;
  remember_current_node(script_play.script_calls[script_play.nowscript], script_play.scrat[script_play.nowscript]);
  if (start_loaded_script(index, n, &scr, false, "called") != 1) return false;
  // Follows the start because the start clears the frame.
  write_args(script_play.scrat[index].frames[0], scr, args, argc);
  return true;
}

UnseenCallee unseen_callee(ScriptData& scr, int32_t n, int32_t value, int32_t argc) {
  UnseenCallee c;
  // No parent and no nesting means no enclosing frames to find, and args <= vars keeps every
  // argument inside the script's own variables. Anything else gets the default-built result back.
  if (scr.id != n || n <= 0 || !scr.code || scr.parent != 0 || scr.nestdepth != 0 || scr.args > scr.vars ||
      argc < 0 || argc > max_script_args)
    return c;
  c.scr = &scr;
  c.vars = scr.vars;
  // Surplus arguments are dropped from argn but still counted in the node: 3 passed to a script
  // with 2 args gives argn 2 and node[2] 3.
  c.argn = std::min(argc, scr.args);
  c.node[0] = tyscript;
  c.node[1] = value;
  c.node[2] = argc;
  return c;
}

// Turns a call that ran without a record of its own into a pushed one. The callee's heap frame is
// already in use, so the start is told not to clear it.
void see_unseen_call(ScriptData& scr, int32_t n, int32_t caller_ptr, bool referenced) {
  OldScriptState& st = script_play.scrat[script_play.nowscript + 1];
  ScriptCallRecord& call = script_play.script_calls[script_play.nowscript + 1];
  // What the callee did while unseen: its ret, the node of its last call.
  const int32_t ret = st.ret;
  // Copied out because the start resets ret and the whole call record; both are put back after it.
  const int32_t node[3] = {call.curkind, call.curvalue, call.curargc};
  remember_node(script_play.script_calls[script_play.nowscript], script_play.scrat[script_play.nowscript], caller_ptr);
  start_loaded_script(script_play.nowscript + 1, n, &scr, false, "called", true);
  // The start skips the reference for an unseen call, so it is added here unless the caller says
  // it is already held.
  if (!referenced) script_add_reference(scr);
  st.ret = ret;
  call.curkind = node[0];
  call.curvalue = node[1];
  call.curargc = node[2];
}

void SCRIPT_START_WAITING(int32_t waitarg, int32_t waitarg2) {
  if (!script_game.insideinterpreter) SCRIPTERR("script_start_waiting called outside interpreter", 8);
  if (script_play.nowscript < 0) return;  // no script to make wait
  OldScriptState& st = script_play.scrat[script_play.nowscript];
  // A wait begins while a command is being handled, when the state is streturn;
  // SCRIPT_STOP_WAITING puts the same state back.
  if (st.state != streturn) SCRIPTERR("script_start_waiting called outside of command handler", 8);
  ScriptCallRecord& call = script_play.script_calls[script_play.nowscript];
  call.waiting = 1;
  call.waitarg = waitarg;
  call.waitarg2 = waitarg2;
  st.state = stwait;
}

void SCRIPT_STOP_WAITING(int32_t returnvalue) {
  if (script_play.nowscript < 0) return;
  ScriptCallRecord& call = script_play.script_calls[script_play.nowscript];
  OldScriptState& st = script_play.scrat[script_play.nowscript];
  if (call.waiting == 0) SCRIPTERR("script_stop_waiting: script isn't waiting", 8);
  // The value 1 is a wait begun by SCRIPT_START_WAITING: going back to streturn with
  // script_return_value set hands the waiting command its result. Another nonzero value just has
  // its flag cleared, and so does a wait whose state isn't stwait, with no result set.
  if (call.waiting == 1) {
    if (st.state != stwait) {
      SCRIPTERR("script_stop_waiting: unexpected scrat().state = " + std::to_string(st.state), 8);
    } else {
      st.state = streturn;
      script_game.script_return_value = returnvalue;
    }
  }
  call.waiting = 0;
}

bool INSTALL_WAIT_CONDITION(int32_t cmdid, WaitConditionTest test) {
  if (cmdid < 0 || cmdid >= kScriptCommandCount) return false;
  // A null test takes the command's entry out again; a script waiting in that command then falls
  // to the error path of PROCESS_WAIT_CONDITIONS.
  script_run.wait_tests[cmdid] = test;
  return true;
}

void PROCESS_WAIT_CONDITIONS() {
  if (script_play.nowscript < 0) return;
  const int32_t cmdid = script_play.script_calls[script_play.nowscript].curvalue;
  if (cmdid >= 0 && cmdid < kScriptCommandCount && script_run.wait_tests[cmdid]) {
    script_run.wait_tests[cmdid](cmdid);
    return;
  }
  SCRIPTERR("illegal wait substate " + std::to_string(cmdid), 8);
  // Ends the wait with result 0; otherwise the script would stay stuck and the error would come
  // back at each check.
  SCRIPT_STOP_WAITING(0);
}

void KILLSCRIPTTHREAD() {
  if (!script_game.insideinterpreter || script_play.nowscript < 0) {
    showbug("KILLSCRIPTTHREAD: Inappropriate call");
    return;
  }
  DEBUGINFO("Killing script fibre; last script = " + SCRIPTNAME(script_play.scrat[script_play.nowscript].id));
  script_play.scrat[script_play.nowscript].state = stdone;
  // Pops down to the fibre's root, the record whose neighbour below has a negative state or which
  // is at index 0. If record 0 is suspended and 1 to 3 belong to this fibre, 3 and 2 are released
  // and nowscript stops at 1.
  while (script_play.nowscript > 0 && script_play.scrat[script_play.nowscript - 1].state >= 0) {
    release(script_play.scrat[script_play.nowscript]);
    script_play.nowscript--;
  }
  GAMESTATE.script_log.last_logged = -1;
  // A root a command has just triggered hasn't started: it pushed nothing.
  if (script_play.scrat[script_play.nowscript].stackbase >= 0)
    set_script_stack_depth(script_play.scrat[script_play.nowscript].stackbase);
  // The interpreter finishes the root like a script that ended, which
  // resumes the fibre below.
  script_play.scrat[script_play.nowscript].state = stdone;
}

void KILLALLSCRIPTS() {
  STOP_FIBRE_TIMING();
  // Set while nowscript still names the record.
  if (script_play.nowscript >= 0) script_play.scrat[script_play.nowscript].state = stexit;  // a running loop stops
  // Drops every record's reference, roots included, so it has to run before nowscript is reset.
  for (int32_t i = script_play.nowscript; i >= 0; i--) release(script_play.scrat[i]);
  script_play.nowscript = -1;
  GAMESTATE.script_log.last_logged = -1;
  set_script_stack_depth(0);
  DEQUEUE_SCRIPTS();
}

void RESETINTERPRETER() {
  // Comes first so that no record still refers to a script when FREESCRIPTS runs. The profile is
  // printed before the freeing for the same kind of reason: it reports on loaded scripts.
  KILLALLSCRIPTS();
  if (script_game.loaded_script_count > 0) {
    if (script_run.script_profiling) PRINT_SCRIPT_PROFILING();
    FREESCRIPTS(0);
  }
}

void EXECUTE_SCRIPT_FIBRES() {
  while (script_play.nowscript >= 0) {
    if (script_play.script_calls[script_play.nowscript].waiting != 0) {
      PROCESS_WAIT_CONDITIONS();
      // A wait test may have killed all scripts, so nowscript is looked at again before it is used
      // as an index. A top script that still waits ends the whole call, and the fibres under it
      // don't run.
      if (script_play.nowscript < 0 || script_play.script_calls[script_play.nowscript].waiting != 0) return;
    }
    script_game.insideinterpreter = true;
    script_game.resumed_fibre_flag = 0;
    SCRIPTINTERPRETER();
    script_game.insideinterpreter = false;
    // -2 is settled by the preference: -1 goes round the loop again, so the uncovered fibre runs
    // in this same call, and 0 leaves it for the next one.
    if (script_game.resumed_fibre_flag == -2) script_game.resumed_fibre_flag = PREFBIT(kPrefResumeFibreAtOnce) ? -1 : 0;
    if (script_game.resumed_fibre_flag == 0) return;
  }
}

