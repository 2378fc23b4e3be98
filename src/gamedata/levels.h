// How heroes grow: stat curves between level 0 and level 99, the experience
// each level-up needs, and the level cap now in force.
#pragma once

#include <cstdint>

// The stat at level from its level-0 (lo) and level-99 (hi) values; 0 below level 0.
int32_t ATLEVEL(int32_t level, int32_t lo, int32_t hi);
// The experience from level - 1 to level: 0 for level 0, 30 for level 1 (and
// any negative level), then each level round(previous * (m + 1) + 5), at most
// 1000000. 64-bit, so the level after the highest int32 one has its amount.
int32_t EXPTOLEVEL(int64_t level, double m);
// The experience from level 0 to level: EXPTOLEVEL(n, m) summed over n = 1
// to level; 0 for level 0 or less.
int32_t TOTAL_EXP_TO_LEVEL(int32_t level, double m);
// The smaller of gen(genLevelCap) and gen(genMaxLevel).
int32_t CURRENT_MAX_LEVEL();
