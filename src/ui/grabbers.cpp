/*
 * Edits a variable in place from the current keys, typed text and, for some kinds, the mouse
 * wheel. Each grabber changes the caller's variable and reports a change, or mere input where
 * asked. Input the value itself can't hold, such as a minus typed at 0 or a trailing decimal
 * point, waits in ui_run until the next call. For percentages that waiting text is tied to the
 * variable's address, so editing and formatting must be given the same variable.
 */
#include "ui/grabbers.h"

#include "gamedata/general.h"
#include "gamedata/texthelpers.h"
#include "input/input.h"
#include "os/debug.h"
#include "ui/lineedit.h"
#include "ui/menus.h"
#include "util/strings.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

// Key 0 stands for no key, so a caller can pass 0 as less or more to switch that direction off.
bool pressed(int32_t key) { return key != 0 && KEYVAL(key) > 1; }
bool held(int32_t key) { return KEYVAL(key) > 0; }

// Top-row digit keys 1..9 then 0.
int32_t top_row_digit(int32_t scancode) { return scancode == SC_0 ? 0 : scancode - SC_1 + 1; }
// Indexed by distance from SC_NUMPAD_7; -1 marks slots between the digit rows, which are skipped.
constexpr int32_t kNumpadDigits[12] = {7, 8, 9, -1, 4, 5, 6, -1, 1, 2, 3, 0};

// n * 10 + digit for n >= 0, saturating at the largest int64.
int64_t append_digit(int64_t n, int32_t digit) {
  // Tested before multiplying, because signed overflow is undefined. At 922337203685477580 a 7
  // still fits exactly, while an 8 saturates.
  if (n > (kInt64Max - digit) / 10) return kInt64Max;
  return n * 10 + digit;
}
int64_t saturating_abs(int64_t n) {
  // The smallest int64 has no positive counterpart, so negating it would overflow.
  if (n == std::numeric_limits<int64_t>::min()) return kInt64Max;
  return n < 0 ? -n : n;
}

bool minus_pressed() { return pressed(SC_MINUS) || pressed(SC_NUMPAD_MINUS); }
bool plus_pressed() { return pressed(SC_EQUALS) || pressed(SC_NUMPAD_PLUS); }

// The number at the start of text, as the BASIC VAL reads it: spaces, a sign,
// digits, a decimal part and an exponent; 0 when there is none.
double leading_value(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const size_t start = i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    // The exponent is taken only if a digit follows: "2e3" reads as 2000, but "2e" as 2.
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
    if (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
      while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
      i = j;
    }
  }
  // Only the scanned part goes to strtod, which would otherwise also accept forms such as
  // hexadecimal or "inf".
  const std::string number = text.substr(start, i - start);
  return number.empty() ? 0.0 : std::strtod(number.c_str(), nullptr);
}

