// EMBEDTEXT of a text-box line (38 characters, four codes: two party members,
// a global and a script string) against four std::string find-and-replace
// passes that put the same texts in over a copy of the line, in the same run.
// The limit is 3x.
#include "script/embedtext.h"

#include "script/scriptstate.h"
#include "state/gamestate.h"
#include "benchutil.h"
#include "state/plotstr.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <utility>

namespace {

constexpr double kLimit = 3.0;

const std::string kLine = "${P0} owes ${V12} to ${P1} at ${S3}...";
const std::string kExpanded = "Ann owes 1234 to Bo at the inn...";

const std::array<std::pair<std::string, std::string>, 4> kPairs = {{
    {"${P0}", "Ann"},
    {"${V12}", "1234"},
    {"${P1}", "Bo"},
    {"${S3}", "the inn"},
}};

void BM_FindReplace(benchutil::State& state) {
  for (auto _ : state) {
    std::string s = kLine;
    for (const auto& [code, text] : kPairs) {
      const size_t at = s.find(code);
      if (at != std::string::npos) s.replace(at, code.size(), text);
    }
    benchmark::DoNotOptimize(s.data());
    benchmark::ClobberMemory();
  }
}

void BM_Embedtext(benchutil::State& state) {
  for (auto _ : state) {
    std::string s = kLine;
    EMBEDTEXT(s, 38);
    benchmark::DoNotOptimize(s.data());
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  static_assert(sizeof("${P0} owes ${V12} to ${P1} at ${S3}...") - 1 == 38);
  GAMESTATE.party[0].id = 2;
  GAMESTATE.party[0].name = "Ann";
  GAMESTATE.party[1].id = 5;
  GAMESTATE.party[1].name = "Bo";
  script_play.script_globals[12] = 1234;
  state_play.plotstr[3].str = "the inn";

  // Both sides must make the same text.
  std::string check = kLine;
  EMBEDTEXT(check, 38);
  std::string baseline = kLine;
  for (const auto& [code, text] : kPairs) baseline.replace(baseline.find(code), code.size(), text);
  if (check != kExpanded || baseline != kExpanded) {
    std::fprintf(stderr, "bench_embed: expansions differ: \"%s\" / \"%s\"\n", check.c_str(), baseline.c_str());
    return 2;
  }

  benchutil::Bench bench(argc, argv);
  bench.add("BM_FindReplace", BM_FindReplace);
  bench.add("BM_Embedtext", BM_Embedtext);
  bench.ratio("EMBEDTEXT of a 38-character line with four codes / four find-and-replace passes", "BM_Embedtext",
              "BM_FindReplace", kLimit);
  return bench.run() ? 0 : 1;
}
