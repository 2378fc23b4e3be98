// Progress messages of the data upgrade: every one is logged with "rpgfix:"
// in front, optionally printed on a plain scrolling text console drawn
// straight into the current video page, and timed with "time-upgrade".
#pragma once

#include <cstdint>
#include <string>

// ---- Message state (UPGRADE sets all five on entry) -------------------------------
// upgrade_messages, upgrade_console_started, upgrade_start_time,
// upgrade_last_message_time and upgrade_wasted_time, in the folder's records.

// Logs "rpgfix:" + s; with upgrade_messages shows it on the console (titled
// "Auto-updating game" on the first message); with time_upgrade logs the time
// since the previous message ("...done in <ms>ms") and counts its own time as wasted.
void UPGRADE_MESSAGE(const std::string& s);

// ---- The console ---------------------------------------------------------------
// Pixels; lines are 8 apart; drawn on the page vpage in font 0.
struct ConsoleState {
  int32_t x = 0;       // where the next text starts
  int32_t y = 0;       // top of the current line
  int32_t top = 0;     // first row of the region
  int32_t h = 200;     // height of the region
  int32_t c = 0;       // background colour (master-palette index)
  int32_t margin = 4;
  bool operator==(const ConsoleState&) const = default;
};
// console_state is in the folder's records.

// Clears the region between top rows and bottom rows of the page to UI colour 0.
void CONSOLE_RESET(int32_t top, int32_t bottom);
// Starts a new line unless the current one is empty, then appends s.
void CONSOLE_SHOW_MESSAGE(const std::string& s);
// Draws s after the current text, wrapping before it when it doesn't fit and
// scrolling the region up 16 rows near its bottom; presents the page unless s
// (trimmed) ends in "," and didn't wrap.
void CONSOLE_APPEND_MESSAGE(const std::string& s);

// value with at most `decimals` decimal places, trailing zeros and a bare point
// dropped, a 0 before the point: 0.5, 12, 3.142 (the ".#" and ".###" forms).
std::string format_upgrade_seconds(double value, int32_t decimals);

#include "gamedata/gamedatarecords.h"
