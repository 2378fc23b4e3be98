/*
 * Checks how scripts look for another game and ask to switch to it, using a small tree of real
 * files. A test hands run() a path and a script body, and run() stores the path in string 1, adds
 * the script and plays its first step. The outcome is then read from script global 0, the reported
 * messages and GAMESTATE.want.rungame. Paths start from the folder holding source_game, not from
 * the current folder.
 */
#include "commands/rungame.h"

#include "commands/commandtest.h"
#include "os/workingdir.h"
#include "os/folders.h"
#include "script/fibrerig.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/plotstr.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace commandtest;
using namespace scriptasm;

constexpr int32_t kRungame = 620, kCheckgameexists = 627;

// games/here/Current.rpg is running; beside it and one folder up lie games,
// a file that is no game and a game spelled in another case. The current
// folder holds a game of its own that scripts must not reach by its bare name.
class RunGameTest : public fibrerig::FibreRigTest {
 protected:
  void SetUp() override {
    FibreRigTest::SetUp();
    INSTALL_SCRIPT_COMMANDS();
    write_file_bytes(tmpdir + "commands.bin",
                     commands_bin_lump({{kRungame, "rungame"}, {kCheckgameexists, "checkgameexists"}}));
    gamedata_game.gen[genDebugMode] = 1;
    reports.clear();
    scripterr_dialog_seam = [](const std::string& msg, int32_t level) { reports.push_back({level, msg}); };
    root = fs::absolute("games").string();
    fs::create_directories(root + "/here");
    fs::create_directories(root + "/Second.rpgdir");
    fs::create_directories(root + "/Sub/Deeper");
    write_file_bytes(root + "/here/Current.rpg", "game");
    write_file_bytes(root + "/here/Next.RPG", "game");
    write_file_bytes(root + "/Second.rpgdir/archinym.lmp", "second\n");
    write_file_bytes(root + "/Sub/Deeper/Third.rpg", "game");
    write_file_bytes(root + "/here/notes.txt", "not a game");
    fs::create_directories(root + "/here/Empty.rpgdir");  // no archinym.lmp
    write_file_bytes("Decoy.rpg", "game");
    source_game = root + "/here/Current.rpg";
  }
  // These globals outlive the fixture. If spawned_by_editor stayed true, rungame would be refused
  // in later tests too.
  void TearDown() override {
    scripterr_dialog_seam = nullptr;
    source_game.clear();
    state_run.spawned_by_editor = false;
    FibreRigTest::TearDown();
  }
  std::string root;
  // Counts up so that every run() in a test adds its script under a new id.
  int32_t next_id = 100;
  // Runs a new script's first step with the path in string 1.
  void run(const std::string& path, Node body) {
    state_play.plotstr[1].str = path;
    Script s;
    s.id = next_id++;
    s.root = std::move(body);
    fibrerig::add_script(s);
    TRIGGER_SCRIPT(s.id, 0, false, "test", "", script_play.script_queue, 0);
    // Plays one step only. A script that waits needs further run_step() calls from the test.
    fibrerig::run_step();
  }
};

