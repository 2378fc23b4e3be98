/*
 * Runs the input layer against a fake backend and a simulated clock. A test changes what the fakes
 * will report (raw, the mouse_ variables, joy0, typed), calls tick() to advance 55 ms and run
 * SETKEYS, then reads the result through KEYVAL, READMOUSE, GETINPUTTEXT and the like. Key values
 * are bit sets: 1 held, 2 pressed or repeating, 4 newly pressed, so a fresh press reads 7, a held
 * key 1, a repeat 3 and a tap within one tick 6. Queries answer from live_input, or from
 * replay_input while a replay is active. The polling tests near the end use a real thread and real
 * time instead of the simulated clock.
 */
#include "input/input.h"

#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "gfx/pacing.h"
#include "input/replay.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---- The fake backend
//
// Keys behave like an event-queue backend: 1 held, 2 went down since the last
// io_keybits (cleared by that report). The mouse reports what the test set;
// clicks are cleared by each read.

int32_t raw[128];
// Serves as the time base of the modal wait tests, which can't call tick() because the wait runs
// SETKEYS itself.
int32_t keybits_reads = 0;
// press() stores 3, which one read hands over before leaving 1. After tap() the stored value is 2,
// and the read leaves 0, so each press is delivered once.
void fake_keybits(int32_t* keybd) {
  ++keybits_reads;
  for (int32_t k = 0; k < 128; ++k) {
    keybd[k] = raw[k];
    raw[k] &= 1;
  }
}
// A key already held stays at 1, as a real key can't go down twice. After a tap that hasn't been
// read yet, 2 becomes 3: pressed since the last read and held now.
void press(int32_t sc) { raw[sc] |= raw[sc] ? 1 : 3; }
void release(int32_t sc) { raw[sc] &= ~1; }
void tap(int32_t sc) {
  press(sc);
  release(sc);
}

int32_t mouse_x = 0, mouse_y = 0, mouse_wheel = 0, mouse_held = 0, mouse_clicks = 0;
// Clicks are merged into the buttons, so a button pressed and let go between two reads still shows
// as down for one read. The keyboard fake differs: a tapped key comes without its held bit.
void fake_mousebits(int32_t* x, int32_t* y, int32_t* wheel, int32_t* buttons, int32_t* clicks) {
  *x = mouse_x;
  *y = mouse_y;
  *wheel = mouse_wheel;
  *buttons = mouse_held | mouse_clicks;
  *clicks = mouse_clicks;
  mouse_clicks = 0;
}
// Adds to what is held and clicked. Tests let go by setting mouse_held to 0, which leaves a click
// that hasn't been read in place.
void mouse_down(int32_t mask) {
  mouse_held |= mask;
  mouse_clicks |= mask;
}

// The tests vary focused and mouse_over, where -1 means yes and 0 no. SetUp puts both back to -1.
WindowState window = {8, -1, 0, 0, 0, -1, {640, 400}, 2};
WindowState* fake_window() { return &window; }

std::u16string typed;  // what io_textinput hands over next
// One place of the buffer is kept for the terminating 0, so at most size - 1 units are copied.
// Units that don't fit are dropped with the rest and don't turn up at the next read.
void fake_textinput(uint16_t* buffer, int32_t size) {
  size_t n = std::min(typed.size(), static_cast<size_t>(size - 1));
  for (size_t i = 0; i < n; ++i) buffer[i] = typed[i];
  buffer[n] = 0;
  typed.clear();
}
// Holds the argument of each switch, so both the values and the number of calls can be checked: -1
// turns text input on, 0 turns it off.
std::vector<int32_t> textinput_switches;
void fake_enable_textinput(int32_t enable) { textinput_switches.push_back(enable); }

IOJoystickState joy0{};  // what joystick 0 reports; the others don't exist
// A nonzero answer means there is no such joystick. buttons_new is cleared after the copy, so a
// press made between two reads is reported once, like bit 2 of the keyboard.
int32_t fake_joystick_state(int32_t joynum, IOJoystickState* state) {
  if (joynum != 0) return 1;
  *state = joy0;
  state->structsize = 6;
  joy0.buttons_new = 0;
  return 0;
}
// Joystick keys count from 1 and the bits from 0: key 1 is bit 0, and key 12 is 1 << 11.
void joy_button(int32_t key, bool down) {
  if (down)
    joy0.buttons_down |= 1 << (key - 1);
  else
    joy0.buttons_down &= ~(1 << (key - 1));
}

std::vector<std::string> calls;  // backend and hook calls, in order
void record_show_gamepad() { calls.push_back("show gamepad"); }
void record_hide_gamepad() { calls.push_back("hide gamepad"); }
// Logs the first and last of the 12 entries, enough to show that the whole map was handed over.
void record_remap_gamepad(int32_t player, const int32_t* map) {
  calls.push_back("remap gamepad " + std::to_string(player) + " " + std::to_string(map[0]) + " " +
                  std::to_string(map[11]));
}
void record_remap_button(int32_t button, int32_t sc) {
  calls.push_back("remap button " + std::to_string(button) + " " + std::to_string(sc));
}
void record_mouserect(int32_t a, int32_t b, int32_t c, int32_t d) {
  calls.push_back("mouserect " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
                  std::to_string(d));
}
void record_setmouse(int32_t x, int32_t y) {
  calls.push_back("setmouse " + std::to_string(x) + " " + std::to_string(y));
}
void record_visibility(int32_t v) { calls.push_back("visibility " + std::to_string(v)); }
void record_pollkeyevents() { calls.push_back("pollkeyevents"); }

// The simulated engine clock; sleeps advance it.
double now_s = 1000.0;
double fake_clock() { return now_s; }
// Code that sleeps until a deadline reaches it at once in real time, since the sleep itself moves
// the clock.
void fake_sleep(int32_t ms) { now_s += ms / 1000.0; }

class InputTest : public testing::Test {
 protected:
  // The recorders and fakes are globals that outlive a test, so they are emptied before the
  // function pointers are set.
  void SetUp() override {
    for (int32_t& r : raw) r = 0;
    keybits_reads = 0;
    mouse_x = mouse_y = mouse_wheel = mouse_held = mouse_clicks = 0;
    window.focused = -1;
    window.mouse_over = -1;
    typed.clear();
    textinput_switches.clear();
    joy0 = IOJoystickState{};
    calls.clear();
    now_s = 1000.0;
    clock_source.monotonic = &fake_clock;
    pacing_hooks.sleep_ms = &fake_sleep;

    io_keybits = &fake_keybits;
    io_mousebits = &fake_mousebits;
    gfx_getwindowstate = &fake_window;
    io_textinput = &fake_textinput;
    io_enable_textinput = &fake_enable_textinput;
    io_get_joystick_state = &fake_joystick_state;
    io_pollkeyevents = &record_pollkeyevents;
    io_mouserect = &record_mouserect;
    io_setmouse = &record_setmouse;
    io_setmousevisibility = &record_visibility;
    io_show_virtual_gamepad = &record_show_gamepad;
    io_hide_virtual_gamepad = &record_hide_gamepad;
    io_remap_android_gamepad = &record_remap_gamepad;
    io_remap_touchscreen_button = &record_remap_button;
    // Sets the starting point for elapsed time, so the first tick() of a test measures exactly its
    // own 55 ms. It also raises keybits_reads to 1, which is why tests that count reads set it to
    // 0 first.
    SETKEYS();  // the first tick: nothing held
  }
  void TearDown() override {
    // The resize test sets 400 by 300, and resolution is a global that later tests would inherit.
    resolution = {320, 200};
  }

  // One 55 ms tick.
  static void tick(bool text = false) {
    // The clock moves before the read, so SETKEYS sees the 55 ms as the time since the tick
    // before.
    now_s += 0.055;
    SETKEYS(text);
  }
  DebugHooksGuard debug_guard_;
};

// ---- SETKEYS and the key queries

std::vector<std::string> order;
bool hook_nests = false;
// The hot keys and the game's hook each note the key they see and clear it
// in the live state, so a recording shows which ran before the recorder.
void note_hotkeys() {
  // Reads before clearing: a new press is noted as 7 and left at 1, so whatever runs next sees 1.
  order.push_back("hotkeys " + std::to_string(KEYVAL(SC_B)));
  REAL_CLEARKEY(SC_B);
}
void note_hook() {
  order.push_back("hook " + std::to_string(KEYVAL(SC_C)));
  REAL_CLEARKEY(SC_C);
  // If SETKEYS called the hook again from here, the two would call each other without end.
  if (hook_nests) SETKEYS();  // a screen inside the hook: no second hook call
}

