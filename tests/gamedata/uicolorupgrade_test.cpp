/*
 * Checks the conversions applied to an older game's data: adding UI colour records, replacing a
 * shadow colour of 0, writing default palette files, setting a preference bit and turning old
 * sprite lumps into .rgfx files. Each test writes a small game to disk, runs one step or the whole
 * upgrade, then reads the files back or reloads the sprites. What happens depends on the starting
 * version, on the files already there and on gamedata_run.full_upgrade, which the fixture turns
 * off. Its hooks must be in place before sprites are loaded.
 */
#include "gamedata/uicolorupgrade.h"

#include "formats/recordfile.h"
#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "gfx/quantize.h"
#include "gfxresourcetest.h"
#include "sprites/spriteload.h"
#include "sprites/spritetypes.h"
#include "support/oldrecords.h"
#include "upgradelog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<int32_t> current_sizes() {
  std::vector<int32_t> sizes;
  for (int32_t k = 0; k < kBinsizeEntries; ++k) sizes.push_back(CURBINSIZE(k));
  return sizes;
}

// Palette p: colour c = (c, 40 p, 255 - c), colour 0 black.
Palette test_palette(int32_t p) {
  Palette pal;
  // The green channel tells the palettes apart: 0, 40, 80, 120 and 160 for palettes 0 to 4. The
  // mask matters from palette 7 on, where 280 becomes 24.
  for (int32_t c = 0; c < 256; ++c) pal[c] = rgba(c, (40 * p) & 255, 255 - c);
  pal[0] = rgba(0, 0, 0);
  return pal;
}

std::vector<int16_t> marker_record(int32_t palnum) {
  std::vector<int16_t> rec(kUiColorsRecordWords, 0);
  // Neighbouring records differ by one at each position, so reading the wrong record shows: word
  // 17 is 117 in record 0 and 118 in record 1.
  for (int32_t w = 0; w < kUiColorsRecordWords; ++w) rec[w] = static_cast<int16_t>(100 + palnum + w);
  return rec;
}

// One sprite's frames as pixel lists.
std::vector<FramePixels> frame_pixels(Frame* frames) {
  std::vector<FramePixels> out;
  // A null frame array gives an empty list, which a test can tell from a sprite whose pixels are
  // all 0.
  if (!frames) return out;
  for (int32_t f = 0; f < frames->arraylen; ++f) {
    // Rows are stepped by pitch and read up to w, so any padding stays out of the comparison. A
    // frame without an image counts as w * h zeros.
    const Frame& fr = frames[f];
    FramePixels px;
    for (int32_t y = 0; y < fr.h; ++y)
      for (int32_t x = 0; x < fr.w; ++x) px.push_back(fr.image ? fr.image[y * fr.pitch + x] : 0);
    out.push_back(px);
  }
  return out;
}

class UiColorUpgradeTest : public GfxResourceTest {
 protected:
  void SetUp() override {
    GfxResourceTest::SetUp();
    // Returns a reference into gen, so the sprite code sees the record counts that a test sets
    // after SetUp.
    sprite_hooks.gen_word = [](int32_t index) -> int32_t& { return gamedata_game.gen[index]; };
    palette16_hooks.GETDEFAULTPAL = GETDEFAULTPAL;
    gamedata_run.full_upgrade = false;
  }
  void TearDown() override {
    // The hooks are reset before the base class tears down, the reverse of SetUp, so that they
    // don't outlast the test.
    reset_sprite_hooks();
    reset_palette16_hooks();
    GfxResourceTest::TearDown();
  }
  // palettes master palettes, uicolors.bin with `records` marker records.
  void game_with_palettes(int32_t palettes, int32_t records, GameBuilder game = {}) {
    std::vector<Palette> pals;
    for (int32_t p = 0; p < palettes; ++p) pals.push_back(test_palette(p));
    std::vector<std::vector<int16_t>> recs;
    for (int32_t r = 0; r < records; ++r) recs.push_back(marker_record(r));
    game.add_lump("binsize.bin", binsize_lump(current_sizes())).add_lump("palettes.bin", palettes_bin_lump(pals));
    if (records > 0) game.add_lump("uicolors.bin", uicolors_bin_lump(recs));
    write_game(game);
    // One test may build several games in turn. Without this, a pass with no records could find
    // the uicolors.bin of the pass before it.
    if (records == 0) fs::remove(game_file("uicolors.bin"));
    gamedata_game.gen[genHighestMasterPalette] = palettes - 1;
    gamedata_game.gen[genMasterPalette] = 0;
  }
  std::vector<int32_t> uicolor_words(int32_t palnum) {
    // An upgrade step may leave its file open with writes pending, so files are closed before the
    // record is loaded.
    close_lazily_closed_files();
    std::vector<int32_t> words(kUiColorsRecordWords, 0);
    LOADRECORD(words, game_file("uicolors.bin"), kUiColorsRecordWords, palnum, true, false);
    return words;
  }
  // Widens the 16-bit words to 32 bits, so that an expected record can be compared directly with
  // what uicolor_words returns.
  static std::vector<int32_t> record_of(const UiColorTable& colors, const BoxStyleTable& boxes) {
    const std::vector<int16_t> rec = uicolors_record(colors, boxes);
    return std::vector<int32_t>(rec.begin(), rec.end());
  }
  std::vector<RGBcolor> work = std::vector<RGBcolor>(256);
};

