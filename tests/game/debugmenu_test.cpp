/*
 * Drives the debug shortcuts and the debug menu with recorded key presses, then checks the
 * switches, messages and tick length left in the global game records. Single shortcuts go through
 * the fixture's keys(), which gives one set of held keys to one key pass. Tests that enter a menu
 * or the slice editor queue a run of ticks beforehand, because those screens read input themselves
 * until they close. The records are global, so a loop over independent cases sets them again
 * before each one.
 */
#include "game/debugmenu.h"

#include "../ui/uitest.h"
#include "gamedata/gen.h"
#include "input/input.h"
#include "input/keys.h"
#include "menus/minimap.h"
#include "os/workingdir.h"
#include "save/savegame.h"
#include "script/profiler.h"
#include "slices/slices.h"
#include "state/gameglobals.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/textboxstate.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Recorded input holds the computed either-Shift key as the keyboard state had it.
const std::vector<int32_t> kShift = {SC_LEFT_SHIFT, SC_SHIFT};
const std::vector<int32_t> kCtrl = {SC_CTRL};
const std::vector<int32_t> kAlt = {SC_UNFILTERED_ALT, SC_LEFT_ALT};

// Takes the list by value, so appending leaves the shared modifier constants as they were:
// chord(kAlt, SC_F1) gives the two Alt codes, then F1.
std::vector<int32_t> chord(std::vector<int32_t> keys, int32_t key) {
  keys.push_back(key);
  return keys;
}
std::vector<int32_t> chord(std::vector<int32_t> a, const std::vector<int32_t>& b, int32_t key) {
  a.insert(a.end(), b.begin(), b.end());
  return chord(a, key);
}

class DebugMenuTest : public uitest::UiTest {
 protected:
  // The base set-up runs first, and the paths are then made from whatever folder is current. The
  // seam's lambda captures nothing, which is why the counter it raises is a static member.
  void SetUp() override {
    UiTest::SetUp();
    fs::create_directory("saves");
    save_run.savedir = fs::absolute("saves").string();
    GAMESTATE.script_log.filename = "script_log.txt";
    minimaps = 0;
    minimap_seam = [](int32_t, int32_t) { ++minimaps; };
  }
  void TearDown() override {
    minimap_seam = nullptr;
    UiTest::TearDown();
  }
  static inline int32_t minimaps = 0;
  // Puts the keys down and runs the key pass once, so two calls with the same key act as two
  // separate presses, as the pause test relies on.
  void keys(const std::vector<int32_t>& scancodes) {
    press_now(scancodes);
    CHECK_DEBUG_KEYS();
  }
  static void show_text_box(bool on) { state_play.text_box_display.on_screen = on ? -1 : 0; }
  // Builds the menu with no caption chosen, so DEBUG_MENU_FUNCTIONS just collects the rows that
  // apply to the current state. The list is returned as a copy because the menu object ends with
  // this call.
  static std::vector<std::string> captions() {
    DebugMenuDef menu;
    START_BUILDING_MENU(menu);
    DEBUG_MENU_FUNCTIONS(menu);
    return *menu.captions;
  }
};