// Each step clears one key, which turns the order into values. The hot keys reduce B from 7 to 1
// before the recorder writes, and the hook clears C after it. The recording therefore holds B as 1
// and C as 7, and that is what the replay shows.
TEST_F(InputTest, SetkeysRunsItsStepsInOrder) {
  order.clear();
  input_hooks.ALLMODEX_CONTROLS = &note_hotkeys;
  input_hooks.GLOBAL_SETKEYS_HOOK = &note_hook;
  hook_nests = true;
  tick();
  // The hook's own SETKEYS runs the hot keys once more.
  EXPECT_EQ(order, (std::vector<std::string>{"hotkeys 0", "hook 0", "hotkeys 0"}));
  hook_nests = false;

  // Recording: the recorder writes the tick after the hot keys and before the hook.
  START_RECORDING_INPUT("order.twkkeys");
  ASSERT_TRUE(input_record_active);
  press(SC_B);
  press(SC_C);
  order.clear();
  tick();
  EXPECT_EQ(order, (std::vector<std::string>{"hotkeys 7", "hook 7"}));
  release(SC_B);
  release(SC_C);
  // Adds a tick with both keys up, so the recording doesn't end on the tick that pressed them.
  tick();
  STOP_RECORDING_INPUT("", errInfo);

  // Replaying: the recorded tick is in replay_input, with its own 55 ms
  // counted, before the hot keys and the hook look.
  START_REPLAYING_INPUT("order.twkkeys", 1);
  ASSERT_TRUE(input_replay_active);
  order.clear();
  // The live clock advances 100 ms while the recorded tick lasted 55. The key timers in
  // replay_input must follow the recording, and live_input.elapsed_ms the clock.
  now_s += 0.100;
  SETKEYS();
  EXPECT_EQ(order, (std::vector<std::string>{"hotkeys 1", "hook 7"}));
  EXPECT_EQ(replay_input.kb.keybits[SC_B], 1);
  EXPECT_EQ(replay_input.kb.keydown_ms[SC_B], 55);
  EXPECT_EQ(replay_input.kb.keydown_ms[SC_C], 55);
  EXPECT_EQ(live_input.elapsed_ms, 100);
  STOP_REPLAYING_INPUT("", errInfo);
}

// Rounds to the nearest millisecond (55.4 gives 55, 55.6 gives 56) and keeps the result within 0
// to 255: a 300 ms gap counts as 255, and a clock that runs backwards counts as 0.
TEST_F(InputTest, ElapsedTimeIsRoundedAndBounded) {
  struct Case {
    double seconds;
    int32_t ms;
  };
  for (Case c : {Case{0.055, 55}, Case{0.0554, 55}, Case{0.0556, 56}, Case{0.300, 255}, Case{-0.5, 0}}) {
    SCOPED_TRACE(c.seconds);
    now_s += c.seconds;
    SETKEYS();
    EXPECT_EQ(live_input.elapsed_ms, c.ms);
  }
}

