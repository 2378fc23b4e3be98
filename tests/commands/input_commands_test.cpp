/*
 * Checks the script commands for keys, mouse, joysticks, typed text and the on-screen keyboards
 * and gamepad against a fake input backend. Tests set the fake devices' state, call tick() so that
 * SETKEYS reads it, and then query it through run_command. Calls going the other way, which move,
 * confine or show something, are logged as strings in calls and compared in order. Both the device
 * state and the log are shared globals, so SetUp resets them before each test.
 */
#include "commands/uicommandtest.h"
#include "formats/reload.h"
#include "gamedata/general.h"
#include "input/input.h"
#include "input/keys.h"
#include "input/replay.h"
#include "menus/touchkeyboard.h"
#include "slices/slicelookup.h"
#include "slices/slices.h"
#include "slices/slicetext.h"
#include "state/gamestate.h"
#include "state/plotstr.h"
#include "state/rename.h"
#include "state/virtualgamepad.h"
#include "util/strings.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using commandtest::Report;
using commandtest::reports;
using commandtest::run_command;

// ---- The fake input backend: keys, text, joysticks 0..3, and the calls that
// move, confine and show the pointer and the on-screen gamepad.

std::array<int32_t, 128> raw{};  // 1 held, 2 went down since the last read
// A press is handed over once. With raw at 3 (held and just pressed), the first read returns 3 and
// leaves 1, so later reads see a key that is merely held until the test sets raw to 0.
void fake_keybits(int32_t* keybd) {
  for (int32_t k = 0; k < 128; ++k) {
    keybd[k] = raw[k];
    raw[k] &= 1;
  }
}

std::u16string typed;
// The size counts the terminating zero and has to be at least 1: a size of 4 passes on three
// characters. The typed text is emptied after every read, even when part of it did not fit.
void fake_textinput(uint16_t* buffer, int32_t size) {
  const size_t n = std::min(typed.size(), static_cast<size_t>(size - 1));
  for (size_t i = 0; i < n; ++i) buffer[i] = typed[i];
  buffer[n] = 0;
  typed.clear();
}

std::array<IOJoystickState, 4> joys{};
std::array<JoystickInfo, 4> infos{};
std::array<bool, 4> connected{};
// A return of 1 means there is no such joystick and leaves the caller's state untouched. New
// presses are cleared in the fake after the copy, so like a key press they are seen by one read;
// held buttons stay. The info pointer refers to a global record and so remains valid after the
// call.
int32_t fake_joystick_state(int32_t joynum, IOJoystickState* state) {
  if (joynum < 0 || joynum > 3 || !connected[joynum]) return 1;
  *state = joys[joynum];
  state->structsize = 6;
  state->info = &infos[joynum];
  joys[joynum].buttons_new = 0;
  return 0;
}

std::vector<std::string> calls;
void note(const std::string& s) { calls.push_back(s); }

class InputCommandTest : public commandtest::UiCommandTest {
 protected:
  // The base fixture is set up first, so the hooks assigned here are the ones that stay in place.
  // The device state is cleared before the tick, which then reads an idle keyboard, mouse and
  // joysticks.
  void SetUp() override {
    UiCommandTest::SetUp();
    raw.fill(0);
    typed.clear();
    joys = {};
    infos = {};
    connected = {};
    calls.clear();
    workingdir = ".";
    io_keybits = &fake_keybits;
    io_textinput = &fake_textinput;
    io_get_joystick_state = &fake_joystick_state;
    // The arguments are logged in the order received, which is least x, greatest x, least y,
    // greatest y, not two corner points.
    io_mouserect = [](int32_t a, int32_t b, int32_t c, int32_t d) {
      note("mouserect " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
           std::to_string(d));
    };
    io_setmouse = [](int32_t x, int32_t y) { note("setmouse " + std::to_string(x) + " " + std::to_string(y)); };
    io_setmousevisibility = [](int32_t v) { note("visibility " + std::to_string(v)); };
    io_show_virtual_gamepad = [] { note("show gamepad"); };
    io_hide_virtual_gamepad = [] { note("hide gamepad"); };
    tick();
    // Anything logged during setup is dropped, so a test can compare the whole log with what its
    // own commands did.
    calls.clear();
  }
  std::map<int32_t, std::string> command_names() const override {
    return {{492, "mousebuttonpressed"}, {531, "getinputtext"},     {556, "virtualkeyboardentry"},
            {599, "touchkeyboardentry"}, {646, "mousebuttonreleased"}, {676, "newkeypress"},
            {677, "newkeypressnorepeat"}, {678, "joystickname"},    {679, "joystickbuttoncount"},
            {680, "joystickaxiscount"},  {681, "joystickhatcount"}, {692, "getkeyname"}};
  }
  // One 55 ms tick of the game loop.
  static void tick(bool text = false) {
    // The clock moves before the keys are read, so that timing by the clock, such as key repeat,
    // sees one tick's worth of time pass per call.
    uitest::now_s += 0.055;
    SETKEYS(text);
  }
};