TEST_F(RunGameTest, CheckgameexistsLooksBesideTheRunningGame) {
  struct Case {
    const char* path;
    int32_t exists;
  };
  // Paths start in games/here. "./../Sub/../here/Current.rpg" goes up to games, into Sub, back up
  // and into here, and so finds the running game itself.
  const Case cases[] = {
      {"Next.RPG", 1},
      {"next.rpg", 1},  // names match ignoring case
      {"NEXT.rpg", 1},
      {"../second.RPGDIR", 1},
      {"..\\Second.rpgdir", 1},
      {"../sub/DEEPER/third.RPG", 1},
      {"./../Sub/../here/Current.rpg", 1},
      {"notes.txt", 0},  // a file that is no game
      {"Empty.rpgdir", 0},
      {"Missing.rpg", 0},
      {"../Sub", 0},
      {"Decoy.rpg", 0},  // only in the current folder
      {"*.rpg", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The commands answer 0 or 1, so a -5 left in the global would mean that the script never
    // stored its answer.
    script_play.script_globals[0] = -5;
    run(c.path, do_(setvar(global(0), cmd(kCheckgameexists, 1))));
    EXPECT_EQ(script_play.script_globals[0], c.exists);
  }
  // An absolute path and an invalid string id answer 0.
  run(root + "/here/Next.RPG", do_(setvar(global(0), cmd(kCheckgameexists, 1))));
  EXPECT_EQ(script_play.script_globals[0], 0);
  run("Next.RPG", do_(setvar(global(0), cmd(kCheckgameexists, 100))));
  EXPECT_EQ(script_play.script_globals[0], 0);
  // The list is emptied in SetUp and not by run(), so this single entry also shows that missing
  // games and the absolute path were answered without a message.
  EXPECT_EQ(reports, (std::vector<Report>{{5, "checkgameexists: invalid string ID 100"}}));
}

// When the running game is itself a folder, paths start from its parent, games, and not from
// inside Second.rpgdir.
TEST_F(RunGameTest, AGameFolderIsTheFolderHoldingIt) {
  source_game = root + "/Second.rpgdir";
  run("here/next.rpg", do_(setvar(global(0), cmd(kCheckgameexists, 1))));
  EXPECT_EQ(script_play.script_globals[0], 1);
}

TEST_F(RunGameTest, RungameAsksForTheGameByItsRealPathAndWaits) {
  struct Case {
    const char* path;
    std::string target;
  };
  const Case cases[] = {
      {"next.rpg", "/here/Next.RPG"},
      {"../SECOND.rpgdir/", "/Second.rpgdir"},
      {"../sub/deeper/../Deeper/third.rpg", "/Sub/Deeper/Third.rpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The previous case leaves its script waiting, so the interpreter is reset before the next one
    // starts.
    RESETINTERPRETER();
    GAMESTATE.want.rungame.clear();
    // The 7 is a marker: it reaches global 0 only if the script gets past rungame.
    run(c.path, do_(cmd(kRungame, 1), setvar(global(0), 7)));
    // The request holds the names as they are spelled on disk, with ".." resolved and a trailing
    // slash dropped. The root is made canonical too, since a symbolic link in it would otherwise
    // spoil the comparison.
    EXPECT_EQ(GAMESTATE.want.rungame, fs::canonical(root).string() + c.target);
    fibrerig::run_step();
    fibrerig::run_step();
    EXPECT_GE(script_play.nowscript, 0) << "the script keeps waiting until the game ends";
    EXPECT_NE(script_play.script_globals[0], 7);
  }
  EXPECT_TRUE(reports.empty());
}

TEST_F(RunGameTest, RungameRefusalsAreReportedAndTheScriptGoesOn) {
  struct Case {
    std::string path;
    Report report;
  };
  // A file that exists but is no game is reported by its full resolved path, while the other
  // refusals repeat the path as the script gave it. "C:game.rpg" counts as absolute although no
  // slash follows the drive.
  const Case cases[] = {
      {"notes.txt", {6, "rungame: Not a valid game: " + fs::canonical(root).string() + "/here/notes.txt"}},
      {"Missing.rpg", {6, "rungame: Can't find Missing.rpg"}},
      {"Decoy.rpg", {6, "rungame: Can't find Decoy.rpg"}},
      {"/etc/passwd", {6, "rungame: Absolute path not allowed: /etc/passwd"}},
      {"C:game.rpg", {6, "rungame: Absolute path not allowed: C:game.rpg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    reports.clear();
    script_play.script_globals[0] = 0;
    // After a refusal the script must not wait, so the 7 arrives within the same step.
    run(c.path, do_(cmd(kRungame, 1), setvar(global(0), 7)));
    EXPECT_EQ(reports, (std::vector<Report>{c.report}));
    EXPECT_EQ(script_play.script_globals[0], 7);
    EXPECT_EQ(GAMESTATE.want.rungame, "");
  }
}

TEST_F(RunGameTest, UnderTheEditorRungameNeverSwitchesButCheckgameexistsAnswers) {
  state_run.spawned_by_editor = true;
  run("Next.RPG", do_(cmd(kRungame, 1), setvar(global(0), cmd(kCheckgameexists, 1))));
  EXPECT_EQ(GAMESTATE.want.rungame, "");
  EXPECT_EQ(script_play.script_globals[0], 1);
  EXPECT_EQ(reports, (std::vector<Report>{{5, "Sorry, you can't use rungame while Testing Game"}}));
}

}  // namespace