TEST_F(InputTest, ControlCodesAnswerTheirDefaultKeysAndButtons) {
  struct Case {
    int32_t code;
    std::vector<int32_t> keys;     // keyboard scancodes
    std::vector<int32_t> buttons;  // joystick keys
  };
  const Case cases[] = {
      {CC_UP, {SC_UP}, {19}},
      {CC_DOWN, {SC_DOWN}, {20}},
      {CC_LEFT, {SC_LEFT}, {17}},
      {CC_RIGHT, {SC_RIGHT}, {18}},
      {CC_USE, {SC_CTRL, SC_SPACE, SC_ENTER}, {1}},
      {CC_MENU, {SC_ESC}, {2, 9}},
      {CC_FLEE, {SC_ESC, SC_TAB}, {2}},
      {CC_CANCEL, {SC_ESC}, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Each key is followed through its life: 7 in the tick of the press, 1 while held, 0 once
    // released. It must be back at 0 before the next key, or that one's press would not stand
    // alone.
    for (int32_t key : c.keys) {
      SCOPED_TRACE(key);
      press(key);
      tick();
      EXPECT_EQ(KEYVAL(c.code), 7);
      EXPECT_EQ(KEYVAL(CC_ANY), 7);
      tick();
      EXPECT_EQ(KEYVAL(c.code), 1);
      release(key);
      tick();
      EXPECT_EQ(KEYVAL(c.code), 0);
    }
    for (int32_t button : c.buttons) {
      SCOPED_TRACE(button);
      joy_button(button, true);
      tick();
      EXPECT_EQ(KEYVAL(c.code), 7);
      // Device 0 is the first joystick, -1 takes the joysticks together, and 1 is one that the
      // fake reports as missing.
      EXPECT_EQ(DEVICE_CARRAY(c.code, 0), 7);
      EXPECT_EQ(DEVICE_CARRAY(c.code, -1), 7);
      EXPECT_EQ(DEVICE_CARRAY(c.code, 1), 0);
      EXPECT_EQ(KEYVAL(CC_ANY), 7);  // through the control codes
      joy_button(button, false);
      tick();
      EXPECT_EQ(KEYVAL(c.code), 0);
    }
  }
  // Alt (filtered) answers Menu and Cancel, on release.
  tap(SC_UNFILTERED_ALT);
  tick();
  // The tap goes down and up inside one tick, so the filtered key arrives as 6: the press bits
  // without the held bit. Flee has no Alt row and stays 0.
  EXPECT_EQ(KEYVAL(CC_MENU), 6);
  EXPECT_EQ(KEYVAL(CC_CANCEL), 6);
  EXPECT_EQ(KEYVAL(CC_FLEE), 0);
  // An unmapped key answers no control code; lock keys don't make "any key".
  press(SC_A);
  press(SC_CAPS_LOCK);
  tick();
  for (int32_t code = CC_CANCEL; code <= CC_UP; ++code) EXPECT_EQ(KEYVAL(code), 0) << code;
  // With A gone, Caps Lock is the one key left down: it reads 1 itself, yet "any key" stays 0.
  release(SC_A);
  tick();
  EXPECT_EQ(KEYVAL(SC_CAPS_LOCK), 1);
  EXPECT_EQ(KEYVAL(CC_ANY), 0);
}

TEST_F(InputTest, ControlCodesWithAnExplicitRepeat) {
  press(SC_SPACE);
  tick();
  for (int i = 0; i < 3; ++i) tick();  // Space held 220 ms
  EXPECT_EQ(KEYVAL(CC_USE), 1);
  EXPECT_TRUE(SLOWKEY(CC_USE, 100));
  // The wait and the rate are both 100, so the first repeat is due at 200 ms. This tick runs from
  // 165 to 220 and crosses it, giving 1 + 2 = 3. The default wait of 500 ms hasn't passed, so
  // plain KEYVAL still says 1.
  EXPECT_EQ(KEYVAL_EX(CC_USE, 100, 100, false), 3);
  EXPECT_EQ(KEYVAL(CC_USE), 1);  // the precomputed array is untouched
}

TEST_F(InputTest, SlowkeyFiresEvery100Ms) {
  press(SC_X);
  std::vector<int32_t> fired;
  for (int i = 0; i < 10; ++i) {
    tick();
    if (SLOWKEY(SC_X, 100)) fired.push_back(live_input.kb.keydown_ms[SC_X]);
  }
  // The press fires at 55. The first repeat is due a wait plus an interval later, at 200 ms, and
  // is seen by the tick at 220. Passing 100 at the 110 ms tick doesn't fire. After that, 300, 400
  // and 500 are seen at 330, 440 and 550.
  EXPECT_EQ(fired, (std::vector<int32_t>{55, 220, 330, 440, 550}));
}

// A numpad key stands in for its cursor key when Num Lock and Shift agree, both off or both on,
// and remapping is enabled. The alias works one way: Up doesn't answer for Numpad 8.
TEST_F(InputTest, NumpadKeysAliasTheCursorKeys) {
  struct Case {
    const char* name;
    bool numlock, shift, remapping;
    int32_t asked, pressed;
    int32_t expected;
  };
  const Case cases[] = {
      {"Num Lock off: Numpad 8 is Up", false, false, true, SC_UP, SC_NUMPAD_8, 7},
      {"Num Lock on: digits, not Up", true, false, true, SC_UP, SC_NUMPAD_8, 0},
      {"Num Lock on with Shift: Up again", true, true, true, SC_UP, SC_NUMPAD_8, 7},
      {"Num Lock off with Shift: not Up", false, true, true, SC_UP, SC_NUMPAD_8, 0},
      {"remapping off (-nonumpad)", false, false, false, SC_UP, SC_NUMPAD_8, 0},
      {"the Up control follows Numpad 8", false, false, true, CC_UP, SC_NUMPAD_8, 7},
      {"the Left control follows Numpad 4", false, false, true, CC_LEFT, SC_NUMPAD_4, 7},
      {"Home", false, false, true, SC_HOME, SC_NUMPAD_7, 7},
      {"End", false, false, true, SC_END, SC_NUMPAD_1, 7},
      {"Page Up", false, false, true, SC_PAGE_UP, SC_NUMPAD_9, 7},
      {"Page Down", false, false, true, SC_PAGE_DOWN, SC_NUMPAD_3, 7},
      {"Insert", false, false, true, SC_INSERT, SC_NUMPAD_0, 7},
      {"Delete", false, false, true, SC_DELETE, SC_NUMPAD_PERIOD, 7},
      {"Right", false, false, true, SC_RIGHT, SC_NUMPAD_6, 7},
      {"Down", false, false, true, SC_DOWN, SC_NUMPAD_2, 7},
      {"no alias the other way", false, false, true, SC_NUMPAD_8, SC_UP, 0},
      {"Numpad 5 is nothing", false, false, true, SC_UP, SC_NUMPAD_5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tick with nothing held lets the last row's key go, so that the next press of the same
    // key is new and reads 7.
    for (int32_t& r : raw) r = 0;
    tick();
    numpad_remapping_enabled = c.remapping;
    // Set directly to 1 instead of through press(), so the modifiers count as held without adding
    // presses of their own.
    raw[SC_NUM_LOCK] = c.numlock ? 1 : 0;
    raw[SC_LEFT_SHIFT] = c.shift ? 1 : 0;
    press(c.pressed);
    tick();
    EXPECT_EQ(KEYVAL(c.asked), c.expected);
    EXPECT_EQ(REAL_KEYVAL(c.asked), c.expected);
  }
}

int32_t exits = 0;
void count_exit(bool) { ++exits; }

TEST_F(InputTest, ReplayStateAnswersQueriesWhileReplaying) {
  press(SC_B);  // the physical key
  tick(true);
  typed = u"x";
  // Switched on by hand with no file behind it, so replay_input keeps what the test writes into it
  // and the ticks don't replace it.
  input_replay_active = true;
  replay_input.kb.keybits[SC_A] = 7;
  replay_input.kb.inputtext = "recorded";
  // The control codes are worked out from the keys in advance. After a direct change to keybits
  // they have to be rebuilt, or they would still describe the old keys.
  replay_input.UPDATE_CARRAY();
  tick(true);

  EXPECT_EQ(KEYVAL(SC_A), 7);
  EXPECT_EQ(KEYVAL(SC_B), 0);
  EXPECT_EQ(REAL_KEYVAL(SC_A), 0);
  // B went down in the tick before, so the live state already has it as held. KEYVAL doesn't see
  // it, because that key isn't in the recording.
  EXPECT_EQ(REAL_KEYVAL(SC_B), 1);
  EXPECT_EQ(GETINPUTTEXT(), "recorded");
  EXPECT_EQ(live_input.kb.inputtext, "x");  // the live state is still read
  EXPECT_EQ(KEYVAL(CC_USE), 0);

  CLEARKEY(SC_A);
  // Clearing takes the press bits and keeps the held bit: 7 becomes 1.
  EXPECT_EQ(replay_input.kb.keybits[SC_A], 1);
  REAL_CLEARKEY(SC_B, true);
  EXPECT_EQ(live_input.kb.keybits[SC_B], 1);
  // Changes the state that is answering queries, here the replayed one. The live wait keeps its
  // 500 ms.
  SETKEYREPEAT(300, 30);
  EXPECT_EQ(replay_input.repeat_wait, 300);
  EXPECT_EQ(live_input.repeat_wait, 500);

  input_replay_active = false;
  // The queries go back to the live state as soon as the flag drops, with no tick in between.
  EXPECT_EQ(KEYVAL(SC_A), 0);
  EXPECT_EQ(KEYVAL(SC_B), 1);
}

// Joystick key k has the scancode 127 + k (131 is key 4), so 164 would be key 37, which JOYKEYVAL
// refuses too. Bad scancodes and control codes are logged, while a joystick, axis or device number
// out of range gives 0 silently.
TEST_F(InputTest, OutOfRangeCodesAnswerNothing) {
  struct Bad {
    const char* name;
    int32_t (*query)();
    const char* logged;  // "" for a silent 0
  };
  const Bad cases[] = {
      {"KEYVAL 164", [] { return KEYVAL(164); }, "! ERROR: KEYVAL_EX: bad scancode 164\r\n"},
      {"KEYVAL -10", [] { return KEYVAL(-10); }, "! ERROR: KEYVAL_EX: bad scancode -10\r\n"},
      {"KEYVAL INT_MIN", [] { return KEYVAL(INT32_MIN); }, "KEYVAL_EX: bad scancode -2147483648"},
      {"REAL_KEYVAL INT_MAX", [] { return REAL_KEYVAL(INT32_MAX); }, "KEYVAL_EX: bad scancode 2147483647"},
      {"JOYKEYVAL key 37", [] { return JOYKEYVAL(37, 0, 0, 0, false); }, "! ERROR: JOYKEYVAL: bad scancode 37\r\n"},
      {"JOYKEYVAL key -1", [] { return JOYKEYVAL(-1, 0, 0, 0, false); }, "JOYKEYVAL: bad scancode -1"},
      {"JOYKEYVAL joystick 4", [] { return JOYKEYVAL(1, 4, 0, 0, false); }, ""},
      {"JOYKEYVAL joystick -1", [] { return JOYKEYVAL(1, -1, 0, 0, false); }, ""},
      {"JOYKEYVAL joystick INT_MIN", [] { return JOYKEYVAL(1, INT32_MIN, 0, 0, false); }, ""},
      {"JOYSTICK_AXIS joystick 4", [] { return JOYSTICK_AXIS(0, 4); }, ""},
      {"JOYSTICK_AXIS joystick -1", [] { return JOYSTICK_AXIS(0, -1); }, ""},
      {"JOYSTICK_AXIS axis 8", [] { return JOYSTICK_AXIS(8, 0); }, ""},
      {"JOYSTICK_AXIS axis -1", [] { return JOYSTICK_AXIS(-1, 0); }, ""},
      {"DEVICE_CARRAY code -1", [] { return DEVICE_CARRAY(-1, -2); },
       "! (BUG) ERROR: DEVICE_CARRAY: Invalid ccode -1\r\n"},
      {"DEVICE_CARRAY code -10", [] { return DEVICE_CARRAY(-10, -2); }, "DEVICE_CARRAY: Invalid ccode -10"},
      {"DEVICE_CARRAY device 4", [] { return DEVICE_CARRAY(CC_USE, 4); }, ""},
      {"DEVICE_CARRAY device -3", [] { return DEVICE_CARRAY(CC_USE, -3); }, ""},
  };
  // Everything pressed, so a stray read would show.
  for (int32_t k = 1; k < 128; ++k) press(k);
  // -1 sets every bit, so all 32 buttons are down, for the same reason as the keys above.
  joy0.buttons_down = -1;
  joy0.axes[0] = 1000;
  tick();
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    LogWatch log;
    EXPECT_EQ(c.query(), 0);
    if (*c.logged)
      EXPECT_TRUE(log.has(c.logged)) << log.text();
    else
      EXPECT_EQ(log.text(), "");
  }
  EXPECT_EQ(JOYSTICK_INFO(4), nullptr);
  EXPECT_EQ(JOYSTICK_INFO(-1), nullptr);
  EXPECT_EQ(NUM_JOYSTICKS(), 4);

  // Clearing or remapping with bad numbers changes nothing.
  InputState before = live_input;
  // The two neighbours of the valid range 0 to 127, and the extremes, where a careless addition or
  // subtraction would overflow.
  for (int32_t key : {-1, 128, INT32_MAX, INT32_MIN}) {
    CLEARKEY(key, true);
    REAL_CLEARKEY(key, true);
  }
  DELETE_KEY_MAPPINGS(CC_USE, 4);
  DELETE_KEY_MAPPINGS(CC_USE, -3);
  EXPECT_EQ(live_input.kb.keybits, before.kb.keybits);
  EXPECT_EQ(live_input.kb.keydown_ms, before.kb.keydown_ms);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(live_input.joys[j].mappings, before.joys[j].mappings);
}

TEST_F(InputTest, KeyMappingOperations) {
  std::vector<KeyMapping> saved;
  // Keeps the default rows, which are put back below and later tell which rows a deletion changed.
  GET_KEY_MAPPINGS(saved);
  ASSERT_EQ(saved.size(), 13u);

  SET_BASIC_KEY_MAPPINGS();
  press(SC_CTRL);
  tick();
  EXPECT_EQ(KEYVAL(CC_USE), 0);
  release(SC_CTRL);
  press(SC_SPACE);
  tick();
  EXPECT_EQ(KEYVAL(CC_USE), 7);
  release(SC_SPACE);
  tap(SC_UNFILTERED_ALT);
  tick();
  EXPECT_EQ(KEYVAL(SC_ALT), 6);
  EXPECT_EQ(KEYVAL(CC_MENU), 0);
  EXPECT_EQ(KEYVAL(CC_CANCEL), 0);

  SET_KEY_MAPPINGS(saved);
  std::vector<KeyMapping> back;
  GET_KEY_MAPPINGS(back);
  EXPECT_EQ(back, saved);

  // Code 1 on the keyboard: the three Esc rows stay, disabled.
  DELETE_KEY_MAPPINGS(SC_ESC, -2);
  GET_KEY_MAPPINGS(back);
  // Deleting keeps the row and sets its control code to 0, so the count stays 13 and the other
  // rows keep their places.
  ASSERT_EQ(back.size(), 13u);
  for (size_t i = 0; i < back.size(); ++i) EXPECT_EQ(back[i].ccode, back[i].scancode == SC_ESC ? 0 : saved[i].ccode);

  // Flee on every joystick.
  DELETE_KEY_MAPPINGS(CC_FLEE, -1);
  for (const JOYSTICKSTATE& joy : live_input.joys) {
    // Button 2 has two rows, one for Cancel and one for Flee. Deleting by control code disables
    // one of them and leaves the button working for the other.
    EXPECT_EQ(joy.mappings[8], (KeyMapping{2, 0}));
    EXPECT_EQ(joy.mappings[5], (KeyMapping{2, CC_CANCEL}));
  }
  joy_button(2, true);
  tick();
  EXPECT_EQ(KEYVAL(CC_FLEE), 0);
  EXPECT_EQ(KEYVAL(CC_CANCEL), 7);
  // One joystick only.
  DELETE_KEY_MAPPINGS(2, 0);
  // The number 2 names the button here and not a control code, and device 0 limits the change to
  // the first joystick. The button is still held, so the next tick shows Cancel falling to 0,
  // while joystick 1 keeps its row.
  tick();
  EXPECT_EQ(KEYVAL(CC_CANCEL), 0);
  EXPECT_EQ(live_input.joys[1].mappings[5].ccode, CC_CANCEL);
}

TEST_F(InputTest, ClearkeysKeepsOnlyHeldKeysAndDropsClicks) {
  press(SC_ENTER);
  joy_button(1, true);
  mouse_down(1);
  tick();
  ASSERT_EQ(KEYVAL(CC_USE), 7);
  ASSERT_EQ(READMOUSE().clicks, 1);
  CLEARKEYS();
  EXPECT_EQ(KEYVAL(SC_ENTER), 1);
  // The control code follows the key it comes from: Enter drops from 7 to 1, so Use does as well.
  EXPECT_EQ(KEYVAL(CC_USE), 1);
  EXPECT_EQ(JOYKEYVAL(1, 0, 0, 0, false), 1);
  EXPECT_EQ(READMOUSE().clicks, 0);
  EXPECT_EQ(READMOUSE().buttons, 1);
  // The held time starts over, so a key kept down has to wait the full repeat delay again after a
  // clear.
  EXPECT_EQ(live_input.kb.keydown_ms[SC_ENTER], 0);
}

TEST_F(InputTest, KeysHeldOverWaitForANewPress) {
  press(SC_ESC);
  press(SC_ENTER);
  joy_button(1, true);
  tick();
  // Keys, joystick buttons and clicks that are down now go unseen until they are let go. A new
  // screen can use this to avoid acting on the press that opened it.
  hold_keys_until_release();
  EXPECT_EQ(KEYVAL(SC_ESC), 0);
  EXPECT_EQ(READMOUSE().clicks, 0);
  // Held on for two seconds: no press, no repeat, for keys and buttons alike.
  for (int32_t t = 0; t < 36; ++t) {
    tick();
    ASSERT_EQ(KEYVAL(SC_ESC), 0) << "tick " << t;
    ASSERT_EQ(KEYVAL(CC_CANCEL), 0) << "tick " << t;
    ASSERT_EQ(JOYKEYVAL(1, 0, 0, 0, false), 0) << "tick " << t;
    ASSERT_EQ(KEYVAL(SC_ENTER), 0) << "tick " << t;
  }
  // A key held down after the hold counts at once.
  press(SC_SPACE);
  tick();
  EXPECT_EQ(KEYVAL(SC_SPACE), 7);
  // Released, then pressed anew: a new press, and repeats as usual.
  release(SC_ESC);
  joy_button(1, false);
  tick();
  EXPECT_EQ(KEYVAL(SC_ESC), 0);
  press(SC_ESC);
  joy_button(1, true);
  tick();
  EXPECT_EQ(KEYVAL(SC_ESC), 7);
  EXPECT_GT(JOYKEYVAL(1, 0, 0, 0, false), 1);
  // Released and pressed again between two reads: that press counts.
  tap(SC_ENTER);
  // Enter's raw value goes from 1 to 0 in the tap and then to 3. The key is down at both reads, so
  // bit 2 is the one sign that it was let go in between.
  press(SC_ENTER);
  tick();
  EXPECT_EQ(KEYVAL(SC_ENTER), 7);
  // Carries Esc beyond the 500 ms wait to show that its repeat timer works again after the hold.
  for (int32_t t = 0; t < 11; ++t) tick();
  EXPECT_GT(KEYVAL(SC_ESC), 1) << "held 660 ms: it repeats";
}

// Mouse buttons follow the same rule, with one addition: the release that ends the hold is hidden
// as well, because code that acts on a release would otherwise react to a click it never saw.
TEST_F(InputTest, MouseButtonsHeldOverGoUnseenUntilAllAreUp) {
  mouse_down(2);
  tick();
  ASSERT_EQ(READMOUSE().buttons, 2);
  hold_keys_until_release();
  for (int32_t t = 0; t < 20; ++t) {
    tick();
    ASSERT_EQ(READMOUSE().buttons, 0) << "tick " << t;
  }
  mouse_held = 0;
  tick();
  EXPECT_EQ(READMOUSE().release, 0) << "its release is not seen";
  mouse_down(2);
  tick();
  EXPECT_EQ(READMOUSE().clicks, 2) << "a new click is";
  mouse_held = 0;
  tick();
  EXPECT_EQ(READMOUSE().release, 2);
}

TEST_F(InputTest, AnyKeyPressedLevelsAndMouseButtons) {
  press(SC_LEFT_ALT);
  press(SC_NUM_LOCK);
  tick();
  // Both keys are down, and even level 1, which accepts a merely held key, must find nothing.
  EXPECT_EQ(ANYKEYPRESSED(true, true, 1), 0);  // raw Alt and lock keys don't count
  press(SC_Z);
  tick();
  EXPECT_EQ(ANYKEYPRESSED(true, true, 4), SC_Z);
  // Z is now held and not new: its value 1 fails level 2 and passes level 1.
  tick();
  EXPECT_EQ(ANYKEYPRESSED(true, true, 2), 0);
  EXPECT_EQ(ANYKEYPRESSED(true, true, 1), SC_Z);
  release(SC_Z);
  joy_button(3, true);
  tick();
  // Joystick key 3 is reported by its scancode, 127 + 3. The next check passes false as the first
  // argument, which leaves the joystick out.
  EXPECT_EQ(ANYKEYPRESSED(true, true, 4), 130);
  EXPECT_EQ(ANYKEYPRESSED(false, true, 4), 0);
  joy_button(3, false);

  mouse_down(1);
  tick();
  // The left button is now down without a new click. Mouse buttons are reported as 180 plus the
  // bit number: 180 for mask 1, 181 for mask 2, 182 for mask 4.
  mouse_clicks = 0;
  tick();
  EXPECT_EQ(ANYKEYPRESSED(true, true, 1), 180);  // held
  EXPECT_EQ(ANYKEYPRESSED(true, true, 2), 0);
  EXPECT_EQ(ANYKEYPRESSED(true, false, 1), 0);
  mouse_held = 0;
  tick();
  // For the mouse, level 2 is met by the release and not by the press.
  EXPECT_EQ(ANYKEYPRESSED(true, true, 2), 180);  // released this tick
  mouse_down(4);
  mouse_held = 0;
  // The click is seen in the first tick and its release in the second, which is the one that
  // counts.
  tick();
  tick();
  EXPECT_EQ(ANYKEYPRESSED(true, true, 2), 182);
}

// ---- The modal waits

// Per tick (count of keyboard reads) what the user does.
std::vector<std::pair<int32_t, void (*)()>> script;
void run_script(int32_t* keybd) {
  for (auto& [at, action] : script) {
    // fake_keybits raises the counter, so the read about to happen is number keybits_reads + 1.
    // The action runs before it, and that same read already shows its effect.
    if (at == keybits_reads + 1) action();
  }
  fake_keybits(keybd);
}
int32_t snapshots = 0;
void count_snapshot(int32_t page) {
  EXPECT_EQ(page, -1);
  ++snapshots;
}

TEST_F(InputTest, WaitForAnyKeyIgnoresTheMouseForFiveRounds) {
  io_keybits = &run_script;
  modex_hooks.SNAPSHOT_CHECK = &count_snapshot;
  snapshots = 0;
  // Checked again after the wait, which must leave the setting as it found it.
  speedcontrol = false;
  keybits_reads = 0;
  // Read 1 is the wait's first SETKEYS; rounds start at read 2.
  script = {{2, [] { mouse_down(1); }}, {3, [] { mouse_held = 0; }}, {4, [] { joy_button(1, true); }},
            {9, [] { tap(SC_K); }}};
  // The click at read 2 and its release at read 3 fall in the ignored rounds, and the joystick
  // button at read 4 is left out by the false argument. K at read 9 is the first thing that
  // counts.
  EXPECT_EQ(WAITFORANYKEY(false, 4), SC_K);
  EXPECT_EQ(keybits_reads, 10);  // one more SETKEYS after the key
  EXPECT_EQ(snapshots, 1);
  EXPECT_FALSE(speedcontrol);

  // From the sixth round on a click counts.
  joy0 = IOJoystickState{};
  // Read n belongs to round n - 1, so the click at read 7 comes in round 6, the first one that
  // takes the mouse. Its release shows at read 8 and returns 180 + 1 for the right button.
  keybits_reads = 0;
  script = {{7, [] {
               mouse_down(2);
               mouse_held = 0;
             }}};
  EXPECT_EQ(WAITFORANYKEY(false, 4), 181);  // on the release, the round after the click

  // A resize ends the wait with 200.
  keybits_reads = 0;
  // Neither a key nor a button is involved: changing the resolution is enough, and 200 lies
  // outside the codes returned for them.
  script = {{4, [] { resolution = {400, 300}; }}};
  EXPECT_EQ(WAITFORANYKEY(true, 4), 200);
}

TEST_F(InputTest, WaitForKeyReleaseWaitsUntilNothingIsHeld) {
  io_keybits = &run_script;
  press(SC_Q);
  press(SC_UNFILTERED_ALT);
  keybits_reads = 0;
  // Letting Q go at read 3 isn't enough, because Alt is still down until read 5. The wait needs
  // one read in which nothing is left.
  script = {{3, [] { release(SC_Q); }}, {5, [] { release(SC_UNFILTERED_ALT); }}};
  WAITFORKEYRELEASE();
  EXPECT_EQ(keybits_reads, 6);  // the Alt release delivers the filtered Alt press: one more round

  // A quit request ends it at once.
  press(SC_Q);
  keybits_reads = 0;
  script.clear();
  SETQUITFLAG(true);
  WAITFORKEYRELEASE();
  // Q is still down, so the wait ended because of the quit flag, after a single read.
  EXPECT_EQ(keybits_reads, 1);
}

std::vector<std::string> overlays;
void note_overlay(const std::string& text, double) { overlays.push_back(text); }

TEST_F(InputTest, InterruptingKeypressConsumesPressesAndChecksQuit) {
  input_hooks.EXIT_GRACEFULLY = &count_exit;
  vpage_hooks.SHOW_OVERLAY_MESSAGE = &note_overlay;
  exits = 0;
  overlays.clear();

  press(SC_W);
  tick();
  EXPECT_FALSE(INTERRUPTING_KEYPRESS());  // held, not newly pressed
  tap(SC_E);
  // There is no tick() between the tap and the call, so INTERRUPTING_KEYPRESS has to read the
  // keyboard itself.
  EXPECT_TRUE(INTERRUPTING_KEYPRESS());
  tick();
  EXPECT_EQ(KEYVAL(SC_E), 0);  // consumed
  mouse_down(2);
  // Let go at once, so that the click doesn't leave a held button behind for the checks that
  // follow.
  mouse_held = 0;
  EXPECT_TRUE(INTERRUPTING_KEYPRESS());
  EXPECT_EQ(exits, 0);
  EXPECT_TRUE(overlays.empty());
  // The backend is asked to gather its events before anything else is called, so a press that just
  // happened can be noticed.
  EXPECT_EQ(calls.front(), "pollkeyevents");

  // A press ends a recording, and a replay.
  START_RECORDING_INPUT("interrupted.twkkeys");
  // Gives the recording a tick, so there is something to replay below.
  tick();
  tap(SC_R);
  EXPECT_TRUE(INTERRUPTING_KEYPRESS());
  EXPECT_FALSE(record_state.active);
  EXPECT_FALSE(input_record_active);
  START_REPLAYING_INPUT("interrupted.twkkeys", 1);
  ASSERT_TRUE(replay_state.active);
  // R is pressed on the live keyboard. Ordinary queries would answer from the recording now, so
  // the check must look at the live state to end the replay.
  tap(SC_R);
  EXPECT_TRUE(INTERRUPTING_KEYPRESS());
  EXPECT_FALSE(replay_state.active);
  EXPECT_FALSE(input_replay_active);
  EXPECT_EQ(overlays, (std::vector<std::string>{"Recording ended by interrupting keypress",
                                                "Replay ended by interrupting keypress"}));

  // Page Up + Page Down held and Esc pressed: quit.
  press(SC_PAGE_UP);
  press(SC_PAGE_DOWN);
  // Makes the two page keys held before Esc arrives, as the quit combination asks for.
  tick();
  tap(SC_ESC);
  INTERRUPTING_KEYPRESS();
  EXPECT_TRUE(GETQUITFLAG());
  EXPECT_EQ(exits, 1);
  // No key is pressed this time: the quit flag set above is enough.
  INTERRUPTING_KEYPRESS();
  EXPECT_EQ(exits, 2);  // a standing request exits every time
}

// ---- Text input

int32_t font_type = 0;
int32_t current_font() { return font_type; }

TEST_F(InputTest, NativeTextIsConvertedForTheFont) {
  // Each row picks its font through this hook: 0 for ASCII, 1 for Latin-1. A character the font
  // lacks becomes "?", so e acute is byte 0xE9 under 1 and "?" under 0, while control and
  // private-use codes vanish without a replacement.
  input_hooks.current_font_type = &current_font;
  struct Case {
    const char* name;
    std::u16string units;
    int32_t font;
    std::string expected;
  };
  const Case cases[] = {
      {"plain ASCII", u"Hi!", 0, "Hi!"},
      {"e acute in a Latin-1 font", u"\u00e9", 1, "\xe9"},
      {"e acute in an ASCII font", u"\u00e9", 0, "?"},
      {"snowman", u"\u2603", 1, "?"},
      {"private-use key codes dropped", u"a\uf746\uf700b", 1, "ab"},
      {"dotted I dropped", u"\u0130", 1, ""},
      {"DEL and control characters dropped", u"a\u007f\u001fb\tc", 1, "abc"},
      {"160 is replaced in Latin-1 fonts", u"\u00a0\u00a1", 1, "?\xa1"},
      {"128..159 replaced", u"\u0080\u009f", 1, "??"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    font_type = c.font;
    typed = c.units;
    tick(true);
    EXPECT_EQ(GETINPUTTEXT(), c.expected);
  }
  // At most 63 units a tick.
  typed = std::u16string(70, u'z');
  tick(true);
  EXPECT_EQ(GETINPUTTEXT(), std::string(63, 'z'));
}

TEST_F(InputTest, AltCombinationsGiveTheExtraCharacters) {
  press(SC_UNFILTERED_ALT);
  // Alt has to be down in the tick before Q is tapped, so that Q arrives as part of the
  // combination.
  tick(true);
  tap(SC_Q);
  typed = u"q";  // what the system typed: plain ASCII, so the table decides
  tick(true);
  EXPECT_EQ(GETINPUTTEXT(), "\x8e");  // 142
  // No native text is supplied this time, so the character comes from the key table alone. Shift
  // picks another entry for the same key, 189 instead of 142.
  press(SC_LEFT_SHIFT);
  tap(SC_Q);
  tick(true);
  EXPECT_EQ(GETINPUTTEXT(), "\xbd");  // 189
  // Native text above ASCII still wins with Alt held.
  typed = u"\u00e9";
  // The character needs a Latin-1 font to survive the conversion; in an ASCII font it would turn
  // into "?".
  input_hooks.current_font_type = [] { return 1; };
  tick(true);
  EXPECT_EQ(GETINPUTTEXT(), "\xe9");
}

TEST_F(InputTest, TypedTextFromTheKeyTable) {
  // With native text off, the characters are worked out from the pressed scancodes and the
  // modifiers. The result follows scancode order, so H and 1 pressed together give "1h".
  disable_native_text_input = true;
  struct Case {
    const char* name;
    std::vector<int32_t> held;    // held from the tick before
    std::vector<int32_t> tapped;  // pressed this tick, in this order
    std::string expected;
  };
  const Case cases[] = {
      {"letters and digits", {}, {SC_H, SC_1}, "1h"},  // scan order, not press order
      {"Shift", {SC_LEFT_SHIFT}, {SC_1, SC_SLASH, SC_BACKQUOTE}, "!~?"},
      {"Caps Lock flips letters only", {SC_CAPS_LOCK}, {SC_Q, SC_1}, "1Q"},
      {"Caps Lock with Shift", {SC_CAPS_LOCK, SC_RIGHT_SHIFT}, {SC_Q, SC_1}, "!q"},
      {"Alt", {SC_UNFILTERED_ALT}, {SC_1, SC_EQUALS, SC_Q, SC_SLASH}, "\x82\x8d\x8e\xb0"},
      {"Alt+Shift", {SC_UNFILTERED_ALT, SC_LEFT_SHIFT}, {SC_1, SC_EQUALS, SC_Q, SC_SLASH}, "\xb1\xbc\xbd\xdf"},
      {"Ctrl gives nothing", {SC_CTRL}, {SC_C}, ""},
      {"Space", {}, {SC_SPACE}, " "},
      {"keys without characters", {}, {SC_ESC, SC_ENTER, SC_TAB, SC_BACKSPACE, SC_F1}, ""},
      {"numpad with Num Lock on", {SC_NUM_LOCK}, {SC_NUMPAD_5, SC_NUMPAD_PERIOD, SC_NUMPAD_ASTERISK, SC_NUMPAD_SLASH},
       "*/5."},
      {"numpad with Num Lock off", {}, {SC_NUMPAD_5, SC_NUMPAD_MINUS}, ""},
      {"numpad with Num Lock on and Shift", {SC_NUM_LOCK, SC_LEFT_SHIFT}, {SC_NUMPAD_5}, ""},
      {"numpad with Num Lock off and Shift", {SC_LEFT_SHIFT}, {SC_NUMPAD_0, SC_NUMPAD_PLUS}, "+0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t& r : raw) r = 0;
    for (int32_t k : c.held) press(k);
    // This tick turns the modifiers into held keys and throws away the text of their own presses,
    // so the next tick contains just the tapped keys.
    tick(true);
    for (int32_t k : c.tapped) tap(k);
    tick(true);
    EXPECT_EQ(GETINPUTTEXT(), c.expected);
  }
}

TEST_F(InputTest, HeldKeyTypesAgainOnEachRepeat) {
  disable_native_text_input = true;
  press(SC_A);
  std::string all;
  std::vector<int32_t> at;
  for (int i = 0; i < 12; ++i) {
    tick(true);
    if (!GETINPUTTEXT().empty()) at.push_back(live_input.kb.keydown_ms[SC_A]);
    all += GETINPUTTEXT();
  }
  EXPECT_EQ(all, "aaa");
  // The press types at 55 ms. After the 500 ms wait the first repeat is one 55 ms interval later,
  // at 555, which the tick at 550 just misses and the one at 605 catches. The tick at 660 is the
  // next repeat.
  EXPECT_EQ(at, (std::vector<int32_t>{55, 605, 660}));
}

TEST_F(InputTest, TextInputIsSwitchedOnlyOnChangesAndWarnedAbout) {
  tick(true);
  tick(true);
  tick(false);
  // Three ticks make two calls: the second tick(true) changes nothing and isn't passed to the
  // backend.
  EXPECT_EQ(textinput_switches, (std::vector<int32_t>{-1, 0}));
  LogWatch log;
  GETINPUTTEXT();  // the first call after switching off is tolerated
  EXPECT_FALSE(log.has("getinputtext: not enabled"));
  GETINPUTTEXT();
  EXPECT_TRUE(log.has("getinputtext: not enabled"));

  // Not told while replaying or with native text input disabled.
  input_replay_active = true;
  tick(true);
  input_replay_active = false;
  disable_native_text_input = true;
  tick(true);
  // Still the two switches from above: neither a replay nor disabled native text may turn the
  // backend's text input on.
  EXPECT_EQ(textinput_switches.size(), 2u);
}

TEST_F(InputTest, VirtualKeyboardIsLoggedAndForwarded) {
  io_show_virtual_keyboard = [] { calls.push_back("show keyboard"); };
  io_hide_virtual_keyboard = [] { calls.push_back("hide keyboard"); };
  LogWatch log;
  SHOW_VIRTUAL_KEYBOARD();
  HIDE_VIRTUAL_KEYBOARD();
  EXPECT_EQ(calls, (std::vector<std::string>{"show keyboard", "hide keyboard"}));
  EXPECT_TRUE(log.has("show_virtual_keyboard\r\n"));
  EXPECT_TRUE(log.has("hide_virtual_keyboard\r\n"));
}

// ---- Mouse

TEST_F(InputTest, ClickWithinOneTickThenRelease) {
  mouse_x = 10;
  mouse_y = 20;
  mouse_down(1);
  // The button is up again before the read, so the press is known from the click alone. It must
  // still show as down for one tick, with its release in the next.
  mouse_held = 0;
  tick();
  // A reference to the live mouse record: every tick below changes what m shows, without another
  // call.
  const MouseState& m = READMOUSE();
  EXPECT_EQ(m.clicks, 1);
  EXPECT_EQ(m.buttons, 1);
  EXPECT_EQ(m.release, 0);
  // Counts ticks from 1 at the press and is still 2 in the tick of the release, so code handling
  // the release can tell how old the click is. It is 0 once the click is over.
  EXPECT_EQ(m.left_click_age, 1);
  EXPECT_EQ(m.clickstart_x, 10);
  EXPECT_EQ(m.clickstart_y, 20);
  EXPECT_EQ(m.active, -1);
  tick();
  EXPECT_EQ(m.clicks, 0);
  EXPECT_EQ(m.buttons, 0);
  EXPECT_EQ(m.release, 1);
  EXPECT_EQ(m.left_click_age, 2);
  EXPECT_EQ(m.dragging, 0);
  tick();
  EXPECT_EQ(m.release, 0);
  EXPECT_EQ(m.left_click_age, 0);
}

TEST_F(InputTest, DragStartsTheTickAfterThePress) {
  const MouseState& m = READMOUSE();
  mouse_down(1);
  std::vector<std::pair<int32_t, int32_t>> seen;  // dragging, drag_dist
  for (int i = 0; i < 5; ++i) {
    tick();
    seen.emplace_back(m.dragging, m.drag_dist);
    EXPECT_EQ(m.movedist, i == 0 ? 0 : 3);
    // Moves after each tick, so the step shows in the next one. The tick that starts the drag
    // already has a movedist of 3 but a drag_dist of 0: the drag is measured from the second tick
    // on.
    mouse_x += 3;
  }
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 0}, {1, 3}, {1, 6}, {1, 9}}));
  EXPECT_EQ(m.moved, -1);
  EXPECT_EQ(m.clickstart_x, 0);
  mouse_held = 0;
  tick();
  EXPECT_EQ(m.dragging, 0);
  EXPECT_EQ(m.release, 1);
  // A new click of the dragged button ends the drag too.
  mouse_down(2);
  tick();
  tick();
  EXPECT_EQ(m.dragging, 2);
  // The button was never let go, but a second click of it arrives. That ends the drag just as a
  // release would.
  mouse_down(2);
  tick();
  EXPECT_EQ(m.dragging, 0);
  CLEARCLICK(READMOUSE(), 2);
  EXPECT_EQ(m.clicks, 0);
}

