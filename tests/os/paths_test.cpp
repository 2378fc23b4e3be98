/*
 * Checks the path helpers as pure text functions and the file operations on a small tree built
 * anew for each test. The fixture places links in that tree that lead to a sibling folder, so a
 * delete or copy that follows a link too far shows up as a change there. Results are judged from
 * the return value, the file system, the log and the notifications caught by a replaced debug
 * hook. Paths are relative to the current folder, which also serves as the allowed root in many of
 * the deletion tests. Tests that depend on missing permissions skip themselves for root.
 */
#include "os/paths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "os/debug.h"
#include "os/fileio.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "os/os_posix.h"
#include "support/testutil.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using Names = std::vector<std::string>;

namespace {

std::string cwd() { return fs::current_path().string(); }

// Folder order is unspecified, so listings are sorted by byte value before they are compared: dots
// come first, then capitals, then small letters.
Names sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The list starts with a stale entry, so every comparison also shows that FINDFILES discards what
// the caller's vector held, even when it refuses the request.
Names list(const std::string& folder, const std::string& mask, int32_t kind, bool hidden) {
  Names names{"stale"};
  FINDFILES(folder, mask, kind, hidden, names);
  return sorted(names);
}

// The default content is one byte, and the expected folder size in the copy test counts on that.
void make_file(const std::string& path, const std::string& bytes = "x") { write_file_bytes(path, bytes); }

// Unlike a stat-based check, this gives the mode of a link itself and not that of its target; 0
// also stands for a missing path.
mode_t mode_of(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

bool running_as_root() { return geteuid() == 0; }

// Notifications shown while a test runs.
std::vector<std::string> notices;
// Stands in for the notification hook, so that messages meant for the user can be counted and
// compared.
int record_notice(const std::string& msg, int) {
  notices.push_back(msg);
  return 0;
}

// A tree with the awkward cases: dot-files, a hidden folder, a folder named
// like a file, mixed-case names, and links that point out of the tree.
//   t/Readme.TXT  t/data.lmp  t/noext  t/.hidden
//   t/sub/inner.txt  t/sub/.dot  t/x.bmp/  t/.hdir/
//   t/link -> outside/   t/filelink -> outside/keep.txt
//   outside/keep.txt
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories("t/sub");
    fs::create_directories("t/x.bmp");
    fs::create_directories("t/.hdir");
    fs::create_directories("outside");
    make_file("t/Readme.TXT");
    make_file("t/data.lmp", "lump");
    make_file("t/noext");
    make_file("t/.hidden");
    make_file("t/sub/inner.txt");
    make_file("t/sub/.dot");
    make_file("outside/keep.txt", "keep");
    // The link targets are absolute. A relative target would be looked up from inside t, where
    // there is no "outside".
    fs::create_directory_symlink(cwd() + "/outside", "t/link");
    fs::create_symlink(cwd() + "/outside/keep.txt", "t/filelink");
    guard_ = std::make_unique<DebugHooksGuard>();
    debug_hooks.NOTIFICATION = &record_notice;
    // The list is shared by all tests, so what an earlier one recorded must go.
    notices.clear();
  }

  // Compares the complete listing as well as the contents, so it catches files added to the folder
  // as well as files removed or changed.
  void expect_outside_intact() {
    EXPECT_EQ(read_file_bytes("outside/keep.txt"), "keep");
    Names left;
    for (const auto& e : fs::directory_iterator("outside")) left.push_back(e.path().filename().string());
    EXPECT_EQ(sorted(left), Names{"keep.txt"});
  }

  std::unique_ptr<DebugHooksGuard> guard_;
};

// ---- Pure helpers --------------------------------------------------------

struct Case {
  // Only for the failure message; the function called is the one in fn.
  const char* op;
  std::string (*fn)(const std::string&);
  std::string in;
  std::string out;
};

