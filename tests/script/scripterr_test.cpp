#include "script/scripterr.h"

#include "../ui/uitest.h"
#include "gamedata/gen.h"
#include "gamedata/scripttables.h"
#include "gfx/backendtable.h"
#include "input/keys.h"
#include "os/debug.h"
#include "os/folders.h"
#include "os/workingdir.h"
#include "script/compiledscript.h"
#include "script/fibres.h"
#include "script/interpreter.h"
#include "script/interrupt.h"
#include "script/scriptstate.h"
#include "scripttest.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "util/hashtable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace uitest;
using scripttest::script_reports;
using scripttest::ScriptReport;

// Names the test's scripts: 1 "outer", 2 "middle", 3 "inner".
void name_scripts() {
  gamedata_game.script_names = {{0, ""}, {1, "outer"}, {2, "middle"}, {3, "inner"}};
}

// Records 0..n-1 run scripts 1..n of one fibre, the last at script_play.nowscript.
void run_fibre(int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    script_play.scrat[i] = OldScriptState{};
    script_play.scrat[i].id = i + 1;
    script_play.scrat[i].state = stwait;
    script_play.scrat[i].stackbase = 0;
  }
  script_play.nowscript = n - 1;
}

class ScriptErrTest : public testing::Test {
 protected:
  scripttest::ScriptFolders folders;
  void SetUp() override { name_scripts(); }
};

TEST_F(ScriptErrTest, SuppressionLevelsAndDebugMode) {
  struct Case {
    int32_t suppress, debug_mode, level;
    bool logged, shown;
  };
  const Case cases[] = {
      {0, 0, 0, false, false}, {0, 0, 1, true, false}, {0, 1, 1, true, true},  {0, 0, 5, true, false},
      {0, 0, 6, true, true},   {3, 0, 3, false, false}, {3, 0, 4, true, false}, {3, 1, 4, true, true},
      {3, 0, 6, true, true},   {7, 1, 7, false, false}, {7, 0, 8, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "errlvl " << c.suppress << ", debug " << c.debug_mode << ", level " << c.level);
    state_run.err_suppress_lvl = c.suppress;
    gamedata_game.gen[genDebugMode] = c.debug_mode;
    script_reports.clear();
    LogWatch log;
    SCRIPTERR("a problem", c.level);
    EXPECT_EQ(log.has("Scripterr(" + std::to_string(c.level) + "): : a problem"), c.logged);
    EXPECT_EQ(script_reports.size(), c.shown ? 1u : 0u);
    EXPECT_EQ(SHOULD_DISPLAY_ERROR_TO_USER(c.level), c.level > 5 || c.debug_mode != 0);
  }
}

TEST_F(ScriptErrTest, CallChainListsTheRunningFibreOnly) {
  EXPECT_EQ(SCRIPT_CALL_CHAIN(false), "(No scripts running)");
  run_fibre(3);
  EXPECT_EQ(SCRIPT_CALL_CHAIN(false), "outer -> middle -> inner");
  // A fibre started above a suspended one lists only its own scripts.
  script_play.scrat[0].state = -stwait;
  EXPECT_EQ(SCRIPT_CALL_CHAIN(false), "middle -> inner");
  // Inside the interpreter the log line carries the chain.
  script_game.insideinterpreter = true;
  LogWatch log;
  SCRIPTERR("bad argument", 4);
  EXPECT_TRUE(log.has("Scripterr(4): middle -> inner: bad argument"));
  script_game.insideinterpreter = false;

  // Long chains are trimmed to their last 150 characters.
  gamedata_game.script_names.push_back({4, std::string(36, 'x')});
  for (int32_t i = 0; i < 6; ++i) {
    script_play.scrat[i] = OldScriptState{};
    script_play.scrat[i].id = 4;
    script_play.scrat[i].state = stwait;
  }
  script_play.nowscript = 5;
  const std::string full = SCRIPT_CALL_CHAIN(false);
  ASSERT_GT(full.size(), 150u);
  EXPECT_EQ(SCRIPT_CALL_CHAIN(true), " ..." + full.substr(full.size() - 150));
}

// A script past a bound on what it may make the player carry is told, even
// in a released game, and its fibre ends; outside a script only the report.
TEST_F(ScriptErrTest, ALimitErrorEndsTheFibre) {
  run_fibre(2);
  script_game.insideinterpreter = true;
  SCRIPT_LIMIT_ERROR("too much");
  script_game.insideinterpreter = false;
  EXPECT_EQ(script_reports, (std::vector<ScriptReport>{{6, "(no command): too much"}}));
  EXPECT_EQ(script_play.nowscript, 0);
  EXPECT_EQ(script_play.scrat[0].state, stdone);
  script_reports.clear();
  script_play.nowscript = -1;
  SCRIPT_LIMIT_ERROR("too much");
  EXPECT_EQ(script_reports.size(), 1u);
}

