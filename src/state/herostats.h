// A party hero's maximum stats from its base stats and equipment, and the
// current stats that follow them after an equipment change.
#pragma once

#include "state/gamestate.h"

#include <cstdint>

// The summed stat bonuses (item words 54-65) of party slot's five equipment
// slots. All zero for a slot outside 0-40.
void HERO_TOTAL_EQUIPMENT_BONUSES(int32_t slot, HeroStats& bonuses);
// max = base + bonuses, cut to the cap gen(65 + i) when that is 1 or more,
// and with preference bit 43 max and cur raised to 0. Nothing else of cur.
void RECOMPUTE_HERO_MAX_STATS(int32_t slot);
// base = max - bonuses (old saves store only maxima).
void COMPUTE_HERO_BASE_STATS_FROM_MAX(int32_t slot);
// RECOMPUTE_HERO_MAX_STATS, then current HP and MP cut to their maxima and
// the ten other current stats set to their maxima.
void UPDATE_HERO_MAX_AND_CUR_STATS(int32_t slot);