// Modifier 0 refuses Ctrl and Shift but not Alt; modifier 1000 wants either;
// the Ctrl modifier doesn't look at Shift. While a text box is shown F1 is the
// text-box info and its Shift/Ctrl chord does nothing; on the map F1 is the
// minimap.
TEST_F(DebugMenuTest, ShortcutsFollowTheirModifierRules) {
  struct Case {
    const char* name;
    std::vector<int32_t> keys;
    bool text_box;
    int32_t textbox_info, minimaps, debug_scripts, script_log;
    double tick_length;
  };
  // Plus shortens the tick and minus lengthens it, by one millisecond: Ctrl+= takes 55 to 54,
  // Ctrl+Numpad minus takes it to 56. F10 alone raises debug_scripts to 1; with Shift or Ctrl it
  // switches the trigger log to -1 instead.
  const Case cases[] = {
      {"F1 over a text box", {SC_F1}, true, -1, 0, 0, 0, 55},
      {"Alt+F1 over a text box", chord(kAlt, SC_F1), true, -1, 0, 0, 0, 55},
      {"Ctrl+F1 over a text box", chord(kCtrl, SC_F1), true, 0, 0, 0, 0, 55},
      {"Shift+F1 over a text box", chord(kShift, SC_F1), true, 0, 0, 0, 0, 55},
      {"F1 on the map", {SC_F1}, false, 0, 1, 0, 0, 55},
      {"Alt+F1 on the map", chord(kAlt, SC_F1), false, 0, 1, 0, 0, 55},
      {"F10", {SC_F10}, false, 0, 0, 1, 0, 55},
      {"Shift+F10", chord(kShift, SC_F10), false, 0, 0, 0, -1, 55},
      {"Ctrl+F10", chord(kCtrl, SC_F10), false, 0, 0, 0, -1, 55},
      {"Ctrl+=", chord(kCtrl, SC_EQUALS), false, 0, 0, 0, 0, 54},
      {"Ctrl+Shift+=", chord(kCtrl, kShift, SC_EQUALS), false, 0, 0, 0, 0, 54},
      {"= alone", {SC_EQUALS}, false, 0, 0, 0, 0, 55},
      {"Shift+=", chord(kShift, SC_EQUALS), false, 0, 0, 0, 0, 55},
      {"Ctrl+Numpad minus", chord(kCtrl, SC_NUMPAD_MINUS), false, 0, 0, 0, 0, 56},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The records live on between cases, so a switch turned on by one chord would otherwise be
    // read as the next chord's result.
    GAMESTATE.debug_textbox_info = GAMESTATE.debug_scripts = GAMESTATE.script_log.enabled = 0;
    minimaps = 0;
    state_game.tick_length_ms = 55;
    show_text_box(c.text_box);
    keys(c.keys);
    EXPECT_EQ(GAMESTATE.debug_textbox_info, c.textbox_info);
    EXPECT_EQ(minimaps, c.minimaps);
    EXPECT_EQ(GAMESTATE.debug_scripts, c.debug_scripts);
    EXPECT_EQ(GAMESTATE.script_log.enabled, c.script_log);
    EXPECT_EQ(state_game.tick_length_ms, c.tick_length);
  }
}

// The tick length is held between 10 and 160 ms: 11 goes to 10, 10 and 160 stay, and the message
// is shown even when nothing moved. A fractional length keeps its fraction, 16.666 becoming
// 17.666. With debug_tags at 1 or 2 the same chords change neither the length nor the message.
TEST_F(DebugMenuTest, TickRateStaysWithinItsLimitsAndTheTagDebuggerTakesItsKeys) {
  struct Case {
    double start;
    int32_t key;
    int32_t debug_tags;
    double tick_length;
    std::string message;
  };
  const Case cases[] = {
      {10, SC_NUMPAD_PLUS, 0, 10, "10ms/frame"},   {11, SC_NUMPAD_PLUS, 0, 10, "10ms/frame"},
      {160, SC_NUMPAD_MINUS, 0, 160, "160ms/frame"}, {16.666, SC_MINUS, 0, 17.666, "17.666ms/frame"},
      {55, SC_EQUALS, 1, 55, ""},                   {55, SC_NUMPAD_MINUS, 2, 55, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " key " << c.key << " tags " << c.debug_tags);
    state_game.tick_length_ms = c.start;
    GAMESTATE.debug_tags = c.debug_tags;
    GAMESTATE.map_name_display.clear();
    GAMESTATE.map_name_ticks = 0;
    keys(chord(kCtrl, c.key));
    EXPECT_EQ(state_game.tick_length_ms, c.tick_length);
    EXPECT_EQ(GAMESTATE.map_name_display, c.message);
    EXPECT_EQ(GAMESTATE.map_name_ticks, c.message.empty() ? 0 : 60);
  }
}