TEST_F(InputTest, ClickThatFocusesTheWindowIsIgnored) {
  const MouseState& m = READMOUSE();
  window.focused = 0;
  // Lets the input layer record a window without focus, so the next tick sees the focus arrive
  // together with the click.
  tick();
  mouse_down(1);
  window.focused = -1;  // the click gives the window the focus
  tick();
  EXPECT_EQ(m.clicks, 0);
  EXPECT_EQ(m.buttons, 0);
  // The button is still down but stays hidden, along with its release, until the user has let go
  // and clicked again.
  tick();
  EXPECT_EQ(m.buttons, 0);
  mouse_held = 0;
  tick();
  EXPECT_EQ(m.release, 0);
  mouse_down(1);
  tick();
  EXPECT_EQ(m.clicks, 1);
  window.mouse_over = 0;
  tick();
  EXPECT_EQ(m.active, 0);
}

// The backend reports a running total with the opposite sign, 120 to a notch. Going from 240 to
// 250 is a delta of -10 and no notch, and going back from 250 to 0 is a delta of 250 and two, as
// the part beyond 240 is cut off.
TEST_F(InputTest, WheelIsNegatedAndCountedInNotches) {
  const MouseState& m = READMOUSE();
  struct Step {
    int32_t total, wheel, delta, clicks;
  };
  for (Step s : {Step{120, -120, -120, -1}, Step{240, -240, -120, -1}, Step{250, -250, -10, 0},
                 Step{250, -250, 0, 0}, Step{0, 0, 250, 2}}) {
    SCOPED_TRACE(s.total);
    mouse_wheel = s.total;
    tick();
    EXPECT_EQ(m.wheel, s.wheel);
    EXPECT_EQ(m.wheel_delta, s.delta);
    EXPECT_EQ(m.wheel_clicks, s.clicks);
  }
}

