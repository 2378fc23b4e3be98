/*
 * Exercises opening, closing, copying and renaming through OPENFILE and its companions, and checks
 * result codes, file contents, reports and messages to an editor channel. Opens made through
 * OPENFILE leave an entry in the shared openfiles table. A lazy close normally keeps that entry
 * and its number for a later matching open, until a sweep, a filter change or a real close removes
 * it. The filter, lazy-close setting, channel and workingdir are global state, so the fixture
 * resets settings around each case and closes the numbers before its folder goes away. Cases
 * usually prepare bytes on disk, drive the layer, then inspect both the entry and the bytes.
 */
#include "os/filelayer.h"

#include "os/filehelpers.h"
#include "os/fileio.h"
#include "os/ipc.h"
#include "os/recentfiles.h"
#include "os/workingdir.h"

#include "support/testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr int32_t kRead = FOR_BINARY | ACCESS_READ;
constexpr int32_t kWrite = FOR_BINARY | ACCESS_WRITE;

// A filter that answers the test's action and records what it was asked.
int32_t filter_answer = filterPlain;
std::vector<std::string> filter_calls;
// Turns each question into one string: "dest.bin w+" means the path dest.bin with writing and
// writable both true. The calls recorded here from opens end in "-" and those from copies and
// renames in "+", so the sign tells the two kinds of question apart.
int32_t test_filter(const std::string& path, bool writing, bool writable) {
  filter_calls.push_back(path + (writing ? " w" : " r") + (writable ? "+" : "-"));
  return filter_answer;
}

// Keeps only the texts in order and drops the levels, so a case that cares about levels has to
// check them on the capture itself.
std::vector<std::string> messages(const ReportCapture& capture) {
  std::vector<std::string> texts;
  for (const auto& r : capture.reports()) texts.push_back(r.message);
  return texts;
}

// Each case works in a folder of its own with the initial settings, error
// screens recorded, and leaves no file open.
class FilelayerTest : public testing::Test {
 protected:
  void SetUp() override {
    record_error_screens();
    filter_calls.clear();
    filter_answer = filterPlain;
    workingdir.clear();
    // Number 1 being free shows that the previous case cleaned up. Several cases rely on exact
    // numbers, and a failed assertion here keeps the test body from running.
    ASSERT_EQ(FREEFILE(), 1) << "an earlier case left a file open";
  }
  void TearDown() override {
    {
      // Closing every number also hits lazily closed and unused ones, which may report a double
      // close. This capture keeps such reports out of the result.
      ReportCapture quiet;
      // Dropping the filter really closes the files that are pending from lazy closes. The loop
      // then closes what is still open and ignores the errors for numbers not in use.
      clear_openfile_hook();
      for (int32_t fnum = 1; fnum <= kMaxFileNumber; ++fnum) FILE_CLOSE(fnum);
    }
    workingdir.clear();
  }

  // Opens with OPENFILE; fails the test on an error.
  static int32_t open_ok(const std::string& path, int32_t flags) {
    // Starts at a value that OPENFILE should replace, so a call that returned 0 without setting
    // the number would fail the check below.
    int32_t fnum = -1;
    EXPECT_EQ(OPENFILE(path, flags, fnum), 0) << path;
    EXPECT_GT(fnum, 0);
    return fnum;
  }
  static OpenFileInfo entry(int32_t fnum) {
    std::lock_guard lock(openfiles_mutex);
    return openfiles[fnum] ? *openfiles[fnum] : OpenFileInfo{"<none>"};
  }
  // True for a lazily closed file as well. To tell that from one in use, look at the open field of
  // the entry.
  static bool has_entry(int32_t fnum) {
    std::lock_guard lock(openfiles_mutex);
    return openfiles[fnum] != nullptr;
  }

  DebugHooksGuard hooks_guard_;
  // As a member it is destroyed after TearDown has run, so the files are closed before the folder
  // object ends.
  CaseFolder folder_;
};

// ---- Flags and open failures

TEST_F(FilelayerTest, FlagsZeroOpensForReadingAndWritingCreatingTheFile) {
  ReportCapture capture;
  int32_t f = open_ok("new.bin", 0);
  EXPECT_EQ(FILE_PUT(f, 1, "ab"), fileOK);
  char c = 0;
  // Positions are one-based, so 2 is the 'b' just written. Reading it back through the same number
  // shows that flags 0 grant both directions.
  EXPECT_EQ(FILE_GET(f, 2, &c, 1), fileOK);
  EXPECT_EQ(c, 'b');
  OpenFileInfo e = entry(f);
  EXPECT_EQ(e.path, "new.bin");
  EXPECT_EQ(e.flags, 0);
  EXPECT_TRUE(e.open);
  EXPECT_FALSE(e.hooked);
  EXPECT_EQ(FILE_CLOSE(f), fileOK);
  EXPECT_FALSE(has_entry(f));
  EXPECT_EQ(read_file_bytes("new.bin"), "ab");
  EXPECT_TRUE(capture.empty());
}

