#include "util/startup.h"

#include "os/debug.h"
#include "util/util.h"

#include "support/testutil.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Works in a folder of its own; leaves the exit-hook slot, the debug module
// and its hooks as it found them.
class StartupTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_slot_ = exit_hook_slot();
    reset_debug_state();
  }
  void TearDown() override {
    remove_exit_hook();
    set_exit_hook_slot(saved_slot_);
    reset_debug_state();
  }

  DebugHooksGuard hooks_guard_;
  CaseFolder folder_;
  ExitHook saved_slot_ = nullptr;
};

// A hook that was in the slot before ours; each call adds a line to a file.
void previous_hook() {
  std::FILE* f = std::fopen("previous_hook_calls.txt", "a");
  std::fputs("called\n", f);
  std::fclose(f);
}

TEST_F(StartupTest, RuntimeErrorMessage) {
  struct Case {
    int errnum, line;
    const char* module;
    const char* procedure;
    const char* text;
  };
  const Case cases[] = {
      {6, 120, "util", "READBIT",
       "Aborting due to runtime error 6 (out of bounds array access) at line 120 of util::READBIT()"},
      {0, 0, "util", "LOWLEVEL_INIT", "Aborting due to runtime error 0 () in util::LOWLEVEL_INIT()"},
      {18, 5, nullptr, nullptr, "Aborting due to runtime error 18 at line 5"},
      {-1, 0, nullptr, nullptr, "Aborting due to runtime error -1"},
      {17, 0, nullptr, "IGNORED", "Aborting due to runtime error 17 (end of file)"},
      {9, 0, nullptr, nullptr, "Aborting due to runtime error 9 (\"interrupted\" signal)"},
      {7, 0, "util", nullptr, "Aborting due to runtime error 7 (null pointer access) in util()"},
      {7, 3, "util", nullptr, "Aborting due to runtime error 7 (null pointer access) at line 3 of util()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_STREQ(runtime_error_message(c.errnum, c.line, c.module, c.procedure), c.text);
  }
}

TEST_F(StartupTest, RuntimeErrorMessageStopsAtItsBuffer) {
  std::string module(2000, 'm');
  const char* text = runtime_error_message(1, 2, module.c_str(), "P");
  std::string expected = "Aborting due to runtime error 1 (illegal function call) at line 2 of " + module;
  EXPECT_EQ(std::strlen(text), 1023u);
  EXPECT_EQ(std::string(text), expected.substr(0, 1023));
}

TEST_F(StartupTest, StartTimeIsTakenBeforeMain) {
  EXPECT_GT(program_start_time, 0);
  EXPECT_LE(program_start_time, TIMER());
}

TEST_F(StartupTest, FileKindNames) {
  const char* expected[] = {"nonexistent", "a file", "a directory", "a special file", "unreadable"};
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(file_kind_names[i], expected[i]);
}

TEST_F(StartupTest, LowlevelInitSetsExenameAndKeepsNumbersInCLocale) {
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

TEST_F(StartupTest, LocaleFailureIsReportedAndStartUpGoesOn) {
  struct Case {
    const char* lc_all;
    bool reported;
  };
  const char* saved = std::getenv("LC_ALL");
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
  std::setlocale(LC_ALL, "C");
}

TEST_F(StartupTest, InstallingTwiceKeepsTheFirstPreviousHook) {
  set_exit_hook_slot(&previous_hook);
  EXPECT_TRUE(install_exit_hook());
  EXPECT_TRUE(install_exit_hook());
  EXPECT_EQ(exit_hook_slot(), &runtime_exit_hook);
  EXPECT_EQ(get_previous_exit_hook(), &previous_hook);
  remove_exit_hook();
  EXPECT_EQ(exit_hook_slot(), &previous_hook);
  EXPECT_EQ(get_previous_exit_hook(), nullptr);
  // Removing when the slot holds another hook leaves it alone.
  remove_exit_hook();
  EXPECT_EQ(exit_hook_slot(), &previous_hook);
}

TEST_F(StartupTest, OrdinaryExitCallsThePreviousHookOnce) {
  EXPECT_EXIT(
      {
        set_exit_hook_slot(&previous_hook);
        install_exit_hook();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_file_bytes("previous_hook_calls.txt"), "called\n");
  fs::remove("previous_hook_calls.txt");
}

TEST_F(StartupTest, RuntimeErrorBecomesFatalBugThroughTheExitHook) {
  EXPECT_EXIT(
      {
        set_exit_hook_slot(&previous_hook);
        install_exit_hook();
        raise_runtime_error(6, 120, "util", "READBIT");
      },
      testing::ExitedWithCode(1),
      "^\\(BUG\\) FATAL: \nAborting due to runtime error 6 \\(out of bounds array access\\) at line 120 of "
      "util::READBIT\\(\\)\n\n\n$");
  EXPECT_FALSE(fs::exists("previous_hook_calls.txt"));  // not chained after an error
  EXPECT_TRUE(fs::exists("g_debug.txt"));
  fs::remove("g_debug.txt");
}

TEST_F(StartupTest, RuntimeErrorWithoutHookPrintsAndExitsWithItsNumber) {
  EXPECT_EXIT(
      {
        set_exit_hook_slot(nullptr);
        raise_runtime_error(7, 0, "array", "V_AT");
      },
      testing::ExitedWithCode(7),
      "^\nAborting due to runtime error 7 \\(null pointer access\\) in array::V_AT\\(\\)\n\n$");
  EXPECT_FALSE(fs::exists("g_debug.txt"));  // FATALBUG was not involved
}

TEST_F(StartupTest, ClassicHandlerReportsTheShortMessage) {
  EXPECT_EXIT(
      {
        SETUP_CLASSIC_ERROR_HANDLER();
        raise_runtime_error(7, 0, "util", nullptr);
      },
      testing::ExitedWithCode(1),
      "^\\(BUG\\) FATAL: Aborting due to runtime error 7 \\(null pointer access\\) in util\\(\\)\n$");
}

void exit_with_another_runtime_error(bool, int) { raise_runtime_error(3, 0, "util", "EXITPROGRAM"); }

TEST_F(StartupTest, ClassicHandlerEndsAtOnceOnASecondError) {
  debug_hooks.EXITPROGRAM = &exit_with_another_runtime_error;
  EXPECT_EXIT(
      {
        SETUP_CLASSIC_ERROR_HANDLER();
        raise_runtime_error(6, 1, "util", "FIRST");
      },
      testing::ExitedWithCode(99), "FATAL: Aborting due to runtime error 6");
}

TEST_F(StartupTest, RemovedClassicHandlerLeavesErrorsToTheExitHook) {
  EXPECT_EXIT(
      {
        SETUP_CLASSIC_ERROR_HANDLER();
        REMOVE_CLASSIC_ERROR_HANDLER();
        install_exit_hook();
        raise_runtime_error(4, 0, nullptr, nullptr);
      },
      testing::ExitedWithCode(1),
      "^\\(BUG\\) FATAL: \nAborting due to runtime error 4 \\(out of memory\\)\n\n\n$");
}

}  // namespace