TEST_F(DebugMenuTest, PauseTwiceShowsPausedThenRemovesItAtOnce) {
  keys({SC_PAUSE});
  EXPECT_NE(GAMESTATE.paused, 0);
  EXPECT_EQ(GAMESTATE.map_name_display, "PAUSED");
  // INT_MAX keeps the word up for as long as the pause lasts, so the second press has to zero the
  // counter itself to take it off.
  EXPECT_EQ(GAMESTATE.map_name_ticks, INT_MAX);
  keys({SC_PAUSE});
  EXPECT_EQ(GAMESTATE.paused, 0);
  EXPECT_EQ(GAMESTATE.map_name_ticks, 0);
}

// Shift/Ctrl+F9 and Shift/Ctrl+F10 switch profiling and the trigger log,
// each saying so on the message line for 36 ticks.
TEST_F(DebugMenuTest, ProfilingAndScriptLoggingReportOnTheMessageLine) {
  GAMESTATE.script_log.filename = (fs::current_path() / "script_log.txt").string();
  // The order of the steps matters, since each pair switches on and then off. Shift+F9 starts
  // profiling and Ctrl+F9 stops it, so either modifier reaches the same switch; F10 does likewise
  // with the modifiers swapped.
  const struct {
    std::vector<int32_t> keys;
    bool profiling;
    int32_t logging;
    std::string message;
  } steps[] = {
      {chord(kShift, SC_F9), true, 0, "Timings will be printed to g_debug.txt"},
      {chord(kCtrl, SC_F9), false, 0, "Script timings printed to g_debug.txt"},
      {chord(kCtrl, SC_F10), false, -1, "Logging to script_log.txt"},
      {chord(kShift, SC_F10), false, 0, "Script logging disabled."},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.message);
    GAMESTATE.map_name_ticks = 0;
    keys(step.keys);
    EXPECT_EQ(script_run.script_profiling, step.profiling);
    EXPECT_EQ(GAMESTATE.script_log.enabled != 0, step.logging != 0);
    EXPECT_EQ(GAMESTATE.map_name_display, step.message);
    EXPECT_EQ(GAMESTATE.map_name_ticks, 36);
  }
  EXPECT_TRUE(fs::exists("script_log.txt"));
}

// The message lasts about four seconds: 4000 / the rounded tick length.
TEST_F(DebugMenuTest, CameraPanTogglesWithItsMessage) {
  state_game.tick_length_ms = 16.666;
  keys({SC_F7});
  EXPECT_NE(GAMESTATE.debug_camera_pan, 0);
  EXPECT_EQ(GAMESTATE.map_name_display, "Press arrow keys to pan the camera, SHIFT to go faster, F7 to stop");
  // 16.666 rounds to 17 and the integer division gives 235 ticks; dividing by the unrounded length
  // would give 240.
  EXPECT_EQ(GAMESTATE.map_name_ticks, 4000 / 17);
  state_game.tick_length_ms = 55;
  keys({SC_F7});
  EXPECT_EQ(GAMESTATE.debug_camera_pan, 0);
  EXPECT_EQ(GAMESTATE.map_name_display, "Normal camera restored");
  EXPECT_EQ(GAMESTATE.map_name_ticks, 72);
}

