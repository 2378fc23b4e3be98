/*
 * Reads single map settings and suspend bits out of the globals without changing them.
 */
#include "state/gameglobals.h"

#include "gamedata/gen.h"
#include "util/strings.h"

int32_t gmap_word(size_t index) { return index < state_game.gmap.size() ? state_game.gmap[index] : 0; }

bool gen_suspend_bit(int32_t bit) { return READBIT(&gamedata_game.gen[genSuspendBits], 1, 0, bit) != 0; }
