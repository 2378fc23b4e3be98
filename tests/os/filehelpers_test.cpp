#include "os/filehelpers.h"

#include "os/fileio.h"
#include "os/filelayer.h"
#include "util/encodings.h"

#include "support/gamebuilder.h"
#include "support/filesizelimit.h"
#include "support/testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;
using Lines = std::vector<std::string>;

constexpr int32_t kReadWrite = FOR_BINARY | ACCESS_READ_WRITE;

// ---- Text files -------------------------------------------------------------

TEST(FilehelpersTest, LinesFromFileSplitsAtEveryKindOfLineEnd) {
  struct Case {
    const char* name;
    std::string content;
    Lines lines;
  };
  const Case cases[] = {
      {"LF", "a\nb\n", {"a", "b"}},
      {"CR", "a\rb\r", {"a", "b"}},
      {"CRLF", "a\r\nb\r\n", {"a", "b"}},
      {"mixed, last line without end", "a\r\n\rb\nc", {"a", "", "b", "c"}},
      {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
      {"empty lines kept", "\n\n", {"", ""}},
      {"spaces kept", " x  \n", {" x  "}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file_bytes("text.txt", c.content);
    Lines lines = {"stale"};
    EXPECT_TRUE(LINES_FROM_FILE(lines, "text.txt", true));
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(FilehelpersTest, LinesFromAMissingFileReportsOnlyWhenExpected) {
  Lines lines = {"stale"};
  EXPECT_FALSE(LINES_FROM_FILE(lines, "missing.txt", false));
  EXPECT_TRUE(lines.empty());
  EXPECT_THAT(log_text(), Not(HasSubstr("missing.txt")));

  EXPECT_FALSE(LINES_FROM_FILE(lines, "missing.txt", true));
  EXPECT_THAT(log_text(), HasSubstr("ERROR: Missing file: missing.txt"));

  // A folder can't be opened for reading either: the open reports it as not found.
  fs::create_directory("folder");
  EXPECT_FALSE(LINES_FROM_FILE(lines, "folder", true));
  EXPECT_THAT(log_text(), HasSubstr("Missing file: folder"));
}

TEST(FilehelpersTest, StringFromFileTrimsTrailingSpacesAndEndsEveryLineInLF) {
  write_file_bytes("t.txt", "a  \r\nb");
  EXPECT_EQ(STRING_FROM_FILE("t.txt"), "a\nb\n");
  write_file_bytes("t.txt", " x \t \ry  \n\n");
  EXPECT_EQ(STRING_FROM_FILE("t.txt"), " x \t\ny\n\n");
  EXPECT_EQ(STRING_FROM_FILE("absent.txt"), "");

  write_file_bytes("t.txt", "first  \rsecond");
  EXPECT_EQ(STRING_FROM_FIRST_LINE_OF_FILE("t.txt"), "first  ");
  write_file_bytes("t.txt", "");
  EXPECT_EQ(STRING_FROM_FIRST_LINE_OF_FILE("t.txt"), "");
}

TEST(FilehelpersTest, WholeFilesRoundTripAsBytes) {
  std::string data = bytes({0, 1, 0xFF, '\r', '\n', 0});
  WRITE_FILE("bin.dat", data);
  EXPECT_EQ(read_file_bytes("bin.dat"), data);
  EXPECT_EQ(READ_FILE("bin.dat"), data);
  // Truncates a longer file.
  WRITE_FILE("bin.dat", "xy");
  EXPECT_EQ(read_file_bytes("bin.dat"), "xy");
  std::string big(3 << 20, 'q');
  big[12345] = 0;
  WRITE_FILE("big.dat", big);
  EXPECT_EQ(READ_FILE("big.dat"), big);

  EXPECT_EQ(READ_FILE("absent.dat"), "");
  EXPECT_THAT(log_text(), HasSubstr("Couldn't open file absent.dat"));
}

TEST(FilehelpersTest, StringToFileWritesCRLF) {
  STRING_TO_FILE("x\ny", "s.txt");
  EXPECT_EQ(read_file_bytes("s.txt"), "x\r\ny");
  STRING_TO_FILE("a\r\nb\n", "s.txt");
  EXPECT_EQ(read_file_bytes("s.txt"), "a\r\r\nb\r\n");
}

TEST(FilehelpersTest, LinesToFileEndsEveryLineAndReplacesTheFile) {
  write_file_bytes("out.txt", "old content that is longer\n");
  EXPECT_TRUE(LINES_TO_FILE({"a", "b"}, "out.txt", "\r\n"));
  EXPECT_EQ(read_file_bytes("out.txt"), "a\r\nb\r\n");
  EXPECT_FALSE(fs::exists("out.txt.tmp"));

  EXPECT_TRUE(LINES_TO_FILE({"", "c"}, "out.txt", "\n"));
  EXPECT_EQ(read_file_bytes("out.txt"), "\nc\n");
  EXPECT_TRUE(LINES_TO_FILE({}, "out.txt", "\r\n"));
  EXPECT_EQ(read_file_bytes("out.txt"), "");
}

TEST(FilehelpersTest, LinesToFileKeepsTheOldFileWhenTheTemporaryCantBeOpened) {
  write_file_bytes("keep.txt", "precious\n");
  fs::create_directory("keep.txt.tmp");
  EXPECT_FALSE(LINES_TO_FILE({"new"}, "keep.txt", "\r\n"));
  EXPECT_EQ(read_file_bytes("keep.txt"), "precious\n");
  EXPECT_THAT(log_text(), HasSubstr("lines_to_file: Couldn't open keep.txt"));

  EXPECT_FALSE(LINES_TO_FILE({"x"}, "", "\n"));
  EXPECT_FALSE(fs::exists(".tmp"));
  EXPECT_FALSE(LINES_TO_FILE({"x"}, "no/such/folder.txt", "\n"));
  EXPECT_THAT(log_text(), HasSubstr("lines_to_file: Couldn't open no/such/folder.txt"));
}

TEST(FilehelpersTest, LinesToFileKeepsTheOldFileWhenAWriteFails) {
  write_file_bytes("full.txt", "precious\n");
  bool written;
  {
    // The log, shared with earlier tests, stays below the limit.
    FileSizeLimit limit(65536);
    written = LINES_TO_FILE({std::string(limit.limit() + 1000, 'z'), "tail"}, "full.txt", "\r\n");
  }

  EXPECT_FALSE(written);
  EXPECT_EQ(read_file_bytes("full.txt"), "precious\n");
  EXPECT_FALSE(fs::exists("full.txt.tmp"));
  EXPECT_THAT(log_text(), HasSubstr("lines_to_file: Couldn't write full.txt"));
}

TEST(FilehelpersTest, LinesToFileRefusesAReadOnlyFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root ignores read-only bits";
  write_file_bytes("ro.txt", "locked\n");
  fs::permissions("ro.txt", fs::perms::owner_read);
  EXPECT_FALSE(LINES_TO_FILE({"new"}, "ro.txt", "\n"));
  EXPECT_EQ(read_file_bytes("ro.txt"), "locked\n");
}

// ---- Savers: "<file>.tmp", then a rename over the file --------------------------

TEST(FilehelpersTest, SaversReplaceTheFileOnlyWhenEverythingWasWritten) {
  constexpr rlim_t kMargin = 16384;  // room for the log lines; every save below is larger
  const std::string big(40000, 'z');
  const std::vector<int32_t> words(20000, 0x4142);
  struct Saver {
    const char* name;
    void (*save)(const std::string& path, const std::string& text,
                 const std::vector<int32_t>& words);
    std::string (*expected)(const std::string& text);
    const char* write_failure;  // the report of a failed write
  };
  const Saver savers[] = {
      {"WRITE_FILE", [](const std::string& path, const std::string& text,
                        const std::vector<int32_t>&) { WRITE_FILE(path, text); },
       [](const std::string& text) { return text; }, "write_file: Couldn't write "},
      {"STRING_TO_FILE", [](const std::string& path, const std::string& text,
                            const std::vector<int32_t>&) { STRING_TO_FILE(text, path); },
       [](const std::string& text) { return text.substr(0, text.size() - 1) + "\r\n"; },
       "write_file: Couldn't write "},
      {"XBSAVE", [](const std::string& path, const std::string&,
                    const std::vector<int32_t>& w) { XBSAVE(path, w, 32767); },
       [](const std::string&) {
         std::string file = bytes({0xFD, 0x99, 0x99, 0, 0, 0xFF, 0x7F});
         for (int i = 0; i < 16383; ++i) file += "BA";
         return file + "B";
       },
       "xbsave: Couldn't write "},
  };
  for (const Saver& saver : savers) {
    SCOPED_TRACE(saver.name);
    const std::string text = big.substr(0, 39998) + "\n";  // STRING_TO_FILE adds a CR
    std::string path = std::string(saver.name) + ".dat";

    // Success: the content replaces a longer old file; no temporary is left.
    write_file_bytes(path, std::string(50000, 'o'));
    saver.save(path, text, words);
    EXPECT_EQ(read_file_bytes(path), saver.expected(text));
    EXPECT_FALSE(fs::exists(path + ".tmp"));

    // A write that fails: the old file stays, the temporary is removed.
    write_file_bytes(path, "precious");
    {
      FileSizeLimit limit(kMargin);
      saver.save(path, text, words);
    }
    EXPECT_EQ(read_file_bytes(path), "precious");
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    EXPECT_THAT(log_text(), HasSubstr(saver.write_failure + path));

    // The temporary can't be made (a folder stands there): nothing changes.
    fs::create_directory(path + ".tmp");
    saver.save(path, text, words);
    EXPECT_EQ(read_file_bytes(path), "precious");
    EXPECT_TRUE(fs::is_directory(path + ".tmp"));

  }
  EXPECT_THAT(log_text(), HasSubstr("xbsave: couldn't open XBSAVE.dat"));

  // The rename fails (a folder is the target; the savers share this path, and
  // the rename retries for most of a second): the folder stays, the temporary goes.
  fs::create_directory("target");
  write_file_bytes("target/inside", "kept");
  WRITE_FILE("target", "new");
  EXPECT_EQ(read_file_bytes("target/inside"), "kept");
  EXPECT_FALSE(fs::exists("target.tmp"));
  EXPECT_THAT(log_text(), HasSubstr("write_file: Couldn't write target"));
}

// A link left under the temporary name is removed, not written through; a
// link at the file's own name is replaced by the rename.
TEST(FilehelpersTest, SaveThroughTempWritesNoFileALinkPointsTo) {
  fs::create_directory("outside");
  write_file_bytes("outside/kept.txt", "someone else's");
  const std::string kept = (fs::current_path() / "outside" / "kept.txt").string();
  for (const std::string& link : {std::string("shot.png.tmp"), std::string("shot.png")}) {
    SCOPED_TRACE(link);
    fs::remove("shot.png");
    fs::create_symlink(kept, link);
    EXPECT_EQ(SAVE_THROUGH_TEMP("shot.png", "picture"), Saved::ok);
    EXPECT_EQ(read_file_bytes("shot.png"), "picture");
    EXPECT_FALSE(fs::is_symlink("shot.png"));
    EXPECT_FALSE(fs::exists("shot.png.tmp"));
  }
  EXPECT_EQ(read_file_bytes("outside/kept.txt"), "someone else's");
}

// ---- BSAVE files --------------------------------------------------------------

TEST(FilehelpersTest, BsaveOfTheGeneralDataSizeRoundTrips) {
  std::vector<int32_t> gen(500);
  for (int i = 0; i < 500; ++i) gen[i] = i * 37 - 9000;
  gen[1] = 0x12345;  // only the low 16 bits are stored
  gen[2] = -1;
  XBSAVE("game.gen", gen, 1000);
  std::string file = read_file_bytes("game.gen");
  ASSERT_EQ(file.size(), 1007u);
  EXPECT_EQ(file.substr(0, 7), bytes({0xFD, 0x99, 0x99, 0, 0, 0xE8, 0x03}));
  EXPECT_EQ(file.substr(7, 6), bytes({0xD8, 0xDC, 0x45, 0x23, 0xFF, 0xFF}));

  std::vector<int32_t> loaded(600, 77);
  XBLOAD("game.gen", loaded, "no gen");
  for (int i = 0; i < 500; ++i) {
    int32_t want = i == 1 ? 0x2345 : gen[i];
    ASSERT_EQ(loaded[i], want) << "element " << i;
  }
  EXPECT_EQ(loaded[500], 77);  // past the data: kept
  EXPECT_EQ(loaded[599], 77);

  // A shorter array takes what fits.
  std::vector<int32_t> few(3);
  XBLOAD("game.gen", few, "no gen");
  EXPECT_EQ(few, (std::vector<int32_t>{gen[0], 0x2345, -1}));
}

TEST(FilehelpersTest, BsaveOddLengths) {
  std::vector<int32_t> a = {0x0102, 0x0304, 0x0506, 0x0A07, 0x0B08};
  XBSAVE("odd.bin", a, 7);
  EXPECT_EQ(read_file_bytes("odd.bin"),
            bytes({0xFD, 0x99, 0x99, 0, 0, 7, 0, 0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x07}));
  std::vector<int32_t> loaded(5, -5);
  XBLOAD("odd.bin", loaded, "x");
  // 7 / 2 - 1 = 2.5 rounds to 2: three words, not the last byte.
  EXPECT_EQ(loaded, (std::vector<int32_t>{0x0102, 0x0304, 0x0506, -5, -5}));

  // The odd byte of an array too short for it is its last element's.
  XBSAVE("short.bin", std::vector<int32_t>{0x1111, 0x2233}, 5);
  EXPECT_EQ(read_file_bytes("short.bin").substr(7), bytes({0x11, 0x11, 0x33, 0x22, 0x33}));
  XBSAVE("empty.bin", std::vector<int32_t>{}, 3);
  EXPECT_EQ(read_file_bytes("empty.bin").substr(5), bytes({3, 0, 0, 0, 0}));

  // How many words a length loads: length / 2 - 1 rounded half to even, plus one.
  struct Case {
    int length;
    size_t words;
  };
  std::vector<int16_t> data;  // the bytes 1 to 12
  for (int i = 0; i < 6; ++i) data.push_back(static_cast<int16_t>((2 * i + 2) * 256 + 2 * i + 1));
  for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{4, 2}, Case{5, 3}, Case{9, 5}}) {
    SCOPED_TRACE("length " + std::to_string(c.length));
    write_file_bytes("len.bin", patched_le16(bsave_lump(data), 5, static_cast<uint16_t>(c.length)));
    std::vector<int32_t> out(8, -9);
    XBLOAD("len.bin", out, "x");
    for (size_t i = 0; i < out.size(); ++i)
      EXPECT_EQ(out[i], i < c.words ? static_cast<int32_t>((2 * i + 2) * 256 + 2 * i + 1) : -9) << i;
  }
}

TEST(FilehelpersTest, BsaveLengthsBeyondTheDataAreBounded) {
  // 0xFFFF would be -1 as a signed length: it counts as 32767, and the words
  // the file doesn't hold read as 0.
  write_file_bytes("huge.bin", patched_le16(bsave_lump({1, 2, -2}), 5, 0xFFFF));
  std::vector<int32_t> out(10, 5);
  XBLOAD("huge.bin", out, "x");
  EXPECT_EQ(out, (std::vector<int32_t>{1, 2, -2, 0, 0, 0, 0, 0, 0, 0}));

  // 0x8000 likewise; the file ends inside a word.
  write_file_bytes("huge.bin", patched_le16(bsave_lump({0x1234, 0x7F}, 3), 5, 0x8000));
  std::vector<int32_t> big(20000, 5);
  XBLOAD("huge.bin", big, "x");
  EXPECT_EQ(big[0], 0x1234);
  EXPECT_EQ(big[1], 0x7F);
  EXPECT_EQ(big[2], 0);
  EXPECT_EQ(big[16382], 0);  // n = 32767 / 2 - 1 rounds to 16382
  EXPECT_EQ(big[16383], 5);

  // A header cut short gives length 0.
  write_file_bytes("cut.bin", truncated(bsave_lump({}), 5));
  std::vector<int32_t> kept(2, 5);
  XBLOAD("cut.bin", kept, "x");
  EXPECT_EQ(kept, (std::vector<int32_t>{5, 5}));
}

TEST(FilehelpersTest, BsaveWithABadFirstByteIsFatal) {
  write_file_bytes("bad.mas", flipped(bsave_lump({1}), 0, 0x01));
  std::vector<int32_t> out(4);
  EXPECT_EXIT(XBLOAD("bad.mas", out, "Palette is damaged"), testing::ExitedWithCode(1),
              "FATAL: Palette is damaged \\(bad header\\)");
  write_file_bytes("empty.mas", "");
  EXPECT_EXIT(XBLOAD("empty.mas", out, "Palette is damaged"), testing::ExitedWithCode(1),
              "FATAL: Palette is damaged \\(bad header\\)");
  EXPECT_EXIT(XBLOAD("absent.mas", out, "No palette"), testing::ExitedWithCode(1), "FATAL: No palette");
}

// ---- Fields ---------------------------------------------------------------------

TEST(FilehelpersTest, ShortsAndBytesAtOneBasedPositions) {
  write_file_bytes("f.bin", bytes({0, 1, 2, 3, 4, 5, 6, 0x34, 0x82, 9, 10}));
  OpenFile f("f.bin", kReadWrite);
  EXPECT_EQ(READSHORT(f.fnum, 8), static_cast<int16_t>(0x8234));  // offsets 7 and 8
  EXPECT_EQ(READSHORT(f.fnum, -1), 0x0A09);                       // at the current position
  EXPECT_EQ(READSHORT(f.fnum, 11), 10);                           // the missing byte reads 0
  EXPECT_EQ(READBYTE(f.fnum, 2), 1);
  EXPECT_EQ(READBYTE(f.fnum, 0), 2);
  EXPECT_EQ(READSHORT(f.fnum, -2), 0);  // below -1: no access
  EXPECT_EQ(READBYTE(f.fnum, -1), 3);

  WRITESHORT(f.fnum, 1, 0x1FFFE);  // low 16 bits
  WRITEBYTE(f.fnum, 0x1AB, -1);
  WRITESHORT(f.fnum, -5, 7);       // ignored
  WRITEBYTE(f.fnum, 0x55, 13);     // past the end: the gap is zero-filled
  FILE_FLUSH(f.fnum);
  EXPECT_EQ(read_file_bytes("f.bin"), bytes({0xFE, 0xFF, 0xAB, 3, 4, 5, 6, 0x34, 0x82, 9, 10, 0, 0x55}));
  EXPECT_EQ(READSHORT(f.fnum, 1), -2);
}

TEST(FilehelpersTest, ShortsByPath) {
  WRITESHORT("data.tmp", 3, -300);  // created
  EXPECT_EQ(read_file_bytes("data.tmp"), bytes({0, 0, 0xD4, 0xFE}));
  WRITESHORT("data.tmp", 0, 0x0102);  // 0 is the start
  EXPECT_EQ(read_file_bytes("data.tmp"), bytes({2, 1, 0xD4, 0xFE}));
  EXPECT_EQ(READSHORT("data.tmp", 3), -300);
  EXPECT_EQ(READSHORT("data.tmp", 0), 0x0102);
  EXPECT_EQ(READSHORT("data.tmp", -1), 0);
  EXPECT_EQ(READSHORT("absent.tmp", 1), 0);
  EXPECT_FALSE(fs::exists("absent.tmp"));
}

TEST(FilehelpersTest, FixedSizeStringFields) {
  {
    OpenFile f("s.bin", kReadWrite);
    WRITEBYTESTR(f.fnum, 20, "abcdefghijklmnopqrstuvwxy");  // 25 characters
    WRITEBYTESTR(f.fnum, 20, "xyz");
    WRITEVSTR(f.fnum, 4, "h\xE9llo");
  }
  std::string file = read_file_bytes("s.bin");
  ASSERT_EQ(file.size(), 22u + 22u + 10u);
  EXPECT_EQ(file.substr(0, 22), bytes({20, 0}) + "abcdefghijklmnopqrst");
  EXPECT_EQ(file.substr(22, 22), bytes({3, 0}) + "xyz" + std::string(17, '\0'));
  EXPECT_EQ(file.substr(44), bytes({4, 0, 'h', 0, 0xE9, 0, 'l', 0, 'l', 0}));

  OpenFile f("s.bin", FOR_BINARY | ACCESS_READ);
  EXPECT_EQ(READBYTESTR(f.fnum, 20), "abcdefghijklmnopqrst");
  EXPECT_EQ(READBYTESTR(f.fnum, 20), "xyz");
  EXPECT_EQ(READVSTR(f.fnum, 4), "h\xE9ll");
  EXPECT_EQ(FILE_POS(f.fnum), 55);
}

TEST(FilehelpersTest, StringFieldsWithOddStoredLengths) {
  struct Case {
    const char* name;
    bool wide;
    std::string field;
    int maxlen;
    std::string text;
    int64_t next_pos;
  };
  const Case cases[] = {
      {"negative length", false, le16(0xFFFF) + "abc", 3, "", 6},
      {"length above maxlen", false, le16(9) + "abcd", 3, "abc", 6},
      {"field cut short by the end of the file", false, le16(3) + "a", 3, "a", 4},
      {"wide string, high bytes dropped", true, le16(2) + bytes({'a', 1, 'b', 2}), 2, "ab", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file_bytes("f.bin", c.field);
    OpenFile f("f.bin", FOR_BINARY | ACCESS_READ);
    EXPECT_EQ(c.wide ? READVSTR(f.fnum, c.maxlen) : READBYTESTR(f.fnum, c.maxlen), c.text);
    EXPECT_EQ(FILE_POS(f.fnum), c.next_pos);
  }
}

TEST(FilehelpersTest, ExtendFileGrowsWithZerosAndKeepsThePosition) {
  write_file_bytes("e.bin", "abc");
  OpenFile f("e.bin", kReadWrite);
  FILE_SEEK(f.fnum, 2);
  EXTENDFILE(f.fnum, 10000);
  EXPECT_EQ(FILE_POS(f.fnum), 2);
  EXPECT_EQ(FILE_LOF(f.fnum), 10000);
  EXTENDFILE(f.fnum, 5);  // already long enough
  EXPECT_EQ(FILE_LOF(f.fnum), 10000);
  FILE_FLUSH(f.fnum);
  EXPECT_EQ(read_file_bytes("e.bin"), "abc" + std::string(9997, '\0'));
}

TEST(FilehelpersTest, FailedAccessToAnOpenFileIsARuntimeError) {
  write_file_bytes("w.bin", "data");
  EXPECT_EXIT(
      {
        int32_t fnum;
        OPENFILE("w.bin", FOR_BINARY | ACCESS_WRITE, fnum);
        READSHORT(fnum, 1);
      },
      testing::ExitedWithCode(1), "runtime error 1 .* of filehelpers::READSHORT\\(\\)");
  EXPECT_EXIT(
      {
        int32_t fnum;
        OPENFILE("w.bin", FOR_BINARY | ACCESS_READ, fnum);
        WRITEBYTESTR(fnum, 4, "x");
      },
      testing::ExitedWithCode(1), "filehelpers::WRITEBYTESTR\\(\\)");
}

// ---- Digests ----------------------------------------------------------------------

TEST(FilehelpersTest, FileHashes) {
  write_file_bytes("empty.bin", "");
  // SHA-1 of nothing starts da39a3ee5e6b4b0d.
  EXPECT_EQ(FILE_HASH64("empty.bin"), static_cast<int64_t>(0xda39a3ee5e6b4b0dull));
  EXPECT_LT(FILE_HASH64("empty.bin"), 0);
  write_file_bytes("abc.bin", "abc");
  EXPECT_EQ(FILE_HASH64("abc.bin"), static_cast<int64_t>(0xa9993e364706816aull));

  // Several 4096-byte blocks and a partial one; the position is reset first.
  std::string data;
  for (int i = 0; i < 10000; ++i) data += static_cast<char>(i * 7);
  write_file_bytes("blocks.bin", data);
  Sha1Digest digest, expected;
  FILE_HASH_SHA1("blocks.bin", digest);
  sha1_buffer(expected.data(), data.data(), data.size());
  EXPECT_EQ(digest, expected);
  {
    OpenFile f("blocks.bin", FOR_BINARY | ACCESS_READ);
    FILE_SEEK(f.fnum, 500);
    EXPECT_EQ(FILE_HASH64(f.fnum), sha1_buffer64(data.data(), data.size()));
    EXPECT_EQ(FILE_POS(f.fnum), 10001);
  }

  digest.fill(0xAA);
  FILE_HASH_SHA1("absent.bin", digest);
  EXPECT_EQ(digest, Sha1Digest{});
  EXPECT_EQ(FILE_HASH64("absent.bin"), 0);
  EXPECT_THAT(log_text(), HasSubstr("! file_hash: couldn't open absent.bin"));
}

}  // namespace
