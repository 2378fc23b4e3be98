/*
 * Builds a table with one row per source (the hero, then five equipment slots) and merges it
 * column by column, one column per element. EQUIP_ELEMENTAL_MERGE picks the formula from the
 * game's rule number. The three formulas skip non-finite values, which is how an empty slot drops
 * out of the merge.
 */
#include "state/elementals.h"

#include "gamedata/gen.h"
#include "gamedata/item.h"
#include "state/gamestate.h"
#include "util/report.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int32_t kSources = 6;  // the hero, then equipment slots 0-4

// The share of resistance of a magnitude: full at 0.24 and below, none from 1 up.
double resist_amount(double m) {
  if (m <= 0.24) return 1.0;
  if (m < 1.0) return (1.0 - m) / 0.76;
  return 0.0;
}

// How much of the element gets through: none at 0, full from 0.12 up.
double presence_amount(double m) {
  if (m <= 0.0) return 0.0;
  if (m < 0.12) return m / 0.12;
  return 1.0;
}

}  // namespace

// Halfway up the rise 0.18 gives 0.5, halfway down the fall 0.62 gives 0.5, and 2.0 gives 1.0.
double FUZZY_STRONG_AMOUNT(double x) {
  if (x <= 0.12) return 0.0;
  if (x <= 0.24) return (x - 0.12) / 0.12;
  if (x <= 1.0) return (1.0 - x) / 0.76;
  return x - 1.0;
}

float MULTIPLICATIVE_EQUIP_ELEMENTAL_MERGING(std::span<const float> values) {
  double product = 1.0;
  bool negative = false;
  for (float v : values) {
    if (!std::isfinite(v)) continue;
    // The sign is kept apart from the product so that two negative factors don't cancel out: -1.0
    // and -0.5 give -0.5.
    if (v < 0) negative = true;
    product *= std::fabs(static_cast<double>(v));
  }
  return static_cast<float>(negative ? -product : product);
}

float ADDITIVE_EQUIP_ELEMENTAL_MERGING(std::span<const float> values) {
  // Each factor adds its distance from 1.0: 1.5 and 2.0 give 1 + 0.5 + 1 = 2.5, while 1.5 and 0.5
  // cancel to 1.0.
  double sum = 1.0;
  for (float v : values)
    if (std::isfinite(v)) sum += static_cast<double>(v) - 1.0;
  return static_cast<float>(sum);
}

float AWFUL_COMPATIBLE_EQUIP_ELEMENTAL_MERGING(std::span<const float> values) {
  double resist = -1.0, weak = -1.0, presence = 1.0, sign = 1.0;
  for (float v : values) {
    if (!std::isfinite(v)) continue;
    const double m = std::fabs(static_cast<double>(v));
    if (v < 0) sign = -1.0;
    // Resistance and weakness keep the strongest source instead of stacking, so two factors of
    // 0.12 still give 0.12. Presence multiplies, so a single 0 makes the whole result 0.
    resist = std::max(resist, resist_amount(m));
    weak = std::max(weak, FUZZY_STRONG_AMOUNT(m));
    presence *= presence_amount(m);
  }
  // Full resistance scales by 0.12 and full weakness by 2. Factors 2.0 and 0.12 have both, giving
  // 0.12 * 2 = 0.24; a lone 1.0 has neither and stays 1.0.
  return static_cast<float>(sign * (resist * 0.12 - resist + 1.0) * (weak * 2.0 - weak + 1.0) * presence);
}

float EQUIP_ELEMENTAL_MERGE(std::span<const float> values, int32_t rule) {
  switch (rule) {
    case kMergeCompatible: return AWFUL_COMPATIBLE_EQUIP_ELEMENTAL_MERGING(values);
    case kMergeMultiplicative: return MULTIPLICATIVE_EQUIP_ELEMENTAL_MERGING(values);
    case kMergeAdditive: return ADDITIVE_EQUIP_ELEMENTAL_MERGING(values);
    default: return 0.0f;
  }
}

void CALC_HERO_ELEMENTALS(std::array<float, maxElements>& result, int32_t party_slot) {
  if (party_slot < 0 || party_slot >= kPartySlots) {
    showbug("CALC_HERO_ELEMENTALS: bad party slot " + std::to_string(party_slot));
    return;
  }
  const HeroState& hero = GAMESTATE.party[party_slot];
  const int32_t count = element_count();
  constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();
  // Left uninitialised: just the first count columns are sure to be filled, and the merge below
  // reads no others.
  std::array<std::array<float, maxElements>, kSources> table;
  for (int32_t i = 0; i < count; ++i) table[0][i] = hero.elementals[i];
  std::vector<float> item_factors;
  for (int32_t e = 0; e < kSources - 1; ++e) {
    std::array<float, maxElements>& row = table[e + 1];
    const int32_t item = hero.equip[e].id;
    if (item < 0) {
      row.fill(kNoValue);
      continue;
    }
    LOADITEMELEMENTALS(item, item_factors);
    // An element the item has no factor for counts as 1.0, which leaves the other sources' result
    // unchanged under all three rules.
    for (int32_t i = 0; i < count; ++i) row[i] = i < static_cast<int32_t>(item_factors.size()) ? item_factors[i] : 1.0f;
  }
  const int32_t rule = gamedata_game.gen[genEquipResistMerge];
  std::array<float, kSources> column;
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t r = 0; r < kSources; ++r) column[r] = table[r][i];
    result[i] = EQUIP_ELEMENTAL_MERGE(column, rule);
  }
}