TEST(PathsPureTest, OneArgumentHelpersTable) {
  // A drive root needs a separator, so "C:x" has none. Trimming slashes stops at the root: "//"
  // becomes "/". A leading dot starts a name, not an extension. In SIMPLIFY_PATH a ".." at a root
  // is dropped, so "C:\a\..\..\b" gives "C:/b", while a relative path keeps it: "a\..\..\b" gives
  // "../b". ADD_TRAILING_SLASH looks only for "/", so "a\" still gets one.
  const Case cases[] = {
      {"ADD_TRAILING_SLASH", ADD_TRAILING_SLASH, "", ""},
      {"ADD_TRAILING_SLASH", ADD_TRAILING_SLASH, "C:/x/", "C:/x/"},
      {"ADD_TRAILING_SLASH", ADD_TRAILING_SLASH, "a\\", "a\\/"},
      {"ADD_TRAILING_SLASH", ADD_TRAILING_SLASH, "a", "a/"},
      {"NORMALIZE_PATH", NORMALIZE_PATH, "a\\b/c\\", "a/b/c/"},
      {"TRIM_TRAILING_SLASHES", TRIM_TRAILING_SLASHES, "C:\\\\\\", "C:\\"},
      {"TRIM_TRAILING_SLASHES", TRIM_TRAILING_SLASHES, "a\\b//", "a\\b"},
      {"TRIM_TRAILING_SLASHES", TRIM_TRAILING_SLASHES, "/", "/"},
      {"TRIM_TRAILING_SLASHES", TRIM_TRAILING_SLASHES, "//", "/"},
      {"GET_PATH_ROOT", GET_PATH_ROOT, "c:/x", "c:/"},
      {"GET_PATH_ROOT", GET_PATH_ROOT, "C:x", ""},
      {"GET_PATH_ROOT", GET_PATH_ROOT, "1:\\x", ""},
      {"GET_PATH_ROOT", GET_PATH_ROOT, "/x", "/"},
      {"GET_PATH_ROOT", GET_PATH_ROOT, "\\\\srv\\share", "\\"},
      {"GET_PATH_ROOT", GET_PATH_ROOT, "", ""},
      {"GET_WINDOWS_PATH_ROOT", GET_WINDOWS_PATH_ROOT, "/x", ""},
      {"TRIM_PATH_ROOT", TRIM_PATH_ROOT, "C:/x/y", "x/y"},
      {"TRIM_PATH_ROOT", TRIM_PATH_ROOT, "x", "x"},
      {"TRIMPATH", TRIMPATH, "C:\\", ""},
      {"TRIMPATH", TRIMPATH, "a\\b\\", "b"},
      {"TRIMPATH", TRIMPATH, "name", "name"},
      {"TRIMPATH", TRIMPATH, "a/b\\c", "c"},
      {"TRIMFILENAME", TRIMFILENAME, "C:\\a\\b.txt", "C:/a"},
      {"TRIMFILENAME", TRIMFILENAME, "C:/b.txt", "C:/"},
      {"TRIMFILENAME", TRIMFILENAME, "C:\\", "C:/"},
      {"TRIMFILENAME", TRIMFILENAME, "\\b", "/"},
      {"TRIMFILENAME", TRIMFILENAME, "a/b/", "a"},
      {"TRIMFILENAME", TRIMFILENAME, "b.txt", ""},
      {"JUSTEXTENSION", JUSTEXTENSION, "a.b.c", "c"},
      {"JUSTEXTENSION", JUSTEXTENSION, ".profile", ""},
      {"JUSTEXTENSION", JUSTEXTENSION, "dir.x\\file", ""},
      {"JUSTEXTENSION", JUSTEXTENSION, "a.", ""},
      {"JUSTEXTENSION", JUSTEXTENSION, "C:\\dir.d\\file", ""},
      {"JUSTEXTENSION", JUSTEXTENSION, "x.tar.gz", "gz"},
      {"TRIMEXTENSION", TRIMEXTENSION, "a.b.c", "a.b"},
      {"TRIMEXTENSION", TRIMEXTENSION, ".profile", ".profile"},
      {"TRIMEXTENSION", TRIMEXTENSION, "dir.x\\file", "dir.x\\file"},
      {"TRIMEXTENSION", TRIMEXTENSION, "a.", "a"},
      {"TRIMEXTENSION", TRIMEXTENSION, "d/.rc", "d/.rc"},
      {"SIMPLIFY_PATH", SIMPLIFY_PATH, "C:/a/./b/../c", "C:/a/c"},
      {"SIMPLIFY_PATH", SIMPLIFY_PATH, "C:\\a\\..\\..\\b", "C:/b"},
      {"SIMPLIFY_PATH", SIMPLIFY_PATH, "\\..\\x", "/x"},
      {"SIMPLIFY_PATH", SIMPLIFY_PATH, "..\\..", "../.."},
      {"SIMPLIFY_PATH", SIMPLIFY_PATH, "a\\..", "."},
      {"SIMPLIFY_PATH", SIMPLIFY_PATH, "a\\..\\..\\b", "../b"},
      {"SIMPLIFY_PATH", SIMPLIFY_PATH, "\\\\srv\\share", "/srv/share"},
      {"SIMPLIFY_PATH", SIMPLIFY_PATH, "a//b/", "a/b"},
      {"SIMPLIFY_PATH", SIMPLIFY_PATH, "C:\\", "C:/"},
      {"SIMPLIFY_PATH", SIMPLIFY_PATH, "/a/../..", "/"},
      {"SIMPLIFY_PATH", SIMPLIFY_PATH, "Ab/./cD", "Ab/cD"},
      {"SIMPLIFY_PATH", SIMPLIFY_PATH, "", "."},
      {"SIMPLIFY_PATH", SIMPLIFY_PATH, ".", "."},
      {"ESCAPE_FILENAME", ESCAPE_FILENAME, "a \"b\"", "\"a \"b\"\""},
      {"DECODE_FILENAME", DECODE_FILENAME, "a\x7e\x7f\xa0\xa1", "a\x7e??\xa1"},
      {"FIXFILENAME", FIXFILENAME, "a|b", "a|b"},
      {"FIXFILENAME", FIXFILENAME, "say \"hi\"", "say \"hi\""},
      {"FIXFILENAME", FIXFILENAME, "caf\xe9\x7f", "caf\x7f"},
      {"FIXFILENAME", FIXFILENAME, "a/b\\c:d*e?f[g]h<i>j\tk", "abcdefghijk"},
  };
  // The operation and its input go into the message, because one failing row among many couldn't
  // be found otherwise.
  for (const Case& c : cases) EXPECT_EQ(c.fn(c.in), c.out) << c.op << "('" << c.in << "')";
}