TEST_F(UiColorUpgradeTest, PalettesWithoutARecordGetOldOrGuessedColours) {
  struct Case {
    int32_t start_version;
    int32_t records;
  };
  // With five palettes, 3 records leave palettes 3 and 4 to fill, 0 leaves all five, and 5 leaves
  // nothing to add or log. Versions 7 and 8 lie on either side of the change from the old defaults
  // to guessed colours.
  for (const Case& c : {Case{7, 3}, Case{8, 3}, Case{8, 0}, Case{7, 5}}) {
    SCOPED_TRACE("version " + std::to_string(c.start_version) + ", records " + std::to_string(c.records));
    game_with_palettes(5, c.records);
    LogWatch watch;
    add_default_ui_colours(c.start_version, work);
    const bool adds = c.records < 5;
    EXPECT_EQ(upgrade_log_messages(watch), adds ? std::vector<std::string>{"Adding default UI colors..."}
                                            : std::vector<std::string>{});
    for (int32_t p = 0; p < 5; ++p) {
      SCOPED_TRACE(p);
      if (p < c.records) {
        const std::vector<int16_t> marker = marker_record(p);
        EXPECT_EQ(uicolor_words(p), std::vector<int32_t>(marker.begin(), marker.end()));
        continue;
      }
      const Palette pal = test_palette(p);
      UiColorTable old_colors{}, guessed{};
      BoxStyleTable old_boxes{}, guessed_boxes{};
      OLDDEFAULTUICOLORS(pal.data(), old_colors, old_boxes);
      GUESSDEFAULTUICOLORS(pal.data(), guessed);
      GUESSDEFAULTBOXSTYLES(pal.data(), guessed_boxes, false);
      // If both sets of defaults gave the same record, the check after this couldn't tell which
      // one was used.
      ASSERT_NE(record_of(old_colors, old_boxes), record_of(guessed, guessed_boxes));
      EXPECT_EQ(uicolor_words(p), c.start_version >= 8 ? record_of(guessed, guessed_boxes)
                                                       : record_of(old_colors, old_boxes));
    }
  }
}

TEST_F(UiColorUpgradeTest, VehicleShadowZeroBecomesTheNearestColourFromIndexOne) {
  game_with_palettes(2, 2);
  // Palette 0's UI colour 17 is 0; palette 1's is 9 and stays untouched.
  std::vector<std::vector<int16_t>> recs = {marker_record(0), marker_record(1)};
  recs[0][17] = 0;
  recs[1][17] = 9;
  // This builder carries uicolors.bin alone; the palettes that the step searches come from the
  // game built above.
  write_game(GameBuilder().add_lump("uicolors.bin", uicolors_bin_lump(recs)));
  const std::vector<int32_t> before1 = uicolor_words(1);
  fill_vehicle_shadow_colours(work);
  const Palette pal = test_palette(0);
  // The last argument is the first index searched. Starting at 0 would find the black entry 0
  // again and leave the word unchanged.
  const int32_t nearest = NEARCOLOR(pal.data(), 0, 1);
  ASSERT_NE(nearest, 0);
  const std::vector<int32_t> after0 = uicolor_words(0);
  EXPECT_EQ(after0[17], nearest);
  // Word 16 must keep its marker, 116: the step may change word 17 and not the words beside it.
  EXPECT_EQ(after0[16], recs[0][16]);
  EXPECT_EQ(uicolor_words(1), before1);
}

