/*
 * Tests the macro hot key and the controls available during a replay, with fakes in place of the
 * menus, the help and the overlay. SETKEYS runs the ALLMODEX_CONTROLS hook, set here to hot_keys,
 * which calls REPLAY_CONTROLS while a replay is active, so a tapped key takes effect within one
 * SETKEYS. The fakes note what they were asked to do in calls and overlays. Through menu_action a
 * test can also call the controls again from inside a menu.
 */
#include "input/macros.h"

#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/replay.h"
#include "os/filelayer.h"
#include "os/paths.h"
#include "support/gamebuilder.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// Live keys the test taps: pressed at the next read, up after it.
bool tapped[128] = {};
// 3 is down plus pressed. Reading uses the tap up, so the key is up again at the next read.
void fake_keybits(int32_t* keybd) {
  for (int k = 0; k < 128; ++k) {
    keybd[k] = tapped[k] ? 3 : 0;
    tapped[k] = false;
  }
}

std::vector<std::pair<std::string, double>> overlays;
void record_overlay(const std::string& text, double seconds) { overlays.emplace_back(text, seconds); }

std::vector<std::string> calls;
void (*menu_action)() = nullptr;  // what the fake menus do besides noting the call
void fake_macro_menu() {
  // Noted before the action runs, so a nested menu would show as a second entry.
  calls.push_back("macro menu");
  if (menu_action) menu_action();
}
void fake_replay_menu() {
  calls.push_back("replay menu");
  if (menu_action) menu_action();
}
// Puts the replay's state at the time of the call into the entry. Checking it after the call would
// be too late, since the controls change it again.
void fake_help(const std::string& key) {
  calls.push_back("help " + key + (replay_state.paused ? " paused" : " running") +
                  " speed " + std::to_string(replay_speed) + (replay_overlay_flag ? " overlay" : ""));
}

// The hot-key step's replay row: the controls run in every tick of a replay.
void hot_keys() {
  if (input_replay_active) REPLAY_CONTROLS();
}

class MacroControlsTest : public testing::Test {
 protected:
  void SetUp() override {
    for (bool& t : tapped) t = false;
    overlays.clear();
    calls.clear();
    menu_action = nullptr;
    io_keybits = &fake_keybits;
    vpage_hooks.SHOW_OVERLAY_MESSAGE = &record_overlay;
    INSTALL_REPLAY_HOOKS();
    macro_hooks.MACRO_MENU = &fake_macro_menu;
    macro_hooks.REPLAY_MENU = &fake_replay_menu;
    macro_hooks.SHOW_HELP = &fake_help;
    input_hooks.ALLMODEX_CONTROLS = &hot_keys;
  }
  // Recorder and replayer are global, so a test that leaves one running would affect the next.
  void TearDown() override {
    STOP_RECORDING_INPUT("", 1);
    STOP_REPLAYING_INPUT("", 1);
    modex_hooks.STOP_RECORDING_INPUT = default_modex_hooks.STOP_RECORDING_INPUT;
    io_keybits = nullptr;
  }
  // A replay of nothing but idle ticks for a long while.
  static void start_long_replay() {
    // The one record lies at tick 100000. The ticks before it are idle, so the replay outlasts
    // every test here.
    write_file_bytes("long.twkkeys", twkkeys_lump({{100000, 55}}));
    START_REPLAYING_INPUT("long.twkkeys", 1);
    ASSERT_TRUE(replay_state.active);
    // Leaves only messages that come after the start, so tests can check exact counts.
    overlays.clear();
  }
  static void tap_and_tick(int32_t sc) {
    tapped[sc] = true;
    SETKEYS();
  }
};

// ---------------------------------------------------------------------------
// The macro hot key

TEST_F(MacroControlsTest, HotKeyEndsARecordingOrAReplayOrElseOpensTheMenu) {
  // With no recording and no replay running, the hot key falls through to the menu.
  MACRO_CONTROLS();
  EXPECT_EQ(calls, std::vector<std::string>{"macro menu"});
  EXPECT_TRUE(overlays.empty());

  calls.clear();
  START_RECORDING_INPUT("any.twkkeys");  // as -recordinput would
  ASSERT_TRUE(record_state.active);
  SETKEYS();
  LogWatch log;
  MACRO_CONTROLS();
  EXPECT_FALSE(record_state.active);
  // -1 means that no file is open any more.
  EXPECT_EQ(record_state.file, -1);
  EXPECT_TRUE(log.has("Recorded macro, Shift/Ctrl+F11 to play"));
  ASSERT_EQ(overlays.size(), 1u);
  EXPECT_EQ(overlays[0], std::make_pair(std::string("Recorded macro, Shift/Ctrl+F11 to play"), 3.0));
  EXPECT_TRUE(calls.empty());

  overlays.clear();
  start_long_replay();
  // A speed other than 1.0 makes the return to normal speed visible.
  replay_speed = 8.0;
  MACRO_CONTROLS();
  EXPECT_FALSE(replay_state.active);
  EXPECT_FALSE(input_replay_active);
  EXPECT_EQ(replay_speed, 1.0);
  ASSERT_EQ(overlays.size(), 1u);  // the stop itself shows nothing
  EXPECT_EQ(overlays[0], std::make_pair(std::string("Ended macro playback early"), 2.0));
  EXPECT_TRUE(calls.empty());
}

