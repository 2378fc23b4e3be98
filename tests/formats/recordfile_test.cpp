/*
 * Exercises reading, writing and comparing files made of fixed-length records of 16-bit values,
 * held in memory as 32-bit ints. LOADRECORD and STORERECORD are called both with an open file
 * number, where record -1 means the current position, and with a path, where each call starts from
 * the beginning. Results are checked on three sides: the array, the exact bytes on disk and what
 * was logged or reported. Files written by path may stay open after the call, so some tests close
 * them explicitly before looking at the disk or removing a file.
 */
#include "formats/recordfile.h"

#include "os/fileio.h"
#include "os/filelayer.h"

#include "support/gamebuilder.h"
#include "support/filesizelimit.h"
#include "support/testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using Ints = std::vector<int32_t>;

// Little-endian 16-bit words: the bytes a written record file must hold.
std::string words(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += le16(static_cast<uint16_t>(v));
  return s;
}

constexpr int32_t kRead = FOR_BINARY | ACCESS_READ;
constexpr int32_t kReadWrite = FOR_BINARY | ACCESS_READ_WRITE;

// Each case in a folder of its own, also when the cases share one process.
class RecordFileTest : public testing::Test {
 protected:
  void TearDown() override {
    close_lazily_closed_files();  // they are known by relative paths
  }
  CaseFolder folder_{"case_"};
};

TEST_F(RecordFileTest, PartialLastRecordReadsAsItsValuesThenZeros) {
  // Two records of 8 bytes less 6 leave 10, so record 1 has 2 of its 8 bytes: the value 5 and
  // nothing more.
  write_file_bytes("rec.bin", truncated(record_lump(4, {{1, 2, 3, 4}, {5}}), 6));  // 10 bytes
  struct Case {
    int32_t record;
    bool partial_result;
    bool result;
    Ints values;
    const char* logged;  // "" for nothing
  };
  // The same partial record counts as success or failure depending on partial_result, but the
  // array is filled alike. Record 2 has no bytes at all, so it fails even when partial results are
  // allowed.
  const Case cases[] = {
      {0, false, true, {1, 2, 3, 4}, ""},
      {1, true, true, {5, 0, 0, 0}, ""},
      {1, false, false, {5, 0, 0, 0},
       "loadrecord: record 1 is partially off the end of rec.bin read 2 instead of 8"},
      {2, true, false, {0, 0, 0, 0}, "loadrecord: record 2 is off the end of rec.bin read 0 instead of 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "record " << c.record << " partial " << c.partial_result);
    // log_text holds earlier rounds too, so only what is added from here on is looked at.
    const size_t log_start = log_text().size();
    // The 77s make sure that the zeros expected later were written by the call.
    Ints array(4, 77);
    OpenFile f("rec.bin", kRead);
    EXPECT_EQ(LOADRECORD(array, f.fnum, 4, c.record, true, c.partial_result), c.result);
    EXPECT_EQ(array, c.values);
    const std::string logged = log_text().substr(log_start);
    if (*c.logged)
      EXPECT_THAT(logged, HasSubstr(c.logged));
    else
      EXPECT_THAT(logged, Not(HasSubstr("loadrecord")));
  }
  // Without expect_exists nothing is logged.
  const size_t log_start = log_text().size();
  Ints array(4);
  EXPECT_FALSE(LOADRECORD(array, "rec.bin", 4, 2, false, false));
  EXPECT_EQ(log_text().size(), log_start);
}

TEST_F(RecordFileTest, ValuesAreSignExtendedAndStoredAsTheirLow16Bits) {
  write_file_bytes("rec.bin", le16(0xFFFF) + le16(0x8000) + le16(0x7FFF) + le16(0x1234));
  Ints array(4);
  EXPECT_TRUE(LOADRECORD(array, "rec.bin", 4, 0, true, false));
  EXPECT_THAT(array, ElementsAre(-1, -32768, 32767, 0x1234));

  // 70000 is 0x11170 and keeps 0x1170; -32769 keeps 0x7FFF and would load as 32767. 65535 and -1
  // give the same bytes, so 65535 doesn't survive a round trip.
  STORERECORD(Ints{70000, -1, 65535, -32769}, "out.bin", 4, 0);
  EXPECT_EQ(read_file_bytes("out.bin"), le16(0x1170) + le16(0xFFFF) + le16(0xFFFF) + le16(0x7FFF));
}

TEST_F(RecordFileTest, RecordMinusOneFollowsTheFilePosition) {
  write_file_bytes("rec.bin", record_lump(2, {{1, 2}, {3, 4}, {5, 6}, {7, 8}}));
  Ints a(2);
  {
    OpenFile f("rec.bin", kReadWrite);
    // The position steps through the file: two reads take records 0 and 1, the write replaces
    // record 2, the next read gets record 3 and the one after it fails at the end. Loading record
    // 0 by number moves the position as well, so the following -1 gives record 1.
    EXPECT_TRUE(LOADRECORD(a, f.fnum, 2, -1, true, false));
    EXPECT_THAT(a, ElementsAre(1, 2));
    EXPECT_TRUE(LOADRECORD(a, f.fnum, 2, -1, true, false));
    EXPECT_THAT(a, ElementsAre(3, 4));
    // A write with -1 goes where the reads left off, and the next -1 follows it.
    STORERECORD(Ints{-5, -6}, f.fnum, 2, -1);
    EXPECT_TRUE(LOADRECORD(a, f.fnum, 2, -1, true, false));
    EXPECT_THAT(a, ElementsAre(7, 8));
    EXPECT_FALSE(LOADRECORD(a, f.fnum, 2, -1, false, false));
    EXPECT_TRUE(LOADRECORD(a, f.fnum, 2, 0, true, false));
    EXPECT_TRUE(LOADRECORD(a, f.fnum, 2, -1, true, false));
    EXPECT_THAT(a, ElementsAre(3, 4));
  }
  EXPECT_EQ(read_file_bytes("rec.bin"), words({1, 2, 3, 4, -5, -6, 7, 8}));

  // By path every call starts at the beginning: -1 is record 0 each time,
  // also when the file is reused after a lazy close.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(LOADRECORD(a, "rec.bin", 2, -1, true, false));
    EXPECT_THAT(a, ElementsAre(1, 2));
  }
  STORERECORD(Ints{9, 9}, "rec.bin", 2, -1);
  EXPECT_EQ(read_file_bytes("rec.bin").substr(0, 4), words({9, 9}));
}

