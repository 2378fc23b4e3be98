/*
 * Checks how a run-time error is worded and how it ends the process, depending on whether the exit
 * hook, the classic handler or neither is in place. The exit hook occupies a single slot and
 * remembers the hook it replaced, which it calls on an ordinary exit but not after an error. Tests
 * that end the process run in a child, so they are judged by exit code, stderr and files left in
 * the test's folder. The fixture restores the slot and the report hooks after each test.
 */
#include "util/startup.h"

#include "util/report.h"
#include "util/util.h"

#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Works in a folder of its own with the report bridge's defaults (no debug
// log: a fatal bug is written to stderr and ends the process with 1); leaves
// the exit-hook slot and the bridge as it found them.
class StartupTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_slot_ = exit_hook_slot();
    report_hooks = default_report_hooks;
  }
  void TearDown() override {
    // Our hook comes out before the saved value goes back. In the other order, a saved slot that
    // already held runtime_exit_hook would be changed again by the removal.
    remove_exit_hook();
    set_exit_hook_slot(saved_slot_);
    report_hooks = saved_hooks_;
  }

  CaseFolder folder_;
  ExitHook saved_slot_ = nullptr;
  ReportHooks saved_hooks_ = report_hooks;
};

// A hook that was in the slot before ours; each call adds a line to a file.
void previous_hook() {
  // A file is used because the hook runs in a death test's child, whose memory the test cannot
  // see. Append mode gives one line per call, so a second call would show.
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
  // The buffer holds 1023 characters and the terminator; longer text is cut there, so the closing
  // "::P()" is lost.
  EXPECT_EQ(std::strlen(text), 1023u);
  EXPECT_EQ(std::string(text), expected.substr(0, 1023));
}

TEST_F(StartupTest, StartTimeIsTakenBeforeMain) {
  EXPECT_GT(program_start_time, 0);
  EXPECT_LE(program_start_time, TIMER());
}

TEST_F(StartupTest, FileKindNames) {
  // The position in this list is the number of the file kind, so the order matters as much as the
  // words.
  const char* expected[] = {"nonexistent", "a file", "a directory", "a special file", "unreadable"};
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(file_kind_names[i], expected[i]);
}

TEST_F(StartupTest, InstallingTwiceKeepsTheFirstPreviousHook) {
  set_exit_hook_slot(&previous_hook);
  EXPECT_TRUE(install_exit_hook());
  // The slot already holds our hook at this point. Recording that as the previous one would make
  // the hook chain to itself and lose previous_hook.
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
  // The child worked in the same folder, so its file can be read here. Exactly one line means the
  // hook was chained once.
  EXPECT_EQ(read_file_bytes("previous_hook_calls.txt"), "called\n");
  fs::remove("previous_hook_calls.txt");
}

TEST_F(StartupTest, RuntimeErrorBecomesFatalBugThroughTheExitHook) {
  // The exit hook turns the error into a fatal bug, so the process ends with 1 and not with error
  // number 6. The line breaks around the text are part of what this route prints.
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
}

TEST_F(StartupTest, RuntimeErrorWithoutHookPrintsAndExitsWithItsNumber) {
  // With an empty slot nothing converts the error: the message goes to stderr as it is, and the
  // error number becomes the exit code.
  EXPECT_EXIT(
      {
        set_exit_hook_slot(nullptr);
        raise_runtime_error(7, 0, "array", "V_AT");
      },
      testing::ExitedWithCode(7),
      "^\nAborting due to runtime error 7 \\(null pointer access\\) in array::V_AT\\(\\)\n\n$");
}

TEST_F(StartupTest, ClassicHandlerReportsTheShortMessage) {
  // The classic handler also ends in a fatal bug, but its message lacks the line breaks that the
  // exit hook route adds. It is installed inside the child, so the test process is not affected.
  EXPECT_EXIT(
      {
        SETUP_CLASSIC_ERROR_HANDLER();
        raise_runtime_error(7, 0, "util", nullptr);
      },
      testing::ExitedWithCode(1),
      "^\\(BUG\\) FATAL: Aborting due to runtime error 7 \\(null pointer access\\) in util\\(\\)\n$");
}

// An error screen whose shut-down raises another run-time error.
void screen_with_another_runtime_error(CallSite, const char* msg, bool, bool) {
  std::fprintf(stderr, "FATAL: %s\n", msg);
  // Raised while the first error is still being handled, to check that the handler does not start
  // over.
  raise_runtime_error(3, 0, "util", "EXITPROGRAM");
}

TEST_F(StartupTest, ClassicHandlerEndsAtOnceOnASecondError) {
  // Set before the death test so that the child has it too; TearDown puts the hooks back in the
  // parent.
  report_hooks.SHOWERROR_INTERNAL = &screen_with_another_runtime_error;
  // Exit code 99 marks the second error. The pattern is not anchored at its end, so it needs to
  // match only the start of the first message.
  EXPECT_EXIT(
      {
        SETUP_CLASSIC_ERROR_HANDLER();
        raise_runtime_error(6, 1, "util", "FIRST");
      },
      testing::ExitedWithCode(99), "FATAL: Aborting due to runtime error 6");
}

TEST_F(StartupTest, RemovedClassicHandlerLeavesErrorsToTheExitHook) {
  // Once the classic handler is removed, the error must take the exit hook route, which the
  // leading line break and the trailing blank lines in the expected text prove.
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
