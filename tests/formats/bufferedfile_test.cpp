/*
 * Checks buffered writing by comparing two views: how many bytes the file layer has taken at a
 * given moment, and the exact contents once the file is closed. Bytes gather in a 65536-byte
 * window of the file that begins at buffer_start, and what is pending there reaches the file on a
 * flush or at close. The cases therefore put writes and seeks at the window's edges, before it and
 * far past it. Write errors surface in the result of BUFFERED_CLOSE, so contents are compared
 * after a close that succeeded.
 */
#include "formats/bufferedfile.h"

#include "os/fileio.h"

#include "support/gamebuilder.h"
#include "support/testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

using testing::HasSubstr;

// The offsets written out as 65536 in the cases below assume this value; a different buffer size
// would need those numbers, and the block sizes chosen around them, worked out again.
constexpr uint32_t kBuf = kBufferedFileBufferSize;

// The i / 251 term keeps the bytes from repeating every 256: offsets 0 and 65536 differ by 5,
// since 65536 / 251 is 261 and 261 & 0xFF is 5. A block landing one whole buffer too early or late
// thus shows up in a comparison.
std::string pattern(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + seed * 13 + i / 251) & 0xFF);
  return s;
}

void write(BufferedFile* f, const std::string& bytes) {
  BUFFERED_WRITE(f, bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Bytes the file layer has taken so far (what is not pending in the buffer).
int64_t on_disk(const BufferedFile* f) { return FILE_LOF(f->file_number); }

TEST(BufferedFileTest, SingleBytesFlushInFullBuffersAndTheRestAtClose) {
  BufferedFile* f = BUFFERED_OPEN("out.bin");
  ASSERT_NE(f, nullptr);
  const std::string data = pattern(200000, 1);
  for (size_t i = 0; i < data.size(); ++i) {
    BUFFERED_PUTC(f, static_cast<uint8_t>(data[i]));
    // Index 65535 is the 65536th byte. It fills the buffer, and the flush waits for the byte after
    // it, which needs room.
    if (i == 65535) {
      EXPECT_EQ(on_disk(f), 0);  // the buffer is full, not yet flushed
    } else if (i == 65536) {
      EXPECT_EQ(on_disk(f), 65536);
    }
  }
  EXPECT_EQ(on_disk(f), 3 * 65536);  // 3392 bytes still pending
  EXPECT_EQ(BUFFERED_TELL(f), 200000u);
  EXPECT_TRUE(BUFFERED_CLOSE(f));
  EXPECT_EQ(read_file_bytes("out.bin"), data);
}

TEST(BufferedFileTest, BackPatchedSizeLandsWhetherOrNotItWasFlushed) {
  struct Case {
    const char* name;
    size_t prefix, payload;
  };
  // With the 4-byte placeholder the first case totals 1014 bytes and stays in the buffer. In the
  // second the 100000-byte payload is larger than a buffer, so the placeholder has to leave for
  // the file before it. In the last, a prefix of 65534 bytes puts two placeholder bytes on either
  // side of offset 65536.
  const Case cases[] = {
      {"placeholder still buffered", 10, 1000},
      {"placeholder flushed by the payload", 10, 100000},
      {"placeholder after a flush, payload flushes again", 70000, 100000},
      {"placeholder straddles the buffer's end", kBuf - 2, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BufferedFile* f = BUFFERED_OPEN("doc.bin");
    ASSERT_NE(f, nullptr);
    const std::string prefix = pattern(c.prefix, 2), payload = pattern(c.payload, 3);
    const std::string more = pattern(300, 4);
    write(f, prefix);
    const uint32_t t = BUFFERED_TELL(f);
    write(f, std::string(4, '\0'));
    write(f, payload);
    const uint32_t end = BUFFERED_TELL(f);
    BUFFERED_SEEK(f, t);
    write(f, le32(static_cast<uint32_t>(c.payload)));
    // After the patch the position is t + 4, the payload's first byte. Without this seek, the 300
    // bytes of more would overwrite the payload's start.
    BUFFERED_SEEK(f, end);
    write(f, more);
    ASSERT_TRUE(BUFFERED_CLOSE(f));
    EXPECT_EQ(read_file_bytes("doc.bin"), prefix + le32(static_cast<uint32_t>(c.payload)) + payload + more);
  }
}

TEST(BufferedFileTest, WriteBeforeTheBufferThatReachesIntoItWins) {
  BufferedFile* f = BUFFERED_OPEN("out.bin");
  ASSERT_NE(f, nullptr);
  std::string expected = pattern(kBuf + 10, 5);
  for (char ch : expected) BUFFERED_PUTC(f, static_cast<uint8_t>(ch));
  ASSERT_EQ(on_disk(f), kBuf);  // 10 bytes pending from buffer_start 65536
  // The ten bytes cover offsets 65530 to 65539. The four from 65536 on must replace the pending
  // copies too, or the flush at close would put the old bytes back over them.
  BUFFERED_SEEK(f, kBuf - 6);
  write(f, "XXXXXXXXXX");  // 6 flushed bytes and 4 pending ones
  expected.replace(kBuf - 6, 10, "XXXXXXXXXX");
  BUFFERED_SEEK(f, kBuf + 10);
  write(f, "tail");
  expected += "tail";
  ASSERT_TRUE(BUFFERED_CLOSE(f));
  EXPECT_EQ(read_file_bytes("out.bin"), expected);
}

TEST(BufferedFileTest, BlockOfABufferOrMoreGoesStraightToTheFile) {
  BufferedFile* f = BUFFERED_OPEN("out.bin");
  ASSERT_NE(f, nullptr);
  const std::string block = pattern(70000, 6);
  write(f, block);
  EXPECT_EQ(on_disk(f), 70000);
  // A direct write also moves the window: it now begins at 70000, so the two bytes that follow are
  // pending there.
  EXPECT_EQ(f->buffer_start, 70000u);
  write(f, "ab");
  EXPECT_EQ(on_disk(f), 70000);
  ASSERT_TRUE(BUFFERED_CLOSE(f));
  EXPECT_EQ(read_file_bytes("out.bin"), block + "ab");
}

TEST(BufferedFileTest, SeekToTheBufferEndDoesNotFlushButTheNextByteDoes) {
  BufferedFile* f = BUFFERED_OPEN("out.bin");
  ASSERT_NE(f, nullptr);
  write(f, "0123456789");
  // One past the window's last byte is still a position that needs no flush. A byte put there has
  // no room, so the whole window goes out first, including the part that was skipped.
  BUFFERED_SEEK(f, f->buffer_start + kBuf);
  EXPECT_EQ(on_disk(f), 0);
  EXPECT_EQ(BUFFERED_TELL(f), kBuf);
  BUFFERED_PUTC(f, 'Z');
  EXPECT_EQ(on_disk(f), kBuf);
  ASSERT_TRUE(BUFFERED_CLOSE(f));
  // The bytes skipped inside the buffer's reach are zeros.
  EXPECT_EQ(read_file_bytes("out.bin"), "0123456789" + std::string(kBuf - 10, '\0') + "Z");
}

TEST(BufferedFileTest, FarSeekFlushesAndLaterBytesLandThere) {
  BufferedFile* f = BUFFERED_OPEN("out.bin");
  ASSERT_NE(f, nullptr);
  write(f, "abc");
  BUFFERED_SEEK(f, 200000);
  // Offset 200000 is out of the window's reach, so the three pending bytes go out during the seek
  // itself, not at the next write.
  EXPECT_EQ(on_disk(f), 3);
  write(f, "xyz");
  ASSERT_TRUE(BUFFERED_CLOSE(f));
  const std::string got = read_file_bytes("out.bin");
  ASSERT_EQ(got.size(), 200003u);
  EXPECT_EQ(got.substr(0, 3), "abc");
  EXPECT_EQ(got.substr(200000), "xyz");
}

// Random writes, byte puts and seeks inside what was written, checked against
// a plain string.
TEST(BufferedFileTest, RandomWritesAndSeeksMatchAModel) {
  // The fixed seed gives the same sequence on each run, so a failing step can be reproduced.
  std::mt19937 rng(12345);
  BufferedFile* f = BUFFERED_OPEN("out.bin");
  ASSERT_NE(f, nullptr);
  std::string model;
  size_t pos = 0;
  auto put = [&](const std::string& bytes) {
    // Overwrites in place and grows by just the part past the end: with 5 bytes and pos 3, a
    // 4-byte put gives 7.
    if (pos + bytes.size() > model.size()) model.resize(pos + bytes.size());
    model.replace(pos, bytes.size(), bytes);
    pos += bytes.size();
  };
  for (int step = 0; step < 3000; ++step) {
    const int op = static_cast<int>(rng() % 10);
    if (op < 4) {
      const uint8_t b = static_cast<uint8_t>(rng());
      BUFFERED_PUTC(f, b);
      put(std::string(1, static_cast<char>(b)));
    } else if (op < 7) {
      // About one write in eight may be as long as 89999 bytes, enough to pass the buffer's size;
      // the others have 0 to 39 bytes, so empty writes occur as well.
      const size_t n = rng() % 8 == 0 ? rng() % 90000 : rng() % 40;
      const std::string bytes = pattern(n, step);
      write(f, bytes);
      put(bytes);
    } else {
      // Half of the seeks go back to the end so that the file keeps growing; the others may hit
      // any offset from 0 to the size inclusive. No gap arises, so the model needs no rule for
      // skipped bytes.
      pos = model.empty() ? 0 : (rng() % 2 ? model.size() : rng() % (model.size() + 1));
      BUFFERED_SEEK(f, static_cast<uint32_t>(pos));
    }
    ASSERT_EQ(BUFFERED_TELL(f), pos);
  }
  ASSERT_TRUE(BUFFERED_CLOSE(f));
  EXPECT_EQ(read_file_bytes("out.bin"), model);
}

TEST(BufferedFileTest, OpenFailureIsLoggedAndGivesNull) {
  EXPECT_EQ(BUFFERED_OPEN("no/such/folder/out.bin"), nullptr);
  EXPECT_THAT(read_file_bytes("g_debug.txt"), HasSubstr("BufferedFile: Could not open no/such/folder/out.bin"));
  EXPECT_FALSE(BUFFERED_CLOSE(nullptr));
}

TEST(BufferedFileTest, FullDiskMakesTheCloseFail) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // Writing to /dev/full fails for lack of space. The 100 bytes fit the buffer and fail at the
  // close's flush; the 200000 go straight to the file, so that earlier failure has to be
  // remembered until the close.
  for (size_t n : {size_t{100}, size_t{200000}}) {
    SCOPED_TRACE(n);
    BufferedFile* f = BUFFERED_OPEN("/dev/full");
    ASSERT_NE(f, nullptr);
    write(f, pattern(n, 7));
    EXPECT_FALSE(BUFFERED_CLOSE(f));
  }
  EXPECT_THAT(read_file_bytes("g_debug.txt"), HasSubstr("BufferedFile: writing /dev/full failed"));
}

TEST(BufferedFileTest, NegativeCountIsABugAndFailsTheClose) {
  BufferedFile* f = BUFFERED_OPEN("out.bin");
  ASSERT_NE(f, nullptr);
  {
    ReportCapture capture;
    BUFFERED_WRITE(f, "x", -1);
    EXPECT_THAT(capture.only(), HasSubstr("negative count -1"));
  }
  // The refused write leaves the position at 0 but marks the file as failed, so the close returns
  // false although no write to the disk went wrong.
  EXPECT_EQ(BUFFERED_TELL(f), 0u);
  EXPECT_FALSE(BUFFERED_CLOSE(f));
}

}  // namespace
