/*
 * Gathers keyboard, joystick, mouse and text input once per tick and answers queries about it.
 * SETKEYS reads the devices into live_input, fills replay_input while a replay runs, then calls
 * the hooks and updates the mouse. Key queries pick one of the two states through state_in_use,
 * while the REAL_ variants stay with the physical keyboard. For backends without event bits of
 * their own, POLLINGTHREAD samples the devices and IO_AMX_KEYBITS and IO_AMX_MOUSEBITS hand over
 * what it collected. Query results stay the same until the next SETKEYS or a clearing call, so a
 * loop that waits for input must call SETKEYS itself.
 */
#include "input/input.h"

#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "gfx/pacing.h"
#include "input/replay.h"
#include "os/debug.h"
#include "util/util.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

bool numpad_remapping_enabled = true;
bool disable_native_text_input = false;
bool native_text_input_explicit = false;
bool joysticks_disabled = false;
bool input_replay_active = false;
bool input_record_active = false;

namespace {

void no_action() {}
void exit_through_program_exit(bool fade) { debug_hooks.EXITPROGRAM(fade, 0); }
bool no_prefbit(int32_t) { return false; }
int32_t ascii_font() { return 0; }

}  // namespace

// Each member points to a function, because the code below calls the hooks without testing for
// null. A replacement must keep that true.
const InputHooks default_input_hooks = {
    .ALLMODEX_CONTROLS = &no_action,
    .GLOBAL_SETKEYS_HOOK = &no_action,
    .EXIT_GRACEFULLY = &exit_through_program_exit,
    .PREFBIT = &no_prefbit,
    .current_font_type = &ascii_font,
};
InputHooks input_hooks = default_input_hooks;

namespace {

// ---- Module state

bool textinput_at_backend = false;  // the text-input wish last given to the backend
bool textinput_was_off = false;     // GETINPUTTEXT found text input off last time
bool in_setkeys_hook = false;       // guards GLOBAL_SETKEYS_HOOK against re-entry
bool setkeys_ran = false;           // a previous SETKEYS set last_setkeys_time
double last_setkeys_time = 0;       // engine clock of the previous SETKEYS
// Keys of the state in use that read as up until released (hold_keys_until_release):
// [0] the keyboard, [1 + j] joystick j; empty when none is held over.
std::array<std::vector<uint8_t>, 1 + kNumJoysticks> held_over;

MouseState mouse_state{};
int32_t prev_wheel_total = 0;  // wheel of the previous update (already negated)
bool mouse_focus_gate = false;  // the window had the focus when no button was last held
// The rectangle is remembered along with the flags, so that a click after a suspension can confine
// the mouse to the same area.
struct Confinement {
  bool wanted = false;
  bool suspended = false;  // freed by Scroll Lock; the next click confines again
  int32_t xmin = -1, xmax = -1, ymin = -1, ymax = -1;
};
Confinement confinement;
int32_t cursor_visibility = -2;

// Shared with the polling thread. polled_keys is guarded by gfxmutex (the
// thread locks it, the main thread reads inside a graphics-mutex section); the
// two masks are also atomic so that they can be reset while no section is open.
int32_t polled_keys[128] = {};
// Buttons pressed since the main thread last read the mouse, kept even when already released
// again.
std::atomic<int32_t> polled_clicks{0};
// The buttons at the latest sample by either thread; a press is a button down now and not in here.
std::atomic<int32_t> polled_last_buttons{0};

// real_keys bypasses a running replay and reads the physical devices.
InputState& state_in_use(bool real_keys) { return input_replay_active && !real_keys ? replay_input : live_input; }
InputState& state_in_use() { return state_in_use(false); }

bool valid_joystick(int32_t joynum) { return joynum >= 0 && joynum < kNumJoysticks; }

std::string ms_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", seconds * 1000.0);
  return text;
}

bool backend_is_classic() { return gfx_backend_name == "classic"; }

// Shows the page last shown again, when it still exists.
void reshow_visible_page() {
  int32_t page = GETVISPAGE();
  if (page < 0 || page >= static_cast<int32_t>(vpages.size()) || !vpages[page]) return;
  SETVISPAGE(page, false);
}

void poll_key_events() {
  if (io_pollkeyevents) io_pollkeyevents();
}

}  // namespace

// ---------------------------------------------------------------------------
// Installation and reset

namespace {
// Turns native text input back on unless a command-line option chose a setting. The answer is the
// disable flag: true means native input is off.
bool default_native_text_input() {
  if (!native_text_input_explicit) disable_native_text_input = false;
  return disable_native_text_input;
}
void turn_numpad_remapping_off() { numpad_remapping_enabled = false; }
}  // namespace

void INSTALL_INPUT_HOOKS() {
  gfx_backend_hooks.IO_AMX_KEYBITS = &IO_AMX_KEYBITS;
  gfx_backend_hooks.IO_AMX_MOUSEBITS = &IO_AMX_MOUSEBITS;
  modex_hooks.POLLINGTHREAD = &POLLINGTHREAD;
  modex_hooks.reset_polled_mouse = &reset_polled_mouse;
  modex_hooks.GETCURSORVISIBILITY = &GETCURSORVISIBILITY;
  modex_hooks.default_native_text_input = &default_native_text_input;
  modex_hooks.disable_numpad_remapping = &turn_numpad_remapping_off;
}

