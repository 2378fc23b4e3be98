// A game for the live-preview link end to end: a field the hero walks along
// until a wall stops him, and an each-step script that reports every step by
// calling noop a fixed number of times. Two variants of it stand for the game
// before and after the author changes it in the editor.
#pragma once

#include "support/gamebuilder.h"

#include "util/util.h"

#include <cstdint>
#include <string>

// Map 0, 16 x 10 open grass; Wren starts on kPreviewStart (no title box). Every
// tile of column wall_x has a wall on its right side. The default each-step
// script (script 1, "step") calls noop noops_per_step times.
GameBuilder live_preview_game(int32_t wall_x, int32_t noops_per_step);
inline constexpr XYPair kPreviewStart{2, 5};

// The lumps the editor rewrites between the variants: map 0's walls and the
// compiled-script archive.
inline constexpr const char* kPreviewWallLump = "demo.p00";
inline constexpr const char* kPreviewScriptLump = "demo.wrp";
