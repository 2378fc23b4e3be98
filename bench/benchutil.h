// What the bench programs share: a console reporter that keeps each benchmark's
// real time per iteration, and the printer of the "ratios" lines at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace benchutil {

// Shows the runs as the console reporter does and keeps their real time per
// iteration in seconds: the library's median where there are repetitions with
// aggregates, else the median of the runs seen (one run without repetitions).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(OutputOptions options = OO_Defaults) : ConsoleReporter(options) {}

  // 0 when `name` did not run (left out by a filter, or failed).
  double seconds_of(const std::string& name) const {
    auto agg = aggregate_median_.find(name);
    if (agg != aggregate_median_.end()) return agg->second;
    auto it = iterations_.find(name);
    if (it == iterations_.end() || it->second.empty()) return 0;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    record(runs);
    ConsoleReporter::ReportRuns(runs);
  }

 protected:
  void record(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const double t = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      if (run.run_type == Run::RT_Iteration)
        iterations_[run.run_name.function_name].push_back(t);
      else if (run.aggregate_name == "median")
        aggregate_median_[run.run_name.function_name] = t;
    }
  }

 private:
  std::map<std::string, std::vector<double>> iterations_;
  std::map<std::string, double> aggregate_median_;
};

// Prints "<what> <measured / baseline>  (limit L)  ok|TOO SLOW", or without the
// limit part when limit is 0 (reported only); `what` is padded to `width`.
// Nothing is printed when either time is 0 (did not run). False only when a
// limit is given and the ratio is above it.
inline bool print_ratio(const char* what, double measured, double baseline, double limit = 0,
                        int width = 44, int decimals = 3) {
  if (measured <= 0 || baseline <= 0) return true;
  const double r = measured / baseline;
  const bool ok = limit <= 0 || r <= limit;
  if (limit > 0)
    std::printf("%-*s %8.*f  (limit %g)  %s\n", width, what, decimals, r, limit,
                ok ? "ok" : "TOO SLOW");
  else
    std::printf("%-*s %8.*f\n", width, what, decimals, r);
  return ok;
}

// The same for two benchmarks of `reporter`, by name.
inline bool print_ratio(const RatioReporter& reporter, const char* what, const char* measured,
                        const char* baseline, double limit = 0, int width = 44, int decimals = 3) {
  return print_ratio(what, reporter.seconds_of(measured), reporter.seconds_of(baseline), limit,
                     width, decimals);
}

// A private folder (mode 0700) under $TMPDIR or /tmp, removed with what it
// holds when this goes; path() is empty when it could not be made.
class TempFolder {
 public:
  TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/twbench.XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace benchutil
