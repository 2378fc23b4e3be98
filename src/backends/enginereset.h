// One procedure that puts the engine library's shared state, and the base
// library's under it, back to its start values; the game layer's reset calls it.
#pragma once

#include "formats/basereset.h"

// Game scope empties the caches that hold a game's graphics (sprites, tile
// animation; the 16-colour palettes are read again from the default graphics),
// forgets its blending choice and unloads its sound effects; process scope also empties the palettes and
// closes recordings, replays, pages, audio and backends and puts every hook back.
void reset_engine_state(ResetScope scope);