constexpr int32_t kKeyval = 30, kKeyIsPressed = 235, kNewKeyPress = 676, kNewKeyPressNoRepeat = 677;

// The four key queries of one tick: keyval, keyispressed, newkeypress, newkeypressnorepeat.
std::array<int32_t, 4> key_answers(int32_t key, int32_t joystick = 0) {
  // A braced list is evaluated from left to right, so the answers match the order named above. No
  // tick passes between them, and all four describe the same moment.
  return {run_command(kKeyval, {key, joystick}), run_command(kKeyIsPressed, {key, joystick}),
          run_command(kNewKeyPress, {key, joystick}), run_command(kNewKeyPressNoRepeat, {key, joystick})};
}

}  // namespace

// ---- Keys ----

TEST_F(InputCommandTest, KeyQueriesFollowTheUseKeyThroughPressHoldAndRelease) {
  using A = std::array<int32_t, 4>;
  // Held and newly pressed together. After the first tick the fake has dropped the press bit,
  // which is why the second tick finds the key held but not new.
  raw[SC_ENTER] = 3;
  tick();
  EXPECT_EQ(key_answers(CC_USE), (A{3, 1, 1, 1}));  // the tick it goes down
  EXPECT_EQ(key_answers(SC_ENTER), (A{3, 1, 1, 1}));
  EXPECT_EQ(GAMESTATE.vgamepad.script_keys_ticks, 9);  // scripts reading keys keep the gamepad up
  tick();
  EXPECT_EQ(key_answers(CC_USE), (A{1, 1, 0, 0}));  // held
  raw[SC_ENTER] = 0;
  tick();
  EXPECT_EQ(key_answers(CC_USE), (A{0, 0, 0, 0}));
  EXPECT_TRUE(reports.empty());
}

TEST_F(InputCommandTest, RepeatsCountAsNewPressesOnlyWithRepeat) {
  raw[SC_Z] = 3;
  int32_t presses = 0, first_presses = 0, first_press_tick = -1;
  // Thirty ticks of 55 ms hold the key for 1.65 seconds, long enough for it to repeat. The press
  // bit is set just once, so every later press that is counted comes from the repeat.
  for (int32_t t = 0; t < 30; ++t) {
    tick();
    presses += run_command(kNewKeyPress, {SC_Z});
    if (run_command(kNewKeyPressNoRepeat, {SC_Z})) {
      ++first_presses;
      first_press_tick = t;
    }
    EXPECT_EQ(run_command(kKeyIsPressed, {SC_Z}), 1);
  }
  EXPECT_EQ(first_presses, 1);
  EXPECT_EQ(first_press_tick, 0);
  EXPECT_GT(presses, 2);  // the first press and the auto-repeats
}

TEST_F(InputCommandTest, JoystickScancodesReadTheChosenJoystick) {
  connected[1] = true;
  // Joystick buttons follow the keyboard's 128 scancodes: bit 2 is button 3, and 127 + 3 = 130.
  // Only joystick 1 has it down, so a query that ignores the joystick argument fails.
  joys[1].buttons_down = joys[1].buttons_new = 1 << 2;  // button 3: scancode 130
  tick();
  EXPECT_EQ(run_command(kKeyval, {130, 1}), 3);
  EXPECT_EQ(run_command(kKeyval, {130}), 0);  // joystick 0 by default
  EXPECT_EQ(run_command(kKeyIsPressed, {130, 0}), 0);
}

