#include "gamedata/levels.h"

#include "gamedata/gen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

TEST(LevelsTest, StatCurve) {
  struct Case { int32_t level, lo, hi, want; };
  const Case cases[] = {
      {0, 10, 500, 10},  {1, 10, 500, 12},   {10, 10, 500, 28},  {50, 10, 500, 170}, {98, 10, 500, 492},
      {99, 10, 500, 500}, {100, 10, 500, 509}, {-1, 10, 500, 0},  {-2147483647 - 1, 10, 500, 0},
      {99, 0, 999, 999},  {50, 999, 0, 672}, {99, -50, 50, 50},
      {25, 100, 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " lo " << c.lo << " hi " << c.hi);
    EXPECT_EQ(ATLEVEL(c.level, c.lo, c.hi), c.want);
  }
  // A level far past 99 stops at the end of the integers instead of overflowing.
  EXPECT_EQ(ATLEVEL(2147483647, 0, 32767), 2147483647);
}

TEST(LevelsTest, ExperienceToLevel) {
  const int32_t want[] = {0, 30, 41, 54, 70, 89};
  for (int32_t level = 0; level <= 5; ++level) {
    SCOPED_TRACE(level);
    EXPECT_EQ(EXPTOLEVEL(level, 0.2), want[level]);
  }
  EXPECT_EQ(EXPTOLEVEL(10, 0.2), 258);
  EXPECT_LT(EXPTOLEVEL(54, 0.2), 1000000);
  EXPECT_EQ(EXPTOLEVEL(55, 0.2), 1000000);
  EXPECT_EQ(EXPTOLEVEL(99, 0.2), 1000000);
  EXPECT_EQ(EXPTOLEVEL(-3, 0.2), 30);
  EXPECT_EQ(EXPTOLEVEL(3, 0.0), 40);  // 30, 35, 40
  // Halves round to even: 30 * 1.25 + 5 = 42.5.
  EXPECT_EQ(EXPTOLEVEL(2, 0.25), 42);
  // A wild multiplier from a damaged definition stays an integer.
  EXPECT_EQ(EXPTOLEVEL(2, -1e12), -2147483647 - 1);
}

TEST(LevelsTest, TotalExperienceToLevel) {
  struct Case { int32_t level; double m; int32_t want; };
  const Case cases[] = {
      {0, 0.2, 0},   {-5, 0.2, 0},  {-2147483647 - 1, 0.2, 0},
      {1, 0.2, 30},  {1, 0.0, 30},  {1, 7.5, 30},  {1, -1e12, 30},
      {2, 0.2, 71},  {5, 0.2, 284}, {3, 0.0, 105},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " m " << c.m);
    EXPECT_EQ(TOTAL_EXP_TO_LEVEL(c.level, c.m), c.want);
  }
  // The sum of the single levels, across the cap and up to where it no longer fits.
  for (double m : {0.2, 0.0, -0.5}) {
    int64_t sum = 0;
    for (int32_t level = 1; level <= 2300; ++level) {
      sum += EXPTOLEVEL(level, m);
      if (level % 50 != 0 && level > 60) continue;
      SCOPED_TRACE(testing::Message() << "level " << level << " m " << m);
      EXPECT_EQ(TOTAL_EXP_TO_LEVEL(level, m), std::min<int64_t>(sum, 2147483647));
    }
  }
  // The last level ends, both for the total and for the single level.
  EXPECT_EQ(TOTAL_EXP_TO_LEVEL(2147483647, 0.2), 2147483647);
  EXPECT_EQ(TOTAL_EXP_TO_LEVEL(2147483647, -1.0), 2147483647);  // 30, then 5 a level
  EXPECT_EQ(EXPTOLEVEL(2147483647, 0.2), 1000000);
  EXPECT_EQ(EXPTOLEVEL(2147483647, -0.5), 10);
}

