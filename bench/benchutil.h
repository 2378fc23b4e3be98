// What the bench programs share: the runner that times a benchmark and its
// baseline in short batches run back to back and forms their ratio from those
// pairs (bench/README.md says why), and a private temporary folder.
//
// A benchmark is a function of a State running its work in a
// `for (auto _ : state)` loop; what comes before and after the loop is set-up
// and is not timed. A program adds its benchmarks to a Bench, names the
// ratios and limits on them, then runs them:
//
//   benchutil::Bench bench(argc, argv);
//   bench.add("BM_Memcpy", BM_Memcpy);
//   bench.add("BM_Fade", BM_Fade);
//   bench.ratio("fade step / memcpy", "BM_Fade", "BM_Memcpy", 3.0);
//   return bench.run() ? 0 : 1;
//
// A limit given to ratio() or below() is a guard: missing it fails the run.
// One given to goal() is a target the code is working towards: it is printed
// beside the figure ("goal", "met" or "not met") and never fails the run.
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

#include <sys/personality.h>
#include <unistd.h>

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

// Words of 1 to 9 letters, one space between them, up to length bytes (the
// same text every call).
inline std::string words(size_t length) {
  std::string s;
  s.reserve(length);
  uint32_t seed = 12345;
  while (s.size() < length) {
    seed = seed * 1103515245u + 12345u;
    const size_t n = 1 + (seed >> 16) % 9;
    for (size_t k = 0; k < n && s.size() < length; ++k) s += static_cast<char>('a' + (seed >> (k + 8)) % 26);
    if (s.size() < length) s += ' ';
  }
  return s;
}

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

// The value at fraction q (0..1) of sorted values, interpolated.
inline double quantile(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0;
  const double at = q * static_cast<double>(sorted.size() - 1);
  const size_t k = static_cast<size_t>(at);
  if (k + 1 >= sorted.size()) return sorted.back();
  return sorted[k] + (sorted[k + 1] - sorted[k]) * (at - static_cast<double>(k));
}

// The benchmarks of one program and the ratios and time limits on them.
// run() sizes each benchmark's batch (iterations) to last about --batch-ms,
// then runs rounds until at least --rounds rounds and --seconds seconds have
// passed. In a round every ratio runs one batch of its measured benchmark and
// one of its baseline (of each, when the baseline is a sum) back to back, in
// turn measured first and baseline first, and the pair gives one ratio of the
// two times per iteration; a ratio is the median of its pairs. Benchmarks in no ratio run one batch a round.
// A benchmark's time is the mean time per iteration of its kFastest fastest
// batches; a time limit is on it.
class Bench {
 public:
  // First in main: it may start the program again (see fix_address_layout).
  Bench(int argc, char** argv) {
    fix_address_layout(argv);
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

  // "<what> <measured / baseline>  (limit L)  ok|TOO SLOW", or without the
  // limit part when limit is 0 (shown only); left out when either benchmark
  // was left out.
  void ratio(std::string what, const std::string& measured, const std::string& baseline,
             double limit = 0, int decimals = 3) {
    add_ratio(std::move(what), measured, {baseline}, limit, decimals);
  }
  // The same against the sum of several baselines' times per iteration, each
  // run one batch in the same round as the measured benchmark: a whole
  // against the steps it is made of.
  void ratio_to_sum(std::string what, const std::string& measured, const std::vector<std::string>& baselines,
                    double limit = 0, int decimals = 3) {
    add_ratio(std::move(what), measured, baselines, limit, decimals);
  }
  // "<what> <measured / baseline>  (goal G)  met|not met": a target, not a
  // guard; it never fails the run. A limit given as well is a guard on the
  // same figure: "(limit L, goal G)  ok, goal not met".
  void goal(std::string what, const std::string& measured, const std::string& baseline, double target,
            double limit = 0, int decimals = 3) {
    const size_t before = ratios_.size();
    add_ratio(std::move(what), measured, {baseline}, limit, decimals);
    if (ratios_.size() > before) ratios_.back().goal = target;
  }

  // "<what> <time> ms  (limit L ms)  ok|TOO SLOW" for a limit on a
  // benchmark's time itself.
  void below(std::string what, const std::string& name, double limit_seconds) {
    if (Entry* e = find(name)) limits_.push_back({std::move(what), e - entries_.data(), limit_seconds});
  }

  // Times everything, prints the benchmarks, the ratios and the limits; false
  // when a benchmark failed or a limit is missed.
  bool run() {
    for (Entry& e : entries_) calibrate(e);
    const Clock::time_point t0 = Clock::now();
    for (int round = 0;; ++round) {
      const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
      if ((round >= min_rounds_ && elapsed >= min_seconds_) || round >= kMaxRounds ||
          (round >= kFewestRounds && elapsed >= kMostSeconds))
        break;
      for (size_t k = 0; k < ratios_.size(); ++k) {
        Ratio& r = ratios_[k];
        const bool measured_first = (round + k) % 2 == 0;
        double tm = 0, tb = 0;
        if (measured_first ? !batch(entries_[r.measured], tm) || !baseline_batches(r, tb)
                           : !baseline_batches(r, tb) || !batch(entries_[r.measured], tm))
          continue;
        r.pairs.push_back(tm / tb);
      }
      for (Entry& e : entries_)
        if (!e.paired) {
          double t = 0;
          batch(e, t);
        }
    }
    return report();
  }

  // A benchmark's time per iteration after run(); 0 when it did not run or failed.
  double seconds(const std::string& name) const {
    for (const Entry& e : entries_)
      if (e.name == name) return e.error.empty() ? fastest(e.samples) : 0;
    return 0;
  }

 private:
  // Starts the program again without address-space randomisation, once: with
  // it, each run's heap, stack and libraries sit at other addresses, and the
  // cache sets and aliasing they meet moved a ratio by up to a third between
  // runs (the main-loop tick's fastest batches: 4.0 or 5.0 times its baseline
  // by the run, 4.04-4.07 in four runs without).
  // Where the personality can't be set or the program can't be started
  // again, it runs as it is.
  static void fix_address_layout(char** argv) {
    const int persona = personality(0xffffffff);
    if (persona == -1 || (persona & ADDR_NO_RANDOMIZE)) return;
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec || personality(static_cast<unsigned long>(persona) | ADDR_NO_RANDOMIZE) == -1) return;
    execv(self.c_str(), argv);
    personality(static_cast<unsigned long>(persona));  // not started again: as before
  }

