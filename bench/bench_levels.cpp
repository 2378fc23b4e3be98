// Experience awards and level totals where every level is open (gen(87) and
// gen(191) at 2147483647), on the curve factors that once stalled them.
//
// - GIVEHEROEXPERIENCE(slot, 2147483647) from level 0, for each factor, with
//   its curve kept (warm) and found afresh in the timed call (cold): each
//   under 10 ms. Shown beside a yardstick, the level-by-level loop over 1000
//   levels (each level's amount from the one before), which is what every
//   1000 levels cost before.
// - 1000 TOTAL_EXP_TO_LEVEL calls (experiencetolevel's work) at levels from
//   4097 up to 2147483647, for each factor: under 10 ms. Shown beside a
//   yardstick, 1000 totals of 64 levels summed level by level.
#include "gamedata/gamedatarecords.h"
#include "gamedata/gen.h"
#include "gamedata/levels.h"
#include "state/gamestate.h"
#include "state/herolevels.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kTimeLimit = 0.010;  // seconds
constexpr int32_t kTotals = 1000;

struct Factor {
  const char* name;
  double m;
};
const Factor kFactors[] = {{"-1", -1},      {"-2", -2},       {"0", 0},       {"1e-9", 1e-9},
                           {"-1e-9", -1e-9}, {"-1e-5", -1e-5}, {"-3", -3},     {"NaN", std::nan("")},
                           {"-inf", -INFINITY}, {"0.2", 0.2},
                           // the longest run-in known, about 485000 levels to its fixed point
                           {"-4.5e-6", -4.5e-6}};

HeroState start_hero(double m) {
  HeroState h;
  h.id = 0;
  h.lev = 0;
  h.exp = 0;
  h.exp_mult = m;
  h.exp_next = 30;
  return h;
}

void BM_Award(benchutil::State& state, double m, bool cold) {
  const HeroState start = start_hero(m);
  HeroState& hero = GAMESTATE.party[0];
  hero = start;
  GIVEHEROEXPERIENCE(0, INT32_MAX);  // a cold benchmark before may have dropped the curve
  for (auto _ : state) {
    if (cold) gamedata_run.exp_curves = ExpCurveCache{};
    hero = start;
    GIVEHEROEXPERIENCE(0, INT32_MAX);
    benchmark::DoNotOptimize(hero.lev);
    benchmark::DoNotOptimize(hero.exp);
  }
}

// The award's loop as written, over 1000 levels of factor 0.2.
void BM_PlainLevels(benchutil::State& state) {
  const double m = 0.2;
  for (auto _ : state) {
    int64_t exp = INT32_MAX, next = 30, lev = 0;
    for (int32_t i = 0; i < 1000 && exp >= next; ++i) {
      exp -= next;
      ++lev;
      double x = std::nearbyint(static_cast<double>(next) * (m + 1) + 5);
      next = std::min<int64_t>(static_cast<int64_t>(x), 1000000);
    }
    benchmark::DoNotOptimize(exp);
    benchmark::DoNotOptimize(lev);
  }
}

// Levels above 4096: half of them within the first 600000 (before the slowest
// curves repeat), half anywhere up to the highest.
std::vector<int32_t> total_levels() {
  std::mt19937 rng(4097);
  std::uniform_int_distribution<int32_t> near(4097, 600000), far(4097, INT32_MAX);
  std::vector<int32_t> out;
  for (int32_t i = 0; i < kTotals; ++i) out.push_back(i % 2 ? near(rng) : far(rng));
  return out;
}
const std::vector<int32_t> kTotalLevels = total_levels();

void BM_Totals(benchutil::State& state, double m) {
  benchmark::DoNotOptimize(TOTAL_EXP_TO_LEVEL(INT32_MAX, m));  // the curve, kept
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t level : kTotalLevels) sum += TOTAL_EXP_TO_LEVEL(level, m);
    benchmark::DoNotOptimize(sum);
  }
}

// 1000 totals of the first 64 levels of factor 0.2, level by level.
void BM_PlainTotals64(benchutil::State& state) {
  const double m = 0.2;
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t k = 0; k < kTotals; ++k) {
      int64_t e = 30, total = 0;
      for (int32_t i = 0; i < 64; ++i) {
        if (i > 0) {
          const double x = std::nearbyint(static_cast<double>(e) * (m + 1) + 5);
          e = std::min<int64_t>(static_cast<int64_t>(x), 1000000);
        }
        total += e;
      }
      benchmark::DoNotOptimize(total);
      sum += total;
    }
    benchmark::DoNotOptimize(sum);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  gamedata_game.gen[genLevelCap] = INT32_MAX;
  gamedata_game.gen[genMaxLevel] = INT32_MAX;

  bench.add("BM_PlainLevels", BM_PlainLevels);
  bench.add("BM_PlainTotals64", BM_PlainTotals64);
  for (const Factor& f : kFactors) {
    const std::string award = std::string("BM_Award/") + f.name, cold = std::string("BM_AwardCold/") + f.name,
                      totals = std::string("BM_Totals/") + f.name;
    const double m = f.m;
    bench.add(award, [m](benchutil::State& s) { BM_Award(s, m, false); });
    bench.add(cold, [m](benchutil::State& s) { BM_Award(s, m, true); });
    bench.add(totals, [m](benchutil::State& s) { BM_Totals(s, m); });
    bench.ratio(std::string("award of 2^31-1, factor ") + f.name + " / 1000 plain levels", award, "BM_PlainLevels");
    bench.ratio(std::string("award, curve found afresh, factor ") + f.name + " / 1000 plain levels", cold,
                "BM_PlainLevels");
    bench.ratio(std::string("1000 totals above 4096, factor ") + f.name + " / 1000 plain 64-level totals", totals,
                "BM_PlainTotals64");
    bench.below(std::string("award of 2^31-1, factor ") + f.name, award, kTimeLimit);
    bench.below(std::string("award, curve found afresh, factor ") + f.name, cold, kTimeLimit);
    bench.below(std::string("1000 totals above 4096, factor ") + f.name, totals, kTimeLimit);
  }
  return bench.run() ? 0 : 1;
}
