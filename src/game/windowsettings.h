// The game's display wishes turned into backend calls: page depth,
// resolution, window zoom relative to the desktop, full-screen choice and its
// sharing along a chain of games, and the default TV safe-zone margin.
#pragma once

#include "game/shellrecords.h"

#include <cstdint>

struct Slice;

// fullscreen_toggled_by_user (game/shellrecords.h): the user switched between
// full-screen and windowed during this run (a backend event or the in-game
// menu). That flag, or the backend's own note that it switched for the user.
bool FULLSCREEN_TOGGLED_THIS_RUN();
// Clears both.
void forget_fullscreen_toggle();

// Applies gen's colour depth (235), resolution (194, 195), window size
// (208, or 209 under the editor), full-screen wish (210) and full-screen
// independence (213), with the configuration's "gfx.fullscreen" winning over
// 210. A resolution below 10 in either axis applies the depth alone. The
// argument is unused (callers pass 0).
void APPLY_GAME_WINDOW_SETTINGS(int32_t unused = 0);
// The integer zoom (at least 1) that makes the game's resolution fill about
// fraction of the desktop without leaving it (20 pixels kept free below); 2
// when the desktop size is unknown.
int32_t AUTOMATIC_SCALE_FACTOR(double fraction);
// The TV safe-zone margin in percent: 8 on a game console, else 0.
int32_t DEFAULT_MARGIN();
// "console_options/safe_margin" of general.reld when present, else DEFAULT_MARGIN.
int32_t DEFAULT_MARGIN_FOR_GAME();