// polled_keys is cleared here without gfxmutex, so the polling thread must not be running.
void reset_input_state() {
  live_input = InputState();
  replay_input = InputState();
  numpad_remapping_enabled = true;
  disable_native_text_input = false;
  native_text_input_explicit = false;
  joysticks_disabled = false;
  input_replay_active = false;
  input_record_active = false;
  input_hooks = default_input_hooks;
  textinput_at_backend = false;
  textinput_was_off = false;
  in_setkeys_hook = false;
  setkeys_ran = false;
  last_setkeys_time = 0;
  for (std::vector<uint8_t>& keys : held_over) keys.clear();
  mouse_state = MouseState{};
  prev_wheel_total = 0;
  mouse_focus_gate = false;
  confinement = Confinement{};
  cursor_visibility = -2;
  for (int32_t& bits : polled_keys) bits = 0;
  polled_clicks = 0;
  polled_last_buttons = 0;
}

// ---------------------------------------------------------------------------
// SETKEYS

namespace {

// A held-over key that is still down (and not pressed anew) reads as up, so
// its held time restarts and it can't repeat; released or pressed again, it
// counts as usual from then on. Runs after the device's read, before its held
// times advance.
void mask_held_over(KEYARRAY& dev, std::vector<uint8_t>& held) {
  bool any = false;
  for (size_t k = 0; k < held.size() && k < dev.keybits.size(); ++k) {
    if (!held[k]) continue;
    int32_t& bits = dev.keybits[k];
    if ((bits & KEYBIT_DOWN) && !(bits & KEYBIT_NEWPRESS)) {
      // Zero hides the down bit from the held-time update that follows. The key stays marked, and
      // unmask_held_over puts the bit back before the next read.
      bits = 0;
      any = true;
    } else {
      held[k] = 0;
    }
  }
  // An empty list makes later calls of both helpers return at once.
  if (!any) held.clear();
}

// Before the device's read: the held-over keys are down again, as the device
// last saw them, so a read that finds presses by comparing with the last
// bits (joysticks, the replayed keys) doesn't take "still held" for a press.
void unmask_held_over(KEYARRAY& dev, const std::vector<uint8_t>& held) {
  for (size_t k = 0; k < held.size() && k < dev.keybits.size(); ++k)
    if (held[k]) dev.keybits[k] |= KEYBIT_DOWN;
}

}  // namespace

// One input tick. The order matters: bits are read, held-over keys masked, held times advanced,
// and only then are text and control codes derived from the result.
void SETKEYS(bool enable_inputtext) {
  double t0 = TIMER();

  // Tells the backend only about changes. During a replay the wish isn't passed on, and as
  // textinput_at_backend keeps its old value, the first tick after the replay catches up.
  if (!input_replay_active && !disable_native_text_input && enable_inputtext != textinput_at_backend) {
    textinput_at_backend = enable_inputtext;
    if (io_enable_textinput) io_enable_textinput(enable_inputtext ? -1 : 0);
  }

  double now = TIMER();
  int32_t elapsed = 0;  // the first tick has no previous one
  if (setkeys_ran) {
    double ms = (now - last_setkeys_time) * 1000.0;
    // Whole milliseconds limited to 0..255: a tick of 16.7 ms gives 17, and a pause of two seconds
    // gives 255. A clock that went backwards gives 0.
    elapsed = ms >= 255 ? 255 : ms <= 0 ? 0 : static_cast<int32_t>(std::lrint(ms));
  }
  live_input.elapsed_ms = elapsed;
  last_setkeys_time = now;
  setkeys_ran = true;

  // Keys held over apply to the state in use: the live one unless replaying.
  const bool live_in_use = !input_replay_active;
  for (int32_t j = 0; j < kNumJoysticks; ++j) {
    if (live_in_use) unmask_held_over(live_input.joys[j], held_over[1 + j]);
    live_input.joys[j].UPDATE_KEYBITS(j);
    if (live_in_use) mask_held_over(live_input.joys[j], held_over[1 + j]);
    live_input.joys[j].UPDATE_KEYDOWN_TIMES(live_input);
  }
  if (live_in_use) unmask_held_over(live_input.kb, held_over[0]);
  live_input.kb.UPDATE_KEYBITS();
  if (live_in_use) mask_held_over(live_input.kb, held_over[0]);
  live_input.kb.UPDATE_KEYDOWN_TIMES(live_input);
  // READ_INPUTTEXT looks at live keys through REAL_KEYVAL, so it must come after the keyboard's
  // bits and held times are up to date.
  live_input.kb.inputtext = READ_INPUTTEXT();
  live_input.UPDATE_CARRAY();

  // The live state was read above even during a replay, which keeps REAL_KEYVAL working. The
  // held-over marks then belong to the replayed keyboard instead.
  if (input_replay_active) {
    unmask_held_over(replay_input.kb, held_over[0]);
    REPLAY_INPUT_TICK();
    mask_held_over(replay_input.kb, held_over[0]);
    replay_input.kb.UPDATE_KEYDOWN_TIMES(replay_input);
    for (JOYSTICKSTATE& joy : replay_input.joys) joy.UPDATE_KEYDOWN_TIMES(replay_input);
    replay_input.UPDATE_CARRAY();
  }

  // Measured before the hooks run, so time they spend isn't blamed on reading the devices.
  double took = TIMER() - t0;
  if (logslow && took > 0.005) {
    DEBUGINFO("SETKEYS(" + std::to_string(input_replay_active ? -1 : 0) + ") took " + ms_text(took) + "ms");
  }

  input_hooks.ALLMODEX_CONTROLS();
  // Comes after ALLMODEX_CONTROLS, so the recorder runs on the state as that hook left it.
  if (input_record_active) RECORD_INPUT_TICK();
  UPDATE_MOUSE_STATE();

  // The hook may call SETKEYS itself, for instance from a loop of its own. Such a nested call does
  // the whole tick but skips the hook, which prevents endless recursion.
  if (!in_setkeys_hook) {
    in_setkeys_hook = true;
    input_hooks.GLOBAL_SETKEYS_HOOK();
    in_setkeys_hook = false;
  }
}

