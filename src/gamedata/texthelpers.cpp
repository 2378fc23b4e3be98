/*
 * Builds, trims and draws the strings that screens show: escapes, colour tags, number and duration
 * texts, pieces cut to a pixel width and a wrapped box. The string functions go byte by byte or
 * through the text layer and return a new string. Results also depend on shared state: the current
 * font decides which bytes count as printable, and dowait_parity picks the flashing colour. Tags
 * made here are plain text until a measuring or drawing call reads them as markup, which is why
 * the cutting functions have to repair them. The pacing layer reaches SECONDS2STR through the hook
 * set here.
 */
#include "gamedata/texthelpers.h"

#include "gamedata/boxes.h"
#include "gamedata/names.h"
#include "gamedata/scripttables.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "os/debug.h"
#include "text/font.h"
#include "text/markup.h"
#include "text/text.h"
#include "util/strings.h"
#include "util/vector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// ---- Characters ----

bool latin1_font() { return current_font_type() == 1; }

// Above the control characters and not in the font.
bool unprintable_high(unsigned char c, bool latin1) { return c >= 127 && (!latin1 || c <= 160); }

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string context_prefix(std::string_view context) { return std::string(context) + " "; }

// "${K<colour>}" or the flashing selection colour.
int32_t flash_colour(int32_t colour) {
  // Parity is read when the string is built, so text must be rebuilt each tick to flash; a stored
  // result keeps one colour.
  return colour == -1 ? drawing_hooks.uilook(dowait_parity == 0 ? 3 : 4) : colour;
}

std::string colour_tag(std::string_view kind, int32_t colour, std::string_view text) {
  std::string tag = "${" + std::string(kind) + std::to_string(colour) + "}";
  // Without text there is nothing to close, so the colour stays on for whatever the caller
  // appends.
  if (text.empty()) return tag;
  return tag + std::string(text) + "${" + std::string(kind) + "-1}";
}

XYPair page_size(int32_t page) {
  // A page number out of range or an empty page slot falls back to the screen resolution, so
  // callers can always lay out against some size.
  if (page >= 0 && page < static_cast<int32_t>(vpages.size()) && vpages[page]) {
    return {vpages[page]->w, vpages[page]->h};
  }
  return GET_RESOLUTION();
}

// Two digits, a 0 in front of 0-9.
std::string two_digits(int32_t n) { return (n >= 0 && n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

namespace {

// The 0-based index of the character of the unwrapped text under pixel x; the
// text's length for a point past its end.
int32_t char_at_x(const std::string& text, int32_t x, int32_t font, bool withtags) {
  // No wrap limit keeps the text on one line, so y 0 hits it and x alone picks the character.
  return FIND_POINT_IN_TEXT({x, 0}, text, kNoLimit, {0, 0}, font, withtags, false).charnum;
}

}  // namespace

void INSTALL_TEXT_HELPER_HOOKS() { pacing_hooks.SECONDS2STR = &SECONDS2STR; }

// ---- Characters the font can show ----

std::string DECODE_BACKSLASH_CODES(std::string_view text, std::string_view context, bool& show_warnings) {
  const bool latin1 = latin1_font();
  std::string out;
  bool found_nonprintable = false;
  int32_t mode = 0;  // 0 plain, 1 after a backslash, 2 in a decimal escape
  std::string digits;
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (mode == 0) {
      if (c == '\\') {
        mode = 1;
        digits.clear();
      } else if (c == '\t') {
        // Pads to the next multiple of 4 bytes of output so far: after "ab" it adds 2 spaces,
        // after "abcd" a full 4.
        out.append(4 - out.size() % 4, ' ');
      } else {
        out += ch;
        // Only raw characters are tested here. One written as an escape is appended further down
        // without this check, so files can name such bytes on purpose.
        if ((c < 32 && c != '\n') || unprintable_high(c, latin1)) {
          found_nonprintable = true;
          DEBUGINFO("decode_backslash_codes: found nonprintable char " + std::to_string(c));
        }
      }
    } else if (mode == 1) {
      mode = 0;
      switch (c) {
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        // Codes end at 255, so a decimal escape can only begin with 0, 1 or 2; "\9" takes the
        // default branch and keeps its backslash.
        case '0': case '1': case '2':
          digits = std::string(1, ch);
          mode = 2;
          break;
        default:
          out += '\\';
          out += ch;
      }
    } else if (c >= '0' && c <= '9') {
      digits += ch;
      // Exactly three digits make a code: "\0651" gives "A" and then a plain "1". The first digit
      // allows up to 299, hence the check against 255.
      if (digits.size() == 3) {
        int32_t code = std::stoi(digits);
        if (code <= 255) {
          out += static_cast<char>(code);
        } else {
          VISIBLE_DEBUG(context_prefix(context) + "Bogus backslash ascii escape code (larger than 255) in string " +
                        quoted(text));
        }
        mode = 0;
      }
    } else {
      VISIBLE_DEBUG(context_prefix(context) + "Bogus backslash ascii escape code in string " + quoted(text));
      mode = 0;
    }
  }
  // The text ended inside an escape: mode 1 is a lone backslash, mode 2 a decimal code with fewer
  // than three digits.
  if (mode != 0) {
    VISIBLE_DEBUG(context_prefix(context) + "Bogus backslash code (mode=" + std::to_string(mode) +
                  ") at end of string " + quoted(text));
  }
  if (found_nonprintable && show_warnings) {
    VISIBLE_DEBUG(context_prefix(context) +
                  "This string contains characters which apparently aren't in your font. Maybe your text editor "
                  "saved the file using the wrong encoding? Expected " +
                  (latin1 ? "Latin-1" : "7-bit ASCII") + ". (Press ESC to skip warnings)\n\n" + std::string(text));
    // Written through the reference, so a caller that passes the same flag for its next strings
    // gets no more of these messages.
    if (KEYVAL(CC_CANCEL) > 0) show_warnings = false;
  }
  return out;
}

std::string ESCAPE_NONPRINTABLE_ASCII(std::string_view text) {
  const bool latin1 = latin1_font();
  std::string out;
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // The backslash has to be doubled, or decoding would take it for the start of an escape. The
    // named escapes come before the control character test, which would otherwise turn a newline
    // into "\010".
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 32 || unprintable_high(c, latin1)) {
      out += '\\';
      // Padded because the decoder wants three digits: byte 7 becomes "\007".
      out += LPAD(std::to_string(c), "0", 3);
    } else {
      out += ch;
    }
  }
  return out;
}