TEST_F(DebugMenuTest, TheMenuListsTheActionsThatApplyNow) {
  const std::vector<std::string> tail = {
      "Tag debugger (F4)",
      "View/edit slice tree (Shft/Ctrl-F4)",
      "Data reload menu (F5)",
      "NPC info overlay (F6)",
      "Move the camera (F7)",
      "Switch graphics backend (S/C-F7)",
      "Debug menu (F8)",
      "View g_debug.txt log (S/C-F8)",
      "Start script profiling (S/C-F9)",
      "Script debugger (F10)",
      "Toggle script logging (S/C-F10)",
      "Walk through walls (F11)",
      "Macro record/replay menu (S/C-F11)",
      "Screenshot (F12)",
      "Record .gif video (Shft/Ctrl-F12)",
      "Pause game (Pause)",
      "Increase tick rate (Ctrl +)",
      "Decrease tick rate (Ctrl -)",
      "[Hold down to speed up:] (Shift+Tab)",
      "Show frames-per-second (Ctrl ~)",
      "Toggle window resizability",
      "Zoom to 1x",
      "Zoom to 2x",
      "Zoom to 3x",
      "Zoom to 4x",
      "List slices to g_debug.txt",
      "Realign leader to grid",
      "Edit general preference bitsets",
      "Edit backcompat bitsets",
      "Show/test battle formations here",
      "Show/test any battle formation",
      "Enable/disable random battles",
      "(Advanced) Manipulate gen() array",
      "(Advanced) Manipulate gmap() array",
      "Switch to debug mode (show errors)",
      "Mouse Options",
  };
  std::vector<std::string> on_map = {"Minimap (F1)",           "Teleport tool (Shft/Ctrl-F1)",
                                     "Quick-save (F2)",        "Save menu (Shft/Ctrl-F2)",
                                     "Quick-load (F3)",        "Load menu (Shft/Ctrl-F3)"};
  on_map.insert(on_map.end(), tail.begin(), tail.end());
  EXPECT_EQ(captions(), on_map);

  // Over a text box a single row replaces the six map rows, so a shared row sits at its index in
  // tail plus one, against plus six on the map.
  std::vector<std::string> over_box = {"See textbox info (F1)"};
  over_box.insert(over_box.end(), tail.begin(), tail.end());
  show_text_box(true);
  EXPECT_EQ(captions(), over_box);

  // Captions that follow the state.
  script_run.script_profiling = true;
  gamedata_game.gen[genDebugMode] = 1;
  state_game.tick_length_ms = 10;
  GAMESTATE.debug_tags = 1;  // the tick-rate rows stay in the menu
  // The text box is still up, so the indices are tail's plus one: the profiling row at index 8 of
  // tail is row 9, and the debug-mode switch at index 34 is row 35.
  const std::vector<std::string> now = captions();
  EXPECT_EQ(now[9], "Stop script profiling (S/C-F9)");
  EXPECT_EQ(now[17], "Increase tick rate (Ctrl +)");
  EXPECT_EQ(now[35], "Switch to release mode (hide errors)");
  script_run.script_profiling = false;
}

// Choosing a row only naming a shortcut changes nothing and opens nothing (a
// modal screen would outrun the empty input and stop the test program).
TEST_F(DebugMenuTest, RowsThatOnlyNameAShortcutDoNothing) {
  for (const char* caption : {"Debug menu (F8)", "[Hold down to speed up:] (Shift+Tab)"}) {
    SCOPED_TRACE(caption);
    const GameState before = GAMESTATE;
    DebugMenuDef menu;
    START_BUILDING_MENU(menu);
    // With a caption chosen, the call below runs the matching row instead of just listing the
    // rows.
    menu.chosen = caption;
    DEBUG_MENU_FUNCTIONS(menu);
    EXPECT_EQ(GAMESTATE.map_name_ticks, before.map_name_ticks);
    EXPECT_EQ(GAMESTATE.paused, before.paused);
    EXPECT_EQ(GAMESTATE.debug_tags, before.debug_tags);
    EXPECT_EQ(GAMESTATE.debug_scripts, before.debug_scripts);
    EXPECT_EQ(state_game.tick_length_ms, 55.0);
    EXPECT_EQ(uitest::ticks_seen, 0);
  }
}

