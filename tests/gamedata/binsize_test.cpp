/*
 * Builds small games whose binsize.bin holds chosen 16-bit sizes and checks the size look-ups, the
 * write-through and the record loader against them. A size comes from the file where it holds the
 * whole word, else from a default, and stays cached until write_game or CLEAR_BINSIZE_CACHE makes
 * look-ups start afresh. DIMBINSIZE gives the last word index of a buffer that
 * load_binsized_record then fills. After SETBINSIZE, close_lazily_closed_files must run before the
 * bytes on disk are compared.
 */
#include "gamedata/binsize.h"

#include "gamedatatest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class BinsizeTest : public GameDataTest {};

TEST_F(BinsizeTest, MissingFileGivesTheDefaults) {
  const int32_t expected[kBinsizeEntries] = {0, 64, 0, 0, 40, 0, 0, 0, 400, 30, 636, 320, 200};
  for (int32_t e = 0; e < kBinsizeEntries; ++e) {
    SCOPED_TRACE(e);
    EXPECT_EQ(GETBINSIZE(e), expected[e]);
    EXPECT_EQ(DIMBINSIZE(e), CURBINSIZE(e) / 2 - 1);
  }
  EXPECT_TRUE(error_screens.empty());
}

TEST_F(BinsizeTest, FileLengthDecidesWhichEntriesAreRead) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<int32_t> expected;  // entries 0..12
  };
  const std::string full = binsize_lump({2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26});
  ASSERT_EQ(full.size(), 26u);
  // Five bytes hold two whole words, so the half-present 8 of entry 2 is passed over for its
  // default 0. Words past entry 12 are ignored, and 0xFFFF is sign-extended to -1.
  const Case cases[] = {
      {"five bytes", truncated(binsize_lump({100, 66, 8}), 1), {100, 66, 0, 0, 40, 0, 0, 0, 400, 30, 636, 320, 200}},
      {"thirty bytes", full + le16(1) + le16(2), {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26}},
      {"0xFFFF", le16(0xFFFF), {-1, 64, 0, 0, 40, 0, 0, 0, 400, 30, 636, 320, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_game(GameBuilder().add_lump("binsize.bin", c.bytes));
    for (int32_t e = 0; e < kBinsizeEntries; ++e) EXPECT_EQ(GETBINSIZE(e), c.expected[e]) << "entry " << e;
  }
}

TEST_F(BinsizeTest, UnknownEntries) {
  EXPECT_EQ(GETBINSIZE(13), 0);
  EXPECT_EQ(GETBINSIZE(-1), 0);
  // An unknown entry has size 0, and 0 / 2 - 1 = -1 is the last index of an empty buffer.
  EXPECT_EQ(DIMBINSIZE(13), -1);
  EXPECT_EQ(CURBINSIZE(13), 0);
  EXPECT_EQ(DEFBINSIZE(-1), 0);
  ASSERT_EQ(error_screens.size(), 3u);
  EXPECT_NE(error_screens[0].find("GETBINSIZE: Request for unknown binsize entry 13"), std::string::npos);
  EXPECT_NE(error_screens[1].find("GETBINSIZE: Request for unknown binsize entry -1"), std::string::npos);

  write_game(GameBuilder().add_lump("binsize.bin", binsize_lump({2, 4})));
  SETBINSIZE(13, 100);
  EXPECT_NE(error_screens.back().find("SETBINSIZE: Unknown binsize entry 13"), std::string::npos);
  close_lazily_closed_files();
  EXPECT_EQ(read_file_bytes(game_file("binsize.bin")), le16(2) + le16(4));
}

TEST_F(BinsizeTest, BufferBoundCoversEitherSize) {
  write_game(GameBuilder().add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, 200})));
  // The file's 200 bytes are below the current 480, so the bound is 480 / 2 - 1 = 239; with 600 in
  // the file it becomes 600 / 2 - 1 = 299.
  EXPECT_EQ(DIMBINSIZE(binITM), 239);
  write_game(GameBuilder().add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, 600})));
  EXPECT_EQ(DIMBINSIZE(binITM), 299);
}

