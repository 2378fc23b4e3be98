#include "os/fileio.h"

#include "support/filesizelimit.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each case works in a folder of its own and leaves no file number open.
class FileioTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FREEFILE(), 1) << "an earlier case left a file open";
  }
  void TearDown() override {
    for (int32_t fnum = 1; fnum <= kMaxFileNumber; ++fnum) FILE_CLOSE(fnum);
  }

  // Opens path under the next free number; fails the test on an error.
  int32_t open(const std::string& path, FileMode mode, FileAccess access = faDefault) {
    int32_t fnum = FREEFILE();
    EXPECT_EQ(FILE_OPEN(fnum, path, mode, access), fileOK) << path;
    return fnum;
  }
  static std::string get(int32_t fnum, int64_t pos, int32_t n) {
    std::string buf(n, '\0');
    int32_t got = -1;
    EXPECT_EQ(FILE_GET(fnum, pos, buf.data(), n, &got), fileOK);
    buf.resize(got < 0 ? 0 : got);
    return buf;
  }

  CaseFolder folder_;
};

TEST_F(FileioTest, GetAndPutUseOneBasedPositions) {
  int32_t f = open("data.bin", fmBinary);
  ASSERT_EQ(FILE_PUT(f, 1, "abcdef"), fileOK);
  ASSERT_EQ(FILE_PUT(f, 3, "XY"), fileOK);
  EXPECT_EQ(get(f, 5, 2), "ef");
  EXPECT_EQ(get(f, 1, 1), "a");
  EXPECT_EQ(get(f, kCurrentPos, 3), "bXY");  // continues after the last read
  EXPECT_EQ(get(f, 0, 1), "e");              // 0 also means the current position
  // Past the end the file grows with zero bytes.
  ASSERT_EQ(FILE_PUT(f, 10, "z"), fileOK);
  EXPECT_EQ(FILE_LOF(f), 10);
  EXPECT_EQ(FILE_CLOSE(f), fileOK);
  EXPECT_EQ(read_file_bytes("data.bin"), std::string("abXYef\0\0\0z", 10));
}

TEST_F(FileioTest, ReadAndWriteMayAlternateOnOneFile) {
  write_file_bytes("data.bin", "abc");
  int32_t f = open("data.bin", fmBinary);
  EXPECT_EQ(get(f, 1, 1), "a");
  ASSERT_EQ(FILE_PUT(f, kCurrentPos, "Z"), fileOK);  // at position 2, after the read
  EXPECT_EQ(get(f, kCurrentPos, 1), "c");
  ASSERT_EQ(FILE_PUT(f, kCurrentPos, "d"), fileOK);
  EXPECT_EQ(get(f, 1, 10), "aZcd");
}

TEST_F(FileioTest, ShortReadNearTheEndLeavesTheRestOfTheBuffer) {
  write_file_bytes("data.bin", "abcdef");
  int32_t f = open("data.bin", fmBinary, faRead);
  char buf[8] = {'-', '-', '-', '-', '-', '-', '-', '-'};
  int32_t got = -1;
  EXPECT_EQ(FILE_GET(f, 5, buf, 8, &got), fileOK);
  EXPECT_EQ(got, 2);
  EXPECT_EQ(std::string(buf, 8), "ef------");
  EXPECT_EQ(FILE_GET(f, 50, buf, 8, &got), fileOK);
  EXPECT_EQ(got, 0);
  // Having read up to the end, the file can be read on once it has grown.
  ASSERT_EQ(FILE_SEEK(f, 7), fileOK);
  EXPECT_EQ(get(f, kCurrentPos, 8), "");
  std::ofstream(folder_.path() / "data.bin", std::ios::binary | std::ios::app) << "gh";
  EXPECT_EQ(get(f, kCurrentPos, 8), "gh");
}

TEST_F(FileioTest, EofLofSeekPosAndLoc) {
  write_file_bytes("data.bin", "12345");
  int32_t f = open("data.bin", fmBinary);
  EXPECT_FALSE(FILE_EOF(f));
  EXPECT_EQ(FILE_LOF(f), 5);
  EXPECT_EQ(FILE_POS(f), 1);
  EXPECT_EQ(FILE_LOC(f), 0);
  ASSERT_EQ(FILE_SEEK(f, 5), fileOK);
  EXPECT_EQ(get(f, kCurrentPos, 1), "5");
  EXPECT_TRUE(FILE_EOF(f));
  EXPECT_EQ(FILE_POS(f), 6);
  EXPECT_EQ(FILE_LOC(f), 5);
  ASSERT_EQ(FILE_SEEK(f, 1), fileOK);
  EXPECT_FALSE(FILE_EOF(f));
  EXPECT_EQ(FILE_SEEK(f, 0), fileError);
  EXPECT_EQ(FILE_SEEK(f, 100), fileOK);
  EXPECT_TRUE(FILE_EOF(f));
  // Buffered writes count for the length and the end.
  ASSERT_EQ(FILE_PUT(f, 100, "x"), fileOK);
  EXPECT_EQ(FILE_LOF(f), 100);
  EXPECT_TRUE(FILE_EOF(f));
  ASSERT_EQ(FILE_SEEK(f, 99), fileOK);
  EXPECT_FALSE(FILE_EOF(f));
}

