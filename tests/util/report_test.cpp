/*
 * Checks how reports are formatted, which call site they carry and where they go when no debug log
 * is attached. Each test starts from the default hooks; a test that wants to see the reports
 * themselves puts its own functions in the hooks or uses a ReportCapture. Fatal levels end the
 * process, so they run inside death tests.
 */
#include "util/report.h"

#include "support/testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs with the bridge's own defaults (no debug log) and puts back what it found.
class ReportTest : public testing::Test {
 protected:
  void SetUp() override { report_hooks = default_report_hooks; }
  void TearDown() override { report_hooks = saved_; }
  // Initialised when the fixture is constructed, before SetUp overwrites the hooks, so TearDown
  // has the original values to restore.
  ReportHooks saved_ = report_hooks;
};

struct Delivered {
  CallSite site;
  errorlevel level;
  std::string msg;
};
// Kept outside the fixture because the hooks are plain functions with no argument through which to
// pass a test object. It outlives a test, so a user must clear it first.
std::vector<Delivered> delivered;
void record_level(CallSite site, errorlevel level, const char* msg) { delivered.push_back({site, level, msg}); }
// Turns the two flags back into a level, so entries from both hooks can be compared in the same
// way.
void record_screen(CallSite site, const char* msg, bool isfatal, bool isbug) {
  delivered.push_back({site, isfatal ? (isbug ? errFatalBug : errFatalError) : (isbug ? errShowBug : errShowError),
                       msg});
}

// Each N has its own debugc and showbug call. Without noinline, the two uses of N = 1 could be
// expanded in separate places and no longer share their call sites.
template <int N>
__attribute__((noinline)) void report_from_site(const char* msg) {
  asm volatile("# site %0" ::"i"(N));  // keeps the instantiations distinct
  debugc(errInfo, msg);
  showbug(msg);
  KEEP_CALL_SITE();
}

TEST_F(ReportTest, ReportErrorFormatsPrefixesAndCuts) {
  ReportCapture capture;
  report_error(errBug, "file.cpp", 42, "x=%d", 5);
  // Without a file name the whole prefix is dropped, line number included.
  report_error(errError, nullptr, 42, "x=%d", 5);
  std::string longtext(300, 'y');
  report_error(errInfo, "file.cpp", 7, "%s", longtext.c_str());
  report_error(errInfo, nullptr, 7, "%s", longtext.c_str());
  const auto& reports = capture.reports();
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports[0].level, errBug);
  EXPECT_EQ(reports[0].message, "On line 42 in file.cpp: x=5");
  EXPECT_EQ(reports[1].level, errError);
  EXPECT_EQ(reports[1].message, "x=5");
  const std::string prefix = "On line 7 in file.cpp: ";
  // The limit of 255 characters covers prefix and text together: the prefix takes 23, which leaves
  // room for 232 of the 300.
  EXPECT_EQ(reports[2].message, prefix + longtext.substr(0, 255 - prefix.size()));
  EXPECT_EQ(reports[3].message, longtext.substr(0, 255));
}

TEST_F(ReportTest, CallSitesAreTheCallersOwn) {
  delivered.clear();
  report_hooks = {.DEBUGC_INTERNAL = &record_level, .SHOWERROR_INTERNAL = &record_screen};
  report_from_site<1>("a");
  report_from_site<2>("b");
  report_from_site<1>("c");
  // Each call delivers two entries, debugc first, so 0 and 1 come from the first call, 2 and 3
  // from the other function, and 4 and 5 from the first function again.
  ASSERT_EQ(delivered.size(), 6u);
  EXPECT_EQ(delivered[0].level, errInfo);
  EXPECT_EQ(delivered[1].level, errShowBug);
  EXPECT_NE(delivered[0].site, nullptr);
  EXPECT_NE(delivered[0].site, delivered[1].site);  // debugc and showbug calls differ
  EXPECT_NE(delivered[0].site, delivered[2].site);  // so do the two functions
  EXPECT_EQ(delivered[0].site, delivered[4].site);
  EXPECT_EQ(delivered[1].site, delivered[5].site);
  EXPECT_EQ(delivered[5].msg, "c");
}

TEST_F(ReportTest, WithoutALogReportsGoToStderr) {
  struct Case {
    errorlevel level;
    const char* out;
  };
  // The last case is a level with no prefix of its own, which writes nothing at all.
  const Case cases[] = {{errInfo, "plain\n"},
                        {errShowDebug, "plain\n"},
                        {errError, "Error: plain\n"},
                        {errBug, "(BUG) plain\n"},
                        {errShowError, "ERROR: plain\n"},
                        {errShowBug, "(BUG) ERROR: plain\n"},
                        {static_cast<errorlevel>(12), ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    testing::internal::CaptureStderr();
    debugc(c.level, "plain");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.out);
  }
}

TEST_F(ReportTest, WithoutALogFatalLevelsEndTheProcess) {
  // EXPECT_EXIT runs the statement in a child process, so the exit does not end the test run. The
  // patterns are regular expressions, hence the escaped parentheses.
  EXPECT_EXIT(debugc(errFatalError, "gone"), testing::ExitedWithCode(1), "^FATAL: gone\n$");
  EXPECT_EXIT(debugc(errFatalBug, "gone"), testing::ExitedWithCode(1), "^\\(BUG\\) FATAL: gone\n$");
  // The flags mean fatal and not a bug, so the text matches that of errFatalError.
  EXPECT_EXIT(showerror("gone", true, false), testing::ExitedWithCode(1), "^FATAL: gone\n$");
  EXPECT_EXIT(debugc(errDie, "gone"), testing::ExitedWithCode(1), "^DIE: gone\n$");
}

}  // namespace
