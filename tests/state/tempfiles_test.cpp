/*
 * Checks the keep-alive file of a run folder, the age worked out for a folder, and the cleanup
 * that removes dead ones. The fixture builds a root with the test's own run folder in it, points
 * tmpdir there and replaces the wall clock, so ages depend only on fake_now. Cleanup tests add
 * more folders beside the own one, run CLEANUP_OTHER_TEMP_FILES, then look at what is left on disk
 * and at the reason logged.
 */
#include "state/tempfiles.h"

#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "os/folders.h"
#include "os/fontdata.h"
#include "support/testutil.h"
#include "text/font.h"
#include "text/text.h"
#include "util/clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Tests move this by hand; it stands still between assignments, so dates and ages come out exact.
std::chrono::system_clock::time_point fake_now;
std::chrono::system_clock::time_point clock_now() { return fake_now; }

// Local midnight of y-m-d plus hours.
std::chrono::system_clock::time_point at(int y, int m, int d, double hours = 0) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  // A negative value has mktime work out for itself whether daylight saving applies on that date.
  tm.tm_isdst = -1;
  auto midnight = std::chrono::system_clock::from_time_t(std::mktime(&tm));
  return midnight + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(hours * 3600));
}

class TempFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    // tz_ changed TZ when the fixture was built; tzset makes the C library take that up before any
    // date is worked out.
    tzset();
    clock_source.wall = &clock_now;
    fake_now = at(2024, 2, 10, 12);
    root_ = fs::absolute("runs").string();
    fs::create_directories(root_);
    own_ = make_run("tarnwick20240210110000.42.tmp");
    tmpdir = own_ + "/";
  }
  void TearDown() override {
    tmpdir.clear();
  }
  // A run folder in the test's temporary root, with a working copy inside.
  std::string make_run(const std::string& name, const char* keepalive = nullptr) {
    std::string path = root_ + "/" + name;
    fs::create_directories(path + "/playing.tmp");
    write_file_bytes(path + "/playing.tmp/game.gen", "x");
    // Null leaves the folder without a keep-alive file, while an empty string writes an empty one;
    // the cleanup tests use both.
    if (keepalive) write_file_bytes(path + "/keepalive.tmp", keepalive);
    return path;
  }
  // symlink_status looks at the link itself, so a link counts as present whatever became of its
  // target.
  bool exists(const std::string& name) const { return fs::exists(fs::symlink_status(root_ + "/" + name)); }

  FreshFolder folder_;
  EnvGuard tz_{"TZ", "UTC"};
  std::string root_, own_;
};

TEST_F(TempFilesTest, KeepAliveHoldsTheDateAndStaysLockedAcrossRewrites) {
  const std::string ka = tmpdir + "keepalive.tmp";
  fake_now = at(2024, 2, 10, 13.5);
  REFRESH_KEEPALIVE_FILE();
  EXPECT_EQ(read_file_bytes(ka), "2024-02-10 13:30:00\n");
  EXPECT_TRUE(keepalive_is_held(ka));

  // The replaced file's lock goes once the new, locked file has the name.
  fs::create_hard_link(ka, tmpdir + "old-keepalive");
  fake_now = at(2024, 2, 11, 1.0 / 60);
  REFRESH_KEEPALIVE_FILE();
  EXPECT_EQ(read_file_bytes(ka), "2024-02-11 00:01:00\n");
  EXPECT_TRUE(keepalive_is_held(ka));
  // The hard link keeps the replaced file reachable under another name, so its lock can still be
  // tested.
  EXPECT_FALSE(keepalive_is_held(tmpdir + "old-keepalive"));
  EXPECT_FALSE(fs::exists(tmpdir + "keepalive.new"));

  // A failed rewrite keeps the old file and its lock.
  fs::create_directory(tmpdir + "keepalive.new");
  {
    // A folder now sits at the name the rewrite uses for its new file, so the rewrite fails.
    ReportCapture reports;
    fake_now = at(2024, 3, 1);
    REFRESH_KEEPALIVE_FILE();
  }
  EXPECT_EQ(read_file_bytes(ka), "2024-02-11 00:01:00\n");
  EXPECT_TRUE(keepalive_is_held(ka));

  release_keepalive_lock();
  EXPECT_FALSE(keepalive_is_held(ka));
  EXPECT_FALSE(keepalive_is_held(tmpdir + "missing.tmp"));
}

