/*
 * Exercises the player's shell from choosing a game, through resets, map controls and main-loop
 * ticks, to ending the game, and compares the value display's pixels with a plain drawing of the
 * same text. The base fixture's hooks append to the shared list calls instead of opening a screen,
 * so a test can check what was asked for and also that nothing was. Fixtures derived from it run
 * its SetUp first and build the game's slice tree, where they need one, after the slice system is
 * started. Paths that end the program run as death tests, in a child process whose exit code is
 * checked.
 */
#include "game/game.h"

#include "game/gamereset.h"
#include "game/shellrecords.h"
#include "gamedata/uilook.h"
#include "gamedata/gen.h"
#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "gfx/frame.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "input/replay.h"
#include "os/debug.h"
#include "os/folders.h"
#include "os/fontdata.h"
#include "os/paths.h"
#include "os/workingdir.h"
#include "save/savegame.h"
#include "script/scriptmisc.h"
#include "script/scriptrecords.h"
#include "script/scriptstate.h"
#include "slices/plotslices.h"
#include "script/triggers.h"
#include "slices/slices.h"
#include "map/mapgeometry.h"
#include "map/menustack.h"
#include "map/textbox.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamehooks.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/staterecords.h"
#include "state/lumpreload.h"
#include "state/herowalkers.h"
#include "state/menustack.h"
#include "state/party.h"
#include "state/tags.h"
#include "state/tempfiles.h"
#include "support/fakemusic.h"
#include "support/gamebuilder.h"
#include "support/gamedatalumps.h"
#include "support/shellgames.h"
#include "support/testutil.h"
#include "text/font.h"
#include "text/text.h"
#include "util/report.h"
#include "ui/dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What the hooks under test were asked, in order.
std::vector<std::string> calls;

// Replaces the notification and the file browser with hooks that log to calls, so neither waits
// for input. The guards and the folder are members, so they last as long as one test.
class GameShellTest : public testing::Test {
 protected:
  // The test program's reset runs before and after every test
  // (tests/support/test_main.cpp).
  void SetUp() override {
    calls.clear();
    debug_hooks.NOTIFICATION = [](const std::string& msg, int) {
      calls.push_back("shown " + msg.substr(0, msg.find('\n')));
      return 0;
    };
    game_browse_seam = [](int32_t kind, const std::string& start, const std::string&, const std::string& key,
                          bool) -> std::string {
      calls.push_back("browse " + std::to_string(kind) + " [" + start + "] " + key);
      return browse_answer;
    };
  }
  static std::string abs(const std::string& path) { return fs::absolute(path).string(); }

  // Static because the seam's lambda captures nothing. SetUp doesn't clear it, so a test that lets
  // the browser open sets its answer first; an empty answer is a cancel.
  static inline std::string browse_answer;
  DebugHooksGuard debug_guard_;
  GameHooksGuard hooks_guard_;
  FreshFolder folder_;
};

