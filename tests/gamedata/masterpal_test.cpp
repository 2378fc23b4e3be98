/*
 * Saves and loads 256-colour palettes through palettes.bin, falling back to the older .mas lump,
 * and compares the results with expected bytes or colours. The fixture makes palettes whose
 * channels differ, lays them out as file bytes and reads the file back once pending closes are
 * done. The tests share the game's current palette number in gamedata_game.gen, which decides
 * whether a save also writes the .mas lump.
 */
#include "gamedata/masterpal.h"

#include "gfxresourcetest.h"

#include <gtest/gtest.h>

namespace {

class MasterPalTest : public GfxResourceTest {
 protected:
  // The three channels follow different rules, so swapped channels or shifted entries show up:
  // with seed 7, entry 5 is 5, 12, 22. Alpha is 0, so an opaque result has to come from the load.
  static Palette ramp(int32_t seed) {
    Palette p;
    for (int32_t i = 0; i < 256; ++i) p[i] = rgba(i, (i + seed) & 0xFF, (3 * i + seed) & 0xFF, 0);
    return p;
  }
  // length must be at least 768, or the loop writes past the string. Bytes beyond 768 stay zero,
  // which is what a save is expected to leave at the end of a longer record.
  static std::string bytes_of(const Palette& p, int32_t length) {
    std::string s(static_cast<size_t>(length), '\0');
    for (int32_t i = 0; i < 256; ++i) {
      s[3 * i] = static_cast<char>(p[i].r);
      s[3 * i + 1] = static_cast<char>(p[i].g);
      s[3 * i + 2] = static_cast<char>(p[i].b);
    }
    return s;
  }
  std::string palettes_bin() {
    close_lazily_closed_files();
    return read_file_bytes(game_file("palettes.bin"));
  }
};

TEST_F(MasterPalTest, SaveMakesTheFileAndLoadReadsItBack) {
  gamedata_game.gen[genMasterPalette] = 0;
  const Palette p = ramp(7);
  SAVEPALETTE(p.data(), 2);
  const std::string file = palettes_bin();
  // Saving palette 2 into a missing file makes records 0 and 1 as well, filled with zeros, so
  // record 2 starts at 4 + 2 * 768 = 1540.
  ASSERT_EQ(file.size(), 4u + 3 * 768);
  EXPECT_EQ(file.substr(0, 4), le16(4) + le16(768));
  EXPECT_EQ(file.substr(4, 2 * 768), std::string(2 * 768, '\0'));
  EXPECT_EQ(file.substr(1540), bytes_of(p, 768));
  EXPECT_FALSE(std::filesystem::exists(lumpprefix + ".mas"));  // not the default palette

  Palette got;
  LOADPALETTE(got.data(), 2);
  for (int32_t i = 0; i < 256; ++i) {
    EXPECT_EQ(got[i].col, (p[i].col & 0xFFFFFF) | 0xFF000000u) << i;
  }
  LOADPALETTE(got.data(), 3);  // past the end
  for (const RGBcolor& c : got) EXPECT_EQ(c.col, 0xFF000000u);
  LogWatch log;
  LOADPALETTE(got.data(), -4);
  EXPECT_TRUE(log.has("loadpalette: invalid palnum -4"));
  EXPECT_EQ(got[5].col, 0xFF000000u);  // palette 0, zeros
}

TEST_F(MasterPalTest, HeaderAndRecordLengthsComeFromTheFile) {
  gamedata_game.gen[genMasterPalette] = 5;
  const Palette p = ramp(1);
  // Records start at byte 10, not right after the 4 header bytes, and are 800 bytes apart, so
  // palette 1 is at 10 + 800 = 810. The x bytes between must survive a save.
  std::string file = le16(10) + le16(800) + std::string(6, 'x') + std::string(800, 'a') + bytes_of(p, 800);
  write_game(GameBuilder().add_lump("palettes.bin", file));
  Palette got;
  LOADPALETTE(got.data(), 1);
  EXPECT_EQ(got[255].b, p[255].b);
  EXPECT_EQ(got[0].r, 0);

  const Palette q = ramp(2);
  SAVEPALETTE(q.data(), 0);
  file.replace(10, 800, bytes_of(q, 800));
  EXPECT_EQ(palettes_bin(), file);  // the last 32 bytes of the record zero
}

TEST_F(MasterPalTest, HeadersThatCannotHoldPalettesAreRefused) {
  struct Case {
    int16_t header, record;
  };
  // A record needs 256 * 3 = 768 bytes, so 767 is the nearest length that must be refused. A
  // refused load still fills the palette with opaque black, and a refused save raises one error
  // screen and leaves the file alone.
  for (Case c : {Case{-1, 768}, Case{4, 767}, Case{4, 0}, Case{4, -768}}) {
    SCOPED_TRACE(std::to_string(c.header) + ", " + std::to_string(c.record));
    const std::string file = le16(static_cast<uint16_t>(c.header)) + le16(static_cast<uint16_t>(c.record)) +
                             std::string(3 * 768, 'z');
    write_game(GameBuilder().add_lump("palettes.bin", file));
    LogWatch log;
    Palette got;
    got.fill(rgba(1, 2, 3));
    LOADPALETTE(got.data(), 1);
    EXPECT_TRUE(log.has("loadpalette: palettes.bin refused"));
    for (const RGBcolor& c2 : got) EXPECT_EQ(c2.col, 0xFF000000u);
    error_screens.clear();
    SAVEPALETTE(got.data(), 1);
    EXPECT_EQ(error_screens.size(), 1u);
    EXPECT_EQ(palettes_bin(), file);
  }
}

TEST_F(MasterPalTest, OldMasLump) {
  const std::array<int16_t, 3> channels = {0, 32, 63};
  std::vector<int16_t> words(768, 0);
  // Each entry gets the 6-bit levels 0, 32 and 63. They load as 0, 131 = 32 * 4 + 3 and 255 = 63 *
  // 4 + 3, so zero stays zero.
  for (int32_t i = 0; i < 768; ++i) words[i] = channels[i % 3];
  write_game(GameBuilder().add_lump("quest.mas", bsave_lump(words)));
  Palette got;
  LOADPALETTE(got.data(), 3);  // no palettes.bin: the number plays no part
  EXPECT_EQ(got[9].r, 0);
  EXPECT_EQ(got[9].g, 131);
  EXPECT_EQ(got[9].b, 255);
  EXPECT_EQ(got[9].a, 255);

  // Saving the default palette rewrites the lump; the round trip keeps 6-bit values.
  gamedata_game.gen[genMasterPalette] = 1;
  SAVEPALETTE(got.data(), 0);
  close_lazily_closed_files();
  EXPECT_EQ(read_file_bytes(lumpprefix + ".mas"), bsave_lump(words));
  const Palette p = ramp(3);
  // Palette 1 is now the one genMasterPalette names, so this save has to reach the .mas lump too.
  SAVEPALETTE(p.data(), 1);
  close_lazily_closed_files();
  EXPECT_EQ(read_file_bytes(lumpprefix + ".mas"), mas_lump(p));
}

// Unlike palettes from LOADPALETTE, which come out with alpha 255, the built-in one keeps alpha 0,
// so whole-colour comparisons between the two need the alpha masked.
TEST_F(MasterPalTest, BuiltInPaletteHasAlphaZero) {
  const Palette p = builtin_palette();
  EXPECT_EQ(p[144].col, 0x00A19CB0u);
  EXPECT_EQ(p[0].col, 0u);
  EXPECT_EQ(p[241].col, 0u);
  EXPECT_EQ(p[255].col, 0x00EEF9FFu);
  for (const RGBcolor& c : p) EXPECT_EQ(c.a, 0);
}

TEST_F(MasterPalTest, LoadMasterAndUiColours) {
  Palette p;
  // A reversed grey ramp tells a match by colour from a copied index: entry 115 holds grey 140,
  // and that is the entry expected for uilook[37] below.
  for (int32_t i = 0; i < 256; ++i) p[i] = rgba(255 - i, 255 - i, 255 - i);
  write_game(GameBuilder().add_lump("palettes.bin", palettes_bin_lump({builtin_palette(), p})));
  gamedata_game.gen[genHighestMasterPalette] = 1;
  LOAD_MASTER_AND_UICOL(1);
  EXPECT_EQ(gamedata_run.gamemasterpal[0].col, 0xFFFFFFFFu);
  // No stored colours: the built-in defaults, the rest guessed on palette 1.
  EXPECT_EQ(gamedata_run.uilook[1], 144);
  EXPECT_EQ(gamedata_run.uilook[37], 255 - 140);
}

}  // namespace
