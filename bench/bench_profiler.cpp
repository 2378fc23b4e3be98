// The profiler's cost on a call-heavy script: 100,000 calls of a two-argument
// script returning their sum, run as a new fibre to its end with profiling on,
// against the same run with profiling off plus the two readings of the
// profiler's clock each profiled call takes, timed alone in the same run: at
// most 1.2x. The clock bounds what profiling can cost (two readings of a
// virtual machine's time-stamp counter take about 0.7 of an unprofiled call),
// so the limit holds the profiler's own work to that floor with a margin for
// the figure's spread on a busy machine (its middle half spans 0.85-1.1).
// Profiled / unprofiled alone is shown. Exits with status 1 when the limit is
// missed.
#include "benchutil.h"
#include "os/folders.h"
#include "script/calltiming.h"
#include "script/fibres.h"
#include "script/interpreter.h"
#include "script/profiler.h"
#include "script/scriptdata.h"
#include "script/scripterr.h"
#include "script/scriptstate.h"
#include "support/scriptasm.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

constexpr int32_t kCallerId = 1, kCalleeId = 2;
constexpr int32_t kCallCount = 100000;
int reports = 0;

void count_report(const std::string&, int32_t) { ++reports; }

bool add_script(const scriptasm::Script& s) { return scriptasm::write_script_lump(tmpdir, s); }

bool make_scripts(const std::string& root) {
  if (root.empty()) return false;
  using namespace scriptasm;
  tmpdir = root + "/";
  scripterr_dialog_seam = &count_report;
  return add_script({.id = kCallerId,
                     .vars = 2,
                     .root = do_(for_(local(0), 1, kCallCount, 1, do_(setvar(local(1), call(kCalleeId, local(0), 1)))),
                                 setvar(global(0), local(1)))}) &&
         add_script({.id = kCalleeId, .vars = 2, .args = 2, .root = do_(return_(add(local(0), local(1))))});
}

template <bool kProfiling>
void BM_Calls(benchutil::State& state) {
  script_run.script_profiling = kProfiling;
  for (auto _ : state) {
    if (RUNSCRIPT(kCallerId, true, false, "bench") != 1) {
      state.SkipWithError("no script");
      break;
    }
    script_game.insideinterpreter = true;
    SCRIPTINTERPRETER();
    script_game.insideinterpreter = false;
    if (script_play.script_globals[0] != kCallCount + 1 || script_play.nowscript != -1 || reports)
      state.SkipWithError("wrong result");
    benchmark::ClobberMemory();
  }
  if (kProfiling) {
    const ScriptData* callee = SCRIPTCACHE_FIND(kCalleeId);
    if (!callee || callee->numswitches == 0 || callee->calls_in_stack != 0) state.SkipWithError("not profiled");
  }
  script_run.script_profiling = false;
}

// What the profiler's clock alone costs: the two readings a profiled call
// takes, for as many calls, with nothing counted. Its share of the
// unprofiled run is the least the profiler can add.
void BM_ClockReads(benchutil::State& state) {
  profiler_clock();  // the first reading measures the counter's rate
  for (auto _ : state) {
    double sum = 0;
    for (int32_t i = 0; i < kCallCount; ++i) {
      sum += profiler_clock();
      sum -= profiler_clock();
    }
    benchmark::DoNotOptimize(sum);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  benchutil::TempFolder folder(benchutil::TempFolder::kInMemory);
  if (!make_scripts(folder.path())) {
    std::fprintf(stderr, "bench_profiler: set-up failed\n");
    return 2;
  }
  bench.add("BM_CallsProfiled", BM_Calls<true>);
  bench.add("BM_Calls", BM_Calls<false>);
  bench.add("BM_ClockReads", BM_ClockReads);
  bench.ratio_to_sum("100,000 calls profiled / unprofiled + 200,000 clock readings", "BM_CallsProfiled",
                     {"BM_Calls", "BM_ClockReads"}, 1.2);
  bench.ratio("100,000 calls profiled / unprofiled", "BM_CallsProfiled", "BM_Calls", 0);
  bench.ratio("200,000 profiler clock readings alone / 100,000 unprofiled calls", "BM_ClockReads", "BM_Calls", 0);
  return bench.run() ? 0 : 1;
}