// UTF-16 and UTF-32 sequential files hold little-endian units after a
// byte-order mark; lines come back as UTF-8.
TEST_F(FilelayerTest, Utf16AndUtf32SequentialFilesWriteAndReadUnits) {
  // The four characters take one, two, three and four bytes in UTF-8. The last lies above U+FFFF,
  // so UTF-16 needs the surrogate pair D83D DE00 for it while UTF-32 needs one unit.
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, e-acute, euro, U+1F600
  // The lengths are passed explicitly because the data holds zero bytes, at which a plain C string
  // would end. After the mark come five units of 2 bytes here, and four units of 4 bytes below.
  const std::string units16 = std::string("\xFF\xFE", 2) + std::string("a\0\xE9\0\xAC\x20\x3D\xD8\x00\xDE", 10);
  const std::string units32 = std::string("\xFF\xFE\0\0", 4) +
                              std::string("a\0\0\0\xE9\0\0\0\xAC\x20\0\0\x00\xF6\x01\0", 16);
  const struct {
    const char* what;
    int32_t encoding;
    std::string units;
    int unit;
  } cases[] = {{"UTF-16", ENCODING_UTF16, units16, 2}, {"UTF-32", ENCODING_UTF32, units32, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReportCapture capture;
    int32_t f = open_ok("u.txt", FOR_OUTPUT | c.encoding);
    EXPECT_EQ(FILE_PUT(f, kCurrentPos, text), fileOK);
    EXPECT_EQ(FILE_CLOSE(f), fileOK);
    // Stops the case on a mismatch, since the append that follows builds on exactly these bytes.
    ASSERT_EQ(read_file_bytes("u.txt"), c.units);
    // Appending to it adds units and no second mark; "\xFF" is not UTF-8.
    f = open_ok("u.txt", FOR_APPEND | c.encoding);
    EXPECT_EQ(FILE_PUT(f, kCurrentPos, std::string("\r\nz\xFF\n")), fileOK);
    EXPECT_EQ(FILE_CLOSE(f), fileOK);
    std::string tail;
    // Splits each expected unit into bytes, lowest first: 0xFFFD becomes FD FF in UTF-16 and FD FF
    // 00 00 in UTF-32. That unit is the replacement character written for the invalid byte FF.
    for (uint32_t u : {0x0Du, 0x0Au, uint32_t{'z'}, 0xFFFDu, 0x0Au})
      for (int i = 0; i < c.unit; ++i) tail += static_cast<char>((u >> (8 * i)) & 0xFF);
    ASSERT_EQ(read_file_bytes("u.txt"), c.units + tail);
    f = open_ok("u.txt", FOR_INPUT | c.encoding);
    std::string line;
    EXPECT_EQ(FILE_LINE_INPUT(f, line), fileOK);
    EXPECT_EQ(line, text);
    EXPECT_EQ(FILE_LINE_INPUT(f, line), fileOK);
    // The replacement character comes back as its three UTF-8 bytes, so the invalid byte that was
    // written is not recovered.
    EXPECT_EQ(line, "z\xEF\xBF\xBD");
    EXPECT_EQ(FILE_LINE_INPUT(f, line), fileEndOfFile);
    EXPECT_EQ(FILE_CLOSE(f), fileOK);
    EXPECT_TRUE(capture.empty());
  }
  // A big-endian mark makes the units big-endian; a binary open keeps bytes.
  write_file_bytes("be.txt", std::string("\xFE\xFF\0h\0i", 6));
  // The flag names only the unit size. The byte order comes from the mark in the file, so 00 68
  // reads as 'h'.
  int32_t f = open_ok("be.txt", FOR_INPUT | ENCODING_UTF16);
  std::string line;
  EXPECT_EQ(FILE_LINE_INPUT(f, line), fileOK);
  EXPECT_EQ(line, "hi");
  EXPECT_EQ(FILE_CLOSE(f), fileOK);
  f = open_ok("bin.txt", FOR_BINARY | ACCESS_WRITE | ENCODING_UTF16);
  EXPECT_EQ(FILE_PUT(f, kCurrentPos, std::string("hi")), fileOK);
  EXPECT_EQ(FILE_CLOSE(f), fileOK);
  EXPECT_EQ(read_file_bytes("bin.txt"), "hi");
}

TEST_F(FilelayerTest, BadFlagWordsAreRefused) {
  // The number that ends each message is the whole flag word in hexadecimal. FOR_BINARY is 10000
  // and FOR_INPUT 20000, so both together print 30000, and adding both single access bits to
  // FOR_BINARY gives 610000.
  struct Case {
    int32_t flags;
    const char* message;
  } cases[] = {
      {FOR_INPUT | ACCESS_READ, "OPENFILE: bad flags (ACCESS_* only valid with FOR_BINARY): 220000"},
      {ACCESS_WRITE, "OPENFILE: bad flags (ACCESS_* only valid with FOR_BINARY): 400000"},
      {FOR_BINARY | FOR_INPUT, "OPENFILE: bad flags (bad FOR): 30000"},
      {FOR_BINARY | ACCESS_READ | ACCESS_WRITE, "OPENFILE: bad flags (bad ACCESS): 610000"},
      {FOR_INPUT | 0x3000000, "OPENFILE: bad flags (bad ENCODING): 3020000"},
      {FOR_INPUT | 0xC000000, "OPENFILE: bad flags (bad ENCODING): c020000"},
  };
  write_file_bytes("a.txt", "x");
  for (const Case& c : cases) {
    // A new capture for each case, so that the count of one report belongs to this flag word
    // alone.
    ReportCapture capture;
    int32_t fnum = -1;
    EXPECT_EQ(OPENFILE("a.txt", c.flags, fnum), 1);
    EXPECT_EQ(fnum, 0);
    ASSERT_EQ(capture.reports().size(), 1u) << std::hex << c.flags;
    EXPECT_EQ(capture.reports()[0].level, errShowBug);
    EXPECT_EQ(capture.reports()[0].message, c.message);
  }
  // Ignored bits and the accepted encodings.
  for (int32_t flags : {FOR_INPUT | 0x7FFE, FOR_INPUT | ENCODING_ASCII, FOR_INPUT | ENCODING_UTF8,
                        FOR_INPUT | ENCODING_UTF16, FOR_INPUT | ENCODING_UTF32, FOR_BINARY | ENCODING_UTF16,
                        static_cast<int32_t>(FOR_INPUT | 0xF0000000)}) {
    // The mask 0x7FFE leaves out bit 0 because that bit has a meaning, SHOW_OPEN_FAILURE. The
    // other bits in it, and the top four bits of the word, must neither fail the open nor cause a
    // report.
    ReportCapture capture;
    int32_t f = open_ok("a.txt", flags);
    EXPECT_EQ(FILE_CLOSE(f), fileOK);
    EXPECT_TRUE(capture.empty());
  }
  ReportCapture capture;
  int32_t fnum = -1;
  EXPECT_EQ(OPENFILE("", kRead, fnum), 1);
  EXPECT_EQ(fnum, 0);
  EXPECT_EQ(capture.only(), "OPENFILE: empty filename");
  // An empty name is reported at another level than bad flags: errBug rather than errShowBug.
  EXPECT_EQ(capture.reports()[0].level, errBug);
}

TEST_F(FilelayerTest, MissingFileGives2SilentlyUnlessBit0AsksToShow) {
  ReportCapture capture;
  int32_t fnum = -1;
  EXPECT_EQ(OPENFILE("missing.bin", kRead, fnum), 2);
  EXPECT_EQ(fnum, 0);
  EXPECT_TRUE(capture.empty());
  EXPECT_EQ(OPENFILE("missing.txt", FOR_INPUT, fnum), 2);
  EXPECT_TRUE(capture.empty());

  // The flag adds a report but leaves the result code at 2, so callers can test for a missing file
  // the same way with or without it.
  EXPECT_EQ(OPENFILE("missing.bin", kRead | SHOW_OPEN_FAILURE, fnum), 2);
  EXPECT_EQ(capture.only(), "Couldn't open file missing.bin: No such file or directory");
  EXPECT_EQ(capture.reports()[0].level, errShowError);
  // Nothing left behind.
  EXPECT_EQ(FREEFILE(), 1);
  // Number 1 was the free one, so a failed open that forgot to remove its entry would have left it
  // here.
  EXPECT_FALSE(has_entry(1));
  EXPECT_FALSE(fs::exists("missing.bin"));
}

TEST_F(FilelayerTest, OtherOpenFailuresAreLoggedWithTheirCode) {
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  // A low soft limit lets a few dup calls use up the descriptors. The loop ends at the first
  // failure, and errno must be checked before another call can change it.
  low.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> spare;
  for (int fd; (fd = dup(0)) >= 0;) spare.push_back(fd);
  ASSERT_EQ(errno, EMFILE);

  ReportCapture capture;
  int32_t fnum = -1;
  // The numbers of the file layer are still free here, so the failure comes from the system's open
  // and gives code 1, not the 2 of a missing file.
  int32_t code = OPENFILE("x.bin", FOR_BINARY | SHOW_OPEN_FAILURE, fnum);
  // Gives the descriptors back and restores the limit before any result is checked, so that the
  // checks and later cases can open files again.
  for (int fd : spare) close(fd);
  setrlimit(RLIMIT_NOFILE, &saved);

  EXPECT_EQ(code, 1);
  EXPECT_EQ(fnum, 0);
  // Two reports are expected in this order: the logged one with the flag word and result, then the
  // one that SHOW_OPEN_FAILURE asks for. In 0x10001, 0x10000 is FOR_BINARY and 1 is that flag.
  EXPECT_THAT(messages(capture), ElementsAre("OPENFILE(x.bin, 0x10001)=1: Too many open files",
                                             "Couldn't open file x.bin: Too many open files"));
  EXPECT_EQ(capture.reports()[0].level, errError);
  EXPECT_EQ(FREEFILE(), 1);
}

TEST_F(FilelayerTest, AllNumbersTakenGivesTooManyOpenFiles) {
  // Uses up the layer's own file numbers rather than the system's descriptors. The report
  // therefore carries no system error text, and it appears without SHOW_OPEN_FAILURE.
  for (int32_t n = 1; n <= kMaxFileNumber; ++n) open_ok("f" + std::to_string(n), 0);
  ReportCapture capture;
  int32_t fnum = -1;
  EXPECT_EQ(OPENFILE("one.more", 0, fnum), 1);
  EXPECT_EQ(fnum, 0);
  EXPECT_EQ(capture.only(), "OPENFILE: too many open files");
  EXPECT_EQ(capture.reports()[0].level, errShowError);
}

TEST_F(FilelayerTest, OpeningTwiceGivesTwoNumbersAndAWarning) {
  write_file_bytes("a.bin", "abc");
  ReportCapture capture;
  int32_t first = open_ok("a.bin", kRead);
  // The first open is still in use, not lazily closed, so its number can't be handed out again.
  // The open succeeds all the same and the warning comes once.
  int32_t second = open_ok("a.bin", kRead);
  EXPECT_NE(first, second);
  EXPECT_EQ(capture.only(), "Opening a.bin twice! Probably a mistake");
  EXPECT_EQ(capture.reports()[0].level, errBug);
}

// ---- Lazy close

TEST_F(FilelayerTest, LazyCloseReuseKeepsTheNumberAtTheStart) {
  write_file_bytes("a.bin", "abcdef");
  int32_t f = open_ok("a.bin", kRead);
  char buf[3];
  // Leaves the position at 7, past the start, so that position 1 after the reuse shows a real
  // rewind.
  ASSERT_EQ(FILE_GET(f, 4, buf, 3), fileOK);
  EXPECT_EQ(lazyclose(f), 0);
  EXPECT_FALSE(entry(f).open);

  ReportCapture capture;
  int32_t again = -1;
  ASSERT_EQ(OPENFILE("a.bin", kRead, again), 0);
  EXPECT_EQ(again, f);
  EXPECT_TRUE(entry(f).open);
  EXPECT_EQ(FILE_POS(f), 1);
  EXPECT_TRUE(capture.empty());
}

TEST_F(FilelayerTest, LazyCloseReuseNeedsTheSameFileOnDisk) {
  // Another program changes the file while it is lazily closed: the stale
  // stream is really closed and the file opened anew, or, for a version of
  // the same identity, its buffer is forgotten.
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* now;  // "" for a file that is gone
  };
  const Case cases[] = {
      {"replaced by a rename, same length",
       [] {
         write_file_bytes("new.bin", "NEWBYTES");
         // The rename puts a different file under the old name with the same 8 bytes of length, so
         // comparing lengths alone would miss the change.
         fs::rename("new.bin", "a.bin");
       },
       "NEWBYTES"},
      {"rewritten in place, another length", [] { write_file_bytes("a.bin", "short"); }, "short"},
      {"rewritten in place within one time stamp step",
       [] {
         // The length stays 8 and the old modification time is put back, so those two can't tell
         // the versions apart. A reused stream that kept its buffer would still return OLDBYTES.
         const auto stamp = fs::last_write_time("a.bin");
         write_file_bytes("a.bin", "NEWBYTES");
         fs::last_write_time("a.bin", stamp);
       },
       "NEWBYTES"},
      {"removed", [] { fs::remove("a.bin"); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file_bytes("a.bin", "OLDBYTES");
    int32_t f = open_ok("a.bin", kRead);
    char buf[8];
    ASSERT_EQ(FILE_GET(f, 1, buf, 8), fileOK);  // the old bytes in the stream's buffer
    ASSERT_EQ(lazyclose(f), 0);
    c.change();

    int32_t again = 0;
    const int32_t result = OPENFILE("a.bin", kRead, again);
    int32_t others = 0;
    // Counts entries other than the one just returned. When the open failed, again is 0 and no
    // number is left out, so the removed file must leave no entry at all.
    for (int32_t n = 1; n <= kMaxFileNumber; ++n) others += n != again && has_entry(n);
    EXPECT_EQ(others, 0) << "the stale stream was not really closed";
    if (!*c.now) {
      EXPECT_EQ(result, fileNotFound);
      continue;
    }
    ASSERT_EQ(result, 0);
    std::string got(8, '\0');
    int32_t n = 0;
    ASSERT_EQ(FILE_GET(again, 1, got.data(), 8, &n), fileOK);
    // Cuts the buffer to what was read, since "short" fills only 5 of the 8 bytes asked for.
    EXPECT_EQ(got.substr(0, static_cast<size_t>(n)), c.now);
    EXPECT_EQ(FILE_LOF(again), static_cast<int64_t>(std::strlen(c.now)));
    FILE_CLOSE(again);
  }

  // Unchanged, or only read meanwhile: the stream is reused.
  write_file_bytes("a.bin", "OLDBYTES");
  int32_t f = open_ok("a.bin", kRead);
  ASSERT_EQ(lazyclose(f), 0);
  // Reading through another stream may touch the access time, and that must not count as a change
  // to the file.
  EXPECT_EQ(read_file_bytes("a.bin"), "OLDBYTES");
  EXPECT_EQ(open_ok("a.bin", kRead), f);
  // Written through the layer and lazily closed, then reused.
  int32_t w = open_ok("b.bin", FOR_BINARY);
  // The flush in lazyclose itself alters length and times on disk. The state compared at the next
  // open has to include that, or the layer would take its own write for a foreign one.
  ASSERT_EQ(FILE_PUT(w, 1, "abc"), fileOK);
  ASSERT_EQ(lazyclose(w), 0);
  EXPECT_EQ(open_ok("b.bin", FOR_BINARY), w);
}

TEST_F(FilelayerTest, ReadsThroughTheLazilyClosedNumberSeeTheLayersOwnChanges) {
  write_file_bytes("w.tmp", "abcdef");
  char buf[4] = {};
  // Covers the whole case, so neither the refused reads nor another open of w.tmp while its number
  // is lazily closed may produce a report.
  ReportCapture capture;
  // The first read opens and lazily closes; the next ones claim that number.
  EXPECT_EQ(read_lazily_open("w.tmp", kRead, 2, buf, 2), 2);
  // The position here is zero-based, unlike that of FILE_GET: position 2 of "abcdef" gives "cd".
  EXPECT_EQ(std::string(buf, 2), "cd");
  // The read does not tell which number it used, so the entry is searched for by its path.
  int32_t f = 0;
  for (int32_t i = 1; i <= kMaxFileNumber && !f; ++i)
    if (has_entry(i) && entry(i).path == "w.tmp") f = i;
  ASSERT_GT(f, 0);
  EXPECT_FALSE(entry(f).open);
  EXPECT_EQ(read_lazily_open("w.tmp", kRead, 4, buf, 4), 2);  // short at the end
  EXPECT_EQ(std::string(buf, 2), "ef");
  EXPECT_FALSE(entry(f).open);

  // A write through another open, a copy over the file and a rename all reach later reads.
  WRITESHORT(std::string("w.tmp"), 1, 'X' | ('Y' << 8));
  // WRITESHORT put the low byte first at one-based position 1, so "abcdef" now begins "XYc". Old
  // bytes kept in the lazily closed stream would still give "abc".
  EXPECT_EQ(read_lazily_open("w.tmp", kRead, 0, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "XYc");
  write_file_bytes("other.bin", "123456");
  ASSERT_TRUE(copyfile("other.bin", "w.tmp"));
  EXPECT_EQ(read_lazily_open("w.tmp", kRead, 0, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "123");
  write_file_bytes("third.bin", "zz");
  ASSERT_TRUE(renamefile("third.bin", "w.tmp"));
  // Asks for 3 bytes of a file that now has 2, so the count shows that the length is the new
  // file's too.
  EXPECT_EQ(read_lazily_open("w.tmp", kRead, 0, buf, 3), 2);
  EXPECT_EQ(std::string(buf, 2), "zz");

  // Refused: a missing file, an open that may write, a negative position.
  EXPECT_EQ(read_lazily_open("missing.tmp", kRead, 0, buf, 1), -1);
  EXPECT_EQ(read_lazily_open("w.tmp", FOR_BINARY, 0, buf, 1), -1);
  EXPECT_EQ(read_lazily_open("w.tmp", kRead, -1, buf, 1), -1);
  EXPECT_TRUE(capture.empty());
}

TEST_F(FilelayerTest, LazyCloseReuseOfAnAppendFileStaysAtTheEnd) {
  int32_t f = open_ok("log.txt", FOR_APPEND);
  ASSERT_EQ(FILE_PUT(f, kCurrentPos, "abc"), fileOK);
  EXPECT_EQ(lazyclose(f), 0);
  EXPECT_EQ(read_file_bytes("log.txt"), "abc");  // lazyclose flushed
  int32_t again = open_ok("log.txt", FOR_APPEND);
  EXPECT_EQ(again, f);
  // Three bytes are in the file, so its end is position 4. Rewinding to 1, as is done for a reused
  // binary file, would misstate where the next write lands.
  EXPECT_EQ(FILE_POS(f), 4);
}

TEST_F(FilelayerTest, LazyCloseReuseWithOtherFlagsOrEmptyingOpensAfresh) {
  struct Case {
    int32_t first, second;
    const char* after;  // the file's bytes after the second open
  } cases[] = {
      {kRead, FOR_BINARY, "abc"},  // other flags: a read-write open now
      {FOR_BINARY, kRead, "abc"},
      {kWrite, kWrite, ""},            // write only starts empty
      {FOR_OUTPUT, FOR_OUTPUT, ""},    // so does sequential output
  };
  for (const Case& c : cases) {
    write_file_bytes("a.bin", "abc");
    int32_t f = open_ok("a.bin", c.first);
    ASSERT_EQ(lazyclose(f), 0);
    // Starts after the lazy close, so the new open must not give the warning about opening a file
    // twice.
    ReportCapture capture;
    int32_t again = open_ok("a.bin", c.second);
    EXPECT_TRUE(capture.empty());
    OpenFileInfo e = entry(again);
    EXPECT_TRUE(e.open);
    EXPECT_EQ(e.flags, c.second);
    EXPECT_EQ(FILE_LOF(again), static_cast<int64_t>(std::string(c.after).size()));
    EXPECT_EQ(read_file_bytes("a.bin"), c.after);
    int32_t others = 0;
    for (int32_t n = 1; n <= kMaxFileNumber; ++n) others += n != again && has_entry(n);
    // The lazily closed entry can't serve the new flags or an emptying open. If it stayed, two
    // streams would hold the same file.
    EXPECT_EQ(others, 0) << "the lazily closed file was not really closed";
    FILE_CLOSE(again);
  }
}

TEST_F(FilelayerTest, FifthLazyCloseSweepsTheFourPending) {
  std::vector<int32_t> f;
  for (int i = 0; i < 5; ++i) f.push_back(open_ok("f" + std::to_string(i), 0));
  for (int i = 0; i < 4; ++i) ASSERT_EQ(lazyclose(f[i]), 0);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(entry(f[i]).open);
  // The sweep takes the four that were pending and leaves the fifth lazily closed, so at this
  // point one is pending again.
  ASSERT_EQ(lazyclose(f[4]), 0);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(has_entry(f[i]));
  EXPECT_FALSE(entry(f[4]).open);
  EXPECT_EQ(FREEFILE(), f[0]);
  close_lazily_closed_files();
  EXPECT_FALSE(has_entry(f[4]));
  EXPECT_EQ(FILE_LOF(f[4]), -1);
}

TEST_F(FilelayerTest, ClosingALazilyClosedFileAgainIsReported) {
  int32_t f = open_ok("a.bin", 0);
  ASSERT_EQ(lazyclose(f), 0);
  ReportCapture capture;
  // A second lazy close returns 1 and reports, but leaves the entry as it was, still pending.
  EXPECT_EQ(lazyclose(f), 1);
  EXPECT_EQ(capture.only(), "Double [lazy]close of a.bin");
  EXPECT_EQ(capture.reports()[0].level, errBug);
  EXPECT_FALSE(entry(f).open);

  capture.clear();
  // The result is not fileOK, yet the file is really closed and its number is freed.
  EXPECT_NE(FILE_CLOSE(f), fileOK);
  EXPECT_EQ(capture.only(), "Double close (close after lazyclose) of a.bin");
  EXPECT_EQ(capture.reports()[0].level, errBug);
  EXPECT_FALSE(has_entry(f));
  EXPECT_EQ(FREEFILE(), f);
  // The count followed: four new lazy closes sweep nothing, the fifth sweeps.
  std::vector<int32_t> g;
  for (int i = 0; i < 5; ++i) g.push_back(open_ok("g" + std::to_string(i), 0));
  // Had the real close above left its file in the count of pending ones, the fourth call here
  // would act as the fifth and sweep g[0] too early.
  for (int i = 0; i < 4; ++i) lazyclose(g[i]);
  EXPECT_TRUE(has_entry(g[0]));
  lazyclose(g[4]);
  EXPECT_FALSE(has_entry(g[0]));
}

TEST_F(FilelayerTest, WithLazyCloseOffLazycloseReallyCloses) {
  // The third argument switches lazy closing. With false, no entry stays behind after lazyclose.
  set_openfile_hook(nullptr, true, false, nullptr);
  int32_t f = open_ok("a.bin", 0);
  EXPECT_EQ(lazyclose(f), 0);
  EXPECT_FALSE(has_entry(f));
  EXPECT_EQ(lazyclose(f), fileError);  // a plain close of a closed number
}

TEST_F(FilelayerTest, LazyCloseOfAFileThatCannotBeFlushedFailsAndReallyCloses) {
  int32_t f = open_ok("/dev/full", kWrite);  // takes writes into the buffer, fails the flush
  ASSERT_EQ(FILE_PUT(f, kCurrentPos, "lost"), fileOK);
  // The failure shows only when the buffer is flushed, which lazyclose does at once. The entry is
  // dropped as well, so no later open can pick up the failed stream.
  EXPECT_EQ(lazyclose(f), fileIOError);
  EXPECT_FALSE(has_entry(f));
  EXPECT_EQ(FREEFILE(), f);
}

TEST_F(FilelayerTest, PathsDifferingInCaseAreDifferentEntries) {
  int32_t lower = open_ok("a.bin", 0);
  ASSERT_EQ(lazyclose(lower), 0);
  ReportCapture capture;
  int32_t upper = open_ok("A.bin", 0);
  EXPECT_NE(upper, lower);
  EXPECT_FALSE(entry(lower).open);
  EXPECT_EQ(entry(upper).path, "A.bin");
  EXPECT_TRUE(capture.empty());
}

// ---- Filters

TEST_F(FilelayerTest, FilterActionsAndTheQuestionsAsked) {
  set_openfile_hook(&test_filter, false, true, nullptr);
  write_file_bytes("a.bin", "abc");
  ReportCapture capture;
  int32_t fnum = -1;
  filter_answer = filterDeny;
  EXPECT_EQ(OPENFILE("a.bin", kRead, fnum), 1);
  filter_answer = filterNotFound;
  // The filter's "not found" gives the same code as a missing file but stays silent, even though
  // the flag asks for a report.
  EXPECT_EQ(OPENFILE("a.bin", kRead | SHOW_OPEN_FAILURE, fnum), 2);
  EXPECT_TRUE(capture.empty());
  // 7 is an answer OPENFILE does not know. It refuses the open with code 1 and reports at
  // errFatalError.
  filter_answer = 7;
  EXPECT_EQ(OPENFILE("a.bin", kRead, fnum), 1);
  EXPECT_EQ(fnum, 0);
  ASSERT_EQ(capture.reports().size(), 1u);
  EXPECT_EQ(capture.reports()[0].level, errFatalError);
  EXPECT_THAT(capture.reports()[0].message,
              testing::MatchesRegex("On line [0-9]+ in filelayer: OPENFILE: Invalid action "
                                    "returned by filter function"));
  capture.clear();
  filter_answer = filterHook;
  // The encoding alone is the obstacle here: a hooked file can't be opened with one, and the
  // number taken must be free again afterwards.
  EXPECT_EQ(OPENFILE("a.bin", FOR_INPUT | ENCODING_UTF8, fnum), 1);
  EXPECT_EQ(capture.only(), "OPENFILE: ENCODING not implemented for hooked files");
  EXPECT_EQ(FREEFILE(), 1);

  filter_calls.clear();
  for (int32_t flags : {FOR_BINARY, kRead, kWrite, FOR_BINARY | ACCESS_READ_WRITE,
                        FOR_BINARY | ACCESS_ANY, FOR_INPUT, FOR_OUTPUT, FOR_APPEND}) {
    // Denying each open keeps the write modes from emptying a.bin while only the questions are of
    // interest. FOR_BINARY without an access and ACCESS_ANY are asked as reading, although they
    // may write, whereas ACCESS_READ_WRITE is asked as writing.
    filter_answer = filterDeny;
    OPENFILE("a.bin", flags, fnum);
  }
  EXPECT_THAT(filter_calls, ElementsAre("a.bin r-", "a.bin r-", "a.bin w-", "a.bin w-", "a.bin r-",
                                        "a.bin r-", "a.bin w-", "a.bin w-"));
}

TEST_F(FilelayerTest, LivePreviewFilterMakesWorkingFilesReadOnly) {
  fs::create_directory("playing.tmp");
  workingdir = (folder_.path() / "playing.tmp").string();
  const std::string heroes = workingdir + "/heroes.reld";
  write_file_bytes(heroes, "HERO");
  set_openfile_hook(&INWORKINGDIR, false, false, nullptr);

  ReportCapture capture;
  int32_t f = open_ok(heroes, FOR_BINARY);  // reads and writes, but doesn't count as writing
  EXPECT_TRUE(entry(f).hooked);
  char c = 0;
  EXPECT_EQ(FILE_GET(f, 1, &c, 1), fileOK);
  EXPECT_EQ(c, 'H');
  EXPECT_EQ(FILE_PUT(f, 1, "X"), fileError);
  EXPECT_EQ(capture.only(), "Tried to write to protected file " + heroes);
  EXPECT_EQ(capture.reports()[0].level, errShowBug);
  // The error mark on the entry is what keeps the second refusal from being reported again.
  EXPECT_TRUE(entry(f).error);
  EXPECT_EQ(FILE_PUT(f, 1, "X"), fileError);
  EXPECT_EQ(capture.reports().size(), 1u);  // the second refusal is silent
  EXPECT_EQ(FILE_CLOSE(f), fileOK);
  EXPECT_EQ(read_file_bytes(heroes), "HERO");

  // Opening it for writing is refused by the filter with a bug report.
  capture.clear();
  int32_t fnum = -1;
  EXPECT_EQ(OPENFILE(heroes, kWrite, fnum), 1);
  EXPECT_TRUE(capture.empty());
  // The filter itself puts up an error screen for this refusal, so nothing arrives in the report
  // capture.
  ASSERT_EQ(error_screens.size(), 1u);
  EXPECT_THAT(error_screens[0],
              HasSubstr("Illegally tried to open protected file " + heroes + " for writing"));
  // A write-only open starts by emptying the file. The bytes are still there, so the filter was
  // asked before the file was touched.
  EXPECT_EQ(read_file_bytes(heroes), "HERO");

  // Outside the working folder, and exempt names, are plain and writable.
  for (const std::string& path : {(folder_.path() / "save.rsav").string(), workingdir + "/x.tmp",
                                  workingdir + "/g_debug.txt"}) {
    int32_t w = open_ok(path, kWrite);
    EXPECT_FALSE(entry(w).hooked);
    EXPECT_EQ(FILE_PUT(w, 1, "ok"), fileOK);
    FILE_CLOSE(w);
    EXPECT_EQ(read_file_bytes(path), "ok");
  }
  EXPECT_EQ(error_screens.size(), 1u);
}

TEST_F(FilelayerTest, DirtyHookedFilesSendTheLumpModifiedMessage) {
  EditorChannel editor;
  ASSERT_NE(editor.channel, nullptr);
  set_openfile_hook(&HOOK_ALL_FILES, true, true, &editor.channel);
  fs::create_directory("game");

  int32_t f = open_ok("game/map.t", 0);
  EXPECT_TRUE(entry(f).hooked);
  ASSERT_EQ(FILE_PUT(f, 1, "tiles"), fileOK);
  // The write marks the entry dirty, and that mark decides whether a close sends a message.
  EXPECT_TRUE(entry(f).dirty);
  EXPECT_EQ(lazyclose(f), 0);
  // The message goes out at the lazy close, not at a later real one, and names only the last part
  // of the path. By then the bytes must be on disk for whoever reads the file in response.
  EXPECT_EQ(editor.received(), "M map.t\n");
  EXPECT_EQ(read_file_bytes("game/map.t"), "tiles");
  // Clearing the mark keeps the later real close from announcing the same change twice.
  EXPECT_FALSE(entry(f).dirty);

  // Reused and closed clean: no message. Written and closed: a message.
  EXPECT_EQ(open_ok("game/map.t", 0), f);
  EXPECT_EQ(FILE_CLOSE(f), fileOK);
  EXPECT_EQ(editor.received(), "");
  f = open_ok("game\\other.t", 0);  // the name after a "\" too
  ASSERT_EQ(FILE_PUT(f, 1, "x"), fileOK);
  EXPECT_EQ(FILE_CLOSE(f), fileOK);
  EXPECT_EQ(editor.received(), "M other.t\n");

  // A hooked read-only open that is never written sends nothing.
  f = open_ok("game/map.t", kRead);
  EXPECT_EQ(lazyclose(f), 0);
  close_lazily_closed_files();
  EXPECT_EQ(editor.received(), "");
}

TEST_F(FilelayerTest, CopyAndRenameAskTheFilterAndAnnounceHookedFiles) {
  write_file_bytes("src.bin", "data");
  // Without a channel nothing is sent, and nothing breaks.
  set_openfile_hook(&HOOK_ALL_FILES, true, true, nullptr);
  EXPECT_TRUE(copyfile("src.bin", "plain.bin"));
  EXPECT_EQ(read_file_bytes("plain.bin"), "data");

  EditorChannel editor;
  set_openfile_hook(&test_filter, true, true, &editor.channel);
  filter_answer = filterHook;
  // Longer than the 4 bytes copied over it, so leftovers would show if the copy did not shorten
  // the file.
  write_file_bytes("dest.bin", "older and longer");
  EXPECT_TRUE(copyfile("src.bin", "dest.bin"));
  EXPECT_EQ(read_file_bytes("dest.bin"), "data");
  EXPECT_EQ(editor.received(), "M dest.bin\n");
  // Only the destination is asked about, because copying merely reads the source.
  EXPECT_THAT(filter_calls, ElementsAre("dest.bin w+"));

  filter_calls.clear();
  EXPECT_TRUE(renamefile("dest.bin", "moved.bin"));
  // A rename changes both names, the old one by removing it. Both are therefore asked about and
  // announced, source first.
  EXPECT_EQ(editor.received(), "M dest.bin\nM moved.bin\n");
  EXPECT_THAT(filter_calls, ElementsAre("dest.bin w+", "moved.bin w+"));
  EXPECT_FALSE(fs::exists("dest.bin"));
  EXPECT_EQ(read_file_bytes("moved.bin"), "data");

  filter_answer = filterPlain;
  EXPECT_TRUE(renamefile("moved.bin", "again.bin"));
  // A missing source makes both calls fail, and the destination must keep its bytes, which the
  // last check confirms.
  EXPECT_FALSE(copyfile("missing.bin", "again.bin"));
  EXPECT_FALSE(renamefile("missing.bin", "again.bin"));
  EXPECT_EQ(editor.received(), "");
  EXPECT_EQ(read_file_bytes("again.bin"), "data");
}

TEST_F(FilelayerTest, CopyAndRenameOntoProtectedFilesAreDenied) {
  fs::create_directory("playing.tmp");
  workingdir = (folder_.path() / "playing.tmp").string();
  const std::string heroes = workingdir + "/heroes.reld";
  write_file_bytes(heroes, "HERO");
  write_file_bytes("src.bin", "data");
  set_openfile_hook(&INWORKINGDIR, false, false, nullptr);

  ReportCapture capture;
  EXPECT_FALSE(copyfile("src.bin", heroes));
  EXPECT_FALSE(renamefile("src.bin", heroes));
  // Moving a protected file away would remove it from the working folder, so the source of a
  // rename is checked like its destination.
  EXPECT_FALSE(renamefile(heroes, "out.bin"));
  EXPECT_THAT(messages(capture), ElementsAre("copyfile(src.bin, " + heroes + ") denied by filter",
                                             "renamefile(src.bin, " + heroes + ") denied by filter",
                                             "renamefile(" + heroes + ", out.bin) denied by filter"));
  for (const auto& r : capture.reports()) EXPECT_EQ(r.level, errError);
  // Each refusal shows twice: as an error screen here and as a report in the capture.
  EXPECT_EQ(error_screens.size(), 3u);
  EXPECT_EQ(read_file_bytes(heroes), "HERO");
  EXPECT_TRUE(fs::exists("src.bin"));
  EXPECT_TRUE(copyfile(heroes, "copy.bin"));  // reading it is fine
}

TEST_F(FilelayerTest, ALostChannelPutsBackTheSettingsButKeepsTheFilter) {
  EditorChannel editor;
  set_openfile_hook(&HOOK_ALL_FILES, true, false, &editor.channel);
  editor.hang_up();
  int32_t f = open_ok("a.bin", 0);
  // Makes the file dirty. Without a write the close would have no message to send and would not
  // notice the lost channel.
  ASSERT_EQ(FILE_PUT(f, 1, "x"), fileOK);
  EXPECT_EQ(FILE_CLOSE(f), fileOK);
  // The layer was given the address of the pointer, so it can set the owner's variable to null
  // when it closes the channel.
  EXPECT_EQ(editor.channel, nullptr);
  // The 8 is the length of the unsent message: "M a.bin" is 7 characters and the line end makes 8.
  EXPECT_THAT(read_file_bytes("g_debug.txt"),
              HasSubstr("channel_write error (closing) (wrote 0 of 8): "));

  // Lazy close is back on; the filter still hooks.
  f = open_ok("b.bin", 0);
  EXPECT_TRUE(entry(f).hooked);
  EXPECT_EQ(lazyclose(f), 0);
  EXPECT_TRUE(has_entry(f));
  EXPECT_FALSE(entry(f).open);
}

TEST_F(FilelayerTest, ChangingTheFilterReallyClosesLazilyClosedFiles) {
  int32_t f = open_ok("a.bin", 0);
  ASSERT_EQ(lazyclose(f), 0);
  // Whether an entry is hooked is decided when it is opened. Reusing one from before the change
  // would carry the old filter's answer, so pending files have to go first.
  set_openfile_hook(&HOOK_ALL_FILES, true, true, nullptr);
  EXPECT_FALSE(has_entry(f));
  f = open_ok("a.bin", 0);
  EXPECT_TRUE(entry(f).hooked);
  ASSERT_EQ(lazyclose(f), 0);
  clear_openfile_hook();
  EXPECT_FALSE(has_entry(f));
  f = open_ok("a.bin", 0);
  EXPECT_FALSE(entry(f).hooked);
}

// ---- Queries

TEST_F(FilelayerTest, FilenameOfNumbersAndTheDump) {
  EXPECT_EQ(openfile_filename(0), "<Non-OPENFILE file>");
  EXPECT_EQ(openfile_filename(3), "<Non-OPENFILE file>");
  EXPECT_EQ(openfile_filename(256), "<Non-OPENFILE file>");
  // A file opened directly with FILE_OPEN takes number 1 but gets no entry. The next OPENFILE
  // therefore uses number 2, and the dump below lists only numbers 2 and 3.
  ASSERT_EQ(FILE_OPEN(1, "direct.bin", fmBinary, faDefault), fileOK);
  EXPECT_EQ(openfile_filename(1), "<Non-OPENFILE file>");
  int32_t f = open_ok("a.bin", 0);
  EXPECT_EQ(openfile_filename(f), "a.bin");

  set_openfile_hook(&HOOK_ALL_FILES, true, true, nullptr);
  int32_t g = open_ok("b.bin", 0);
  FILE_PUT(g, 1, "x");
  ReportCapture capture;
  dump_openfiles();
  EXPECT_THAT(messages(capture), ElementsAre(" fnum=2 (a.bin) hooked=0 dirty=0 error=0",
                                             " fnum=3 (b.bin) hooked=1 dirty=1 error=0",
                                             "2 open OPENFILE files"));
  for (const auto& r : capture.reports()) EXPECT_EQ(r.level, errDebug);
}

TEST_F(FilelayerTest, FreshOpensAreNotedInTheRecentFilesList) {
  // Empties the list, so that index 0 can only be the file opened next and index 1 must be missing
  // at the end.
  reset_recent_files();
  int32_t f = open_ok("noted.bin", 0);
  const char* path = nullptr;
  double when = -1;
  ASSERT_TRUE(READ_RECENT_FILES_LIST(0, &path, &when));
  EXPECT_STREQ(path, "noted.bin");
  ASSERT_EQ(lazyclose(f), 0);
  open_ok("noted.bin", 0);  // a reuse is not a fresh open
  double again = -1;
  ASSERT_TRUE(READ_RECENT_FILES_LIST(0, &path, &again));
  // An equal time shows that the reuse did not note the file a second time.
  EXPECT_EQ(again, when);
  EXPECT_FALSE(READ_RECENT_FILES_LIST(1, &path, &again));
}

// ---- Threads

TEST_F(FilelayerTest, OpensAndClosesFromSeveralThreads) {
  ReportCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      // Each thread has a path of its own, so no two of them hold the same file and the warning
      // about opening twice must not appear. The numbers, the table and the count of lazily closed
      // files are still shared between them.
      const std::string path = "thread" + std::to_string(t) + ".bin";
      for (int i = 0; i < 200; ++i) {
        int32_t fnum = 0;
        if (OPENFILE(path, 0, fnum) != 0) return;
        // Round i writes one byte at position i + 1, and flags 0 keep what is there. The file
        // reaches 200 bytes only if each round's byte survived its close and the next open, and a
        // thread that gave up early leaves it shorter.
        FILE_PUT(fnum, i + 1, "x");
        // Mixes real and lazy closes: rounds 0, 3, 6 and so on close for real, the others leave an
        // entry that is reused or swept, possibly from another thread.
        if (i % 3 == 0)
          FILE_CLOSE(fnum);
        else
          lazyclose(fnum);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Lazily closed files still hold their numbers, so they must be swept before number 1 can be
  // expected to be free.
  close_lazily_closed_files();
  EXPECT_TRUE(capture.empty());
  for (int t = 0; t < 4; ++t)
    EXPECT_EQ(read_file_bytes("thread" + std::to_string(t) + ".bin"), std::string(200, 'x'));
  EXPECT_EQ(FREEFILE(), 1);
}

}  // namespace
