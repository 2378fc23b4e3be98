// The game's window settings over a fake backend that notes what it is told:
// depth, resolution, zoom from the desktop size, the full-screen choice and
// its sharing along a chain of games, and the default safe-zone margin.
#include "game/windowsettings.h"

#include "game/gameoptions.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "os/cmdline.h"
#include "os/config.h"
#include "os/debug.h"
#include "os/workingdir.h"
#include "slices/slices.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "support/gamedatalumps.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The fake backend's answers and what it was told.
bool variable_res = true;
// fake_screen hands this out as the screen size. The zoom test changes it per case, so SetUp puts
// 1920x1080 back.
XYPair desktop = {1920, 1080};
// Calls in order of arrival, one string each, such as "zoom 2" or "switch sdl2". Tests clear it
// before a second call whose effects they check on their own.
std::vector<std::string> told;

// Reads variable_res at call time, so a test or fake_switch can change the answer after the
// pointer is installed.
int32_t fake_variable_res() { return variable_res ? -1 : 0; }
void fake_screen(int32_t* w, int32_t* h) {
  *w = desktop.x;
  *h = desktop.y;
}
void fake_setwindowed(int32_t windowed) { told.push_back(windowed ? "windowed" : "fullscreen"); }
int32_t fake_setoption(const char* name, const char* value) {
  told.push_back(std::string(name) + " " + value);
  return std::string(name) == "zoom" ? 1 : 0;
}
void fake_recenter() { told.push_back("recenter"); }
int32_t fake_present(Surface*, RGBPalette*) { return 0; }
// Returning true would not be enough by itself: a caller that asks
// gfx_supports_variable_resolution again after the switch gets its answer from variable_res.
bool fake_switch(const std::string& name) {
  told.push_back("switch " + name);
  variable_res = true;  // the backend switched to can show any size
  return true;
}
// Goes into the same list as the backend calls, so a test can check that the message came before
// them.
int notify(const std::string& msg, int) {
  told.push_back("notify " + msg);
  return 0;
}

// Compares whole strings: "zoom 2" is not found in "zoom 20", and "fullscreen" is not found inside
// a longer message.
bool told_has(const std::string& what) {
  for (const std::string& t : told)
    if (t == what) return true;
  return false;
}

class WindowSettingsTest : public testing::Test {
 protected:
  // The default function pointers go in first and the fakes over them, and both before
  // VPAGES_INIT, so that page setup already runs against the fakes.
  void SetUp() override {
    variable_res = true;
    desktop = {1920, 1080};
    told.clear();
    state_run.spawned_by_editor = false;
    state_game.SliceTable.Root = nullptr;
    SET_DEFAULT_GFX_FUNCTION_PTRS();
    gfx_supports_variable_resolution = &fake_variable_res;
    gfx_get_screen_size = &fake_screen;
    gfx_setwindowed = &fake_setwindowed;
    gfx_setoption = &fake_setoption;
    gfx_recenter_window_hint = &fake_recenter;
    gfx_present = &fake_present;
    gfx_backend_hooks.SWITCH_GFX_BACKEND = &fake_switch;
    VPAGES_INIT();
    config_file = "game.ini";
  }
  void TearDown() override { state_game.SliceTable.Root = nullptr; }  // a test's own Root, not the tree's
  // The zoom share is in tenths of the desktop: 8 means 0.8, 10 the whole of it. A non-zero last
  // argument makes the game independent, so it doesn't share its full-screen setting.
  static void game_wants(int32_t w, int32_t h, int32_t tenths, int32_t fullscreen, int32_t independent) {
    gamedata_game.gen[194] = w;
    gamedata_game.gen[195] = h;
    gamedata_game.gen[208] = tenths;
    gamedata_game.gen[210] = fullscreen;
    gamedata_game.gen[213] = independent;
  }
};

