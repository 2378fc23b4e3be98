/*
 * Drives the keyboard and joystick updates, auto-repeat, control mapping and copy/reset of
 * InputState against fake backend functions. The fakes read globals such as raw_keys and
 * joy_report, so a test sets a raw report, runs one update through kb_tick or joy_tick and checks
 * the resulting keybits. The repeat tests write keybits directly instead, and there
 * UPDATE_KEYDOWN_TIMES has to run before KEYVAL, which works from the held times it leaves. In
 * keybits 1 means down, 2 pressed and 4 newly pressed, so 7 is a press tick, 1 a key still held
 * and 6 a press already released.
 */
#include "input/keys.h"

#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "input/input.h"
#include "support/testutil.h"
#include "util/strings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

// ---- A fake backend for the keyboard and joystick reads

// What the next io_keybits reports, per scancode (1 held, 2 pressed since the
// previous report); every other entry reports 0.
std::map<int32_t, int32_t> raw_keys;
// Shared by fake_window and the Alt cases, which switch its focused field between -1 (focused) and
// 0 (not focused).
WindowState window = {8, -1, 0, 0, 0, -1, {640, 400}, 2};

// Clears all 128 entries first, so a scancode missing from raw_keys reads as up. The report isn't
// used up by reading: the same bits come back until a test replaces raw_keys. Scancodes in the map
// must lie in 0..127, as they index the buffer directly.
void fake_keybits(int32_t* keybd) {
  for (int32_t k = 0; k < 128; ++k) keybd[k] = 0;
  for (auto [sc, bits] : raw_keys) keybd[sc] = bits;
}
WindowState* fake_window() { return &window; }

IOJoystickState joy_report{};  // what io_get_joystick_state reports for joystick 0
int32_t joystick_reads = 0;
// Returns 0 for success. Other joysticks get 1 and an untouched state, but their calls still count
// in joystick_reads.
int32_t fake_joystick_state(int32_t joynum, IOJoystickState* state) {
  ++joystick_reads;
  if (joynum != 0) return 1;
  *state = joy_report;
  // Set after the copy, because the assignment of joy_report overwrites the whole struct, this
  // field included.
  state->structsize = 6;
  return 0;
}
int32_t sane_x = 0, sane_y = 0, sane_buttons = 0;
int32_t fake_readjoysane(int32_t, int32_t* buttons, int32_t* x, int32_t* y) {
  *buttons = sane_buttons;
  *x = sane_x;
  *y = sane_y;
  // Success is -1 here, unlike the 0 of fake_joystick_state.
  return -1;
}

bool prefbit53 = false;
bool fake_prefbit(int32_t n) { return n == 53 && prefbit53; }

class KeysTest : public testing::Test {
 protected:
  // The globals outlive each test's fixture object, so they are put back here. No joystick reader
  // is installed: each joystick test picks the one it needs.
  void SetUp() override {
    raw_keys.clear();
    window.focused = -1;
    joy_report = IOJoystickState{};
    joystick_reads = 0;
    prefbit53 = false;
    gfx_getwindowstate = &fake_window;
    io_keybits = &fake_keybits;
    input_hooks.PREFBIT = &fake_prefbit;
  }

  // One keyboard update with this raw report.
  int32_t kb_tick(std::map<int32_t, int32_t> report, int32_t sc) {
    // The report replaces the previous one entirely, so a key left out is up in this tick. Since
    // st_ keeps its state between calls, successive calls form one sequence of ticks.
    raw_keys = std::move(report);
    st_.kb.UPDATE_KEYBITS();
    return st_.kb.keybits[sc];
  }
  int32_t joy_tick(int32_t key) {
    st_.joys[0].UPDATE_KEYBITS(0);
    return st_.joys[0].keybits[key];
  }

  InputState st_;
};

