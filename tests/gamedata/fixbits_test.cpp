/*
 * Checks reading and writing single bits of fixbits.bin, where bit n sits in byte n / 8 under the
 * mask 1 << (n % 8). Bits of a missing file, or past the end of a short one, read as clear. Reads
 * are cached, so a write has to be visible to the next read, and files closed lazily are closed
 * before their bytes are compared.
 */
#include "gamedata/fixbits.h"

#include "gamedatatest.h"

#include <gtest/gtest.h>

namespace {

class FixbitsTest : public GameDataTest {};

TEST_F(FixbitsTest, MissingFileReadsAllClear) {
  EXPECT_FALSE(GETFIXBIT(0));
  EXPECT_FALSE(GETFIXBIT(30));
  EXPECT_TRUE(error_screens.empty());
}

TEST_F(FixbitsTest, BitsOfAOneByteFile) {
  write_game(GameBuilder().add_lump("fixbits.bin", fixbits_lump({0, 2})));
  ASSERT_EQ(read_file_bytes(game_file("fixbits.bin")), bytes({0x05}));
  EXPECT_TRUE(GETFIXBIT(0));
  EXPECT_FALSE(GETFIXBIT(1));
  EXPECT_TRUE(GETFIXBIT(2));
  for (int32_t n = 8; n < 40; ++n) EXPECT_FALSE(GETFIXBIT(n)) << n;
}

TEST_F(FixbitsTest, SettingGrowsOrClearsAndForgetsTheCache) {
  write_game(GameBuilder().add_lump("fixbits.bin", bytes({0x05})));
  EXPECT_TRUE(GETFIXBIT(2));
  // Bit 20 is mask 0x10 of byte 2, so the file grows from one byte to three and the gap is filled
  // with zero.
  SETFIXBIT(20, true);
  close_lazily_closed_files();
  EXPECT_EQ(read_file_bytes(game_file("fixbits.bin")), bytes({0x05, 0x00, 0x10}));
  EXPECT_TRUE(GETFIXBIT(20));

  SETFIXBIT(2, false);
  close_lazily_closed_files();
  EXPECT_EQ(read_file_bytes(game_file("fixbits.bin")), bytes({0x01, 0x00, 0x10}));
  EXPECT_FALSE(GETFIXBIT(2));
}

TEST_F(FixbitsTest, NegativeBitIsABug) {
  EXPECT_FALSE(GETFIXBIT(-1));
  ASSERT_EQ(error_screens.size(), 1u);
  EXPECT_NE(error_screens[0].find("GETFIXBIT: Bad fixbit -1"), std::string::npos);
}

using FixbitsDeathTest = FixbitsTest;

TEST_F(FixbitsDeathTest, SettingAnUnknownFixEndsTheProgram) {
  write_game(GameBuilder().add_lump("fixbits.bin", bytes({0x05})));
  // The call ends a child process, which leaves the parent able to check that the file kept its
  // old bytes.
  EXPECT_EXIT(
      {
        child_output_to_stderr();
        debug_hooks = default_debug_hooks;
        SETFIXBIT(31, true);
      },
      testing::ExitedWithCode(1), "setfixbit\\(31\\): sizefixbits wrong!");
  EXPECT_EQ(read_file_bytes(game_file("fixbits.bin")), bytes({0x05}));
}

}  // namespace
