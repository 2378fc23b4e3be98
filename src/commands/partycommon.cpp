/*
 * Converts script slot numbers and percentages to the game's values, and runs the hero or item tag
 * evaluation before TAG_UPDATES.
 */
#include "commands/partycommon.h"

#include "state/autotags.h"
#include "state/tags.h"
#include "util/util.h"

#include <cmath>
#include <limits>

int32_t clamp_party_slot(int32_t slot) { return BOUND(slot, 0, kPartySlots - 1); }

HeroState& party_hero(int32_t slot) { return GAMESTATE.party[static_cast<size_t>(slot)]; }

void refresh_hero_tags() {
  EVALHEROTAGS();
  TAG_UPDATES(true);
}

void refresh_item_tags() {
  EVALITEMTAGS();
  TAG_UPDATES(true);
}

float factor_from_percent(int32_t percent) { return static_cast<float>(percent * 0.01); }

int32_t percent_from_factor(float factor) {
  const float scaled = factor * 100.0f;
  const double r = std::nearbyint(static_cast<double>(scaled));
  // Written as a negated range test because NaN fails both comparisons and must not reach the
  // cast.
  if (!(r >= -2147483648.0 && r < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}
