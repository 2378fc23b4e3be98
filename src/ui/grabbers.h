// Value grabbers: per-tick editors that change a menu row's value in place
// (numbers by step keys, the wheel and typed digits; percentages typed as
// text; flags and bits toggled; strings extended by typing), and the grid
// index helpers. Call once per tick after SETKEYS; none draws anything.
#pragma once

#include "input/keys.h"
#include "ui/uirecords.h"
#include "util/util.h"

#include <cstdint>
#include <string>
#include <vector>

struct MenuState;

// int_clipboard and percent_clipboard (ui/uirecords.h): the last values
// copied with the copy chord, pasted by the paste chord.

// less, more: key codes, 0 for none. scrollwheel 0 ignores the wheel, 1 reads
// it, 2 reads it only while the right button is held. Typed digits saturate
// at the type's limits before the value is bounded into min..max. Result: with
// return_input whether an edit key acted, else whether n changed. Without
// autoclamp an out-of-range n is left alone until it is edited.
bool INTGRABBER(int64_t& n, int64_t min, int64_t max, int32_t less = CC_LEFT, int32_t more = CC_RIGHT,
                bool return_input = false, bool use_clipboard = true, bool autoclamp = true,
                int32_t scrollwheel = 2);
bool INTGRABBER(int32_t& n, int32_t min, int32_t max, int32_t less = CC_LEFT, int32_t more = CC_RIGHT,
                bool return_input = false, bool use_clipboard = true, bool autoclamp = true,
                int32_t scrollwheel = 2);
// n is 0 for none, else value + 1.
bool ZINTGRABBER(int32_t& n, int32_t min, int32_t max, int32_t less = CC_LEFT, int32_t more = CC_RIGHT);
// n is a code: 0 nothing, c > 0 the value min + c - 1, c < 0 the value
// negmin + c + 1 (counting from negmin towards negmax; no negative codes when
// negmin is 1).
bool XINTGRABBER(int32_t& n, int32_t min, int32_t max, int32_t negmin, int32_t negmax, int32_t less = CC_LEFT,
                 int32_t more = CC_RIGHT);
// Steps n through min..max with wrapping; no typing, no mouse.
bool KEYGRABBER(int32_t& n, int32_t min, int32_t max, int32_t less = CC_LEFT, int32_t more = CC_RIGHT);
// One tick of editing the general-data setting at path (gamedata/general.h)
// in a menu row: INTGRABBER within the path's limits, Left and Right
// stepping; stores and answers true when it changed.
bool GEN_INTGRABBER(const std::string& path);

// value is a fraction (1.0 = 100%); text is what the row shows, kept across
// ticks by the caller ("" to have it made from value). True when the value
// changed by more than the shown precision (or, with return_if_text_changed,
// when the text changed).
bool PERCENT_GRABBER(double& value, std::string& text, double min, double max, int32_t sigdigits = 4,
                     bool return_if_text_changed = false);
bool PERCENT_GRABBER(float& value, std::string& text, double min, double max, int32_t sigdigits = 4,
                     bool return_if_text_changed = false);
// The text typed so far when var is the variable a PERCENT_GRABBER is
// editing (and no menu move has reset it); else false.
bool PERCENT_PENDING_TEXT(const void* var, std::string& text);
// _FORMAT_PERCENT, or the text typed so far while PERCENT_GRABBER is editing
// this very variable.
std::string FORMAT_PERCENT(const double& value, int32_t digits);
std::string FORMAT_PERCENT(const float& value, int32_t digits);

// Left, right, or ENTER_SPACE_CLICK on the row.
bool TOGGLE_ITEM(MenuState& state);
// b is a stored truth value (0 or -1); anything else is logged and becomes -1.
bool BOOLGRABBER(int32_t& b, MenuState& state);
bool BITGRABBER(int32_t& bits, int32_t mask, MenuState& state);
// 16 bits per element, READBIT/SETBIT addressing.
bool BITSETGRABBER(std::vector<int32_t>& bits, int32_t wordnum, int32_t bitnum, MenuState& state);
// Backspace (Ctrl/Alt+Backspace a word) and typed text, at most maxlen characters.
bool STRGRABBER(std::string& s, int32_t maxlen);

// Cell index of pos in a width x height grid, bounded into the grid.
int32_t INT_FROM_XY(XYPair pos, int32_t width, int32_t height);
// Column and row of index n wrapped into the grid; (0, 0) for an empty grid.
XYPair XY_FROM_INT(int32_t n, int32_t width, int32_t height);
