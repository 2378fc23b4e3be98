/*
 * Charges interpreter time to scripts and prints the result as a report. Starting and stopping
 * bracket a stretch in which a fibre runs, while the call and return hooks move the charge between
 * caller and callee inside it; fibre_timing records whether a stretch is open, so repeated starts
 * or stops do nothing. A script's own time is kept by subtracting the clock at the start and
 * adding it at the end, and its child time by counting how often it is in the call chain. Readings
 * come from the processor's tick counter where it is usable, otherwise from TIMER.
 */
#include "script/profiler.h"

#include "gamedata/scripttables.h"
#include "os/debug.h"
#include "script/calltiming.h"
#include "script/fibres.h"
#include "script/scriptdata.h"
#include "script/scriptstate.h"
#include "state/gamestate.h"
#include "util/clock.h"
#include "util/report.h"
#include "util/util.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#ifdef TW_PROFILER_TSC
#include <cpuid.h>
#include <x86intrin.h>
#endif

namespace {

using Clock = double (*)();

#ifdef TW_PROFILER_TSC
// Asks for the highest extended CPUID leaf first, since leaf 0x80000007 means something only where
// it exists. Bit 8 of its EDX says the counter ticks at a constant rate, without which ticks can't
// be turned into seconds.
bool invariant_tsc() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(0x80000000u, &a, &b, &c, &d) || a < 0x80000007u) return false;
  __get_cpuid(0x80000007u, &a, &b, &c, &d);
  return (d >> 8) & 1;
}
// Spins for at least 2 ms on TIMER and divides by the ticks counted: 6,000,000 ticks in 0.002 s
// give about 0.33 ns each. measured is set before the test, so an unsuitable processor isn't asked
// again.
ProfilerTsc measure_tsc() {
  ProfilerTsc s;
  s.measured = true;
  if (!invariant_tsc()) return s;
  const double t0 = TIMER();
  const uint64_t c0 = __rdtsc();
  double t1 = t0;
  while (t1 - t0 < 0.002) t1 = TIMER();
  const uint64_t c1 = __rdtsc();
  if (c1 > c0) s.seconds_per_tick = (t1 - t0) / static_cast<double>(c1 - c0);
  s.base = c0;
  return s;
}
double tsc_clock() {
  const ProfilerTsc& tsc = script_run.profiler_tsc;
  // The difference is made signed before scaling, so a reading slightly below base gives a small
  // negative time and not a huge one.
  return static_cast<double>(static_cast<int64_t>(__rdtsc() - tsc.base)) * tsc.seconds_per_tick;
}
Clock fastest_clock() {
  ProfilerTsc& tsc = script_run.profiler_tsc;
  if (!tsc.measured) tsc = measure_tsc();
  return tsc.seconds_per_tick != 0 ? &tsc_clock : &TIMER;
}
#else
Clock fastest_clock() { return &TIMER; }
#endif

}  // namespace

double profiler_clock_slow() {
  // A replaced clock source is read through TIMER and nothing is cached, so the tick counter can't
  // bypass it.
  if (clock_source.monotonic != default_clock_source.monotonic) return TIMER();
  if (!script_run.fast_reading) script_run.fast_reading = fastest_clock();
  return script_run.fast_reading();
}