TEST_F(TempFilesTest, AgesFromKeepAliveDatesAndFolderNames) {
  struct Case {
    const char* content;
    double hours_after;  // after midnight of 2024-01-20
    int32_t days;
  };
  // Ages run from midnight of the written date to now, rounded to the nearest day: 3 days 11 hours
  // is 3.46, so 3, and 3 days 13 hours is 3.54, so 4. Counted from 23:59:59, the first case would
  // be 2.46, so 2.
  const Case cases[] = {
      {"2024-01-20 23:59:59\n", 3 * 24 + 11, 3},  // the time of day in the file plays no part
      {"2024-01-20 00:00:00\n", 3 * 24 + 13, 4},
      {"2024-01-20", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    write_file_bytes("ka", c.content);
    fake_now = at(2024, 1, 20, c.hours_after);
    EXPECT_EQ(READ_KEEPALIVE_AS_DAYS("ka"), c.days);
  }
  // No date reads as year 0: long dead.
  for (const char* junk : {"", "abcd-01-01 00:00:00\n", "20"}) {
    write_file_bytes("ka", junk);
    EXPECT_GT(READ_KEEPALIVE_AS_DAYS("ka"), 700000) << junk;
  }
  // A missing file gives age 0, unlike an empty one, which reads as long dead.
  EXPECT_EQ(READ_KEEPALIVE_AS_DAYS("no-such-file"), 0);

  // 14 days 13 hours after midnight of January 31 is 14.54 days, rounded to 15.
  fake_now = at(2024, 1, 31, 14 * 24 + 13);
  EXPECT_EQ(GUESS_AGE_BY_TMPDIR_NAME("tarnwick20240131235959.123.tmp"), 15);
  EXPECT_EQ(GUESS_AGE_BY_TMPDIR_NAME("20240131.tmp"), 15);
  LogWatch log;
  EXPECT_EQ(GUESS_AGE_BY_TMPDIR_NAME("tarnw"), 0);
  EXPECT_TRUE(log.has("days_since_datestr: bad datestr"));
}

TEST_F(TempFilesTest, RunFolderNamesMatchExactly) {
  for (const char* good : {"tarnwick20240131235959.1.tmp", "tarnwick20240131235959.123.tmp"})
    EXPECT_TRUE(is_run_folder_name(good)) << good;
  // The prefix must be followed by exactly 14 digits, a dot, one to three digits and ".tmp", with
  // case and both ends exact.
  for (const char* bad : {"x.y.tmp", "tarnwick2024013123595.1.tmp", "tarnwick202401312359599.1.tmp",
                          "tarnwick20240131235959.1234.tmp", "tarnwick20240131235959..tmp",
                          "tarnwick20240131235959.1.TMP", "Tarnwick20240131235959.1.tmp",
                          "tarnwick2024013123595x.1.tmp", "tarnwick20240131235959.1.tmp.tmp",
                          "xtarnwick20240131235959.1.tmp"})
    EXPECT_FALSE(is_run_folder_name(bad)) << bad;
}

TEST_F(TempFilesTest, OnlyTheOwnFolderIsIgnoredAndNothingDeleted) {
  REFRESH_KEEPALIVE_FILE();
  LogWatch log;
  CLEANUP_OTHER_TEMP_FILES();
  EXPECT_TRUE(log.has("Ignore tarnwick20240210110000.42.tmp because we are using it"));
  EXPECT_FALSE(log.has("CLEAN"));
  EXPECT_TRUE(fs::exists(own_ + "/playing.tmp/game.gen"));
}

TEST_F(TempFilesTest, RemovesOnlyDeadRunFoldersOfThisUser) {
  REFRESH_KEEPALIVE_FILE();
  fake_now = at(2024, 2, 10, 11);  // ages of x.46 days, away from the rounding of halves
  // Dead, by the keep-alive date (3 days) or without one by the name (14 days).
  make_run("tarnwick20240101000000.1.tmp", "2024-02-07 08:00:00\n");  // 3 days: kept
  // Folders 1 and 2 share a name date 40 days back, yet only this one goes: a readable keep-alive
  // date outranks the name.
  make_run("tarnwick20240101000000.2.tmp", "2024-02-06 08:00:00\n");  // 4 days: removed
  make_run("tarnwick20240127000000.3.tmp");                            // 14 days: kept
  make_run("tarnwick20240126000000.4.tmp");                            // 15 days: removed
  // A keep-alive without a date falls back to the name's date.
  make_run("tarnwick20240201000000.5.tmp", "");            // 9 days: kept
  make_run("tarnwick20231201000000.6.tmp", "garbage\n");   // removed
  // A date that can't be read at all.
  make_run("tarnwick20241399000000.7.tmp", "");            // kept
  // Not ours to judge.
  fs::create_directories(root_ + "/x.y.tmp");
  make_run("tarnwick2023.8.tmp");
  // A link to a folder that looks long dead, kept with its target.
  std::string victim = make_run("victim.tmp", "2000-01-01 00:00:00\n");
  fs::create_directory_symlink(victim, root_ + "/tarnwick20000101000000.9.tmp");
  // An unreadable keep-alive: by the name.
  std::string odd = make_run("tarnwick20240205000000.10.tmp");
  // A folder in the file's place has no text to read, so the age comes from the name: February 5
  // to 10 is 5 days.
  fs::create_directory(odd + "/keepalive.tmp");

  LogWatch log;
  CLEANUP_OTHER_TEMP_FILES();
  struct Expect {
    const char* name;
    bool kept;
    const char* why;
  };
  const Expect expect[] = {
      {"tarnwick20240101000000.1.tmp", true, "it has only been dead 3 days"},
      {"tarnwick20240101000000.2.tmp", false, "because it has been dead for about 4 days"},
      {"tarnwick20240127000000.3.tmp", true, "it has only been dead 14 days"},
      {"tarnwick20240126000000.4.tmp", false, "because it has been dead for about 15 days"},
      {"tarnwick20240201000000.5.tmp", true, "it has only been dead 9 days"},
      {"tarnwick20231201000000.6.tmp", false, "because it has been dead for about 71 days"},
      {"tarnwick20241399000000.7.tmp", true, "its age can't be read"},
      {"x.y.tmp", true, "it does not have playing.tmp and the name does not include \"tarnwick\""},
      {"tarnwick2023.8.tmp", true, "it is not named as a run folder"},
      {"tarnwick20000101000000.9.tmp", true, "it is not a real folder"},
      {"tarnwick20240205000000.10.tmp", true, "it has only been dead 5 days"},
  };
  for (const Expect& e : expect) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(exists(e.name), e.kept);
    // The logged reason is checked as well, since a folder could be kept or removed on the wrong
    // grounds.
    EXPECT_TRUE(log.has(e.why)) << log.text();
  }
  // Had the removal followed the link, the target's contents would be gone.
  EXPECT_TRUE(fs::exists(victim + "/playing.tmp/game.gen"));
  EXPECT_TRUE(fs::exists(own_ + "/playing.tmp/game.gen"));
}

