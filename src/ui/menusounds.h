// The menu sounds every game screen plays: the accept, cancel and cursor
// sounds of the general data, and the cursor sound of a navigation key.
#pragma once

#include <cstdint>

// slot_value is sound effect + 1 (a general-data sound slot); 0 is silent.
// Stops that effect and plays it once at full volume.
void MENUSOUND(int32_t slot_value);
// Plays the cursor sound when deckey or inckey, or Page Up, Page Down,
// Home or End, is newly pressed.
void USEMENUSOUNDS(int32_t deckey = -2, int32_t inckey = -3);
