#include "gamedata/levels.h"

#include "gamedata/gen.h"
#include "util/util.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

// Rounded halves to even; results beyond int32 (a huge level or multiplier)
// stop at its ends, NaN gives 0.
int32_t round_to_int32(double x) {
  x = std::nearbyint(x);
  if (!(x == x)) return 0;
  if (x >= 2147483647.0) return 2147483647;
  if (x <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(x);
}

constexpr int32_t kMaxExpPerLevel = 1000000;

// The experience of the level after one that needed e.
int32_t next_level_exp(int32_t e, double m) {
  e = round_to_int32(e * (m + 1) + 5);
  return e > kMaxExpPerLevel ? kMaxExpPerLevel : e;
}

}  // namespace

// The operations run in the order written: a different grouping changes the
// last bit, and every caller must agree to the point.
int32_t ATLEVEL(int32_t level, int32_t lo, int32_t hi) {
  if (level < 0) return 0;
  const double L = level;
  double x = L / 50;
  x = x + 0.8;
  x = L * x;
  x = x * ((static_cast<double>(hi) - lo) / 275.222);
  x = x + lo;
  x = x + 0.1;
  return round_to_int32(x);
}

namespace {

// The amounts of levels 1, 2, ... (30, then next_level_exp of the one before)
// depend only on the amount before, so they run into a cycle: the cap as a
// fixed point, or a loop for a negative factor (-3 gives 1000000, -1999995,
// 1000000, ...). Where it starts (mu, the 0-based index of the level past 1)
// and its length, by Brent's method, in one pass over the curve.
struct ExpCycle {
  int64_t mu = 0, length = 1;
};

ExpCycle find_exp_cycle(double m) {
  ExpCycle c;
  int64_t power = 1;
  int32_t tortoise = 30, hare = next_level_exp(30, m);
  while (tortoise != hare) {
    if (power == c.length) {
      tortoise = hare;
      power *= 2;
      c.length = 0;
    }
    hare = next_level_exp(hare, m);
    ++c.length;
  }
  tortoise = hare = 30;
  for (int64_t i = 0; i < c.length; ++i) hare = next_level_exp(hare, m);
  while (tortoise != hare) {
    tortoise = next_level_exp(tortoise, m);
    hare = next_level_exp(hare, m);
    ++c.mu;
  }
  return c;
}

// Levels this far are stepped through directly; past them the cycle counts.
constexpr int64_t kDirectLevels = 4096;

}  // namespace

int32_t EXPTOLEVEL(int64_t level, double m) {
  if (level == 0) return 0;
  int64_t index = level - 1;  // steps after level 1's 30
  if (index > kDirectLevels) {
    const ExpCycle c = find_exp_cycle(m);
    if (index >= c.mu) index = c.mu + (index - c.mu) % c.length;
  }
  int32_t e = 30;
  for (int64_t i = 0; i < index; ++i) e = next_level_exp(e, m);
  return e;
}

// The total saturates at the ends of the integers.
int32_t TOTAL_EXP_TO_LEVEL(int32_t level, double m) {
  if (level <= 0) return 0;
  const auto saturate = [](__int128 v) {
    return static_cast<int32_t>(std::clamp<__int128>(v, INT32_MIN, INT32_MAX));
  };
  int64_t direct = level;
  ExpCycle c;
  if (level > kDirectLevels) {
    c = find_exp_cycle(m);
    direct = std::min<int64_t>(level, c.mu + c.length);
  }
  // Levels 1..direct one by one, remembering the sum of one turn of the cycle.
  __int128 total = 0, cycle_sum = 0;
  int32_t e = 30;
  for (int64_t i = 0; i < direct; ++i) {
    if (i > 0) e = next_level_exp(e, m);
    total += e;
    if (i >= c.mu) cycle_sum += e;
  }
  if (direct == level) return saturate(total);
  // The rest: whole turns of the cycle, then the start of one more.
  const int64_t rest = level - direct;
  total += cycle_sum * (rest / c.length);
  e = next_level_exp(e, m);  // the cycle's first amount again
  for (int64_t i = 0; i < rest % c.length; ++i) {
    total += e;
    e = next_level_exp(e, m);
  }
  return saturate(total);
}

int32_t CURRENT_MAX_LEVEL() { return SMALL(gamedata_game.gen[genLevelCap], gen[genMaxLevel]); }
