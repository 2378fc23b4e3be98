// How heroes grow: stat curves between level 0 and level 99, the experience
// each level-up needs, and the level cap now in force.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

// The stat at level from its level-0 (lo) and level-99 (hi) values; 0 below level 0.
int32_t ATLEVEL(int32_t level, int32_t lo, int32_t hi);
// The experience from level - 1 to level: 0 for level 0, 30 for level 1 (and
// any negative level), then each level round(previous * (m + 1) + 5), at most
// 1000000. 64-bit, so the level after the highest int32 one has its amount.
int32_t EXPTOLEVEL(int64_t level, double m);
// The experience from level 0 to level: EXPTOLEVEL(n, m) summed over n = 1
// to level, saturating at the int32 ends; 0 for level 0 or less.
int32_t TOTAL_EXP_TO_LEVEL(int32_t level, double m);
// The smaller of gen(genLevelCap) and gen(genMaxLevel).
int32_t CURRENT_MAX_LEVEL();

// The level-up loop of an experience award, from a hero at lev holding exp
// (already raised by the award) whose next level needs exp_next: while
// exp >= exp_next, exp -= exp_next (saturating at the int32 top), lev + 1,
// exp_next = EXPTOLEVEL(lev + 1, m); reaching highest sets exp to 0 and ends
// it. Its time doesn't grow with the levels passed.
struct LevelClimb {
  int32_t lev = 0, exp = 0, exp_next = 0;
  int64_t levels = 0;         // levels passed, up to 2^32 - 1
  bool free_levels = false;   // highest was reached through levels that
                              // cost 0 or less over a turn of the curve
  int64_t free_from = 0;      // then the first level of that turn
};
LevelClimb climb_levels(int32_t lev, int32_t exp, int32_t exp_next, int32_t highest, double m);

// The level curves of the factors used last, each found once (gamedata_run).
struct ExpCurve;
struct ExpCurveCache {
  std::array<std::shared_ptr<const ExpCurve>, 16> kept;
  int32_t next = 0;  // the entry a new curve replaces
  bool operator==(const ExpCurveCache&) const = default;
};