TEST_F(GameShellTest, SelectTakesRpgFilesAndFoldersWithAnArchinym) {
  ASSERT_EQ(shell_test_game("a").write_rpg("a.rpg"), "");
  ASSERT_EQ(shell_test_game("b").write_rpg("B.RPG"), "");
  ASSERT_EQ(shell_test_game("c").write_rpgdir("c.rpgdir"), "");
  fs::create_directory("plain");
  fs::create_directory("folder.rpg");
  write_file_bytes("notes.txt", "x");
  struct Case {
    std::string path;
    bool accepted;
    bool folder;
  };
  // The name alone doesn't decide: folder.rpg is an empty directory and is refused, while B.RPG
  // shows that an upper-case extension is taken too. c.rpgdir/ carries a trailing slash, which
  // source_game must not keep.
  const Case cases[] = {
      {"a.rpg", true, false},   {"B.RPG", true, false},    {"c.rpgdir/", true, true},
      {"plain", false, false},  {"folder.rpg", false, false}, {"notes.txt", false, false},
      {"missing.rpg", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    reset_game_layer_state(ResetScope::game);
    GAMESTATE.game_chosen = 0;
    EXPECT_EQ(SELECT_RPG_OR_RPGDIR(c.path), c.accepted);
    EXPECT_EQ(GAMESTATE.game_chosen != 0, c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(source_game, "");
      continue;
    }
    EXPECT_EQ(state_game.game_is_folder, c.folder);
    EXPECT_EQ(source_game, abs(c.folder ? "c.rpgdir" : c.path));
    if (c.folder) {
      EXPECT_EQ(workingdir, source_game);
    }
  }
}

TEST_F(GameShellTest, ExecutablesNamedForThePlayerDontSeekAGameBesideThem) {
  // False means the name belongs to the player itself, so no game of that name is looked for. The
  // plain name matches in lower, upper and mixed case, but the -game form isn't matched in upper
  // case: TARNWICK-GAME seeks. tarnwick2 shows that starting with the name isn't enough.
  const std::pair<const char*, bool> cases[] = {
      {"tarnwick", false}, {"TARNWICK", false}, {"TarnWick", false}, {"tarnwick-game", false},
      {"TARNWICK-GAME", true}, {"mygame", true}, {"tarnwick2", true},
  };
  for (const auto& [name, seeks] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(EXE_NAME_SEEKS_GAME(name), seeks);
  }
}

// Seeks the same name twice: the first call finds just mygame.rpgdir, the second has both and must
// change its choice to mygame.rpg. A name with no match returns false.
TEST_F(GameShellTest, SeekPrefersTheRpgBesideTheExecutable) {
  ASSERT_EQ(shell_test_game("x").write_rpgdir("mygame.rpgdir"), "");
  EXPECT_TRUE(SEEK_RPG_OR_RPGDIR_AND_SELECT_IT(fs::current_path().string(), "mygame"));
  EXPECT_EQ(source_game, abs("mygame.rpgdir"));
  ASSERT_EQ(shell_test_game("x").write_rpg("mygame.rpg"), "");
  EXPECT_TRUE(SEEK_RPG_OR_RPGDIR_AND_SELECT_IT(fs::current_path().string(), "mygame"));
  EXPECT_EQ(source_game, abs("mygame.rpg"));
  EXPECT_FALSE(SEEK_RPG_OR_RPGDIR_AND_SELECT_IT(fs::current_path().string(), "other"));
}

TEST_F(GameShellTest, FirstGameArgumentWinsAndTheArgumentsAreScannedOnce) {
  ASSERT_EQ(shell_test_game("a").write_rpg("first.rpg"), "");
  ASSERT_EQ(shell_test_game("b").write_rpg("second.rpg"), "");
  fs::create_directory("games");
  set_program_path("/nowhere/tarnwick");
  // One of each kind, in order: an unknown word is reported, a folder is remembered as the
  // browser's start, and the first game is taken. second.rpg is neither chosen nor reported as
  // unrecognised.
  const std::vector<std::string> args = {"junk", "games", "first.rpg", "second.rpg"};
  CHOOSE_GAME(args);
  EXPECT_EQ(source_game, abs("first.rpg"));
  EXPECT_EQ(calls, (std::vector<std::string>{"shown Unrecognised commandline argument junk ignored"}));

  // A second choice of the run: the arguments aren't looked at again. (Game
  // selection clears the browser's start folder before it chooses.)
  calls.clear();
  GAMESTATE.game_chosen = 0;
  browse_answer = abs("second.rpg");
  CHOOSE_GAME(args);
  // With the arguments skipped, the choice falls through to the browser, which opens in the games
  // folder remembered from the first scan. junk isn't reported a second time.
  EXPECT_EQ(calls, (std::vector<std::string>{"browse 3 [" + abs("games") + "] game_browse_rpg"}));
  EXPECT_EQ(source_game, abs("second.rpg"));
  EXPECT_NE(GAMESTATE.browsed_for_game, 0);
}

TEST_F(GameShellTest, ExecutableNameFindsTheGameBesideIt) {
  ASSERT_EQ(shell_test_game("a").write_rpg("mygame.rpg"), "");
  app_dir = fs::current_path().string() + "/";
  set_program_path(app_dir + "mygame");
  CHOOSE_GAME({});
  EXPECT_EQ(source_game, abs("mygame.rpg"));
  EXPECT_TRUE(calls.empty());
}

TEST_F(GameShellTest, BrowserCancelEndsTheProgram) {
  set_program_path("/nowhere/tarnwick");
  // The exits happen in the death test's child process, so this process goes on to the second case
  // with its own state unchanged.
  browse_answer = "";
  // Cancelled with nothing asked for on the command line: a normal end.
  EXPECT_EXIT(CHOOSE_GAME({}), testing::ExitedWithCode(0), "");
  // A game named on the command line that isn't there: a failed run.
  EXPECT_EXIT(CHOOSE_GAME({"missing.rpg"}), testing::ExitedWithCode(1), "Unrecognised commandline argument");
}

TEST_F(GameShellTest, SpeedControlClampsAndStretchesTheVsyncSpeeds) {
  int32_t (*saved)() = gfx_vsync_supported;
  // Speeds are held to 16 at the bottom and 200 at the top. Without vsync, 16 and 33 also stretch
  // to 16.666 and 33.333, so 10 ends at 16.666 too, while 34 is left as it is. With vsync 16 and
  // 33 stay whole, and -5 gives 16.
  const struct {
    int32_t speed;
    bool vsync;
    double ms;
  } cases[] = {
      {16, false, 16.666}, {10, false, 16.666}, {250, false, 200}, {33, false, 33.333}, {34, false, 34},
      {55, false, 55},     {16, true, 16},      {33, true, 33},    {-5, true, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.speed) + (c.vsync ? " vsync" : ""));
    // The unary plus turns each lambda into a plain function pointer, which gives the two branches
    // of the conditional one common type.
    gfx_vsync_supported = c.vsync ? +[]() -> int32_t { return 1; } : +[]() -> int32_t { return 0; };
    SET_SPEEDCONTROL(c.speed);
    EXPECT_DOUBLE_EQ(state_game.tick_length_ms, c.ms);
  }
  gfx_vsync_supported = saved;
}