// Held times (ms) at which a key held for total_ms with ticks of tick_ms reads
// as pressed (bit 1), given the state's settings and the query's wait and rate.
std::vector<int32_t> pressed_at(InputState& st, KEYARRAY& dev, int32_t key, int32_t wait, int32_t rate,
                                int32_t tick_ms, int32_t total_ms) {
  std::vector<int32_t> times;
  st.elapsed_ms = tick_ms;
  for (int32_t t = tick_ms; t <= total_ms; t += tick_ms) {
    // Only the first tick carries press bits. Later ticks say just "down", so a press bit seen
    // after that can come only from the repeat logic in KEYVAL.
    dev.keybits[key] = t == tick_ms ? 7 : 1;
    dev.UPDATE_KEYDOWN_TIMES(st);
    // Above 1 means that a press bit is set in addition to, or instead of, the down bit.
    if (dev.KEYVAL(key, wait, rate, st) > 1) times.push_back(dev.keydown_ms[key]);
  }
  return times;
}

// Control codes (CC_) go through the same lookup as scancodes (SC_), so both kinds are listed
// together. A constant with a wrong number would show up as another key's name.
TEST_F(KeysTest, ConstantsCarryTheNamesOfTheKeyNameTable) {
  struct Case {
    int32_t code;
    const char* name;
  };
  const Case cases[] = {
      {SC_ESC, "Esc"},
      {SC_0, "0"},
      {SC_BACKSPACE, "Backspace"},
      {SC_LEFT_BRACKET, "Left Bracket"},
      {SC_CTRL, "Ctrl"},
      {SC_BACKQUOTE, "Backquote"},
      {SC_NUMPAD_ASTERISK, "Numpad Asterisk"},
      {SC_UNFILTERED_ALT, "Unfiltered Alt"},
      {SC_CAPS_LOCK, "Caps Lock"},
      {SC_F10, "F10"},
      {SC_NUMPAD_MINUS, "Numpad Minus"},
      {SC_DELETE, "Delete"},
      {SC_F11, "F11"},
      {SC_LEFT_COMMAND_WIN, "Left Command/Win"},
      {SC_F15, "F15"},
      {SC_SHIFT, "Shift"},
      {SC_RIGHT_CTRL, "Right Ctrl"},
      {SC_NUMPAD_ENTER, "Numpad Enter"},
      {SC_NUMPAD_9, "Numpad 9"},
      {SC_NUMPAD_4, "Numpad 4"},
      {SC_NUMPAD_PERIOD, "Numpad Period"},
      {SC_ALT, "Alt"},
      {SC_ANY_ENTER, "Any Enter"},
      {SC_COMMAND_WIN, "Command/Win"},
      {CC_ANY, "Any Key"},
      {CC_UP, "Up"},
      {CC_USE, "Use"},
      {CC_CANCEL, "Cancel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SCANCODENAME(c.code, true), c.name);
  }
}

// The expected times follow from counting whole rates in (held time - wait): a repeat is due in
// the tick where that count rises. With wait 500 and rate 55, 550 ms gives 50 / 55 = 0 and 605 ms
// gives 105 / 55 = 1, so 605 is the first repeat.
TEST_F(KeysTest, AutoRepeatFollowsWaitAndRate) {
  struct Case {
    const char* name;
    int32_t state_wait, state_rate;  // SETKEYREPEAT of the state
    int32_t wait, rate;              // the query's; 0 means the state's
    std::vector<int32_t> pressed;    // held times with bit 1, 55 ms ticks up to 800 ms
  };
  // The uneven gaps of the 100/100 row come from 55 ms ticks: 550 gives 450 / 100 = 4, 605 gives
  // 5, 660 still gives 5, and 715 gives 6. So 605 and 715 repeat and 660 doesn't.
  const Case cases[] = {
      {"defaults: first repeat at 605, then every tick", 500, 55, 0, 0, {55, 605, 660, 715, 770}},
      {"explicit 100 and 100: each 100 ms crossed", 500, 55, 100, 100, {55, 220, 330, 440, 550, 605, 715}},
      {"only the rate explicit", 500, 55, 0, 110, {55, 660, 770}},
      {"rate above the wait: the crossing at the wait doesn't fire", 500, 55, 200, 1000, {55}},
      {"state rate 0: no repeats, no division", 500, 0, 0, 0, {55}},
      {"negative rate: no repeats", 500, 55, 100, -5, {55}},
      {"wait 0 in the state: repeats from the first rate", 0, 0, 0, 55, {55, 110, 165, 220, 275, 330, 385, 440,
                                                                          495, 550, 605, 660, 715, 770}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new state for each case, so that neither held times nor repeat settings carry over.
    InputState st;
    st.repeat_wait = c.state_wait;
    st.repeat_rate = c.state_rate;
    EXPECT_EQ(pressed_at(st, st.kb, SC_A, c.wait, c.rate, 55, 800), c.pressed);
  }
}

TEST_F(KeysTest, NewPressBitOnlyInThePressTickAndReleaseEndsTheCount) {
  InputState st;
  st.elapsed_ms = 55;
  st.kb.keybits[SC_A] = 7;
  st.kb.UPDATE_KEYDOWN_TIMES(st);
  EXPECT_EQ(st.kb.keydown_ms[SC_A], 55);  // the press tick counts its elapsed time
  EXPECT_EQ(st.kb.KEYVAL(SC_A, 0, 0, st), 7);
  st.kb.keybits[SC_A] = 1;
  st.kb.UPDATE_KEYDOWN_TIMES(st);
  EXPECT_EQ(st.kb.keydown_ms[SC_A], 110);
  EXPECT_EQ(st.kb.KEYVAL(SC_A, 0, 0, st), 1);
  st.kb.keybits[SC_A] = 0;
  st.kb.UPDATE_KEYDOWN_TIMES(st);
  // Release sets the time back to zero, so the next press waits the full delay again.
  EXPECT_EQ(st.kb.keydown_ms[SC_A], 0);
  // Out-of-range keys of a device answer nothing.
  EXPECT_EQ(st.kb.KEYVAL(128, 0, 0, st), 0);
  EXPECT_EQ(st.kb.KEYVAL(-1, 0, 0, st), 0);
  // Joystick keys end at 36, so 37 is the first one past the end.
  EXPECT_EQ(st.joys[0].KEYVAL(37, 0, 0, st), 0);
}

// 2000 ms is far beyond the 605 ms at which other keys start repeating with the default settings,
// yet only the press tick may count.
TEST_F(KeysTest, LockKeysNeverRepeat) {
  for (int32_t key : {SC_CAPS_LOCK, SC_NUM_LOCK, SC_SCROLL_LOCK}) {
    SCOPED_TRACE(key);
    InputState st;
    EXPECT_EQ(pressed_at(st, st.kb, key, 0, 0, 55, 2000), std::vector<int32_t>{55});
  }
}

TEST_F(KeysTest, DirectionKeysShareTheLongestHeldTime) {
  InputState st;
  st.elapsed_ms = 55;
  // Runs one tick with the given bits for Up and Right and returns what a query for Right sees.
  auto tick = [&](int32_t up, int32_t right) {
    st.kb.keybits[SC_UP] = up;
    st.kb.keybits[SC_RIGHT] = right;
    st.kb.UPDATE_KEYDOWN_TIMES(st);
    return st.kb.KEYVAL(SC_RIGHT, 0, 0, st);
  };
  tick(7, 0);
  // Together with the press tick this makes 20 ticks of 55 ms, well past the 500 ms wait.
  for (int i = 0; i < 19; ++i) tick(1, 0);  // Up held for 1100 ms
  EXPECT_EQ(tick(1, 7), 7);
  // 3 is down plus a repeat press without the new-press bit. Right itself has been held for only
  // 110 ms at the first of these ticks. It repeats because Up's longer time counts for it too.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tick(1, 1), 3) << "tick " << i;  // repeats at once, every tick

  // Releasing Up first gives Right the normal wait.
  InputState fresh;
  fresh.elapsed_ms = 55;
  fresh.kb.keybits[SC_RIGHT] = 7;
  fresh.kb.UPDATE_KEYDOWN_TIMES(fresh);
  fresh.kb.keybits[SC_RIGHT] = 1;
  fresh.kb.UPDATE_KEYDOWN_TIMES(fresh);
  // At 110 ms and with no other direction held, the 500 ms wait still applies, so just the down
  // bit is returned.
  EXPECT_EQ(fresh.kb.KEYVAL(SC_RIGHT, 0, 0, fresh), 1);

  // Joystick directions 17..20 share their own timer the same way.
  InputState js;
  EXPECT_EQ(pressed_at(js, js.joys[0], 19, 0, 0, 55, 700), (std::vector<int32_t>{55, 605, 660}));
}

// On input, bit 3 (8) says the key is down now, bit 0 that it was down before and bit 1 that a
// press is still pending. On output, bit 0 takes the value of bit 3, and bit 1 is set if a press
// was pending or the key has just gone down. For example, 10 = 8 + 2 becomes 3, and 3 = 2 + 1
// becomes 2.
TEST_F(KeysTest, Bit3ConversionDeliversPressesUntilConsumed) {
  struct Case {
    int32_t in, out;
  };
  const Case cases[] = {
      {8, 3},   // down now, not before: pressed and down
      {9, 1},   // still down
      {1, 0},   // released
      {2, 2},   // released after an unconsumed press: the press survives
      {10, 3},  // down again with a press pending
      {11, 3},
      {3, 2},
      {0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    int32_t keys[1] = {c.in};
    KEYSTATE_CONVERT_BIT3_TO_KEYBITS(keys);
    EXPECT_EQ(keys[0], c.out);
  }
}

// Scancodes 128..163 stand for joystick keys 1..36, a shift of 127. Anything else is logged and
// gives 0.
TEST_F(KeysTest, JoystickScancodesConvertAndBadOnesAreReported) {
  LogWatch log;
  EXPECT_EQ(KEYBD_TO_JOY_SCANCODE(128), 1);
  EXPECT_EQ(KEYBD_TO_JOY_SCANCODE(163), 36);
  EXPECT_EQ(log.text(), "");
  // 164 and 127 are the neighbours of the valid range. INT32_MIN is included because subtracting
  // 127 from it would overflow.
  for (int32_t bad : {164, 127, -1, INT32_MIN}) {
    SCOPED_TRACE(bad);
    LogWatch one;
    EXPECT_EQ(KEYBD_TO_JOY_SCANCODE(bad), 0);
    // A shown error (level 7).
    EXPECT_NE(one.text().find("! ERROR: KEYBD_TO_JOY_SCANCODE: Bad scancode " + std::to_string(bad) + "\r\n"),
              std::string::npos);
  }
}

TEST_F(KeysTest, DefaultMappingsFeedTheControlArrays) {
  InputState st;
  // Each pair is a scancode and a negative control code. One control may have several keys (-6 has
  // three), and one key may feed several controls (1 feeds -7, -8 and -9).
  EXPECT_EQ(st.kb.mappings, (std::vector<KeyMapping>{{72, -2},
                                                     {80, -3},
                                                     {75, -4},
                                                     {77, -5},
                                                     {29, -6},
                                                     {57, -6},
                                                     {28, -6},
                                                     {119, -7},
                                                     {119, -9},
                                                     {1, -7},
                                                     {1, -9},
                                                     {1, -8},
                                                     {15, -8}}));
  for (const JOYSTICKSTATE& joy : st.joys) {
    EXPECT_EQ(joy.mappings, (std::vector<KeyMapping>{
                                {19, -2}, {20, -3}, {17, -4}, {18, -5}, {1, -6}, {2, -9}, {2, -7}, {9, -7}, {2, -8}}));
    EXPECT_EQ(joy.axis_threshold, 500);
  }

  st.kb.keybits[SC_SPACE] = 7;
  st.kb.keybits[SC_ESC] = 1;
  st.joys[2].keybits[9] = 7;  // Start
  // Fills one control array for each device and a combined one in the state, each indexed with the
  // negative control codes.
  st.UPDATE_CARRAY();
  EXPECT_EQ(st.carray[CC_USE], 7);
  EXPECT_EQ(st.kb.carray[CC_USE], 7);
  // The sources are combined by OR: 1 from the keyboard and 7 from joystick 2 give 7, while each
  // device's own array keeps its own value.
  EXPECT_EQ(st.carray[CC_MENU], 7);  // Esc held OR Start pressed
  EXPECT_EQ(st.kb.carray[CC_MENU], 1);
  EXPECT_EQ(st.joys[2].carray[CC_MENU], 7);
  EXPECT_EQ(st.joys[0].carray[CC_MENU], 0);
  EXPECT_EQ(st.carray[CC_FLEE], 1);
  EXPECT_EQ(st.carray[CC_UP], 0);

  // Rows a script or game could damage are skipped, not indexed.
  st.kb.mappings.push_back({SC_SPACE, -12});
  // The bad rows cover control codes outside the range on both sides (-12 and 3) and scancodes
  // outside it on both sides (500 and -40). The last two name real controls, so a value read
  // through them would show in CC_UP or CC_DOWN.
  st.kb.mappings.push_back({SC_SPACE, 3});
  st.kb.mappings.push_back({500, CC_UP});
  st.kb.mappings.push_back({-40, CC_DOWN});
  st.UPDATE_CARRAY();
  EXPECT_EQ(st.carray[CC_UP], 0);
  EXPECT_EQ(st.carray[CC_DOWN], 0);
}

TEST_F(KeysTest, CopiesAreDeepAndResetRestoresTheDefaults) {
  InputState a;
  a.kb.keybits[SC_A] = 7;
  a.kb.inputtext = "a";
  // The copy is changed in its key array, its mapping list and a joystick's mapping list. Storage
  // shared between the two states would make any of these changes visible in a.
  InputState b = a;
  b.kb.keybits[SC_A] = 0;
  b.kb.mappings.clear();
  b.joys[1].mappings[0].ccode = 0;
  EXPECT_EQ(a.kb.keybits[SC_A], 7);
  EXPECT_EQ(a.kb.mappings.size(), 13u);
  EXPECT_EQ(a.joys[1].mappings[0].ccode, CC_UP);

  a.kb.delayed_alt_keydown = true;
  a.kb.mappings.clear();
  a.kb.keydown_ms[SC_A] = 900;
  // A reset goes further than zeroing: the arrays keep their full size and the emptied mapping
  // list gets its 13 default rows back.
  a.kb.RESET();
  EXPECT_EQ(a.kb.keybits[SC_A], 0);
  EXPECT_EQ(a.kb.keydown_ms[SC_A], 0);
  EXPECT_EQ(a.kb.keybits.size(), 128u);
  EXPECT_EQ(a.kb.mappings.size(), 13u);
  EXPECT_FALSE(a.kb.delayed_alt_keydown);
  EXPECT_EQ(a.kb.inputtext, "");

  a.kb.keybits[SC_B] = 7;
  a.kb.keydown_ms[SC_B] = 300;
  // Unlike RESET, this keeps the down bit. The key still reads as held (7 becomes 1), but its
  // press is gone and its repeat wait starts over.
  a.kb.CLEARKEYS();
  EXPECT_EQ(a.kb.keybits[SC_B], 1);
  EXPECT_EQ(a.kb.keydown_ms[SC_B], 0);
}

// ---- The keyboard update

TEST_F(KeysTest, KeyboardUpdateAddsNewPressBitsAndCombinedKeys) {
  // A raw press bit brings the new-press bit with it: 2 becomes 2 + 4 = 6, and 3 becomes 7.
  EXPECT_EQ(kb_tick({{SC_A, 2}}, SC_A), 6);  // pressed and released within the tick
  EXPECT_EQ(kb_tick({{SC_A, 3}}, SC_A), 7);
  EXPECT_EQ(kb_tick({{SC_A, 1 | 16}}, SC_A), 1);  // higher bits are dropped

  // Combined keys such as SC_ANY_ENTER aren't in the raw report. The update derives them from the
  // physical keys.
  EXPECT_EQ(kb_tick({{SC_NUMPAD_ENTER, 3}}, SC_ANY_ENTER), 7);
  EXPECT_EQ(kb_tick({{SC_LEFT_COMMAND_WIN, 3}}, SC_COMMAND_WIN), 7);
  EXPECT_EQ(kb_tick({{SC_LEFT_SHIFT, 3}}, SC_SHIFT), 7);
  // Left Shift released while Right Shift is held: Shift stays down.
  EXPECT_EQ(kb_tick({{SC_LEFT_SHIFT, 1}, {SC_RIGHT_SHIFT, 3}}, SC_SHIFT), 7);
  // The combined key merges both sides. The tick before had 1 from the left and 7 from the right,
  // giving 7. Now the right one alone gives 1.
  EXPECT_EQ(kb_tick({{SC_RIGHT_SHIFT, 1}}, SC_SHIFT), 1);
  EXPECT_EQ(kb_tick({}, SC_SHIFT), 0);
}

// SC_UNFILTERED_ALT carries the raw key and SC_ALT the filtered one. A press of Alt is withheld
// while the key stays down and handed over as 6 on release, unless Enter or a loss of focus
// cancels it in between.
TEST_F(KeysTest, AltPressIsDeliveredOnRelease) {
  struct Step {
    std::map<int32_t, int32_t> report;
    bool focused;
    int32_t alt, enter, ctrl;  // SC_ALT, SC_ENTER (and SC_ANY_ENTER), SC_LEFT_CTRL afterwards
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // In the Alt+Enter rows Enter reads 1 instead of 7: its press bits are removed while Alt is
  // down, and the pending Alt press is dropped, so Alt's release gives 0 rather than 6.
  const Case cases[] = {
      {"Alt alone: no press while held, a press on release",
       {{{{SC_UNFILTERED_ALT, 3}}, true, 1, 0, 0}, {{{SC_UNFILTERED_ALT, 1}}, true, 1, 0, 0}, {{}, true, 6, 0, 0},
        {{}, true, 0, 0, 0}}},
      {"Alt tapped within a tick: the press in that tick", {{{{SC_UNFILTERED_ALT, 2}}, true, 6, 0, 0}}},
      {"Alt+Enter: neither an Enter nor an Alt press",
       {{{{SC_UNFILTERED_ALT, 3}}, true, 1, 0, 0},
        {{{SC_UNFILTERED_ALT, 1}, {SC_ENTER, 3}}, true, 1, 1, 0},
        {{{SC_ENTER, 1}}, true, 0, 1, 0}}},
      {"Alt and Enter pressed in one tick: no Alt press on release either",
       {{{{SC_UNFILTERED_ALT, 3}, {SC_ENTER, 3}}, true, 1, 1, 0},
        {{{SC_UNFILTERED_ALT, 1}, {SC_ENTER, 1}}, true, 1, 1, 0},
        {{}, true, 0, 0, 0}}},
      {"Alt+Enter pressed and released within one tick: nothing",
       {{{{SC_UNFILTERED_ALT, 2}, {SC_ENTER, 2}}, true, 0, 0, 0}, {{}, true, 0, 0, 0}}},
      {"Alt held while the window loses the focus: no press",
       {{{{SC_UNFILTERED_ALT, 3}}, true, 1, 0, 0}, {{{SC_UNFILTERED_ALT, 1}}, false, 1, 0, 0}, {{}, true, 0, 0, 0}}},
      {"Ctrl pressed while Alt is held doesn't count",
       {{{{SC_UNFILTERED_ALT, 3}}, true, 1, 0, 0}, {{{SC_UNFILTERED_ALT, 1}, {SC_LEFT_CTRL, 3}}, true, 1, 0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts without a withheld Alt press from the previous case.
    st_ = InputState();
    int n = 0;
    for (const Step& step : c.steps) {
      SCOPED_TRACE(n++);
      // Must be set before the tick, because the update looks at the focus while it runs.
      window.focused = step.focused ? -1 : 0;
      EXPECT_EQ(kb_tick(step.report, SC_ALT), step.alt);
      EXPECT_EQ(st_.kb.keybits[SC_ENTER], step.enter);
      // The combined key has to be filtered as well. Otherwise Alt+Enter would still reach code
      // that asks for SC_ANY_ENTER.
      EXPECT_EQ(st_.kb.keybits[SC_ANY_ENTER], step.enter);
      EXPECT_EQ(st_.kb.keybits[SC_LEFT_CTRL], step.ctrl);
    }
  }
}

TEST_F(KeysTest, KeyboardUpdateSkipsTheReadInsideAGraphicsSection) {
  LogWatch log;
  st_.kb.keybits[SC_A] = 1;
  raw_keys = {{SC_B, 3}};
  // The test holds the graphics section itself, so the update's own attempt to enter is refused
  // and logged.
  ASSERT_TRUE(GFX_ENTER());
  st_.kb.UPDATE_KEYBITS();
  GFX_EXIT();
  EXPECT_NE(log.text().find("! (BUG) GFX_ENTER reentered!"), std::string::npos);
  EXPECT_EQ(st_.kb.keybits[SC_B], 0);
  // The raw report lists B and not A. A still being down shows that the old bits were kept, not
  // cleared.
  EXPECT_EQ(st_.kb.keybits[SC_A], 1);
}

// ---- Joysticks

TEST_F(KeysTest, StickDirectionsCover120DegreeSectors) {
  struct Case {
    int32_t x, y;
    bool up, down, left, right;
  };
  // Negative y is up. Sectors of 120 degrees overlap near the diagonals, so (450, -450) gives both
  // up and right. (300, 300) is only about 424 long and misses the threshold of 500, which itself
  // counts (500 does, 499 doesn't). The last row has values whose squares don't fit 32 bits.
  const Case cases[] = {
      {600, 0, false, false, false, true},   {0, -600, true, false, false, false},
      {450, -450, true, false, false, true}, {300, 300, false, false, false, false},
      {-600, 100, false, false, true, false}, {0, 600, false, true, false, false},
      {-450, 450, false, true, true, false}, {-600, 0, false, false, true, false},
      {500, 0, false, false, false, true},   {499, 0, false, false, false, false},
      {INT32_MAX, INT32_MIN, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    int32_t up = 0, down = 0, left = 0, right = 0;
    JOY_AXES_TO_BUTTONS(c.x, c.y, up, down, left, right, 500);
    // 8 is the "down now" bit that KEYSTATE_CONVERT_BIT3_TO_KEYBITS takes as input.
    EXPECT_EQ(up, c.up ? 8 : 0);
    EXPECT_EQ(down, c.down ? 8 : 0);
    EXPECT_EQ(left, c.left ? 8 : 0);
    EXPECT_EQ(right, c.right ? 8 : 0);
  }
}

TEST_F(KeysTest, JoystickButtonsBecomeKeys) {
  io_get_joystick_state = &fake_joystick_state;
  joy_report.buttons_down = 1 << 0;  // button 0 = key 1
  EXPECT_EQ(joy_tick(1), 7);
  EXPECT_EQ(joy_tick(1), 1);
  joy_report.buttons_down = 0;
  EXPECT_EQ(joy_tick(1), 0);
  // Pressed and released between two reads.
  joy_report.buttons_new = 1 << 5;
  // Button 5 isn't in buttons_down, so the result is a press without the down bit, like a key
  // tapped within one tick.
  EXPECT_EQ(joy_tick(6), 6);
  joy_report.buttons_new = 0;
  joy_report.buttons_down = static_cast<int32_t>(1u << 31);  // button 31 = key 32
  EXPECT_EQ(joy_tick(32), 7);
  // Bit 31 makes buttons_down negative. The sign must not spill into the keys above 32, and key 0
  // belongs to no button.
  EXPECT_EQ(st_.joys[0].keybits[33], 0);
  EXPECT_EQ(st_.joys[0].keybits[0], 0);
}

TEST_F(KeysTest, JoystickSticksHatsAndTriggers) {
  io_get_joystick_state = &fake_joystick_state;
  JoystickInfo controller{};
  controller.is_gamecontroller = -1;
  controller.num_axes = 6;

  joy_report.axes[0] = 600;  // first stick right
  joy_report.axes[3] = 600;  // second stick down
  EXPECT_EQ(joy_tick(18), 7);
  EXPECT_EQ(st_.joys[0].keybits[24], 7);
  EXPECT_EQ(st_.joys[0].keybits[17], 0);

  // Preference bit 53: the first stick gives no directions; the second stick and the hat still do.
  prefbit53 = true;
  joy_report.hats[0] = 4;  // up
  // The stick is still at 600, yet its direction reads as released, while the second stick's key
  // 24 goes on as held.
  EXPECT_EQ(joy_tick(18), 0);
  EXPECT_EQ(st_.joys[0].keybits[24], 1);
  EXPECT_EQ(st_.joys[0].keybits[19], 7);
  prefbit53 = false;

  // A game controller's triggers press keys 12 and 13 above the threshold; its hats are ignored.
  joy_report = IOJoystickState{};
  // The pointer refers to a local variable, while joy_report is global. It is set back to null
  // further down.
  joy_report.info = &controller;
  joy_report.axes[4] = 501;
  // Exactly 500 doesn't press a trigger, whereas a stick already counts at 500.
  joy_report.axes[5] = 500;
  joy_report.hats[0] = 1;
  EXPECT_EQ(joy_tick(12), 7);
  EXPECT_EQ(st_.joys[0].keybits[13], 0);
  EXPECT_EQ(st_.joys[0].keybits[17], 0);
  // Without a controller description axis 4 is nothing and the hat counts.
  joy_report.info = nullptr;
  // The axis still reads 501, but without a description it isn't taken as a trigger. The hat,
  // ignored a tick ago, now gives a new press of left.
  EXPECT_EQ(joy_tick(12), 0);
  EXPECT_EQ(st_.joys[0].keybits[17], 7);
}

TEST_F(KeysTest, OlderJoystickReadIsScaledByTen) {
  io_readjoysane = &fake_readjoysane;
  // -60 is times ten -600, which passes the threshold of 500. Unscaled it would give no direction.
  sane_x = -60;
  sane_buttons = 2;
  EXPECT_EQ(joy_tick(17), 7);  // -600: left
  EXPECT_EQ(st_.joys[0].keybits[2], 7);
  EXPECT_EQ(st_.joys[0].state.axes[0], -600);
  // The newer read wins when both exist.
  io_get_joystick_state = &fake_joystick_state;
  // sane_x is still -60, but joy_report has a centred stick, so 0 can come only from the newer
  // read.
  EXPECT_EQ(joy_tick(17), 0);
}

TEST_F(KeysTest, NojoyLeavesJoysticksAlone) {
  io_get_joystick_state = &fake_joystick_state;
  joysticks_disabled = true;
  joy_report.buttons_down = 1;
  EXPECT_EQ(joy_tick(1), 0);
  // The reader is installed and has a button down, so a count of 0 shows that it wasn't even
  // called.
  EXPECT_EQ(joystick_reads, 0);
}

}  // namespace
