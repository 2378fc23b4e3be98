// What the party, hero and item command families share: party slot
// arguments and the records they name, script flags, the tag refreshes after
// party and inventory changes, and element factors as script percentages.
#pragma once

#include "state/gamestate.h"

#include <cstdint>

// slot forced into 0..40 without a message.
int32_t clamp_party_slot(int32_t slot);
// The record of party slot 0..40; callers check or clamp the slot first.
HeroState& party_hero(int32_t slot);

// A script's flag argument: any non-zero value is true (passed on as -1).
constexpr bool script_flag(int32_t v) { return v != 0; }

// EVALHEROTAGS, then TAG_UPDATES(true).
void refresh_hero_tags();
// EVALITEMTAGS, then TAG_UPDATES(true).
void refresh_item_tags();

// An element factor (1.0 normal damage) from a script's percentage: percent x
// 0.01 rounded to a 32-bit float. Any percentage is accepted.
float factor_from_percent(int32_t percent);
// The percentage of a factor: factor x 100 as a 32-bit float, rounded to the
// nearest integer with halves to even; INT32_MIN for a value that is not a
// number or lies outside the 32-bit range.
int32_t percent_from_factor(float factor);