TEST_F(FileioTest, LineInputAcceptsLfCrAndCrLf) {
  const std::string long_line(4095, 'x');  // its CR ends a 4096-byte block, its LF begins the next
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},  // the last line has no end
      {"a\r\rb", {"a", "", "b"}},
      {"\n\n", {"", ""}},
      {"", {}},
      {long_line + "\r\nafter", {long_line, "after"}},
  };
  for (const Case& c : cases) {
    write_file_bytes("text.txt", c.bytes);
    int32_t f = open("text.txt", fmInput);
    std::vector<std::string> lines;
    std::string line;
    int32_t result;
    while ((result = FILE_LINE_INPUT(f, line)) == fileOK) lines.push_back(line);
    EXPECT_EQ(result, fileEndOfFile);
    EXPECT_EQ(line, "");
    EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.bytes);
    EXPECT_TRUE(FILE_EOF(f));
    FILE_CLOSE(f);
  }
}

TEST_F(FileioTest, ModesCreateTruncateAppendAndRefuse) {
  int32_t f = 0;
  EXPECT_EQ(FILE_OPEN(1, "missing.txt", fmInput, faDefault), fileNotFound);
  EXPECT_EQ(FILE_OPEN(1, "missing.bin", fmBinary, faRead), fileNotFound);
  EXPECT_FALSE(fs::exists("missing.bin"));
  EXPECT_EQ(FILE_OPEN(1, ".", fmBinary, faRead), fileNotFound);  // a folder
  EXPECT_EQ(FILE_OPEN(1, "out.txt", fmInput, faWrite), fileError);
  EXPECT_EQ(FREEFILE(), 1);

  f = open("new.bin", fmBinary);  // created
  EXPECT_TRUE(fs::exists("new.bin"));
  FILE_CLOSE(f);

  write_file_bytes("old.bin", "old contents");
  f = open("old.bin", fmBinary, faWrite);
  EXPECT_EQ(FILE_LOF(f), 0);
  char c;
  EXPECT_EQ(FILE_GET(f, 1, &c, 1), fileError);  // write only
  FILE_CLOSE(f);

  write_file_bytes("out.txt", "old contents");
  f = open("out.txt", fmOutput);
  EXPECT_EQ(FILE_PUT(f, kCurrentPos, "new"), fileOK);
  std::string line;
  EXPECT_EQ(FILE_LINE_INPUT(f, line), fileError);
  FILE_CLOSE(f);
  EXPECT_EQ(read_file_bytes("out.txt"), "new");

  f = open("out.txt", fmAppend);
  EXPECT_EQ(FILE_POS(f), 4);  // an append file stands at its end
  EXPECT_EQ(FILE_PUT(f, 1, "+"), fileOK);  // still written at the end
  FILE_CLOSE(f);
  EXPECT_EQ(read_file_bytes("out.txt"), "new+");

  f = open("out.txt", fmInput);
  EXPECT_EQ(FILE_PUT(f, 1, "x"), fileError);
  FILE_CLOSE(f);
  f = open("out.txt", fmBinary, faRead);
  EXPECT_EQ(FILE_PUT(f, 1, "x"), fileError);
  FILE_CLOSE(f);
  EXPECT_EQ(read_file_bytes("out.txt"), "new+");
}

TEST_F(FileioTest, AnyAccessFallsBackToReadingAFileThatRefusesWriting) {
  // Root writes read-only files, but no one may write a running program.
  std::string path = "/proc/self/exe";
  if (geteuid() != 0) {
    path = "locked.bin";
    write_file_bytes(path, "\x7f" "ELF");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  }
  EXPECT_EQ(FILE_OPEN(1, path, fmBinary, faReadWrite), fileNotFound);
  int32_t f = open(path, fmBinary, faAny);
  EXPECT_EQ(get(f, 1, 4), "\x7f" "ELF");
  EXPECT_EQ(FILE_PUT(f, 1, "x"), fileError);
  FILE_CLOSE(f);
  f = open("fresh.bin", fmBinary, faAny);  // a missing file is created
  EXPECT_EQ(FILE_PUT(f, 1, "x"), fileOK);
}