TEST_F(InputTest, SkippedMouseReadKeepsTheRecordSteady) {
  const MouseState& m = READMOUSE();
  mouse_x = 7;
  mouse_wheel = 240;
  mouse_down(1);
  tick();
  mouse_x = 50;
  mouse_down(2);
  LogWatch log;
  // Holding the graphics lock makes the update's own GFX_ENTER fail, so the backend isn't read.
  // Position, buttons and wheel keep their last values, while clicks and wheel_delta, which
  // describe a single tick, go to 0.
  ASSERT_TRUE(GFX_ENTER());
  UPDATE_MOUSE_STATE();
  GFX_EXIT();
  EXPECT_TRUE(log.has("! (BUG) GFX_ENTER reentered!"));
  EXPECT_EQ(m.x, 7);
  EXPECT_EQ(m.buttons, 1);
  EXPECT_EQ(m.clicks, 0);  // the earlier click isn't reported twice
  EXPECT_EQ(m.wheel, -240);
  EXPECT_EQ(m.wheel_delta, 0);
}

TEST_F(InputTest, MouseRectConfinesAtOnce) {
  mouse_y = 300;
  tick();
  // The order is left, right, top, bottom. The pointer at 0, 300 is moved to 10, 200 in the record
  // straight away, before the next read. Four times -1 removes the limits.
  MOUSERECT(10, 100, 20, 200);
  EXPECT_EQ(READMOUSE().x, 10);
  EXPECT_EQ(READMOUSE().y, 200);
  MOUSERECT(-1, -1, -1, -1);
  EXPECT_EQ(calls, (std::vector<std::string>{"mouserect 10 100 20 200", "mouserect -1 -1 -1 -1"}));
  // Outside the classic backend confinement is never "wanted".
  EXPECT_FALSE(mouse_confinement_wanted());

  MOVEMOUSE(33, 44);
  EXPECT_EQ(calls.back(), "setmouse 33 44");
  // The record is updated by the call itself, so a caller doesn't read the old position until the
  // next tick.
  EXPECT_EQ(READMOUSE().x, 33);
  EXPECT_EQ(READMOUSE().y, 44);
}

