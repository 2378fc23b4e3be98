// The 256-colour browser: a 16 x 16 grid of the master palette from which the
// user picks a colour with the keyboard or the mouse.
#pragma once

#include <cstdint>

// Modal; the chosen colour, or start_colour when cancelled. The keyboard
// cursor starts on start_colour (wrapped into 0..255).
int32_t COLOR_BROWSER_256(int32_t start_colour = 0);