namespace {

// May be null; the chain walk passes over such records.
ScriptData* data_of(int32_t index) { return script_play.script_calls[index].scr; }

// The running fibre: script_play.nowscript downwards while the state isn't negative.
template <class Visit>
void for_each_in_chain(Visit visit) {
  // With nowscript 4 and a negative state in record 1, this visits 4, 3 and 2. A script that
  // called itself is visited once per record.
  for (int32_t i = script_play.nowscript; i >= 0; --i) {
    if (script_play.scrat[i].state < 0) break;
    if (ScriptData* s = data_of(i)) visit(i, *s);
  }
}

bool timing_possible() {
  return script_run.script_profiling && script_play.nowscript >= 0 && script_game.insideinterpreter;
}

// "0", "0.0", "0.00", "0.000": that many decimals.
std::string fixed(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

// Padded on the left, cut to the last width characters.
std::string right(const std::string& text, size_t width) {
  if (text.size() >= width) return text.substr(text.size() - width);
  return std::string(width - text.size(), ' ') + text;
}

// Six characters. 0 / 0 (nothing timed) is "nan" on every platform: printf
// writes it with or without a sign depending on the processor.
std::string percent(double part, double total) {
  const double value = 100 * part / total;
  // Two spaces are put in front and the last six characters kept: 12.5 becomes " 12.50" and 100
  // becomes "100.00".
  return right("  " + (std::isnan(value) ? std::string("nan") : fixed(value, 2)), 6);
}

std::string script_name(const ScriptData& s) { return SCRIPTNAME(std::abs(s.id)); }

}  // namespace

void START_FIBRE_TIMING() {
  if (!timing_possible() || script_run.fibre_timing) return;
  const double t = profiler_clock();
  script_run.fibre_timing = true;
  if (ScriptData* top = data_of(script_play.nowscript)) {
    top->numswitches += 1;
    // Half of a pair: starting at 10.0 and stopping at 10.5 adds -10.0 + 10.5 = 0.5. Until the
    // stop, totaltime is not a usable figure.
    top->totaltime -= t;
  }
  // A pass of its own before the counting, because a recursive script would already be non-zero at
  // its second visit.
  for_each_in_chain([](int32_t, ScriptData& s) {
    if (s.calls_in_stack != 0) {
      showbug("Garbage calls_in_stack=" + std::to_string(s.calls_in_stack) + " value for script " +
              std::to_string(s.id));
    }
  });
  for_each_in_chain([t](int32_t, ScriptData& s) {
    s.calls_in_stack += 1;
    s.laststart = t;
  });
}

void STOP_FIBRE_TIMING() {
  if (!timing_possible() || !script_run.fibre_timing) return;
  const double t = profiler_clock();
  script_run.fibre_timing = false;
  if (ScriptData* top = data_of(script_play.nowscript)) top->totaltime += t;
  for_each_in_chain([t](int32_t, ScriptData& s) {
    s.calls_in_stack -= 1;
    // Only the last occurrence closes the span: a script twice in the chain goes 2, 1, 0 and gets
    // its child time once, not doubled.
    if (s.calls_in_stack == 0) s.childtime += t - s.laststart;
  });
  for_each_in_chain([](int32_t i, ScriptData& s) {
    if (s.calls_in_stack != 0) {
      showbug("Garbage calls_in_stack=" + std::to_string(s.calls_in_stack) + " value for script " +
              std::to_string(s.id) + " slot " + std::to_string(i));
    }
  });
}

void SCRIPT_CALL_TIMING() {
  // Record 0 has no caller below it. The callee must already be the top record when this runs.
  if (script_play.nowscript < 1) return;
  switch_to_callee(data_of(script_play.nowscript - 1), data_of(script_play.nowscript), profiler_clock());
}

void SCRIPT_RETURN_TIMING() {
  if (script_play.nowscript < 0) return;
  // One reading serves both the closing and the switch back, so no time is lost between them.
  const double t = profiler_clock();
  if (ScriptData* s = data_of(script_play.nowscript)) {
    if (close_call(*s, t) && script_play.script_calls[script_play.nowscript].watched)
      GAMESTATE.script_log.last_script_time = t - s->laststart;
  }
  // A non-negative state below means a caller in the same fibre goes on running. Otherwise the
  // fibre is over, and the flag must be cleared or the next START_FIBRE_TIMING would return at
  // once.
  if (script_play.nowscript >= 1 && script_play.scrat[script_play.nowscript - 1].state >= 0)
    switch_back_to(data_of(script_play.nowscript - 1), t);
  else script_run.fibre_timing = false;
}

void CLEAR_PROFILING_STATS() {
  // Inside a run totaltime holds a subtracted start time. Zeroing it then would make a stretch
  // from 10 to 12 end up as 12 seconds, not 2.
  if (script_run.script_profiling && script_game.insideinterpreter) return;
  for (auto& [s, score] : SORT_SCRIPTS([](const ScriptData&) { return 0.0; }, false)) {
    s->numcalls = 0;
    s->totaltime = 0;
    s->childtime = 0;
    s->numswitches = 0;
  }
}

// Negated, so the script with the most time has the lowest score.
double PROFILING_SCRIPT_TOTALTIME_SCORER(const ScriptData& script) { return -script.totaltime; }
double PROFILING_SCRIPT_CHILDTIME_SCORER(const ScriptData& script) { return -script.childtime; }

std::vector<std::string> script_profiling_report() {
  const double t0 = profiler_clock();
  double t1 = t0;
  // Averaged over 2000 readings because one is too short to measure: 0.0001 s in all means 0.05 us
  // each.
  for (int i = 0; i < 2000; ++i) t1 = profiler_clock();
  script_run.timer_overhead = (t1 - t0) / 2000;

  const auto by_time = SORT_SCRIPTS(&PROFILING_SCRIPT_TOTALTIME_SCORER, false);
  double total = 0;
  int64_t switches = 0;
  // Own times are summed because they don't overlap; child times include the scripts called and
  // would count the same time repeatedly.
  for (const auto& [s, score] : by_time) {
    total += s->totaltime;
    switches += s->numswitches;
  }

  std::vector<std::string> out = {
      "=== Script profiling information ===",
      "'%time' shows the percentage of the total time spent in this script.",
      "'time' is the time spent in the script (and built-in commands it called).",
      "'childtime' is the time spent in a script and all scripts it called, and all",
      "  scripts called from those, and so on.",
      "'#calls' is the number of times the script ran.",
      "'#switches' is the number of times that the interpreter switched to that",
      "  script, which is the sum of #calls, how many other scripts it called and",
      "  how many times it waited (switching time is relatively neglible).",
      "'type' is the way that a script was last triggered",
      "",
      "ms is milliseconds (0.001 seconds), us is microseconds (0.000001 seconds)",
      "",
      "Total time recorded in interpreter: " + fixed(total, 3) + "sec",
      "(Timer overhead = " + fixed(script_run.timer_overhead * 1000000, 2) + "us per measurement)",
      "(Estimated time wasted profiling: " + fixed(static_cast<double>(switches) * script_run.timer_overhead, 3) +
          "sec)",
      "",
      "  -- All scripts sorted by time --",
      " %time        time   childtime    time/call      #calls   #switches  script name",
  };
  for (const auto& [s, score] : by_time) {
    // A script with 0.25 s over 500 calls shows 250ms in total and 500us per call.
    out.push_back(percent(s->totaltime, total) + right(fixed(s->totaltime * 1000, 0), 10) + "ms" +
                  right(fixed(s->childtime * 1000, 0), 10) + "ms" +
                  right(fixed(s->totaltime * 1000000 / s->numcalls, 0), 11) + "us" +
                  right(std::to_string(s->numcalls), 12) + right(std::to_string(s->numswitches), 12) + "  " +
                  script_name(*s));
  }
  out.push_back("");
  out.push_back("  -- Triggered scripts sorted by childtime --");
  out.push_back("%chdtime   chdtime  chdtime/call    #calls                type  script name");
  for (const auto& [s, score] : SORT_SCRIPTS(&PROFILING_SCRIPT_CHILDTIME_SCORER, true)) {
    // The share is still of the summed own time, so this column can add up to more than 100.
    out.push_back(percent(s->childtime, total) + right(fixed(s->childtime * 1000, 0), 10) + "ms" +
                  right(fixed(s->childtime * 1000 / s->numcalls, 1), 12) + "ms" +
                  right(std::to_string(s->numcalls), 10) + right(s->trigger_type, 20) + "  " + script_name(*s));
  }
  out.push_back("");
  return out;
}

void PRINT_SCRIPT_PROFILING() {
  for (const std::string& line : script_profiling_report()) DEBUG(line);
}

void reset_profiler_state() {
  script_run.script_profiling = false;
  script_run.fibre_timing = false;
  // Makes the next reading choose its clock again; the tick measurement in profiler_tsc stays, so
  // the 2 ms wait isn't repeated.
  script_run.fast_reading = nullptr;
  script_run.timer_overhead = 0;
}