std::vector<std::string> titles;
void record_title(const char* t) { titles.push_back(t); }
void restore_title() { titles.push_back("restored"); }

TEST_F(InputTest, ScrollLockSuspendsConfinementUntilTheNextClick) {
  // The title change and the suspending belong to the backend of this name; the test sets the name
  // directly and loads nothing.
  gfx_backend_name = "classic";
  gfx_windowtitle = &record_title;
  remembered_title = "My Game";
  modex_hooks.restore_window_title = &restore_title;
  titles.clear();
  MOUSERECT(0, 99, 0, 99);
  EXPECT_TRUE(mouse_confinement_wanted());
  suspend_mouse_confinement();
  // Suspended confinement is still wanted: the request is remembered so that a click can bring it
  // back.
  EXPECT_TRUE(mouse_confinement_wanted());
  EXPECT_EQ(titles, (std::vector<std::string>{"My Game (ScrlLock to free mouse)", "restored"}));
  calls.clear();
  tick();
  // A tick without a click must not confine the mouse again.
  EXPECT_TRUE(calls.empty());
  mouse_down(1);
  tick();
  EXPECT_EQ(calls, (std::vector<std::string>{"mouserect 0 99 0 99"}));
  calls.clear();
  tick();
  mouse_down(1);
  tick();
  EXPECT_TRUE(calls.empty());  // confined again: not suspended any more
}

