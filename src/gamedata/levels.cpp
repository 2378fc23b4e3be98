#include "gamedata/levels.h"

#include "gamedata/gen.h"
#include "util/util.h"

#include <cmath>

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

int32_t EXPTOLEVEL(int32_t level, double m) {
  if (level == 0) return 0;
  int32_t e = 30;
  for (int32_t i = 2; i <= level; ++i) {
    e = round_to_int32(e * (m + 1) + 5);
    if (e > 1000000) e = 1000000;
  }
  return e;
}

int32_t CURRENT_MAX_LEVEL() { return SMALL(gen[genLevelCap], gen[genMaxLevel]); }
