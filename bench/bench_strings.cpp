// The string register command replacesubstring run through the dispatcher
// over a 512 KB register (a match every 16 bytes, replaced by a longer text,
// so the result stays under the 1 MB bound on script strings), against a
// plain std::string find-and-replace building the same result in the same
// run (limit 2x); and the command over 512 KB against 256 KB, which a linear
// replace keeps near 2 (limit 2.5x; a replace in place would be quadratic,
// near 4). The case-insensitive form is shown only.
#include "commands/commands.h"
#include "script/scriptcommands.h"
#include "script/scriptstate.h"
#include "state/plotstr.h"
#include "util/limits.h"

#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr double kLimitAgainstStdString = 2.0;
constexpr double kLimitLinear = 2.5;

constexpr int32_t kReplacesubstring = 690;
constexpr int32_t kText = 1, kSearch = 2, kReplacement = 3;

const std::string kSearchText = "needle";
const std::string kReplacementText = "longer thread";

// size bytes: runs of filler with the search text every 16 bytes.
std::string haystack(size_t size) {
  std::string text;
  text.reserve(size);
  while (text.size() + 16 <= size) text += "0123456789" + kSearchText;
  text.resize(size, 'x');
  return text;
}

const std::string kLarge = haystack(512 << 10);
const std::string kSmall = haystack(256 << 10);

std::string replaced_by_std_string(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  for (size_t at = text.find(kSearchText); at != std::string::npos; at = text.find(kSearchText, from)) {
    out.append(text, from, at - from);
    out += kReplacementText;
    from = at + kSearchText.size();
  }
  out.append(text, from, std::string::npos);
  return out;
}

void BM_StdStringReplace(benchutil::State& state) {
  for (auto _ : state) {
    std::string text = kLarge;  // the register's copy, as the command's loop makes
    text = replaced_by_std_string(text);
    benchmark::DoNotOptimize(text.data());
  }
}

void run_replacesubstring(const std::string& text, bool caseinsensitive) {
  state_play.plotstr[kText].str = text;
  script_game.retvals[0] = kText;
  script_game.retvals[1] = kSearch;
  script_game.retvals[2] = kReplacement;
  script_game.retvals[3] = -1;
  script_game.retvals[4] = caseinsensitive ? 1 : 0;
  SCRIPT_FUNCTIONS(kReplacesubstring, 5);
  benchmark::DoNotOptimize(state_play.plotstr[kText].str.data());
}

void BM_Replacesubstring(benchutil::State& state) {
  for (auto _ : state) run_replacesubstring(kLarge, false);
}

void BM_ReplacesubstringHalf(benchutil::State& state) {
  for (auto _ : state) run_replacesubstring(kSmall, false);
}

void BM_ReplacesubstringCaseInsensitive(benchutil::State& state) {
  for (auto _ : state) run_replacesubstring(kLarge, true);
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  INSTALL_SCRIPT_COMMANDS();
  state_play.plotstr[kSearch].str = kSearchText;
  state_play.plotstr[kReplacement].str = kReplacementText;
  // The command and the baseline must agree before either is timed.
  const std::string expected = replaced_by_std_string(kLarge);
  if (static_cast<int64_t>(expected.size()) > kMaxStringLength) {
    std::fprintf(stderr, "the replaced text would pass the bound on script strings\n");
    return 2;
  }
  run_replacesubstring(kLarge, false);
  if (state_play.plotstr[kText].str != expected ||
      script_game.script_return_value != static_cast<int32_t>(kLarge.size() / 16)) {
    std::fprintf(stderr, "replacesubstring and the baseline disagree\n");
    return 2;
  }

  bench.add("BM_StdStringReplace", BM_StdStringReplace);
  bench.add("BM_Replacesubstring", BM_Replacesubstring);
  bench.add("BM_ReplacesubstringHalf", BM_ReplacesubstringHalf);
  bench.add("BM_ReplacesubstringCaseInsensitive", BM_ReplacesubstringCaseInsensitive);
  bench.ratio("replacesubstring 512 KB / std::string find-and-replace", "BM_Replacesubstring", "BM_StdStringReplace",
              kLimitAgainstStdString);
  bench.ratio("replacesubstring 512 KB / 256 KB", "BM_Replacesubstring", "BM_ReplacesubstringHalf", kLimitLinear);
  bench.ratio("case-insensitive / std::string find-and-replace (shown only)", "BM_ReplacesubstringCaseInsensitive",
              "BM_StdStringReplace");
  return bench.run() ? 0 : 1;
}