// A negative factor makes the amounts run into a loop instead of the cap:
// -3 gives 30, -55, 115, ... up to 1000000, then 1000000, -1999995 for ever.
// Far levels take the loop's place in it, and their totals its sums.
TEST(LevelsTest, ExperienceCurvesThatLoopEndAndAgreeWithTheRecurrence) {
  const auto next = [](int64_t e, double m) {
    double x = std::nearbyint(static_cast<double>(e) * (m + 1) + 5);
    x = std::clamp(x, -2147483648.0, 2147483647.0);
    return std::min<int64_t>(static_cast<int64_t>(x), 1000000);
  };
  for (double m : {-3.0, -2.0, -1.5, -0.99, 0.2, 1e-4}) {
    int64_t e = 30, sum = 0;
    for (int32_t level = 1; level <= 30000; ++level) {
      if (level > 1) e = next(e, m);
      sum += e;
      if (level % 997 != 0 && (level < 4090 || level > 4110)) continue;
      SCOPED_TRACE(testing::Message() << "level " << level << " m " << m);
      EXPECT_EQ(EXPTOLEVEL(level, m), e);
      EXPECT_EQ(TOTAL_EXP_TO_LEVEL(level, m), std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
    }
  }
  EXPECT_EQ(EXPTOLEVEL(2147483647, -3.0), 1000000);
  EXPECT_EQ(EXPTOLEVEL(2147483646, -3.0), -1999995);
  EXPECT_EQ(TOTAL_EXP_TO_LEVEL(2147483647, -3.0), -2147483647 - 1);
  EXPECT_EQ(EXPTOLEVEL(2147483647, -2.0), 30);  // 30, -25, 30, ...
  // 30 + 5 a pair of levels: level 200000001 holds 100000000 pairs.
  EXPECT_EQ(TOTAL_EXP_TO_LEVEL(200000001, -2.0), 500000030);
}

// ---- The fast curve and climb against the rule stepped level by level ---------

// One level's amount from the one before: round(e * (m + 1) + 5), halves to
// even, at most 1000000; NaN reads as 0 and values past int32 as its ends.
int64_t plain_next(int64_t e, double m) {
  const double r = std::nearbyint(static_cast<double>(e) * (m + 1) + 5);
  int64_t v = 0;
  if (std::isnan(r)) v = 0;
  else if (r >= 2147483647.0) v = INT32_MAX;
  else if (r <= -2147483648.0) v = INT32_MIN;
  else v = static_cast<int64_t>(r);
  return std::min<int64_t>(v, 1000000);
}

// A factor's curve walked level by level from level 1's 30, with running
// totals, past its first repeated amount and at least kMinWalk levels. Each
// amount follows from the one before alone, so from the first level whose
// amount comes again the curve repeats, which gives the levels past the walk.
struct PlainCurve {
  static constexpr int64_t kMinWalk = 100000;
  std::vector<int64_t> amount{0};  // amount[n] of level n >= 1
  std::vector<int64_t> total{0};   // total[n] = amount[1] + ... + amount[n]
  int64_t loop_from = 0, loop_length = 0;

  explicit PlainCurve(double m) {
    std::unordered_map<int64_t, int64_t> seen;  // amount -> the first level with it
    int64_t e = 30;
    for (int64_t n = 1; loop_length == 0 || n <= kMinWalk; ++n) {
      if (n > 1) e = plain_next(e, m);
      if (loop_length == 0) {
        const auto [at, fresh] = seen.emplace(e, n);
        if (!fresh) {
          loop_from = at->second;
          loop_length = n - at->second;
        }
      }
      amount.push_back(e);
      total.push_back(total.back() + e);
    }
  }
  int64_t walked() const { return static_cast<int64_t>(amount.size()) - 1; }
  // The level of the walk with the same amount.
  int64_t in_walk(int64_t level) const {
    return level <= walked() ? level : loop_from + (level - loop_from) % loop_length;
  }
  // The amount of any level: 0 for level 0, 30 below it.
  int64_t at(int64_t level) const {
    if (level == 0) return 0;
    if (level < 0) return 30;
    return amount[static_cast<size_t>(in_walk(level))];
  }
  __int128 sum(int64_t level) const {
    if (level <= 0) return 0;
    if (level <= walked()) return total[static_cast<size_t>(level)];
    const int64_t turns = (level - loop_from) / loop_length;
    const int64_t rest = in_walk(level);
    const __int128 turn =
        total[static_cast<size_t>(loop_from + loop_length - 1)] - total[static_cast<size_t>(loop_from - 1)];
    return __int128{total[static_cast<size_t>(rest)]} + turn * turns;
  }
};

int32_t saturated(__int128 v) { return static_cast<int32_t>(std::clamp<__int128>(v, INT32_MIN, INT32_MAX)); }

// The factors that froze the old climb or search, ones at the edges of the
// doubles, and random ones from a fixed seed.
std::vector<double> curve_factors() {
  std::vector<double> out = {-1,   -2,   0,    1e-9, -1e-9, -1e-5, -3,   std::nan(""), -INFINITY, 0.2,
                             INFINITY, -4.5e-6, -1e-7, 1e300, -1e300, -0.0, 1.0,  -0.5, -1.5,      -2.5,
                             5e-324, -1.0000001, -1.9999,
                             // Cycles whose turn starts below 0 but costs 5: -20, 25 and -1, 6.
                             -1.9801917130661391, -1.9216173646575048};
  std::mt19937_64 rng(0x5eed1e7e15);
  for (int32_t i = 0; i < 15; ++i) {
    std::uniform_real_distribution<double> unit(0, 1);
    switch (i % 5) {
      case 0: out.push_back(-3 + 5 * unit(rng)); break;
      case 4: out.push_back(-2 + 0.1 * unit(rng)); break;
      case 1: out.push_back(std::pow(10.0, -9 * unit(rng))); break;
      case 2: out.push_back(-std::pow(10.0, -9 * unit(rng))); break;
      default: {
        const uint64_t bits = rng();
        double m;
        std::memcpy(&m, &bits, sizeof m);
        out.push_back(m);
      }
    }
  }
  return out;
}

std::string factor_name(double m) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", m);
  return text;
}