TEST_F(UiColorUpgradeTest, DefaultPalettesWrittenForEveryRecordOfTypesZeroToEight) {
  game_with_palettes(1, 1, GameBuilder().add_lump("defpal4.bin", defpal_lump({7, 8, 9, 10, 11})));
  const std::vector<int32_t> words = {26, 27, 28, 29, 30, 31, 32, 83, 84};
  for (int32_t t = 0; t < 9; ++t) gamedata_game.gen[words[t]] = t % 3;
  // This is type 4's word, raised from 4 % 3 = 1 to 2. That makes three records, still fewer than
  // the five entries already in defpal4.bin.
  gamedata_game.gen[30] = 2;
  rewrite_default_palettes();
  close_lazily_closed_files();
  // Drops what was cached before the rewrite, so that GETDEFAULTPAL below has to read the new
  // file.
  DEFPAL_CACHE_FORGET();
  for (int32_t t = 0; t < 9; ++t) {
    SCOPED_TRACE(t);
    const std::string file = game_file("defpal" + std::to_string(t) + ".bin");
    // Files hold two bytes an entry and one entry a record. Type 5's last record is 2, so its file
    // has three entries, 6 bytes.
    ASSERT_TRUE(fs::is_regular_file(file));
    // The walkabouts' file held more entries than the game has records: kept.
    EXPECT_EQ(fs::file_size(file), static_cast<uintmax_t>(2 * (t == 4 ? 5 : gamedata_game.gen[words[t]] + 1)));
  }
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(GETDEFAULTPAL(4, i), 7 + i);
}

TEST_F(UiColorUpgradeTest, PreferenceBit39ForDataFromBeforeVersion18) {
  struct Case {
    int32_t start_version;
    bool bit_before, bit_after;
  };
  // 17 and 18 are the two sides of the boundary. The pair of cases at 18 shows that the bit is
  // then left as it was, set or clear.
  for (const Case& c : {Case{17, false, true}, Case{18, false, false}, Case{18, true, true}, Case{7, false, true}}) {
    SCOPED_TRACE(c.start_version);
    game_with_palettes(1, 1);
    SETPREFBIT(39, c.bit_before);
    upgrade_ui_colours_and_sprites(c.start_version, work);
    EXPECT_EQ(PREFBIT(39), c.bit_after);
  }
}

// ---- Sprite conversions ---------------------------------------------------------------

