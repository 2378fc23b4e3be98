// Test entry point: every test program runs in a fresh private temporary folder,
// removed again at exit, so no test reads or writes outside it or the repo,
// and opens no real window or sound device unless a test asks for one.
// Each test runs in an empty folder of its own below it, between two runs of
// the program's state reset, and the environment is put back after it, so a
// program run as one process gives each test the fresh state that a process
// of its own would.
#include "programreset.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

class FreshStateListener : public testing::EmptyTestEventListener {
 public:
  explicit FreshStateListener(fs::path base) : base_(std::move(base)) {
    for (char** e = environ; e && *e; ++e) environment_.emplace_back(*e);
  }

  void OnTestStart(const testing::TestInfo&) override {
    // Short: some tests check messages that quote paths inside it.
    folder_ = base_ / ("t" + std::to_string(++count_));
    std::error_code ec;
    fs::remove_all(folder_, ec);
    fs::create_directory(folder_, ec);
    if (ec || chdir(folder_.c_str()) != 0) {
      std::perror(("test_main: cannot enter " + folder_.string()).c_str());
      std::_Exit(2);
    }
    reset_program_state();
  }

  void OnTestEnd(const testing::TestInfo&) override {
    reset_program_state();
    restore_environment();
    std::error_code ec;
    if (chdir(base_.c_str()) == 0) fs::remove_all(folder_, ec);
  }

 private:
  void restore_environment() const {
    clearenv();
    for (const std::string& entry : environment_) {
      const size_t eq = entry.find('=');
      if (eq != std::string::npos) setenv(entry.substr(0, eq).c_str(), entry.c_str() + eq + 1, 1);
    }
  }

  fs::path base_;
  fs::path folder_;
  int count_ = 0;
  std::vector<std::string> environment_;  // "NAME=value" entries at program start
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Here rather than in CTest's ENVIRONMENT, whose list the test discovery
  // cuts to its first entry; a driver set outside is kept.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);

  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/twtest.XXXXXX";
  if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) {
    perror("test_main: cannot make a temporary folder");
    return 2;
  }
  testing::UnitTest::GetInstance()->listeners().Append(new FreshStateListener(pattern));
  int rc = RUN_ALL_TESTS();
  if (chdir("/") == 0) {
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
  }
  return rc;
}