TEST(LevelsTest, FastCurveAgreesWithTheCurveSteppedLevelByLevel) {
  std::mt19937_64 rng(20261229);
  for (double m : curve_factors()) {
    SCOPED_TRACE("factor " + factor_name(m));
    const PlainCurve plain(m);
    std::vector<int64_t> levels = {INT32_MIN, -1, 0, 1, 2, 3, 63, 64, 65, 66, 127, 128, 129, 4095, 4096, 4097,
                                   plain.loop_from - 1, plain.loop_from, plain.loop_from + 1,
                                   plain.loop_from + plain.loop_length, plain.walked(), plain.walked() + 1,
                                   INT32_MAX - 1, INT32_MAX};
    std::uniform_int_distribution<int64_t> in_walk(1, plain.walked()), far(plain.walked(), INT32_MAX);
    for (int32_t i = 0; i < 300; ++i) levels.push_back(in_walk(rng));
    for (int32_t i = 0; i < 100; ++i) levels.push_back(far(rng));
    for (int64_t level : levels) {
      if (level < INT32_MIN || level > INT32_MAX) continue;
      SCOPED_TRACE(testing::Message() << "level " << level);
      ASSERT_EQ(EXPTOLEVEL(level, m), plain.at(level));
      ASSERT_EQ(TOTAL_EXP_TO_LEVEL(static_cast<int32_t>(level), m), saturated(plain.sum(level)));
    }
    EXPECT_EQ(EXPTOLEVEL(int64_t{INT32_MAX} + 1, m), plain.at(int64_t{INT32_MAX} + 1));
  }
}

// The level-up loop as the rule has it: while exp >= exp_next, exp - exp_next
// (held at the int32 top), one level more, the next level's amount; at the
// highest level exp is 0 and it stops.
LevelClimb plain_climb(int32_t lev, int32_t exp, int32_t exp_next, int32_t highest, const PlainCurve& curve) {
  LevelClimb out{.lev = lev, .exp = exp, .exp_next = exp_next};
  while (out.exp >= out.exp_next) {
    out.exp = static_cast<int32_t>(std::clamp<int64_t>(int64_t{out.exp} - out.exp_next, INT32_MIN, INT32_MAX));
    ++out.lev;
    ++out.levels;
    out.exp_next = static_cast<int32_t>(curve.at(int64_t{out.lev} + 1));
    if (out.lev >= highest) {
      out.exp = 0;
      break;
    }
  }
  return out;
}

