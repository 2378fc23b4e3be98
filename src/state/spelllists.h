// Questions about the party's spell lists.
#pragma once

#include <cstdint>

// The entries of spell list `list` (0-3) of party slot `hero` that hold a
// spell; 0 for a slot or list out of range.
int32_t COUNT_AVAILABLE_SPELLS(int32_t hero, int32_t list);