TEST_F(FileioTest, NumbersAreCheckedAndFreedByClose) {
  char c;
  EXPECT_EQ(FILE_GET(0, 1, &c, 1), fileError);
  EXPECT_EQ(FILE_GET(256, 1, &c, 1), fileError);
  EXPECT_EQ(FILE_CLOSE(7), fileError);
  EXPECT_EQ(FILE_LOF(7), -1);
  EXPECT_TRUE(FILE_EOF(7));
  EXPECT_EQ(FILE_OPEN(0, "a.bin", fmBinary, faDefault), fileError);
  EXPECT_EQ(FILE_OPEN(256, "a.bin", fmBinary, faDefault), fileError);

  int32_t a = open("a.bin", fmBinary);
  int32_t b = open("b.bin", fmBinary);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(FILE_OPEN(a, "c.bin", fmBinary, faDefault), fileError);  // in use
  EXPECT_EQ(FILE_CLOSE(a), fileOK);
  EXPECT_EQ(FREEFILE(), 1);
  EXPECT_EQ(FILE_CLOSE(a), fileError);
}

TEST_F(FileioTest, AllNumbersInUseLeaveNoneFree) {
  for (int32_t n = 1; n <= kMaxFileNumber; ++n)
    ASSERT_EQ(FILE_OPEN(n, "f" + std::to_string(n), fmBinary, faDefault), fileOK);
  EXPECT_EQ(FREEFILE(), 0);
}

TEST_F(FileioTest, CopyBytesKeepsBothStreamsInStep) {
  std::string source;
  for (int i = 0; i < 700000; ++i) source += static_cast<char>('a' + i % 23);  // several chunks
  write_file_bytes("src.bin", source);
  write_file_bytes("dst.bin", "0123456789");
  int32_t from = open("src.bin", fmBinary, faRead);
  int32_t to = open("dst.bin", fmBinary);
  // Both read buffers hold what follows: the destination's the bytes that the
  // copy overwrites, which must read back new.
  EXPECT_EQ(get(from, 3, 2), "cd");
  EXPECT_EQ(get(to, 1, 3), "012");
  ASSERT_EQ(FILE_COPY_BYTES(from, to, 2), fileOK);
  EXPECT_EQ(FILE_POS(from), 7);
  EXPECT_EQ(FILE_POS(to), 6);
  EXPECT_EQ(get(to, 3, 4), "2ef5");
  EXPECT_EQ(get(from, kCurrentPos, 1), "g");

  // Many chunks.
  ASSERT_EQ(FILE_SEEK(from, 5), fileOK);
  ASSERT_EQ(FILE_SEEK(to, 4), fileOK);
  int64_t copied = -1;
  ASSERT_EQ(FILE_COPY_BYTES(from, to, 600000, &copied), fileOK);
  EXPECT_EQ(copied, 600000);
  EXPECT_EQ(FILE_POS(from), 600005);
  EXPECT_EQ(FILE_POS(to), 600004);
  EXPECT_EQ(get(from, kCurrentPos, 3), source.substr(600004, 3));
  ASSERT_EQ(FILE_PUT(to, 600004, "!"), fileOK);

  // The end of the source stops the copy early; that is no error.
  ASSERT_EQ(FILE_SEEK(from, 699999), fileOK);
  ASSERT_EQ(FILE_COPY_BYTES(from, to, 50, &copied), fileOK);
  EXPECT_EQ(copied, 2);
  EXPECT_EQ(FILE_POS(from), 700001);
  EXPECT_EQ(FILE_COPY_BYTES(from, to, 50, &copied), fileOK);
  EXPECT_EQ(copied, 0);
  ASSERT_EQ(FILE_CLOSE(to), fileOK);
  EXPECT_EQ(read_file_bytes("dst.bin"),
            "012" + source.substr(4, 600000) + "!" + source.substr(699998, 2));

  // A destination position past the end grows the file with zero bytes; an
  // append file takes the bytes at its end, after its buffered writes.
  to = open("gap.bin", fmBinary, faWrite);
  ASSERT_EQ(FILE_SEEK(to, 4), fileOK);
  ASSERT_EQ(FILE_COPY_BYTES(from, to, 0), fileOK);
  ASSERT_EQ(FILE_SEEK(from, 1), fileOK);
  ASSERT_EQ(FILE_COPY_BYTES(from, to, 2), fileOK);
  FILE_CLOSE(to);
  EXPECT_EQ(read_file_bytes("gap.bin"), std::string("\0\0\0ab", 5));
  write_file_bytes("log.txt", "log:");
  to = open("log.txt", fmAppend);
  ASSERT_EQ(FILE_PUT(to, kCurrentPos, "+"), fileOK);
  ASSERT_EQ(FILE_COPY_BYTES(from, to, 3), fileOK);
  EXPECT_EQ(FILE_POS(to), 9);
  ASSERT_EQ(FILE_PUT(to, kCurrentPos, "."), fileOK);
  FILE_CLOSE(to);
  EXPECT_EQ(read_file_bytes("log.txt"), "log:+cde.");
}