// value is a fraction and text its percent form, 0.25 against "25%". Keys edit the text, value is
// read back from it, and steps, sign keys and limits then act on value. var identifies the
// caller's variable, which is not &value when a float is edited through a double copy.
bool percent_grabber(double& value, const void* var, std::string& text, double min, double max, int32_t sig,
                     bool return_if_text_changed) {
  const double old_value = value;
  const std::string old_text = text;
  // Measured in percentage points: sig 2 gives 0.005. Smaller differences count as rounding, not
  // as a change.
  const double precision = 0.5 * std::pow(0.1, sig);

  std::string& pending = ui_run.menu_edit_state.typed;
  // Text left from another variable must not leak into this one.
  if (ui_run.menu_edit_state.percent_pending == 0 || var != ui_run.percent_pending_var) pending.clear();
  if (text.empty()) text = pending;
  // If value was changed elsewhere, the text no longer matches it and is made afresh.
  if (text.empty() || std::fabs(leading_value(text) - value * 100) > precision) text = _FORMAT_PERCENT(value, sig);

  // Work on the digits alone.
  auto split_sign = [&text]() {
    if (!text.empty()) text.pop_back();  // the "%"
    if (!text.empty() && text[0] == '-') {
      text.erase(0, 1);
      return -1;
    }
    return 1;
  };
  int32_t sign = split_sign();

  if (COPY_KEYCHORD()) ui_run.percent_clipboard = value;
  if (PASTE_KEYCHORD()) {
    // The text is what value is read back from below, so it is remade too.
    value = ui_run.percent_clipboard;
    text = _FORMAT_PERCENT(value, sig);
    sign = split_sign();
  }
  if (pressed(SC_BACKSPACE) && !text.empty()) text.pop_back();
  // A typed minus is dropped here because the sign keys are handled separately below.
  for (char c : GETINPUTTEXT())
    if ((c >= '0' && c <= '9') || c == '.') text += c;

  const size_t dot = text.find('.');
  if (dot != std::string::npos) {
    // Runs backwards so that erasing doesn't shift characters still to be checked. Only the first
    // point survives: "1.2.3" becomes "1.23".
    for (size_t i = text.size(); i-- > dot + 1;)
      if (text[i] == '.') text.erase(i, 1);
    // sig counts digits on both sides of the point, and the extra 1 is the point itself. With sig
    // 3, "12.345" is cut to "12.3"; whole digits are never cut.
    const size_t keep = std::max<size_t>(dot + 1, static_cast<size_t>(std::max(sig, 0)) + 1);
    if (text.size() > keep) text.resize(keep);
  }
  size_t zeros = 0;
  while (zeros < text.size() && text[zeros] == '0') ++zeros;
  text.erase(0, zeros);
  if (text.empty() || text[0] == '.') text.insert(0, "0");
  if (sign < 0) text.insert(0, "-");

  value = leading_value(text) / 100;
  // Zero carries no sign, so deleting back from "-0.5" leaves "0.".
  if (value == 0 && sign < 0) text.erase(0, 1);

  // One step is one unit of the last typed digit: "25" moves by a whole percent, "2.5" by a tenth
  // of one.
  double step = 0.01;
  const size_t point = text.find('.');
  if (point != std::string::npos) step = 0.01 * std::pow(0.1, static_cast<double>(text.size() - point - 1));

  bool changed = false;
  const MouseState& mouse = READMOUSE();
  int32_t d = (mouse.buttons & 2) ? mouse.wheel_clicks : 0;
  if (pressed(CC_LEFT)) d -= 1;
  if (pressed(CC_RIGHT)) d += 1;
  if (d != 0) {
    value += d * step;
    changed = true;
  }
  if (minus_pressed() && min < 0) {
    value = -value;
    changed = true;
  }
  if (plus_pressed() && max > 0) {
    value = std::fabs(value);
    changed = true;
  }

  // The text is remade only if a step, a sign key or a limit touched the value. Otherwise it stays
  // as typed, so "2." isn't turned into "2%" before the next digit arrives.
  const double unclamped = value;
  value = BOUND(value, min, max);
  if (value != unclamped || changed)
    text = _FORMAT_PERCENT(value, sig);
  else
    text += "%";

  ui_run.percent_pending_var = var;
  ui_run.menu_edit_state.percent_pending = -1;
  pending = text;

  if (std::fabs(value - old_value) * 100 > precision) return true;
  return return_if_text_changed && text != old_text;
}

}  // namespace

// ---- Numbers ------------------------------------------------------------------------------

bool INTGRABBER(int64_t& n, int64_t min, int64_t max, int32_t less, int32_t more, bool return_input,
                bool use_clipboard, bool autoclamp, int32_t scrollwheel) {
  const int64_t old = n;
  bool changed = false;
  const MouseState& mouse = READMOUSE();
  int64_t step = 0;
  // Mode 1 uses the wheel at any time, mode 2 only while the button of bit 2 is held; other values
  // ignore it.
  if (scrollwheel == 1 || (scrollwheel == 2 && (mouse.buttons & 2))) step = mouse.wheel_clicks;
  if (pressed(more)) step += 1;
  if (pressed(less)) step -= 1;

  if (step != 0) {
    // A value outside the range first moves to the nearer bound and steps from there.
    n = BOUND(n, min, max);
    LOOPVAR(n, min, max, step);
    changed = true;
  } else {
    // Digits are appended to the magnitude with the sign kept aside, so -12 followed by 3 gives
    // -123 rather than -117.
    int32_t s = n < 0 ? -1 : (n > 0 ? 1 : 0);
    n = saturating_abs(n);
    if (pressed(SC_BACKSPACE)) {
      n /= 10;
      changed = true;
    }
    if (!held(SC_SHIFT)) {
      for (int32_t sc = SC_1; sc <= SC_0; ++sc) {
        if (pressed(sc)) {
          n = append_digit(n, top_row_digit(sc));
          changed = true;
        }
      }
    }
    for (int32_t i = 0; i < 12; ++i) {
      if (kNumpadDigits[i] >= 0 && pressed(SC_NUMPAD_7 + i)) {
        n = append_digit(n, kNumpadDigits[i]);
        changed = true;
      }
    }
    // Completes a minus pressed earlier while the value was 0: minus, then 5, gives -5.
    if (old == 0 && n != 0 && ui_run.menu_edit_state.intgrabber_pending) s = -1;
    if (min < 0 && 0 < max) {
      if (minus_pressed()) {
        if (n == 0) {
          ui_run.menu_edit_state.intgrabber_pending = -1;
        } else {
          s = -s;
          changed = true;
        }
      }
      if (plus_pressed() && s < 0) {
        s = -s;
        changed = true;
      }
    }
    // A range that ends at 0 has no positive side, so typed digits turn negative without a minus
    // key.
    if (s < 0 || (min < 0 && max == 0)) n = -n;
    if (use_clipboard) {
      if (COPY_KEYCHORD()) ui_run.int_clipboard = n;
      if (PASTE_KEYCHORD()) {
        n = ui_run.int_clipboard;
        changed = true;
      }
    }
    n = BOUND(n, min, max);
  }
  // Without autoclamp an out-of-range value is left alone until the user actually changes it.
  if (!changed && !autoclamp) n = old;
  if (changed) ui_run.menu_edit_state.intgrabber_pending = 0;
  return return_input ? changed : n != old;
}