TEST_F(ScriptErrTest, HiddenKeysSuppressThePositionAndTheMessage) {
  gamedata_game.gen[genDebugMode] = 1;
  run_fibre(1);
  script_play.scrat[0].id = 30000;  // position key 3000000007 needs 64 bits
  script_play.scrat[0].ptr = 7;
  script_run.hidden_script_errors = {3000000007LL};
  SCRIPTERR("same place", 4);
  EXPECT_TRUE(script_reports.empty());
  script_play.scrat[0].ptr = 8;
  SCRIPTERR("same place", 4);
  EXPECT_EQ(script_reports.size(), 1u);
  // A hidden message text is hidden wherever it comes from, and outside scripts.
  script_run.hidden_script_errors.push_back(STRHASH("same text"));
  script_play.nowscript = -1;
  SCRIPTERR("same text", 4);
  EXPECT_EQ(script_reports.size(), 1u);
}

// ---- The dialog, by recorded keys

int exits = 0, last_exit_code = 0;
void record_exit(bool, int exitcode) {
  ++exits;
  last_exit_code = exitcode;
}
// The script debugger's mode word while its screen waits for keys (-1: it
// never opened), and how often it opened.
int watcher_mode = -1, watcher_runs = 0;
void watch_debugger(int32_t) {
  static int32_t last = 0;
  if (GAMESTATE.debug_scripts > 1 && last <= 1) ++watcher_runs;
  if (GAMESTATE.debug_scripts > 1) watcher_mode = GAMESTATE.debug_scripts;
  last = GAMESTATE.debug_scripts;
}

class ScriptErrDialogTest : public UiTest {
 protected:
  scripttest::ScriptFolders folders;
  DebugHooksGuard guard;
  void SetUp() override {
    UiTest::SetUp();
    name_scripts();
    scripterr_dialog_seam = nullptr;  // the real dialog
    debug_hooks.EXITPROGRAM = &record_exit;
    on_tick = &watch_debugger;
    GAMESTATE.debug_scripts = 0;
    exits = watcher_runs = 0;
    watcher_mode = -1;
  }

  // Reports under recorded keys; the ticks the dialog read.
  int32_t report(const std::vector<Tap>& keys, const std::string& msg = "trouble", int32_t level = 7) {
    play(taps(keys));
    const int32_t before = ticks_seen;
    SCRIPTERR(msg, level);
    STOP_REPLAYING_INPUT("", 0);
    EXPECT_EQ(script_run.scripterr_dialog_depth, 0);
    EXPECT_EQ(ui_run.modal_depth, 0);
    return ticks_seen - before;
  }
};

