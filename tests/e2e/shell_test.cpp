// Runs the real tarnwick binary on small built games: start-up, the title
// screen, a new game, ticks of the main loop and the exit, driven by recorded
// input, with what it logged and left behind.
#include "input/keys.h"
#include "support/gamebuilder.h"
#include "support/shellgames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct RunResult {
  int status = -1;  // exit status; -1 when it didn't exit by itself
  std::string err;  // standard error
};

class ShellTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::current_path() / "run";
    fs::create_directories(folder_ / "tmp");
    fs::create_directories(folder_ / "config");
  }

  // The game's log (the shell restarts it beside the game).
  std::string log() const { return read_text(folder_ / "g_debug.txt"); }

  // Runs tarnwick in folder_ with its own temporary and settings folders.
  // When stop_when answers true (polled), the program is asked to close
  // (SIGTERM, which the backend turns into a window-close request).
  RunResult run(const std::vector<std::string>& args, const std::function<bool()>& stop_when = {}) {
    const fs::path errfile = folder_ / "stderr.txt";
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(folder_.c_str()) != 0) _exit(127);
      setenv("TMPDIR", (folder_ / "tmp").c_str(), 1);
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);  // CTest's environment carries only its first variable
      setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
      FILE* err = std::fopen(errfile.c_str(), "w");
      if (err) dup2(fileno(err), STDERR_FILENO);
      FILE* devnull = std::fopen("/dev/null", "r+");
      if (devnull) {
        dup2(fileno(devnull), STDIN_FILENO);
        dup2(fileno(devnull), STDOUT_FILENO);
      }
      std::vector<char*> argv{const_cast<char*>(TARNWICK_BINARY)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(TARNWICK_BINARY, argv.data());
      _exit(127);
    }
    RunResult result;
    bool asked = false;
    int wstatus = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      if (waitpid(pid, &wstatus, WNOHANG) == pid) break;
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &wstatus, 0);
        ADD_FAILURE() << "tarnwick did not end; its log:\n" << log();
        return result;
      }
      if (!asked && stop_when && stop_when()) {
        kill(pid, SIGTERM);
        asked = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    result.err = read_text(errfile);
    return result;
  }

  // Waits out a few ticks, presses Enter on the title screen, then runs
  // ticks of the new game until the recording ends.
  void write_title_then_new_game_keys() {
    std::vector<TwkkeysTick> ticks;
    for (int32_t t = 0; t < 30; ++t) ticks.push_back({t, 55});
    ticks[5].keys = {{SC_ENTER, 7}, {SC_ANY_ENTER, 7}};
    ticks[6].keys = {{SC_ENTER, 0}, {SC_ANY_ENTER, 0}};
    write_file(folder_ / "keys.twkkeys", twkkeys_lump(ticks));
  }

  bool replay_ended() const { return log().find("The end of the playback file was reached.") != std::string::npos; }

  static void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }

  // Run folders the program left in its temporary folder.
  std::vector<std::string> run_folders() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_ / "tmp")) {
      const std::string name = entry.path().filename();
      if (name.starts_with("tarnwick")) found.push_back(name);
    }
    return found;
  }

  void expect_clean_exit(const RunResult& result) {
    EXPECT_EQ(result.status, 0) << result.err << "\n" << log();
    const std::string text = log();
    for (const char* line : {"Starting TARNWICK Game", "Autotesting mode enabled!",
                             "PREPARE_MAP: map mode isn't built yet", "Cleaning up and terminating 0",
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

  fs::path folder_;
};

TEST_F(ShellTest, RpgRunsTitleNewGameAndTicksThenQuitsCleanly) {
  ASSERT_EQ(shell_game("demo").write_rpg((folder_ / "demo.rpg").string()), "");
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
  const GameBuilder built = shell_game("demo");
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
  ASSERT_EQ(shell_game("newer", {.version = 22, .gen = {}}).write_rpg((folder_ / "newer.rpg").string()), "");
  write_title_then_new_game_keys();
  RunResult result = run({"-autotest", "-replayinput", "keys.twkkeys", "newer.rpg"}, [&] { return replay_ended(); });
  expect_clean_exit(result);
  EXPECT_NE(log().find("genVersion = 22"), std::string::npos) << log();
}

TEST_F(ShellTest, WithoutAGameTheBrowserOpensAndCancellingItEndsTheProgram) {
  ASSERT_EQ(shell_game("demo").write_rpg((folder_ / "demo.rpg").string()), "");
  write_key_taps({SC_ESC});
  RunResult result = run({"-autotest", "-replayinput", "keys.twkkeys"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(log().find("Loading "), std::string::npos) << "no game was loaded";
  EXPECT_TRUE(run_folders().empty());
}

TEST_F(ShellTest, MissingGameFileIsAnErrorWithNonZeroStatus) {
  // A key answers the shown report; then the file browser opens and is cancelled.
  write_key_taps({SC_ENTER, SC_ESC});
  RunResult result = run({"-autotest", "-replayinput", "keys.twkkeys", "nothere.rpg"});
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.err.find("Unrecognised commandline argument nothere.rpg ignored"), std::string::npos) << result.err;
  EXPECT_TRUE(run_folders().empty());
}

TEST_F(ShellTest, SecondRunGetsItsOwnFolderWhileTheFirstsStillExists) {
  ASSERT_EQ(shell_game("demo").write_rpg((folder_ / "demo.rpg").string()), "");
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
  ASSERT_EQ(shell_game("demo").write_rpg((folder_ / "demo.rpg").string()), "");
  std::vector<TwkkeysTick> ticks;
  for (int32_t t = 0; t < 10; ++t) ticks.push_back({t, 55});
  ticks[5].keys = {{SC_ESC, 7}};
  write_file(folder_ / "keys.twkkeys", twkkeys_lump(ticks));
  RunResult result = run({"-autotest", "-replayinput", "keys.twkkeys", "demo.rpg"});  // no close request
  EXPECT_EQ(result.status, 0) << log();
  const std::string text = log();
  EXPECT_NE(text.find("...Quit the game."), std::string::npos) << text;
  EXPECT_EQ(text.find("PREPARE_MAP"), std::string::npos) << "no new game was started";
  EXPECT_TRUE(run_folders().empty());
}

TEST_F(ShellTest, WindowClosedOnTheTitleScreenEndsTheProgramCleanly) {
  ASSERT_EQ(shell_game("demo").write_rpg((folder_ / "demo.rpg").string()), "");
  RunResult result = run({"demo.rpg"}, [&] { return log().find("RESET_VEHICLE") != std::string::npos; });
  EXPECT_EQ(result.status, 0) << log();
  const std::string text = log();
  EXPECT_NE(text.find("End."), std::string::npos) << text;
  EXPECT_EQ(text.find("(BUG)"), std::string::npos) << text;
  EXPECT_TRUE(run_folders().empty());
}

TEST_F(ShellTest, GameNameKeepsItsSpacesAndTheLogStaysInTheFolderGiven) {
  ASSERT_EQ(shell_game("demo").write_rpg((folder_ / "My Game.rpg").string()), "");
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
  ASSERT_EQ(shell_game("demo").write_rpg((folder_ / "demo.rpg").string()), "");
  RunResult result = run({"-slave", (folder_ / "no-such-channel").string(), "demo.rpg"});
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.err.find("Failed to open channel"), std::string::npos) << result.err;
  EXPECT_TRUE(run_folders().empty());
}

}  // namespace
