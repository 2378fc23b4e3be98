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

#include <array>
#include <cstdlib>

namespace {

constexpr int32_t kMaxScriptIndex = script_records - 1;  // 127
constexpr int32_t kPrefRestartRunningScript = 10;       // double triggers start the running script again
constexpr int32_t kPrefResumeFibreAtOnce = 33;          // an uncovered fibre that doesn't wait runs this tick

auto& wait_tests = script_run.wait_tests;

// The node the running script is at (the command it waits in or calls from);
// -1s when its position lies outside its code.
void remember_current_node(ScriptCallRecord& call, const OldScriptState& st) {
  if (!st.code || st.ptr < 0 || static_cast<int64_t>(st.ptr) + 3 > st.codesize) {
    call.curkind = call.curvalue = call.curargc = -1;
    return;
  }
  call.curkind = st.code[st.ptr];
  call.curvalue = st.code[st.ptr + 1];
  call.curargc = st.code[st.ptr + 2];
}

void release(OldScriptState& st) {
  if (st.scr) DEREF_SCRIPT(st.scr);
  st.scr = nullptr;
}

// RUNSCRIPT from its step 7 on, the script loaded: its record set up and pushed.
int32_t start_loaded_script(int32_t index, int32_t n, ScriptData* scr, bool newcall, const char* trigger_type) {
  if (script_profiling) scr->numcalls++;
  scr->lastuse = ++script_use_counter;
  if (newcall) scr->trigger_type = trigger_type;

  ScriptCallRecord& call = script_calls[index];
  call = ScriptCallRecord{};
  call.scr = scr;
  call.id = n;
  if (const char* err = init_script_record(index, scr)) {
    SCRIPTERR(std::string("Failed to load ") + trigger_type + " script " + std::to_string(n) + " " + SCRIPTNAME(n) +
                  ", " + err,
              7);
    return 0;
  }
  if (newcall && index > 0) {
    if (script_profiling) STOP_FIBRE_TIMING();
    scrat[index - 1].state = -scrat[index - 1].state;  // suspends the fibre below
  }
  nowscript = index;
  script_add_reference(*scr);
  if (script_profiling) {
    if (newcall) START_FIBRE_TIMING();
    else SCRIPT_CALL_TIMING();
  }
  return 1;
}

}  // namespace

int32_t RUNSCRIPT(int32_t id, bool newcall, bool double_trigger_check, const char* trigger_type) {
  const int32_t n = DECODETRIGGER(id, true);
  if (n == 0) return 2;
  if (!insideinterpreter && !newcall) {
    showbug("RUNSCRIPT: newcall=NO outside interpreter");
    return 0;
  }
  const int32_t index = nowscript + 1;
  if (index > kMaxScriptIndex) {
    SCRIPTERR(std::string("Can't load ") + trigger_type + " script " + SCRIPTNAME(n) + ", too many scripts running", 6);
    return 0;
  }
  if (double_trigger_check && index > 0 && script_calls[index - 1].id == n && !PREFBIT(kPrefRestartRunningScript))
    return 2;
  if (nowscript >= 0) remember_current_node(script_calls[nowscript], scrat[nowscript]);

  ScriptData* scr = LOADSCRIPT(n, true);
  if (!scr) {
    SCRIPTERR(std::string("Failed to load ") + trigger_type + " script " + std::to_string(n) + " " + SCRIPTNAME(n), 7);
    return 0;
  }
  return start_loaded_script(index, n, scr, newcall, trigger_type);
}

bool run_resolved_script(ScriptData& scr, int32_t n) {
  // What RUNSCRIPT would refuse or report is left to it.
  const int32_t index = nowscript + 1;
  if (!insideinterpreter || nowscript < 0 || index > kMaxScriptIndex || scr.id != n || n <= 0 || !scr.code)
    return false;
  if (int64_t{scrat[nowscript].heapend} + scr.vars > script_heap_last) return false;
  if (scr.parent != 0 && find_parent_record(index, scr.parent) < 0) return false;
  remember_current_node(script_calls[nowscript], scrat[nowscript]);
  return start_loaded_script(index, n, &scr, false, "called") == 1;
}

