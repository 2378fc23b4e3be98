#include "gamedata/levels.h"

#include "gamedata/gen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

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

TEST(LevelsTest, CurrentMaxLevel) {
  reset_gen();
  gamedata_game.gen[genLevelCap] = 50;
  gen[genMaxLevel] = 99;
  EXPECT_EQ(CURRENT_MAX_LEVEL(), 50);
  gen[genLevelCap] = 120;
  EXPECT_EQ(CURRENT_MAX_LEVEL(), 99);
  reset_gen();
}

}  // namespace