// Works in 64 bits so a digit typed onto a large value can't overflow before it is bounded:
// 2147483647 followed by 0 is limited to max.
bool INTGRABBER(int32_t& n, int32_t min, int32_t max, int32_t less, int32_t more, bool return_input,
                bool use_clipboard, bool autoclamp, int32_t scrollwheel) {
  int64_t wide = n;
  const bool result = INTGRABBER(wide, int64_t{min}, int64_t{max}, less, more, return_input, use_clipboard,
                                 autoclamp, scrollwheel);
  // Bounded into min..max unless left unchanged, so it fits.
  n = static_cast<int32_t>(wide);
  return result;
}

bool GEN_INTGRABBER(const std::string& path) {
  int32_t value = GET_GEN_INT(path);
  const XYPair limits = GEN_INT_LIMITS(path, true);
  // Autoclamp is on, so a stored value outside its limits counts as a change and is written back
  // even with no key pressed.
  if (!INTGRABBER(value, limits.x, limits.y, CC_LEFT, CC_RIGHT, false, true, true, 2)) return false;
  SET_GEN_INT(path, value);
  return true;
}

// n holds the value plus one, and 0 means none. From none, v restarts at 0 when a top-row digit is
// pressed, so typing 5 gives n 6 if the range allows; appending to -1 would give -15.
bool ZINTGRABBER(int32_t& n, int32_t min, int32_t max, int32_t less, int32_t more) {
  const int32_t old = n;
  int32_t v = n - 1;
  if (v < 0) {
    for (int32_t sc = SC_1; sc <= SC_0; ++sc) {
      if (pressed(sc)) {
        v = 0;
        break;
      }
    }
  }
  INTGRABBER(v, min, max, less, more, false, true, true, 2);
  n = v + 1;
  // Value 0 divided by ten is still 0, so without this Backspace could not get from n 1 back to
  // none.
  if (pressed(SC_BACKSPACE) && old == 1) n = 0;
  return n != old;
}

// n packs two ranges around 0, which means none: 1 and up stand for min to max, -1 and down for
// negmin to negmax, negmin being the end nearer zero. With min 0 and negmin -1, n 6 is value 5 and
// n -3 is value -3.
bool XINTGRABBER(int32_t& n, int32_t min, int32_t max, int32_t negmin, int32_t negmax, int32_t less,
                 int32_t more) {
  const int32_t old = n;
  int64_t d = 0;
  if (n > 0) d = int64_t{min} + n - 1;
  if (n < 0) d = int64_t{negmin} + n + 1;
  const int32_t highest = max - min + 1;
  // A negmin of 1 marks that there is no negative range. Otherwise negmin -1 and negmax -10 give a
  // lowest n of -10.
  const int32_t lowest = negmin == 1 ? 0 : negmax - negmin - 1;

  if (pressed(more) || pressed(less)) {
    if (pressed(more)) LOOPVAR(n, lowest, highest, 1);
    if (pressed(less)) LOOPVAR(n, lowest, highest, -1);
    return n != old;
  }

  int64_t v = saturating_abs(d);
  if (pressed(SC_BACKSPACE)) {
    v /= 10;
    // Falling out of the range clears to none: with min 10, deleting a digit from 12 leaves 1, so
    // n becomes 0.
    if (d == 0 || (old > 0 && v < min) || (old < 0 && -v > negmin)) {
      n = 0;
      return true;
    }
  } else {
    for (int32_t sc = SC_1; sc <= SC_0; ++sc)
      if (pressed(sc)) v = append_digit(v, top_row_digit(sc));
  }
  // From none, digits lead into the positive range, but typing 0 leaves v equal to d and so stays
  // at none.
  if (old == 0 && v != d) n = static_cast<int32_t>(BOUND(v, int64_t{min}, int64_t{max}) - min + 1);
  if (old < 0) n = static_cast<int32_t>(BOUND(-v, int64_t{negmax}, int64_t{negmin}) - negmin - 1);
  if (old > 0) n = static_cast<int32_t>(BOUND(v, int64_t{min}, int64_t{max}) - min + 1);
  return n != old;
}