// ---------------------------------------------------------------------------
// Key queries

int32_t KEYVAL_EX(int32_t key, int32_t repeat_wait, int32_t repeat_rate, bool real_keys) {
  // Three ranges of codes share this entry point: -9 to -1 are control codes, 0 and up keyboard
  // scancodes, and from kFirstJoystickScancode on the buttons of joystick 0. Anything outside
  // gives 0 and a logged error.
  InputState& st = state_in_use(real_keys);
  if (key < -9 || key > kLastJoystickScancode) {
    debugc(errShowError, "KEYVAL_EX: bad scancode " + std::to_string(key));
    return 0;
  }
  if (key >= kFirstJoystickScancode)
    return JOYKEYVAL(KEYBD_TO_JOY_SCANCODE(key), 0, repeat_wait, repeat_rate, real_keys);
  if (key >= 0) return st.kb.KEYVAL(key, repeat_wait, repeat_rate, st);
  if (key == CC_ANY) {
    int32_t bits = 0;
    for (int32_t k = -9; k <= kMaxKeyboardKey; ++k) {
      // Skipping CC_ANY stops the recursion. The lock keys are left out because their down bit is
      // used here as "lock is on", which would look like a key held all the time.
      if (k == CC_ANY || k == SC_NUM_LOCK || k == SC_CAPS_LOCK || k == SC_SCROLL_LOCK) continue;
      bits |= KEYVAL_EX(k, 0, 0, real_keys);
    }
    return bits;
  }
  // Without special timing the control codes cached by UPDATE_CARRAY will do. Otherwise they are
  // worked out for this call in a local array, so other callers don't see the different repeat.
  if (repeat_wait == 0 && repeat_rate == 0) return st.carray[key];
  ControlArray c;
  st.CALC_CARRAY(c, repeat_wait, repeat_rate);
  return c[key];
}

// Gives the numpad key that doubles as the given direction or editing key, or 0 for none. It asks
// KEYVAL_EX directly, since KEYVAL would come back here and never end.
int32_t NUMPAD_ALIAS_KEY(int32_t key, bool real_keys) {
  if (!numpad_remapping_enabled) return 0;
  bool numlock = KEYVAL_EX(SC_NUM_LOCK, 0, 0, real_keys) & KEYBIT_DOWN;
  bool shift = KEYVAL_EX(SC_SHIFT, 0, 0, real_keys) & KEYBIT_DOWN;
  // With exactly one of Num Lock and Shift on, the numpad types digits and has no alias. With both
  // off or both on, SC_LEFT gives SC_NUMPAD_4.
  if (numlock != shift) return 0;
  switch (key) {
    case SC_LEFT:
    case CC_LEFT: return SC_NUMPAD_4;
    case SC_RIGHT:
    case CC_RIGHT: return SC_NUMPAD_6;
    case SC_UP:
    case CC_UP: return SC_NUMPAD_8;
    case SC_DOWN:
    case CC_DOWN: return SC_NUMPAD_2;
    case SC_HOME: return SC_NUMPAD_7;
    case SC_END: return SC_NUMPAD_1;
    case SC_PAGE_UP: return SC_NUMPAD_9;
    case SC_PAGE_DOWN: return SC_NUMPAD_3;
    case SC_DELETE: return SC_NUMPAD_PERIOD;
    case SC_INSERT: return SC_NUMPAD_0;
    default: return 0;
  }
}

int32_t KEYVAL_OR_NUMPAD_EX(int32_t key, int32_t repeat_wait, int32_t repeat_rate, bool real_keys) {
  int32_t bits = KEYVAL_EX(key, repeat_wait, repeat_rate, real_keys);
  if (int32_t alias = NUMPAD_ALIAS_KEY(key, real_keys)) bits |= KEYVAL_EX(alias, repeat_wait, repeat_rate, real_keys);
  return bits;
}

int32_t KEYVAL(int32_t key) { return KEYVAL_OR_NUMPAD_EX(key, 0, 0, false); }
int32_t REAL_KEYVAL(int32_t key) { return KEYVAL_OR_NUMPAD_EX(key, 0, 0, true); }
// Uses ms both as the wait before the first repeat and as the interval after it. A result of 1 is
// a key merely held, so only presses and repeats pass.
bool SLOWKEY(int32_t key, int32_t ms) { return KEYVAL_OR_NUMPAD_EX(key, ms, ms, false) > 1; }

namespace {
void clear_key(KEYBOARDSTATE& kb, int32_t key, bool clear_keydown_time) {
  if (key < 0 || key > kb.maxkey()) return;
  // Drops the press and repeat bits but not the down bit: the key still reads as held. Negative
  // control codes were turned away above.
  kb.keybits[key] &= KEYBIT_DOWN;
  if (clear_keydown_time) kb.keydown_ms[key] = 0;
}
}  // namespace

void CLEARKEY(int32_t key, bool clear_keydown_time) { clear_key(state_in_use().kb, key, clear_keydown_time); }
void REAL_CLEARKEY(int32_t key, bool clear_keydown_time) { clear_key(live_input.kb, key, clear_keydown_time); }

void CLEARKEYS() {
  InputState& st = state_in_use();
  st.kb.CLEARKEYS();
  for (JOYSTICKSTATE& joy : st.joys) joy.CLEARKEYS();
  // The control codes are cached, so without this they would still report the presses just
  // cleared.
  st.UPDATE_CARRAY();
  CLEARCLICK(mouse_state, 1);
  CLEARCLICK(mouse_state, 2);
  CLEARCLICK(mouse_state, 4);
}