TEST(LevelsTest, FastClimbAgreesWithTheLoopSteppedLevelByLevel) {
  std::mt19937_64 rng(1229);
  const auto pick = [&](std::initializer_list<int64_t> choices) {
    return *(choices.begin() + std::uniform_int_distribution<size_t>(0, choices.size() - 1)(rng));
  };
  const auto between = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
  for (double m : curve_factors()) {
    SCOPED_TRACE("factor " + factor_name(m));
    const PlainCurve curve(m);
    struct Case {
      int64_t lev, exp, exp_next, highest;
    };
    // Where the loop starts with exp at the top, which a turn starting below
    // 0 can't raise further: a few levels at once.
    std::vector<Case> cases;
    for (int64_t lev = curve.loop_from - 1; lev < curve.loop_from + 3; ++lev)
      for (int64_t exp_next : {int64_t{0}, int64_t{-20}, curve.at(lev + 1)})
        for (int64_t span : {3, 1000}) cases.push_back({lev, INT32_MAX, exp_next, lev + span});
    for (int32_t i = 0; i < 100; ++i) {
      const int64_t lev = pick({INT32_MIN, between(INT32_MIN, INT32_MIN + 5000), between(-5000, -1), 0, 1, 2,
                                between(63, 65), between(4095, 4097), curve.loop_from + between(-3, 3),
                                between(0, curve.walked()), between(0, INT32_MAX - 1),
                                between(INT32_MAX - 5000, INT32_MAX - 1)});
      const int64_t exp = pick({between(-100, 100), between(0, 1000000), between(0, INT32_MAX), INT32_MAX,
                                INT32_MIN, between(INT32_MIN, -1)});
      const int64_t exp_next = i % 4 == 0 ? pick({0, -5, 1000000, between(INT32_MIN, INT32_MAX)}) : curve.at(lev + 1);
      // Spans the plain loop gets through: mostly short, now and then half a
      // million levels, or ending where a block of 64 levels does.
      const int64_t to_block = 64 - ((lev % 64) + 64) % 64 + 64 * between(0, 8);
      const int64_t span =
          i % 25 == 0 ? between(1, 1 << 19) : pick({1, 2, between(1, 100), between(1, 5000), to_block});
      const int64_t highest = i % 10 == 0 ? lev - between(0, 3) : std::min<int64_t>(lev + span, INT32_MAX);
      cases.push_back({lev, exp, exp_next, highest});
    }
    for (const auto& [lev, exp, exp_next, highest] : cases) {
      if (lev < INT32_MIN || exp_next < INT32_MIN || exp_next > INT32_MAX || highest < INT32_MIN ||
          highest > INT32_MAX)
        continue;
      const auto lev32 = static_cast<int32_t>(lev), exp32 = static_cast<int32_t>(exp),
                 next32 = static_cast<int32_t>(exp_next), high32 = static_cast<int32_t>(highest);
      SCOPED_TRACE(testing::Message() << "lev " << lev << " exp " << exp << " exp_next " << exp_next
                                      << " highest " << highest);
      const LevelClimb want = plain_climb(lev32, exp32, next32, high32, curve);
      const LevelClimb got = climb_levels(lev32, exp32, next32, high32, m);
      ASSERT_EQ(got.lev, want.lev);
      ASSERT_EQ(got.exp, want.exp);
      ASSERT_EQ(got.exp_next, want.exp_next);
      ASSERT_EQ(got.levels, want.levels);
      if (got.free_levels) {
        EXPECT_EQ(got.lev, high32);
      }
    }
  }
}

// Factor -1.98019... repeats -20, 25 from level 10. With exp at the top a
// turn that starts on the -20 can't raise it, so it costs 25, not 5; the
// level-by-level loop (858993452 levels, too long for the comparison above)
// ends with 22 left from either start.
TEST(LevelsTest, AClimbCountsWhatATurnLosesAtTheTop) {
  for (int32_t lev : {10, 11}) {
    SCOPED_TRACE(lev);
    const LevelClimb c = climb_levels(lev, INT32_MAX, 0, INT32_MAX, -1.9801917130661391);
    EXPECT_EQ(c.lev, 858993462);
    EXPECT_EQ(c.exp, 22);
    EXPECT_EQ(c.exp_next, 25);
    EXPECT_EQ(c.levels, 858993462 - lev);
    EXPECT_FALSE(c.free_levels);
  }
}

TEST(LevelsTest, CurrentMaxLevel) {
  reset_gen();
  gamedata_game.gen[genLevelCap] = 50;
  gamedata_game.gen[genMaxLevel] = 99;
  EXPECT_EQ(CURRENT_MAX_LEVEL(), 50);
  gamedata_game.gen[genLevelCap] = 120;
  EXPECT_EQ(CURRENT_MAX_LEVEL(), 99);
  reset_gen();
}

}  // namespace
