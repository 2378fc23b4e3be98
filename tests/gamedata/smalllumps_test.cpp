/*
 * Checks the two text records of browse.txt, written, read back and damaged, and the joining of
 * two 16-bit words into a float.
 */
#include "gamedata/smalllumps.h"

#include "gamedatatest.h"

#include <gtest/gtest.h>

#include <array>

namespace {

class SmallLumpsTest : public GameDataTest {};

TEST_F(SmallLumpsTest, BrowseRecordsRoundTrip) {
  const std::string lump = browse_lump("My Quest!", "A short walk");
  ASSERT_EQ(lump.size(), 80u);
  write_game(GameBuilder().add_lump("browse.txt", lump));
  EXPECT_EQ(LOAD_GAMENAME(""), "My Quest!");
  EXPECT_EQ(LOAD_ABOUTLINE(""), "A short walk");
  EXPECT_EQ(LOAD_GAMENAME(game_file("browse.txt")), "My Quest!");

  SAVE_BROWSE_RECORDS(game_file("again.txt"), "My Quest!", "A short walk");
  close_lazily_closed_files();
  EXPECT_EQ(read_file_bytes(game_file("again.txt")), lump);
}

TEST_F(SmallLumpsTest, BrowseRecordsMissingShortOrOverlong) {
  EXPECT_EQ(LOAD_GAMENAME(""), "");
  EXPECT_EQ(LOAD_ABOUTLINE(""), "");

  // Only the name's record.
  write_game(GameBuilder().add_lump("browse.txt", truncated(browse_lump("Abcdefgh", "About"), 40)));
  EXPECT_EQ(LOAD_GAMENAME(""), "Abcdefgh");
  EXPECT_EQ(LOAD_ABOUTLINE(""), "");

  // A length word above 38 reads 38 characters.
  std::string long_name = browse_lump(std::string(38, 'x'), "");
  // Byte 0 starts the name's length word; following 500 would run on into the second record at
  // byte 40.
  write_game(GameBuilder().add_lump("browse.txt", patched_le16(long_name, 0, 500)));
  EXPECT_EQ(LOAD_GAMENAME(""), std::string(38, 'x'));
}

TEST_F(SmallLumpsTest, Desersingle) {
  // 0x3F800000 is 1.0; 0xC0400000 (high word -16320 as a signed word) is -3.0.
  const std::array<int32_t, 4> buf = {0, 16256, 0, -16320};
  // The low word comes first: 16256 is 0x3F80, and as the high word above a low word of 0 it gives
  // 0x3F800000.
  EXPECT_EQ(DESERSINGLE(buf, 0), 1.0f);
  EXPECT_EQ(DESERSINGLE(buf, 2), -3.0f);
  EXPECT_EQ(DESERSINGLE(std::span<const int32_t>(buf).first(1), 0), 0.0f);  // high word past the end
}

}  // namespace
