// What the bench programs share: the runner that times a program's benchmarks
// interleaved in short batches and forms each ratio from the fastest batch of
// either side (bench/README.md says why), and a private temporary folder.
//
// A benchmark is a function of a State running its work in a
// `for (auto _ : state)` loop; what comes before and after the loop is set-up
// and is not timed. A program adds its benchmarks to a Bench, runs them, then
// prints its ratios through it:
//
//   benchutil::Bench bench(argc, argv);
//   bench.add("BM_Memcpy", BM_Memcpy);
//   bench.add("BM_Fade", BM_Fade);
//   bool ok = bench.run();
//   ok &= bench.ratio("fade step / memcpy", "BM_Fade", "BM_Memcpy", 3.0);
#pragma once

#include <benchmark/benchmark.h>  // DoNotOptimize and ClobberMemory

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace benchutil {

using Clock = std::chrono::steady_clock;

// One batch of a benchmark: its loop runs `iterations` times, or stops early
// after SkipWithError. The time of the loop is the batch's time, unless the
// body gives its own with SetIterationTime (then the sum of those counts).
class State {
 public:
  explicit State(int64_t iterations) : iterations_(iterations) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  struct __attribute__((unused)) Value {};  // `auto _` needs no use
  struct Sentinel {};
  class Iterator {
   public:
    explicit Iterator(State* s) : s_(s) {}
    Value operator*() const { return {}; }
    Iterator& operator++() {
      ++s_->done_;
      return *this;
    }
    bool operator!=(Sentinel) const {
      if (s_->done_ < s_->iterations_ && s_->error_.empty()) return true;
      s_->stop();
      return false;
    }

   private:
    State* s_;
  };
  Iterator begin() {
    start_ = Clock::now();
    return Iterator(this);
  }
  Sentinel end() { return {}; }

  // Iterations done so far (0 in the loop's first round).
  int64_t iterations() const { return done_; }
  // Ends the loop and the benchmark: it is reported as failed.
  void SkipWithError(const char* message) {
    if (error_.empty()) error_ = message && *message ? message : "failed";
  }
  // The time of this iteration, measured by the body.
  void SetIterationTime(double seconds) {
    manual_ = true;
    manual_seconds_ += seconds;
  }

  const std::string& error() const { return error_; }
  bool finished() const { return stopped_ && done_ == iterations_; }
  double seconds() const {
    return manual_ ? manual_seconds_ : std::chrono::duration<double>(stop_ - start_).count();
  }

 private:
  void stop() {
    if (stopped_) return;
    stop_ = Clock::now();
    stopped_ = true;
  }

  int64_t iterations_;
  int64_t done_ = 0;
  Clock::time_point start_{}, stop_{};
  bool stopped_ = false;
  bool manual_ = false;
  double manual_seconds_ = 0;
  std::string error_;
};

// "12.3 us": seconds with a unit that leaves 3-4 figures.
inline std::string format_seconds(double s) {
  const char* unit = "s";
  if (s < 1e-6) {
    s *= 1e9;
    unit = "ns";
  } else if (s < 1e-3) {
    s *= 1e6;
    unit = "us";
  } else if (s < 1) {
    s *= 1e3;
    unit = "ms";
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, s < 10 ? "%.3f %s" : s < 100 ? "%.2f %s" : "%.1f %s", s, unit);
  return buf;
}

// Prints "<what> <measured / baseline>  (limit L)  ok|TOO SLOW", or without the
// limit part when limit is 0 (reported only). Nothing is printed when either
// time is 0 (did not run). False only when a limit is given and the ratio is
// above it.
inline bool print_ratio(const char* what, double measured, double baseline, double limit = 0,
                        int decimals = 3) {
  if (measured <= 0 || baseline <= 0) return true;
  const double r = measured / baseline;
  const bool ok = limit <= 0 || r <= limit;
  if (limit > 0)
    std::printf("%-58s %8.*f  (limit %g)  %s\n", what, decimals, r, limit, ok ? "ok" : "TOO SLOW");
  else
    std::printf("%-58s %8.*f\n", what, decimals, r);
  return ok;
}

// The benchmarks of one program, timed interleaved: each is first given a
// batch size (iterations) that lasts about --batch-ms; then rounds run one
// batch of every benchmark, in turn forwards and backwards, until at least
// --rounds rounds and --seconds seconds have passed. A benchmark's time is
// its fastest batch's time per iteration; the median is shown beside it.
class Bench {
 public:
  Bench(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
      const char* a = argv[i];
      if (std::strncmp(a, "--filter=", 9) == 0) {
        filter_ = a + 9;
      } else if (std::strncmp(a, "--rounds=", 9) == 0 && std::atoi(a + 9) > 0) {
        min_rounds_ = std::atoi(a + 9);
      } else if (std::strncmp(a, "--seconds=", 10) == 0 && std::atof(a + 10) >= 0) {
        min_seconds_ = std::atof(a + 10);
      } else if (std::strncmp(a, "--batch-ms=", 11) == 0 && std::atof(a + 11) > 0) {
        batch_seconds_ = std::atof(a + 11) / 1000;
      } else {
        std::fprintf(stderr,
                     "usage: %s [--filter=REGEX] [--rounds=N (%d)] [--seconds=S (%g)] "
                     "[--batch-ms=MS (%g)]\n",
                     argv[0], min_rounds_, min_seconds_, batch_seconds_ * 1000);
        std::exit(2);
      }
    }
  }
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

  // Left out when --filter is given and does not match the name.
  void add(std::string name, std::function<void(State&)> body) {
    if (!filter_.empty() && !std::regex_search(name, std::regex(filter_))) return;
    Entry e;
    e.name = std::move(name);
    e.body = std::move(body);
    entries_.push_back(std::move(e));
  }

  // Times every benchmark and prints their table; false when one failed.
  bool run() {
    for (Entry& e : entries_) calibrate(e);
    const Clock::time_point t0 = Clock::now();
    int rounds = 0;
    for (;;) {
      const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
      if ((rounds >= min_rounds_ && elapsed >= min_seconds_) || rounds >= kMaxRounds ||
          (rounds >= kFewestRounds && elapsed >= kMostSeconds))
        break;
      const bool backwards = rounds % 2;
      for (size_t k = 0; k < entries_.size(); ++k) {
        Entry& e = entries_[backwards ? entries_.size() - 1 - k : k];
        if (!e.error.empty()) continue;
        double s = 0;
        if (batch(e, e.batch, s)) e.samples.push_back(s / static_cast<double>(e.batch));
      }
      ++rounds;
    }
    bool ok = true;
    std::printf("%-40s %12s %12s %10s %8s\n", "benchmark", "fastest", "median", "batch", "batches");
    for (Entry& e : entries_) {
      if (!e.error.empty()) {
        std::printf("%-40s failed: %s\n", e.name.c_str(), e.error.c_str());
        ok = false;
        continue;
      }
      std::sort(e.samples.begin(), e.samples.end());
      const size_t n = e.samples.size();
      const double median = n % 2 ? e.samples[n / 2] : (e.samples[n / 2 - 1] + e.samples[n / 2]) / 2;
      std::printf("%-40s %12s %12s %10lld %8zu\n", e.name.c_str(),
                  format_seconds(e.samples.front()).c_str(), format_seconds(median).c_str(),
                  static_cast<long long>(e.batch), n);
    }
    std::printf("\nratios (fastest batch / fastest batch)\n");
    return ok;
  }

  // Seconds per iteration of the fastest batch; 0 when it did not run.
  double seconds(const std::string& name) const {
    for (const Entry& e : entries_)
      if (e.name == name) return e.error.empty() && !e.samples.empty() ? e.samples.front() : 0;
    return 0;
  }

  // The ratio of two benchmarks' times, as print_ratio prints it.
  bool ratio(const char* what, const std::string& measured, const std::string& baseline,
             double limit = 0, int decimals = 3) const {
    return print_ratio(what, seconds(measured), seconds(baseline), limit, decimals);
  }

  // "<what> <time> ms  (limit L ms)  ok|TOO SLOW" for a limit on the time
  // itself; nothing when it did not run (true then).
  bool below(const char* what, const std::string& name, double limit_seconds) const {
    const double s = seconds(name);
    if (s <= 0) return true;
    const bool ok = s <= limit_seconds;
    std::printf("%-58s %8.1f ms  (limit %g ms)  %s\n", what, s * 1000, limit_seconds * 1000,
                ok ? "ok" : "TOO SLOW");
    return ok;
  }

 private:
  struct Entry {
    std::string name;
    std::function<void(State&)> body;
    int64_t batch = 1;
    std::vector<double> samples;  // seconds per iteration of each batch
    std::string error;
  };

  static constexpr int kMaxRounds = 2000;
  static constexpr int kFewestRounds = 5;
  static constexpr double kMostSeconds = 60;

  // One batch of n iterations: its seconds, or false (and e.error) on failure.
  static bool batch(Entry& e, int64_t n, double& seconds) {
    State state(n);
    e.body(state);
    if (!state.error().empty()) {
      e.error = state.error();
      return false;
    }
    if (!state.finished()) {
      e.error = "its loop ended early";
      return false;
    }
    seconds = state.seconds();
    return true;
  }

  // Grows the batch until it lasts batch_seconds_ (or one iteration is
  // longer) twice running: a first batch slowed by cold caches or other work
  // does not fix a short batch.
  void calibrate(Entry& e) {
    int64_t n = 1;
    for (int long_enough = 0; long_enough < 2 && n < (int64_t{1} << 40);) {
      double s = 0;
      if (!batch(e, n, s)) return;
      if (s >= batch_seconds_) {
        ++long_enough;
        continue;
      }
      long_enough = 0;
      const double grow = s > 0 ? batch_seconds_ * 1.2 / s : 10;
      n = std::max(n + 1, static_cast<int64_t>(static_cast<double>(n) * std::min(grow, 10.0)));
    }
    e.batch = n;
  }

  std::vector<Entry> entries_;
  std::string filter_;
  int min_rounds_ = 20;
  double min_seconds_ = 2;
  double batch_seconds_ = 0.002;
};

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
