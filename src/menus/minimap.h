// The minimap screen: the whole current map shrunk to fit the page, centred
// in a box, with the leader's spot flashing until a key or button is pressed.
#pragma once

#include <cstdint>

// Runs the screen modally; (x, y) is the leader's position in map pixels.
// With shrinking method gen(221) 0 the pages are 32-bit while it shows; on
// leaving they go back to the game's depth (gen(235)).
void MINIMAP(int32_t x, int32_t y);

// Test seam: when set, MINIMAP hands it the position instead of running.
extern void (*minimap_seam)(int32_t x, int32_t y);
