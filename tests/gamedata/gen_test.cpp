/*
 * Checks the table of 500 general game values, the preference bits packed into it and the hooks
 * through which input and text code read it. Its lump is a 7-byte header followed by 500 16-bit
 * words, so loading sign-extends each word and saving keeps only the low 16 bits. Tests reset the
 * table or fill it with other values before loading, so that leftovers can't pass for loaded data.
 */
#include "gamedata/gen.h"

#include "gamedatatest.h"
#include "input/input.h"
#include "text/markup.h"

#include <gtest/gtest.h>

namespace {

class GenTest : public GameDataTest {};

TEST_F(GenTest, GenLumpRoundTripsAndSignExtends) {
  std::string lump = gen_lump({{genVersion, 21}, {genHighestHero, 7}, {genStartX, 0xFFFF}, {499, -32768}});
  ASSERT_EQ(lump.size(), 7u + 1000u);
  write_game(GameBuilder().add_lump("quest.gen", lump));

  gamedata_game.gen.fill(12345);
  LOADGEN(lumpprefix + ".gen");
  EXPECT_EQ(gamedata_game.gen[genVersion], 21);
  EXPECT_EQ(gamedata_game.gen[genHighestHero], 7);
  EXPECT_EQ(gamedata_game.gen[genStartX], -1);
  EXPECT_EQ(gamedata_game.gen[499], -32768);
  EXPECT_EQ(gamedata_game.gen[1], 0);

  SAVEGEN(game_file("again.gen"));
  close_lazily_closed_files();
  EXPECT_EQ(read_file_bytes(game_file("again.gen")), lump);
}

TEST_F(GenTest, SavingNarrowsTo16Bits) {
  gamedata_game.gen[genStartMoney] = 70000;  // 0x11170
  SAVEGEN(game_file("x.gen"));
  reset_gen();
  LOADGEN(game_file("x.gen"));
  EXPECT_EQ(gamedata_game.gen[genStartMoney], 0x1170);
}

TEST_F(GenTest, PreferenceBitsLiveInThreeRuns) {
  struct Case {
    int32_t bit, word, mask;
  };
  // Bits 0 to 15 live in word 101, bits 16 to 47 in words 177 and 178, and bits from 48 on start
  // at word 222. Bit 53 is therefore 48 + 5, mask 0x20 of word 222.
  const Case cases[] = {{0, 101, 1},       {15, 101, 0x8000}, {16, 177, 1}, {32, 178, 1},
                        {47, 178, 0x8000}, {48, 222, 1},      {64, 223, 1}, {53, 222, 0x20}};
  for (const Case& c : cases) {
    SCOPED_TRACE("bit " + std::to_string(c.bit));
    reset_gen();
    SETPREFBIT(c.bit, true);
    EXPECT_EQ(gamedata_game.gen[c.word], c.mask);
    EXPECT_TRUE(PREFBIT(c.bit));
    // The neighbouring bit must stay clear, also where it lies in another run, as 47 does for 48.
    EXPECT_FALSE(PREFBIT(c.bit == 0 ? 1 : c.bit - 1));
    SETPREFBIT(c.bit, false);
    EXPECT_EQ(gamedata_game.gen[c.word], 0);
    EXPECT_FALSE(PREFBIT(c.bit));
  }
}

TEST_F(GenTest, PreferenceBitPastTheArrayIsRefused) {
  const int32_t bit = 48 + 16 * (kGenSize - 222);  // word 500
  SETPREFBIT(bit, true);
  EXPECT_FALSE(PREFBIT(bit));
  EXPECT_FALSE(error_screens.empty());
  for (int32_t v : gamedata_game.gen) ASSERT_EQ(v, 0);
}

TEST_F(GenTest, LowerLayersReadPreferenceBitsAndPaletteCountThroughTheHooks) {
  INSTALL_GEN_HOOKS();
  SETPREFBIT(53, true);
  EXPECT_TRUE(input_hooks.PREFBIT(53));
  SETPREFBIT(53, false);
  EXPECT_FALSE(input_hooks.PREFBIT(53));
  // Palettes 0 to 4 exist, so the code for palette 5 isn't taken as markup and stays in the text.
  gamedata_game.gen[genHighestPalette] = 4;
  EXPECT_EQ(REMOVE_MARKUP("a${KP0}b${KP4}c${KP5}"), "abc${KP5}");
}

TEST_F(GenTest, PreferenceBitCaptions) {
  EXPECT_EQ(prefbit_caption(0), "Pause on Spells & Items menus");
  EXPECT_EQ(prefbit_caption(17), "!Hold ESC key to run from battle");
  EXPECT_EQ(prefbit_caption(17, true), "!Hold ESC key or right-click to run from battle");
  EXPECT_EQ(prefbit_caption(32), "!Limit maximum tags to 999");
  // A bit without a caption gives an empty string, just as a negative number does.
  EXPECT_EQ(prefbit_caption(45), "");
  EXPECT_EQ(prefbit_caption(53), "!Map joystick (left) stick to dpad");
  EXPECT_EQ(prefbit_caption(54), "");
  EXPECT_EQ(prefbit_caption(-1), "");
}

}  // namespace
