// The string register command replacesubstring run through the dispatcher
// over a 1 MB register (a match every 16 bytes, replaced by a longer text),
// against a plain std::string find-and-replace building the same result in
// the same run (limit 2x); and the command over 2 MB against 1 MB, which a
// linear replace keeps near 2 (limit 2.5x; a replace in place would be
// quadratic, near 4). The case-insensitive form is shown only.
#include "commands/commands.h"
#include "script/scriptcommands.h"
#include "script/scriptstate.h"
#include "state/plotstr.h"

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

const std::string kOneMB = haystack(1 << 20);
const std::string kTwoMB = haystack(2 << 20);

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
    std::string text = kOneMB;  // the register's copy, as the command's loop makes
    text = replaced_by_std_string(text);
    benchmark::DoNotOptimize(text.data());
  }
}

void run_replacesubstring(const std::string& text, bool caseinsensitive) {
  plotstr[kText].str = text;
  retvals[0] = kText;
  retvals[1] = kSearch;
  retvals[2] = kReplacement;
  retvals[3] = -1;
  retvals[4] = caseinsensitive ? 1 : 0;
  SCRIPT_FUNCTIONS(kReplacesubstring, 5);
  benchmark::DoNotOptimize(plotstr[kText].str.data());
}

void BM_Replacesubstring(benchutil::State& state) {
  for (auto _ : state) run_replacesubstring(kOneMB, false);
}

void BM_Replacesubstring2MB(benchutil::State& state) {
  for (auto _ : state) run_replacesubstring(kTwoMB, false);
}

void BM_ReplacesubstringCaseInsensitive(benchutil::State& state) {
  for (auto _ : state) run_replacesubstring(kOneMB, true);
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  INSTALL_SCRIPT_COMMANDS();
  plotstr[kSearch].str = kSearchText;
  plotstr[kReplacement].str = kReplacementText;
  // The command and the baseline must agree before either is timed.
  run_replacesubstring(kOneMB, false);
  if (plotstr[kText].str != replaced_by_std_string(kOneMB) || script_return_value != 65536) {
    std::fprintf(stderr, "replacesubstring and the baseline disagree\n");
    return 2;
  }

  bench.add("BM_StdStringReplace", BM_StdStringReplace);
  bench.add("BM_Replacesubstring", BM_Replacesubstring);
  bench.add("BM_Replacesubstring2MB", BM_Replacesubstring2MB);
  bench.add("BM_ReplacesubstringCaseInsensitive", BM_ReplacesubstringCaseInsensitive);
  bench.ratio("replacesubstring 1 MB / std::string find-and-replace", "BM_Replacesubstring", "BM_StdStringReplace",
              kLimitAgainstStdString);
  bench.ratio("replacesubstring 2 MB / 1 MB", "BM_Replacesubstring2MB", "BM_Replacesubstring", kLimitLinear);
  bench.ratio("case-insensitive / std::string find-and-replace (shown only)", "BM_ReplacesubstringCaseInsensitive",
              "BM_StdStringReplace");
  return bench.run() ? 0 : 1;
}