TEST_F(InputTest, CursorVisibility) {
  EXPECT_EQ(GETCURSORVISIBILITY(), -2);
  LogWatch log;
  SETCURSORVISIBILITY(1);
  EXPECT_TRUE(log.has("Bad setcursorvisibility(1) call"));
  EXPECT_EQ(GETCURSORVISIBILITY(), -2);
  EXPECT_TRUE(calls.empty());
  SETCURSORVISIBILITY(0);
  SHOWMOUSECURSOR();
  DEFAULTMOUSECURSOR();
  HIDEMOUSECURSOR();
  // 0 hides the cursor, -1 shows it and -2 is the default. The refused value 1 left no entry here
  // and didn't change the remembered state.
  EXPECT_EQ(calls, (std::vector<std::string>{"visibility 0", "visibility -1", "visibility -2", "visibility 0"}));
  EXPECT_EQ(GETCURSORVISIBILITY(), 0);
  EXPECT_TRUE(HAVEMOUSE());
}

// ---- Joysticks and the on-screen gamepad

TEST_F(InputTest, JoystickAxesAndInfo) {
  JoystickInfo info{};
  // Six axes are numbered 0 to 5, so axis 6 is the first one outside. It holds 654 all the same,
  // to show whether the limit is applied.
  info.num_axes = 6;
  joy0.axes[5] = 321;
  joy0.axes[6] = 654;
  tick();
  EXPECT_EQ(JOYSTICK_AXIS(6, 0), 654);  // no description: the raw word
  EXPECT_EQ(JOYSTICK_INFO(0), nullptr);
  joy0.info = &info;
  tick();
  EXPECT_EQ(JOYSTICK_AXIS(5, 0), 321);
  EXPECT_EQ(JOYSTICK_AXIS(6, 0), 0);  // beyond the axes it reports
  EXPECT_EQ(JOYSTICK_INFO(0), &info);
  EXPECT_EQ(JOYSTICK_AXIS(0, 1), 0);  // not connected
}

TEST_F(InputTest, JoystickScancodesReadJoystickZero) {
  // Bit 3 is joystick key 4, scancode 131. buttons_down stays clear, so the result is 6: pressed
  // but not held.
  joy0.buttons_new = 1 << 3;  // pressed and released between two reads
  tick();
  EXPECT_EQ(KEYVAL(131), 6);
  EXPECT_EQ(JOYKEYVAL(4, 0, 0, 0, false), 6);
  joy_button(12, true);
  tick();
  EXPECT_EQ(KEYVAL(139), 7);
  EXPECT_EQ(ANYKEYPRESSED(true, false, 4), 139);
}

