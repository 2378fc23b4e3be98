// The status screen's words for a hero's elemental resistances: one line per
// element that isn't plain (immune, absorbing, strong or weak), in the game's
// own wording, and the summary of all of them.
#pragma once

#include <cstdint>
#include <string>

// The line for one element from the hero's damage multiplier for it; "" when
// the multiplier is exactly 1. The chosen text's "$E", "$D", "$X", "$R" and
// "$A" are replaced in that order (name, m, m - 1, 1 - m, -m as percentages).
std::string HERO_ELEMENTAL_RESIST_MSG(const std::string& element_name, float multiplier);
// The header and a line feed (when the header isn't empty), then each
// element's line followed by a line feed; only the no-effects text when no
// element has a line. Party slot 0..40.
std::string GET_ELEMENTAL_INFO_TEXT(int32_t slot);
