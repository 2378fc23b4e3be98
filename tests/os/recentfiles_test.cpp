/*
 * Logs paths and reads them back by slot number, pinning which slot a new path takes once all six
 * are filled. The list lives outside the fixture, which resets nothing, and both tests count on
 * slot 0 being unfilled at their start, so each needs a list nothing has been logged to.
 */
#include "os/recentfiles.h"

#include "util/startup.h"
#include "util/util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class RecentFilesTest : public testing::Test {};

std::vector<std::string> recent_paths() {
  std::vector<std::string> paths;
  for (int32_t i = 0; i < 6; ++i) {
    const char* path = nullptr;
    double time = 0;
    // An unused slot becomes "-", so the null pointer never reaches the string constructor.
    paths.push_back(READ_RECENT_FILES_LIST(i, &path, &time) ? path : "-");
  }
  return paths;
}

TEST_F(RecentFilesTest, KeepTheSixMostRecentDistinctPaths) {
  const char* path = nullptr;
  double time = 0;
  EXPECT_FALSE(READ_RECENT_FILES_LIST(0, &path, &time));  // unused
  LOG_OPENFILE("p1");
  LOG_OPENFILE("p1");
  EXPECT_EQ(recent_paths(), (std::vector<std::string>{"p1", "-", "-", "-", "-", "-"}));
  // p2 to p6 fill slots 1 to 5; p7 then finds no free slot and takes slot 0 from p1, the oldest.
  for (const char* p : {"p2", "p3", "p4", "p5", "p6", "p7"}) LOG_OPENFILE(p);
  EXPECT_EQ(recent_paths(), (std::vector<std::string>{"p7", "p2", "p3", "p4", "p5", "p6"}));
  LOG_OPENFILE("p2");  // refreshed only: p3 is now the least recently logged
  LOG_OPENFILE("p8");
  EXPECT_EQ(recent_paths(), (std::vector<std::string>{"p7", "p2", "p8", "p4", "p5", "p6"}));

  EXPECT_FALSE(READ_RECENT_FILES_LIST(6, &path, &time));
  EXPECT_FALSE(READ_RECENT_FILES_LIST(-1, &path, &time));
}

TEST_F(RecentFilesTest, TimesCountFromTheProgramStart) {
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
  // "a" took slot 0 and "b" to "f" the other five, so "g" replaces "a" under the same pointer.
  EXPECT_STREQ(path, "g");
  const std::string long_path(5000, 'x');  // kept cut short, still one entry
  LOG_OPENFILE(long_path.c_str());
  LOG_OPENFILE(long_path.c_str());
  std::vector<std::string> paths = recent_paths();
  EXPECT_EQ(std::count(paths.begin(), paths.end(), std::string(4095, 'x')), 1);
}

}  // namespace