// The cursor comes back by index: over a text box index 4 is the NPC info
// overlay; on the map the same index is the quick load.
TEST_F(DebugMenuTest, TheMenuReopensOnTheIndexChosenLast) {
  show_text_box(true);
  // One recording serves all four menus, its tick numbers running on from one to the next. Four
  // Downs move from row 0 to row 4; the later Enters come without a Down, so they act on the
  // remembered index.
  play(uitest::taps({{1, SC_DOWN}, {3, SC_DOWN}, {5, SC_DOWN}, {7, SC_DOWN}, {9, SC_ENTER},  // first menu
                     {12, SC_ENTER},                                                           // second
                     {15, SC_ENTER},                                                           // third
                     {18, SC_ESC}}));
  DEBUG_MENU();
  EXPECT_EQ(GAMESTATE.debug_npc_info, 1);
  DEBUG_MENU();
  EXPECT_EQ(GAMESTATE.debug_npc_info, 2);
  show_text_box(false);
  // Index 4 is kept but now counts Minimap, Teleport, Quick-save, Save menu, Quick-load. The NPC
  // overlay therefore stays at 2, and the quick load answers that its slot is empty, as this test
  // saved nothing.
  DEBUG_MENU();
  EXPECT_EQ(GAMESTATE.debug_npc_info, 2);
  EXPECT_EQ(GAMESTATE.map_name_display, "Quick-save slot is empty");
  EXPECT_EQ(GAMESTATE.map_name_ticks, 20);
  const GameState before = GAMESTATE;
  DEBUG_MENU();  // cancelled: nothing runs
  EXPECT_EQ(GAMESTATE.debug_npc_info, before.debug_npc_info);
  EXPECT_EQ(GAMESTATE.map_name_ticks, before.map_name_ticks);
}

// F8 opens the menu from the key pass; F11 reports the new value.
TEST_F(DebugMenuTest, F8OpensTheMenuAndF11WalksThroughWalls) {
  show_text_box(true);
  play(uitest::taps({{0, SC_F8}, {3, SC_ENTER}}));
  // Reads tick 0, where F8 goes down, before the key pass looks for it. The Enter at tick 3 is
  // left for the open menu.
  SETKEYS(true);
  CHECK_DEBUG_KEYS();
  EXPECT_NE(GAMESTATE.debug_textbox_info, 0);  // the first row over a text box
  keys({SC_F11});
  EXPECT_NE(GAMESTATE.walk_through_walls, 0);
  EXPECT_EQ(GAMESTATE.map_name_display, "Walk through walls: YES");
  EXPECT_EQ(GAMESTATE.map_name_ticks, 36);
  keys({SC_F11});
  EXPECT_EQ(GAMESTATE.walk_through_walls, 0);
  EXPECT_EQ(GAMESTATE.map_name_display, "Walk through walls: NO");
}

// The slice editor shows the game's tree under a draw root of its own while
// it runs, and gives it back as it was.
TEST_F(DebugMenuTest, ShiftF4EditsTheGamesSliceTreeUnderItsOwnDrawRoot) {
  init_slices();
  SETUPGAMESLICES();
  Slice* game_root = state_game.SliceTable.Root;
  // Static so that the on_tick lambda can reach it without a capture. It is set to false on a line
  // of its own because a static's initialiser runs just once, even if the test is repeated.
  static bool parented;
  parented = false;
  // The parent exists while the editor runs, so it is sampled during the ticks. The || keeps the
  // first sighting: a later tick without a parent can't clear it.
  uitest::on_tick = [](int32_t) { parented = parented || state_game.SliceTable.Root->Parent != nullptr; };
  std::vector<TwkkeysTick> ticks = {{0, 55, {{SC_LEFT_SHIFT, 7}, {SC_SHIFT, 7}, {SC_F4, 7}}},
                                    {1, 55, {{SC_LEFT_SHIFT, 0}, {SC_SHIFT, 0}, {SC_F4, 0}}}};
  for (const TwkkeysTick& t : uitest::taps({{3, SC_ESC}})) ticks.push_back(t);
  play(ticks);
  SETKEYS(true);
  CHECK_DEBUG_KEYS();
  STOP_REPLAYING_INPUT("", 0);
  EXPECT_TRUE(parented);
  EXPECT_EQ(state_game.SliceTable.Root, game_root);
  EXPECT_EQ(game_root->Parent, nullptr);
}

}  // namespace