// Stronger than CLEARKEYS, which leaves held keys down. A key held now reads as up at once and in
// every later SETKEYS, until it is released or pressed anew. The marks are taken from the state in
// use, live or replayed.
void hold_keys_until_release() {
  CLEARKEYS();
  InputState& st = state_in_use();
  auto mark = [](KEYARRAY& dev, std::vector<uint8_t>& held) {
    held.assign(dev.keybits.size(), 0);
    bool any = false;
    for (size_t k = 0; k < held.size(); ++k) {
      held[k] = (dev.keybits[k] & KEYBIT_DOWN) ? 1 : 0;
      if (held[k]) dev.keybits[k] = 0;
      any = any || held[k];
    }
    if (!any) held.clear();
  };
  mark(st.kb, held_over[0]);
  for (int32_t j = 0; j < kNumJoysticks; ++j) mark(st.joys[j], held_over[1 + j]);
  st.UPDATE_CARRAY();
  // Mouse buttons held now go unseen, their release too, until all are up
  // (as the click that focused the window).
  if (mouse_state.buttons) mouse_focus_gate = false;
}

void GET_KEY_MAPPINGS(std::vector<KeyMapping>& out) { out = state_in_use().kb.mappings; }
void SET_KEY_MAPPINGS(const std::vector<KeyMapping>& mappings) { state_in_use().kb.mappings = mappings; }

void DELETE_KEY_MAPPINGS(int32_t code, int32_t device) {
  InputState& st = state_in_use();
  auto disable_rows = [code](KEYARRAY& dev) {
    for (KeyMapping& row : dev.mappings) {
      // Matches the control code or the scancode. The row is switched off with control code 0
      // rather than erased, so the other rows keep their places.
      if (row.ccode == code || row.scancode == code) row.ccode = 0;
    }
  };
  // -2 is the keyboard, -1 all joysticks, 0 and up a single one; other values change nothing.
  if (device == -2) {
    disable_rows(st.kb);
  } else if (device == -1) {
    for (JOYSTICKSTATE& joy : st.joys) disable_rows(joy);
  } else if (valid_joystick(device)) {
    disable_rows(st.joys[device]);
  }
}

// Restores the standard rows first, then switches off those that use Ctrl or Alt.
void SET_BASIC_KEY_MAPPINGS() {
  state_in_use().kb.INIT_CONTROLS();
  DELETE_KEY_MAPPINGS(SC_CTRL, -2);
  DELETE_KEY_MAPPINGS(SC_ALT, -2);
}

int32_t DEVICE_CARRAY(int32_t code, int32_t device) {
  if (!ControlArray::valid(code)) {
    debugc(errShowBug, "DEVICE_CARRAY: Invalid ccode " + std::to_string(code));
    return 0;
  }
  const InputState& st = state_in_use();
  // -2 takes the state's own array, -1 combines the bits of all joysticks, 0 and up reads one
  // joystick. An unknown device reads as 0.
  if (device == -2) return st.carray[code];
  if (device == -1) {
    int32_t bits = 0;
    for (const JOYSTICKSTATE& joy : st.joys) bits |= joy.carray[code];
    return bits;
  }
  if (valid_joystick(device)) return st.joys[device].carray[code];
  return 0;
}

void SETKEYREPEAT(int32_t repeat_wait, int32_t repeat_rate) {
  InputState& st = state_in_use();
  st.repeat_wait = repeat_wait;
  st.repeat_rate = repeat_rate;
}

// Returns the first match in the order keyboard, joysticks, mouse, or 0 for none. Level 1 accepts
// keys that are merely held; a higher level needs a press or repeat bit.
int32_t ANYKEYPRESSED(bool check_joysticks, bool check_mouse, int32_t level) {
  for (int32_t key = 0; key <= kMaxKeyboardKey; ++key) {
    switch (key) {
      // Lock keys can read as down without being touched, and Alt on its own doesn't count as a
      // key here.
      case SC_UNFILTERED_ALT:
      case SC_LEFT_ALT:
      case SC_RIGHT_ALT:
      case SC_CAPS_LOCK:
      case SC_NUM_LOCK:
      case SC_SCROLL_LOCK: continue;
      default: break;
    }
    if (KEYVAL(key) >= level) return key;
  }
  if (check_joysticks) {
    for (int32_t joy = 0; joy < NUM_JOYSTICKS(); ++joy) {
      for (int32_t sc = kFirstJoystickScancode; sc <= kLastJoystickScancode; ++sc) {
        if (JOYKEYVAL(sc - 127, joy, 0, 0, false) >= level) return sc;
      }
    }
  }
  if (check_mouse) {
    // A mouse button counts when it is let go; level 1 also accepts it while held. Button bit 1,
    // the second button, is returned as 181.
    int32_t mask = mouse_state.release;
    if (level == 1) mask |= mouse_state.buttons;
    for (int32_t n = 0; n < 16; ++n) {
      if (mask & (1 << n)) return 180 + n;
    }
  }
  return 0;
}

