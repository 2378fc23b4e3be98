// The end of the running script, inline for the interpreter's two forms:
// FUNCTIONDONE's steps (script/interpreter.h).
#pragma once

#include "script/profiler.h"
#include "script/scriptdata.h"
#include "script/scriptlog.h"
#include "script/scriptstate.h"

#include <cstdint>

// Pops the finished script's state record and tells the interpreter what comes next: 1 when the
// stack is empty, 0 when a caller takes the return value, 2 when a suspended fibre resumes. The
// use stamp, timing and log line come before the pop because they need nowscript and the record
// intact.
[[gnu::always_inline]] inline int32_t finish_running_script() {
  OldScriptState& top = script_play.scrat[script_play.nowscript];
  ScriptData* script = top.scr;
  ++script_game.script_use_counter;
  if (script) script->lastuse = script_game.script_use_counter;
  if (script_run.script_profiling) SCRIPT_RETURN_TIMING();
  if (script_play.script_calls[script_play.nowscript].watched) WATCHED_SCRIPT_FINISHED();
  const int32_t ret = top.ret;
  if (script) DEREF_SCRIPT(script);
  top.scr = nullptr;
  top.code = nullptr;
  top.codesize = 0;
  --script_play.nowscript;
  if (script_play.nowscript < 0) return 1;
  OldScriptState& st = script_play.scrat[script_play.nowscript];
  script_game.current_node = st.code ? st.code + st.ptr : nullptr;
  if (st.state >= 0) {
    script_game.script_return_value = ret;
    st.state = streturn;
    return 0;
  }
  // A negative state marks a suspended fibre, so negating brings back its earlier state: -3
  // becomes 3. It gets no return value.
  st.state = -st.state;
  if (script_play.script_calls[script_play.nowscript].watched) WATCHED_SCRIPT_RESUMED();
  if (script_run.script_profiling) START_FIBRE_TIMING();
  return 2;
}