TEST_F(GameShellTest, QueuedMusicChangeSoundsAtTheSecondCheck) {
  fakemusic::FakeMusic audio;
  fs::create_directory("wd");
  workingdir = abs("wd");
  write_file_bytes("wd/song4.ogg", "");
  QUEUE_MUSIC_CHANGE(4);
  // The first check after a request sounds nothing; the second one acts. Checking once more must
  // not start the song again, and the same count holds for the stop that -1 asks for.
  CHECK_FOR_QUEUED_MUSIC_CHANGE();
  EXPECT_TRUE(fakemusic::calls.empty());
  CHECK_FOR_QUEUED_MUSIC_CHANGE();
  EXPECT_EQ(fakemusic::calls, (std::vector<std::string>{"play song4.ogg"}));
  EXPECT_EQ(script_run.current_song, 4);
  CHECK_FOR_QUEUED_MUSIC_CHANGE();
  QUEUE_MUSIC_CHANGE(-1);
  CHECK_FOR_QUEUED_MUSIC_CHANGE();
  CHECK_FOR_QUEUED_MUSIC_CHANGE();
  CHECK_FOR_QUEUED_MUSIC_CHANGE();
  EXPECT_EQ(fakemusic::calls, (std::vector<std::string>{"play song4.ogg", "stop"}));
  EXPECT_EQ(script_run.current_song, -1);
  EXPECT_EQ(GAMESTATE.music_change_delay, 0);
}

TEST_F(GameShellTest, ResetEmptiesTheGameAndRebuildsItsTree) {
  VPAGES_INIT();
  init_slices();
  fs::create_directory("wd");
  // A hero-removed script that the reset's quiet deletions don't trigger.
  write_file_bytes("wd/g.gen", gen_lump({{0, 9}, {104, 7}, {97, 2}, {231, 5}}));
  lumpprefix = abs("wd") + "/g";
  game_hooks.TRIGGER_SCRIPT = [](int32_t id, int32_t, bool, const std::string&, const std::string&, int32_t) {
    calls.push_back("trigger " + std::to_string(id));
  };
  SETUPGAMESLICES();
  NEWSLICEOFTYPE(slContainer, state_game.SliceTable.ScriptLayer);  // a script's slice
  // Values set from here on differ from the fresh ones, so the comparisons after RESETGAME can't
  // pass on something that was never touched.
  state_play.tags[3] = 5;
  state_play.onetime[9] = 1;
  state_play.gold = 100;
  state_play.camera = {40, 60};
  state_play.plotstr[1].str = "held";
  state_play.timers[0].count = 3;
  state_play.vstate.active = -1;
  GAMESTATE.party[2].id = 4;
  GAMESTATE.party[2].name = "Hero";
  GAMESTATE.party[2].equip[1].id = 3;
  // This slice hangs in the game's tree and is also pointed to from the party slot, as is the
  // NPC's below from its own. Destroying the tree has to go with clearing those pointers.
  GAMESTATE.party[2].walkabout_slice = NEWSLICEOFTYPE(slContainer, state_game.SliceTable.Walkabout);
  state_play.inventory[4] = {.used = true, .id = 3, .num = 2, .text = "Potion  x 2"};
  state_play.npc[6].id = 2;
  state_play.npc[6].slice = NEWSLICEOFTYPE(slContainer, state_game.SliceTable.Walkabout);
  state_play.cats[0] = {.x = 40, .y = 60, .z = 3, .dir = dirLeft};
  state_play.cats[9].x = 20;
  // A script fibre waiting on a command, a queued trigger, globals and locals.
  script_play.nowscript = 0;
  script_play.scrat[0].id = script_play.script_calls[0].id = 12;
  script_play.script_calls[0].waiting = 1;
  script_play.script_queue.push_back(std::make_unique<ScriptFibre>());
  // A plain pointer into the queue, which owns the fibre: emptying the queue without clearing this
  // would leave it dangling.
  script_play.last_trigger = script_play.script_queue.back().get();
  script_play.script_globals[40] = 8;
  script_play.script_heap[5] = 6;
  GAMESTATE.paused = -1;
  GAMESTATE.shown_string = "x";
  state_run.lump_reloading.scripts.changed = -1;  // the editor changed scripts that were running

  RESETGAME();
  EXPECT_EQ(state_run.lump_reloading.scripts.changed, 0) << "the scripts were reloaded, none left waiting";
  EXPECT_EQ(calls, std::vector<std::string>{});
  EXPECT_EQ(state_play.tags[3], 0);
  EXPECT_EQ(state_play.onetime[9], 0);
  EXPECT_EQ(state_play.gold, 0);
  EXPECT_EQ(state_play, StatePlay{}) << "inventory, NPC slots, trail, camera, plot strings, timers and ride too";
  EXPECT_EQ(script_play, ScriptPlay{}) << "no fibre, trigger, global or local is left";
  EXPECT_EQ(script_play.nowscript, -1);
  EXPECT_EQ(script_play.script_globals[40], 0);
  for (const HeroState& hero : GAMESTATE.party) EXPECT_EQ(hero, HeroState{});
  EXPECT_EQ(GAMESTATE.party[2].id, -1);
  EXPECT_EQ(GAMESTATE.party[2].name, "");
  EXPECT_EQ(GAMESTATE.party[2].equip[1].id, -1);
  EXPECT_EQ(GAMESTATE.paused, 0);
  EXPECT_EQ(GAMESTATE.shown_string, "");
  EXPECT_EQ(GAMESTATE.map.current_map, 7);  // gen(104), reloaded from the working copy
  EXPECT_EQ(GAMESTATE.map.last_map, -1);
  EXPECT_EQ(GAMESTATE.stock.size(), 3u);
  ASSERT_NE(state_game.SliceTable.ScriptLayer, nullptr);
  EXPECT_EQ(state_game.SliceTable.ScriptLayer->NumChildren, 0) << "the old tree is gone, a new one is built";
  DESTROYGAMESLICES();
  lumpprefix.clear();
  VPAGES_QUIT();
}