int32_t WAITFORANYKEY(bool return_on_resize, int32_t level) {
  bool saved_speedcontrol = speedcontrol;
  XYPair size = resolution;
  // The loop relies on SETWAIT and DOWAIT for its pace, so speed control is forced on even under
  // -runfast. Both ways out restore the saved value.
  speedcontrol = true;
  reshow_visible_page();
  // Takes in a press that is already waiting, so that it isn't mistaken for the key awaited by the
  // loop.
  SETKEYS(false);
  int32_t delay = 5;  // rounds before joysticks and the mouse count
  while (true) {
    SETWAIT(55, 200);
    poll_key_events();
    SETKEYS(false);
    // The first five rounds look at the keyboard only; from the sixth on, joysticks and mouse
    // count too.
    int32_t key = ANYKEYPRESSED(delay <= 0, delay <= 0, level);
    if (key) {
      // This loop would otherwise swallow F12, so the screenshot check gets its turn before the
      // key is returned.
      modex_hooks.SNAPSHOT_CHECK(-1);
      // A further tick uses up the press, so the caller's next query doesn't act on it again.
      SETKEYS(false);
      speedcontrol = saved_speedcontrol;
      return key;
    }
    if (delay > 0) --delay;
    if (return_on_resize && resolution != size) {
      speedcontrol = saved_speedcontrol;
      // Stands for a resize and lies above the mouse codes, which end at 195.
      return 200;
    }
    if (DOWAIT()) reshow_visible_page();
  }
}

void WAITFORKEYRELEASE() {
  SETKEYS(false);
  // ANYKEYPRESSED leaves Alt out, hence the separate query. A quit request ends the wait even with
  // keys still down.
  while ((ANYKEYPRESSED(true, true, 1) || KEYVAL(SC_UNFILTERED_ALT)) && !GETQUITFLAG()) {
    poll_key_events();
    SETWAIT(15);
    SETKEYS(false);
    DOWAIT();
  }
}

