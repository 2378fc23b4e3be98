/*
 * Turns what the backend reports about the keyboard and joysticks into key bits, held times and
 * control codes. Each tick a device's UPDATE_KEYBITS writes its keybits, UPDATE_KEYDOWN_TIMES then
 * advances the held times, and UPDATE_CARRAY finally folds the mapped keys into control codes.
 * That order matters: the timers restart on the new-press bit, and auto-repeat is worked out on
 * query from the held time and the same elapsed_ms. KEYVAL is the per-device entry to that query
 * and decides which keys share the direction timer.
 */
#include "input/keys.h"

#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "os/debug.h"

#include <cmath>
#include <cstdio>
#include <string>

InputState live_input;
InputState replay_input;

namespace {

// maxkey() is the array size minus one, so an empty array gives -1 and no key passes.
bool valid_key(const KEYARRAY& dev, int32_t key) { return key >= 0 && key <= dev.maxkey(); }

bool is_arrow_key(int32_t key) { return key == SC_UP || key == SC_LEFT || key == SC_RIGHT || key == SC_DOWN; }

// Joystick keys 17..20: Left, Right, Up, Down.
bool is_joystick_direction(int32_t key) { return key >= 17 && key <= 20; }

std::string ms_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", seconds * 1000.0);
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// KEYARRAY

void KEYARRAY::INIT(int32_t maxkey) {
  // Must run from a derived constructor or later: INIT_CONTROLS is pure virtual in KEYARRAY and
  // needs the derived override in place.
  keybits.assign(static_cast<size_t>(maxkey) + 1, 0);
  keydown_ms.assign(static_cast<size_t>(maxkey) + 1, 0);
  INIT_CONTROLS();
}

// Keeping the down bit stops a held joystick key from looking newly pressed at the next
// conversion; zeroing its time makes it wait the full repeat delay again.
void KEYARRAY::CLEARKEYS() {
  for (int32_t& bits : keybits) bits &= KEYBIT_DOWN;
  for (int32_t& ms : keydown_ms) ms = 0;
}

// With wait 500, rate 55 and a 20 ms tick, a key held 560 ms gives 60/55 = 1 against 40/55 = 0, so
// it repeats; at 540 ms both quotients are 0 and it doesn't.
int32_t KEYARRAY::KEY_REPEATING(int32_t key, bool use_arrow_timer, int32_t repeat_wait, int32_t repeat_rate,
                                const InputState& st) const {
  if (!valid_key(*this, key)) return 0;
  int32_t bits = keybits[key];
  // A key tapped and released within the tick isn't down, yet its stored press bits still reach
  // the caller.
  if (!(bits & KEYBIT_DOWN)) return bits;
  int32_t wait = repeat_wait == 0 ? st.repeat_wait : repeat_wait;
  int32_t rate = repeat_rate == 0 ? st.repeat_rate : repeat_rate;
  if (rate <= 0) return bits;  // no repeat rate: no repeats (and no division by zero)
  int32_t held = use_arrow_timer ? arrow_keydown_ms : keydown_ms[key];
  // Truncating divisions: a repeat fires when a multiple of rate past wait was
  // crossed during the last tick (the crossing at wait itself only when the
  // previous held time was a full rate before it).
  if (held >= wait && (held - wait) / rate > (held - wait - st.elapsed_ms) / rate) bits |= KEYBIT_PRESSED;
  return bits;
}

// A new press restarts the count before the tick is added, so a key released and pressed again
// between two 16 ms ticks shows 16, not its old total. The direction timer comes last because it
// is the maximum of the updated times.
void KEYARRAY::UPDATE_KEYDOWN_TIMES(const InputState& st) {
  for (size_t k = 0; k < keybits.size(); ++k) {
    int32_t bits = keybits[k];
    if (!(bits & KEYBIT_DOWN) || (bits & KEYBIT_NEWPRESS)) keydown_ms[k] = 0;
    if (bits & KEYBIT_DOWN) keydown_ms[k] += st.elapsed_ms;
  }
  UPDATE_ARROW_KEYDOWN_TIME();
}

// Doesn't clear c, so results from several devices can pile up in it; callers clear it first. Rows
// are independent: several keys may feed one code, and one key may feed several.
void KEYARRAY::CALC_CARRAY(ControlArray& c, const InputState& st, int32_t repeat_wait, int32_t repeat_rate) const {
  for (const KeyMapping& row : mappings) {
    if (!ControlArray::valid(row.ccode)) continue;  // 0 (disabled) or damaged
    c[row.ccode] |= KEYVAL(row.scancode, repeat_wait, repeat_rate, st);
  }
}

// ---------------------------------------------------------------------------
// KEYBOARDSTATE

KEYBOARDSTATE::KEYBOARDSTATE() { INIT(kMaxKeyboardKey); }

void KEYBOARDSTATE::INIT_CONTROLS() {
  mappings = {{SC_UP, CC_UP},      {SC_DOWN, CC_DOWN},  {SC_LEFT, CC_LEFT},  {SC_RIGHT, CC_RIGHT},
              {SC_CTRL, CC_USE},   {SC_SPACE, CC_USE},  {SC_ENTER, CC_USE},  {SC_ALT, CC_MENU},
              {SC_ALT, CC_CANCEL}, {SC_ESC, CC_MENU},   {SC_ESC, CC_CANCEL}, {SC_ESC, CC_FLEE},
              {SC_TAB, CC_FLEE}};
}

// Taking the longest time lets a repeat carry over between directions: with Up held for 600 ms, a
// freshly pressed Right repeats without a new wait.
void KEYBOARDSTATE::UPDATE_ARROW_KEYDOWN_TIME() {
  arrow_keydown_ms = 0;
  for (int32_t key : {SC_UP, SC_LEFT, SC_RIGHT, SC_DOWN}) {
    if (keydown_ms[key] > arrow_keydown_ms) arrow_keydown_ms = keydown_ms[key];
  }
}

int32_t KEYBOARDSTATE::KEYVAL(int32_t key, int32_t repeat_wait, int32_t repeat_rate, const InputState& st) const {
  if (!valid_key(*this, key)) return 0;
  if (key == SC_CAPS_LOCK || key == SC_NUM_LOCK || key == SC_SCROLL_LOCK) return keybits[key];
  return KEY_REPEATING(key, is_arrow_key(key), repeat_wait, repeat_rate, st);
}

// Works in a fixed order: raw read, combined keys, Alt chords, new-press bits, then the Alt
// filter. Scancode constants index the array unchecked, so it must keep kMaxKeyboardKey + 1
// entries.
void KEYBOARDSTATE::UPDATE_KEYBITS() {
  WindowState* window = gfx_getwindowstate ? gfx_getwindowstate() : nullptr;
  if (GFX_ENTER()) {
    if (io_keybits) io_keybits(keybits.data());
    GFX_EXIT();
  }
  std::vector<int32_t>& kb = keybits;

  int32_t either_shift = kb[SC_LEFT_SHIFT] | kb[SC_RIGHT_SHIFT];
  if ((kb[SC_SHIFT] & 3) != (either_shift & 3)) kb[SC_SHIFT] = either_shift;
  kb[SC_ANY_ENTER] = kb[SC_ENTER] | kb[SC_NUMPAD_ENTER];
  kb[SC_COMMAND_WIN] = kb[SC_RIGHT_COMMAND_WIN] | kb[SC_LEFT_COMMAND_WIN];
  // The filter below works on this copy, so SC_UNFILTERED_ALT still shows the real key.
  kb[SC_ALT] = kb[SC_UNFILTERED_ALT];

  // Alt counts as held also when it was tapped within this tick (a chord
  // pressed and released between two reads).
  if (delayed_alt_keydown || (kb[SC_ALT] & (KEYBIT_DOWN | KEYBIT_PRESSED))) {
    // Alt+Enter (the backend's full-screen switch) gives neither an Enter
    // press, plain or combined, nor an Alt press, not even one made in this
    // same tick.
    if (kb[SC_ENTER] & (KEYBIT_PRESSED | KEYBIT_NEWPRESS)) {
      kb[SC_ENTER] &= KEYBIT_DOWN;
      // SC_ANY_ENTER was combined before the press was removed, so it is built again; a Numpad
      // Enter press survives.
      kb[SC_ANY_ENTER] = kb[SC_ENTER] | kb[SC_NUMPAD_ENTER];
      kb[SC_ALT] &= KEYBIT_DOWN;
      delayed_alt_keydown = false;
    }
    // Ctrl presses don't count while Alt is held.
    kb[SC_CTRL] &= KEYBIT_DOWN;
    kb[SC_LEFT_CTRL] &= KEYBIT_DOWN;
    kb[SC_RIGHT_CTRL] &= KEYBIT_DOWN;
  }

  for (int32_t key = 0; key <= kMaxKeyboardKey; ++key) {
    kb[key] &= KEYBIT_DOWN | KEYBIT_PRESSED;
    // Alt is left out because its press may be withheld; it gets the new-press bit on delivery
    // instead.
    if (key != SC_ALT && (kb[key] & KEYBIT_PRESSED)) kb[key] |= KEYBIT_NEWPRESS;
  }

  // A new Alt press is withheld and delivered on release, unless Alt+Enter
  // used it up or the window lost the focus (Alt used to switch windows).
  int32_t& alt = kb[SC_ALT];
  // Alt going down arrives as 3 and is cut to 1; while held it stays 1; on release 0 becomes 6. A
  // tap inside one tick arrives as 2, is cut to 0 and becomes 6 in the same call.
  if (alt & KEYBIT_PRESSED) {
    if (!delayed_alt_keydown) alt &= ~KEYBIT_PRESSED;
    delayed_alt_keydown = true;
  }
  // Has to come before the release test, or switching windows would deliver the press.
  if (window && !window->focused) delayed_alt_keydown = false;
  if (!(alt & KEYBIT_DOWN) && delayed_alt_keydown) {
    alt |= KEYBIT_PRESSED | KEYBIT_NEWPRESS;
    delayed_alt_keydown = false;
  }
}

void KEYBOARDSTATE::RESET() {
  INIT(maxkey());
  delayed_alt_keydown = false;
  inputtext.clear();
}

// ---------------------------------------------------------------------------
// JOYSTICKSTATE

JOYSTICKSTATE::JOYSTICKSTATE() { INIT(kMaxJoystickKey); }

void JOYSTICKSTATE::INIT_CONTROLS() {
  mappings = {{19, CC_UP},  {20, CC_DOWN},  {17, CC_LEFT}, {18, CC_RIGHT}, {1, CC_USE},
              {2, CC_CANCEL}, {2, CC_MENU}, {9, CC_MENU},  {2, CC_FLEE}};
}

void JOYSTICKSTATE::UPDATE_ARROW_KEYDOWN_TIME() {
  arrow_keydown_ms = 0;
  for (int32_t key = 17; key <= 20; ++key) {
    if (keydown_ms[key] > arrow_keydown_ms) arrow_keydown_ms = keydown_ms[key];
  }
}

int32_t JOYSTICKSTATE::KEYVAL(int32_t key, int32_t repeat_wait, int32_t repeat_rate, const InputState& st) const {
  return KEY_REPEATING(key, is_joystick_direction(key), repeat_wait, repeat_rate, st);
}

void JOYSTICKSTATE::UPDATE_KEYBITS(int32_t joynum) {
  if (joysticks_disabled) return;
  // Starting from zeros, anything the backend leaves unfilled reads as at rest, which releases the
  // keys it drove.
  state = IOJoystickState{};
  state.structsize = 6;
  int32_t x = 0, y = 0;
  double start = TIMER();
  if (io_get_joystick_state) {
    io_get_joystick_state(joynum, &state);
    x = state.axes[0];
    y = state.axes[1];
  } else if (io_readjoysane) {
    if (io_readjoysane(joynum, &state.buttons_down, &x, &y)) {
      // Scales to the range of axis_threshold: 50 becomes 500, the default threshold.
      x *= 10;
      y *= 10;
      state.axes[0] = x;
      state.axes[1] = y;
    }
  }
  double took = TIMER() - start;
  if (took > 0.01) {
    DEBUGINFO("JOYSTICKSTATE.UPDATE_KEYBITS(" + std::to_string(joynum) + ") took " + ms_text(took) + "ms");
  }

  std::vector<int32_t>& k = keybits;
  // The old down bits stay so that the conversion below can tell a new press from a held key.
  for (int32_t& bits : k) bits &= KEYBIT_DOWN;
  // The targets are passed as up, down, left, right, hence 19, 20, 17, 18.
  if (!input_hooks.PREFBIT(53)) JOY_AXES_TO_BUTTONS(x, y, k[19], k[20], k[17], k[18], axis_threshold);
  JOY_AXES_TO_BUTTONS(state.axes[2], state.axes[3], k[23], k[24], k[21], k[22], axis_threshold);
  if (state.info && state.info->is_gamecontroller) {
    if (state.axes[4] > axis_threshold) k[12] |= KEYBIT_RAWDOWN;
    if (state.axes[5] > axis_threshold) k[13] |= KEYBIT_RAWDOWN;
  } else {
    int32_t hat = state.hats[0];
    if (hat & 1) k[17] |= KEYBIT_RAWDOWN;
    if (hat & 2) k[18] |= KEYBIT_RAWDOWN;
    if (hat & 4) k[19] |= KEYBIT_RAWDOWN;
    if (hat & 8) k[20] |= KEYBIT_RAWDOWN;
  }
  uint32_t down = static_cast<uint32_t>(state.buttons_down);
  for (int32_t b = 0; b < 32; ++b) {
    // Buttons 0..31 become keys 1..32, so buttons 16..19 share keys 17..20 with the first stick
    // and the hat, and buttons 11 and 12 share the trigger keys.
    if (down & (1u << b)) k[b + 1] |= KEYBIT_RAWDOWN;
  }
  KEYSTATE_CONVERT_BIT3_TO_KEYBITS(k);
  for (int32_t& bits : k) {
    bits &= KEYBIT_DOWN | KEYBIT_PRESSED;
    if (bits & KEYBIT_PRESSED) bits |= KEYBIT_NEWPRESS;
  }
  // A press shorter than a tick is not lost.
  uint32_t pressed = static_cast<uint32_t>(state.buttons_new);
  for (int32_t b = 0; b < 32; ++b) {
    if (pressed & (1u << b)) k[b + 1] |= KEYBIT_PRESSED | KEYBIT_NEWPRESS;
  }
}

// ---------------------------------------------------------------------------
// InputState

void InputState::CALC_CARRAY(ControlArray& c, int32_t repeat_wait, int32_t repeat_rate) const {
  // The devices only OR bits in, so codes from an earlier call would otherwise stick.
  c.clear();
  kb.CALC_CARRAY(c, *this, repeat_wait, repeat_rate);
  for (const JOYSTICKSTATE& joy : joys) joy.CALC_CARRAY(c, *this, repeat_wait, repeat_rate);
}

void InputState::UPDATE_CARRAY() {
  kb.carray.clear();
  kb.CALC_CARRAY(kb.carray, *this, 0, 0);
  for (JOYSTICKSTATE& joy : joys) {
    joy.carray.clear();
    joy.CALC_CARRAY(joy.carray, *this, 0, 0);
  }
  CALC_CARRAY(carray, 0, 0);
}

// ---------------------------------------------------------------------------
// Free functions

int32_t KEYBD_TO_JOY_SCANCODE(int32_t sc) {
  if (sc >= kFirstJoystickScancode && sc <= kLastJoystickScancode) return sc - 127;
  debugc(errShowError, "KEYBD_TO_JOY_SCANCODE: Bad scancode " + std::to_string(sc));
  return 0;
}

// An entry of 8 (down now, not before) becomes 3, 9 (still down) becomes 1, and 1 (released)
// becomes 0.
void KEYSTATE_CONVERT_BIT3_TO_KEYBITS(std::span<int32_t> keys) {
  for (int32_t& bits : keys) {
    if ((bits & KEYBIT_RAWDOWN) && !(bits & KEYBIT_DOWN)) bits |= KEYBIT_PRESSED;
    bits = (bits & KEYBIT_PRESSED) | ((bits & KEYBIT_RAWDOWN) ? KEYBIT_DOWN : 0);
  }
}

void JOY_AXES_TO_BUTTONS(int32_t x, int32_t y, int32_t& up, int32_t& down, int32_t& left, int32_t& right,
                         int32_t threshold) {
  // Doubles keep the squares from overflowing int32_t.
  double dx = x, dy = y;
  if (std::sqrt(dx * dx + dy * dy) < threshold) return;
  // The stick angle in units of 30 degrees, counter-clockwise from the right.
  double a = std::atan2(-dy, dx) * 6 / 3.14159265;
  // The ranges overlap to give diagonals: x = 700, y = -700 is 45 degrees, a = 1.5, which sets
  // both up and right. Negative y points up.
  if (a > 1 && a < 5) up |= KEYBIT_RAWDOWN;
  if (a > -5 && a < -1) down |= KEYBIT_RAWDOWN;
  if (a > -2 && a < 2) right |= KEYBIT_RAWDOWN;
  if (a > 4 || a < -4) left |= KEYBIT_RAWDOWN;
}