TEST_F(WindowSettingsTest, ZoomFillsTheDesktopFractionAndFitsIt) {
  struct Case {
    const char* name;
    XYPair desktop, game;
    double fraction;
    int32_t zoom;
  };
  // The zoom is the smaller of the two ratios times the fraction, rounded. For 1366x768 and
  // 640x400 the ratios are 2.13 and 1.92, giving 2; but 2 * 400 = 800 is more than 768 - 20 = 748,
  // so it drops to 1. A fraction of 0.01 rounds to 0 and is raised to 1. Where a size is unknown
  // the answer is 2.
  const Case cases[] = {
      {"4.8 and 4.32 round to 4, which fits", {1920, 1080}, {320, 200}, 0.8, 4},
      {"rounds to 2 but 800 > 748 drops to 1", {1366, 768}, {640, 400}, 1.0, 1},
      {"half rounds to even", {1000, 2000}, {400, 200}, 1.0, 2},
      {"tiny fraction gives at least 1", {1920, 1080}, {320, 200}, 0.01, 1},
      {"desktop width unknown", {0, 1080}, {320, 200}, 0.8, 2},
      {"desktop unknown", {0, 0}, {320, 200}, 0.8, 2},
      {"no game resolution yet", {1920, 1080}, {0, 0}, 0.8, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desktop = c.desktop;
    gamedata_game.gen[194] = c.game.x;
    gamedata_game.gen[195] = c.game.y;
    LogWatch log;
    EXPECT_EQ(AUTOMATIC_SCALE_FACTOR(c.fraction), c.zoom);
    EXPECT_TRUE(log.has("screen size: " + std::to_string(c.desktop.x) + "*" + std::to_string(c.desktop.y)));
  }
}

TEST_F(WindowSettingsTest, AppliesTheGamesDepthResolutionZoomAndFullscreenWish) {
  Slice* root = NEWSLICE(nullptr);
  // The root has to be in the slice table before the settings are applied, because the test
  // expects them to resize it to the new resolution.
  state_game.SliceTable.Root = root;
  // Asks for 32-bit pages, checked below with VPAGES_ARE_32BIT.
  gamedata_game.gen[235] = 1;
  game_wants(640, 400, 10, 1, 0);
  LogWatch log;
  APPLY_GAME_WINDOW_SETTINGS(0);
  EXPECT_TRUE(VPAGES_ARE_32BIT());
  EXPECT_EQ(GET_RESOLUTION().x, 640);
  EXPECT_EQ(GET_RESOLUTION().y, 400);
  EXPECT_FALSE(RESOLUTION_UNLOCKED());
  EXPECT_EQ(root->Width, 640);
  EXPECT_EQ(root->Height, 400);
  EXPECT_TRUE(told_has("recenter"));
  EXPECT_TRUE(told_has("zoom 2"));  // min(3, 2.7) = 3, but 1200 > 1060
  EXPECT_TRUE(told_has("fullscreen"));
  // This test sets no gfx.fullscreen key. The log then shows -2 for it, and the game's own wish of
  // 1 decides.
  EXPECT_TRUE(log.has("game.ini : gfx.fullscreen = -2, genFullscreen = 1"));
  EXPECT_TRUE(log.has("genRungameFullscreenIndependent: 0"));
  // The game isn't independent, so it leaves its configuration file and a non-zero setting for the
  // next game of the chain.
  EXPECT_EQ(GAMESTATE.fullscreen_config_file, "game.ini");
  EXPECT_NE(GAMESTATE.shared_fullscreen_setting, 0);
  // Unhooked before it is deleted, so the table never points at a freed slice.
  state_game.SliceTable.Root = nullptr;
  DELETESLICE(root);
}

TEST_F(WindowSettingsTest, ConfigurationFullscreenKeyOverridesTheGamesWish) {
  // The game asks for full screen below, so "windowed" can come only from this key.
  write_file_bytes("game.ini", "gfx.fullscreen = 0\n");
  game_wants(320, 200, 8, 1, 1);
  APPLY_GAME_WINDOW_SETTINGS(0);
  EXPECT_TRUE(told_has("windowed"));
  EXPECT_FALSE(told_has("fullscreen"));
  EXPECT_EQ(GAMESTATE.shared_fullscreen_setting, 0);  // independent games share nothing
}

TEST_F(WindowSettingsTest, WindowedOptionOnTheCommandLineKeepsZoomAndModeFromTheGame) {
  GAMESCRIVET_SETOPTION("w", "");
  // The single option "w" has to set both flags; without them the checks below would prove nothing
  // about the command line.
  ASSERT_TRUE(zoom_given_on_cmdline && window_mode_given_on_cmdline);
  game_wants(320, 200, 8, 1, 1);
  LogWatch log;
  APPLY_GAME_WINDOW_SETTINGS(0);
  for (const std::string& t : told) {
    // rfind with position 0 gives 0 just when the string starts with "zoom", so this rules out
    // every zoom value.
    EXPECT_NE(t.rfind("zoom", 0), 0u) << t;
    EXPECT_NE(t, "fullscreen");
    EXPECT_NE(t, "windowed");
  }
  EXPECT_TRUE(log.has("Preserving fullscreen/windowed state"));
}

TEST_F(WindowSettingsTest, GameStartedByAnotherKeepsTheFirstGamesWindowMode) {
  // The first game of the chain shared its setting and its configuration file.
  GAMESTATE.started_by_rungame = -1;
  GAMESTATE.shared_fullscreen_setting = -1;
  GAMESTATE.fullscreen_config_file = "first.ini";
  // This game wants full screen and is independent, yet neither may change the mode or replace
  // what the first game shared.
  game_wants(320, 200, 8, 1, 1);
  LogWatch log;
  APPLY_GAME_WINDOW_SETTINGS(0);
  EXPECT_FALSE(told_has("fullscreen") || told_has("windowed"));
  EXPECT_TRUE(log.has("Preserving fullscreen/windowed state"));
  EXPECT_TRUE(log.has("A previous game set shared_fullscreen_setting"));
  EXPECT_EQ(GAMESTATE.fullscreen_config_file, "first.ini");
  EXPECT_NE(GAMESTATE.shared_fullscreen_setting, 0);
}

TEST_F(WindowSettingsTest, UserToggleAndEditorPreviewPreserveTheWindowMode) {
  game_wants(320, 200, 8, 1, 1);
  // A share of 0.5, against 0.8 at index 208, so the zoom shows which of the two was used.
  gamedata_game.gen[209] = 5;
  const char* const kinds[] = {"toggled in a menu", "under the editor", "toggled in the backend"};
  for (int which = 0; which < 3; which++) {
    SCOPED_TRACE(kinds[which]);
    told.clear();
    // Drops the toggle left by the previous round before this round's flag is set, so that one
    // cause at a time is tested.
    forget_fullscreen_toggle();
    shell_run.fullscreen_toggled_by_user = which == 0;
    state_run.spawned_by_editor = which == 1;
    user_toggled_fullscreen = which == 2;
    LogWatch log;
    APPLY_GAME_WINDOW_SETTINGS(0);
    EXPECT_FALSE(told_has("fullscreen") || told_has("windowed"));
    EXPECT_TRUE(log.has("Preserving fullscreen/windowed state"));
    // Under the editor the zoom comes from index 209: 0.5 of 1080 / 200 = 2.7.
    EXPECT_TRUE(told_has(which == 1 ? "zoom 3" : "zoom 4"));
  }
}

// A height of 9 is too small to be taken as a resolution. The depth is applied, but the page stays
// 320 wide, the backend hears nothing and no configuration file is recorded for sharing.
TEST_F(WindowSettingsTest, TinyResolutionAppliesOnlyTheDepth) {
  gamedata_game.gen[235] = 1;
  game_wants(640, 9, 8, 1, 1);
  APPLY_GAME_WINDOW_SETTINGS(0);
  EXPECT_TRUE(VPAGES_ARE_32BIT());
  EXPECT_EQ(GET_RESOLUTION().x, 320);
  EXPECT_TRUE(told.empty());
  EXPECT_TRUE(GAMESTATE.fullscreen_config_file.empty());
}

TEST_F(WindowSettingsTest, BackendWithoutVariableResolutionIsSwitchedOrReported) {
  DebugHooksGuard guard;
  debug_hooks.NOTIFICATION = &notify;
  game_wants(640, 400, 8, 0, 1);
  variable_res = false;
  // fake_switch makes the backend flexible, so after the switch the wanted 640x400 can still be
  // applied.
  APPLY_GAME_WINDOW_SETTINGS(0);
  EXPECT_TRUE(told_has("switch sdl2"));
  EXPECT_EQ(GET_RESOLUTION().x, 640);

  // A switch that brings no flexible backend: the game goes on at 320x200.
  gfx_backend_hooks.SWITCH_GFX_BACKEND = [](const std::string&) { return false; };
  // The first half left 640x400 pages behind. They are torn down and the graphics state reset, so
  // the second half starts from the default size.
  VPAGES_QUIT();
  VPAGES_INIT();
  reset_modex_state();
  told.clear();
  variable_res = false;
  // A width not used in the first half, so a leftover 640 can't be mistaken for this request.
  gamedata_game.gen[194] = 800;
  APPLY_GAME_WINDOW_SETTINGS(0);
  ASSERT_FALSE(told.empty());
  // The message has to be the first thing recorded; only its beginning is compared.
  EXPECT_EQ(told[0].rfind("notify This game requires use of the gfx_sdl/gfx_sdl2 backend", 0), 0u);
  EXPECT_NE(GET_RESOLUTION().x, 800);
}

TEST_F(WindowSettingsTest, DefaultMarginComesFromGeneralDataWhenSet) {
  workingdir = std::filesystem::current_path().string();
  // A document without the setting gives the general default margin.
  write_file_bytes(workingdir + "/general.reld", general_reld_lump({}));
  EXPECT_EQ(DEFAULT_MARGIN_FOR_GAME(), DEFAULT_MARGIN());
  // Closes the open document so that the next call reads the rewritten file.
  CLOSE_GENERAL_RELD();
  write_file_bytes(workingdir + "/general.reld",
                   general_reld_lump({Tree{"console_options", {Tree{"safe_margin", 6}}}}));
  EXPECT_EQ(DEFAULT_MARGIN_FOR_GAME(), 6);
  CLOSE_GENERAL_RELD();
  workingdir.clear();
}

}  // namespace