TEST_F(RecordFileTest, ArrayShorterOrLongerThanTheRecord) {
  write_file_bytes("rec.bin", record_lump(4, {{1, 2, 3, 4}, {5, 6, 7, 8}}));
  {
    SCOPED_TRACE("longer array: the rest is left alone");
    Ints a(6, 99);
    EXPECT_TRUE(LOADRECORD(a, "rec.bin", 4, 1, true, false));
    EXPECT_THAT(a, ElementsAre(5, 6, 7, 8, 99, 99));
  }
  {
    SCOPED_TRACE("shorter array: a shown bug, the fitting part, the whole record consumed");
    Ints a(2, 99);
    OpenFile f("rec.bin", kRead);
    ReportCapture capture;
    // The call succeeds although only 2 of the 4 values fit. The position still moves by the full
    // 8 bytes, otherwise the next read would start with 3 and not 5.
    EXPECT_TRUE(LOADRECORD(a, f.fnum, 4, -1, true, false));
    ASSERT_EQ(capture.reports().size(), 1u);
    EXPECT_EQ(capture.reports()[0].level, errShowBug);
    EXPECT_EQ(capture.reports()[0].message, "loadrecord: 4 ints will not fit in 2 element array, in rec.bin");
    EXPECT_THAT(a, ElementsAre(1, 2));
    EXPECT_TRUE(LOADRECORD(a, f.fnum, 4, -1, true, false));
    EXPECT_THAT(a, ElementsAre(5, 6));
    // The empty array still reads (and steps over) the record.
    Ints none;
    EXPECT_TRUE(LOADRECORD(none, f.fnum, 4, 0, true, false));
    EXPECT_TRUE(LOADRECORD(a, f.fnum, 4, -1, true, false));
    EXPECT_THAT(a, ElementsAre(5, 6));
  }
  {
    SCOPED_TRACE("shorter array written: a logged bug, missing values as 0");
    ReportCapture capture;
    // Writing record 1 to a new file fills the 8 bytes of record 0 with zeros first.
    STORERECORD(Ints{-2, 3}, "out.bin", 4, 1);
    ASSERT_EQ(capture.reports().size(), 1u);
    EXPECT_EQ(capture.reports()[0].level, errBug);
    EXPECT_EQ(capture.reports()[0].message, "storerecord: array has only 2 elements, record is 4 ints");
    EXPECT_EQ(read_file_bytes("out.bin"), words({0, 0, 0, 0, -2, 3, 0, 0}));
  }
  {
    SCOPED_TRACE("longer array written: only the record");
    // With a record length of 2 only the first 4 bytes are replaced; the values 3, 4 and 5 are
    // dropped and the rest of the file stays.
    STORERECORD(Ints{1, 2, 3, 4, 5}, "out.bin", 2, 0);
    EXPECT_EQ(read_file_bytes("out.bin"), words({1, 2, 0, 0, -2, 3, 0, 0}));
  }
}

