// Running the real tarnwick binary from the end-to-end tests: a fixture with
// its own start, temporary and settings folders, the run itself (stopped by a
// window-close request when asked), and what the run left behind.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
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
  // When stop_when answers true (polled), the program is asked to close
  // (SIGTERM, which the backend turns into a window-close request).
  RunResult run(const std::vector<std::string>& args, const std::function<bool()>& stop_when = {}) {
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
        kill(pid, SIGTERM);
        asked = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    result.err = read_text(errfile);
    return result;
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
