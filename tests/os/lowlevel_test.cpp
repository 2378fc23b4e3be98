/*
 * Checks what start-up leaves behind: the program name cut out of argv[0], the number format, the
 * exit hook, and a debug log that already takes reports. Each test calls LOWLEVEL_INIT itself,
 * directly or through start_as_prog, and that call changes process-wide state. The fixture
 * therefore saves the hook slot before each test and puts it back afterwards.
 */
#include "os/lowlevel.h"

#include "os/debug.h"
#include "util/startup.h"

#include "support/testutil.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Works in a folder of its own; leaves the exit-hook slot and the debug hooks
// as it found them.
class LowlevelTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_slot_ = exit_hook_slot();
  }
  void TearDown() override {
    // The hook goes first, and only then does the slot get its old value back.
    remove_exit_hook();
    set_exit_hook_slot(saved_slot_);
  }

  DebugHooksGuard hooks_guard_;
  CaseFolder folder_;
  ExitHook saved_slot_ = nullptr;
};

TEST_F(LowlevelTest, LowlevelInitSetsExenameAndKeepsNumbersInCLocale) {
  // Folders go at either kind of slash and the extension at the last dot, so "rpg.v2.exe" keeps
  // "rpg.v2". A leading dot starts no extension, and a trailing slash is ignored: "odd/dir.x/"
  // gives "dir".
  const char* cases[][2] = {
      {"/x/y/mygame.exe", "mygame"}, {"mygame", "mygame"},        {"C:\\games\\rpg.v2.exe", "rpg.v2"},
      {"./dir.d/prog", "prog"},      {"/opt/.hidden", ".hidden"},
      {"odd/dir.x/", "dir"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c[0]);
    char* argv[] = {const_cast<char*>(c[0]), nullptr};
    LOWLEVEL_INIT(1, argv);
    EXPECT_EQ(exename, c[1]);
  }
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  char number[16];
  std::snprintf(number, sizeof number, "%.1f", 2.5);
  EXPECT_STREQ(number, "2.5");
  EXPECT_EQ(exit_hook_slot(), &runtime_exit_hook);
}

TEST_F(LowlevelTest, LocaleFailureIsReportedAndStartUpGoesOn) {
  struct Case {
    const char* lc_all;
    bool reported;
  };
  const char* saved = std::getenv("LC_ALL");
  // Copied, because setenv below may invalidate the pointer getenv returned.
  std::string saved_value = saved ? saved : "";
  for (Case c : {Case{"C", false}, Case{"xx_NOWHERE.no-such-charset", true}}) {
    SCOPED_TRACE(c.lc_all);
    setenv("LC_ALL", c.lc_all, 1);
    ReportCapture capture;
    char name[] = "prog.bin";
    char* argv[] = {name, nullptr};
    LOWLEVEL_INIT(1, argv);
    if (c.reported) {
      ASSERT_EQ(capture.reports().size(), 1u);
      EXPECT_EQ(capture.reports()[0].level, errError);
      EXPECT_EQ(capture.reports()[0].message, "setlocale failed");
    } else {
      EXPECT_TRUE(capture.empty());
    }
    EXPECT_EQ(exename, "prog");
  }
  if (saved)
    setenv("LC_ALL", saved_value.c_str(), 1);
  else
    unsetenv("LC_ALL");
  // LOWLEVEL_INIT set the process's locale from LC_ALL, so later tests need it reset.
  std::setlocale(LC_ALL, "C");
}

void start_as_prog() {
  char name[] = "prog";
  char* argv[] = {name, nullptr};
  LOWLEVEL_INIT(1, argv);
}

TEST_F(LowlevelTest, ReportsReachTheDebugLogFromStartUp) {
  report_hooks = default_report_hooks;
  start_as_prog();
  debugc(errDebug, "logged after start-up");
  EXPECT_EQ(log_count("! logged after start-up"), 1);
}

TEST_F(LowlevelTest, RuntimeErrorEndsAsAFatalBugInTheLog) {
  // The statement runs in a child process, whose exit code and stderr are matched here. The parent
  // sees the log line only because the child writes to a file in the same folder.
  EXPECT_EXIT(
      {
        start_as_prog();
        raise_runtime_error(6, 120, "util", "READBIT");
      },
      testing::ExitedWithCode(1),
      "^\\(BUG\\) FATAL: \nAborting due to runtime error 6 \\(out of bounds array access\\) at line 120 of "
      "util::READBIT\\(\\)\n\n\n$");
  EXPECT_NE(log_text().find("(BUG) FATAL: "), std::string::npos);
  fs::remove("g_debug.txt");
}

}  // namespace