TEST_F(RecordFileTest, RecordNumbersBelowMinusOneAreRefused) {
  write_file_bytes("rec.bin", record_lump(2, {{1, 2}}));
  Ints a{7, 7};
  OpenFile f("rec.bin", kReadWrite);
  ReportCapture capture;
  EXPECT_FALSE(LOADRECORD(a, f.fnum, 2, -2, true, true));
  // A refused record number leaves the array alone, unlike a missing file, which zeroes the
  // record's part of it.
  EXPECT_THAT(a, ElementsAre(7, 7));
  STORERECORD(Ints{5, 5}, f.fnum, 2, -3);
  ASSERT_EQ(capture.reports().size(), 2u);
  EXPECT_EQ(capture.reports()[0].level, errShowBug);
  EXPECT_EQ(capture.reports()[0].message, "LOADRECORD: Tried to read record -2 of rec.bin");
  EXPECT_EQ(capture.reports()[1].level, errShowBug);
  EXPECT_EQ(capture.reports()[1].message, "STORERECORD: Tried to write record -3 of rec.bin");
  EXPECT_FALSE(LOADRECORD(a, f.fnum, 0, 0, true, true));  // no record length, no read
  // Closed by hand so that the bytes on disk can be checked; setting fnum to 0 leaves OpenFile
  // without a handle to close again.
  FILE_CLOSE(f.fnum);
  f.fnum = 0;
  EXPECT_EQ(read_file_bytes("rec.bin"), words({1, 2}));
}

TEST_F(RecordFileTest, MissingFiles) {
  Ints a{5, 5, 5};
  size_t log_start = log_text().size();
  EXPECT_FALSE(LOADRECORD(a, "missing.bin", 2, 3, false, true));
  // Only the 2 values of the record are zeroed, the third element lies beyond it.
  EXPECT_THAT(a, ElementsAre(0, 0, 5));
  EXPECT_EQ(log_text().size(), log_start);
  EXPECT_FALSE(LOADRECORD(a, "missing.bin", 2, 3, true, true));
  EXPECT_THAT(log_text(), HasSubstr("File not found loading record 3 from missing.bin"));

  STORERECORD(Ints{1}, "no/such/folder/x.bin", 1, 0);
  EXPECT_THAT(log_text(), HasSubstr("could not write record to no/such/folder/x.bin"));
}

TEST_F(RecordFileTest, StoringPastTheEndExtendsWithZeroRecords) {
  write_file_bytes("empty.bin", "");
  // Record 5 of 2 ints starts at byte 5 * 4 = 20, and the gap before it is filled with zeros.
  STORERECORD(Ints{1, -1}, "empty.bin", 2, 5);
  EXPECT_EQ(read_file_bytes("empty.bin"), std::string(20, '\0') + words({1, -1}));
  STORERECORD(Ints{3, 4}, "new.bin", 2, 0);  // created when missing
  EXPECT_EQ(read_file_bytes("new.bin"), words({3, 4}));
}