TEST_F(InputCommandTest, BadScancodesAreReportedWithTheCommandsName) {
  struct Case {
    int32_t id, key;
    const char* message;
  };
  // The prefix is the name of the command that ran, while the "keyval(...)" part reads the same
  // for all four. INT32_MIN is included because negating it or using it as an offset would
  // overflow.
  const Case cases[] = {
      {kKeyval, 164, "keyval: invalid scancode keyval(164)"},
      {kKeyIsPressed, -10, "keyispressed: invalid scancode keyval(-10)"},
      {kNewKeyPress, INT32_MIN, "newkeypress: invalid scancode keyval(-2147483648)"},
      {kNewKeyPressNoRepeat, 200, "newkeypressnorepeat: invalid scancode keyval(200)"},
  };
  for (int32_t k = 1; k < 128; ++k) raw[k] = 3;  // everything pressed, so a stray read shows
  tick();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(run_command(c.id, {c.key}), 0);
    EXPECT_EQ(reports, (std::vector<Report>{{4, c.message}}));
  }
}

TEST_F(InputCommandTest, GetKeyNameWritesTheShortOrLongName) {
  state_play.plotstr[3].str = "old";
  run_command(692, {3, SC_Z, 0});
  EXPECT_EQ(state_play.plotstr[3].str, SCANCODENAME(SC_Z, false));
  run_command(692, {3, CC_USE, 1});
  EXPECT_EQ(state_play.plotstr[3].str, SCANCODENAME(CC_USE, true));
  EXPECT_NE(state_play.plotstr[3].str, "");
  EXPECT_TRUE(reports.empty());

  // Both failing calls have to leave the register alone. The first has a valid register with a bad
  // scancode, the second a register number past the end.
  state_play.plotstr[3].str = "kept";
  run_command(692, {3, 164, 0});
  EXPECT_EQ(reports, (std::vector<Report>{{4, "getkeyname: invalid keyboard scancode 164"}}));
  run_command(692, {100, SC_Z, 0});
  EXPECT_EQ(reports, (std::vector<Report>{{4, "getkeyname: invalid string ID 100"}}));
  EXPECT_EQ(state_play.plotstr[3].str, "kept");
}

// ---- Mouse ----

TEST_F(InputCommandTest, MouseButtonCommandsTestOneBitOfTheirField) {
  struct Case {
    int32_t id;
    // A pointer to member lets one loop fill whichever of the three fields a row names, while the
    // other two are zero.
    int32_t MouseState::*field;
    int32_t bits;    // the field's value
    int32_t button;  // asked
    int32_t expected;
  };
  // Rows with all bits set (-1) and an answer of 0 prove that a limit or the wrong field gave the
  // 0, not a missing bit. Held buttons go up to 31, whose mask is the sign bit, whereas clicks and
  // releases already refuse button 5.
  const Case cases[] = {
      {162, &MouseState::buttons, 1 << 1, 1, 1},
      {162, &MouseState::buttons, 1 << 1, 0, 0},
      {162, &MouseState::buttons, INT32_MIN, 31, 1},  // the sign bit alone
      {162, &MouseState::buttons, INT32_MAX, 31, 0},
      {162, &MouseState::buttons, -1, 32, 0},  // above the limit
      {162, &MouseState::buttons, -1, -1, 0},  // negative: no mask
      {162, &MouseState::buttons, -1, INT32_MIN, 0},
      {492, &MouseState::clicks, 1 << 4, 4, 1},
      {492, &MouseState::clicks, -1, 5, 0},
      {492, &MouseState::buttons, -1, 0, 0},  // held is not a new press
      {646, &MouseState::release, 1 << 2, 2, 1},
      {646, &MouseState::release, -1, 5, 0},
      {646, &MouseState::clicks, -1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " button " << c.button << " bits " << c.bits);
    // The record is changed through the reference and no tick follows, since reading the backend
    // again would replace these values.
    MouseState& mouse = READMOUSE();
    mouse.buttons = mouse.clicks = mouse.release = 0;
    mouse.*c.field = c.bits;
    EXPECT_EQ(run_command(c.id, {c.button}), c.expected);
  }
  EXPECT_TRUE(reports.empty());
}