TEST(PathsPureTest, TwoArgumentHelpersAndPredicates) {
  // The prefix is compared without regard to case, and the rest keeps its own spelling.
  EXPECT_EQ(SIMPLIFY_PATH_FURTHER("C:\\Data\\Sub\\f.txt", "c:\\data"), "Sub/f.txt");
  // "C:/Dat" is a prefix of the text, but the next character is an "a" and not a separator, so it
  // names a different folder and nothing is removed.
  EXPECT_EQ(SIMPLIFY_PATH_FURTHER("C:\\Data\\Sub\\f.txt", "C:\\Dat"), "C:/Data/Sub/f.txt");
  // The character after the prefix "C:/" is no separator.
  EXPECT_EQ(SIMPLIFY_PATH_FURTHER("C:\\Data\\Sub\\f.txt", "C:\\"), "C:/Data/Sub/f.txt");
  // A path equal to the base becomes ".", not an empty text.
  EXPECT_EQ(SIMPLIFY_PATH_FURTHER("/a/b/", "/A/B"), ".");
  // An empty base stands for the current folder.
  EXPECT_EQ(SIMPLIFY_PATH_FURTHER(cwd() + "/x/y", ""), "x/y");

  EXPECT_TRUE(PATHS_EQUAL("C:\\A\\b\\..\\c", "c:/a/c/"));
  // The comparison works on the text alone: a relative path isn't made absolute first, so two
  // spellings of one location can be unequal.
  EXPECT_FALSE(PATHS_EQUAL("a", cwd() + "/a"));

  EXPECT_EQ(PARENTDIR("/a/b", 1), "/a/");
  // The number says how many names to take off the end: two from "a/b/c" leaves "a/". When no name
  // is left the result is "./", and the root stays the root.
  EXPECT_EQ(PARENTDIR("a/b/c", 2), "a/");
  EXPECT_EQ(PARENTDIR("a", 1), "./");
  EXPECT_EQ(PARENTDIR("/", 1), "/");

  EXPECT_TRUE(LUMP_FILENAME_VALID(""));
  EXPECT_TRUE(LUMP_FILENAME_VALID("ok.lmp"));
  EXPECT_FALSE(LUMP_FILENAME_VALID("a\tb"));
  EXPECT_FALSE(LUMP_FILENAME_VALID("a/b"));
  EXPECT_FALSE(LUMP_FILENAME_VALID("a\\b"));

  for (const char* abs : {"/x", "\\x", "C:\\x", "c:/x"}) {
    EXPECT_TRUE(IS_ABSOLUTE_PATH(abs)) << abs;
    EXPECT_TRUE(IS_POSSIBLY_ABSOLUTE_PATH(abs)) << abs;
  }
  // "C:x" and "C:" have a drive letter but no separator after it, so they don't count as absolute
  // here.
  for (const char* rel : {"x", "C:x", "C:", "", "./x"}) {
    EXPECT_FALSE(IS_ABSOLUTE_PATH(rel)) << rel;
    EXPECT_FALSE(IS_POSSIBLY_ABSOLUTE_PATH(rel)) << rel;
  }
  // Names that merely begin or end with dots, such as "..a" or "a..", are ordinary; only a whole
  // ".." part matters.
  for (const char* inside : {"a.png", "sprites/a.png", "..a/b", "a../b", "./a", ""})
    EXPECT_TRUE(relative_path_stays_inside(inside)) << inside;
  // A ".." is refused even where the path would end up inside again, as in "a\..\b", and
  // backslashes separate parts just like slashes.
  for (const char* outside : {"/a.png", "..", "../a", "a/../../b", "a\\..\\b", "C:\\a", "a/.."})
    EXPECT_FALSE(relative_path_stays_inside(outside)) << outside;
  // The length 7 is given explicitly because the text contains a null character; without it the
  // string would end after "a" and pass as a harmless name.
  EXPECT_FALSE(relative_path_stays_inside(std::string("a\0/../b", 7)));

  EXPECT_EQ(JOIN_PATH("a//", "b"), "a/b");
  EXPECT_EQ(JOIN_PATH("", "b"), "b");
  // An absolute second part replaces the first instead of being appended to it.
  EXPECT_EQ(JOIN_PATH("a", "/b"), "/b");

  EXPECT_EQ(ABSOLUTE_PATH("x"), cwd() + "/x");
  // A path with a drive counts as absolute already and is returned as it is, backslashes included.
  EXPECT_EQ(ABSOLUTE_PATH("C:\\x"), "C:\\x");
  // Relative paths are resolved against this global, not the current folder. The true in the next
  // call asks for a trailing slash, giving "/orig/x/".
  orig_dir = "/orig";
  EXPECT_EQ(ABSOLUTE_WITH_ORIG_PATH("x", true), "/orig/x/");
  EXPECT_EQ(ABSOLUTE_WITH_ORIG_PATH("/y", false), "/y");

  // The C variant returns allocated text that the caller has to free.
  char* quoted = ESCAPE_FILENAMEC("a b");
  ASSERT_NE(quoted, nullptr);
  EXPECT_STREQ(quoted, "\"a b\"");
  free(quoted);
}

// ---- Probes -------------------------------------------------------------------

TEST_F(PathsTest, ReadProbesAndFileKinds) {
  EXPECT_TRUE(ISFILE("t/data.lmp"));
  EXPECT_TRUE(REAL_ISFILE("t/data.lmp"));
  EXPECT_TRUE(ISFILE("t/filelink"));  // links count as what they point to
  // Neither a folder, a folder named like a file, nor a missing path may pass, so the ".bmp" in a
  // name can't decide it.
  for (const char* not_file : {"t/sub", "t/x.bmp", "t/missing"}) {
    EXPECT_FALSE(ISFILE(not_file)) << not_file;
    EXPECT_FALSE(REAL_ISFILE(not_file)) << not_file;
  }
  EXPECT_TRUE(ISDIR(""));
  EXPECT_TRUE(ISDIR("t/link"));
  EXPECT_FALSE(ISDIR("t/data.lmp"));
  // Not the opposite of ISFILE: for the folder t/sub both answer false, while a missing path gives
  // true here.
  EXPECT_TRUE(IS_NOT_FILE("t/missing"));
  EXPECT_FALSE(IS_NOT_FILE("t/sub"));

  // An empty name is answered with false and a log line of its own in each probe, which helps to
  // find the caller that passed it.
  EXPECT_FALSE(ISFILE(""));
  EXPECT_FALSE(REAL_ISFILE(""));
  EXPECT_FALSE(FILEISWRITEABLE(""));
  EXPECT_THAT(log_text(), HasSubstr("! fileisreadable: no filename"));
  EXPECT_THAT(log_text(), HasSubstr("! real_isfile: no filename"));
  EXPECT_THAT(log_text(), HasSubstr("! fileiswriteable: no filename"));

  // The probe leaves no file open behind it, lazily or otherwise.
  for (int32_t fnum = 1; fnum <= kMaxFileNumber; ++fnum) EXPECT_EQ(openfiles[fnum], nullptr) << fnum;
}

