/*
 * Checks how a file path is sorted into an action code: 1 for a hooked file, 2 for one left alone,
 * 3 for a write that is refused with an error screen. The answer depends on the global workingdir,
 * which a test sets before asking and TearDown clears again. Refusals are counted through
 * error_screens, which SetUp starts recording. HOOK_ALL_FILES is checked last and needs no working
 * folder.
 */
#include "os/workingdir.h"

#include "os/debug.h"

#include "support/testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

class WorkingdirTest : public testing::Test {
 protected:
  void SetUp() override { record_error_screens(); }
  void TearDown() override { workingdir.clear(); }

  // Members are destroyed in reverse order, so the folder goes first and the hooks guard last.
  DebugHooksGuard hooks_guard_;
  CaseFolder folder_;
};

TEST_F(WorkingdirTest, InWorkingDirComparesWholeResolvedComponents) {
  fs::create_directories("tmp/playing.tmp/sub");
  fs::create_directories("tmp/playing.tmp2");
  fs::create_directory_symlink(folder_.path() / "tmp/playing.tmp", "link");
  write_file_bytes("tmp/playing.tmp/heroes.reld", "");
  const std::string tmp = (folder_.path() / "tmp").string();
  const std::string wd = tmp + "/playing.tmp";
  // Each row is one path, whether it is opened for writing, and the expected action code.
  struct Case {
    std::string path;
    bool writing;
    int32_t action;
  } cases[] = {
      {wd + "/heroes.reld", false, 1},
      {wd + "/heroes.reld", true, 3},
      {wd + "/g_debug.txt", true, 2},
      {wd + "/x.tmp", true, 2},
      {tmp + "/other.bin", true, 2},
      {tmp + "/playing.tmp2/a.bin", true, 2},  // a longer name is another folder
      {tmp + "/playing.tmpx", false, 2},
      {tmp + "/Playing.tmp/heroes.reld", false, 2},  // letter case counts
      {wd + "/./heroes.reld", true, 3},
      {tmp + "//playing.tmp//heroes.reld", true, 3},
      {wd + "/sub/../heroes.reld", false, 1},
      {wd + "/../other.bin", true, 2},
      {wd + "/sub/new.bin", true, 3},  // missing files inside count too
      {"tmp/playing.tmp/heroes.reld", false, 1},
      {"./tmp/playing.tmp/heroes.reld", true, 3},
      {(folder_.path() / "link/heroes.reld").string(), true, 3},
      {"link/sub/new.bin", false, 1},
      {wd + "/sub", false, 1},
      {wd, false, 2},  // ends in ".tmp"
      {"", false, 2},
  };
  // Five spellings of one folder, with a trailing slash, relative, with dots or through the link,
  // must give the same answer for all twenty rows.
  for (const std::string& given : {wd, wd + "/", std::string("tmp/playing.tmp"),
                                   std::string("./tmp//playing.tmp/."), std::string("link")}) {
    workingdir = given;
    for (const Case& c : cases) {
      // Emptied before each call, so the size checked below counts this call's screens alone.
      error_screens.clear();
      EXPECT_EQ(INWORKINGDIR(c.path, c.writing, false), c.action)
          << c.path << " in " << given << (c.writing ? " writing" : " reading");
      EXPECT_EQ(error_screens.size(), c.action == 3 ? 1u : 0u) << c.path;
    }
  }
}

TEST_F(WorkingdirTest, RefusedWriteShowsABugAndWritableHookedFilesAreHooked) {
  fs::create_directory("playing.tmp");
  workingdir = (folder_.path() / "playing.tmp").string();
  const std::string heroes = workingdir + "/heroes.reld";
  EXPECT_EQ(INWORKINGDIR(heroes, true, false), 3);
  ASSERT_EQ(error_screens.size(), 1u);
  EXPECT_THAT(error_screens[0],
              HasSubstr("Illegally tried to open protected file " + heroes + " for writing"));
  EXPECT_THAT(error_screens[0], HasSubstr("BUG"));
  // The third argument lifts the refusal: the same write that gave 3 now gives 1, and the screen
  // count stays at 1.
  EXPECT_EQ(INWORKINGDIR(heroes, true, true), 1);
  EXPECT_EQ(INWORKINGDIR(heroes, false, true), 1);
  EXPECT_EQ(error_screens.size(), 1u);
}

TEST_F(WorkingdirTest, WithoutAWorkingFolderNothingIsInside) {
  workingdir.clear();
  // An empty workingdir must not match as a prefix of every path, so even writes give 2 and show
  // no screen.
  EXPECT_EQ(INWORKINGDIR((folder_.path() / "a.bin").string(), true, false), 2);
  EXPECT_EQ(INWORKINGDIR("a.bin", true, false), 2);
  EXPECT_TRUE(error_screens.empty());
}

TEST_F(WorkingdirTest, HookAllFilesSparesOnlyDebugLogs) {
  EXPECT_EQ(HOOK_ALL_FILES("a.bin", true, false), 1);
  // INWORKINGDIR leaves a ".tmp" file alone, but here it is hooked.
  EXPECT_EQ(HOOK_ALL_FILES("/x/y.tmp", false, true), 1);
  EXPECT_EQ(HOOK_ALL_FILES("/x/g_debug.txt", true, false), 2);
  EXPECT_EQ(HOOK_ALL_FILES("_debug.txt", true, false), 2);
  // The underscore is part of the ending that is spared: "_debug.txt" alone gives 2, "debug.txt"
  // gives 1.
  EXPECT_EQ(HOOK_ALL_FILES("debug.txt", true, false), 1);
  EXPECT_TRUE(error_screens.empty());
}

}  // namespace