TEST_F(FileioTest, CopyBytesRefusals) {
  write_file_bytes("src.bin", "source");
  int32_t from = open("src.bin", fmBinary, faRead);
  int32_t reader = open("src.bin", fmBinary, faRead);
  int32_t writer = open("out.bin", fmBinary, faWrite);
  int64_t copied = -1;
  EXPECT_EQ(FILE_COPY_BYTES(from, reader, 3, &copied), fileError);  // can't write
  EXPECT_EQ(copied, 0);
  EXPECT_EQ(FILE_COPY_BYTES(writer, from, 3), fileError);  // can't read
  EXPECT_EQ(FILE_COPY_BYTES(from, from, 3), fileError);
  EXPECT_EQ(FILE_COPY_BYTES(from, 99, 3), fileError);
  EXPECT_EQ(FILE_COPY_BYTES(from, writer, -1), fileError);
  EXPECT_EQ(FILE_POS(from), 1);
  EXPECT_EQ(FILE_LOF(writer), 0);

  // A write that the system refuses part way: what was written counts.
  std::string big(100000, 'b');
  write_file_bytes("big.bin", big);
  int32_t in = open("big.bin", fmBinary, faRead);
  int32_t result;
  {
    const auto limit = FileSizeLimit::exactly(30000);
    result = FILE_COPY_BYTES(in, writer, 100000, &copied);
  }
  EXPECT_EQ(result, fileIOError);
  EXPECT_EQ(copied, 30000);
  EXPECT_EQ(FILE_POS(in), 30001);
  EXPECT_EQ(FILE_POS(writer), 30001);
}

// What the test hooks saw.
std::vector<int32_t> hook_calls;
std::string bytes_seen_at_close;
int32_t refuse_write(int32_t fnum) {
  hook_calls.push_back(fnum);
  return 42;
}
int32_t record_close(int32_t fnum) {
  hook_calls.push_back(fnum);
  bytes_seen_at_close = read_file_bytes("hooked.bin");
  return fnum == 1 ? fileOK : 9;
}

TEST_F(FileioTest, HooksRunBeforeWritesAndAfterTheCloseFlush) {
  hook_calls.clear();
  ASSERT_EQ(FILE_OPEN(1, "hooked.bin", fmBinary, faDefault, &record_close, nullptr), fileOK);
  ASSERT_EQ(FILE_PUT(1, 1, "kept"), fileOK);
  EXPECT_EQ(FILE_CLOSE(1), fileOK);
  EXPECT_EQ(hook_calls, std::vector<int32_t>{1});
  EXPECT_EQ(bytes_seen_at_close, "kept");

  hook_calls.clear();
  ASSERT_EQ(FILE_OPEN(1, "refused.bin", fmBinary, faDefault, nullptr, &refuse_write),
            fileOK);
  ASSERT_EQ(FILE_OPEN(2, "hooked.bin", fmBinary, faDefault, &record_close, nullptr), fileOK);
  EXPECT_EQ(FILE_PUT(1, 1, "x"), 42);
  EXPECT_EQ(FILE_LOF(1), 0);
  write_file_bytes("source.bin", "abc");
  ASSERT_EQ(FILE_OPEN(3, "source.bin", fmBinary, faRead), fileOK);
  EXPECT_EQ(FILE_COPY_BYTES(3, 1, 3), 42);  // the bulk copy asks the write hook too
  EXPECT_EQ(FILE_LOF(1), 0);
  EXPECT_EQ(FILE_POS(3), 1);
  FILE_CLOSE(3);
  EXPECT_EQ(FILE_CLOSE(2), 9);  // the hook's result, and the number is free all the same
  EXPECT_EQ(FREEFILE(), 2);
  EXPECT_EQ(hook_calls, (std::vector<int32_t>{1, 1, 2}));
}

}  // namespace