  struct Entry {
    std::string name;
    std::function<void(State&)> body;
    int64_t batch = 1;
    bool paired = false;          // in a ratio: its batches run in pairs
    std::vector<double> samples;  // seconds per iteration of each batch (sorted by report())
    std::string error;
  };
  struct Ratio {
    std::string what;
    ptrdiff_t measured = 0;            // in entries_
    std::vector<ptrdiff_t> baselines;  // in entries_; their times are summed
    double limit = 0;                  // a guard when above 0
    double goal = 0;                   // a target when above 0
    int decimals = 3;
    std::vector<double> pairs;  // measured / baseline of each pair (sorted by report())
  };
  struct Limit {
    std::string what;
    ptrdiff_t entry;
    double seconds;
  };

  static constexpr size_t kFastest = 3;  // batches whose mean is a benchmark's time
  static constexpr int kMaxRounds = 5000;
  static constexpr int kFewestRounds = 5;
  static constexpr double kMostSeconds = 60;

  // The mean of the kFastest smallest of sorted values.
  static double fastest(const std::vector<double>& sorted) {
    const size_t n = std::min(kFastest, sorted.size());
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += sorted[i];
    return n ? sum / static_cast<double>(n) : 0;
  }

  Entry* find(const std::string& name) {
    for (Entry& e : entries_)
      if (e.name == name) return &e;
    return nullptr;
  }

  void add_ratio(std::string what, const std::string& measured, const std::vector<std::string>& baselines,
                 double limit, int decimals) {
    Entry* m = find(measured);
    if (!m || baselines.empty()) return;
    Ratio r;
    for (const std::string& name : baselines) {
      Entry* b = find(name);
      if (!b) return;
      r.baselines.push_back(b - entries_.data());
    }
    r.what = std::move(what);
    r.measured = m - entries_.data();
    r.limit = limit;
    r.decimals = decimals;
    m->paired = true;
    for (ptrdiff_t b : r.baselines) entries_[b].paired = true;
    ratios_.push_back(std::move(r));
  }

  // One batch of each of r's baselines: the sum of their times per iteration.
  bool baseline_batches(const Ratio& r, double& per_iteration) {
    per_iteration = 0;
    for (ptrdiff_t b : r.baselines) {
      double t = 0;
      if (!batch(entries_[b], t)) return false;
      per_iteration += t;
    }
    return true;
  }

  bool failed(const Ratio& r) const {
    if (!entries_[r.measured].error.empty()) return true;
    for (ptrdiff_t b : r.baselines)
      if (!entries_[b].error.empty()) return true;
    return false;
  }

