/*
 * Checks how the program picks its settings, documents, temporary, data, help and support folders,
 * and how it finds helper programs. The fixture builds a small tree in the current folder, points
 * HOME and app_dir into it and clears the other folder variables, so each fixture test adds just
 * the folders and files its case needs. Relative names in the tests and the absolute paths from
 * cwd() mean the same tree, so the current folder must stay put during a test. Notifications are
 * caught by a hook and collected in a shared list, which tests read to see what the user would
 * have been told.
 */
#include "os/folders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "os/debug.h"
#include "os/paths.h"
#include "support/testutil.h"
#include "util/util.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

namespace {

std::string cwd() { return fs::current_path().string(); }

// Permission bits don't stop root from writing, so the tests that rely on an unwritable folder ask
// this first.
bool running_as_root() { return geteuid() == 0; }

void make_file(const std::string& path, const std::string& bytes = "x") { write_file_bytes(path, bytes); }

void make_program(const std::string& path) {
  write_file_bytes(path, "#!/bin/sh\nexit 0\n");
  fs::permissions(path, fs::perms::owner_all);
}

// Shared by the whole test program because the hook is a plain function; SetUp empties it so that
// counts start from zero.
std::vector<std::string> notices;
int record_notice(const std::string& msg, int) {
  notices.push_back(msg);
  return 0;
}

// A clean environment: every folder variable points into the test's folder or
// is unset, app_dir is the fake program folder "app/".
class FoldersTest : public ::testing::Test {
 protected:
  // PATH is left alone here, so the tests whose result depends on the search path set it
  // themselves.
  void SetUp() override {
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR", "TMPDIR", "TEMP", "TMP"}) unsetenv(name);
    fs::create_directories("home");
    fs::create_directories("app");
    setenv("HOME", (cwd() + "/home").c_str(), 1);
    // The trailing slash is part of the value: the code under test is expected to yield paths such
    // as "<cwd>/app/data" from it.
    app_dir = cwd() + "/app/";
    guard_ = std::make_unique<DebugHooksGuard>();
    // Set after the guard is created, so the guard already exists when the hook is changed.
    debug_hooks.NOTIFICATION = &record_notice;
    notices.clear();
  }
  std::unique_ptr<DebugHooksGuard> guard_;
};

// ---- Settings, home and documents ---------------------------------------------

TEST_F(FoldersTest, SettingsFolderFromTheEnvironment) {
  fs::create_directories("cfg");
  setenv("XDG_CONFIG_HOME", (cwd() + "/cfg").c_str(), 1);
  EXPECT_EQ(GET_SETTINGS_DIR(), cwd() + "/cfg/TARNWICK");
  EXPECT_TRUE(fs::is_directory("cfg/TARNWICK"));

  // A relative XDG_CONFIG_HOME doesn't count; ~/.config is made for a fresh account.
  setenv("XDG_CONFIG_HOME", "cfg", 1);
  // The folder cfg still exists from the step above, so landing under home shows that the value
  // was rejected for being relative, not for being missing.
  EXPECT_EQ(GET_SETTINGS_DIR(), cwd() + "/home/.config/TARNWICK");
  EXPECT_TRUE(fs::is_directory("home/.config/TARNWICK"));
  struct stat st;
  ASSERT_EQ(stat("home/.config", &st), 0);
  // The mask drops the file type bits that st_mode also holds. A plain 0777 creation under a
  // common umask of 022 would give 0755 and fail here.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Without any configuration folder: beside the program.
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  EXPECT_EQ(GET_SETTINGS_DIR(), cwd() + "/app/TARNWICK-settings");
  EXPECT_TRUE(fs::is_directory("app/TARNWICK-settings"));
  // An unset HOME gives an empty string, which callers must not join with "/" or they would get
  // the root folder.
  EXPECT_EQ(GET_HOME_DIR(), "");
}

TEST_F(FoldersTest, DocumentsFolderCandidates) {
  fs::create_directories("docs");
  setenv("XDG_DOCUMENTS_DIR", (cwd() + "/docs").c_str(), 1);
  EXPECT_EQ(GET_DOCUMENTS_DIR(), cwd() + "/docs");
  EXPECT_EQ(GET_HOME_DIR(), cwd() + "/home");

  // No documents folder and no home: never "/", but the current folder.
  unsetenv("XDG_DOCUMENTS_DIR");
  unsetenv("HOME");
  EXPECT_EQ(GET_DOCUMENTS_DIR(), cwd());
}

TEST_F(FoldersTest, ReadOnlyDocumentsFallToTheDesktop) {
  if (running_as_root()) GTEST_SKIP() << "root ignores read-only bits";
  fs::create_directories("docs");
  fs::create_directories("home/Desktop");
  // Read and execute without write: the folder can be listed and entered, but no file can be
  // created in it.
  fs::permissions("docs", fs::perms::owner_read | fs::perms::owner_exec);
  setenv("XDG_DOCUMENTS_DIR", (cwd() + "/docs").c_str(), 1);
  EXPECT_EQ(GET_DOCUMENTS_DIR(), cwd() + "/home/Desktop");
  // The check above is an EXPECT, not an ASSERT, so this line runs even after a failure and the
  // folder doesn't stay read-only.
  fs::permissions("docs", fs::perms::owner_all);
}

// ---- The run's temporary folder ----------------------------------------------------

const char kRunFolderPattern[] = "tarnwick[0-9]{14}\\.[0-9]{1,3}\\.tmp/";

// The base path's dots are escaped so that they match only themselves, and the pattern must cover
// the whole string, including the final slash. With base "/w/a.b" a match looks like
// "/w/a.b/tarnwick20210414093005.57.tmp/".
void expect_private_run_folder(const std::string& t, const std::string& base) {
  EXPECT_THAT(t, MatchesRegex(std::regex_replace(base, std::regex("[.]"), "\\.") + "/" + kRunFolderPattern));
  struct stat st;
  // The slash has to go before lstat, because a path ending in "/" is resolved through a symbolic
  // link. Without it a link is reported as a link and fails the S_ISDIR check.
  ASSERT_EQ(lstat(TRIM_TRAILING_SLASHES(t).c_str(), &st), 0) << t;
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The wider mask 07777 also covers the setuid, setgid and sticky bits, so none of those may be
  // set either.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());
  EXPECT_TRUE(fs::is_empty(t));
}

TEST_F(FoldersTest, TmpdirIsAPrivateRunFolder) {
  fs::create_directories("tmpa");
  setenv("TMPDIR", (cwd() + "/tmpa").c_str(), 1);
  // Creating a folder with mode 0700 under this mask leaves 0500, which lacks owner write. The
  // expected 0700 therefore needs the mode to be set explicitly after creation.
  const mode_t old_umask = umask(0277);  // takes owner bits that the folder needs
  std::string t = GET_TMPDIR();
  // Put back before anything else is created, as the mask applies to the whole process and would
  // affect the folders and files made below.
  umask(old_umask);
  expect_private_run_folder(t, cwd() + "/tmpa");
  std::string second = GET_TMPDIR();
  expect_private_run_folder(second, cwd() + "/tmpa");
  // Both calls can fall in the same second, so the time stamp alone can't be what keeps the names
  // apart.
  EXPECT_NE(second, t);

  // The program's own clean-up recognises and deletes it.
  tmpdir = t;
  // A nested folder with a file in it makes sure the deletion is recursive; removing a single
  // empty folder wouldn't be enough.
  fs::create_directories(t + "playing.tmp/sub");
  make_file(t + "playing.tmp/sub/a.lmp");
  KILLDIR(tmpdir, true);
  EXPECT_FALSE(fs::exists(TRIM_TRAILING_SLASHES(t)));
}

TEST_F(FoldersTest, TmpdirCandidatesSkipEmptyAndUnwritable) {
  fs::create_directories("tb");
  setenv("TMPDIR", "", 1);  // set but empty: no folder at all
  setenv("TEMP", (cwd() + "/missing").c_str(), 1);
  setenv("TMP", (cwd() + "/tb").c_str(), 1);
  expect_private_run_folder(GET_TMPDIR(), cwd() + "/tb");

  // A relative value comes back absolute: the current folder changes later.
  fs::create_directories("rel");
  // TMP still names the usable folder tb, so a result under rel also shows that TMPDIR is
  // preferred over it.
  setenv("TMPDIR", "rel", 1);
  expect_private_run_folder(GET_TMPDIR(), cwd() + "/rel");
}

TEST_F(FoldersTest, TmpdirUnderAReadOnlyTempFolderGoesToTheNext) {
  if (running_as_root()) GTEST_SKIP() << "root ignores read-only bits";
  fs::create_directories("ro");
  fs::create_directories("rw");
  fs::permissions("ro", fs::perms::owner_read | fs::perms::owner_exec);
  // TMPDIR stays unset from SetUp, so the read-only folder is reached through TEMP and the
  // writable one through TMP.
  setenv("TEMP", (cwd() + "/ro").c_str(), 1);
  setenv("TMP", (cwd() + "/rw").c_str(), 1);
  expect_private_run_folder(GET_TMPDIR(), cwd() + "/rw");
  fs::permissions("ro", fs::perms::owner_all);
}

// Builds the 14-digit local time used in run folder names, for example 20210414093005 for 09:30:05
// on 14 April 2021.
std::string stamp_at(std::time_t when) {
  std::tm tm;
  localtime_r(&when, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
  return buf;
}

// A name already taken, by a folder or by a link to someone else's folder,
// is never reused: the run folder gets a new random number.
TEST_F(FoldersTest, TmpdirNeverReusesAnExistingName) {
  fs::create_directories("tmpa");
  fs::create_directories("victim");
  // The mode becomes 0750, deliberately different from 0700, so that a mode change made through
  // the link would show up at the end.
  fs::permissions("victim", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  setenv("TMPDIR", (cwd() + "/tmpa").c_str(), 1);
  constexpr double kSeed = 4242;
  // The test predicts the name by making the same random draws, in the same order, as GET_TMPDIR
  // will. If that function's draws change, these must change too, or the names below no longer
  // collide and the test passes without testing anything.
  RESEED_PRNG(kSeed);
  RANDINT(100000);  // the writability probe of the first candidate
  const int32_t first = RANDINT(1000);
  std::vector<std::string> taken;
  const std::time_t now = std::time(nullptr);
  // Names are taken for the current second and the next two, so the collision still happens if the
  // clock moves on before GET_TMPDIR reads it.
  for (int s = 0; s < 3; ++s) {
    std::string name = "tmpa/tarnwick" + stamp_at(now + s) + "." + std::to_string(first) + ".tmp";
    if (s == 1) {
      // The target is absolute because a relative one would be resolved from tmpa, where the link
      // lies, and not from the current folder.
      fs::create_directory_symlink(cwd() + "/victim", name);
    } else {
      fs::create_directory(name);
      make_file(name + "/mine");
    }
    // Stored as an absolute path with a final slash, the form GET_TMPDIR returns; otherwise the
    // EXPECT_NE below could never fail.
    taken.push_back(cwd() + "/" + name + "/");
  }

  // Rewinds the generator, so GET_TMPDIR's first try gets the number already used in the taken
  // names.
  RESEED_PRNG(kSeed);
  std::string t = GET_TMPDIR();
  expect_private_run_folder(t, cwd() + "/tmpa");
  for (const std::string& name : taken) EXPECT_NE(t, name);
  // Entries 0 and 2 are the real folders and entry 1 is the link, so the marker file is looked for
  // only in the former.
  EXPECT_TRUE(fs::exists(taken[0] + "mine"));
  EXPECT_TRUE(fs::exists(taken[2] + "mine"));
  EXPECT_TRUE(fs::is_symlink(TRIM_TRAILING_SLASHES(taken[1])));
  EXPECT_TRUE(fs::is_empty("victim"));
  struct stat st;
  ASSERT_EQ(stat("victim", &st), 0);
  EXPECT_NE(st.st_mode & 0777, 0700u);  // untouched, not made "ours"
}

// ---- Data files, help and support folders ------------------------------------------

TEST_F(FoldersTest, DataFolderBesideTheProgramOrHere) {
  EXPECT_EQ(GET_DATA_DIR(), "data");  // made in the current folder
  EXPECT_TRUE(fs::is_directory("data"));
  fs::create_directories("app/data");
  // The folder data made by the first call still exists here, so this also shows that the one
  // beside the program wins.
  EXPECT_EQ(GET_DATA_DIR(), cwd() + "/app/data");
}

// The search order is the current folder, data/, the program folder, then its data/. x.bmp exists
// in the first three, and removing the winner each time exposes the next place.
TEST_F(FoldersTest, FinddatafileOrderAndKinds) {
  fs::create_directories("data");
  fs::create_directories("app/data");
  make_file("x.bmp");
  make_file("data/x.bmp");
  make_file("app/x.bmp");
  make_file("app/data/y.bmp");
  fs::create_directories("app/data/slices");
  fs::create_directories("z.bmp");
  make_file("app/data/z.bmp");

  EXPECT_EQ(FINDDATAFILE("x.bmp", false), "x.bmp");
  fs::remove("x.bmp");
  EXPECT_EQ(FINDDATAFILE("x.bmp", false), "data/x.bmp");
  fs::remove("data/x.bmp");
  EXPECT_EQ(FINDDATAFILE("x.bmp", false), cwd() + "/app/x.bmp");
  EXPECT_EQ(FINDDATAFILE("y.bmp", false), cwd() + "/app/data/y.bmp");
  EXPECT_EQ(FINDDATAFILE("z.bmp", false), cwd() + "/app/data/z.bmp");  // the folder z.bmp never
  // The two functions differ in kind: a folder is no match for FINDDATAFILE, and a file is none
  // for FINDDATADIR.
  EXPECT_EQ(FINDDATAFILE("slices", false), "");
  EXPECT_EQ(FINDDATADIR("slices", false), cwd() + "/app/data/slices");
  EXPECT_EQ(FINDDATADIR("y.bmp", false), "");

  // With false as second argument a failed search must leave the log as it was; the same kind of
  // failure with true adds an error.
  std::string before = log_text();
  EXPECT_EQ(FINDDATAFILE("", false), "");
  EXPECT_EQ(FINDDATAFILE("nope.bmp", false), "");
  EXPECT_EQ(log_text(), before);
  EXPECT_EQ(FINDDATAFILE("", true), "");
  EXPECT_THAT(log_text(), HasSubstr("(BUG) ERROR: finddatafile/dir: blank filename"));
  EXPECT_EQ(FINDDATADIR("nope", true), "");
  EXPECT_THAT(log_text(), HasSubstr("ERROR: Data directory data/nope not found. The TARNWICK apparently "
                                    "isn't installed properly. Try reinstalling."));
}

TEST_F(FoldersTest, FilenameRelativeToDatadir) {
  fs::create_directories("app/data/sub");
  make_file("app/data/sub/file.png");
  EXPECT_EQ(FILENAME_RELATIVE_TO_DATADIR(cwd() + "/app/data/sub/file.png"), "sub/file.png");
  // The match ignores case and resolves "sub/.." before comparing, so this spelling gives the same
  // relative name as the one above.
  EXPECT_EQ(FILENAME_RELATIVE_TO_DATADIR(cwd() + "/app/DATA/sub/../sub/file.png"), "sub/file.png");
  EXPECT_TRUE(notices.empty());

  make_file("else.png");
  // The last path starts with the data folder's text but resolves to app/x.png, so a simple prefix
  // comparison would wrongly accept it.
  for (const std::string& outside :
       {cwd() + "/else.png", std::string("else.png"), cwd() + "/app/data/../x.png"}) {
    notices.clear();
    EXPECT_EQ(FILENAME_RELATIVE_TO_DATADIR(outside), "") << outside;
    ASSERT_EQ(notices.size(), 1u) << outside;
    EXPECT_EQ(notices[0], "Not a valid asset file: not inside " + cwd() + "/app/data");
  }
}

TEST_F(FoldersTest, HelpFolderPrefersDocuments) {
  documents_dir = cwd() + "/docs";
  fs::create_directories("docs/twkhelp");
  fs::create_directories("app/twkhelp");
  make_file("app/twkhelp/menu.txt");
  EXPECT_EQ(GET_HELP_DIR(), cwd() + "/docs/twkhelp");
  // With a file name, the existence of the documents help folder isn't enough: it lacks menu.txt,
  // so the program's folder is chosen until the file is added.
  EXPECT_EQ(GET_HELP_DIR("menu.txt"), cwd() + "/app/twkhelp");
  make_file("docs/twkhelp/menu.txt");
  EXPECT_EQ(GET_HELP_DIR("menu.txt"), cwd() + "/docs/twkhelp");
  fs::remove_all("docs");
  EXPECT_EQ(GET_HELP_DIR(), cwd() + "/app/twkhelp");
  fs::remove_all("app/twkhelp");
  EXPECT_EQ(GET_HELP_DIR(), cwd() + "/app/twkhelp");  // whether or not it exists
}

TEST_F(FoldersTest, SupportFolderBesideTheProgramElseInSettings) {
  EXPECT_EQ(GET_SUPPORT_DIR(), cwd() + "/app/support");
  EXPECT_TRUE(fs::is_directory("app/support"));
  // A plain return and not a skip, since the first half has already been checked for root as well.
  if (running_as_root()) return;  // the fallback needs an unwritable program folder
  // The support folder must go first; an existing one would not have to be created, and the
  // read-only program folder would then not get in the way.
  fs::remove("app/support");
  fs::create_directories("settings");
  settings_dir = cwd() + "/settings";
  fs::permissions("app", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(GET_SUPPORT_DIR(), cwd() + "/settings/support");
  fs::permissions("app", fs::perms::owner_all);
}

// ---- Helper programs ------------------------------------------------------------------

TEST_F(FoldersTest, HelperBesideTheProgramNeedsNoSupportFolder) {
  make_program("app/curl");
  EXPECT_EQ(FIND_HELPER_APP("curl", false, ""), cwd() + "/app/curl");
  // The search must not leave an empty support folder behind when the helper is found beside the
  // program.
  EXPECT_FALSE(fs::exists("app/support"));
}

TEST_F(FoldersTest, HelperInTheSupportFolderIsKept) {
  fs::create_directories("app/support");
  make_program("app/support/zip");
  EXPECT_EQ(FIND_HELPER_APP("zip"), cwd() + "/app/support/zip");
  // Asked twice on purpose: the first search must neither remove nor move the helper it finds.
  EXPECT_EQ(FIND_HELPER_APP("zip"), cwd() + "/app/support/zip");
  EXPECT_TRUE(fs::exists("app/support/zip"));
}

TEST_F(FoldersTest, HelperOnTheSearchPath) {
  fs::create_directories("bin1");
  fs::create_directories("bin2");
  make_file("bin1/gifsicle");  // not executable: passed over
  make_program("bin2/gifsicle");
  make_program("gifsicle");  // in the current folder: never found through an empty entry
  make_program("app/notes");
  fs::permissions("app/notes", fs::perms::owner_read);  // beside the program but not executable

  // The entries are empty, relative, a folder with a non-executable file, and finally a folder
  // with a real match. Only the last may be used, so the result is absolute and stays valid when
  // the current folder changes.
  setenv("PATH", (":bin2:" + cwd() + "/bin1:" + cwd() + "/bin2").c_str(), 1);
  EXPECT_EQ(FIND_HELPER_APP("gifsicle"), cwd() + "/bin2/gifsicle");
  setenv("PATH", (":.:bin2:" + cwd() + "/bin1").c_str(), 1);
  EXPECT_EQ(FIND_HELPER_APP("gifsicle"), "");
  EXPECT_EQ(FIND_HELPER_APP("notes"), "");
  // The file exists relative to the current folder, but a helper name containing a folder is not
  // accepted.
  EXPECT_EQ(FIND_HELPER_APP("bin2/gifsicle"), "");
  EXPECT_TRUE(notices.empty());  // nothing offered without try_install
}

TEST_F(FoldersTest, MissingHelperNamesItsDebianPackage) {
  // A search path without any programs keeps an unzip installed on the machine from being found.
  setenv("PATH", (cwd() + "/nothing").c_str(), 1);
  std::string url = "http://example.invalid/jpegtran.zip";
  EXPECT_EQ(INSTALL_WINDOWS_HELPER_APP("jpegtran", url), "");
  EXPECT_EQ(url, "http://example.invalid/jpegtran.zip");
  EXPECT_EQ(FIND_HELPER_APP("unzip", true, ""), "");
  EXPECT_EQ(FIND_HELPER_APP("tool", true, ""), "");
  // One notice for each of the three calls, in call order. The ASSERT guards the indexing that
  // follows.
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_THAT(notices[0],
              HasSubstr("jpegtran was not found. Install the Debian package \"libjpeg-turbo-progs\""));
  EXPECT_THAT(notices[1], HasSubstr("unzip was not found. Install the Debian package \"unzip\""));
  EXPECT_THAT(notices[2], HasSubstr("tool was not found. Install it with the system's package manager."));
  // Nothing was fetched into the support folder.
  EXPECT_TRUE(fs::is_empty("app/support"));
}

TEST(FoldersMessageTest, MissingHelperMessage) {
  EXPECT_EQ(MISSING_HELPER_MESSAGE("gifsicle"), "gifsicle is missing. (It should be in the support folder.)");
  EXPECT_EQ(MISSING_HELPER_MESSAGE("wrenc.exe"),
            "wrenc.exe is missing. (It should be in the same folder as scrivet.exe.)");
  // Two names joined by "and" are alternatives, which changes the wording to "only one required"
  // and brings in the names of a download and a package.
  std::string both = MISSING_HELPER_MESSAGE("madplay and oggenc");
  EXPECT_THAT(both,
              testing::StartsWith("madplay and oggenc are both missing (only one required). (It should be "
                                  "in the support folder.)"));
  EXPECT_THAT(both, HasSubstr("madplay+oggenc.zip"));
  EXPECT_THAT(both, HasSubstr("vorbis-tools"));
}

TEST(FoldersAppDirTest, AppDirIsTheExecutablesFolder) {
  SET_APP_DIR();
  char buf[4096];
  // readlink adds no terminating zero, so one byte is kept free for the one written below.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  ASSERT_GT(n, 0);
  buf[n] = '\0';
  EXPECT_EQ(app_dir, fs::path(buf).parent_path().string() + "/");
  EXPECT_TRUE(fs::exists(app_dir + TRIMPATH(buf)));
}

}  // namespace
