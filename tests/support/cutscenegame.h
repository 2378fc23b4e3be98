// A game whose new-game script plays a cut-scene with the script control
// commands: the player suspended, a text box shown and waited for, a tag set
// that shows an NPC, a wait of 10 ticks, a teleport to map 1, a plot string
// shown, a wait for any key, then game over.
#pragma once

#include "support/gamebuilder.h"

#include <cstdint>

// The NPC that the tag shows stands on map 0 at this tile; the plot string
// shows at this screen position on map 1.
inline constexpr int32_t kCutsceneNpcX = 8, kCutsceneNpcY = 4;
inline constexpr int32_t kCutscenePlotX = 20, kCutscenePlotY = 30;
inline constexpr const char* kCutscenePlotText = "Map one";

GameBuilder cutscene_game();
