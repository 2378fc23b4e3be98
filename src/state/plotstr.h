// The string registers scripts pass text through: 100 plot strings, ids 0..99,
// which map mode shows on screen when their bit 0 is set. The registers
// (`plotstr`) are a field of state_game (state/staterecords.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct PlotString {
  std::string str;    // any bytes, 0 included
  int32_t x = 0;      // screen position, pixels
  int32_t y = 0;
  int32_t col = -1;   // text colour: -1 UI colour 13, else a palette index
  int32_t bgcol = 0;  // background palette index
  int32_t bits = 0;   // 1 shown on the map, 2 plain font; bits 2..15 for scripts only
  bool operator==(const PlotString&) const = default;
};

inline constexpr int32_t kPlotStrings = 100;

// Every register "" at (0, 0), colour -1, background 0, bits 0.
void RESET_PLOTSTRINGS();

// The one bound on the strings scripts build (kMaxStringLength bytes): true
// when a string may become length bytes long; otherwise reported (level 5,
// naming the running command) and the caller leaves its string as it was.
bool SCRIPT_STRING_FITS(int64_t length);

#include "state/staterecords.h"  // plotstr: needs the types above