TEST_F(GameShellTest, AStartMapTheGameHasNotStartsOnMapZero) {
  struct Case {
    int32_t start, expected;
  };
  // Map 9 is the highest and is itself allowed; 10 is the first one past it, and negative starts
  // go to 0 as well.
  for (const Case& c : {Case{9, 9}, Case{0, 0}, Case{10, 0}, Case{-2057, 0}, Case{-1, 0}}) {
    gamedata_game.gen[genHighestMap] = 9;
    gamedata_game.gen[genStartMap] = c.start;
    GameMapState map;
    // Neither expected result, 9 or 0, is 4, so a reset that left the map alone would fail.
    map.current_map = 4;
    LogWatch log;
    RESET_MAP_STATE(map);
    EXPECT_EQ(map.current_map, c.expected) << c.start;
    EXPECT_EQ(log.has("This game is corrupt: it starts on nonexistent map " + std::to_string(c.start) +
                      "; starting on map 0"),
              c.expected != c.start)
        << c.start;
  }
}

}  // namespace

namespace {

// Sorted because directory_iterator gives entries in no specified order, and the tests compare
// whole lists.
std::vector<std::string> folder_entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Sets up a game in mid-play with a temp folder of its own. A loose file and a playing.tmp folder
// lie in it, so the cleanup has both kinds to remove.
class FinalCleanupTest : public GameShellTest {
 protected:
  void SetUp() override {
    GameShellTest::SetUp();
    VPAGES_INIT();
    init_slices();
    speedcontrol = false;
    fs::create_directory("tmp");
    // TMPDIR is set before GET_TMPDIR asks for a folder, so what the cleanup deletes lies inside
    // the test's own folder. The guard is optional because the folder it names has to be created
    // first.
    tmp_env_.emplace("TMPDIR", fs::absolute("tmp").c_str());
    tmpdir = GET_TMPDIR();
    write_file_bytes(tmpdir + "left.tmp", "x");
    fs::create_directory(tmpdir + "playing.tmp");
    source_game = "/games/x.rpg";
    lumpprefix = tmpdir + "playing.tmp/x";
    SETUPGAMESLICES();
  }
  std::optional<EnvGuard> tmp_env_;
};

TEST_F(FinalCleanupTest, BrowsedGameReturnsToSelectionWithAFreshEmptyTempFolder) {
  // A browsed game leads back to selection rather than out of the program, so the call returns and
  // its results can be checked in this process.
  GAMESTATE.browsed_for_game = -1;
  GAMESTATE.shared_fullscreen_setting = -1;
  RESET_GAME_FINAL_CLEANUP();
  EXPECT_TRUE(fs::is_directory(tmpdir));
  EXPECT_EQ(folder_entries(tmpdir), std::vector<std::string>{"keepalive.tmp"});  // alive again, nothing else
  // Masking with all leaves the nine permission bits, so this demands full rights for the owner
  // and none for group or others.
  EXPECT_EQ(fs::status(TRIM_TRAILING_SLASHES(tmpdir)).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(source_game, "");
  EXPECT_EQ(lumpprefix, "");
  EXPECT_EQ(state_game.SliceTable.Root, nullptr);
  EXPECT_EQ(GAMESTATE.shared_fullscreen_setting, 0);  // a plain quit forgets it
  EXPECT_EQ(GAMESTATE.game_running, 0);
}

TEST_F(FinalCleanupTest, NextGameKeepsTheSharedFullScreenSetting) {
  GAMESTATE.want.rungame = "/games/next.rpg";
  GAMESTATE.shared_fullscreen_setting = -1;
  RESET_GAME_FINAL_CLEANUP();
  EXPECT_NE(GAMESTATE.shared_fullscreen_setting, 0);
  EXPECT_EQ(folder_entries(tmpdir), std::vector<std::string>{"keepalive.tmp"});
}

TEST_F(FinalCleanupTest, GameFromTheCommandLineEndsTheProgramAndRemovesItsTempFolder) {
  const std::string folder = tmpdir;
  // Pages first: the exit leaves them to the process's end, which the leak checker would report.
  EXPECT_EXIT((VPAGES_QUIT(), RESET_GAME_FINAL_CLEANUP()), testing::ExitedWithCode(0), "");
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(FinalCleanupTest, SlicesWithScriptHandlesGoBeforeTheHandleTable) {
  SCRIPT_COMMANDS_STARTUP();
  Slice* held = NEWSLICEOFTYPE(slContainer, state_game.SliceTable.ScriptLayer);
  // Asking for a handle enters the slice in the table, which sets up the dependency under test: if
  // the table went first, freeing this slice would find its handle unknown.
  ASSERT_GT(FIND_PLOTSLICE_HANDLE(held), 0);
  // Any error screen on the way out (a slice whose handle the table no longer
  // knows is a bug report) ends the program with 7.
  report_hooks.SHOWERROR_INTERNAL = [](CallSite, const char* msg, bool, bool) {
    std::fprintf(stderr, "error screen: %s\n", msg);
    std::_Exit(7);
  };
  // A window close in play: straight to the exit with the game's tree standing.
  EXPECT_EXIT((VPAGES_QUIT(), EXITPROGRAM(false, 0)), testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// Map-mode controls with the keys of one replayed tick.
class MapControlsTest : public GameShellTest {
 protected:
  void SetUp() override {
    GameShellTest::SetUp();
    INSTALL_REPLAY_HOOKS();
    init_slices();  // a villager's use builds its text box's slices
  }
  // The leader walks a script's path (which only unconditional cancels end).
  static void script_pathing() {
    GAMESTATE.hero_pathing[0] = HeroPathing{};
    GAMESTATE.hero_pathing[0].mode = 2;
    GAMESTATE.hero_pathing[0].dest = XYPair{7, 7};
  }
  static bool leader_pathing() { return GAMESTATE.hero_pathing[0].mode != 0; }
  // A villager with a text box in instance slot 5 where the leader faces, or none.
  static void villager(bool there) {
    // The pool gets one definition, at index 0, and the instance refers to it by id 1. The slot is
    // emptied before the early return, so villager(false) also removes one placed earlier.
    NpcDefinition def;
    def.textbox = 1;
    state_game.npool[0].assign(1, def);
    state_play.npc[5] = NpcInstance{};
    if (!there) return;
    XYPair ahead = HEROPOS(0);
    WRAPAHEADXY(ahead, HERODIR(0), 20, 20);
    state_play.npc[5].id = 1;
    state_play.npc[5].x = ahead.x;
    state_play.npc[5].y = ahead.y;
  }
  // Holds these keys (newly pressed) in the next tick and reads it.
  void hold(const std::vector<int32_t>& scancodes) {
    // The keys go into a replay file of a single 55 ms tick, and SETKEYS reads that tick, so the
    // caller's next control call sees them. Each call starts a new replay.
    TwkkeysTick::Keys keys;
    for (int32_t sc : scancodes) keys.push_back({static_cast<uint8_t>(sc), 7});
    write_file_bytes("keys.twkkeys", twkkeys_lump({{0, 55, keys}}));
    START_REPLAYING_INPUT("keys.twkkeys", 1);
    SETKEYS(false);
  }
  // The leader's step after the controls, as "y 20 facing 0"; "" for none.
  static std::string leader_step() {
    // Reads the distance left to go: positive y is up and positive x is left, as the arrow cases
    // below show. y is tested first, so a step with both would be reported as vertical.
    const HeroWalker& w = state_game.herow[0];
    if (w.ygo != 0) return "y " + std::to_string(w.ygo) + " facing " + std::to_string(HERODIR(0));
    if (w.xgo != 0) return "x " + std::to_string(w.xgo) + " facing " + std::to_string(HERODIR(0));
    return "";
  }
  // With no distance left the leader stands squarely on a tile, where arrows are read. Direction
  // -1 is none of the four, so in the arrow cases the facing that leader_step reports must come
  // from the controls.
  static void stand_on_tile() {
    state_game.herow[0].xgo = state_game.herow[0].ygo = 0;
    HERODIR(0) = -1;
  }
  // The records of the open game menus, bottom first.
  static std::vector<int32_t> open_menu_records() {
    std::vector<int32_t> records;
    for (int32_t slot = 0; slot <= state_play.top_menu; ++slot) records.push_back(state_play.open_menus[slot]->record);
    return records;
  }
};

TEST_F(MapControlsTest, FirstHeldArrowInUpDownLeftRightOrderStartsTheStep) {
  // Down with Left gives down, and Left with Right gives left: the first in the order wins and no
  // diagonal results. A step cancels the script's path; with no arrow held the path goes on.
  const struct {
    std::vector<int32_t> keys;
    std::string step;
  } cases[] = {
      {{SC_UP, SC_DOWN}, "y 20 facing 0"},
      {{SC_DOWN, SC_LEFT}, "y -20 facing 2"},
      {{SC_LEFT, SC_RIGHT}, "x 20 facing 3"},
      {{SC_RIGHT}, "x -20 facing 1"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    script_pathing();
    stand_on_tile();
    hold(c.keys);
    PLAYER_CONTROL();
    EXPECT_EQ(leader_step(), c.step);
    EXPECT_EQ(leader_pathing(), c.step.empty());
  }
}

TEST_F(MapControlsTest, UsingAnNpcTakesTheTickAndBetweenTilesNothingIsRead) {
  stand_on_tile();
  villager(true);
  script_pathing();
  hold({SC_ENTER, SC_ANY_ENTER, SC_UP});
  PLAYER_CONTROL();
  // The villager's box comes up, then the use cancels any pathing.
  EXPECT_EQ(state_play.text_box_display.box_id, 1);
  EXPECT_EQ(state_play.text_box_display.speaker_npc, 5);
  EXPECT_FALSE(leader_pathing());
  EXPECT_EQ(leader_step(), "");
  CLEANUP_TEXT_BOX();

  villager(false);
  script_pathing();
  hold({SC_ENTER, SC_ANY_ENTER, SC_UP});
  PLAYER_CONTROL();
  EXPECT_FALSE(leader_pathing());
  EXPECT_EQ(leader_step(), "y 20 facing 0");

  script_pathing();
  // Halfway through a step the same keys must do nothing: the 10 left to go stays, the facing
  // stays at 0 from the step before, and the script's path lives on.
  state_game.herow[0].ygo = 10;  // between tiles
  hold({SC_ENTER, SC_ANY_ENTER, SC_LEFT});
  PLAYER_CONTROL();
  EXPECT_TRUE(leader_pathing());
  EXPECT_EQ(leader_step(), "y 10 facing 0");
}

TEST_F(MapControlsTest, MainMenuAskedForMidStepOpensWhenTheLeaderReachesTheTile) {
  state_game.gmap.assign(400, 0);
  // Distance left to walk holds the menu back; the request isn't dropped but stays queued until
  // the call made with xgo at 0.
  state_game.herow[0].xgo = 8;  // between tiles
  GAMESTATE.hero_pathing[0].queued_menu = -1;
  MAIN_MENU_REQUEST();
  EXPECT_EQ(state_play.top_menu, -1);
  EXPECT_NE(GAMESTATE.hero_pathing[0].queued_menu, 0);
  state_game.herow[0].xgo = 0;
  MAIN_MENU_REQUEST();
  EXPECT_EQ(open_menu_records(), std::vector<int32_t>{0});
  EXPECT_EQ(GAMESTATE.hero_pathing[0].queued_menu, 0);

  // Open already: asked again, nothing more opens.
  GAMESTATE.hero_pathing[0].queued_menu = -1;
  MAIN_MENU_REQUEST();
  EXPECT_EQ(open_menu_records(), std::vector<int32_t>{0});

  // Map setting 379 keeps the menu shut, even with the menu key, and drops the queued request.
  CLOSE_ALL_MENUS();
  state_game.gmap[379] = 1;
  GAMESTATE.hero_pathing[0].queued_menu = -1;
  hold({SC_ESC});
  MAIN_MENU_REQUEST();
  EXPECT_EQ(state_play.top_menu, -1);
  EXPECT_EQ(GAMESTATE.hero_pathing[0].queued_menu, 0);
}

}  // namespace

namespace {

// Whole ticks on the start-up pages, with the backend table's defaults.
class MainLoopTest : public GameShellTest {
 protected:
  void SetUp() override {
    GameShellTest::SetUp();
    SET_DEFAULT_GFX_FUNCTION_PTRS();
    VPAGES_INIT();
    init_slices();
    speedcontrol = false;
    vpage = 0;
    ui_run.dpage = 1;
    fs::create_directory("wd");
    // A reset reloads the general data through lumpprefix, so a g.gen is put on disk for the ticks
    // that reset the game.
    write_file_bytes("wd/g.gen", gen_lump({{104, 2}}));
    lumpprefix = fs::absolute("wd/g").string();
    fs::create_directory("saves");
    save_run.savedir = fs::absolute("saves").string();
    SETUPGAMESLICES();
  }
};

TEST_F(MainLoopTest, DeathEndsTheGameUnlessTheGameHasADeathScript) {
  state_game.check_for_death = true;  // and no hero is alive
  EXPECT_FALSE(MAIN_LOOP_TICK());
  EXPECT_NE(GAMESTATE.gameover, 0);
  EXPECT_TRUE(calls.empty());

  GAMESTATE.gameover = 0;
  gamedata_game.gen[genGameOverScript] = 9;
  state_game.check_for_death = true;
  EXPECT_TRUE(MAIN_LOOP_TICK());
  EXPECT_EQ(GAMESTATE.gameover, 0);
  EXPECT_FALSE(state_game.death_pending);
  EXPECT_TRUE(calls.empty());
  // Queued for the next script step: script 9 doesn't exist, so nothing ran.
  ASSERT_EQ(script_play.script_queue.size(), 1u);
  EXPECT_EQ(script_play.script_queue[0]->script_id, 9);
  EXPECT_EQ(script_play.script_queue[0]->trigger_type, "death");
  EXPECT_EQ(script_play.script_queue[0]->argc, 0);
}

TEST_F(MainLoopTest, LoadRequestResetsAndLoadsAQuickLoadWithoutFades) {
  for (const std::string prefix : {"", "quick"}) {
    SCOPED_TRACE("prefix [" + prefix + "]");
    calls.clear();
    GAMESTATE.fade_in_queued = 0;
    // Load requests count from 1, with 0 for none, so 4 means slot 3, the file written below.
    GAMESTATE.want.loadgame = 4;
    GAMESTATE.want.loadgame_prefix = prefix;
    state_play.tags[1] = 1;
    script_play.script_globals[5] = 0;
    write_file_bytes(SAVE_SLOT_FILE(3, prefix),
                     reload_lump(Tree{"rsav", {Tree{"ver", 6}, Tree{"script", {Tree{"globals", {Tree{"global", 5, {Tree{"int", 8}}}}}}}}}));
    EXPECT_TRUE(MAIN_LOOP_TICK());
    EXPECT_EQ(script_play.script_globals[5], 8);  // slot 3 of the prefix was loaded
    // A normal load is remembered in the same counting from 1; after a quick load the value is 0.
    EXPECT_EQ(save_game.lastsaveslot, prefix.empty() ? 4 : 0);
    EXPECT_EQ(GAMESTATE.want.loadgame, 0);
    EXPECT_EQ(state_play.tags[1], 0);  // the game was reset first
    EXPECT_EQ(GAMESTATE.fade_in_queued != 0, prefix.empty());
  }
}

TEST_F(MainLoopTest, TheLoopEndsOnResetAndOnANextGame) {
  GAMESTATE.want.resetgame = -1;
  EXPECT_FALSE(MAIN_LOOP_TICK());
  GAMESTATE.want.resetgame = 0;
  GAMESTATE.want.rungame = "/games/next.rpg";
  EXPECT_FALSE(MAIN_LOOP_TICK());
  GAMESTATE.want.rungame.clear();
  EXPECT_TRUE(MAIN_LOOP_TICK());
}

}  // namespace

namespace {

TEST_F(GameShellTest, GameOverQuitsOnlyWhenNeitherTitleNorLoadMenuWouldShow) {
  fs::create_directory("saves");
  save_run.savedir = fs::absolute("saves").string();
  // A title screen settles it: the second case asks to quit with no saves and still doesn't. With
  // the title skipped, an unskipped load menu keeps the game going when there are saves, as with
  // three slots, but not with none. The last case has saves too, yet quits because a quit was
  // asked for.
  const struct {
    bool skip_title, skip_load;
    int32_t slots;
    bool asked_to_quit, quits;
  } cases[] = {
      {false, false, 0, false, false}, {false, true, 0, true, false}, {true, true, 3, false, true},
      {true, false, 0, false, true},   {true, false, 3, false, false}, {true, false, 3, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.skip_title << c.skip_load << " slots " << c.slots << " quit "
                                    << c.asked_to_quit);
    SETPREFBIT(11, c.skip_title);
    SETPREFBIT(12, c.skip_load);
    for (int32_t slot = 0; slot < 3; ++slot) {
      // Both branches are needed because the files stay between cases: three saves written for one
      // case would otherwise count in the next with 0.
      if (slot < c.slots) write_file_bytes(SAVE_SLOT_FILE(slot), reload_lump(Tree{"rsav", {Tree{"ver", 6}}}));
      else fs::remove(SAVE_SLOT_FILE(slot));
    }
    GAMESTATE.want.quit = c.asked_to_quit ? -1 : 0;
    EXPECT_EQ(GAME_OVER_QUITS(), c.quits);
  }
}

}  // namespace

// ---- The value display

// The built-in font, so that different texts draw different pixels.
class ValueDisplayTest : public testing::Test {
 protected:
  void SetUp() override {
    VPAGES_INIT();
    std::vector<int32_t> font;
    GETDEFAULTFONT(font);
    SETFONT(font);
    gamedata_run.uilook[uiText] = 15;
  }
  // The page as map mode drew it before it kept a layout: measured, then
  // WRAPPRINT of the whole text.
  static std::vector<uint8_t> drawn_whole(const std::string& text, int32_t page) {
    CLEARPAGE(page, 0);
    const int32_t wide = VPAGE_FRAME(page)->w;
    // Puts the text's bottom on the page's bottom. A text taller than the page gets a negative y,
    // which leaves just its end in view.
    WRAPPRINT(text, 0, VPAGE_FRAME(page)->h - TEXTSIZE(text, wide).y, 15, page, wide);
    return pixels(page);
  }
  static std::vector<uint8_t> drawn_kept(const std::string& text, int32_t page) {
    GAMESTATE.shown_string = text;
    CLEARPAGE(page, 0);
    draw_value_display(page);
    return pixels(page);
  }
  // Copied row by row because pitch, the distance between rows in memory, may exceed the width,
  // and comparing padding would give false differences.
  static std::vector<uint8_t> pixels(int32_t page) {
    const Frame* fr = VPAGE_FRAME(page);
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < fr->h; ++y) out.insert(out.end(), fr->image + y * fr->pitch, fr->image + y * fr->pitch + fr->w);
    return out;
  }
};

TEST_F(ValueDisplayTest, DrawsWhatTheWholeTextDrewAndFollowsItsChanges) {
  std::string words;
  // Makes words of 1 to 9 letters, running a, bb, ccc and so on, so lines break at uneven places;
  // the loop ends once 40000 characters are reached.
  for (int i = 0; words.size() < 40000; ++i) words += std::string(1 + i % 9, static_cast<char>('a' + i % 26)) + ' ';
  const std::vector<std::string> texts = {
      "-12",
      "Gold: ${K4}250${K-1}\nand a second line",
      "${F1}edged${F-1} then a line long enough to be wrapped at the page's width once or twice",
      words,                   // far taller than the page: only its end shows
      words.substr(0, 39999) + "!",  // the same length, one byte changed
      "-12",
  };
  const std::vector<uint8_t> blank(320 * 200, 0);
  std::vector<uint8_t> before;
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    const std::vector<uint8_t> want = drawn_whole(text, 1);
    ASSERT_NE(want, blank);
    EXPECT_TRUE(drawn_kept(text, 0) == want);
    EXPECT_TRUE(shell_game.value_display.layout.made && shell_game.value_display.layout.drawable);
    EXPECT_TRUE(drawn_kept(text, 0) == want) << "drawn again from the kept layout";
    // Neighbouring texts must look different, or a kept layout left over from the previous text
    // would pass unnoticed.
    EXPECT_FALSE(want == before);
    before = want;
  }
  // Another page width lays it out again.
  const int32_t page = ALLOCATEPAGE(200, 120, 8);
  const std::string text = texts[2];
  const std::vector<uint8_t> want = drawn_whole(text, page);
  EXPECT_TRUE(drawn_kept(text, page) == want);
  EXPECT_EQ(shell_game.value_display.layout.wide, 200);
  FREEPAGE(page);
}
