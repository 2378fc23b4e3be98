// Runs the real tarnwick binary on small built games: start-up, the title
// screen, a new game, ticks of the main loop and the exit, driven by recorded
// input, with what it logged and left behind.
#include "e2e/e2eutil.h"
#include "input/keys.h"
#include "support/gamebuilder.h"
#include "support/gamedatalumps.h"
#include "support/shellgames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using e2e::read_text;
using e2e::RunResult;

class ShellTest : public e2e::TarnwickRunTest {
 protected:
  // Waits out a few ticks, presses Enter on the title screen, then runs
  // ticks of the new game until the recording ends.
  void write_title_then_new_game_keys() {
    std::vector<TwkkeysTick> ticks;
    for (int32_t t = 0; t < 30; ++t) ticks.push_back({t, 55});
    ticks[5].keys = {{SC_ENTER, 7}, {SC_ANY_ENTER, 7}};
    ticks[6].keys = {{SC_ENTER, 0}, {SC_ANY_ENTER, 0}};
    write_file(folder_ / "keys.twkkeys", twkkeys_lump(ticks));
  }

  void expect_clean_exit(const RunResult& result) {
    EXPECT_EQ(result.status, 0) << result.err << "\n" << log();
    const std::string text = log();
    for (const char* line : {"Starting TARNWICK Game", "Autotesting mode enabled!",
                             "Play begins on map ", "Cleaning up and terminating 0",
                             "Deleting tmpdir", "End."}) {
      EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    EXPECT_TRUE(run_folders().empty()) << "the run folder was left behind";
    EXPECT_EQ(text.find("(BUG)"), std::string::npos) << text;
  }

  // Presses and releases each key in turn, a few ticks apart.
  void write_key_taps(const std::vector<uint8_t>& scancodes) {
    std::vector<TwkkeysTick> ticks;
    for (int32_t t = 0; t < 6 * static_cast<int32_t>(scancodes.size()) + 6; ++t) ticks.push_back({t, 55});
    for (size_t i = 0; i < scancodes.size(); ++i) {
      ticks[6 * i + 3].keys = {{scancodes[i], 7}};
      ticks[6 * i + 4].keys = {{scancodes[i], 0}};
    }
    write_file(folder_ / "keys.twkkeys", twkkeys_lump(ticks));
  }
};

TEST_F(ShellTest, RpgRunsTitleNewGameAndTicksThenQuitsCleanly) {
  ASSERT_EQ(shell_test_game("demo").write_rpg((folder_ / "demo.rpg").string()), "");
  write_title_then_new_game_keys();
  RunResult result = run({"-autotest", "-replayinput", "keys.twkkeys", "demo.rpg"}, [&] { return replay_ended(); });
  expect_clean_exit(result);
  const std::string text = log();
  if (getenv("TW_SHOW_LOG")) std::fputs(text.c_str(), stderr);
  EXPECT_NE(text.find("Loading " + (folder_ / "demo.rpg").string()), std::string::npos) << text;
  EXPECT_NE(text.find("Name: Shell test"), std::string::npos) << text;
  EXPECT_EQ(text.find("genVersion ="), std::string::npos) << "no newer-data warning for version 21";
}

TEST_F(ShellTest, RpgdirIsCopiedAndPlayedThenLeftUntouched) {
  const fs::path game = folder_ / "demo.rpgdir";
  const GameBuilder built = shell_test_game("demo");
  ASSERT_EQ(built.write_rpgdir(game.string()), "");
  write_title_then_new_game_keys();
  RunResult result = run({"-autotest", "-replayinput", "keys.twkkeys", game.string()}, [&] { return replay_ended(); });
  expect_clean_exit(result);
  EXPECT_NE(log().find("Loading " + game.string()), std::string::npos);
  // Played from the working copy: the folder game keeps exactly its own lumps.
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(game)) files.push_back(entry.path().filename());
  std::vector<std::string> lumps = built.lump_names();
  std::sort(files.begin(), files.end());
  std::sort(lumps.begin(), lumps.end());
  EXPECT_EQ(files, lumps);
}