TEST_F(MacroControlsTest, HotKeyInsideTheMenuDoesNothingAndTheGuardIsReleased) {
  // The fake menu presses the hot key again while the first call is still running. A second entry
  // in calls would mean that the nested call got through.
  menu_action = [] { MACRO_CONTROLS(); };
  MACRO_CONTROLS();
  EXPECT_EQ(calls, std::vector<std::string>{"macro menu"});
  menu_action = nullptr;
  MACRO_CONTROLS();
  // The second entry shows that the guard was released when the first call returned.
  EXPECT_EQ(calls.size(), 2u);
}

// ---------------------------------------------------------------------------
// Replay controls

TEST_F(MacroControlsTest, LeftAndRightHalveAndDoubleTheSpeedWithinBounds) {
  struct Case {
    int32_t scancode;
    int presses;
    double want;
  };
  // Each press doubles or halves: four give 2^4 = 16 and nine give 512, the upper bound, where
  // twelve stay too. Downwards three give 1/8 = 0.125, the lower bound.
  const Case cases[] = {
      {SC_RIGHT, 4, 16.0}, {SC_RIGHT, 9, 512.0}, {SC_RIGHT, 12, 512.0},
      {SC_LEFT, 3, 0.125}, {SC_LEFT, 5, 0.125},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.scancode == SC_RIGHT ? "right x" : "left x") + std::to_string(c.presses));
    start_long_replay();
    // Turned off first, so that finding it on afterwards can be due only to the key.
    replay_overlay_flag = false;
    for (int i = 0; i < c.presses; ++i) tap_and_tick(c.scancode);
    EXPECT_EQ(replay_speed, c.want);
    EXPECT_TRUE(replay_overlay_flag);  // each change shows the status
    STOP_REPLAYING_INPUT("", 1);
  }
  // Back down again from the top: the clamp leaves no hidden excess.
  start_long_replay();
  for (int i = 0; i < 12; ++i) tap_and_tick(SC_RIGHT);
  tap_and_tick(SC_LEFT);
  // 512 halved once. Had the twelve presses been counted on to 4096, one step back would not leave
  // the top.
  EXPECT_EQ(replay_speed, 256.0);
}

TEST_F(MacroControlsTest, SpaceTogglesTheStatusAndCancelOpensTheReplayMenu) {
  start_long_replay();
  replay_overlay_flag = false;
  tap_and_tick(SC_SPACE);
  EXPECT_TRUE(replay_overlay_flag);
  tap_and_tick(SC_SPACE);
  EXPECT_FALSE(replay_overlay_flag);
  SETKEYS();
  EXPECT_TRUE(calls.empty());
  tap_and_tick(SC_ESC);
  EXPECT_EQ(calls, std::vector<std::string>{"replay menu"});
  // Keys held down, not newly pressed, do nothing.
  calls.clear();
  replay_speed = 1.0;
  SETKEYS();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(replay_speed, 1.0);
}

TEST_F(MacroControlsTest, HelpPausesTheReplayAtSpeedOneAndPutsTheStatusBack) {
  start_long_replay();
  SETKEYS();
  const int32_t tick_before = replay_state.tick;
  replay_speed = 4.0;
  replay_overlay_flag = true;
  tap_and_tick(SC_F1);
  // The help ran with the replay paused, at speed 1 and the overlays hidden.
  EXPECT_EQ(calls, std::vector<std::string>{"help share_replay paused speed 1.000000"});
  EXPECT_TRUE(replay_state.active);
  // The one step is the tick in which F1 was tapped.
  EXPECT_EQ(replay_state.tick, tick_before + 1);  // the help's own input update replays nothing
  // The earlier speed of 4.0 isn't restored after the help, but the overlay flag is.
  EXPECT_EQ(replay_speed, 1.0);
  EXPECT_TRUE(replay_overlay_flag);
}

TEST_F(MacroControlsTest, ReenteringTheReplayControlsIsReportedAndSkipped) {
  start_long_replay();
  // Calls the controls directly, because hot_keys would skip them if the replay were paused at
  // that moment.
  menu_action = [] { REPLAY_CONTROLS(); };
  LogWatch log;
  tap_and_tick(SC_ESC);
  EXPECT_EQ(calls, std::vector<std::string>{"replay menu"});
  EXPECT_TRUE(log.has("REPLAY_CONTROLS: Reentry shouldn't happen"));
  // The outer call released the guard.
  menu_action = nullptr;
  tap_and_tick(SC_ESC);
  EXPECT_EQ(calls.size(), 2u);
}

}  // namespace
