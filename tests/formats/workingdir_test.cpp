#include "formats/workingdir.h"

#include "os/debug.h"
#include "os/ipc.h"
#include "util/startup.h"
#include "util/util.h"

#include "support/testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

class WorkingdirTest : public testing::Test {
 protected:
  void SetUp() override {
    record_error_screens();
    reset_recent_files();
  }
  void TearDown() override {
    workingdir.clear();
  }

  DebugHooksGuard hooks_guard_;
  CaseFolder folder_;
};

// ---- The working-folder filter

TEST_F(WorkingdirTest, InWorkingDirComparesWholeResolvedComponents) {
  fs::create_directories("tmp/playing.tmp/sub");
  fs::create_directories("tmp/playing.tmp2");
  fs::create_directory_symlink(folder_.path() / "tmp/playing.tmp", "link");
  write_file_bytes("tmp/playing.tmp/heroes.reld", "");
  const std::string tmp = (folder_.path() / "tmp").string();
  const std::string wd = tmp + "/playing.tmp";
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
  for (const std::string& given : {wd, wd + "/", std::string("tmp/playing.tmp"),
                                   std::string("./tmp//playing.tmp/."), std::string("link")}) {
    workingdir = given;
    for (const Case& c : cases) {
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
  EXPECT_EQ(INWORKINGDIR(heroes, true, true), 1);
  EXPECT_EQ(INWORKINGDIR(heroes, false, true), 1);
  EXPECT_EQ(error_screens.size(), 1u);
}

TEST_F(WorkingdirTest, WithoutAWorkingFolderNothingIsInside) {
  workingdir.clear();
  EXPECT_EQ(INWORKINGDIR((folder_.path() / "a.bin").string(), true, false), 2);
  EXPECT_EQ(INWORKINGDIR("a.bin", true, false), 2);
  EXPECT_TRUE(error_screens.empty());
}

TEST_F(WorkingdirTest, HookAllFilesSparesOnlyDebugLogs) {
  EXPECT_EQ(HOOK_ALL_FILES("a.bin", true, false), 1);
  EXPECT_EQ(HOOK_ALL_FILES("/x/y.tmp", false, true), 1);
  EXPECT_EQ(HOOK_ALL_FILES("/x/g_debug.txt", true, false), 2);
  EXPECT_EQ(HOOK_ALL_FILES("_debug.txt", true, false), 2);
  EXPECT_EQ(HOOK_ALL_FILES("debug.txt", true, false), 1);
  EXPECT_TRUE(error_screens.empty());
}

// ---- The recent-files list

std::vector<std::string> recent_paths() {
  std::vector<std::string> paths;
  for (int32_t i = 0; i < 6; ++i) {
    const char* path = nullptr;
    double time = 0;
    paths.push_back(READ_RECENT_FILES_LIST(i, &path, &time) ? path : "-");
  }
  return paths;
}

TEST_F(WorkingdirTest, RecentFilesKeepTheSixMostRecentDistinctPaths) {
  const char* path = nullptr;
  double time = 0;
  EXPECT_FALSE(READ_RECENT_FILES_LIST(0, &path, &time));  // unused
  LOG_OPENFILE("p1");
  LOG_OPENFILE("p1");
  EXPECT_EQ(recent_paths(), (std::vector<std::string>{"p1", "-", "-", "-", "-", "-"}));
  for (const char* p : {"p2", "p3", "p4", "p5", "p6", "p7"}) LOG_OPENFILE(p);
  EXPECT_EQ(recent_paths(), (std::vector<std::string>{"p7", "p2", "p3", "p4", "p5", "p6"}));
  LOG_OPENFILE("p2");  // refreshed only: p3 is now the least recently logged
  LOG_OPENFILE("p8");
  EXPECT_EQ(recent_paths(), (std::vector<std::string>{"p7", "p2", "p8", "p4", "p5", "p6"}));

  EXPECT_FALSE(READ_RECENT_FILES_LIST(6, &path, &time));
  EXPECT_FALSE(READ_RECENT_FILES_LIST(-1, &path, &time));
}

TEST_F(WorkingdirTest, RecentFileTimesCountFromTheProgramStart) {
  const double before = TIMER() - program_start_time;
  LOG_OPENFILE("a");
  const double after = TIMER() - program_start_time;
  const char* path = nullptr;
  double time = -1;
  ASSERT_TRUE(READ_RECENT_FILES_LIST(0, &path, &time));
  EXPECT_GE(time, before);
  EXPECT_LE(time, after);
  // The pointer stays valid; its text follows the entry.
  for (const char* p : {"b", "c", "d", "e", "f", "g"}) LOG_OPENFILE(p);
  EXPECT_STREQ(path, "g");
  const std::string long_path(5000, 'x');  // kept cut short, still one entry
  LOG_OPENFILE(long_path.c_str());
  LOG_OPENFILE(long_path.c_str());
  std::vector<std::string> paths = recent_paths();
  EXPECT_EQ(std::count(paths.begin(), paths.end(), std::string(4095, 'x')), 1);
}

// ---- Waiting for a message

TEST_F(WorkingdirTest, WaitForMsgSkipsAndLogsOtherLines) {
  EditorChannel editor;
  ASSERT_NE(editor.channel, nullptr);
  editor.send_text("X 1\nM a.bin\nM b.bin\r\n");
  std::string line;
  EXPECT_TRUE(CHANNEL_WAIT_FOR_MSG(editor.channel, "M ", line, 1000));
  EXPECT_EQ(line, "M a.bin");
  // Already in the stream's buffer: found without new data; the CR stays.
  EXPECT_TRUE(CHANNEL_WAIT_FOR_MSG(editor.channel, "M ", line, 1000));
  EXPECT_EQ(line, "M b.bin\r");
  EXPECT_THAT(read_file_bytes("g_debug.txt"),
              HasSubstr("! warning: channel_wait_for_msg discarding message: X 1\r\n"));
  EXPECT_FALSE(CHANNEL_WAIT_FOR_MSG(editor.channel, "M ", line, 50));
  EXPECT_NE(editor.channel, nullptr);
  std::string log = read_file_bytes("g_debug.txt");
  EXPECT_THAT(log, HasSubstr("channel_wait_for_msg timed out\r\n"));
  EXPECT_THAT(log, testing::Not(HasSubstr("! channel_wait_for_msg timed out")));
}

TEST_F(WorkingdirTest, WaitForMsgTakesLinesThatArriveInPieces) {
  EditorChannel editor;
  const std::string big(1200, 'b');
  std::thread sender([&] {
    editor.send_text("M a");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    editor.send_text(big + "\nM with");
    editor.send_text(std::string("\0nul\n", 5));
  });
  std::string line;
  EXPECT_TRUE(CHANNEL_WAIT_FOR_MSG(editor.channel, "M ", line, 2000));
  sender.join();
  EXPECT_EQ(line, "M a" + big);
  EXPECT_TRUE(CHANNEL_WAIT_FOR_MSG(editor.channel, "M ", line, 1000));
  EXPECT_EQ(line, std::string("M with\0nul", 10));
  EXPECT_FALSE(CHANNEL_WAIT_FOR_MSG(editor.channel, "M ", line, 30));
}

TEST_F(WorkingdirTest, WaitForMsgEndsWhenTheChannelCloses) {
  EditorChannel editor;
  editor.send_text("X 1\n");
  close(editor.fd);
  editor.fd = -1;
  std::string line;
  EXPECT_FALSE(CHANNEL_WAIT_FOR_MSG(editor.channel, "M ", line, 5000));
  EXPECT_EQ(editor.channel, nullptr);
  std::string log = read_file_bytes("g_debug.txt");
  EXPECT_THAT(log, HasSubstr("pipe read error (closing): "));
  EXPECT_THAT(log, HasSubstr("! channel_wait_for_msg: channel closed\r\n"));
  EXPECT_FALSE(CHANNEL_WAIT_FOR_MSG(editor.channel, "M ", line, 10));
}

}  // namespace