// Outside the interpreter the rows are: Ignore, Don't display any more,
// Hide this error, Exit game, Enter slice debugger, Enter script debugger.
TEST_F(ScriptErrDialogTest, ChoicesOutsideTheInterpreter) {
  struct Case {
    const char* name;
    std::vector<Tap> keys;
    int32_t want_suppress, want_exits;
    bool want_slice_editor;
    int32_t want_watcher;
    size_t want_hidden;
  };
  const Case cases[] = {
      {"cancel ignores", {{2, SC_ESC}}, 0, 0, false, -1, 0},
      {"ignore", {{2, SC_ENTER}}, 0, 0, false, -1, 0},
      {"don't display any more", {{2, SC_DOWN}, {4, SC_ENTER}}, 7, 0, false, -1, 0},
      {"hide this error", {{2, SC_DOWN}, {4, SC_DOWN}, {6, SC_ENTER}}, 0, 0, false, -1, 2},
      {"exit game", {{2, SC_UP}, {4, SC_UP}, {6, SC_UP}, {8, SC_ENTER}}, 0, 1, false, -1, 0},
      // The game's root slice (none here) in the slice editor; the dialog stays.
      {"slice debugger, then cancel", {{2, SC_UP}, {4, SC_UP}, {6, SC_ENTER}, {8, SC_ESC}}, 0, 0, true, -1, 0},
      // The debugger opens paused; Esc leaves it (and turns it off).
      {"script debugger", {{2, SC_UP}, {4, SC_ENTER}, {8, SC_ESC}}, 0, 0, false, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state_run.err_suppress_lvl = 0;
    script_run.hidden_script_errors.clear();
    exits = 0;
    watcher_mode = -1;
    LogWatch log;
    EXPECT_GT(report(c.keys), 0);
    EXPECT_EQ(state_run.err_suppress_lvl, c.want_suppress);
    EXPECT_EQ(exits, c.want_exits);
    EXPECT_EQ(log.has("SLICE_EDITOR: null slice"), c.want_slice_editor);
    EXPECT_EQ(watcher_mode, c.want_watcher);
    EXPECT_EQ(script_run.hidden_script_errors.size(), c.want_hidden);
    if (c.want_exits) {
      EXPECT_EQ(last_exit_code, 1);
      EXPECT_TRUE(log.has("scripterr: User opted to quit"));
    }
  }
}

TEST_F(ScriptErrDialogTest, DontDisplayAnyMoreSilencesUpToLevel7) {
  report({{2, SC_DOWN}, {4, SC_ENTER}});
  LogWatch log;
  EXPECT_EQ(report({}, "quiet now", 7), 0);
  EXPECT_FALSE(log.has("quiet now"));
  EXPECT_GT(report({{2, SC_ESC}}, "engine bug", 8), 0);
  EXPECT_TRUE(log.has("Scripterr(8): : engine bug"));
}

TEST_F(ScriptErrDialogTest, HideThisErrorHidesThePositionAndTheText) {
  gamedata_game.gen[genDebugMode] = 1;
  run_fibre(2);
  script_play.scrat[1].ptr = 40;
  report({{2, SC_DOWN}, {4, SC_DOWN}, {6, SC_ENTER}}, "bad thing", 4);
  EXPECT_EQ(script_run.hidden_script_errors, (std::vector<int64_t>{2 * 100000 + 40, STRHASH("bad thing")}));
  // The same position with another message, and the same message elsewhere.
  EXPECT_EQ(report({}, "other thing", 4), 0);
  script_play.scrat[1].ptr = 41;
  EXPECT_EQ(report({}, "bad thing", 4), 0);
  EXPECT_GT(report({{2, SC_ESC}}, "other thing", 4), 0);
}

TEST_F(ScriptErrDialogTest, InsideTheInterpreterStopThisScriptEndsTheFibre) {
  run_fibre(2);
  script_game.insideinterpreter = true;
  // Rows: Ignore, Don't display any more, Stop this script, ...
  report({{2, SC_DOWN}, {4, SC_DOWN}, {6, SC_ENTER}});
  script_game.insideinterpreter = false;
  EXPECT_EQ(script_play.nowscript, 0);
  EXPECT_EQ(script_play.scrat[0].state, stdone);
  EXPECT_TRUE(script_run.hidden_script_errors.empty());
}

// The dialog puts the next occasional check 1.1 s off but keeps the first
// check's leniency spent: a key held at that check interrupts the script.
TEST_F(ScriptErrDialogTest, AfterTheDialogTheNextCheckComesLaterAndHonoursAHeldKey) {
  // The fixture's clock (now_s), which the dialog's ticks advance.
  static int32_t interrupts = 0;
  interrupts = 0;
  script_interrupt_seam = [] {
    ++interrupts;
    return 0;
  };
  auto checks = [] {
    for (int32_t i = 0; i < interpreter_check_every; ++i) INTERPRETER_OCCASIONAL_CHECKS();
  };
  delay_interpreter_checks();
  now_s += 2.0;
  checks();  // the first check, no key held
  report({{2, SC_ESC}});
  const double dialog_end = now_s;
  auto* saved_keybits = io_keybits;
  io_keybits = [](int32_t* keys) { keys[SC_SPACE] = KEYBIT_PRESSED; };
  LogWatch log;
  now_s = dialog_end + 1.0;  // within 1.1 s of the dialog's end
  checks();
  EXPECT_EQ(interrupts, 0);
  now_s = dialog_end + 1.2;
  checks();
  io_keybits = saved_keybits;
  EXPECT_EQ(interrupts, 1);
  EXPECT_TRUE(log.has("Script interpreter: received interruption")) << log.text();
  EXPECT_FALSE(log.has("ignoring interruption")) << log.text();
}

TEST_F(ScriptErrDialogTest, DebuggerAndReloadRowsAtTheFirstDepthOnly) {
  // With the debugger running the cursor starts on "Return to script debugger".
  GAMESTATE.debug_scripts = 1;
  report({{2, SC_ENTER}, {6, SC_ESC}});
  EXPECT_EQ(watcher_mode, 2);
  EXPECT_EQ(GAMESTATE.debug_scripts, 0);

  // Under the editor "Reload scripts" is the last row; a reload renews the
  // game data cache key.
  EditorChannel editor;
  state_run.master_channel = editor.channel;
  const std::string key_before = game_data_cache_key;
  report({{2, SC_UP}, {4, SC_ENTER}});
  state_run.master_channel = nullptr;
  EXPECT_NE(game_data_cache_key, key_before);
}

TEST_F(ScriptErrDialogTest, AutotestWritesACheckpointAndExits) {
  state_run.autotest_mode = true;
  orig_dir = std::filesystem::current_path().string();
  report({});
  state_run.autotest_mode = false;
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(last_exit_code, 1);
  EXPECT_TRUE(std::filesystem::exists("checkpoint00000.bmp"));
}

}  // namespace
