/*
 * Checks how GAME_SETOPTION turns an option name and the word after it into global state, and when
 * SAVE_GAME_CONFIG writes the full-screen setting. The option tests call the parser directly and
 * then look at its return value, the log and the globals it changed. Because those globals outlive
 * a test, the fixture puts speedcontrol and the full-screen toggle back. The failure and window
 * cases swap function pointers to stand in for program exit and the graphics backend.
 */
#include "game/gameoptions.h"

#include "game/windowsettings.h"
#include "gfx/backendtable.h"
#include "gfx/pacing.h"
#include "os/config.h"
#include "os/debug.h"
#include "os/filehelpers.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

class GameOptionsTest : public testing::Test {
 protected:
  // The autotest option turns speedcontrol off, so it is set again around each test.
  void SetUp() override { speedcontrol = true; }
  void TearDown() override {
    forget_fullscreen_toggle();
    speedcontrol = true;
  }
};

TEST_F(GameOptionsTest, EachOptionSetsItsGlobalAndConsumesItsWords) {
  struct Case {
    const char* name;
    const char* value;
    // Words used up: 0 for a name not recognised, 1 for the name alone, 2 when the value was taken
    // too.
    int32_t consumed;
    const char* logged;  // "" none
  };
  const Case cases[] = {
      {"errlvl", "5", 2, ""},
      {"errlvl", "game.rpg", 1, ""},  // not a number: level 3, the word left for game selection
      {"autotest", "", 1, "Autotesting mode enabled!"},
      {"scriptlog", "x", 1, ""},
      {"debugkeys", "", 1, "--debugkeys used"},
      {"autosnap", "10", 2, "Autosnap mode enabled every 10 ticks"},
      {"autosnap", "", 1, "WARNING: autosnap argument was ignored because it should be followed by an integer"},
      {"slave", "", 1, "-slave option ignored because channel not specified"},
      {"Autotest", "", 0, ""},  // names match exactly
      {"fullscreen", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.value);
    // Rows share globals, so each starts from reset state with its own log watch.
    reset_gameoptions_state();
    LogWatch log;
    EXPECT_EQ(GAME_SETOPTION(c.name, c.value), c.consumed);
    // An empty text skips the check; it does not require a silent log.
    if (*c.logged) {
      EXPECT_TRUE(log.has(c.logged)) << log.text();
    }
  }
}

TEST_F(GameOptionsTest, OptionValuesLandInTheirGlobals) {
  GAME_SETOPTION("errlvl", "5");
  EXPECT_EQ(state_run.err_suppress_lvl, 5);
  // A bad errlvl replaces the earlier 5 with 3, whereas a bad autosnap below leaves the earlier 7
  // alone.
  GAME_SETOPTION("errlvl", "five");
  EXPECT_EQ(state_run.err_suppress_lvl, 3);
  GAME_SETOPTION("autotest", "");
  EXPECT_TRUE(state_run.autotest_mode);
  EXPECT_FALSE(speedcontrol);
  GAME_SETOPTION("autosnap", "7");
  EXPECT_EQ(state_run.autosnap_interval, 7);
  GAME_SETOPTION("autosnap", "seven");
  EXPECT_EQ(state_run.autosnap_interval, 7);
  GAME_SETOPTION("debugkeys", "");
  EXPECT_TRUE(state_run.debug_keys_forced);
  GAME_SETOPTION("scriptlog", "");
  EXPECT_NE(GAMESTATE.script_log.enabled, 0);
  GAME_SETOPTION("slave", "");
  EXPECT_FALSE(state_run.spawned_by_editor);
}

// The editor waits on the player's status: a channel that can't be opened
// must end the program with a failure status, not 0.
TEST_F(GameOptionsTest, SlaveChannelThatCannotBeOpenedExitsNonZero) {
  DebugHooksGuard guard;
  // Static, so the captureless lambda can reach it. The start value -100 tells "never called"
  // apart from an exit code of 0.
  static int exit_code;
  exit_code = -100;
  debug_hooks.EXITPROGRAM = [](bool, int code) { exit_code = code; };
  LogWatch log;
  GAME_SETOPTION("slave", "no-such-folder/channel");
  EXPECT_NE(exit_code, -100) << "the program went on";
  EXPECT_NE(exit_code, 0);
  EXPECT_FALSE(state_run.spawned_by_editor);
  EXPECT_TRUE(log.has("Failed to open channel 'no-such-folder/channel'")) << log.text();
}

TEST_F(GameOptionsTest, SaveGameConfigWritesOnlyAfterAFullScreenToggle) {
  GameHooksGuard guard;
  FreshFolder folder;
  GAMESTATE.fullscreen_config_file = "gameconfig.ini";
  SAVE_GAME_CONFIG();  // not toggled: nothing written
  EXPECT_FALSE(std::ifstream("gameconfig.ini").good());
  shell_run.fullscreen_toggled_by_user = true;
  SAVE_GAME_CONFIG();  // toggled, but no backend can tell the window state
  EXPECT_FALSE(std::ifstream("gameconfig.ini").good());

  static WindowState state;
  state = WindowState{};
  state.structsize = 8;
  // Full screen is -1 here but is written to the file as 1.
  state.fullscreen = -1;
  WindowState* (*saved)() = gfx_getwindowstate;
  gfx_getwindowstate = [] { return &state; };
  SAVE_GAME_CONFIG();
  // Put back before the ASSERT, which returns from the test on failure and would leave the fake
  // installed.
  gfx_getwindowstate = saved;
  std::vector<std::string> lines;
  ASSERT_TRUE(LINES_FROM_FILE(lines, "gameconfig.ini", true));
  EXPECT_EQ(lines, (std::vector<std::string>{"gfx.fullscreen = 1"}));
}

}  // namespace