void SCRIPT_START_WAITING(int32_t waitarg, int32_t waitarg2) {
  if (!insideinterpreter) SCRIPTERR("script_start_waiting called outside interpreter", 8);
  if (nowscript < 0) return;  // no script to make wait
  OldScriptState& st = scrat[nowscript];
  if (st.state != streturn) SCRIPTERR("script_start_waiting called outside of command handler", 8);
  ScriptCallRecord& call = script_calls[nowscript];
  call.waiting = 1;
  call.waitarg = waitarg;
  call.waitarg2 = waitarg2;
  st.state = stwait;
}

void SCRIPT_STOP_WAITING(int32_t returnvalue) {
  if (nowscript < 0) return;
  ScriptCallRecord& call = script_calls[nowscript];
  OldScriptState& st = scrat[nowscript];
  if (call.waiting == 0) SCRIPTERR("script_stop_waiting: script isn't waiting", 8);
  if (call.waiting == 1) {
    if (st.state != stwait) {
      SCRIPTERR("script_stop_waiting: unexpected scrat().state = " + std::to_string(st.state), 8);
    } else {
      st.state = streturn;
      script_return_value = returnvalue;
    }
  }
  call.waiting = 0;
}

bool INSTALL_WAIT_CONDITION(int32_t cmdid, WaitConditionTest test) {
  if (cmdid < 0 || cmdid >= kScriptCommandCount) return false;
  wait_tests[cmdid] = test;
  return true;
}

void PROCESS_WAIT_CONDITIONS() {
  if (nowscript < 0) return;
  const int32_t cmdid = script_calls[nowscript].curvalue;
  if (cmdid >= 0 && cmdid < kScriptCommandCount && wait_tests[cmdid]) {
    wait_tests[cmdid](cmdid);
    return;
  }
  SCRIPTERR("illegal wait substate " + std::to_string(cmdid), 8);
  SCRIPT_STOP_WAITING(0);
}

void KILLSCRIPTTHREAD() {
  if (!insideinterpreter || nowscript < 0) {
    showbug("KILLSCRIPTTHREAD: Inappropriate call");
    return;
  }
  DEBUGINFO("Killing script fibre; last script = " + SCRIPTNAME(scrat[nowscript].id));
  scrat[nowscript].state = stdone;
  while (nowscript > 0 && scrat[nowscript - 1].state >= 0) {
    release(scrat[nowscript]);
    nowscript--;
  }
  GAMESTATE.script_log.last_logged = -1;
  // A root a command has just triggered hasn't started: it pushed nothing.
  if (scrat[nowscript].stackbase >= 0) set_script_stack_depth(scrat[nowscript].stackbase);
  // The interpreter finishes the root like a script that ended, which
  // resumes the fibre below.
  scrat[nowscript].state = stdone;
}

void KILLALLSCRIPTS() {
  STOP_FIBRE_TIMING();
  if (nowscript >= 0) scrat[nowscript].state = stexit;  // a running loop stops
  for (int32_t i = nowscript; i >= 0; i--) release(scrat[i]);
  nowscript = -1;
  GAMESTATE.script_log.last_logged = -1;
  set_script_stack_depth(0);
  DEQUEUE_SCRIPTS();
}

void RESETINTERPRETER() {
  KILLALLSCRIPTS();
  if (loaded_script_count > 0) {
    if (script_profiling) PRINT_SCRIPT_PROFILING();
    FREESCRIPTS(0);
  }
}

void EXECUTE_SCRIPT_FIBRES() {
  while (nowscript >= 0) {
    if (script_calls[nowscript].waiting != 0) {
      PROCESS_WAIT_CONDITIONS();
      if (nowscript < 0 || script_calls[nowscript].waiting != 0) return;
    }
    insideinterpreter = true;
    resumed_fibre_flag = 0;
    SCRIPTINTERPRETER();
    insideinterpreter = false;
    if (resumed_fibre_flag == -2) resumed_fibre_flag = PREFBIT(kPrefResumeFibreAtOnce) ? -1 : 0;
    if (resumed_fibre_flag == 0) return;
  }
}