TEST_F(RecordFileTest, RecordsEndingPastWhatALumpCanHoldAreRefused) {
  // A lump holds at most 2147483647 bytes; a record (from a bad record length
  // or number) ending past that is refused before a byte is written.
  struct Case {
    const char* what;
    int32_t length, record;
    int64_t seek_to;  // > 0: stored by file number as record -1 from this 1-based position
  };
  // A record ends at (record + 1) * length * 2 bytes. The first row comes to 4294967294, while the
  // others end exactly at 2147483648, one byte too far. In the last row the 1-based position 2^31
  // - 3 is offset 2^31 - 4, and 4 bytes follow.
  const Case cases[] = {
      {"largest record length", INT32_MAX, 0, 0},
      {"a record of 2^31 bytes", 1 << 30, 0, 0},
      {"record 1 of 2^30 bytes", 1 << 29, 1, 0},
      {"the last record ends at 2^31", 1, (1 << 30) - 1, 0},
      {"record -1 ends at 2^31", 2, -1, (int64_t{1} << 31) - 3},
  };
  write_file_bytes("rec.bin", le16(7));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Caps file sizes at 1 MiB for the round, so that a store that is not refused can't fill the
    // disk. It ends with the round, before big.bin is written.
    const auto limit = FileSizeLimit::exactly(1 << 20);
    ReportCapture capture;
    if (c.seek_to > 0) {
      OpenFile f("rec.bin", kReadWrite);
      ASSERT_EQ(FILE_SEEK(f.fnum, c.seek_to), fileOK);
      STORERECORD(Ints{1, 2}, f.fnum, c.length, c.record);
    } else {
      STORERECORD(Ints{1, 2}, "rec.bin", c.length, c.record);
      STORERECORD(Ints{1, 2}, "new.bin", c.length, c.record);
    }
    close_lazily_closed_files();
    EXPECT_EQ(read_file_bytes("rec.bin"), le16(7));
    EXPECT_FALSE(fs::exists("new.bin"));  // not even created
    ASSERT_FALSE(capture.empty());
    EXPECT_EQ(capture.reports().back().level, errShowBug);
    EXPECT_THAT(capture.reports().back().message,
                HasSubstr("STORERECORD: record " + std::to_string(c.record) + " of " + std::to_string(c.length) +
                          " ints would end past byte 2147483647 of "));
  }
  // The last record that fits: a sparse file of 2147483646 bytes.
  STORERECORD(Ints{-1}, "big.bin", 1, (1 << 30) - 2);
  close_lazily_closed_files();
  // Record 2^30 - 2 starts at byte 2147483644 and takes 2 bytes.
  EXPECT_EQ(fs::file_size("big.bin"), uintmax_t{2147483646});
  Ints last(1);
  EXPECT_TRUE(LOADRECORD(last, "big.bin", 1, (1 << 30) - 2, true, false));
  EXPECT_THAT(last, ElementsAre(-1));
  close_lazily_closed_files();
  fs::remove("big.bin");
}

TEST_F(RecordFileTest, CompareFilesByRecord) {
  // Records of 8 values; the first file ends in a partial record that doesn't count.
  auto record = [](int16_t base) {
    std::vector<int16_t> values;
    for (int16_t i = 0; i < 8; ++i) values.push_back(static_cast<int16_t>(base + i));
    return values;
  };
  // Four records of 16 bytes less 14 leave 50: three whole records and a single value.
  write_file_bytes("three.bin", truncated(record_lump(8, {record(0), record(10), record(20), {1}}), 14));
  const std::string five = record_lump(8, {record(0), record(10), record(20), record(30), record(40)});
  // Byte 30 is value 7 of record 1, which changes from 17 to 99.
  write_file_bytes("five.bin", patched_le16(five, 1 * 16 + 7 * 2, 99));  // record 1 differs only in value 7

  Ints diff;
  EXPECT_TRUE(COMPARE_FILES_BY_RECORD(diff, "three.bin", "five.bin", 8));
  // There is one entry for each whole record of the longer file: 0 for equal, 1 for different, -2
  // when only the second file has the record and 2 when only the first does.
  EXPECT_THAT(diff, ElementsAre(0, 1, 0, -2, -2));
  EXPECT_TRUE(COMPARE_FILES_BY_RECORD(diff, "five.bin", "three.bin", 8));
  EXPECT_THAT(diff, ElementsAre(0, 1, 0, 2, 2));
  // A 0 in the mask leaves that value out of the comparison, so the one difference in record 1 no
  // longer counts. Records that only one file has are marked all the same.
  const Ints mask{1, 1, 1, 1, 1, 1, 1, 0};
  EXPECT_TRUE(COMPARE_FILES_BY_RECORD(diff, "three.bin", "five.bin", 8, mask));
  EXPECT_THAT(diff, ElementsAre(0, 0, 0, -2, -2));
  const Ints mask_on_7{0, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_TRUE(COMPARE_FILES_BY_RECORD(diff, "three.bin", "five.bin", 8, mask_on_7));
  EXPECT_THAT(diff, ElementsAre(0, 1, 0, -2, -2));

  EXPECT_FALSE(COMPARE_FILES_BY_RECORD(diff, "three.bin", "missing.bin", 8));
  // On failure the earlier contents of diff are replaced by a single 0, so an all-equal look says
  // nothing unless the result is true.
  EXPECT_THAT(diff, ElementsAre(0));
  EXPECT_FALSE(COMPARE_FILES_BY_RECORD(diff, "missing.bin", "three.bin", 8));
  EXPECT_THAT(diff, ElementsAre(0));
  // The first file was closed again: it can be opened once more without a warning.
  ReportCapture capture;
  OpenFile f("three.bin", kRead);
  EXPECT_TRUE(capture.empty());
}

}  // namespace