bool KEYGRABBER(int32_t& n, int32_t min, int32_t max, int32_t less, int32_t more) {
  const int32_t old = n;
  if (pressed(more)) LOOPVAR(n, min, max, 1);
  if (pressed(less)) LOOPVAR(n, min, max, -1);
  return n != old;
}

// ---- Percentages --------------------------------------------------------------------------

bool PERCENT_GRABBER(double& value, std::string& text, double min, double max, int32_t sigdigits,
                     bool return_if_text_changed) {
  return percent_grabber(value, &value, text, min, max, sigdigits, return_if_text_changed);
}

bool PERCENT_GRABBER(float& value, std::string& text, double min, double max, int32_t sigdigits,
                     bool return_if_text_changed) {
  double wide = value;
  // Passes the float's own address, not that of the local copy, so the waiting text is recognised
  // on the next call.
  const bool result = percent_grabber(wide, &value, text, min, max, sigdigits, return_if_text_changed);
  value = static_cast<float>(wide);
  return result;
}

bool PERCENT_PENDING_TEXT(const void* var, std::string& text) {
  if (ui_run.menu_edit_state.percent_pending == 0 || var != ui_run.percent_pending_var) return false;
  text = ui_run.menu_edit_state.typed;
  return true;
}

namespace {

// The parameter must stay a reference: the address is what finds the waiting text, and a copy
// would have a different one.
template <class T>
std::string format_percent(const T& value, int32_t digits) {
  std::string typed;
  if (PERCENT_PENDING_TEXT(&value, typed)) return typed;
  return _FORMAT_PERCENT(value, digits);
}

}  // namespace

std::string FORMAT_PERCENT(const double& value, int32_t digits) { return format_percent(value, digits); }
std::string FORMAT_PERCENT(const float& value, int32_t digits) { return format_percent(value, digits); }

// ---- Flags and strings --------------------------------------------------------------------

bool TOGGLE_ITEM(MenuState& state) { return pressed(CC_LEFT) || pressed(CC_RIGHT) || ENTER_SPACE_CLICK(state); }

bool BOOLGRABBER(int32_t& b, MenuState& state) {
  // Any nonzero value becomes -1, the stored form of true, even when no key is pressed.
  if (b != 0 && b != -1) {
    DEBUG("boolgrabber: fixed badness");
    b = -1;
  }
  if (!TOGGLE_ITEM(state)) return false;
  b = b ? 0 : -1;
  state.need_update = -1;
  return true;
}

bool BITGRABBER(int32_t& bits, int32_t mask, MenuState& state) {
  if (!TOGGLE_ITEM(state)) return false;
  // Flips each bit of the mask on its own, so a two-bit mask turns 01 into 10 rather than setting
  // both.
  bits ^= mask;
  state.need_update = -1;
  return true;
}

bool BITSETGRABBER(std::vector<int32_t>& bits, int32_t wordnum, int32_t bitnum, MenuState& state) {
  if (!TOGGLE_ITEM(state)) return false;
  SETBIT(bits, wordnum, bitnum, READBIT(bits, wordnum, bitnum) ? 0 : 1);
  state.need_update = -1;
  return true;
}

bool STRGRABBER(std::string& s, int32_t maxlen) {
  const std::string old = s;
  std::string after;
  STREDIT_DELETE_KEYS(s, after);
  // A string already at or over maxlen takes no input but isn't cut, so an over-long text survives
  // until it is edited down.
  if (static_cast<int64_t>(s.size()) < maxlen) {
    s += GETINPUTTEXT();
    if (static_cast<int64_t>(s.size()) > maxlen) s.resize(maxlen);
  }
  return s != old;
}

// ---- Grids --------------------------------------------------------------------------------

int32_t INT_FROM_XY(XYPair pos, int32_t width, int32_t height) {
  const int64_t index = int64_t{pos.y} * width + pos.x;
  // Only the final index is limited: on a 10 by 3 grid (2, 5) gives 29, while an x of 12 in row 0
  // runs on into row 1 as 12.
  return static_cast<int32_t>(BOUND(index, int64_t{0}, int64_t{width} * height - 1));
}

XYPair XY_FROM_INT(int32_t n, int32_t width, int32_t height) {
  const int64_t cells = int64_t{width} * height;
  if (cells <= 0 || width <= 0) return {0, 0};
  // The remainder keeps the sign of n, so cells is added to wrap negatives round: -1 on a 10 by 3
  // grid becomes 29, cell (9, 2).
  const int64_t m = ((n % cells) + cells) % cells;
  return {static_cast<int32_t>(m % width), static_cast<int32_t>(m / width)};
}