std::string REMOVE_NONPRINTABLE_ASCII(std::string_view text) {
  const bool latin1 = latin1_font();
  std::string out;
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // Newlines and tabs are below 32 too, so the result is a single line.
    if (c >= 32 && !unprintable_high(c, latin1)) out += ch;
  }
  return out;
}

std::string SANITIZE_SCRIPT_IDENTIFIER(std::string_view text, bool allow_spaces) {
  std::string drop = "`!@#$%^&*()-+=[]{}\\|<>,.;/\"";
  if (!allow_spaces) drop += ' ';
  return REMOVE_NONPRINTABLE_ASCII(EXCLUDE(text, drop));
}

// ---- Markup ----

std::string HILITE(std::string_view text, int32_t colour) {
  return "${K" + std::to_string(flash_colour(colour)) + "}" + std::string(text) + "${K-1}";
}

std::string FGTAG(int32_t colour, std::string_view text) { return colour_tag("K", colour, text); }
std::string BGTAG(int32_t colour, std::string_view text) { return colour_tag("KB", colour, text); }

std::string _HIGHLIGHT_TEXT(const std::string& text, const void* data) {
  if (!data) return text;
  return BGTAG(*static_cast<const int32_t*>(data), text);
}

std::string TICKLITE(std::string_view text, int32_t colour) {
  // Made once, so every lit stretch of the text has the same colour. With an odd number of
  // backquotes the last stretch stays lit to the end.
  const std::string on = "${K" + std::to_string(flash_colour(colour)) + "}";
  std::string out;
  bool lit = false;
  for (char ch : text) {
    if (ch == '`') {
      out += lit ? "${K-1}" : on;
      lit = !lit;
    } else {
      out += ch;
    }
  }
  return out;
}

// ---- Numbers, prices, durations ----

std::string FORMAT_FLOAT(double value, int32_t sig) {
  // The power of ten of the leading digit, by natural logarithm over ln 10. For 3.14159 and sig 3
  // it is 0, which asks for 3 - 0 - 1 = 2 decimals: "3.14".
  const double exponent = std::floor(std::log(std::fabs(value)) / 2.302585092994046);
  const double wanted = std::nearbyint(sig - exponent - 1);
  // A non-finite or out-of-range count converts to the most negative int32, as
  // the processor's conversion does.
  int32_t decimals = INT32_MIN;
  if (std::isfinite(wanted) && wanted >= INT32_MIN && wanted <= INT32_MAX) decimals = static_cast<int32_t>(wanted);
  // 1234567 with sig 2 has exponent 6 and wants -5 decimals, so it prints as "1.2e+06". Zero has
  // an infinite logarithm, keeps INT32_MIN and comes out here as "0".
  if (decimals < -4) return strprintf("%.*g", std::max(sig, 0), value);
  decimals = std::clamp(decimals, 0, std::max(sig, 0));
  std::string text = strprintf("%.*f", decimals, value);
  // Without a point the zeros are part of the integer: "1200" must not shrink to "12".
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
  }
  // Decimal separators left at the end: ".", "," and the two bytes of U+066B.
  for (bool cut = true; cut && !text.empty();) {
    cut = false;
    const unsigned char last = static_cast<unsigned char>(text.back());
    if (last == '.' || last == ',' || last == 0xD9 || last == 0xAB) {
      text.pop_back();
      cut = true;
    }
  }
  return text;
}

std::string _FORMAT_PERCENT(double value, int32_t digits) { return FORMAT_FLOAT(value * 100, digits) + "%"; }

std::string _PRICE_STRING(std::string_view amount) {
  std::string price = global_string(330);
  REPLACESTR(price, "#", amount);
  return price;
}

