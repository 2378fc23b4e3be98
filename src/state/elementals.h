// A hero's element damage factors: its own factors merged with those of each
// equipped item by the game's merging rule (gen(genEquipResistMerge)). Battles
// fill the hero sprites from it; menus and scripts describe resistances with it.
#pragma once

#include "gamedata/attack.h"

#include <array>
#include <cstdint>
#include <span>

// Merging rules of gen(genEquipResistMerge).
inline constexpr int32_t kMergeCompatible = 0;
inline constexpr int32_t kMergeMultiplicative = 1;
inline constexpr int32_t kMergeAdditive = 2;

// result[0 .. element_count() - 1] := the merged factors of party slot 0..40;
// the elements above stay as they were. A slot outside 0..40 is reported and
// changes nothing.
void CALC_HERO_ELEMENTALS(std::array<float, maxElements>& result, int32_t party_slot);

// One element's sources (the hero's factor, then each equipment slot; NaN for
// an empty slot, skipped with every other non-finite value) merged by rule;
// a rule other than 0, 1 or 2 gives 0.0.
float EQUIP_ELEMENTAL_MERGE(std::span<const float> values, int32_t rule);
float MULTIPLICATIVE_EQUIP_ELEMENTAL_MERGING(std::span<const float> values);
float ADDITIVE_EQUIP_ELEMENTAL_MERGING(std::span<const float> values);
// Made for factors converted from the old weak / strong / absorb flags (2.0,
// 0.12, both 0.24, negative); general factors blend between those.
float AWFUL_COMPATIBLE_EQUIP_ELEMENTAL_MERGING(std::span<const float> values);
// 0 up to 0.12, rising to 1 at 0.24, falling to 0 at 1, then x - 1.
double FUZZY_STRONG_AMOUNT(double x);
