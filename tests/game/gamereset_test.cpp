// The game layer's reset: two games played one after the other in one
// process, the second without the first's lumps, and the whole reset of the
// test fixture putting back the hooks the shell and the UI install.
#include "game/gamereset.h"

#include "backends/backends.h"
#include "backends/music_sdl.h"
#include "game/game.h"
#include "game/programhooks.h"
#include "game/shellrecords.h"
#include "gamedata/defpal.h"
#include "gamedata/gen.h"
#include "gamedata/heroes.h"
#include "gamedata/npcs.h"
#include "gamedata/sanity.h"
#include "gamedata/texthelpers.h"
#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "gfx/frame.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/macros.h"
#include "menus/menusrecords.h"
#include "os/debug.h"
#include "os/folders.h"
#include "os/process.h"
#include "os/workingdir.h"
#include "support/fakebackend.h"
#include "support/gamedatalumps.h"
#include "support/maplumps.h"
#include "support/shellgames.h"
#include "support/testutil.h"
#include "state/gameglobals.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/lumpreload.h"
#include "state/plotstr.h"
#include "state/tags.h"
#include "ui/dialogs.h"
#include "ui/menus.h"
#include "ui/musicmenu.h"
#include "ui/uirecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

template <class Table>
bool same_table(const Table& a, const Table& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

double now_s = 100.0;
double fake_clock() { return now_s; }
void fake_sleep(int32_t ms) { now_s += ms / 1000.0; }

class GameResetTest : public testing::Test {
 protected:
  void SetUp() override {
    clock_source.monotonic = &fake_clock;
    pacing_hooks.sleep_ms = &fake_sleep;
    load_fake_backend(fake_);
    VPAGES_INIT();
    folders_.emplace();
  }

  std::optional<ShellFolders> folders_;
  FakeBackend fake_;
};

TEST_F(GameResetTest, ASecondGameKeepsNothingOfTheFirst) {
  // Both games have the same archive name, so they unpack to the same lumps
  // in the same working folder; only the first has global NPCs and default
  // walkabout palettes.
  NpcDefinition npc;
  npc.picture = 7;
  npc.palette = 3;
  GameBuilder first = shell_test_game("quest", {.gen = {{genMaxLevel, 9}}});
  first.add_lump("globalnpcs1.n", npcd_lump({npc, npc, npc})).add_lump("defpal4.bin", defpal_lump({5, 6}));
  ASSERT_EQ(first.write_rpg("first.rpg"), "");
  ASSERT_EQ(shell_test_game("quest").write_rpg("second.rpg"), "");

  SELECT_AND_LOAD_GAME({fs::absolute("first.rpg").string()});
  ASSERT_EQ(source_game, fs::absolute("first.rpg").string());
  ASSERT_EQ(state_game.npool[1].size(), 3u);
  ASSERT_EQ(GETDEFAULTPAL(4, 1), 6);
  ASSERT_EQ(gamedata_game.gen[genMaxLevel], 9);
  // What playing it changed.
  state_play.tags[2] = 1;
  state_play.gold = 500;
  state_play.inventory[0].used = true;
  state_play.inventory[0].id = 3;
  state_play.plotstr[3].str = "left";
  GAMESTATE.paused = -1;
  GAMESTATE.want.box = 2;
  GAMESTATE.script_log.tick = 9;
  GAMESTATE.want.rungame = fs::absolute("second.rpg").string();
  GAMESTATE.want.script_args = {4, 5};
  // What the run keeps.
  GAMESTATE.start_time = 12.5;
  GAMESTATE.shared_fullscreen_setting = -1;
  state_run.autotest_mode = true;
  const std::string run_folder = tmpdir;
  const std::string log_file = GAMESTATE.script_log.filename;
  ASSERT_NE(log_file, "");
  state_run.lump_reloading.passmap = {.mode = reloadNever, .dirty = -1, .changed = -1, .hash = 5};

  GAMESTATE.game_running = -1;
  RESET_GAME_FINAL_CLEANUP();  // the next game is pending: returns
  EXPECT_EQ(source_game, "");
  EXPECT_EQ(lumpprefix, "");
  EXPECT_EQ(GAMESTATE.want.rungame, fs::absolute("second.rpg").string()) << "kept for game selection";
  EXPECT_EQ(GAMESTATE.want.script_args, (std::vector<int32_t>{4, 5})) << "kept for the next new-game script";
  EXPECT_EQ(GAMESTATE.script_log.filename, log_file);
  EXPECT_EQ(state_play.plotstr[3].str, "");
  EXPECT_FALSE(GAMESTATE.paused);
  EXPECT_EQ(GAMESTATE.want.box, 0);
  EXPECT_EQ(GAMESTATE.script_log.tick, 0);
  EXPECT_EQ(GAMESTATE.start_time, 12.5) << "taken once when the program started";
  EXPECT_TRUE(GAMESTATE.shared_fullscreen_setting);
  EXPECT_TRUE(state_run.autotest_mode);
  EXPECT_EQ(tmpdir, run_folder);
  EXPECT_TRUE(fs::is_directory(tmpdir)) << "made again, empty";
  // The live-preview reload modes last the run; the marks are the game's.
  EXPECT_EQ(state_run.lump_reloading.passmap.mode, reloadNever);
  EXPECT_EQ(state_run.lump_reloading.passmap.dirty, 0);
  EXPECT_EQ(state_run.lump_reloading.passmap.changed, 0);
  EXPECT_EQ(state_run.lump_reloading.passmap.hash, 0);

  SELECT_AND_LOAD_GAME({});
  EXPECT_EQ(source_game, fs::absolute("second.rpg").string());
  EXPECT_TRUE(GAMESTATE.started_by_rungame);
  EXPECT_EQ(state_game.npool[1], std::vector<NpcDefinition>(1)) << "the first game's global NPCs";
  // The upgrade gives every game default-palette files, so the second game's
  // answer is its own (0 past its file's end), not the first game's 6.
  EXPECT_EQ(GETDEFAULTPAL(4, 1), 0) << "the first game's default palettes";
  EXPECT_EQ(gamedata_game.gen[genMaxLevel], 0);
  EXPECT_EQ(state_play.tags[2], 0);
  EXPECT_EQ(state_play.gold, 0);
  EXPECT_FALSE(state_play.inventory[0].used);
}

// Each selection hides the on-screen gamepad, shows it only while the browser
// runs, and starts the browser in a folder argument only the first time.
std::vector<std::string> selection_calls;

TEST_F(GameResetTest, GameSelectionShowsTheGamepadOnlyForTheBrowser) {
  ASSERT_EQ(shell_test_game("quest").write_rpg("g.rpg"), "");
  fs::create_directory("games");
  selection_calls.clear();
  io_show_virtual_gamepad = [] { selection_calls.push_back("show"); };
  io_hide_virtual_gamepad = [] { selection_calls.push_back("hide"); };
  game_browse_seam = [](int32_t, const std::string& start, const std::string&, const std::string&,
                        bool) -> std::string {
    selection_calls.push_back("browse [" + start + "]");
    return fs::absolute("g.rpg").string();
  };
  const std::vector<std::string> args = {fs::absolute("games").string()};

  SELECT_AND_LOAD_GAME(args);
  ASSERT_EQ(source_game, fs::absolute("g.rpg").string());
  EXPECT_EQ(selection_calls,
            (std::vector<std::string>{"hide", "show", "browse [" + fs::absolute("games").string() + "]", "hide"}));

  // The browsed game is quit: the browser opens again, from no folder.
  GAMESTATE.game_running = -1;
  RESET_GAME_FINAL_CLEANUP();
  selection_calls.clear();
  SELECT_AND_LOAD_GAME(args);
  EXPECT_EQ(source_game, fs::absolute("g.rpg").string());
  EXPECT_EQ(selection_calls, (std::vector<std::string>{"hide", "show", "browse []", "hide"}));
}

// The end of a game starts the shell's and the menus' game records afresh and
// keeps their run records and the UI's; only the whole reset starts those afresh.
TEST_F(GameResetTest, GameRecordsGoWithTheGameAndRunRecordsWithTheRun) {
  shell_game.title_backdrop = FRAME_NEW(2, 2);
  shell_game.game_font[0] = 5;
  menus_game.logged_bad_stock.insert({3, 60});
  shell_run.args_scanned = true;
  shell_run.debug_menu_choice = 4;
  menus_run.oob_remembered_target = 2;
  ui_run.stredit_clipboard = "copied";
  ui_run.dpage = 3;
  const ShellRun shell_kept = shell_run;
  const MenusRun menus_kept = menus_run;
  const UiRun ui_kept = ui_run;

  reset_game_layer_state(ResetScope::game);
  EXPECT_EQ(shell_game, ShellGame{}) << "the title backdrop given back, the game's font forgotten";
  EXPECT_EQ(menus_game, MenusGame{});
  EXPECT_EQ(shell_run, shell_kept);
  EXPECT_EQ(menus_run, menus_kept);
  EXPECT_EQ(ui_run, ui_kept);

  reset_game_layer_state(ResetScope::process);
  EXPECT_EQ(shell_run, ShellRun{});
  EXPECT_EQ(menus_run, MenusRun{});
  EXPECT_EQ(ui_run, UiRun{});
}

TEST_F(GameResetTest, TheWholeResetPutsBackTheHooksThatTheProgramInstalls) {
  INSTALL_PROGRAM_HOOKS();
  reset_game_layer_state(ResetScope::process);
  EXPECT_TRUE(same_table(debug_hooks, default_debug_hooks));
  EXPECT_TRUE(same_table(backends_hooks, default_backends_hooks));
  EXPECT_TRUE(same_table(sanity_hooks, default_sanity_hooks));
  EXPECT_TRUE(same_table(process_hooks, default_process_hooks));
  EXPECT_NE(music_sdl_hooks.run_settings_menu, &RUN_MODPLUG_SETTINGS_MENU);
  EXPECT_TRUE(same_table(macro_hooks, default_macro_hooks)) << "the macro menus";
  EXPECT_NE(pacing_hooks.SECONDS2STR, &SECONDS2STR);
  EXPECT_TRUE(vpages.empty());
  EXPECT_EQ(tmpdir, "");
  EXPECT_EQ(input_hooks.GLOBAL_SETKEYS_HOOK, default_input_hooks.GLOBAL_SETKEYS_HOOK);
}

}  // namespace