TEST_F(TempFilesTest, ProgressBoxShowsOnlyWhenAFolderIsRemoved) {
  SET_DEFAULT_GFX_FUNCTION_PTRS();
  VPAGES_INIT();
  std::vector<int32_t> font;
  GETDEFAULTFONT(font);
  SETFONT(font);
  gamedata_run.boxlook[0] = {6, 5, 0};
  // Samples x 160 - 90 = 70 at y 65. The page is looked up anew at each call, not once when the
  // lambda is made.
  auto box_pixel = [] { return vpages[vpage]->image[65 * vpages[vpage]->pitch + 160 - 90]; };
  CLEANUP_OTHER_TEMP_FILES();  // only the own folder
  EXPECT_EQ(box_pixel(), 0);
  make_run("tarnwick20200101000000.13.tmp");
  CLEANUP_OTHER_TEMP_FILES();
  EXPECT_EQ(box_pixel(), 5);
  EXPECT_FALSE(exists("tarnwick20200101000000.13.tmp"));
  VPAGES_QUIT();
  reset_text_state();
  reset_uilook();
  reset_backend_table();
}

TEST_F(TempFilesTest, KeepsAFolderWhoseKeepAliveAnotherProcessHolds) {
  // The name dates from 2020 and the keep-alive is empty, so by age alone this folder would go;
  // the lock is what keeps it.
  const std::string held = make_run("tarnwick20200101000000.11.tmp", "");
  const std::string ka = held + "/keepalive.tmp";
  // The child reports on ready once it has tried the lock, then waits on done, which keeps it
  // alive and holding the lock during the first cleanup.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit, so it runs neither the fixture's teardown nor the exit
  // handlers copied from the parent.
  if (child == 0) {
    int fd = open(ka.c_str(), O_RDONLY);
    char c = flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(2);
    if (read(done[0], &c, 1) < 0) _exit(2);
    _exit(0);
  }
  char c = 0;
  // Blocks until the child has tried the lock; without this the cleanup could run first.
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');

  LogWatch log;
  CLEANUP_OTHER_TEMP_FILES();
  EXPECT_TRUE(fs::exists(ka));
  EXPECT_TRUE(log.has("Ignore tarnwick20200101000000.11.tmp because a running player holds its keep-alive file"));

  // Once that player is gone, the folder is dead and old.
  ASSERT_EQ(write(done[1], "x", 1), 1);
  int status = 0;
  // The child's exit closes its descriptor and so drops the lock; waiting makes sure that has
  // happened before the second cleanup.
  waitpid(child, &status, 0);
  CLEANUP_OTHER_TEMP_FILES();
  EXPECT_FALSE(fs::exists(held));
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

TEST_F(TempFilesTest, KeepsAnotherUsersFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
  const std::string other = make_run("tarnwick20200101000000.12.tmp");
  // The 2020 name is old enough for removal, so the owner is what saves the folder.
  ASSERT_EQ(chown(other.c_str(), 65534, 65534), 0);
  LogWatch log;
  CLEANUP_OTHER_TEMP_FILES();
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(log.has("it belongs to another user"));
}

TEST_F(TempFilesTest, DeleteTempsRemovesOnlyMapStateFiles) {
  // Only the first two match: the name starts with map or state in either case and ends in .tmp.
  // The others each miss one part, such as the leading dot of .map9.tmp.
  for (const char* name : {"map3_t.tmp", "State12_n.tmp", "keepalive.tmp", "mapdata.bin", "statefile.tmp.bak",
                           ".map9.tmp"})
    write_file_bytes(tmpdir + name, "x");
  // A folder stays even when its name matches.
  fs::create_directory(tmpdir + "map1.tmp");
  DELETETEMPS();
  EXPECT_FALSE(fs::exists(tmpdir + "map3_t.tmp"));
  EXPECT_FALSE(fs::exists(tmpdir + "State12_n.tmp"));
  for (const char* kept : {"keepalive.tmp", "mapdata.bin", "statefile.tmp.bak", ".map9.tmp", "map1.tmp",
                           "playing.tmp/game.gen"})
    EXPECT_TRUE(fs::exists(tmpdir + kept)) << kept;
}

}  // namespace