std::string PRICE_STRING(int32_t amount) { return _PRICE_STRING(std::to_string(amount)); }

std::string ONOROFF(int32_t n) { return n < 0 ? "OFF" : "ON"; }

std::string SECONDS2STR(int32_t seconds, const std::string& format) {
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    // A single "%" at the very end has no code after it and is dropped.
    if (++i >= format.size()) break;
    switch (format[i]) {
      case 's': out += std::to_string(seconds); break;
      case 'S': out += two_digits(seconds % 60); break;
      case 'm': out += std::to_string(seconds / 60); break;
      // Capital letters give the padded clock part, small ones the whole total: 3725 seconds is
      // "62" for %m but "02" for %M. Hours never wrap, so 90000 seconds is "25" for either.
      case 'M': out += two_digits(seconds / 60 % 60); break;
      case 'h': out += std::to_string(seconds / 3600); break;
      case 'H': out += two_digits(seconds / 3600); break;
      default: out += format[i];  // "%%" included
    }
  }
  return out;
}

// ---- Cutting to a width ----

std::string TEXT_LEFT(const std::string& text, int32_t width, bool ellipsis, bool withtags, int32_t font) {
  if (TEXTWIDTH(text, font, withtags, false) <= width) return text;
  if (ellipsis) width -= TEXTWIDTH("...", font, false, false);
  const int32_t cut = std::clamp(char_at_x(text, width, font, withtags), 0,
                                 static_cast<int32_t>(text.size()));
  std::string out = text.substr(0, static_cast<size_t>(cut));
  // The cut may have removed closing tags, so colours and font are reset before the dots;
  // otherwise they would run on into the dots and any text appended later.
  if (withtags) out += "${K-1}${KB-1}${F-1}";
  if (ellipsis) out += "...";
  return out;
}

std::string TEXT_RIGHT(const std::string& text, int32_t width, bool ellipsis, bool withtags, int32_t font) {
  const int32_t full = TEXTWIDTH(text, font, withtags, false);
  if (full <= width) return text;
  if (ellipsis) width -= TEXTWIDTH("...", font, false, false);
  // Measured from the left: a text 100 pixels wide with 40 pixels left for it is cut at x 60. The
  // clamp keeps substr within the string.
  const int32_t cut = std::clamp(char_at_x(text, full - width, font, withtags), 0,
                                 static_cast<int32_t>(text.size()));
  std::string out = ellipsis ? "..." : "";
  // The kept end may rely on tags opened in the removed part, so their markup is put back. It
  // follows the dots, which therefore keep the surrounding colour.
  if (withtags) out += JUST_MARKUP(text.substr(0, static_cast<size_t>(cut)));
  return out + text.substr(static_cast<size_t>(cut));
}

// ---- Scripts ----

int32_t DECODETRIGGER(int32_t trigger, bool show_error) {
  // Numbers below the first trigger and those past the table's end are returned unchanged; 16387
  // would read entry 3.
  if (trigger < kFirstTrigger || trigger - kFirstTrigger >= static_cast<int32_t>(gamedata_game.trigger_table.size())) {
    return trigger;
  }
  const TriggerEntry& entry = gamedata_game.trigger_table[trigger - kFirstTrigger];
  if (entry.id == 0 && show_error) {
    debug_hooks.SCRIPTERR("Tried to use script '" + entry.name +
                              "' but none with that name. (It was missing last time scripts were re-imported. "
                              "Use \"Find broken script triggers\" in the editor.)",
                          6);
  }
  return entry.id;
}

bool BOUND_ARG(int32_t n, int32_t lo, int32_t hi, std::string_view name, const char* context, int32_t errlvl) {
  if (n >= lo && n <= hi) return true;
  REPORTERR("invalid " + std::string(name) + " " + std::to_string(n), errlvl, context);
  return false;
}

// ---- The plain text box ----

int32_t BASIC_TEXTBOX(const std::string& text, int32_t colour, int32_t page, int32_t ypos, int32_t width,
                      bool shrink, bool suppress_borders) {
  const XYPair pagesize = page_size(page);
  if (colour == -1) colour = drawing_hooks.uilook(13);
  if (width == -1) width = std::min(pagesize.x - 20, 450);
  XYPair size = TEXTSIZE(text, width, 1, true);
  // At least 6, because the box starts 5 pixels above the text and would otherwise leave the page.
  const int32_t y = std::max(RELATIVE_POS(ypos, pagesize.y, size.y), 6);
  int32_t textx = 40400000;
  // Without shrink the box takes the requested width instead of the measured one, and the text
  // starts half that width left of the base position rather than being centred by its own size.
  if (!shrink) {
    size.x = RELATIVE_POS(width, pagesize.x, 0);
    textx = 30300000 - size.x / 2;
  }
  EDGEBOXSTYLE(40400000, y - 5, size.x + 10, size.y + 10, 2, page, false, suppress_borders);
  WRAPPRINT(text, textx, y, colour, page, width, true, 1);
  // The box ends at y + size.y + 5, so this leaves a 5 pixel gap: with y 6 and text 20 high the
  // box spans 1 to 31 and 36 is returned.
  return y + size.y + 10;
}