TEST_F(InputCommandTest, MousePositionAndClicksComeFromTheTick) {
  uitest::mouse.x = 123;
  uitest::mouse.y = 45;
  // The helper's button 1 is what scripts query as button 0.
  uitest::mouse_down(1);
  tick();
  EXPECT_EQ(run_command(160, {}), 123);
  EXPECT_EQ(run_command(161, {}), 45);
  EXPECT_EQ(run_command(162, {0}), 1);
  EXPECT_EQ(run_command(492, {0}), 1);
  // The button is still down, but a click counts for a single tick, so the second query finds
  // nothing new.
  tick();
  EXPECT_EQ(run_command(492, {0}), 0);
  uitest::mouse_up(1);
  tick();
  EXPECT_EQ(run_command(646, {0}), 1);
  EXPECT_EQ(run_command(162, {0}), 0);
}

TEST_F(InputCommandTest, PutMouseAndMouseRegionClampToTheScreen) {
  struct Case {
    int32_t id;
    std::vector<int32_t> args;
    const char* call;
  };
  // The screen spans 0 to 319 and 0 to 199. A region's maximum below its minimum is raised to it,
  // so 100 to 50 becomes 100 to 100. Four times -1 frees the pointer and passes unclamped; with
  // any other value among them, as in -1 -1 -1 0, each -1 is clamped to 0.
  const Case cases[] = {
      {163, {-10, 5000}, "setmouse 0 199"},
      {163, {INT32_MAX, INT32_MIN}, "setmouse 319 0"},
      {164, {100, 50, 20, 10}, "mouserect 100 100 20 20"},  // a maximum below its minimum
      {164, {-1, -1, -1, -1}, "mouserect -1 -1 -1 -1"},
      {164, {-1, -1, -1, 0}, "mouserect 0 0 0 0"},
      {164, {400, 500, -3, 900}, "mouserect 319 319 0 199"},
      {164, {10, 400, 5, 6}, "mouserect 10 319 5 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    calls.clear();
    EXPECT_EQ(run_command(c.id, c.args), 0);
    EXPECT_EQ(calls, std::vector<std::string>{c.call});
  }
  // Lifts the region left by the last row, whose y range of 5 to 6 excludes the 7 asked for next.
  run_command(164, {-1, -1, -1, -1});
  run_command(163, {400, 7});
  EXPECT_EQ(READMOUSE().x, 319);  // the state's position moves at once
  EXPECT_EQ(READMOUSE().y, 7);
}

TEST_F(InputCommandTest, PointerCommandsShowHideAndFree) {
  // Cleared first so that the nonzero value afterwards can only come from the command.
  GAMESTATE.mouse_is_keypress = 0;
  EXPECT_EQ(run_command(159, {}), 1);
  EXPECT_NE(GAMESTATE.mouse_is_keypress, 0);
  run_command(601, {});
  run_command(602, {});
  // The log is not cleared between the three commands, so this fixes the order of their effects as
  // well as the effects themselves.
  EXPECT_EQ(calls, (std::vector<std::string>{"visibility 0", "visibility -1", "mouserect -1 -1 -1 -1",
                                             "visibility 0"}));
}

// ---- Joysticks ----

TEST_F(InputCommandTest, JoystickCommandsReadTheRecordsOfJoysticksZeroToThree) {
  connected[0] = connected[2] = true;
  std::strcpy(infos[2].name, "Pad Two");
  infos[2].num_buttons = 32;
  infos[2].num_axes = 6;
  infos[2].num_hats = 1;
  infos[0].num_axes = 8;
  // Axes are stored in thousandths of full deflection and the script passes the scale: 1000 at a
  // scale of 100 gives 100, and -500 gives -50.
  joys[0].axes[0] = 1000;
  joys[0].axes[1] = -500;
  joys[0].axes[2] = 5;    // 0.005 x 100 = 0.5: halves to even
  joys[0].axes[3] = 15;   // 1.5 rounds to 2
  // Button n is bit n - 1, so button 32 is the sign bit. It is the only one down, and the query
  // for button 31 has to answer 0.
  joys[2].buttons_down = INT32_MIN;  // button 32
  tick();
  struct Case {
    int32_t id;
    std::vector<int32_t> args;
    int32_t expected;
  };
  // Joysticks 4 to 15 are valid numbers without a record and answer 0 silently, as does an absent
  // joystick or an axis past the last. Full deflection at a scale of INT32_MAX has to come out
  // exact, with no overflow in the scaling.
  const Case cases[] = {
      {243, {0, 100, 0}, 100},   {243, {1, 100, 0}, -50},  {243, {2, 100, 0}, 0},
      {243, {3, 100, 0}, 2},     {243, {0, 100, 4}, 0},    {243, {8, 100, 0}, 0},
      {243, {0, INT32_MAX, 0}, INT32_MAX},                 {242, {32, 2}, 1},
      {242, {31, 2}, 0},         {242, {32, 0}, 0},        {679, {2}, 32},
      {680, {2}, 6},             {681, {2}, 1},            {679, {1}, 0},  // absent
      {679, {15}, 0},  // no record above 3
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << testing::PrintToString(c.args));
    EXPECT_EQ(run_command(c.id, c.args), c.expected);
  }
  EXPECT_TRUE(reports.empty());

  state_play.plotstr[4].str = "old";
  run_command(678, {4, 2});
  EXPECT_EQ(state_play.plotstr[4].str, "Pad Two");
  // The register is emptied instead of keeping its old text, so a script can tell a nameless
  // joystick from a stale answer.
  run_command(678, {4, 5});  // valid, without record
  EXPECT_EQ(state_play.plotstr[4].str, "");
  EXPECT_TRUE(reports.empty());
}