bool INTERRUPTING_KEYPRESS() {
  // Asks the backend directly, without SETKEYS, so live_input and its held times stay as they are.
  // With the polled functions the read does use up the presses: IO_AMX_KEYBITS and
  // IO_AMX_MOUSEBITS report each one once.
  poll_key_events();
  double start = TIMER();
  // Zeroed so that a refused graphics section or a missing backend function reads as no input.
  int32_t keys[128] = {};
  int32_t x = 0, y = 0, wheel = 0, buttons = 0, clicks = 0;
  if (GFX_ENTER()) {
    if (io_keybits) io_keybits(keys);
    if (io_mousebits) io_mousebits(&x, &y, &wheel, &buttons, &clicks);
    GFX_EXIT();
  }
  double took = TIMER() - start;
  if (took > 0.005) DEBUGINFO("INTERRUPTING_KEYPRESS() took " + ms_text(took) + "ms");

  // Page Up and Page Down held while Esc is pressed ask the program to quit.
  if ((keys[SC_PAGE_UP] & 3) && (keys[SC_PAGE_DOWN] & 3) && (keys[SC_ESC] & KEYBIT_PRESSED)) SETQUITFLAG(true);
  if (GETQUITFLAG()) input_hooks.EXIT_GRACEFULLY(false);

  bool interrupted = clicks != 0;
  for (int32_t bits : keys) {
    if (bits & KEYBIT_PRESSED) interrupted = true;
  }
  // A real press or click ends a recording and a replay alike. Held keys alone don't interrupt.
  if (interrupted) {
    if (input_record_active) STOP_RECORDING_INPUT("Recording ended by interrupting keypress", 5);
    if (input_replay_active) STOP_REPLAYING_INPUT("Replay ended by interrupting keypress", 5);
    return true;
  }
  // While replaying, a key the recording pressed in the tick being replayed
  // is the player's press (until something clears it).
  if (input_replay_active) {
    for (int32_t bits : replay_input.kb.keybits) {
      if (bits & KEYBIT_NEWPRESS) return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// Text input

namespace {

// Characters of scancodes 0..53 in the rows plain, Shift, Alt, Alt+Shift; 0 none.
struct CharTable {
  unsigned char c[4][54] = {};
};

constexpr CharTable make_char_table() {
  CharTable t;
  struct Run {
    int first;
    const char* plain;
    const char* shifted;
  };
  // Each run maps consecutive scancodes to consecutive characters: 16 is q, 17 is w. Both strings
  // of a run must have the same length, because only the plain one is tested for its end.
  const Run runs[] = {{2, "1234567890-=", "!@#$%^&*()_+"},
                      {16, "qwertyuiop[]", "QWERTYUIOP{}"},
                      {30, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
                      {43, "\\zxcvbnm,./", "|ZXCVBNM<>?"}};
  for (const Run& run : runs) {
    for (int i = 0; run.plain[i]; ++i) {
      t.c[0][run.first + i] = static_cast<unsigned char>(run.plain[i]);
      t.c[1][run.first + i] = static_cast<unsigned char>(run.shifted[i]);
    }
  }
  // The engine's extra characters: the 47 keys in scancode order get 130..176
  // with Alt and 177..223 with Alt+Shift.
  int alt = 130;
  for (int sc = 0; sc < 54; ++sc) {
    // Scancodes without a plain character get no extra one and use up no number. Key 1 (scancode
    // 2) gets 130 and 177; q, the thirteenth key, gets 142 and 189.
    if (!t.c[0][sc]) continue;
    t.c[2][sc] = static_cast<unsigned char>(alt);
    t.c[3][sc] = static_cast<unsigned char>(alt + 47);
    ++alt;
  }
  return t;
}

constexpr CharTable char_table = make_char_table();

// Scancodes 104..116.
constexpr const char* numpad_chars = "789\0" "456\0" "1230.";

// The letters of the three rows, q to p, a to l and z to m: the keys that Caps Lock affects.
bool is_letter_key(int32_t sc) { return (sc >= 16 && sc <= 25) || (sc >= 30 && sc <= 38) || (sc >= 44 && sc <= 50); }

// True on a press or a repeat, not while a key is merely down, so held keys type at the repeat
// rate.
bool counts(int32_t sc) { return REAL_KEYVAL(sc) > 1; }

}  // namespace

// Builds text from physical key bits for when the backend's own text isn't used. Characters
// pressed in the same tick come out in scancode order, not in the order typed.
std::string GET_ASCII_INPUTTEXT() {
  if (REAL_KEYVAL(SC_CTRL)) return "";
  int32_t row = ((REAL_KEYVAL(SC_SHIFT) & KEYBIT_DOWN) ? 1 : 0) + ((REAL_KEYVAL(SC_ALT) & KEYBIT_DOWN) ? 2 : 0);
  bool capslock = REAL_KEYVAL(SC_CAPS_LOCK) & KEYBIT_DOWN;
  std::string text;
  for (int32_t sc = 0; sc < 54; ++sc) {
    int32_t r = row;
    // Caps Lock swaps the plain and Shift rows for letters, so Shift with Caps Lock types lower
    // case. Digits, punctuation and the Alt rows are unaffected.
    if (row <= 1 && capslock && is_letter_key(sc)) r = 1 - row;
    if (char_table.c[r][sc] && counts(sc)) text += static_cast<char>(char_table.c[r][sc]);
  }
  if (counts(SC_SPACE)) text += ' ';
  bool numlock = REAL_KEYVAL(SC_NUM_LOCK) & KEYBIT_DOWN;
  // The opposite of the test in NUMPAD_ALIAS_KEY: the numpad types characters here exactly when it
  // doesn't stand in for the arrow keys.
  if (numlock != ((row & 1) != 0)) {
    if (counts(SC_NUMPAD_ASTERISK)) text += '*';
    if (counts(SC_NUMPAD_MINUS)) text += '-';
    if (counts(SC_NUMPAD_PLUS)) text += '+';
    if (counts(SC_NUMPAD_SLASH) && !backend_is_classic()) text += '/';
    for (int32_t sc = SC_NUMPAD_7; sc <= SC_NUMPAD_PERIOD; ++sc) {
      // Zero entries mark scancodes in this range that give no character.
      char c = numpad_chars[sc - SC_NUMPAD_7];
      if (c && counts(sc)) text += c;
    }
  }
  return text;
}

// Turns the backend's 16-bit units into the engine's one-byte text. GET_ASCII_INPUTTEXT takes over
// when native input is disabled or the backend has no text function.
std::string READ_INPUTTEXT() {
  if (disable_native_text_input) return GET_ASCII_INPUTTEXT();
  uint16_t buffer[64] = {};
  if (io_textinput) io_textinput(buffer, 64);
  buffer[63] = 0;  // a backend that filled the whole buffer still ends here

  bool above_ascii = false;
  for (int i = 0; buffer[i]; ++i) {
    if (buffer[i] > 127) above_ascii = true;
  }
  // Alt with plain ASCII means the engine's extra characters, so the key table is used. Text that
  // already holds a character above 127 was composed by the system and is kept.
  if (!above_ascii && (REAL_KEYVAL(SC_ALT) & KEYBIT_DOWN)) return GET_ASCII_INPUTTEXT();
  // With font type 1 only 128..160 become question marks and 161..255 pass through, so unit 233 is
  // kept. With other fonts the whole range 128..255 is replaced.
  int32_t upper = input_hooks.current_font_type() == 1 ? 160 : 255;
  if (!io_textinput) return GET_ASCII_INPUTTEXT();

  std::string text;
  for (int i = 0; buffer[i]; ++i) {
    uint16_t unit = buffer[i];
    if (unit > 255) {
      // These units are dropped silently, while others above 255 leave a visible question mark.
      if ((unit >= 0xF700 && unit <= 0xF746) || unit == 0x130) continue;
      text += '?';
    } else if (unit == 127 || unit < 32) {
      continue;
    } else if (unit >= 128 && unit <= upper) {
      text += '?';
    } else {
      text += static_cast<char>(unit);
    }
  }
  return text;
}

std::string GETINPUTTEXT() {
  if (!disable_native_text_input) {
    bool off = !textinput_at_backend;
    // Logged from the second call in a row that finds text input off; a single such call passes
    // quietly.
    if (off && textinput_was_off) DEBUGINFO("getinputtext: not enabled");
    textinput_was_off = off;
  }
  return input_replay_active ? replay_input.kb.inputtext : live_input.kb.inputtext;
}

void SHOW_VIRTUAL_KEYBOARD() {
  DEBUGINFO("show_virtual_keyboard");
  if (io_show_virtual_keyboard) io_show_virtual_keyboard();
}

void HIDE_VIRTUAL_KEYBOARD() {
  DEBUGINFO("hide_virtual_keyboard");
  if (io_hide_virtual_keyboard) io_hide_virtual_keyboard();
}

// ---------------------------------------------------------------------------
// Mouse

void UPDATE_MOUSE_STATE() {
  // Reads the mouse once, then derives releases, wheel steps, movement and dragging by comparing
  // with the previous update. Calling it twice in a tick would lose the clicks and releases of the
  // first call.
  MouseState& m = mouse_state;
  double t0 = TIMER();
  m.lastx = m.x;
  m.lasty = m.y;
  m.lastbuttons = m.buttons;

  // A member that leaves an output alone (or a skipped read) keeps the
  // previous position, buttons and wheel total, with no new clicks.
  int32_t x = m.x, y = m.y, wheel = -m.wheel, buttons = m.buttons, clicks = 0;
  if (GFX_ENTER()) {
    if (io_mousebits) io_mousebits(&x, &y, &wheel, &buttons, &clicks);
    GFX_EXIT();
  }
  m.x = x;
  m.y = y;
  m.wheel = wheel;
  m.buttons = buttons;
  m.clicks = clicks;

  WindowState* window = gfx_getwindowstate ? gfx_getwindowstate() : nullptr;
  // Without window information the window counts as focused here, so clicks still work, though
  // active below stays 0.
  bool focused = window ? window->focused != 0 : true;
  if (m.buttons == 0) {
    mouse_focus_gate = focused;
  } else if (!mouse_focus_gate) {
    // The click that gave the window the focus is ignored until all buttons are up.
    m.buttons = m.clicks = m.release = m.lastbuttons = 0;
  }

  // Down last time and up now, for the low 16 buttons.
  m.release = m.lastbuttons & ~m.buttons & 0xFFFF;
  if ((m.buttons | m.release) & 1)
    ++m.left_click_age;
  else
    m.left_click_age = 0;

  // The backend's wheel total runs the other way. The stored value is negated, which is why the
  // read above starts from -m.wheel.
  m.wheel = -m.wheel;
  m.wheel_delta = m.wheel - prev_wheel_total;
  // Divides the totals, not the difference, so small movements add up: going from 100 to 130 gives
  // 1 - 0 = 1 step, where 30 / 120 would give none.
  m.wheel_clicks = m.wheel / 120 - prev_wheel_total / 120;
  prev_wheel_total = m.wheel;

  // 64 bits, because the squares of large distances wouldn't fit in 32.
  int64_t dx = static_cast<int64_t>(m.x) - m.lastx, dy = static_cast<int64_t>(m.y) - m.lasty;
  m.moved = (dx || dy) ? -1 : 0;
  m.movedist = static_cast<int32_t>(std::lrint(std::sqrt(static_cast<double>(dx * dx + dy * dy))));
  m.active = (window && window->focused && window->mouse_over) ? -1 : 0;

  if (m.dragging == 0) {
    for (int32_t b = 0; b < 16; ++b) {
      int32_t bit = 1 << b;
      if (m.clicks & bit) {
        m.clickstart_x = m.x;
        m.clickstart_y = m.y;
      }
      // A drag begins one update after the click, when the button is still down without being
      // newly clicked. The lowest such button wins, and the others are ignored while it lasts.
      if ((m.buttons & bit) && !(m.clicks & bit)) {
        m.dragging = bit;
        break;
      }
    }
    m.drag_dist = 0;
  } else if ((m.clicks & m.dragging) || !(m.buttons & m.dragging)) {
    // Ends when the button is up or was clicked again, which means it came up between two updates.
    m.dragging = 0;
  } else {
    m.drag_dist += m.movedist;
  }

  if (m.clicks && confinement.wanted && confinement.suspended)
    MOUSERECT(confinement.xmin, confinement.xmax, confinement.ymin, confinement.ymax);

  double took = TIMER() - t0;
  if (logslow && took > 0.005)
    DEBUGINFO("UPDATE_MOUSE_STATE(" + std::to_string(m.clicks) + ") took " + ms_text(took) + "ms");
}

MouseState& READMOUSE() { return mouse_state; }

XYPair MOUSE_IN_COMPAT_VIEW(const MouseState& mouse) {
  const XYPair off = compat_view_offset();
  return {mouse.x - off.x, mouse.y - off.y};
}

void CLEARCLICK(MouseState& mouse, int32_t mask) {
  mouse.clicks &= ~mask;
  mouse.release &= ~mask;
  // buttons isn't touched, so a button still held starts a new drag, with its distance at 0, on
  // the next update.
  mouse.dragging &= ~mask;
}

void MOUSERECT(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax) {
  // Four times -1 frees the mouse; any other rectangle confines it.
  bool freeing = xmin == -1 && xmax == -1 && ymin == -1 && ymax == -1;
  // Only the classic backend has the wish remembered and the window title changed. The request
  // itself goes to whichever backend offers io_mouserect.
  if (backend_is_classic()) {
    if (freeing) {
      confinement.wanted = false;
      modex_hooks.restore_window_title();
    } else {
      confinement = Confinement{true, false, xmin, xmax, ymin, ymax};
      SETTEMPORARYWINDOWTITLE(remembered_title + " (ScrlLock to free mouse)");
    }
  }
  if (GFX_ENTER()) {
    if (io_mouserect) io_mouserect(xmin, xmax, ymin, ymax);
    GFX_EXIT();
  }
  if (!freeing) {
    // Moves the stored position inside at once, so READMOUSE doesn't give a point outside the
    // rectangle before the next update.
    mouse_state.x = BOUND(mouse_state.x, xmin, xmax);
    mouse_state.y = BOUND(mouse_state.y, ymin, ymax);
  }
}

bool mouse_confinement_wanted() { return confinement.wanted; }

void suspend_mouse_confinement() {
  // Freeing clears wanted, so the flags must be set after this call. The rectangle survives, and
  // the next click in UPDATE_MOUSE_STATE passes it to MOUSERECT again.
  MOUSERECT(-1, -1, -1, -1);
  confinement.wanted = true;
  confinement.suspended = true;
}

void MOVEMOUSE(int32_t x, int32_t y) {
  if (io_setmouse) io_setmouse(x, y);
  // Stored at once for READMOUSE. The next update measures movement from here, so the jump itself
  // doesn't count as the player moving the mouse.
  mouse_state.x = x;
  mouse_state.y = y;
}

namespace {
void set_cursor_visibility(int32_t visibility) {
  if (io_setmousevisibility) io_setmousevisibility(visibility);
  cursor_visibility = visibility;
}
}  // namespace

void SETCURSORVISIBILITY(int32_t visibility) {
  // -1 shows the cursor, 0 hides it and -2 leaves it to the default. Other values are reported and
  // change nothing.
  if (visibility != -1 && visibility != 0 && visibility != -2) {
    showbug("Bad setcursorvisibility(" + std::to_string(visibility) + ") call");
    return;
  }
  set_cursor_visibility(visibility);
}

int32_t GETCURSORVISIBILITY() { return cursor_visibility; }
void SHOWMOUSECURSOR() { set_cursor_visibility(-1); }
void HIDEMOUSECURSOR() { set_cursor_visibility(0); }
void DEFAULTMOUSECURSOR() { set_cursor_visibility(-2); }
bool HAVEMOUSE() { return true; }

// ---------------------------------------------------------------------------
// Joysticks and the on-screen gamepad

int32_t JOYKEYVAL(int32_t key, int32_t joynum, int32_t repeat_wait, int32_t repeat_rate, bool real_keys) {
  // key is in the joystick's own numbering, not the keyboard range KEYVAL_EX takes. A bad key is
  // logged, whereas a joystick number out of range just reads as 0.
  if (key < 0 || key > kMaxJoystickKey) {
    debugc(errShowError, "JOYKEYVAL: bad scancode " + std::to_string(key));
    return 0;
  }
  if (!valid_joystick(joynum)) return 0;
  InputState& st = state_in_use(real_keys);
  return st.joys[joynum].KEYVAL(key, repeat_wait, repeat_rate, st);
}

int32_t JOYSTICK_AXIS(int32_t axis, int32_t joynum) {
  if (!valid_joystick(joynum) || axis < 0 || axis > 7) return 0;
  const IOJoystickState& state = state_in_use().joys[joynum].state;
  // Axes the device doesn't have read as 0. Without device information the stored value is
  // returned unchecked.
  if (state.info && state.info->num_axes < axis + 1) return 0;
  return state.axes[axis];
}

JoystickInfo* JOYSTICK_INFO(int32_t joynum) {
  // Null for a joystick number out of range, and also when the state holds no information, so
  // callers must test for it.
  if (!valid_joystick(joynum)) return nullptr;
  return state_in_use().joys[joynum].state.info;
}

int32_t NUM_JOYSTICKS() { return kNumJoysticks; }

void SHOW_VIRTUAL_GAMEPAD() {
  if (io_show_virtual_gamepad) io_show_virtual_gamepad();
}

void HIDE_VIRTUAL_GAMEPAD() {
  if (io_hide_virtual_gamepad) io_hide_virtual_gamepad();
}

void REMAP_ANDROID_GAMEPAD(int32_t player, const int32_t* gamepad_map) {
  if (io_remap_android_gamepad) io_remap_android_gamepad(player, gamepad_map);
}

void REMAP_TOUCHSCREEN_BUTTON(int32_t button, int32_t scancode) {
  if (io_remap_touchscreen_button) io_remap_touchscreen_button(button, scancode);
}

// ---------------------------------------------------------------------------
// The IO polling thread and the polled defaults

void POLLINGTHREAD() {
  while (!pollthread_stop) {
    double slow_mouse = 0;
    {
      // Held for one round of sampling and released before the sleep, so the main thread can enter
      // its graphics sections in between.
      std::lock_guard<std::mutex> lock(gfxmutex);
      double start = TIMER();
      if (io_updatekeys) io_updatekeys(polled_keys);
      double took = TIMER() - start;
      if (logslow && took > 0.005) DEBUGINFO("POLLINGTHREAD(io_updatekeys) took " + ms_text(took) + "ms");

      start = TIMER();
      // Still under the mutex, so the main thread never sees key states that are only partly
      // converted.
      KEYSTATE_CONVERT_BIT3_TO_KEYBITS(polled_keys);
      int32_t x = 0, y = 0, wheel = 0, buttons = 0;
      if (io_getmouse) io_getmouse(&x, &y, &wheel, &buttons);
      // Adds to the mask rather than replacing it: a button pressed and released between two reads
      // by the main thread is still reported as a click.
      polled_clicks |= buttons & ~polled_last_buttons;
      polled_last_buttons = buttons;
      slow_mouse = TIMER() - start;
    }
    if (logslow && slow_mouse > 0.005) DEBUGINFO("POLLINGTHREAD(io_getmouse) took " + ms_text(slow_mouse) + "ms");
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
}

void IO_AMX_KEYBITS(int32_t* keybd) {
  if (!keybd) return;
  for (int32_t k = 0; k <= kMaxKeyboardKey; ++k) {
    keybd[k] = polled_keys[k];
    // Keeps the down bit and drops the rest, so each press is reported once. The caller must be
    // inside a graphics section, as the polling thread writes the same array.
    polled_keys[k] &= KEYBIT_DOWN;
  }
}

void IO_AMX_MOUSEBITS(int32_t* x, int32_t* y, int32_t* wheel, int32_t* buttons, int32_t* clicks) {
  if (io_getmouse) io_getmouse(x, y, wheel, buttons);
  int32_t held = buttons ? *buttons : 0;
  // What the thread collected, plus a button that went down after its last sample.
  int32_t new_clicks = polled_clicks | (held & ~polled_last_buttons);
  // Stored so that the thread doesn't count the same press a second time.
  polled_last_buttons = held;
  polled_clicks = 0;
  if (clicks) *clicks = new_clicks;
  // A click already released is still shown as held for this one read. With polled_clicks 1 and
  // held 0, both outputs are 1, and the next update finds the button up and reports its release.
  if (buttons) *buttons = held | new_clicks;
}

void reset_polled_mouse() {
  polled_clicks = 0;
  polled_last_buttons = 0;
}