TEST_F(InputTest, NojoyKeepsJoystickKeysAndControlRowsAtZero) {
  joysticks_disabled = true;
  joy_button(1, true);
  // A button and a pushed axis are both set, so the zeros below come from the option and not from
  // an idle joystick.
  joy0.axes[1] = -1000;
  tick();
  EXPECT_EQ(KEYVAL(128), 0);
  EXPECT_EQ(KEYVAL(CC_USE), 0);
  EXPECT_EQ(KEYVAL(CC_UP), 0);
  EXPECT_EQ(DEVICE_CARRAY(CC_USE, -1), 0);
}

TEST_F(InputTest, OnScreenGamepadIsOnlyForwarded) {
  // The input layer never shows the gamepad by itself.
  joy_button(1, true);
  for (int i = 0; i < 3; ++i) tick();
  EXPECT_TRUE(calls.empty());
  SHOW_VIRTUAL_GAMEPAD();
  HIDE_VIRTUAL_GAMEPAD();
  // The recorder logs the first and last entries, which appear as 72 and 15 in the expected call.
  const int32_t map[12] = {72, 77, 80, 75, 28, 1, 0, 0, 0, 0, 0, 15};
  REMAP_ANDROID_GAMEPAD(2, map);
  REMAP_TOUCHSCREEN_BUTTON(5, SC_ESC);
  EXPECT_EQ(calls, (std::vector<std::string>{"show gamepad", "hide gamepad", "remap gamepad 2 72 15",
                                             "remap button 5 1"}));
  // With the backend's do-nothing members (the desktop), nothing happens.
  io_show_virtual_gamepad = &IO_DUMMY_SHOW_VIRTUAL_GAMEPAD;
  io_hide_virtual_gamepad = &IO_DUMMY_HIDE_VIRTUAL_GAMEPAD;
  SHOW_VIRTUAL_GAMEPAD();
  HIDE_VIRTUAL_GAMEPAD();
  EXPECT_EQ(calls.size(), 4u);
}

// ---- The IO polling thread and the polled defaults

// A backend that only says what is down at the moment it is asked.
std::atomic<bool> down_now[128];
// Shared between the test and the polling thread, hence atomic.
std::atomic<int32_t> buttons_now{0};
std::atomic<int32_t> samples{0};
// Adds bit 8 and leaves the other bits of the array alone, since the caller keeps its own there.
// The sample is counted after the keys have been gone through, so a higher count means a finished
// scan.
void polled_updatekeys(int32_t* keybd) {
  for (int32_t k = 0; k < 128; ++k) {
    if (down_now[k]) keybd[k] |= 8;
  }
  ++samples;
}
// Doesn't touch the wheel, so the caller's value stands.
void polled_getmouse(int32_t* x, int32_t* y, int32_t*, int32_t* buttons) {
  *x = 12;
  *y = 34;
  *buttons = buttons_now;
}
// Waits until the thread has taken n more samples.
bool wait_samples(int32_t n) {
  // A scan may already be past a key when the test changes it, so that sample can miss the change.
  // Callers wait for two samples after a change: the second scan starts after it.
  int32_t target = samples + n;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (samples < target) {
    // Gives up after 5 seconds, so a thread that doesn't run fails the test instead of hanging it.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST_F(InputTest, PollingThreadAccumulatesPressesBetweenTicks) {
  // Fills the hook tables from which the default key and mouse reads and the thread function are
  // taken below.
  INSTALL_INPUT_HOOKS();
  for (auto& d : down_now) d = false;
  buttons_now = 0;
  samples = 0;
  io_updatekeys = &polled_updatekeys;
  io_getmouse = &polled_getmouse;
  io_keybits = gfx_backend_hooks.IO_AMX_KEYBITS;
  io_mousebits = gfx_backend_hooks.IO_AMX_MOUSEBITS;
  // Cleared before the thread starts, as a stop flag left set would end it at once.
  pollthread_stop = false;
  std::thread poller(modex_hooks.POLLINGTHREAD);

  // A tap between two ticks.
  ASSERT_TRUE(wait_samples(1));
  down_now[SC_G] = true;
  buttons_now = 1;
  ASSERT_TRUE(wait_samples(2));
  down_now[SC_G] = false;
  buttons_now = 0;
  ASSERT_TRUE(wait_samples(2));
  tick();
  // The key is already up when the tick reads it, so the press was kept by the thread: 6 is
  // pressed and not held.
  EXPECT_EQ(KEYVAL(SC_G), 6);
  EXPECT_EQ(READMOUSE().clicks, 1);
  EXPECT_EQ(READMOUSE().buttons, 1);
  EXPECT_EQ(READMOUSE().x, 12);
  tick();
  EXPECT_EQ(KEYVAL(SC_G), 0);
  EXPECT_EQ(READMOUSE().release, 1);

  // A key held across ticks is pressed once.
  down_now[SC_H] = true;
  ASSERT_TRUE(wait_samples(2));
  tick();
  EXPECT_EQ(KEYVAL(SC_H), 7);
  ASSERT_TRUE(wait_samples(2));
  // The thread has seen the key down in several more samples, and these must not be taken for new
  // presses.
  tick();
  EXPECT_EQ(KEYVAL(SC_H), 1);

  auto start = std::chrono::steady_clock::now();
  pollthread_stop = true;
  // After the join no more samples can be taken, so the count read below has to stay the same. The
  // time limit checks that the thread notices the flag quickly.
  poller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  int32_t after = samples;
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(samples, after);
  pollthread_stop = false;
}

TEST_F(InputTest, EngineStartsAndStopsThePollingThreadForAPolledBackend) {
  INSTALL_INPUT_HOOKS();
  samples = 0;
  for (auto& d : down_now) d = false;
  io_updatekeys = &polled_updatekeys;
  io_getmouse = &polled_getmouse;
  // Tells the start-up that this backend reports just the current state and needs the thread.
  want_polling_thread = true;
  LogWatch log;
  AFTER_BACKEND_INIT();
  EXPECT_TRUE(log.has("Starting IO polling thread"));
  EXPECT_TRUE(wait_samples(3));
  BEFORE_BACKEND_QUIT();
  // Read right after the quit call, so the thread must have finished by the time that call
  // returns.
  int32_t after = samples;
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(samples, after);
}

TEST_F(InputTest, PolledMouseDefaultWithoutAThread) {
  io_getmouse = &polled_getmouse;
  int32_t x = 0, y = 0, wheel = 0, buttons = 0, clicks = 0;
  buttons_now = 2;
  // Without the thread, the function compares the buttons with those of its last call: button 2 is
  // new here and a click, and in the second call it is merely held.
  IO_AMX_MOUSEBITS(&x, &y, &wheel, &buttons, &clicks);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(buttons, 2);
  EXPECT_EQ(x, 12);
  IO_AMX_MOUSEBITS(&x, &y, &wheel, &buttons, &clicks);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(buttons, 2);
  buttons_now = 0;
  // Makes the function forget the buttons it saw. The last read had button 2 down, so without this
  // the next would report no click.
  reset_polled_mouse();
  buttons_now = 2;
  IO_AMX_MOUSEBITS(&x, &y, &wheel, &buttons, &clicks);
  EXPECT_EQ(clicks, 2);
}

TEST_F(InputTest, InstalledHooksServeTheEngineStartUp) {
  INSTALL_INPUT_HOOKS();
  EXPECT_EQ(gfx_backend_hooks.IO_AMX_KEYBITS, &IO_AMX_KEYBITS);
  SETCURSORVISIBILITY(-1);
  EXPECT_EQ(modex_hooks.GETCURSORVISIBILITY(), -1);
  modex_hooks.disable_numpad_remapping();
  EXPECT_FALSE(numpad_remapping_enabled);

  // The hook answers whether native text input is disabled. With no explicit choice it ignores the
  // flag set here and answers false; once an option has chosen, the flag stands and it answers
  // true.
  disable_native_text_input = true;
  EXPECT_FALSE(modex_hooks.default_native_text_input());  // no option chose: native input on
  disable_native_text_input = true;
  native_text_input_explicit = true;
  EXPECT_TRUE(modex_hooks.default_native_text_input());
}

}  // namespace