TEST_F(InputCommandTest, BadJoystickArgumentsAreReported) {
  connected[0] = true;
  // Every button is down and the first axis is at full deflection, so a bad argument that still
  // reached the device would return something other than 0.
  joys[0].buttons_down = -1;
  joys[0].axes[0] = 1000;
  infos[0].num_axes = 2;
  infos[0].num_buttons = 4;
  tick();
  struct Case {
    int32_t id;
    std::vector<int32_t> args;
    Report report;
  };
  // Button numbers count from 1, so 0 and 33 lie just outside the range, and 16 is the first
  // joystick number refused. The button and joystick errors differ in the report's number too, 4
  // against 5.
  const Case cases[] = {
      {242, {0, 0}, {4, "joystickbutton: invalid button number 1-32 0"}},
      {242, {33, 0}, {4, "joystickbutton: invalid button number 1-32 33"}},
      {242, {1, 16}, {5, "joystickbutton: invalid joystick 16"}},
      {243, {0, 100, 16}, {5, "joystickaxis: invalid joystick 16"}},
      {243, {0, 100, -1}, {5, "joystickaxis: invalid joystick -1"}},
      {679, {16}, {5, "joystickbuttoncount: invalid joystick 16"}},
      {680, {-1}, {5, "joystickaxiscount: invalid joystick -1"}},
      {681, {99}, {5, "joystickhatcount: invalid joystick 99"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report.message);
    EXPECT_EQ(run_command(c.id, c.args), 0);
    EXPECT_EQ(reports, std::vector<Report>{c.report});
  }

  state_play.plotstr[4].str = "old";
  // The register number is checked before anything is written, so with a bad one the other
  // registers keep their text.
  run_command(678, {100, 0});
  EXPECT_EQ(reports, (std::vector<Report>{{5, "joystickname: invalid string ID 100"}}));
  EXPECT_EQ(state_play.plotstr[4].str, "old");
  run_command(678, {4, 16});
  EXPECT_EQ(reports, (std::vector<Report>{{5, "joystickname: invalid joystick 16"}}));
  EXPECT_EQ(state_play.plotstr[4].str, "");  // emptied before the joystick is checked
}

// ---- Typed text and the on-screen keyboards ----

TEST_F(InputCommandTest, GetInputTextNeedsTheTextFlag) {
  typed = u"hi!";
  // Text is collected only by a tick that asks for it, so the flag passed here matters as much as
  // the typed characters.
  tick(true);
  state_play.plotstr[1].str = "before";
  GAMESTATE.text_input_enabled = 0;
  run_command(531, {1});
  EXPECT_EQ(reports,
            (std::vector<Report>{{5, "'get input text' needs to be enabled with 'enable input text'"}}));
  EXPECT_EQ(state_play.plotstr[1].str, "before");
  // No tick lies between the refused call and this one, so the text is still there: the refusal
  // did not use it up.
  GAMESTATE.text_input_enabled = -1;
  run_command(531, {1});
  EXPECT_EQ(state_play.plotstr[1].str, "hi!");
  // The fake gave its text away on the first read, so this tick collects nothing. The command then
  // writes an empty string and does not keep the previous tick's text.
  tick(true);
  run_command(531, {1});
  EXPECT_EQ(state_play.plotstr[1].str, "");  // nothing typed this tick
  run_command(531, {-1});
  EXPECT_EQ(reports, (std::vector<Report>{{4, "getinputtext: invalid string ID -1"}}));
}

TEST_F(InputCommandTest, VirtualKeyboardEntryUsesTheGamepadKeyboardOffMobile) {
  init_slices();  // the keyboard is drawn with slices
  state_play.plotstr[2].str = "";
  // Key presses alone drive this keyboard. The four taps have to enter the A and also end the
  // entry.
  play(uitest::taps({{2, SC_ENTER}, {4, SC_LEFT}, {6, SC_DOWN}, {8, SC_ENTER}}));
  run_command(556, {2, -1, -1});
  EXPECT_EQ(state_play.plotstr[2].str, "A");
  EXPECT_TRUE(reports.empty());
}

// The next touch keyboard gets a tap on its "q" key, then one on ENTER.
void tap_q_then_enter() {
  // Static because the tick hook below runs after this function has returned, when local variables
  // would be gone. Without a capture, the hook can still reach them.
  static XYPair q, enter;
  VirtualKeyboardState st;
  // A throwaway keyboard is opened just to learn where its keys lie. This relies on the next
  // keyboard being laid out in the same places.
  VIRTUAL_KEYBOARD_OPEN(st);
  DRAWSLICE(st.root, vpage);  // places the keys
  for (Slice* key : st.keys) {
    // Not every key has a caption slice, so the result can be null and is tested before its text
    // is read. ENTER is recognised by its lookup code instead.
    Slice* caption = LOOKUPSLICE(SL_VIRTUAL_KEYBOARD_BUTTONTEXT, key, slText);
    const XYPair centre{key->ScreenX + key->Width / 2, key->ScreenY + key->Height / 2};
    if (key->Lookup == SL_VIRTUAL_KEYBOARD_ENTER) enter = centre;
    if (caption && GETTEXTSLICEDATA(caption)->s == "q") q = centre;
  }
  VIRTUAL_KEYBOARD_CLOSE(st);
  // The keyboard's own first SETKEYS is tick 1; each change is read a tick later.
  uitest::ticks_seen = 0;
  uitest::on_tick = [](int32_t t) {
    // Press and release fall on separate ticks, 2 and 3 for the letter, 4 and 5 for ENTER, so each
    // tap is seen as its own click.
    if (t == 2) uitest::mouse.x = q.x, uitest::mouse.y = q.y, uitest::mouse_down(1);
    if (t == 3 || t == 5) uitest::mouse_up(1);
    if (t == 4) uitest::mouse.x = enter.x, uitest::mouse.y = enter.y, uitest::mouse_down(1);
  };
}

TEST_F(InputCommandTest, OnMobileBothKeyboardsHideTheGamepadAndDecideAgain) {
  init_slices();  // the touch keyboard is drawn with slices
  // The keyboard and the gamepad each ask their own hook, so both must say mobile for this case.
  rename_hooks.running_on_mobile = [] { return true; };
  vgamepad_hooks.running_on_mobile = [] { return true; };
  for (int32_t id : {556, 599}) {
    SCOPED_TRACE(id);
    state_play.plotstr[7].str = "ab";
    // -1 records that the gamepad is showing. Without it, hiding would change nothing and the
    // backend would not be told.
    GAMESTATE.vgamepad.last_shown = -1;  // shown before the keyboard
    calls.clear();
    // Repeated in each pass because the tick counter has already run past the tap times of the
    // previous keyboard.
    tap_q_then_enter();
    run_command(id, {7, 10, 0});
    EXPECT_EQ(state_play.plotstr[7].str, "abq");
    // The gamepad comes back: the rules say shown, and it was hidden.
    EXPECT_EQ(calls, (std::vector<std::string>{"hide gamepad", "show gamepad"}));
    EXPECT_EQ(GAMESTATE.vgamepad.last_shown, -1);
  }
  // The taps are switched off, since the calls below must fail before any keyboard opens.
  uitest::on_tick = nullptr;
  calls.clear();
  run_command(599, {100, 10});
  EXPECT_EQ(reports, (std::vector<Report>{{4, "touchkeyboardentry: invalid string ID 100"}}));
  run_command(556, {-1, 10, 0});
  EXPECT_EQ(reports, (std::vector<Report>{{4, "virtualkeyboardentry: invalid string ID -1"}}));
  EXPECT_TRUE(calls.empty());  // no keyboard for a bad register
}

TEST_F(InputCommandTest, TouchKeyboardEntryUsesTheTouchKeyboardOffMobileToo) {
  init_slices();
  state_play.plotstr[0].str = "x";
  tap_q_then_enter();
  // The second argument is the greatest length. The register already holds one character, so the
  // tap on q is ignored and ENTER accepts the text unchanged.
  run_command(599, {0, 1});  // at its limit: the tap types nothing
  EXPECT_EQ(state_play.plotstr[0].str, "x");
  // The gamepad is hidden for the keyboard, but the decision afterwards does not bring it back,
  // because off mobile it is not shown.
  EXPECT_EQ(calls, (std::vector<std::string>{"hide gamepad"}));
}

// ---- The on-screen gamepad's overrides ----

TEST_F(InputCommandTest, GamepadOverridesWinOverTheRulesUntilAuto) {
  vgamepad_hooks.running_on_mobile = [] { return true; };
  // The game disables the gamepad: the rules alone would hide it.
  RELOAD::Node* options = RELOAD::GETORCREATECHILD(GET_GENERAL_RELD(), "mobile_options");
  // With this option set, the rules by themselves say hidden, so a shown gamepad in the steps
  // below can only come from the override.
  RELOAD::SETCHILDNODE(options, "disable_virtual_gamepad");
  struct Step {
    int32_t id;
    int32_t hide, show;
    std::vector<std::string> calls;
  };
  // The steps build on each other, as the backend is told only when the outcome changes. Each
  // forcing command sets its own flag to -1 and clears the opposite one; 578 clears both, and the
  // disabled option then hides the gamepad.
  const Step steps[] = {
      {577, 0, -1, {"show gamepad"}},
      {577, 0, -1, {}},  // already shown: the backend isn't told again
      {576, -1, 0, {"hide gamepad"}},
      {577, 0, -1, {"show gamepad"}},
      {578, 0, 0, {"hide gamepad"}},  // back to the rules
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.id);
    calls.clear();
    EXPECT_EQ(run_command(s.id, {}), 0);
    EXPECT_EQ(GAMESTATE.vgamepad.force_hide, s.hide);
    EXPECT_EQ(GAMESTATE.vgamepad.force_show, s.show);
    EXPECT_EQ(calls, s.calls);
  }
  // Forced hidden beats forced shown.
  GAMESTATE.vgamepad.force_hide = GAMESTATE.vgamepad.force_show = -1;
  // The commands never leave both flags set, so the test sets them by hand to fix which one is
  // decisive.
  EXPECT_FALSE(CALC_VIRTUAL_GAMEPAD_STATE());
}

TEST_F(InputCommandTest, OffMobileTheGamepadNeverShows) {
  vgamepad_hooks.running_on_mobile = [] { return false; };
  run_command(577, {});
  // The request is still recorded off mobile; it is the decision to show that ignores it, so the
  // backend hears nothing.
  EXPECT_EQ(GAMESTATE.vgamepad.force_show, -1);
  EXPECT_TRUE(calls.empty());
}
