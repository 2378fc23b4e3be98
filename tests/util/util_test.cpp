/*
 * Checks the helpers from util.h against worked values: clamping and wrapping, random numbers,
 * integer pairs and rectangles, encoded relative positions, and clock comparison. Most tests loop
 * over a table of cases, with a trace message so that a failure names its case. The random tests
 * share the one generator behind RANDO(), so a test that depends on exact draws seeds it first and
 * compares it with an independent MT19937. The last test swaps the clock function for a fake and
 * has to put the default back before it ends.
 */
#include "util/util.h"

#include "support/testutil.h"
#include "util/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <set>
#include <sstream>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// An independent model of the main generator: the library's MT19937 loaded with
// the 624 words of the LCG seeding rule through its textual state, which makes
// its next draw regenerate the state, as a fresh seed does.
std::mt19937 reference_generator(uint32_t word0) {
  std::stringstream text;
  uint32_t w = word0;
  for (int i = 0; i < 624; ++i) {
    text << w << ' ';
    // Unsigned arithmetic wraps modulo 2^32, which the rule relies on: from word0 = 1 the second
    // word is 1664525 + 1013904223 = 1015568748.
    w = w * 1664525u + 1013904223u;
  }
  std::mt19937 gen;
  text >> gen;
  return gen;
}