TEST_F(BinsizeTest, SetGrowsTheFileAndKeepsTheCacheInStep) {
  // Entries the file lacked before the one written are written as the sizes
  // they stood for: the file, read afresh, says what the cache says.
  struct Case {
    int32_t entry, size;
    std::string file;  // after the write
  };
  // The file starts with two words. Writing entry 3 fills entry 2 with its default 0; writing
  // entry 10 also fills entries 4, 8 and 9 with 40, 400 and 30.
  const Case cases[] = {
      {3, 34, le16(10) + le16(12) + le16(0) + le16(34)},
      {10, 858, le16(10) + le16(12) + le16(0) + le16(0) + le16(40) + le16(0) + le16(0) + le16(0) + le16(400) + le16(30) + le16(858)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    write_game(GameBuilder().add_lump("binsize.bin", le16(10) + le16(12)));
    // Without this look-up the sizes kept below could come from a first read of the file, and a
    // cache left stale by SETBINSIZE would go unseen.
    EXPECT_EQ(GETBINSIZE(1), 12);  // cache loaded
    SETBINSIZE(c.entry, c.size);
    close_lazily_closed_files();
    EXPECT_EQ(read_file_bytes(game_file("binsize.bin")), c.file);
    std::vector<int32_t> kept;
    for (int32_t e = 0; e < kBinsizeEntries; ++e) kept.push_back(GETBINSIZE(e));
    EXPECT_EQ(kept[static_cast<size_t>(c.entry)], c.size);
    CLEAR_BINSIZE_CACHE();
    for (int32_t e = 0; e < kBinsizeEntries; ++e) EXPECT_EQ(GETBINSIZE(e), kept[static_cast<size_t>(e)]) << "entry " << e;
  }
}

TEST_F(BinsizeTest, RecordsReadPastTheLumpOrWithNoSizeAreZeros) {
  // Items of 4 bytes: record 1 is half present.
  write_game(GameBuilder()
                 .add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, 4}))
                 .add_lump("quest.itm", truncated(record_lump(2, {{5, 6}, {7, 8}}), 2)));
  std::vector<int32_t> buf;
  EXPECT_TRUE(load_binsized_record(buf, lumpprefix + ".itm", binITM, 0));
  ASSERT_EQ(buf.size(), 240u);
  EXPECT_EQ(buf[0], 5);
  EXPECT_EQ(buf[1], 6);
  EXPECT_EQ(buf[2], 0);
  // Record 1 starts at byte 4 of 6, so only its first word is there: the 7 is loaded, the next
  // word is zero and the result is false.
  EXPECT_FALSE(load_binsized_record(buf, lumpprefix + ".itm", binITM, 1));
  EXPECT_EQ(buf[0], 7);
  EXPECT_EQ(buf[1], 0);
  // Record 9 would start at byte 36, past the end; the 7 left by the previous load must be
  // cleared.
  EXPECT_FALSE(load_binsized_record(buf, lumpprefix + ".itm", binITM, 9));
  EXPECT_EQ(buf[0], 0);

  // A size of 0 or less gives no records instead of a division by it; a partial last record is not
  // counted.
  EXPECT_EQ(records_in_lump(100, 0), 0);
  EXPECT_EQ(records_in_lump(100, -2), 0);
  EXPECT_EQ(records_in_lump(100, 30), 3);

  // Menus recorded as 0 bytes: nothing is read, the buffer stays zero.
  write_game(GameBuilder()
                 .add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 0}))
                 .add_lump("menus.bin", record_lump(4, {{1, 2, 3, 4}})));
  EXPECT_FALSE(load_binsized_record(buf, game_file("menus.bin"), binMENUS, 0));
  ASSERT_EQ(buf.size(), 28u);
  for (int32_t v : buf) EXPECT_EQ(v, 0);
}

}  // namespace
