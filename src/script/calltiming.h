// The profiler's clock and its counts at a script call and return, inline for
// the call paths that run at every call (script/profiler.h has the rest).
#pragma once

#include "script/scriptdata.h"
#include "script/scriptrecords.h"
#include "util/clock.h"

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#define TW_PROFILER_TSC 1
#endif

// The profiler's clock in seconds: a clock set in place of the default one
// (tests) read as it is, else the time-stamp counter where there is one.
double profiler_clock_slow();
[[gnu::always_inline]] inline double profiler_clock() {
#ifdef TW_PROFILER_TSC
  const ProfilerTsc& tsc = script_run.profiler_tsc;
  if (tsc.seconds_per_tick != 0 && clock_source.monotonic == default_clock_source.monotonic) [[likely]]
    return static_cast<double>(static_cast<int64_t>(__builtin_ia32_rdtsc() - tsc.base)) * tsc.seconds_per_tick;
#endif
  return profiler_clock_slow();
}

// Control passes from caller to callee (a call) at t.
[[gnu::always_inline]] inline void switch_to_callee(ScriptData* caller, ScriptData* callee, double t) {
  if (caller) caller->totaltime += t;
  if (callee) {
    callee->numswitches += 1;
    callee->totaltime -= t;
    if (callee->calls_in_stack == 0) callee->laststart = t;
    callee->calls_in_stack += 1;
  }
}

// The running script s ends at t: true when its last open call closed.
[[gnu::always_inline]] inline bool close_call(ScriptData& s, double t) {
  s.totaltime += t;
  s.calls_in_stack -= 1;
  if (s.calls_in_stack != 0) return false;
  s.childtime += t - s.laststart;
  return true;
}

// Control returns to caller, in the same fibre, at t.
[[gnu::always_inline]] inline void switch_back_to(ScriptData* caller, double t) {
  if (caller) {
    caller->numswitches += 1;
    caller->totaltime -= t;
  }
}

// SCRIPT_CALL_TIMING and SCRIPT_RETURN_TIMING for a call whose records aren't
// written (the compiled form's calls nothing sees yet): caller calls callee,
// counted as its start too; callee (not watched) returns to caller. Callers
// test script_run.script_profiling.
[[gnu::always_inline]] inline void time_unseen_call(ScriptData* caller, ScriptData& callee) {
  callee.numcalls++;
  switch_to_callee(caller, &callee, profiler_clock());
}
[[gnu::always_inline]] inline void time_unseen_return(ScriptData& callee, ScriptData* caller) {
  const double t = profiler_clock();
  close_call(callee, t);
  switch_back_to(caller, t);
}
