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

int32_t EXPTOLEVEL(int64_t level, double m) {
  if (level == 0) return 0;
  int32_t e = 30;
  // An amount that repeats (the cap) repeats for every later level.
  for (int64_t i = 2; i <= level; ++i) {
    const int32_t next = next_level_exp(e, m);
    if (next == e) break;
    e = next;
  }
  return e;
}

// One pass over the levels; once the amount repeats (the cap) the rest is a
// product. The total saturates at the ends of the integers.
int32_t TOTAL_EXP_TO_LEVEL(int32_t level, double m) {
  int64_t total = 0;
  int32_t e = 30;
  for (int64_t n = 1; n <= level; ++n) {
    if (n > 1) e = next_level_exp(e, m);
    if (next_level_exp(e, m) == e) {
      total += (level - n + 1) * e;
      break;
    }
    total += e;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

int32_t CURRENT_MAX_LEVEL() { return SMALL(gen[genLevelCap], gen[genMaxLevel]); }
