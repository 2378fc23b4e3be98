// A game whose new-game script builds a HUD out of slices of every kind a
// script can make or load, animates part of it and frees part of it again:
// - a slice collection (slicetree_0_1.reld: a box-style rectangle holding a
//   layout of three coloured squares and a label) at the top left;
// - a walkabout sprite that moves from the left to a target in kHudMoveTicks;
// - a second walkabout sprite that dissolves ("Sink into Ground") over
//   kHudDissolveTicks, and is freed once the dissolve has ended;
// - a wrapping text slice, 100 pixels wide;
// - a scroll slice with bars over a larger rectangle, scrolled to an ellipse
//   near the rectangle's far corner;
// - a grid of 2 x 4 walkabout sprites with its cell lines shown;
// - a line, a select slice showing the second of its two children and a
//   panel split 30:70 between two rectangles that fill their parts.
// After the dissolve and the move have ended it waits kHudPauseTicks, then
// frees the grid and the scroll slice.
#pragma once

#include "support/gamebuilder.h"

#include <cstdint>

inline constexpr int32_t kHudMoveTicks = 20;
inline constexpr int32_t kHudDissolveTicks = 15;
inline constexpr int32_t kHudPauseTicks = 20;
// The mover's start and target (screen pixels; the script layer covers the screen).
inline constexpr int32_t kHudMoverStartX = 10, kHudMoverTargetX = 150, kHudMoverY = 150;
inline constexpr const char* kHudText = "Slices from scripts: this line wraps inside its text slice";

GameBuilder slice_hud_game();
