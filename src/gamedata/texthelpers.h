// Text helpers shared by every screen: backslash escapes of string-list files,
// characters the game's font can't show, markup tags, number, price and
// duration texts, cutting a text to a pixel width, script trigger numbers and
// argument checks, and the plain wrapped text box.
#pragma once

#include "util/util.h"

#include <cstdint>
#include <string>
#include <string_view>

// Installs SECONDS2STR as the pacing layer's duration formatter.
void INSTALL_TEXT_HELPER_HOOKS();

// ---- Characters the font can show ---------------------------------------------------
// A Latin-1 font (current_font_type() == 1) shows 32-126 and
// 161-255, any other 32-126.

// Escapes "\\", "\n", "\r", "\t" and "\" + three decimal digits (000-255).
// Tabs in the text go to the next stop of 4 columns. Bad escapes are shown
// (VISIBLE_DEBUG, naming context); characters the font can't show are logged,
// and shown once when show_warnings, which a held cancel key clears.
std::string DECODE_BACKSLASH_CODES(std::string_view text, std::string_view context, bool& show_warnings);
// The escapes DECODE_BACKSLASH_CODES reads, for every control character and
// every character the font can't show.
std::string ESCAPE_NONPRINTABLE_ASCII(std::string_view text);
// Drops control characters and those the font can't show.
std::string REMOVE_NONPRINTABLE_ASCII(std::string_view text);
// Drops the punctuation that can't stand in an identifier (and spaces unless
// allow_spaces), then what the font can't show.
std::string SANITIZE_SCRIPT_IDENTIFIER(std::string_view text, bool allow_spaces);

// ---- Markup --------------------------------------------------------------------------
// Colour -1 in HILITE and TICKLITE is UI colour 3 or 4 ("Selected",
// "Selected (Flash)"), alternating each tick.

std::string HILITE(std::string_view text, int32_t colour = -1);
// "${K<colour>}" alone for an empty text, else wrapped: text then "${K-1}".
std::string FGTAG(int32_t colour, std::string_view text = "");
std::string BGTAG(int32_t colour, std::string_view text = "");
// The text with BGTAG in the colour that data (an int32_t) holds.
std::string _HIGHLIGHT_TEXT(const std::string& text, const void* data);
// Every second stretch between backquotes in colour; the backquotes go.
std::string TICKLITE(std::string_view text, int32_t colour = -1);

// ---- Numbers, prices, durations ---------------------------------------------------------

// value with about sig significant digits: at least one integer digit, never
// more than sig decimals, trailing zeros dropped; "%.<sig>g" for large values
// and for zero.
std::string FORMAT_FLOAT(double value, int32_t sig);
// FORMAT_FLOAT(value * 100, digits) + "%" (FORMAT_PERCENT of ui/grabbers.h shows
// the text being typed instead while a grabber edits the value).
std::string _FORMAT_PERCENT(double value, int32_t digits);
// The price format (global string 330) with every "#" replaced by amount.
std::string _PRICE_STRING(std::string_view amount);
std::string PRICE_STRING(int32_t amount);
// "OFF" for n < 0, else "ON".
std::string ONOROFF(int32_t n);
// %s %S %m %M %h %H %% of seconds; "%" and any other character gives that character.
std::string SECONDS2STR(int32_t seconds, const std::string& format);

// ---- Cutting to a width -----------------------------------------------------------------

// text when it fits width pixels; else its longest beginning that fits (room
// left for "..." when ellipsis), then "${K-1}${KB-1}${F-1}" when withtags, then "...".
std::string TEXT_LEFT(const std::string& text, int32_t width, bool ellipsis = false, bool withtags = true,
                      int32_t font = 0);
// The mirror: keeps the end, after "..." and (withtags) the markup of the cut beginning.
std::string TEXT_RIGHT(const std::string& text, int32_t width, bool ellipsis = false, bool withtags = true,
                       int32_t font = 0);

// ---- Scripts --------------------------------------------------------------------------------

// The script a trigger number (16384 + i) runs now; any other number is a
// script id as it stands. A trigger without a script gives 0, reported when
// show_error.
int32_t DECODETRIGGER(int32_t trigger, bool show_error = true);
// n within lo..hi; otherwise REPORTERR "invalid <name> <n>" and false.
bool BOUND_ARG(int32_t n, int32_t lo, int32_t hi, std::string_view name, const char* context, int32_t errlvl);

// ---- The plain text box -----------------------------------------------------------------------

// Wrapped text (font 1, markup on) in a box of style 2 on page at the y
// position code ypos (at least 6), centred; full width (width, default the
// smaller of page width - 20 and 450) unless shrink. Colour -1: UI colour 13.
// Returns the y just below the box.
int32_t BASIC_TEXTBOX(const std::string& text, int32_t colour, int32_t page, int32_t ypos, int32_t width = -1,
                      bool shrink = false, bool suppress_borders = false);
