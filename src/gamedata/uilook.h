// The UI colour table and box styles every screen draws with, and colour
// codes: one integer naming a master-palette index or a UI colour role.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int32_t kUiColors = 54;   // roles 0..53
inline constexpr int32_t kBoxStyles = 15;  // styles 0..14

struct BoxLookEntry {
  int32_t edgecol;  // master-palette index of the edge line
  int32_t bgcol;    // master-palette index of the background
  int32_t border;   // 0 none (plain edge line); n >= 1 box-border sprite n - 1
};

using UiColorTable = std::array<int32_t, kUiColors>;
using BoxStyleTable = std::array<BoxLookEntry, kBoxStyles>;

// Master-palette index of each UI colour role; all 0 until defaults are set.
extern UiColorTable uilook;
// The game's box styles; all 0 until defaults are set.
extern BoxStyleTable boxlook;

// Zeroes both tables (the state at program start).
void reset_uilook();

// code 0..255 is that index; -1..-54 is uilook(-1 - code). With flash, the
// "(Flash)" roles (4, 6, 20, 28, 30, 32, 34, 36) give the role below them on
// even ticks. Any other code logs "Invalid slice color <code>" and gives 0.
int32_t COLORINDEX(int32_t code, bool flash = false);
// The lowest code COLORINDEX accepts.
inline constexpr int32_t LOWCOLORCODE() { return -54; }