TEST_F(PathsTest, UnreadableFileIsNoFileButStillARealFile) {
  if (running_as_root()) GTEST_SKIP() << "root reads files without read permission";
  // Without read permission the two checks part ways: ISFILE needs the file to be readable, while
  // REAL_ISFILE goes by its kind alone.
  fs::permissions("t/data.lmp", fs::perms::none);
  EXPECT_FALSE(ISFILE("t/data.lmp"));
  EXPECT_TRUE(REAL_ISFILE("t/data.lmp"));
  EXPECT_THAT(log_text(), HasSubstr("fileisreadable: Error 2 reading t/data.lmp"));
}

// The readable check answers as an open for reading through OPENFILE would:
// regular files (also through links) and nothing else, without blocking on a
// pipe, and as the installed filter has it.
int32_t hide_data_lmp(const std::string& path, bool, bool) {
  // Matches by the end of the path, so the filter hides the file whichever folder prefix is used
  // and lets everything else through unchanged.
  return path.ends_with("data.lmp") ? filterNotFound : filterPlain;
}

TEST_F(PathsTest, ReadableCheckAnswersAsAnOpenForReading) {
  // Opening a pipe for reading normally waits for a writer. If the check did that, the test would
  // hang here instead of failing.
  ASSERT_EQ(mkfifo("t/pipe", 0644), 0);
  make_file("t/locked.bin");
  fs::permissions("t/locked.bin", fs::perms::none);
  struct Case {
    const char* path;
    OpenFileFilter filter;
    bool readable;
  };
  const Case cases[] = {
      {"t/data.lmp", nullptr, true},         {"t/filelink", nullptr, true},
      {"t/sub", nullptr, false},             {"t/link", nullptr, false},
      {"t/missing", nullptr, false},         {"t/pipe", nullptr, false},
      {"t/locked.bin", nullptr, false},      {"t/data.lmp", &hide_data_lmp, false},
      {"t/Readme.TXT", &hide_data_lmp, true}, {"t/sub", &hide_data_lmp, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.filter ? " filtered" : ""));
    // Skipped before the hook is installed, so leaving the round early leaves no filter behind.
    if (std::string_view(c.path) == "t/locked.bin" && running_as_root()) continue;  // root reads it
    if (c.filter) set_openfile_hook(c.filter, true, true, nullptr);
    EXPECT_EQ(FILEISREADABLE(c.path), c.readable);
    // Removed after each row, since the rows without a filter expect none to be active.
    clear_openfile_hook();
  }
  for (int32_t fnum = 1; fnum <= kMaxFileNumber; ++fnum) EXPECT_EQ(openfiles[fnum], nullptr) << fnum;
}

TEST_F(PathsTest, WriteProbes) {
  EXPECT_TRUE(FILEISWRITEABLE("t/new.bin"));
  EXPECT_FALSE(fs::exists("t/new.bin"));  // created by the probe, deleted again
  // The probe on an existing file must not truncate it, which the comparison of its contents below
  // confirms.
  EXPECT_TRUE(FILEISWRITEABLE("t/data.lmp"));
  EXPECT_EQ(read_file_bytes("t/data.lmp"), "lump");
  EXPECT_FALSE(FILEISWRITEABLE("t/sub"));
  // The probe doesn't create missing folders, so a file in one can't be written.
  EXPECT_FALSE(FILEISWRITEABLE("t/nofolder/f"));

  EXPECT_TRUE(DIRISWRITEABLE("t"));
  EXPECT_TRUE(DIRISWRITEABLE(""));
  EXPECT_FALSE(DIRISWRITEABLE("t/missing"));
  // Looks for leftovers of the folder probe, hidden ones included, by the name pattern of its
  // trial files.
  Names left = list("t", "__testwrite_*", FT_FILE_OR_DIRECTORY, true);
  EXPECT_EQ(left, Names{});
}

