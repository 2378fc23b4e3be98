// Running the real tarnwick binary from the end-to-end tests: a fixture with
// its own start, temporary and settings folders, the run itself (stopped by a
// window-close request when asked), and what the run left behind.
#pragma once

#include "input/keys.h"
#include "support/gamebuilder.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

inline std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of a log (which ends them with CR LF) holding part.
inline std::vector<std::string> lines_with(const std::string& text, const std::string& part) {
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.ends_with('\r')) line.pop_back();
    if (line.find(part) != std::string::npos) found.push_back(line);
  }
  return found;
}

// A key held from tick `from` to tick `to`: down on the first, up after the last.
struct Hold {
  uint8_t scancode;
  int32_t from, to;
};

// count ticks of 55 ms with no input.
inline std::vector<TwkkeysTick> blank_ticks(int32_t count) {
  std::vector<TwkkeysTick> ticks;
  for (int32_t t = 0; t < count; ++t) ticks.push_back({t, 55});
  return ticks;
}

// A key down at tick t and up at the next.
inline void tap(std::vector<TwkkeysTick>& ticks, int32_t t, uint8_t scancode) {
  ticks[static_cast<size_t>(t)].keys.push_back({scancode, 7});
  ticks[static_cast<size_t>(t) + 1].keys.push_back({scancode, 0});
}

// A recording of `ticks` ticks of 55 ms: Enter on the title page at tick 10
// (a new game), then the keys held as given, with the random seed given.
inline std::string new_game_recording(int32_t ticks, const std::vector<Hold>& holds, double seed = 0.0) {
  std::vector<TwkkeysTick> out;
  for (int32_t t = 0; t < ticks; ++t) out.push_back({t, 55});
  out[10].keys = {{SC_ENTER, 7}, {SC_ANY_ENTER, 7}};
  out[11].keys = {{SC_ENTER, 0}, {SC_ANY_ENTER, 0}};
  for (const Hold& h : holds) {
    out[h.from].keys.push_back({h.scancode, 7});
    for (int32_t t = h.from + 1; t <= h.to; ++t) out[t].keys.push_back({h.scancode, 1});
    out[h.to + 1].keys.push_back({h.scancode, 0});
  }
  return twkkeys_lump(out, seed);
}

struct RunResult {
  int status = -1;  // exit status; -1 when it didn't exit by itself
  std::string err;  // standard error
};

class TarnwickRunTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::current_path() / "run";
    fs::remove_all(folder_);  // what an earlier test of this process left
    fs::create_directories(folder_ / "tmp");
    fs::create_directories(folder_ / "config");
  }

  // The game's log (the shell restarts it beside the game).
  std::string log() const { return read_text(folder_ / "g_debug.txt"); }

  // Runs tarnwick in folder_ with its own temporary and settings folders.
  // When stop_when answers true (polled), the program is sent stop_signal
  // (SIGTERM by default, which the backend turns into a window-close request).
  RunResult run(const std::vector<std::string>& args, const std::function<bool()>& stop_when = {},
                int stop_signal = SIGTERM) {
    const fs::path errfile = folder_ / "stderr.txt";
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(folder_.c_str()) != 0) _exit(127);
      setenv("TMPDIR", (folder_ / "tmp").c_str(), 1);
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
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
        kill(pid, stop_signal);
        asked = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    result.err = read_text(errfile);
    return result;
  }

  // Plays game from the recording in a fresh run folder with a checkpoint
  // every `snap` ticks, and checks that it ended cleanly (status 0, no bug
  // reported). The log; TW_SHOW_LOG=1 prints it.
  std::string play(const GameBuilder& game, const std::string& recording, int32_t snap = 10) {
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "tmp");
    fs::create_directories(folder_ / "config");
    const fs::path path = folder_ / "game.rpg";
    EXPECT_EQ(game.write_rpg(path.string()), "");
    write_file(folder_ / "keys.twkkeys", recording);
    const RunResult result = run({"-autotest", "-autosnap", std::to_string(snap), "-replayinput", "keys.twkkeys",
                                  path.string()},
                                 [&] { return replay_ended(); });
    const std::string text = log();
    if (std::getenv("TW_SHOW_LOG")) std::fputs(text.c_str(), stderr);
    EXPECT_EQ(result.status, 0) << result.err << "\n" << text;
    EXPECT_EQ(lines_with(text, "(BUG)"), std::vector<std::string>{});
    return text;
  }

  // Checkpoint screenshot n of the last run.
  fs::path checkpoint(int32_t n) const {
    char name[32];
    std::snprintf(name, sizeof name, "checkpoint%05d.bmp", n);
    return folder_ / name;
  }
  std::string checkpoint_bytes(int32_t n) const { return read_text(checkpoint(n)); }
  // Compares checkpoint n with tests/e2e/golden/<golden_name>
  // (TW_UPDATE_GOLDEN=1 writes it instead).
  void expect_golden(int32_t n, const std::string& golden_name) const {
    ASSERT_TRUE(fs::exists(checkpoint(n))) << checkpoint(n);
    golden::expect_matches_golden(golden::read_picture(checkpoint(n)), checkpoint(n).string(), TW_GOLDEN_DIR,
                                  TW_E2E_ACTUAL_DIR, golden_name);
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

  fs::path folder_;
};

}  // namespace e2e
