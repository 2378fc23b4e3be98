// Text entry with a gamepad: the grid of characters with DEL and DONE, moved
// over with the directions of an ArrowSet, and the arrowsets themselves, read
// from the game's gamepad settings.
#pragma once

#include "formats/reload.h"

#include <cstdint>
#include <string>

// Engine scancodes; 0 assigns no key.
struct ArrowSet {
  int32_t up = 72;
  int32_t right = 77;
  int32_t down = 80;
  int32_t left = 75;
  int32_t confirm = 28;   // Enter
  int32_t confirm2 = 57;  // Space
  int32_t confirm3 = 29;  // Ctrl
  int32_t cancel = 1;     // Esc
  int32_t cancel2 = 119;  // Alt
};

// The 91 characters in grid order, 13 columns by 7 rows.
extern const char kVirtualKeyboardChars[];

ArrowSet DEFAULT_ARROWSET();
// Directions from "UP", "RIGHT", "DOWN", "LEFT" (default when absent);
// confirm from "A", cancel from "B" and cancel2 from "X" (0 when absent), the
// defaults (logged) when no confirm or no cancel is left.
ArrowSet ARROWSET_FROM_RELOAD(RELOAD::Node* node);
// player 0: general.reld's "gamepad"; 1..3: "/multiplayer_gamepads/player[n]";
// the defaults (logged) when there is no such node.
ArrowSet ARROWSET_FOR_MULTIPLAYER_GAMEPAD(int32_t player);

// Newly pressed; a field of 0 never is.
bool KEYVAL_ARROWSET_UP(const ArrowSet& a);
bool KEYVAL_ARROWSET_RIGHT(const ArrowSet& a);
bool KEYVAL_ARROWSET_DOWN(const ArrowSet& a);
bool KEYVAL_ARROWSET_LEFT(const ArrowSet& a);
bool KEYVAL_ARROWSET_CONFIRM(const ArrowSet& a);
bool KEYVAL_ARROWSET_CANCEL(const ArrowSet& a);

// Modal; the typed text when DONE is chosen or the program is asked to quit.
// maxlen -1 is no limit. player -1 uses the default arrowset, 0..3 that
// player's gamepad.
std::string GAMEPAD_VIRTUAL_KEYBOARD(const std::string& text, int32_t maxlen, int32_t player);
std::string GAMEPAD_VIRTUAL_KEYBOARD(const ArrowSet& arrows, const std::string& text, int32_t maxlen);