TEST_F(PathsTest, ReadOnlyFilesAndFolders) {
  if (running_as_root()) GTEST_SKIP() << "root ignores read-only bits";
  // A read-only archinym.lmp marks the whole folder as not writable, even though the file system
  // would allow new files in it. The two checks after the first show exactly that difference.
  make_file("t/archinym.lmp", "game");
  ASSERT_TRUE(SETWRITEABLE("t/archinym.lmp", false));
  EXPECT_FALSE(FILEISWRITEABLE("t/archinym.lmp"));
  // New files could be made there, but the game's marker is read-only.
  EXPECT_TRUE(FILEISWRITEABLE("t/other.tmp"));
  EXPECT_FALSE(DIRISWRITEABLE("t"));

  // Read and search permission without write: the folder can be listed but nothing can be created
  // in it.
  fs::permissions("t/sub", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(DIRISWRITEABLE("t/sub"));
  // Full rights are restored so that the folder's contents can be deleted afterwards.
  fs::permissions("t/sub", fs::perms::owner_all);
}

TEST_F(PathsTest, TouchMakedirKillfileSafekill) {
  TOUCHFILE("t/touched");
  EXPECT_TRUE(REAL_ISFILE("t/touched"));
  EXPECT_EQ(read_file_bytes("t/touched"), "");
  // Touching an existing file must leave its contents as they are.
  TOUCHFILE("t/data.lmp");
  EXPECT_EQ(read_file_bytes("t/data.lmp"), "lump");
  TOUCHFILE("t/nofolder/f");
  EXPECT_THAT(log_text(), HasSubstr("! touchfile(): could not open t/nofolder/f"));

  EXPECT_EQ(MAKEDIR("t/made"), 0);
  EXPECT_TRUE(ISDIR("t/made"));
  // An existing folder counts as success and is only logged, so repeated calls are harmless.
  EXPECT_EQ(MAKEDIR("t/made"), 0);
  EXPECT_THAT(log_text(), HasSubstr("makedir: t/made already exists"));
  std::string before = log_text();
  // Returns 0 although a file has the name and no folder was made. A result of 0 therefore doesn't
  // prove that the folder exists; ISDIR does.
  EXPECT_EQ(MAKEDIR("t/data.lmp"), 0);
  EXPECT_TRUE(REAL_ISFILE("t/data.lmp"));
  EXPECT_EQ(log_text(), before);  // nothing logged when a file stands there
  // Missing parents are not created, and a failure gives 1.
  EXPECT_EQ(MAKEDIR("t/a/b/c"), 1);
  EXPECT_THAT(log_text(), HasSubstr("! Could not mkdir(t/a/b/c): No such file or directory"));

  EXPECT_FALSE(KILLFILE("t/missing"));
  EXPECT_THAT(log_text(), HasSubstr("! Could not remove(t/missing): No such file or directory"));
  // SAFEKILL treats "nothing to delete" as success, where KILLFILE above reports failure for the
  // same path. A folder is left alone but also counts as success.
  EXPECT_TRUE(SAFEKILL("t/missing"));
  EXPECT_TRUE(SAFEKILL("t/sub"));  // not a file: nothing to delete
  EXPECT_TRUE(ISDIR("t/sub"));
  EXPECT_TRUE(SAFEKILL("t/touched"));
  EXPECT_FALSE(fs::exists("t/touched"));
  EXPECT_TRUE(KILLFILE("t/filelink"));  // the link goes, its target stays
  EXPECT_EQ(read_file_bytes("outside/keep.txt"), "keep");
}

TEST_F(PathsTest, KillfileClosesLazilyClosedFilesFirst) {
  // A lazily closed file keeps its slot in openfiles and stays open underneath. KILLFILE has to
  // close it before deleting, which the empty slot at the end proves.
  int32_t fnum = 0;
  ASSERT_EQ(OPENFILE("t/data.lmp", FOR_BINARY + ACCESS_READ, fnum), 0);
  ASSERT_EQ(lazyclose(fnum), 0);
  ASSERT_NE(openfiles[fnum], nullptr);  // still open underneath
  EXPECT_TRUE(KILLFILE("t/data.lmp"));
  EXPECT_EQ(openfiles[fnum], nullptr);
}

// ---- Listings --------------------------------------------------------------------

TEST_F(PathsTest, FindfilesKindsHiddenAndMasks) {
  // The mask "*.*" also matches names without a dot, such as noext, as it does on Windows.
  EXPECT_EQ(list("t", "*.*", FT_FILE, false), (Names{"Readme.TXT", "data.lmp", "filelink", "noext"}));
  // An empty mask selects everything, and the hidden flag brings in dot-files. "." and ".." are
  // not listed in either case.
  EXPECT_EQ(list("t", "", FT_FILE, true), (Names{".hidden", "Readme.TXT", "data.lmp", "filelink", "noext"}));
  EXPECT_EQ(list("t", "*.*", FT_DIRECTORY, false), (Names{"link", "sub", "x.bmp"}));
  EXPECT_EQ(list("t/", "*", FT_DIRECTORY, true), (Names{".hdir", "link", "sub", "x.bmp"}));
  // Both the kind and the mask must fit: x.bmp is a folder, so it appears when folders are allowed
  // and is missing from the next listing, which asks for files only.
  EXPECT_EQ(list("t", "*.bmp", FT_FILE_OR_DIRECTORY, false), (Names{"x.bmp"}));
  EXPECT_EQ(list("t", "*.bmp", FT_FILE, false), (Names{}));
  EXPECT_EQ(list("t", "*.txt", FT_FILE, false), (Names{"Readme.TXT"}));
  EXPECT_EQ(list("t", "README.txt", FT_FILE, false), (Names{"Readme.TXT"}));
  EXPECT_EQ(list("t", "?oext", FT_FILE, false), (Names{"noext"}));
  // Needs two letters a with anything around them. data.lmp has both, while Readme.TXT has just
  // one.
  EXPECT_EQ(list("t", "*a*a*", FT_FILE, false), (Names{"data.lmp"}));
  // A mask has to cover the whole name: "d*.lm" leaves the final p of data.lmp unmatched.
  EXPECT_EQ(list("t", "d*.lm", FT_FILE, false), (Names{}));
  EXPECT_EQ(list("t/link", "*.*", FT_FILE, false), (Names{"keep.txt"}));
  EXPECT_EQ(list("t/missing", "*.*", FT_FILE_OR_DIRECTORY, true), (Names{}));
}

TEST_F(PathsTest, FindfilesRefusesEmptyFolderAndBadKind) {
  EXPECT_EQ(list("", "*.*", FT_FILE, false), Names{});
  EXPECT_THAT(log_text(), HasSubstr("findfiles called with empty directory"));
  EXPECT_EQ(list("t", "*.*", FT_SPECIAL, false), Names{});
  EXPECT_THAT(log_text(), HasSubstr("findfiles: bad filetype"));
}

TEST_F(PathsTest, FindFileAnycase) {
  // Returns the spelling found on disk. Without a match the wanted path comes back, so the result
  // alone doesn't tell whether the file exists.
  EXPECT_EQ(FIND_FILE_ANYCASE("t/readme.txt", FT_FILE), "t/Readme.TXT");
  EXPECT_EQ(FIND_FILE_ANYCASE("t\\README.TXT", FT_FILE), "t/Readme.TXT");
  EXPECT_EQ(FIND_FILE_ANYCASE("t/SUB", FT_DIRECTORY), "t/sub");
  EXPECT_EQ(FIND_FILE_ANYCASE("t/X.BMP", FT_FILE), "t/X.BMP");  // a folder is no file
  EXPECT_EQ(FIND_FILE_ANYCASE("t/missing", FT_FILE), "t/missing");
  // Wildcards are taken literally here, although the same mask would match Readme.TXT in a
  // listing.
  EXPECT_EQ(FIND_FILE_ANYCASE("t/*.txt", FT_FILE), "t/*.txt");
  make_file("Top.DAT");
  // A bare name that is found in the current folder comes back as an absolute path.
  EXPECT_EQ(FIND_FILE_ANYCASE("top.dat", FT_FILE), cwd() + "/Top.DAT");

  fs::create_directory("t/two");
  // Two names that differ only in case. An exact match wins over the other, yet the ambiguity is
  // still logged. For "Ab", which matches neither exactly, either name is accepted, since folder
  // order decides.
  make_file("t/two/ab");
  make_file("t/two/AB");
  EXPECT_EQ(FIND_FILE_ANYCASE("t/two/AB", FT_FILE), "t/two/AB");
  EXPECT_EQ(FIND_FILE_ANYCASE("t/two/ab", FT_FILE), "t/two/ab");
  EXPECT_THAT(log_text(), HasSubstr("find_path_anycase: multiple files case-insensitively match t/two/AB"));
  std::string any = FIND_FILE_ANYCASE("t/two/Ab", FT_FILE);
  EXPECT_TRUE(any == "t/two/ab" || any == "t/two/AB") << any;
}

TEST_F(PathsTest, FindFilePortablyResultsAndRefusals) {
  // The game's folder is t; its links point to outside/, beside it.
  fs::create_directory("t/sub/deep");
  // The current folder is the boundary that found files may not leave, so the test moves into t to
  // put "outside" beyond it.
  ASSERT_EQ(chdir("t"), 0);
  // The result is either a usable path or a message, in the same string. "C:x.rpg" is refused here
  // although IS_ABSOLUTE_PATH says no to that form. link/keep.txt exists but really lies outside,
  // so it is refused, while link/nothing is just reported as not found. "sub/../data.lmp" stays
  // inside and is simplified.
  const std::pair<std::string, std::string> cases[] = {
      {"/x.rpg", "Absolute path not allowed: /x.rpg"},
      {"\\x.rpg", "Absolute path not allowed: \\x.rpg"},
      {"C:\\x.rpg", "Absolute path not allowed: C:\\x.rpg"},
      {"C:x.rpg", "Absolute path not allowed: C:x.rpg"},
      {"../outside/keep.txt", "Path outside the current folder not allowed: ../outside/keep.txt"},
      {"sub/../../x", "Path outside the current folder not allowed: sub/../../x"},
      {"..", "Path outside the current folder not allowed: .."},
      {"link/keep.txt", "Path outside the current folder not allowed: link/keep.txt"},
      {"filelink", "Path outside the current folder not allowed: filelink"},
      {"link", "Path outside the current folder not allowed: link"},
      {"sub/../data.lmp", "data.lmp"},
      {"sub\\deep\\", "sub/deep"},
      {".//x.bmp", "x.bmp"},
      {"", "."},
      {"nothing", "Can't find nothing"},
      {"sub/../nothing", "Can't find nothing"},
      {"link/nothing", "Can't find link/nothing"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(FIND_FILE_PORTABLY(in), out) << in;
}

// ---- Deleting folders --------------------------------------------------------------

TEST_F(PathsTest, KilldirRemovesTreeButNeverFollowsLinks) {
  // The arguments are the folder, whether to go into subfolders, and the root below which deleting
  // is allowed.
  KILLDIR(cwd() + "/t", true, cwd());
  // symlink_status looks at the entry itself. A plain exists() would follow a leftover dangling
  // link and report it as gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status("t")));
  expect_outside_intact();
}

TEST_F(PathsTest, KilldirOfALinkRemovesOnlyTheLink) {
  // A trailing slash makes the system resolve the link to its target folder, so it must be taken
  // off first for the link itself to be removed.
  KILLDIR("t/link/", true, cwd());
  EXPECT_FALSE(fs::exists(fs::symlink_status("t/link")));
  EXPECT_TRUE(fs::exists("t/sub"));
  expect_outside_intact();
}

TEST_F(PathsTest, KilldirWithoutRecurseKeepsSubfolders) {
  fs::create_directory("t/sub/child");
  make_file("t/sub/child/f");
  // Without recursion the folder's own files go, dot-files included, but the subfolder stays.
  // Removing the folder then fails with "Directory not empty", which is logged and leaves the
  // deeper file untouched.
  KILLDIR("t/sub", false, cwd());
  EXPECT_FALSE(fs::exists("t/sub/inner.txt"));
  EXPECT_FALSE(fs::exists("t/sub/.dot"));
  EXPECT_TRUE(fs::exists("t/sub/child/f"));
  EXPECT_THAT(log_text(), HasSubstr("! Could not rmdir(t/sub): Directory not empty"));
  KILLDIR("t/sub", true, cwd());
  EXPECT_FALSE(fs::exists("t/sub"));
}

TEST_F(PathsTest, KilldirSkipsWhatIsNoFolder) {
  // A path that turns out to be a file is shown to the user as well as skipped.
  KILLDIR("t/data.lmp", true, cwd());
  EXPECT_TRUE(fs::exists("t/data.lmp"));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_THAT(notices[0], HasSubstr("killdir: 't/data.lmp' is not a directory, it is a file. Skipping."));
  KILLDIR("t/missing", true, cwd());
  EXPECT_EQ(notices.size(), 1u);  // a missing folder is only logged
  EXPECT_THAT(log_text(), HasSubstr("killdir: 't/missing' is not a directory, it is nonexistent. Skipping."));
}

TEST_F(PathsTest, KilldirRefusesSuspiciousFolders) {
  const std::string here = cwd();
  fs::create_directories("home/user");
  fs::create_directories("base/tarnwick1.1.tmp");
  // Two of the refusals depend on where HOME lies and two on tmpdir, so both are pointed into the
  // test's own tree.
  setenv("HOME", (here + "/home/user").c_str(), 1);
  tmpdir = here + "/base/tarnwick1.1.tmp/";
  // Each row has a folder of its own (holding a file "keep"), so a refusal
  // logged for one row can't stand in for another's.
  struct Refusal {
    std::string folder, root;
  };
  const Refusal refusals[] = {
      {"/", ""},                                 // too short, and the file system's root
      {"abc", here},                             // 4 characters or less
      {here + "/noroot", ""},                    // no root given and not a run folder
      {here + "/itself", here + "/itself"},      // a root itself is not below itself
      {here + "/above", here + "/above/sub"},    // above the root
      {here + "/home/user", here},               // the home folder
      {here + "/home", here},                    // holds the home folder
      {here + "/base/plain", ""},                // beside tmpdir but no run folder
      {here + "/base", here + "/base/x"},        // the root is missing; tmpdir's parent itself
  };
  for (const Refusal& r : refusals) {
    // The root of the file system must not be given a marker file, so this row is checked by its
    // log message alone.
    if (r.folder == "/") continue;
    fs::create_directories(r.folder);
    make_file(r.folder + "/keep");
  }
  fs::create_directories(here + "/above/sub");
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.folder + " under " + r.root);
    // The log only grows during the test, so the text after this position comes from the call
    // below and not from an earlier row.
    const size_t logged = log_text().size();
    KILLDIR(r.folder, true, r.root);
    EXPECT_THAT(log_text().substr(logged),
                HasSubstr("killdir: refusing suspicious attempt to delete directory '" + r.folder + "'"));
    // The file's survival shows that the refusal comes before anything is deleted, not just before
    // the folder itself is removed.
    if (r.folder != "/") {
      EXPECT_TRUE(fs::exists(r.folder + "/keep"));
    }
  }
  EXPECT_TRUE(fs::exists("base/tarnwick1.1.tmp"));  // inside the refused "base"

  // Through a link inside the root, the real location is what counts.
  fs::create_directories("r/inner");
  fs::create_directory_symlink(here + "/outside", "r/out");
  fs::create_directories("outside/victim");
  // By its text the path lies below the root r, but the link leads to outside, so the call must
  // leave the victim in place. The next call with the same root succeeds, which shows that the
  // link made the difference.
  KILLDIR("r/out/victim", true, here + "/r");
  EXPECT_TRUE(fs::exists("outside/victim"));
  KILLDIR("r/inner", true, here + "/r");
  EXPECT_FALSE(fs::exists("r/inner"));
}

TEST_F(PathsTest, KilldirAcceptsRunFoldersBesideTmpdir) {
  // No root is passed in this test, so permission rests on the location alone: a folder ending in
  // ".tmp" next to tmpdir, in any letter case, or something inside one.
  const std::string here = cwd();
  fs::create_directories("base/tarnwick1.1.tmp/playing.tmp");
  fs::create_directories("base/other.5.TMP/x");
  make_file("base/tarnwick1.1.tmp/playing.tmp/a.lmp");
  tmpdir = here + "/base/tarnwick1.1.tmp/";
  KILLDIR(tmpdir + "playing.tmp", true);
  EXPECT_FALSE(fs::exists("base/tarnwick1.1.tmp/playing.tmp"));
  KILLDIR(here + "/base/other.5.TMP", true);
  EXPECT_FALSE(fs::exists("base/other.5.TMP"));
  // tmpdir itself may be deleted, with its trailing slash, but its parent "base" must remain.
  KILLDIR(tmpdir, true);
  EXPECT_FALSE(fs::exists("base/tarnwick1.1.tmp"));
  EXPECT_TRUE(fs::exists("base"));
}

TEST_F(PathsTest, KilldirRefusesGameFolderWithReadOnlyMarker) {
  if (running_as_root()) GTEST_SKIP() << "root ignores read-only bits";
  make_file("t/sub/archinym.lmp");
  SETWRITEABLE("t/sub/archinym.lmp", false);
  // The checks are repeated for each subfolder on the way down, so a permitted start doesn't cover
  // a marked folder deeper in the tree. Refusing it also keeps its parent, which is no longer
  // empty when its turn comes.
  KILLDIR(cwd() + "/t", true, cwd());
  // The files of t went, the refused sub-folder stayed and so did t.
  EXPECT_FALSE(fs::exists("t/data.lmp"));
  EXPECT_TRUE(fs::exists("t/sub/archinym.lmp"));
  EXPECT_THAT(log_text(),
              HasSubstr("killdir: refusing suspicious attempt to delete directory '" + cwd() + "/t/sub'"));
  EXPECT_THAT(log_text(), HasSubstr("Could not rmdir(" + cwd() + "/t): Directory not empty"));
  expect_outside_intact();
}

// ---- Copies and sizes -------------------------------------------------------------

TEST_F(PathsTest, CopyfilesLowercasesSkipsHiddenAndMakesWritable) {
  fs::create_directory("dest");
  make_file("t/MiXed.Lmp", "m");
  SETWRITEABLE("t/MiXed.Lmp", false);
  // The last two arguments select hidden files and lower-case names. Subfolders are not copied,
  // while a link to a file arrives under its own name.
  COPYFILES("t", "dest", false, true);
  Names copied;
  for (const auto& e : fs::directory_iterator("dest")) copied.push_back(e.path().filename().string());
  EXPECT_EQ(sorted(copied), (Names{"data.lmp", "filelink", "mixed.lmp", "noext", "readme.txt"}));
  EXPECT_EQ(read_file_bytes("dest/mixed.lmp"), "m");
  // The source was made read-only above, and the copy must not inherit that.
  EXPECT_TRUE(mode_of("dest/mixed.lmp") & S_IWUSR);

  fs::create_directory("dest2");
  COPYFILES("t", "dest2", true, false);
  EXPECT_TRUE(fs::exists("dest2/.hidden"));
  EXPECT_TRUE(fs::exists("dest2/Readme.TXT"));
  EXPECT_FALSE(fs::exists("dest2/sub"));
}

TEST_F(PathsTest, CopydirectoryAndSizes) {
  // Five bytes instead of one, which gives the total of 17 below. The folder behind t/link adds
  // nothing to it, while the linked file counts with the 4 bytes of its target.
  make_file("t/sub/inner.txt", "12345");
  // An empty text means success; any other result is the error message. An existing destination is
  // refused, not merged, and only the last folder of the destination path is created.
  EXPECT_EQ(COPYDIRECTORY("t", "copy", true), "");
  EXPECT_EQ(read_file_bytes("copy/sub/inner.txt"), "12345");
  EXPECT_TRUE(fs::exists("copy/.hdir"));
  EXPECT_TRUE(fs::exists("copy/filelink"));
  EXPECT_FALSE(fs::exists("copy/link"));  // a link to a folder is not descended
  EXPECT_EQ(COPYDIRECTORY("t", "copy", true), "copydirectory: Destination \"copy\" must not already exist");
  EXPECT_EQ(COPYDIRECTORY("t", "no/such", true), "copydirectory: Couldn't create \"no/such\"");

  // t: Readme.TXT 1 + data.lmp 4 + noext 1 + .hidden 1 + filelink 4 + sub/inner.txt 5 + sub/.dot 1
  EXPECT_EQ(COUNT_DIRECTORY_SIZE("t"), 17);

  // The first call creates copy2, which is exactly why the second must fail. That failure is shown
  // to the user, and it must not clean up a folder it didn't make.
  EXPECT_TRUE(CONFIRMED_COPYDIRECTORY("t/sub", "copy2"));
  EXPECT_FALSE(CONFIRMED_COPYDIRECTORY("t", "copy2"));
  EXPECT_TRUE(fs::exists("copy2/inner.txt"));  // existed before: left alone
  ASSERT_FALSE(notices.empty());
  EXPECT_THAT(notices.back(), HasSubstr("must not already exist"));
}

TEST_F(PathsTest, ConfirmedCopy) {
  EXPECT_TRUE(CONFIRMED_COPY("t/data.lmp", "t/copy.lmp"));
  EXPECT_EQ(read_file_bytes("t/copy.lmp"), "lump");
  // Two failures with separate messages: the source is missing, or the copy couldn't be written.
  // Each reaches the user through the notification hook as well as the return value.
  EXPECT_FALSE(CONFIRMED_COPY("t/missing", "t/c2"));
  ASSERT_FALSE(notices.empty());
  EXPECT_THAT(notices.back(), HasSubstr("ERROR: file t/missing was missing"));
  EXPECT_FALSE(CONFIRMED_COPY("t/data.lmp", "t/nofolder/c"));
  EXPECT_THAT(notices.back(), HasSubstr("ERROR: couldn't copy file to t/nofolder/c"));
}

TEST_F(PathsTest, FilesizeTexts) {
  // A unit is left only when the number exceeds 1024, so 1024 stays "1024 B" and 1025 becomes "1.0
  // KB". One decimal is shown for 10240, none for 102400. The last size is 5542880 bytes, and
  // divided by 1048576 that is 5.286, shown as "5.3 MB".
  const std::pair<size_t, std::string> cases[] = {
      {0, "0 B"},         {1024, "1024 B"},     {1025, "1.0 KB"},    {10240, "10.0 KB"},
      {102400, "100 KB"}, {1048576, "1024 KB"}, {1048577, "1.0 MB"}, {5 * 1048576 + 300000, "5.3 MB"},
  };
  for (const auto& [size, text] : cases) {
    make_file("t/sized", std::string(size, 'z'));
    EXPECT_EQ(FILESIZE("t/sized"), text) << size;
  }
  EXPECT_EQ(FILESIZE("t/missing"), "N/A");
  // A folder has no size of its own here and reads the same as a missing file.
  EXPECT_EQ(FILESIZE("t/sub"), "N/A");
}

}  // namespace
