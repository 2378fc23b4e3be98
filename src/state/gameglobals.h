// Helpers over the running game's globals: the current map's settings and
// the suspend bits. The globals themselves (the game being played, the map's
// settings, the inventory and money, the NPC definition pools, what the
// command-line options asked for) are fields of state/staterecords.h's
// records, reached by their old names.
#pragma once

#include "os/workingdir.h"  // game_data_cache_key, once declared here
#include "state/staterecords.h"

#include <cstddef>
#include <cstdint>

// Setting index of the current map; 0 past the end of gmap.
int32_t gmap_word(size_t index);
// Whether bit of gen(44), the suspend bits, is set.
bool gen_suspend_bit(int32_t bit);