TEST_F(ShellTest, GameNewerThanThePlayerIsWarnedAboutAndStillPlayed) {
  ASSERT_EQ(shell_test_game("newer", {.version = 22, .gen = {}}).write_rpg((folder_ / "newer.rpg").string()), "");
  // Space closes the "Unsupported RPG File" screen, then Enter on the title.
  std::vector<TwkkeysTick> ticks;
  for (int32_t t = 0; t < 70; ++t) ticks.push_back({t, 55});
  ticks[20].keys = {{SC_SPACE, 7}};
  ticks[21].keys = {{SC_SPACE, 0}};
  ticks[40].keys = {{SC_ENTER, 7}, {SC_ANY_ENTER, 7}};
  ticks[41].keys = {{SC_ENTER, 0}, {SC_ANY_ENTER, 0}};
  write_file(folder_ / "keys.twkkeys", twkkeys_lump(ticks));
  RunResult result = run({"-autotest", "-replayinput", "keys.twkkeys", "newer.rpg"}, [&] { return replay_ended(); });
  expect_clean_exit(result);
  EXPECT_NE(log().find("genVersion = 22"), std::string::npos) << log();
  EXPECT_NE(log().find("Unsupported RPG file!"), std::string::npos) << log();
}

TEST_F(ShellTest, WithoutAGameTheBrowserOpensAndCancellingItEndsTheProgram) {
  ASSERT_EQ(shell_test_game("demo").write_rpg((folder_ / "demo.rpg").string()), "");
  write_key_taps({SC_ESC});
  RunResult result = run({"-autotest", "-replayinput", "keys.twkkeys"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(log().find("Loading "), std::string::npos) << "no game was loaded";
  EXPECT_TRUE(run_folders().empty());
}

// A game path that names nothing says so on a line of its own; a file that
// is there but is no game is only ignored.
// Closing the window (SIGTERM, which SDL turns into a quit request) while a
// fatal error's screen waits for its key still ends the run as the error it is.
TEST_F(ShellTest, QuittingFromAFatalErrorScreenExitsWithAnError) {
  write_file(folder_ / "notagame.rpg", std::string(64, 'x'));
  const RunResult result = run({"notagame.rpg"}, [&] { return log().find("FATAL: ") != std::string::npos; });
  EXPECT_EQ(result.status, 1) << result.err << "\n" << log();
}

TEST_F(ShellTest, MissingGameFileIsAnErrorWithNonZeroStatus) {
  write_file(folder_ / "notes.txt", "not a game");
  struct Case {
    std::string arg;
    bool missing;
  };
  for (const Case& c : {Case{"nothere.rpg", true}, Case{"games/nothere", true}, Case{"notes.txt", false}}) {
    SCOPED_TRACE(c.arg);
    // A key answers the shown report; then the file browser opens and is cancelled.
    write_key_taps({SC_ENTER, SC_ESC});
    RunResult result = run({"-autotest", "-replayinput", "keys.twkkeys", c.arg});
    EXPECT_NE(result.status, 0);
    const std::string ignored = "Unrecognised commandline argument " + c.arg + " ignored\n";
    const std::string missing = "There is no file or folder named " + c.arg + "\n";
    EXPECT_NE(result.err.find(c.missing ? ignored + missing : ignored), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("There is no file"), c.missing ? result.err.find(missing) : std::string::npos)
        << result.err;
    EXPECT_EQ(e2e::lines_with(log(), "There is no file or folder named ").size(), c.missing ? 1u : 0u) << log();
    EXPECT_TRUE(run_folders().empty());
  }
}

// The archinym names files in the run's folder: one that climbs out of it
// must neither load nor delete what it points at.
TEST_F(ShellTest, ArchinymThatLeavesTheRunFolderIsNotAGameAndTouchesNothingOutside) {
  GameBuilder game = shell_test_game("demo");
  // The run folder is tmp/tarnwick<...>/: this names outside/victim.gen in folder_.
  game.add_lump("archinym.lmp", archinym_lump("../../outside/victim", "tarnwick test"));
  ASSERT_EQ(game.write_rpg((folder_ / "evil.rpg").string()), "");
  fs::create_directories(folder_ / "outside");
  const std::string victim = gen_lump({{95, 21}});
  write_file(folder_ / "outside" / "victim.gen", victim);
  write_key_taps({SC_ENTER, SC_ENTER});  // answers an error screen
  RunResult result = run({"-autotest", "-replayinput", "keys.twkkeys", "evil.rpg"});
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.err.find("evil.rpg doesn't appear to be a TARNWICK game: its archinym is not a plain file name"),
            std::string::npos)
      << result.err;
  EXPECT_TRUE(read_text(folder_ / "outside" / "victim.gen") == victim) << "the file outside was changed or deleted";
  EXPECT_EQ(log().find("Name: Shell test"), std::string::npos) << "nothing of the game was loaded";
  EXPECT_TRUE(run_folders().empty());
}

TEST_F(ShellTest, SecondRunGetsItsOwnFolderWhileTheFirstsStillExists) {
  ASSERT_EQ(shell_test_game("demo").write_rpg((folder_ / "demo.rpg").string()), "");
  // A folder left by a run that is still going (or died): never reused or removed.
  const fs::path other = folder_ / "tmp" / "tarnwick20260101000000.1.tmp";
  fs::create_directories(other / "playing.tmp");
  write_file(other / "playing.tmp" / "keep.txt", "x");
  write_title_then_new_game_keys();
  RunResult result = run({"-autotest", "-replayinput", "keys.twkkeys", "demo.rpg"}, [&] { return replay_ended(); });
  EXPECT_EQ(result.status, 0) << log();
  EXPECT_EQ(read_text(other / "playing.tmp" / "keep.txt"), "x");
  EXPECT_EQ(run_folders(), (std::vector<std::string>{other.filename().string()}));
}

TEST_F(ShellTest, CancelOnTheTitleScreenEndsTheProgram) {
  ASSERT_EQ(shell_test_game("demo").write_rpg((folder_ / "demo.rpg").string()), "");
  std::vector<TwkkeysTick> ticks;
  for (int32_t t = 0; t < 10; ++t) ticks.push_back({t, 55});
  ticks[5].keys = {{SC_ESC, 7}};
  write_file(folder_ / "keys.twkkeys", twkkeys_lump(ticks));
  RunResult result = run({"-autotest", "-replayinput", "keys.twkkeys", "demo.rpg"});  // no close request
  EXPECT_EQ(result.status, 0) << log();
  const std::string text = log();
  EXPECT_NE(text.find("...Quit the game.\r\n\r\n"), std::string::npos) << "a blank line follows\n" << text;
  EXPECT_EQ(text.find("Play begins on map "), std::string::npos) << "no new game was played";
  EXPECT_TRUE(run_folders().empty());
}

TEST_F(ShellTest, WindowClosedOnTheTitleScreenEndsTheProgramCleanly) {
  ASSERT_EQ(shell_test_game("demo").write_rpg((folder_ / "demo.rpg").string()), "");
  // Closed once the game is loaded, before its title screen reads input.
  RunResult result = run({"demo.rpg"}, [&] { return log().find("Name: Shell test") != std::string::npos; });
  EXPECT_EQ(result.status, 0) << log();
  const std::string text = log();
  EXPECT_NE(text.find("End."), std::string::npos) << text;
  EXPECT_EQ(text.find("(BUG)"), std::string::npos) << text;
  EXPECT_TRUE(run_folders().empty());
}

TEST_F(ShellTest, GameNameKeepsItsSpacesAndTheLogStaysInTheFolderGiven) {
  ASSERT_EQ(shell_test_game("demo").write_rpg((folder_ / "My Game.rpg").string()), "");
  fs::create_directory(folder_ / "logs");
  write_title_then_new_game_keys();
  const fs::path logfile = folder_ / "logs" / "g_debug.txt";
  RunResult result = run({"-log", "logs", "-autotest", "-replayinput", "keys.twkkeys", "My Game.rpg"},
                         [&] { return read_text(logfile).find("The end of the playback file") != std::string::npos; });
  EXPECT_EQ(result.status, 0) << read_text(logfile);
  EXPECT_TRUE(fs::is_directory(folder_ / "config" / "TARNWICK" / "My Game"));
  EXPECT_NE(read_text(logfile).find("Loading " + (folder_ / "My Game.rpg").string()), std::string::npos);
  EXPECT_FALSE(fs::exists(folder_ / "g_debug.txt"));
}

TEST_F(ShellTest, SlaveWithoutAChannelEndsWithNonZeroStatus) {
  ASSERT_EQ(shell_test_game("demo").write_rpg((folder_ / "demo.rpg").string()), "");
  RunResult result = run({"-slave", (folder_ / "no-such-channel").string(), "demo.rpg"});
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.err.find("Failed to open channel"), std::string::npos) << result.err;
  EXPECT_TRUE(run_folders().empty());
}

}  // namespace