class SpriteConversionTest : public UiColorUpgradeTest {
 protected:
  void old_sprite_game(GameBuilder game = {}) {
    add_old_sprite_lumps(game, "quest", 2, 2);
    game_with_palettes(1, 1, game);
    // For types 0 to 8 the word holds the last record's number, so 1 means two records. The
    // backdrops' word is a count and needs 2 for the same amount.
    for (int32_t t = 0; t <= 8; ++t) gamedata_game.gen[sprite_sizes[t].last_record_word] = 1;
    gamedata_game.gen[100] = 2;  // backdrops: the number of pages
  }
  std::vector<std::vector<FramePixels>> all_sprites() {
    std::vector<std::vector<FramePixels>> out;
    for (int32_t t = 0; t <= 9; ++t)
      for (int32_t r = 0; r < 2; ++r) {
        // Loaded past the cache, so that a call made after a conversion reads the files as they
        // are now. Pixels are copied before the frames are unloaded, and type t, record r ends up
        // at 2 * t + r.
        Frame* frames = FRAME_LOAD_UNCACHED(t, r);
        out.push_back(frame_pixels(frames));
        FRAME_UNLOAD(&frames);
      }
    return out;
  }
  std::vector<std::string> old_lumps() {
    close_lazily_closed_files();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(workingdir)) {
      const std::string ext = entry.path().extension().string();
      // Searching from position 0 accepts ".pt" only at the start of the extension, whatever
      // number follows it.
      if (ext.rfind(".pt", 0) == 0 || ext == ".mxs") names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified, and the tests compare this list as a whole.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(SpriteConversionTest, FullUpgradeReplacesEveryOldLumpAndKeepsThePixels) {
  old_sprite_game();
  const auto before = all_sprites();
  // Ties the baseline to the known source pixels. Otherwise two equally empty or wrong loads would
  // match at the end and prove nothing.
  ASSERT_EQ(before[0], old_sprite_frames(0, 0));
  gamedata_run.full_upgrade = true;
  LogWatch watch;
  upgrade_ui_colours_and_sprites(21, work);
  const std::vector<std::string> expected = {
      "Converting sprites to heroes.rgfx",     "Converting sprites to enemies.rgfx",
      "Converting sprites to walkabouts.rgfx", "Converting sprites to weapons.rgfx",
      "Converting sprites to attacks.rgfx",    "Converting sprites to portraits.rgfx",
      "Converting sprites to boxborders.rgfx", "Converting backdrops to backdrops.rgfx"};
  // The whole log must match, order included. There is no line about default UI colours, because
  // the game's one palette has a record.
  EXPECT_EQ(upgrade_log_messages(watch), expected);
  EXPECT_EQ(old_lumps(), std::vector<std::string>{});
  for (const char* name : {"heroes", "enemies", "walkabouts", "weapons", "attacks", "portraits", "boxborders",
                                  "backdrops"})
    EXPECT_TRUE(fs::is_regular_file(game_file(std::string(name) + ".rgfx"))) << name;
  EXPECT_EQ(all_sprites(), before);
}

TEST_F(SpriteConversionTest, PartialUpgradeLeavesTheOldLumps) {
  old_sprite_game();
  const std::vector<std::string> lumps = old_lumps();
  LogWatch watch;
  upgrade_ui_colours_and_sprites(21, work);
  EXPECT_EQ(old_lumps(), lumps);
  // Other upgrade messages are allowed here; just a conversion line would be wrong.
  for (const std::string& line : upgrade_log_messages(watch)) EXPECT_EQ(line.find("Converting"), std::string::npos) << line;
  EXPECT_FALSE(fs::exists(game_file("heroes.rgfx")));
}

TEST_F(SpriteConversionTest, ExistingSpriteSetFileIsKeptAndItsOldLumpDeleted) {
  old_sprite_game();
  // heroes.rgfx from an earlier conversion: one hero of other pixels.
  Frame* hero = frames_from_pixels(32, 40, {pattern_pixels(32, 40, 99)});
  write_rgfx_file(game_file("heroes.rgfx"), 0, {{0, hero}});
  FRAME_UNLOAD(&hero);
  const std::string kept = read_file_bytes(game_file("heroes.rgfx"));
  gamedata_run.full_upgrade = true;
  LogWatch watch;
  TRY_UPGRADE_PT(0);
  EXPECT_EQ(upgrade_log_messages(watch), std::vector<std::string>{});
  EXPECT_EQ(read_file_bytes(game_file("heroes.rgfx")), kept);
  EXPECT_FALSE(fs::exists(game_file("quest.pt0")));
}

TEST_F(SpriteConversionTest, FailedConversionKeepsTheOldLumps) {
  old_sprite_game();
  // A folder where walkabouts.rgfx and backdrops.rgfx should go: neither can be written.
  fs::create_directories(game_file("walkabouts.rgfx"));
  fs::create_directories(game_file("backdrops.rgfx"));
  const auto before = all_sprites();
  gamedata_run.full_upgrade = true;
  upgrade_ui_colours_and_sprites(21, work);
  // The other lumps were converted and deleted despite the two failures, so the sprites compared
  // next come from a mix of new files and old lumps.
  EXPECT_EQ(old_lumps(), (std::vector<std::string>{"quest.mxs", "quest.pt4"}));
  EXPECT_EQ(all_sprites(), before);
}

}  // namespace