// The first `count` draws of RANDO() match the reference seeded with word0.
::testing::AssertionResult draws_match(uint32_t word0, int count) {
  // The reference starts at its first draw, so the caller must have seeded RANDO() and drawn
  // nothing since; otherwise the two are out of step from draw 0.
  std::mt19937 ref = reference_generator(word0);
  for (int i = 0; i < count; ++i) {
    // Dividing a 32-bit integer by 2^32 is exact in a double, so the values can be compared with
    // != and no tolerance.
    double expected = ref() / 4294967296.0;
    double got = RANDO();
    if (got != expected)
      return ::testing::AssertionFailure() << "draw " << i << ": " << got << " != " << expected;
  }
  return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------

TEST(UtilTest, BoundLetsHiWinWhenRangeIsInverted) {
  struct Case { int32_t n, lo, hi, want; };
  // hi is tested before lo. In the inverted range 10..5, 7 is above hi and gives 5, while 3 is not
  // above hi and is then raised to lo, 10.
  for (Case c : {Case{7, 10, 5, 5}, Case{3, 10, 5, 10}, Case{12, 10, 5, 5}, Case{4, 0, 9, 4},
                 Case{-1, 0, 9, 0}, Case{10, 0, 9, 9}}) {
    SCOPED_TRACE(testing::Message() << c.n << " in " << c.lo << ".." << c.hi);
    EXPECT_EQ(BOUND(c.n, c.lo, c.hi), c.want);
    EXPECT_EQ(BOUND(int64_t{c.n}, int64_t{c.lo}, int64_t{c.hi}), c.want);
    EXPECT_EQ(BOUND(double(c.n), double(c.lo), double(c.hi)), c.want);
    // The components are bounded separately. Negating a value swaps the roles of its bounds, so y
    // is checked as -n in -hi..-lo, with the scalar BOUND supplying the expected value.
    EXPECT_EQ(BOUND(XYPair{c.n, -c.n}, XYPair{c.lo, -c.hi}, XYPair{c.hi, -c.lo}),
              (XYPair{c.want, BOUND(-c.n, -c.hi, -c.lo)}));
    // An inverted range contains nothing, hence the extra lo <= hi; in a proper range a value is
    // inside exactly when BOUND leaves it alone.
    EXPECT_EQ(IN_BOUND(c.n, c.lo, c.hi), c.n == c.want && c.lo <= c.hi);
  }
  // NaN fails every ordered comparison and ends up at the upper bound. Had it come through
  // unchanged, this would fail, since NaN equals nothing.
  EXPECT_EQ(BOUND(kNaN, 0.0, 1.0), 1.0);
}

TEST(UtilTest, LargeAndSmallKeepTheFirstWhenEqual) {
  EXPECT_EQ(LARGE(3, 9), 9);
  EXPECT_EQ(SMALL(int64_t{-3}, int64_t{-9}), -9);
  // -0.0 == 0.0, so only the sign bit can show which of the two equal arguments came back.
  EXPECT_TRUE(std::signbit(LARGE(-0.0, 0.0)));
  EXPECT_FALSE(std::signbit(SMALL(0.0, -0.0)));
  // Pairs are compared component by component, so the result can mix both arguments: x from the
  // second, y from the first.
  EXPECT_EQ(LARGE(XYPair{1, 8}, XYPair{4, 2}), (XYPair{4, 8}));
  EXPECT_EQ(SMALL(XYPair{1, 8}, XYPair{4, 2}), (XYPair{1, 2}));
}

TEST(UtilTest, ClampValueLogsOnlyAChange) {
  LogWatch tail;
  int32_t v = 15;
  CLAMP_VALUE(v, 0, 10, "speed");
  EXPECT_EQ(v, 10);
  int32_t w = 5;
  CLAMP_VALUE(w, 0, 10, "unchanged");
  EXPECT_EQ(w, 5);
  int32_t u = 5;
  CLAMP_VALUE(u, 10, 3, "inverted");  // raised to 10, then lowered to 3
  EXPECT_EQ(u, 3);
  std::string log = tail.text();
  EXPECT_NE(log.find("Clamped invalid speed value 15 to 10"), std::string::npos) << log;
  // The message gives the starting value and the final one, 5 and 3, not the 10 reached in
  // between.
  EXPECT_NE(log.find("Clamped invalid inverted value 5 to 3"), std::string::npos) << log;
  EXPECT_EQ(log.find("unchanged"), std::string::npos) << log;
}

TEST(UtilTest, LoopvarWrapsByAnyAmount) {
  struct Case { int32_t v, min, max, step, want; };
  constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
  // The result is min plus the non-negative remainder of (v - min + step) by the range size. For
  // -2 in -3..4 with step 100: offset 1 + 100 = 101, 101 mod 8 = 5, and -3 + 5 = 2.
  for (Case c : {Case{3, 0, 3, 1, 0}, Case{0, 0, 3, -1, 3}, Case{0, 0, 3, -9, 3},
                 Case{2, 0, 3, 9, 3}, Case{5, 5, 5, 7, 5}, Case{-2, -3, 4, 100, 2},
                 Case{20, 0, 3, 0, 0},              // outside the range to start with
                 Case{kMax, kMin, kMax, 1, kMin},   // the whole 32-bit range
                 Case{kMin, kMin, kMax, -1, kMax}, Case{0, kMin, kMax, kMin, kMin},
                 Case{kMax, 0, kMax, kMax, kMax - 1},
                 Case{7, 5, 3, 1, 7}}) {            // empty range: unchanged
    SCOPED_TRACE(testing::Message() << c.v << " " << c.min << ".." << c.max << " step " << c.step);
    int32_t v = c.v;
    LOOPVAR(v, c.min, c.max, c.step);
    EXPECT_EQ(v, c.want);
    // The 64-bit form must agree with the 32-bit one, including where the 32-bit sum would
    // overflow.
    int64_t v64 = c.v;
    LOOPVAR(v64, c.min, c.max, c.step);
    EXPECT_EQ(v64, c.want);
  }
  int64_t big = INT64_MAX;
  // This range holds 2^64 values, a size that does not fit in 64 bits, so it can't be handled by
  // an ordinary remainder.
  LOOPVAR(big, INT64_MIN, INT64_MAX, int64_t{1});
  EXPECT_EQ(big, INT64_MIN);
  big = INT64_MIN;
  // INT64_MIN twice is -2^64, a full turn of the range, which lands on 0.
  LOOPVAR(big, INT64_MIN, INT64_MAX, INT64_MIN);
  EXPECT_EQ(big, 0);
  big = 10;
  // 10 - 11 is one below the minimum and so wraps to the maximum, 2^40.
  LOOPVAR(big, int64_t{0}, int64_t{1} << 40, -int64_t{11});
  EXPECT_EQ(big, int64_t{1} << 40);
}

TEST(UtilTest, FuzzyThreshold) {
  struct Case { double value, low, high, want; };
  // The result is (value - low) / (high - low), limited to 0..1. With low above high the ramp
  // falls: 7 between 10 and 0 gives -3 / -10 = 0.3. With equal limits it becomes a step that is 1
  // only above the limit, which avoids 0 / 0.
  for (Case c : {Case{7, 10, 0, 0.3}, Case{5, 5, 5, 0}, Case{6, 5, 5, 1}, Case{4, 5, 5, 0},
                 Case{2, 0, 10, 0.2}, Case{-1, 0, 10, 0}, Case{11, 0, 10, 1}, Case{0, 0, 10, 0},
                 Case{10, 0, 10, 1}, Case{-1, 10, 0, 1}, Case{11, 10, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.value << " between " << c.low << " and " << c.high);
    EXPECT_DOUBLE_EQ(FUZZYTHRESHOLD(c.value, c.low, c.high), c.want);
  }
}

TEST(UtilTest, FloatClassificationAndBits) {
  EXPECT_TRUE(ISNAN(kNaN));
  // The float and double forms are both exercised, since a float argument may select a different
  // overload.
  EXPECT_TRUE(ISNAN(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_FALSE(ISNAN(kInf));
  EXPECT_TRUE(ISFINITE(std::numeric_limits<double>::max()));
  EXPECT_TRUE(ISFINITE(-std::numeric_limits<float>::max()));
  EXPECT_FALSE(ISFINITE(kInf));
  EXPECT_FALSE(ISFINITE(-kInf));
  EXPECT_FALSE(ISFINITE(kNaN));
  EXPECT_FALSE(ISFINITE(std::numeric_limits<float>::infinity()));
  EXPECT_FALSE(ISFINITE(std::numeric_limits<float>::quiet_NaN()));

  EXPECT_EQ(BITCOUNT(0), 0);
  // Bits are counted in the 32-bit two's complement pattern: -1 has them all set, INT32_MIN just
  // the sign bit.
  EXPECT_EQ(BITCOUNT(-1), 32);
  EXPECT_EQ(BITCOUNT(INT32_MIN), 1);
  EXPECT_EQ(BITCOUNT(0x0f0f), 8);
}

// ---------------------------------------------------------------------------
// Random numbers

TEST(UtilTest, RandoMatchesTheReferenceAcrossRegenerations) {
  // 3000 draws cross the regeneration after 624, 1248, 1872 and 2496 draws.
  struct Case { double seed; uint32_t word0; };
  // word0 is the low 32 bits of the seed once its fraction is dropped: -3.7 becomes -3, whose low
  // word is 0xfffffffd.
  for (Case c : {Case{0, 0}, Case{1, 1}, Case{327680, 327680}, Case{123456789, 123456789},
                 Case{-3.7, 0xfffffffdu},                  // truncated toward zero
                 Case{4294967296.0 + 5, 5},                // low 32 bits only
                 Case{1.7e18, static_cast<uint32_t>(int64_t{1700000000000000000})}}) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed);
    RESEED_PRNG(c.seed);
    EXPECT_TRUE(draws_match(c.word0, 3000));
  }
}

TEST(UtilTest, ReseedRestartsTheSequenceAndIgnoresTheFraction) {
  RESEED_PRNG(987654.25);
  std::vector<double> first;
  // 700 draws go past the 624 words of one state block, so the comparison below also covers the
  // first regeneration.
  for (int i = 0; i < 700; ++i) first.push_back(RANDO());
  RESEED_PRNG(987654.75);
  for (int i = 0; i < 700; ++i) ASSERT_EQ(RANDO(), first[i]) << "draw " << i;
  // Restarting in the middle of a state block starts over, too.
  RESEED_PRNG(987654);
  // The loop above stopped 76 draws into the second block; a reseed that kept the read position
  // would not return the first value here.
  EXPECT_EQ(RANDO(), first[0]);
}

TEST(UtilTest, UnrepresentableSeedsCountAsInt64Min) {
  // 9223372036854775808.0 is 2^63, one more than the largest int64_t, and so the smallest positive
  // double that doesn't fit.
  for (double seed : {kNaN, kInf, -kInf, 1e300, -1e300, 9223372036854775808.0}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    RESEED_PRNG(seed);
    // INT64_MIN has 32 zero bits at its low end, so these seeds give the same sequence as seed 0.
    EXPECT_TRUE(draws_match(0, 5));
  }
}

TEST(UtilTest, UnseededGeneratorStartsWithSeed327680) {
  // The statement runs in a freshly started copy of this program, whose generator
  // has never been seeded.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The comparison result becomes the exit status, because an expectation failing in the child
  // process would not be counted by the parent.
  EXPECT_EXIT(std::exit(draws_match(327680, 1000) ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST(UtilTest, RandintCoversZeroToNMinusOne) {
  RESEED_PRNG(42);
  std::set<int32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    int32_t r = RANDINT(7);
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 6);
    seen.insert(r);
  }
  // With the bounds asserted in the loop, seven distinct values means that each of 0 to 6 turned
  // up. The fixed seed makes this repeatable.
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_EQ(RANDINT(0), 0);
  EXPECT_EQ(RANDINT(1), 0);
  // floor(n * RANDO()) with the value a reference draw gives.
  RESEED_PRNG(42);
  // Both sides start from seed 42 and advance together, so the loop also requires RANDINT to take
  // exactly one draw per call.
  std::mt19937 ref = reference_generator(42);
  // A negative n tells floor from truncation: a draw of 0.0005 gives -0.5, which floors to -1 but
  // would truncate to 0.
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(RANDINT(-1000), static_cast<int32_t>(std::floor(-1000 * (ref() / 4294967296.0))));
}

TEST(UtilTest, RangeStaysWithinPercentOfN) {
  RESEED_PRNG(7);
  std::set<int32_t> seen;
  for (int i = 0; i < 20000; ++i) {
    // Ten percent of 100 is a = 10, and the results run from n - a to n + a - 1. The upper end,
    // 110, is left out, which makes 20 values.
    int32_t r = RANGE(100, 10);
    ASSERT_GE(r, 90);
    ASSERT_LE(r, 109);
    seen.insert(r);
  }
  EXPECT_EQ(seen.size(), 20u);  // both ends are reached
  // Zero percent gives a = 0, so n must come back exactly, even at the ends of the 32-bit range.
  for (int32_t n : {0, 1, -5, 77, INT32_MAX, INT32_MIN}) EXPECT_EQ(RANGE(n, 0), n);
  EXPECT_EQ(RANGE(4, 10), 4);  // a = 0.4 rounds to 0
  // a = 2.5 rounds to 2 (halves to even): 23..26.
  for (int i = 0; i < 2000; ++i) {
    // The interval is 25 - 2 to 25 + 2 - 1; rounding 2.5 up to 3 would allow 22 and 27 and fail
    // here.
    int32_t r = RANGE(25, 10);
    ASSERT_GE(r, 23);
    ASSERT_LE(r, 26);
  }
  // Results beyond the 32-bit range are clamped, not wrapped.
  bool clamped = false;
  for (int i = 0; i < 200; ++i) {
    // Here a equals n, so the unclamped results reach from 0 to nearly 2^32. Wrapping the upper
    // half to 32 bits would give negative numbers, which the next assertion catches.
    int32_t r = RANGE(INT32_MAX, 100);
    ASSERT_GE(r, 0);
    clamped |= r == INT32_MAX;
  }
  // Without this the loop could pass with no result ever beyond the limit, and the clamping would
  // go untested.
  EXPECT_TRUE(clamped);
}

// Finds the inverse of a modulo 2^32 by Newton's iteration. For odd a, a * a is 1 modulo 8, so a
// itself is right in its low 3 bits, and each step doubles that count; five steps exceed 32 bits.
// For a = 3 the first step gives -21, and 3 * -21 = -63 is 1 modulo 64. An even a has no inverse.
uint32_t inverse_mod_2_32(uint32_t a) {  // a odd
  uint32_t inv = a;
  for (int i = 0; i < 5; ++i) inv *= 2u - a * inv;
  return inv;
}

TEST(UtilTest, SimpleRand) {
  uint32_t state = 0;
  // The step is state * 1103515245 + 12345, modulo 2^32. The divisor is 2^32 - 1, not 2^32, so
  // that the top state maps to 1.0 itself.
  EXPECT_EQ(SIMPLE_RAND(state), 12345 / 4294967295.0);
  EXPECT_EQ(state, 12345u);
  SIMPLE_RAND(state);
  EXPECT_EQ(state, 12345u * 1103515245u + 12345u);

  // The state that steps to 2^32 - 1 gives exactly 1.0.
  uint32_t before_max = (0xffffffffu - 12345u) * inverse_mod_2_32(1103515245u);
  // before_max undoes the step: subtract the increment, then multiply by the inverse of the
  // multiplier.
  state = before_max;
  EXPECT_EQ(SIMPLE_RAND(state), 1.0);
  EXPECT_EQ(state, 0xffffffffu);

  struct Case { uint32_t start; int32_t n, want; };
  // SIMPLE_RANDINT can't simply scale SIMPLE_RAND, whose 1.0 would turn n = 10 into 10, outside
  // 0..9. Dividing by 2^32 gives 9.99..., which floors to 9; for n = -10 it gives -9.99..., which
  // floors to -10.
  for (Case c : {Case{before_max, 10, 9}, Case{before_max, -10, -10}, Case{before_max, 1, 0},
                 Case{0, 1000000, 2}, Case{before_max, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << "n " << c.n);
    state = c.start;
    EXPECT_EQ(SIMPLE_RANDINT(state, c.n), c.want);
  }
  // 12345 * 1000000 / 2^32 = 2.87: floor gives 2.
}

// ---------------------------------------------------------------------------
// XYPair, SizePair, RectType

TEST(UtilTest, XYPairArithmetic) {
  XYPair p{-7, 7};
  EXPECT_EQ((p + XYPair{1, 2}), (XYPair{-6, 9}));
  EXPECT_EQ(p - 3, (XYPair{-10, 4}));
  EXPECT_EQ((p * XYPair{2, -1}), (XYPair{-14, -7}));
  EXPECT_EQ(p / 2, (XYPair{-3, 3}));                  // truncates
  // The remainder takes the sign of the dividend, matching the truncated quotient: -3 * 2 + -1 =
  // -7.
  EXPECT_EQ(p % 2, (XYPair{-1, 1}));
  EXPECT_EQ((p / XYPair{-2, 4}), (XYPair{3, 1}));
  EXPECT_EQ((p % XYPair{-2, 4}), (XYPair{-1, 3}));
  EXPECT_EQ(-p, (XYPair{7, -7}));
  EXPECT_EQ(abs(p), (XYPair{7, 7}));
  // 32-bit wrapping
  EXPECT_EQ((XYPair{INT32_MAX, 0} + XYPair{1, 0}), (XYPair{INT32_MIN, 0}));
  // Plain int32_t division would overflow here, which is undefined in C++ and traps on some
  // processors, so the operators need their own handling of -1.
  EXPECT_EQ((XYPair{INT32_MIN, 5} / -1), (XYPair{INT32_MIN, -5}));
  EXPECT_EQ((XYPair{INT32_MIN, 5} % -1), (XYPair{0, 0}));
  // 2^31 has no 32-bit representation, so abs can return a negative component; callers can't
  // assume otherwise.
  EXPECT_EQ(abs(XYPair{INT32_MIN, 0}), (XYPair{INT32_MIN, 0}));

  // Assigning a single number sets both components.
  p = 4;
  EXPECT_EQ(p, (XYPair{4, 4}));
  p += XYPair{1, -1};
  EXPECT_EQ(p, (XYPair{5, 3}));
}

TEST(UtilTest, XYPairRoundedOperationsRoundHalvesToEven) {
  struct Case { XYPair p; double d; XYPair times, divided; };
  // A double operand rounds where an int operand truncates: 7 / 2.0 = 3.5 gives 4, though 7 / 2
  // gives 3. Halves go to the even neighbour, so 2.5 gives 2 and 1.5 also gives 2.
  for (Case c : {Case{{5, 2}, 0.5, {2, 1}, {10, 4}}, Case{{3, 5}, 0.5, {2, 2}, {6, 10}},
                 Case{{-5, 7}, 2.0, {-10, 14}, {-2, 4}}, Case{{1, -1}, 1.5, {2, -2}, {1, -1}}}) {
    SCOPED_TRACE(testing::Message() << c.p << " and " << c.d);
    EXPECT_EQ(c.p * c.d, c.times);
    EXPECT_EQ(c.p / c.d, c.divided);
  }
  EXPECT_EQ(divide_rounded(XYPair{5, 7}, XYPair{2, 2}), (XYPair{2, 4}));
  EXPECT_EQ(divide_rounded(XYPair{-9, 1}, XYPair{2, 3}), (XYPair{-4, 0}));
  // Results that don't fit (and NaN) give INT32_MIN instead of undefined behaviour.
  EXPECT_EQ((XYPair{INT32_MAX, 1} * 2.0), (XYPair{INT32_MIN, 2}));
  // The two components reach the same result by different ways: 1 / 0.0 is infinity, 0 / 0.0 is
  // NaN.
  EXPECT_EQ((XYPair{1, 0} / 0.0), (XYPair{INT32_MIN, INT32_MIN}));
}

TEST(UtilTest, XYPairComparisonsNeedBothComponents) {
  XYPair a{1, 5};
  struct Case { XYPair b; bool eq, lt, le, gt, ge; };
  // This is a partial order. Against {2, 4} none of the relations holds, and {1, 6} is <= without
  // being < or ==, so !(a < b) must not be read as a >= b.
  for (Case c : {Case{{1, 5}, true, false, true, false, true},
                 Case{{2, 6}, false, true, true, false, false},
                 Case{{2, 4}, false, false, false, false, false},
                 Case{{1, 6}, false, false, true, false, false},
                 Case{{0, 4}, false, false, false, true, true}}) {
    SCOPED_TRACE(testing::Message() << a << " against " << c.b);
    EXPECT_EQ(a == c.b, c.eq);
    EXPECT_EQ(a != c.b, !c.eq);
    EXPECT_EQ(a < c.b, c.lt);
    EXPECT_EQ(a <= c.b, c.le);
    EXPECT_EQ(a > c.b, c.gt);
    EXPECT_EQ(a >= c.b, c.ge);
  }
  // A plain number stands for a pair with that number in both components, so {3, 4} > 3 fails on
  // x.
  EXPECT_TRUE((XYPair{3, 3} == 3));
  EXPECT_TRUE((XYPair{3, 4} != 3));
  EXPECT_TRUE((XYPair{3, 4} > 2));
  EXPECT_FALSE((XYPair{3, 4} > 3));
  EXPECT_TRUE((XYPair{3, 4} >= 3));
  EXPECT_FALSE((XYPair{3, 4} < 4));
}

TEST(UtilTest, SizePairAndRectType) {
  SizePair s{320, 200};
  XYPair p = s;
  EXPECT_EQ(p, (XYPair{320, 200}));
  // Dividing a size yields a size again, with w and h, not an XYPair.
  SizePair half = s / 2;
  EXPECT_EQ(half.w, 160);
  EXPECT_EQ(half.h, 100);
  EXPECT_TRUE(s == (XYPair{320, 200}));

  EXPECT_EQ(to_string(XYPair{3, -4}), "3,-4");
  EXPECT_EQ(to_string(s), "320*200");
  EXPECT_EQ(to_string(RectType{1, -2, 3, 4}), "1,-2,w3,h4");

  RectType r{1, 2, 3, 4};
  // Adding or subtracting a pair moves the rectangle and leaves its size alone, whereas
  // multiplying by a number scales position and size together.
  EXPECT_EQ((r + XYPair{10, 20}), (RectType{11, 22, 3, 4}));
  EXPECT_EQ((r - XYPair{1, 1}), (RectType{0, 1, 3, 4}));
  EXPECT_EQ(r * 2, (RectType{2, 4, 6, 8}));
  EXPECT_TRUE(r != (RectType{1, 2, 3, 5}));
}

TEST(UtilTest, Directions) {
  struct Case { XYPair p; int32_t dominant, xdir, ydir; };
  // The larger component decides, and a tie goes to the vertical: {3, -3} is up, {4, -3} is right.
  // In the last case 2^31 beats 2^31 - 1, so it is left; a 32-bit abs would wrap and get this
  // wrong. The 9 is the fallback passed below, returned for a zero component or an unknown axis.
  for (Case c : {Case{{3, -3}, dirUp, dirRight, dirUp}, Case{{0, 0}, dirNone, 9, 9},
                 Case{{-3, 3}, dirDown, dirLeft, dirDown}, Case{{4, -3}, dirRight, dirRight, dirUp},
                 Case{{-4, 3}, dirLeft, dirLeft, dirDown}, Case{{0, -1}, dirUp, 9, dirUp},
                 Case{{INT32_MIN, INT32_MAX}, dirLeft, dirLeft, dirDown}}) {
    SCOPED_TRACE(testing::Message() << c.p);
    EXPECT_EQ(XYPAIR_TO_DIRECTION(c.p), c.dominant);
    EXPECT_EQ(XYPAIR_DIRECTION(c.p, 0, 9), c.xdir);
    EXPECT_EQ(XYPAIR_DIRECTION(c.p, 1, 9), c.ydir);
    EXPECT_EQ(XYPAIR_DIRECTION(c.p, 2, 9), 9);
  }
  for (int32_t dir : {dirUp, dirRight, dirDown, dirLeft}) {
    SCOPED_TRACE(testing::Message() << "direction " << dir);
    XYPair p{10, 20};
    XYPAIR_MOVE(p, dir, 3);
    // Moving must agree with DIRX and DIRY, and the next check turns the resulting offset back
    // into the direction it came from.
    EXPECT_EQ(p, (XYPair{10 + DIRX(dir, 3), 20 + DIRY(dir, 3)}));
    EXPECT_EQ(XYPAIR_TO_DIRECTION(p - XYPair{10, 20}), dir);
  }
  EXPECT_EQ(DIRX(dirLeft, 5), -5);
  EXPECT_EQ(DIRY(dirUp, 5), -5);
  EXPECT_EQ(DIRX(dirUp, 5), 0);
  // A number that is no direction contributes no movement.
  EXPECT_EQ(DIRY(7, 5), 0);
}

TEST(UtilTest, XYPairMoveReportsAnInvalidDirection) {
  LogWatch tail;
  XYPair p{1, 2};
  XYPAIR_MOVE(p, 4, 3);
  XYPAIR_MOVE(p, -1, 3);
  // An invalid direction is logged and the pair keeps its value.
  EXPECT_EQ(p, (XYPair{1, 2}));
  std::string log = tail.text();
  EXPECT_NE(log.find("xypair_move: invalid direction 4"), std::string::npos) << log;
  EXPECT_NE(log.find("xypair_move: invalid direction -1"), std::string::npos) << log;
}

TEST(UtilTest, Distances) {
  // The differences are 4 and -3: 4 + 3 = 7 here, and 16 + 9 = 25 for the squared distance.
  EXPECT_EQ(XYPAIR_MANHATTAN_DISTANCE(XYPair{1, 2}, XYPair{-3, 5}), 7);
  EXPECT_EQ(XYPAIR_DISTANCE_SQUARED(XYPair{1, 2}, XYPair{-3, 5}), 25);
  // 50000^2 = 2500000000 wraps in 32 bits.
  EXPECT_EQ(XYPAIR_DISTANCE_SQUARED(XYPair{0, 0}, XYPair{50000, 0}), -1794967296);
}

TEST(UtilTest, RectangleTests) {
  RectType r{};
  // The corners may come in any order; the smaller x and y become the origin. The inclusive form
  // counts the far corner as part of the rectangle, so 3 by 3 becomes 4 by 4.
  CORNERS_TO_RECT(XYPair{5, 1}, XYPair{2, 4}, r);
  EXPECT_EQ(r, (RectType{2, 1, 3, 3}));
  CORNERS_TO_RECT_INCLUSIVE(XYPair{5, 1}, XYPair{2, 4}, r);
  EXPECT_EQ(r, (RectType{2, 1, 4, 4}));

  // The right and bottom edges are exclusive: this box covers x 10 to 14 and y 20 to 49. With a
  // spacing of 10, y = 49 is 29 below the top and falls in row 2.
  RectType box{10, 20, 5, 30};
  struct PointCase { XYPair p; bool inside; int32_t row; };
  for (PointCase c : {PointCase{{10, 20}, true, 0}, PointCase{{14, 49}, true, 2},
                      PointCase{{12, 29}, true, 0}, PointCase{{12, 30}, true, 1},
                      PointCase{{15, 25}, false, -1}, PointCase{{12, 50}, false, -1},
                      PointCase{{9, 25}, false, -1}, PointCase{{12, 19}, false, -1}}) {
    SCOPED_TRACE(testing::Message() << c.p);
    EXPECT_EQ(RECT_COLLIDE_POINT(box, c.p), c.inside);
    EXPECT_EQ(RECT_COLLIDE_POINT_VERTICAL_CHUNK(box, c.p, 10), c.row);
  }
  // No wrap-around at the end of the 32-bit range.
  EXPECT_FALSE(RECT_COLLIDE_POINT((RectType{INT32_MAX - 1, 0, 10, 10}), XYPair{INT32_MIN, 5}));
  // x + w is past INT32_MAX here, so a 32-bit sum would turn negative and reject this point.
  EXPECT_TRUE(RECT_COLLIDE_POINT((RectType{INT32_MAX - 1, 0, 10, 10}), XYPair{INT32_MAX, 5}));

  LogWatch tail;
  // The point is inside the box, so the -1 comes from the zero spacing, which is reported in the
  // log instead of being used as a divisor.
  EXPECT_EQ(RECT_COLLIDE_POINT_VERTICAL_CHUNK(box, XYPair{12, 25}, 0), -1);
  EXPECT_NE(tail.text().find("divide by 0: chunk_spacing=0"), std::string::npos);

  struct RectCase { RectType a, b; bool overlap; };
  // Sharing an edge is not an overlap, since x = 10 lies just outside the first rectangle. In the
  // last case a 32-bit right edge would wrap to INT32_MIN + 4 and seem to overlap.
  for (RectCase c : {RectCase{{0, 0, 10, 10}, {10, 0, 10, 10}, false},   // touching edges
                     RectCase{{0, 0, 10, 10}, {9, 0, 10, 10}, true},
                     RectCase{{0, 0, 10, 10}, {0, 10, 10, 10}, false},
                     RectCase{{0, 0, 10, 10}, {0, 9, 10, 10}, true},
                     RectCase{{0, 0, 10, 10}, {-10, 0, 10, 10}, false},
                     RectCase{{0, 0, 10, 10}, {3, 3, 2, 2}, true},      // inside
                     RectCase{{0, 0, 10, 10}, {20, 20, 5, 5}, false},
                     RectCase{{INT32_MAX - 5, 0, 10, 10}, {INT32_MIN, 0, 10, 10}, false}}) {
    SCOPED_TRACE(testing::Message() << c.a << " and " << c.b);
    EXPECT_EQ(RECT_COLLIDE_RECT(c.a, c.b), c.overlap);
    // The answer must not depend on the order of the arguments.
    EXPECT_EQ(RECT_COLLIDE_RECT(c.b, c.a), c.overlap);
  }
}

// ---------------------------------------------------------------------------
// Encoded relative positions

TEST(UtilTest, RelposDecode) {
  struct Case { int32_t value, offset, anchor, align, clamp; };
  // A code is k * 10100000 + offset, with k from 1 to 26 and the offset within 50000 either way. k
  // % 9 is 3 * anchor + align, and k / 9 of 0, 1 or 2 selects clamp 1, 0 or 2. So 131299990 is 13
  // * 10100000 - 10: 13 = 9 + 3 + 1 gives anchor 1, align 1, clamp 0.
  for (Case c : {Case{10, 10, 0, 0, 1}, Case{-50000, -50000, 0, 0, 1}, Case{50000, 50000, 0, 0, 1},
                 Case{40400000, 0, 1, 1, 1}, Case{262600030, 30, 2, 2, 2},
                 Case{131299990, -10, 1, 1, 0}, Case{222200000, 0, 1, 1, 2},
                 Case{9 * 10100000 - 50000, -50000, 0, 0, 0},
                 Case{10050001, -49999, 0, 1, 1},
                 // Not codes: the value itself, no anchor or alignment, no clamping.
                 Case{50001, 50001, 0, 0, 1}, Case{-50001, -50001, 0, 0, 1},
                 Case{999999, 999999, 0, 0, 1}, Case{27 * 10100000, 27 * 10100000, 0, 0, 1},
                 Case{26 * 10100000 + 50001, 26 * 10100000 + 50001, 0, 0, 1},
                 Case{-10100000, -10100000, 0, 0, 1}, Case{INT32_MAX, INT32_MAX, 0, 0, 1},
                 Case{INT32_MIN, INT32_MIN, 0, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << "value " << c.value);
    // No case expects -7, so an output that was left unwritten shows up.
    int32_t offset = -7, anchor = -7, align = -7, clamp = -7;
    RELPOS_DECODE(c.value, offset, anchor, align, clamp);
    EXPECT_EQ(offset, c.offset);
    EXPECT_EQ(anchor, c.anchor);
    EXPECT_EQ(align, c.align);
    EXPECT_EQ(clamp, c.clamp);
  }
}

TEST(UtilTest, RelativePos) {
  struct Case { int32_t value, page, object, want; };
  // The position is page * anchor / 2 - object * align / 2 + offset. For 40400000 that is 160 - 25
  // + 0 = 135; for 262600030 it is 320 - 50 + 30 = 300, which clamping to 0..270 brings down to
  // 270.
  for (Case c : {Case{10, 320, 50, 10}, Case{40400000, 320, 50, 135},
                 Case{262600030, 320, 50, 270},                 // clamped to page - object
                 Case{80800000, 320, 50, 270}, Case{60600000 - 8, 320, 50, 312},
                 Case{40400000, 321, 51, 135},                   // halves truncate
                 Case{131299990, 320, 50, 125}, Case{131299990 - 200, 320, 50, 0},
                 Case{9 * 10100000 + 300, 320, 50, 270},
                 // An object larger than the page: mode 0 keeps the start edge, mode 2 the end.
                 Case{9 * 10100000 + 30, 100, 150, 0}, Case{18 * 10100000 + 30, 100, 150, -50},
                 Case{-30, 320, 50, -30}}) {                     // no clamping
    SCOPED_TRACE(testing::Message() << "value " << c.value);
    EXPECT_EQ(RELATIVE_POS(c.value, c.page, c.object), c.want);
  }
  // Each axis is worked out on its own: y is 200 - 20 + 30 = 210, clamped to 180.
  EXPECT_EQ(RELATIVE_POS(XYPair{40400000, 262600030}, XYPair{320, 200}, XYPair{50, 20}),
            (XYPair{135, 180}));
}

// ---------------------------------------------------------------------------

TEST(UtilTest, XYPairElementType) {
  const TypeTable& t = type_table_XYPair;
  EXPECT_EQ(t.element_len, 8u);
  EXPECT_STREQ(t.name, "XYPair");
  EXPECT_EQ(t.ctor, nullptr);
  EXPECT_EQ(t.dtor, nullptr);
  EXPECT_EQ(t.inequal, nullptr);
  EXPECT_EQ(t.hash, nullptr);
  EXPECT_EQ(t.tostr, nullptr);

  XYPair src{3, -4}, dest{0, 0};
  t.copyctor(&dest, &src);
  EXPECT_EQ(dest, src);
  // The copy is a separate allocation, to be released with delete_ from the same table.
  void* block = t.copy(&src);
  EXPECT_EQ(*static_cast<XYPair*>(block), src);
  EXPECT_EQ(t.compare(block, &src), 0);
  t.delete_(block);
  t.delete_(nullptr);

  // Byte-wise order of the little-endian words: 256 sorts before 1.
  XYPair a{256, 0}, b{1, 0};
  EXPECT_LT(t.compare(&a, &b), 0);
  EXPECT_GT(t.compare(&b, &a), 0);

  // The typed wrappers find the table through VectorType.
  XYPair* vec = nullptr;
  V_NEW(vec);
  V_APPEND(vec, XYPair{1, 2});
  V_APPEND(vec, XYPair{3, -4});
  EXPECT_EQ(array_type(vec), &type_table_XYPair);
  EXPECT_EQ(V_FIND(vec, XYPair{3, -4}), 1);
  EXPECT_EQ(V_FIND(vec, XYPair{-4, 3}), -1);
  // Without a tostr function an element is shown as its type name in angle brackets.
  EXPECT_EQ(V_STR(vec), "[<XYPair>, <XYPair>]");
  array_free(&vec);
}

}  // namespace

// TIMER_PAST answers as comparing with TIMER() would: close to now (where the
// coarse clock can't decide) and far from it, and with a clock set in place
// of the default one.
TEST(UtilTest, TimerPastAgreesWithTheClock) {
  for (const double offset : {-10.0, -0.05, -0.001, 0.001, 0.05, 10.0}) {
    const double before = TIMER();
    const bool past = TIMER_PAST(before + offset);
    const double after = TIMER();
    // The clock moves during the test, so false is demanded only if even the later reading is
    // still short of the target. A target 0.001 ahead may be reached in between, and then either
    // answer is accepted.
    if (after + 1e-9 < before + offset) {
      EXPECT_FALSE(past) << offset;
    }
    // A target before the first reading has already passed, whatever the delay.
    if (offset < 0) {
      EXPECT_TRUE(past) << offset;
    }
  }
  // Static storage lets the lambda below read the variable without a capture.
  static double fake_now = 0;
  clock_source.monotonic = [] { return fake_now; };
  fake_now = 1e9;  // far ahead of the real clock
  EXPECT_TRUE(TIMER_PAST(1e9 - 1));
  // A moment equal to the present has not passed; the comparison is strict.
  EXPECT_FALSE(TIMER_PAST(1e9));
  fake_now = -1e9;
  EXPECT_FALSE(TIMER_PAST(-1e9 + 1));
  EXPECT_TRUE(TIMER_PAST(-1e9 - 1));
  // The clock source is global, so leaving the fake in place would freeze time for the tests that
  // follow.
  reset_clock_source();
}
