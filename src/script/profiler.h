// The script profiler: per-script wall-clock times (ScriptData's totaltime,
// childtime, numcalls, numswitches), kept while control passes between
// scripts and fibres, and the report written to the debug log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ScriptData;

// The processor's time-stamp counter as the profiler's clock, when it runs at
// a constant rate (invariant TSC): about half the cost of the steady clock,
// which matters at two readings per script call (script/calltiming.h). Its
// rate is measured against TIMER over 2 ms, the first time the profiler reads
// its clock; kept in script_run.profiler_tsc.
struct ProfilerTsc {
  uint64_t base = 0;
  double seconds_per_tick = 0;  // 0: not usable (or not measured yet)
  bool measured = false;

  bool operator==(const ProfilerTsc&) const = default;
};

// Counting is on while script_run.script_profiling is set (script/scriptrecords.h).

// The running fibre starts/resumes or stops running (no-ops unless profiling
// is on, a script runs and the interpreter is running).
void START_FIBRE_TIMING();
void STOP_FIBRE_TIMING();

// The running fibre's clock stands still for this scope's lifetime: a modal
// screen or a fade a command runs isn't charged to its script.
class UntimedScope {
 public:
  UntimedScope() { STOP_FIBRE_TIMING(); }
  ~UntimedScope() { START_FIBRE_TIMING(); }
  UntimedScope(const UntimedScope&) = delete;
  UntimedScope& operator=(const UntimedScope&) = delete;
};
// After RUNSCRIPT made a called script the running one; before FUNCTIONDONE
// pops the finishing one. Callers test script_run.script_profiling.
void SCRIPT_CALL_TIMING();
void SCRIPT_RETURN_TIMING();
// The compiled form's own calls: script/calltiming.h.
// Zeroes every cached script's counters (refused while a fibre is timed
// inside the interpreter).
void CLEAR_PROFILING_STATS();
// The report's lines, and writing them to the debug log.
std::vector<std::string> script_profiling_report();
void PRINT_SCRIPT_PROFILING();

double PROFILING_SCRIPT_TOTALTIME_SCORER(const ScriptData& script);
double PROFILING_SCRIPT_CHILDTIME_SCORER(const ScriptData& script);

// The profiler's fields of script_run afresh (tests).
void reset_profiler_state();

#include "script/scriptrecords.h"  // script_run.script_profiling, script_run.fibre_timing