  // One batch of n iterations: its seconds, or false (and e.error) on failure.
  static bool batch(Entry& e, int64_t n, double& seconds) {
    if (!e.error.empty()) return false;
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

  // One batch of e's size, kept: its seconds per iteration.
  static bool batch(Entry& e, double& per_iteration) {
    double s = 0;
    if (!batch(e, e.batch, s)) return false;
    per_iteration = s / static_cast<double>(e.batch);
    e.samples.push_back(per_iteration);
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

  bool report() {
    bool ok = true;
    std::printf("%-40s %12s %12s %10s %8s\n", "benchmark", "time", "median", "batch", "batches");
    for (Entry& e : entries_) {
      if (!e.error.empty()) {
        std::printf("%-40s failed: %s\n", e.name.c_str(), e.error.c_str());
        ok = false;
        continue;
      }
      std::sort(e.samples.begin(), e.samples.end());
      std::printf("%-40s %12s %12s %10lld %8zu\n", e.name.c_str(),
                  format_seconds(fastest(e.samples)).c_str(),
                  format_seconds(quantile(e.samples, 0.5)).c_str(), static_cast<long long>(e.batch),
                  e.samples.size());
    }
    std::printf("\nratios (median of the pairs; the middle half of the pairs in brackets)\n");
    int goals = 0, goals_met = 0;
    for (Ratio& r : ratios_) {
      if (r.pairs.empty() || failed(r)) continue;  // a side failed
      std::sort(r.pairs.begin(), r.pairs.end());
      const double v = quantile(r.pairs, 0.5);
      char spread[64];
      std::snprintf(spread, sizeof spread, "[%.*f-%.*f]", r.decimals, quantile(r.pairs, 0.25),
                    r.decimals, quantile(r.pairs, 0.75));
      const bool within = v <= r.limit, reached = v <= r.goal;
      if (r.limit > 0) ok &= within;
      if (r.goal > 0) {
        ++goals;
        goals_met += reached;
      }
      char bounds[64] = "", verdict[64] = "";
      if (r.limit > 0 && r.goal > 0) {
        std::snprintf(bounds, sizeof bounds, "  (limit %g, goal %g)", r.limit, r.goal);
        std::snprintf(verdict, sizeof verdict, "  %s, goal %s", within ? "ok" : "TOO SLOW",
                      reached ? "met" : "not met");
      } else if (r.limit > 0) {
        std::snprintf(bounds, sizeof bounds, "  (limit %g)", r.limit);
        std::snprintf(verdict, sizeof verdict, "  %-8s", within ? "ok" : "TOO SLOW");
      } else if (r.goal > 0) {
        std::snprintf(bounds, sizeof bounds, "  (goal %g)", r.goal);
        std::snprintf(verdict, sizeof verdict, "  %-8s", reached ? "met" : "not met");
      }
      std::printf("%-58s %8.*f%s%s  %s\n", r.what.c_str(), r.decimals, v, bounds, verdict, spread);
    }
    for (const Limit& l : limits_) {
      const double s = seconds(entries_[l.entry].name);
      if (s <= 0) continue;
      const bool met = s <= l.seconds;
      ok &= met;
      std::printf("%-58s %8.1f ms  (limit %g ms)  %s\n", l.what.c_str(), s * 1000,
                  l.seconds * 1000, met ? "ok" : "TOO SLOW");
    }
    if (goals > 0) std::printf("goals (not limits): %d of %d met\n", goals_met, goals);
    return ok;
  }

  std::vector<Entry> entries_;
  std::vector<Ratio> ratios_;
  std::vector<Limit> limits_;
  std::string filter_;
  int min_rounds_ = 30;
  double min_seconds_ = 5;
  double batch_seconds_ = 0.001;
};

// A private folder (mode 0700) under $TMPDIR or /tmp, removed with what it
// holds when this goes; path() is empty when it could not be made.
// kInMemory puts it under /dev/shm when that exists: benchmarks that write
// files keep the disk's writeback, which every other program on the machine
// shares, out of their times.
class TempFolder {
 public:
  enum Where { kTmpdir, kInMemory };
  explicit TempFolder(Where where = kTmpdir) {
    const char* base = std::getenv("TMPDIR");
    std::string parent = base && *base ? base : "/tmp";
    std::error_code ec;
    if (where == kInMemory && std::filesystem::is_directory("/dev/shm", ec)) parent = "/dev/shm";
    std::string pattern = parent + "/twbench.XXXXXX";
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
