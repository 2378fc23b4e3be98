// Walkabout animation timing: how many ticks each of a walker's two frames per
// direction lasts, and which frame a walk-toggle counter ("wtog") shows.
#pragma once

#include <cstdint>

// Ticks per walkabout frame, at least 1: the game's own setting when it has
// one, else about 110 ms at the game's tick length.
int32_t WTOG_TICKS();
// 0 or 1; counters above MAX_WTOG still give 1.
int32_t WTOG_TO_FRAME(int32_t wtog);
// The largest counter value; owners wrap their counter to 0 after it.
int32_t MAX_WTOG();
