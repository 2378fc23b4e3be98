/*
 * Drives the palette, UI colour and box style script commands by ID through run_command, then
 * compares the return value, the game state and the reported errors with worked values. Three
 * stores matter: gamedata_run holds the working palette and UI tables that commands edit,
 * masterpal holds the palette last handed to the screen, and displaypal holds what a fade leaves
 * visible. Edits stay in gamedata_run until an update or a fade-in passes them on. Tests seed
 * these globals directly before running a command, so the order of seeding and running matters,
 * and several checks build on the command before them.
 */
#include "commands/uicommandtest.h"
#include "gamedata/gen.h"
#include "gamedata/masterpal.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "state/gamestate.h"
#include "support/gamedatalumps.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using commandtest::Report;
using commandtest::reports;
using commandtest::run_command;

// Alpha defaults to 255 because palette entries written by the commands carry it, which lets tests
// compare the full col word. Pass alpha explicitly only when the stored top byte itself is under
// test.
RGBcolor rgb(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  RGBcolor c;
  c.r = r;
  c.g = g;
  c.b = b;
  c.a = a;
  return c;
}

// Compares only the low 24 bits, the three colour channels, so a differing alpha byte does not
// make a palette count as different. One mismatch among the 256 entries is enough for false.
bool whole_palette_is(const RGBcolor* pal, RGBcolor want) {
  for (int32_t i = 0; i < 256; ++i) {
    if ((pal[i].col & 0xFFFFFF) != (want.col & 0xFFFFFF)) return false;
  }
  return true;
}

// These numbers are the IDs handed to run_command, so they must match the command dispatcher; a
// changed value would run some other command.
enum : int32_t {
  kFadeOut = 75, kFadeIn = 76, kResetPalette = 103, kTweak = 104, kReadColor = 105, kWriteColor = 106,
  kUpdatePalette = 107, kGreyscale = 109, kGetColor = 263, kSetColor = 264, kRgb = 265, kExtractColor = 266,
  kLoadPalette = 268, kNearestColor = 682, kResolveColor = 716, kSetUiColor = 717, kBoxEdge = 718,
  kBoxBg = 719, kBoxBorder = 720,
};

class PaletteCommandTest : public commandtest::UiCommandTest {
 protected:
  void SetUp() override {
    UiCommandTest::SetUp();
  }
  // Supplies the command names that prefix reports such as "resolvecolor: invalid...". An ID that
  // puts such a prefix in its expected message needs an entry here, while kTweak gets its
  // "tweakpalette" prefix without one.
  std::map<int32_t, std::string> command_names() const override {
    return {{kNearestColor, "nearestcolor"}, {kResolveColor, "resolvecolor"}, {kSetUiColor, "setuicolor"},
            {kBoxEdge, "boxstyleedgecolor"}, {kBoxBg, "boxstylebgcolor"}, {kBoxBorder, "boxstyleborder"}};
  }
};

}  // namespace

// ---- Fades ----

TEST_F(PaletteCommandTest, FadeOutTakesSixBitChannelsAndWritesThemBack) {
  struct Case {
    std::array<int32_t, 3> args;
    RGBcolor colour;
  };
  // A nonzero channel v becomes v * 4 + 3 and zero stays zero: 1 gives 7, 20 gives 83 and 63 gives
  // 255. The INT32 extremes check that limiting happens before the multiplication could overflow.
  const Case cases[] = {
      {{63, 0, 0}, rgb(255, 0, 0)},
      {{1, 1, 1}, rgb(7, 7, 7)},
      {{64, -3, 0}, rgb(255, 0, 0)},  // 64 and above are 255, negatives 0
      {{INT32_MAX, INT32_MIN, 20}, rgb(255, 0, 83)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.args[0] << "," << c.args[1] << "," << c.args[2]);
    EXPECT_EQ(run_command(kFadeOut, {c.args[0], c.args[1], c.args[2]}), 0);
    EXPECT_TRUE(whole_palette_is(displaypal, c.colour));
    EXPECT_FALSE(palette_is_normal);
    // The three arguments come back as the converted 0 to 255 values, not the six-bit ones passed
    // in: an argument of 20 reads back as 83. The command's own return value stays 0.
    EXPECT_EQ(script_game.retvals[0], c.colour.r);
    EXPECT_EQ(script_game.retvals[1], c.colour.g);
    EXPECT_EQ(script_game.retvals[2], c.colour.b);
  }
}

TEST_F(PaletteCommandTest, FadeOutDropsOnlyAQueuedFadeInThatGivesWay) {
  for (int32_t gives_way : {0, -1}) {
    SCOPED_TRACE(gives_way);
    // A queued fade-in is marked by -1 and an empty queue by 0. The delay of 1 keeps it pending,
    // so only fade_in_script_arg decides the outcome: 0 leaves it queued, -1 lets the fade-out
    // cancel it.
    GAMESTATE.fade_in_queued = -1;
    GAMESTATE.fade_in_delay = 1;
    GAMESTATE.fade_in_script_arg = gives_way;
    run_command(kFadeOut, {0, 0, 0});
    EXPECT_EQ(GAMESTATE.fade_in_queued, gives_way ? 0 : -1);
  }
}

TEST_F(PaletteCommandTest, FadeInShowsTheGamePaletteAndDropsADueQueuedFadeIn) {
  // Gives each index its own colour, so a shifted or partial copy shows up. Index 200 becomes
  // (200, 55, 9), the value checked below.
  for (int32_t i = 0; i < 256; ++i) gamedata_run.gamemasterpal[i] = rgb(i, 255 - i, 9);
  struct Case {
    int32_t delay;
    int32_t queued_after;
  };
  // A delay of 0 or less counts as due, so the fade-in clears the queue. With a delay of 2 the
  // queued fade-in survives, and in each case the delay itself is left as it was.
  for (const Case c : {Case{0, 0}, Case{-1, 0}, Case{2, -1}}) {
    SCOPED_TRACE(c.delay);
    // Fading out first clears palette_is_normal and overwrites displaypal, so the checks after the
    // fade-in can't pass on state left by the previous case.
    run_command(kFadeOut, {10, 10, 10});
    GAMESTATE.fade_in_queued = -1;
    GAMESTATE.fade_in_delay = c.delay;
    EXPECT_EQ(run_command(kFadeIn, {}), 0);
    EXPECT_TRUE(palette_is_normal);
    EXPECT_EQ(displaypal[200].col & 0xFFFFFF, rgb(200, 55, 9).col & 0xFFFFFF);
    EXPECT_FALSE(MASTERPAL_HAS_CHANGED(gamedata_run.gamemasterpal));
    EXPECT_EQ(GAMESTATE.fade_in_queued, c.queued_after);
    EXPECT_EQ(GAMESTATE.fade_in_delay, c.delay) << "no fade-in queued";
  }
}

TEST_F(PaletteCommandTest, FadeInOnTrueColourPagesLeavesTheFadeToTheGameLoop) {
  SWITCH_TO_32BIT_VPAGES();
  // Only the working palette is edited, which leaves it different from the one on screen. That
  // difference is what makes the command queue a fade here instead of carrying it out at once.
  gamedata_run.gamemasterpal[3] = rgb(1, 2, 3);
  ASSERT_TRUE(MASTERPAL_HAS_CHANGED(gamedata_run.gamemasterpal));
  // The nonzero delay and script argument are there to be overwritten: the command must reset both
  // to 0, or the queued fade would inherit stale settings.
  GAMESTATE.fade_in_delay = 4;
  GAMESTATE.fade_in_script_arg = 7;
  run_command(kFadeIn, {});
  EXPECT_EQ(GAMESTATE.fade_in_queued, -1) << "queued for the next check";
  EXPECT_EQ(GAMESTATE.fade_in_delay, 0);
  EXPECT_EQ(GAMESTATE.fade_in_script_arg, 0);
  EXPECT_EQ(GAMESTATE.fade_in_by_page, -1);

  // Nothing to fade to: the ordinary fade.
  GAMESTATE.fade_in_queued = 0;
  GAMESTATE.fade_in_by_page = 0;
  // Hands the working palette to the screen, so no change is pending. The same command then leaves
  // both queue fields at the 0 set just above.
  SETPAL(gamedata_run.gamemasterpal);
  run_command(kFadeIn, {});
  EXPECT_EQ(GAMESTATE.fade_in_queued, 0);
  EXPECT_EQ(GAMESTATE.fade_in_by_page, 0);
}

// ---- Whole-palette operations ----

TEST_F(PaletteCommandTest, LoadAndResetPaletteReplaceTheGamePaletteAndItsUiTables) {
  std::array<RGBcolor, 256> pal0{}, pal1{};
  pal0.fill(rgb(10, 20, 30));
  pal1.fill(rgb(40, 50, 60));
  // The two sets differ in each value read back later, so loading the colours of one palette with
  // the UI tables of the other would fail. Box borders are stored one higher than the command
  // returns: 4 reads as 3, and 0 means none and reads as -1.
  UiColorTable colors0{}, colors1{};
  BoxStyleTable boxes0{}, boxes1{};
  colors0.fill(5);
  colors1.fill(6);
  boxes0[3] = {.edgecol = 7, .bgcol = 8, .border = 0};
  boxes1[3] = {.edgecol = 9, .bgcol = 11, .border = 4};
  workingdir = ".";
  // The last size, 126 bytes, is the 63 two-byte words of one UI record. The lumps are written
  // under bare names, which matches the working directory of "." set above.
  write_file_bytes("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126}));  // 63-word UI records
  write_file_bytes("palettes.bin", palettes_bin_lump({pal0, pal1}));
  write_file_bytes("uicolors.bin", uicolors_bin_lump({uicolors_record(colors0, boxes0), uicolors_record(colors1, boxes1)}));
  // Two settings steer this test: the default palette, 1, is what the reset loads, and the highest
  // palette, also 1, makes 2 the first number the load command must refuse.
  gamedata_game.gen[genMasterPalette] = 1;
  gamedata_game.gen[genHighestMasterPalette] = 1;
  const RGBcolor shown = masterpal[0];

  run_command(kLoadPalette, {0});
  EXPECT_EQ(GAMESTATE.current_master_palette, 0);
  EXPECT_EQ(gamedata_run.gamemasterpal[77].col, rgb(10, 20, 30).col);
  EXPECT_EQ(gamedata_run.uilook[13], 5);
  EXPECT_EQ(run_command(kBoxBg, {3}), 8);
  EXPECT_EQ(run_command(kBoxBorder, {3}), -1);  // no border
  EXPECT_EQ(masterpal[0].col, shown.col);       // the screen waits for updatepalette

  // Palette 0 is still loaded from the step above, so a refused number must leave both the current
  // palette number and its colours alone.
  for (int32_t bad : {2, -1, INT32_MIN}) {
    run_command(kLoadPalette, {bad});
    EXPECT_EQ(GAMESTATE.current_master_palette, 0);
    EXPECT_EQ(gamedata_run.gamemasterpal[77].col, rgb(10, 20, 30).col);
  }

  // Starting from palette 0, the reset has to switch to the default palette 1 and bring its UI
  // colours and box styles along, still without touching the screen's copy.
  run_command(kResetPalette, {});
  EXPECT_EQ(GAMESTATE.current_master_palette, 1);
  EXPECT_EQ(gamedata_run.gamemasterpal[0].col, rgb(40, 50, 60).col);
  EXPECT_EQ(gamedata_run.uilook[13], 6);
  EXPECT_EQ(run_command(kBoxEdge, {3}), 9);
  EXPECT_EQ(run_command(kBoxBorder, {3}), 3);
  EXPECT_EQ(masterpal[0].col, shown.col);

  run_command(kUpdatePalette, {});
  EXPECT_FALSE(MASTERPAL_HAS_CHANGED(gamedata_run.gamemasterpal));
  EXPECT_TRUE(reports.empty());
}

TEST_F(PaletteCommandTest, TweakChecksItsRangeAndGreyscaleClampsIt) {
  for (int32_t i = 0; i < 256; ++i) gamedata_run.gamemasterpal[i] = rgb(100, 0, 200);
  run_command(kTweak, {1, 0, 0, 10, 5});  // first above last: nothing, silently
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(whole_palette_is(gamedata_run.gamemasterpal, rgb(100, 0, 200)));
  run_command(kTweak, {1, 0, 0, 0, 256});
  // Each check expects exactly one report, that of the latest command, and not a growing list.
  EXPECT_EQ(reports, (std::vector<Report>{{4, "tweakpalette: invalid end pal index 256"}}));
  // Both ends are out of range here, yet only the start is reported, because it is checked first
  // and the command stops there.
  run_command(kTweak, {1, 0, 0, -1, 256});
  EXPECT_EQ(reports, (std::vector<Report>{{4, "tweakpalette: invalid start pal index -1"}}));
  EXPECT_TRUE(whole_palette_is(gamedata_run.gamemasterpal, rgb(100, 0, 200)));
  // Channel changes are scaled by 4 and the sums limited to 0 to 255: 100 + 4 = 104, 0 - 4 becomes
  // 0, and 200 + 80 = 280 becomes 255. Entry 254 proves that a range of one entry stays one entry.
  run_command(kTweak, {1, -1, 20, 255, 255});
  EXPECT_EQ(gamedata_run.gamemasterpal[255].col, rgb(104, 0, 255).col);
  EXPECT_EQ(gamedata_run.gamemasterpal[254].col, rgb(100, 0, 200).col);

  gamedata_run.gamemasterpal[255] = rgb(100, 0, 200);
  // Unlike the tweak, greyscale pulls -5 and 300 in to 0 and 255 and reports nothing. Entry 255 is
  // restored first, so the whole palette starts from one colour and must end as one grey.
  run_command(kGreyscale, {-5, 300});
  EXPECT_TRUE(whole_palette_is(gamedata_run.gamemasterpal, rgb(52, 52, 52)));  // 30 + 22 = 52
  EXPECT_TRUE(reports.empty());
}

// ---- Single colours ----

TEST_F(PaletteCommandTest, ReadAndWriteColorUseTheSixBitScale) {
  gamedata_run.gamemasterpal[5] = rgb(1, 2, 3);
  struct Case {
    int32_t component, value;
    RGBcolor stored;
    int32_t read_back;
  };
  // The cases run in order on the same entry, so each stored colour includes the earlier writes.
  // Writing uses v * 4 + 3, with 0 kept as 0, while reading divides by 4 and rounds, so a round
  // trip is not exact: writing 1 stores 7, which reads as 2.
  const Case cases[] = {
      {0, 63, rgb(255, 2, 3), 64},  // 255 reads as 64, not 63
      {0, 0, rgb(0, 2, 3), 0},
      {0, 100, rgb(255, 2, 3), 64},
      {1, 1, rgb(255, 7, 3), 2},  // 7 / 4 = 1.75
      {2, 2, rgb(255, 7, 11), 3},  // 11 / 4 = 2.75
      {2, -4, rgb(255, 7, 0), 0},
      {3, 10, rgb(255, 7, 0), 0},  // no such component: nothing, reads 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.component << " := " << c.value);
    run_command(kWriteColor, {5, c.component, c.value});
    EXPECT_EQ(gamedata_run.gamemasterpal[5].col, c.stored.col);
    EXPECT_EQ(run_command(kReadColor, {5, c.component}), c.read_back);
  }
  gamedata_run.gamemasterpal[6] = rgb(2, 6, 254);  // 0.5 and 1.5 halve to even; 63.5 gives 64
  EXPECT_EQ(run_command(kReadColor, {6, 0}), 0);
  EXPECT_EQ(run_command(kReadColor, {6, 1}), 2);
  EXPECT_EQ(run_command(kReadColor, {6, 2}), 64);
  // Entry 255 is the one that would change if 256 were limited to the last index or -1 wrapped
  // round in a byte. Bad indices must write nothing, read as 0 and stay silent.
  gamedata_run.gamemasterpal[255] = rgb(200, 200, 200);
  run_command(kWriteColor, {256, 0, 1});
  run_command(kWriteColor, {-1, 0, 1});
  EXPECT_EQ(gamedata_run.gamemasterpal[255].col, rgb(200, 200, 200).col);
  EXPECT_EQ(run_command(kReadColor, {256, 0}), 0);
  EXPECT_EQ(run_command(kReadColor, {-1, 0}), 0);
  EXPECT_TRUE(reports.empty());
}

TEST_F(PaletteCommandTest, ColourWordsCarryAlpha255) {
  // Channels are limited to 0 to 255 and packed as alpha, red, green, blue from the top byte down:
  // 255, 0 and 16 give 0xFFFF0010. With alpha 255 the top bit is set, so scripts see a negative
  // number.
  const int32_t word = run_command(kRgb, {300, -5, 16});
  EXPECT_EQ(static_cast<uint32_t>(word), 0xFFFF0010u);
  EXPECT_LT(word, 0);
  struct Case {
    int32_t word, component, expected;
  };
  // Components 0, 1 and 2 are red, green and blue, and 3 is alpha from the top byte. The second
  // word has four different bytes, so a swapped shift can't go unnoticed. Other component numbers
  // give 0.
  const Case cases[] = {
      {word, 0, 255}, {word, 1, 0}, {word, 2, 16}, {word, 3, 255}, {word, 4, 0}, {word, -1, 0},
      {0x12345678, 0, 0x34}, {0x12345678, 1, 0x56}, {0x12345678, 2, 0x78}, {0x12345678, 3, 0x12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.word << " component " << c.component);
    EXPECT_EQ(run_command(kExtractColor, {c.word, c.component}), c.expected);
  }
  EXPECT_EQ(run_command(kRgb, {0, 0, 0}), -16777216);

  // The word passed in has a top byte of 0, but the entry must be stored with alpha 255, so
  // reading it back gives 0xFF000000, which is -16777216.
  run_command(kSetColor, {7, 0});
  EXPECT_EQ(gamedata_run.gamemasterpal[7].col, rgb(0, 0, 0).col);
  EXPECT_EQ(run_command(kGetColor, {7}), -16777216);
  run_command(kSetColor, {8, 0x00112233});
  EXPECT_EQ(gamedata_run.gamemasterpal[8].col, rgb(0x11, 0x22, 0x33).col);
  gamedata_run.gamemasterpal[9] = rgb(1, 2, 3, 0);
  EXPECT_EQ(run_command(kGetColor, {9}), 0x00010203);  // the word as stored

  gamedata_run.gamemasterpal[255] = rgb(9, 9, 9);
  run_command(kSetColor, {256, 0});
  run_command(kSetColor, {-1, 0});
  EXPECT_EQ(gamedata_run.gamemasterpal[255].col, rgb(9, 9, 9).col);
  EXPECT_EQ(run_command(kGetColor, {256}), 0);
  EXPECT_EQ(run_command(kGetColor, {-1}), 0);
  EXPECT_TRUE(reports.empty());
}

TEST_F(PaletteCommandTest, NearestColorSearchesFromTheFirstIndex) {
  for (int32_t i = 0; i < 256; ++i) gamedata_run.gamemasterpal[i] = rgb(0, 0, 0);
  // Entries 3 and 10 are identical to test the tie rule and the start index, entry 20 is a near
  // match, and the rest are black. The extreme colour arguments further down check that distances
  // don't overflow.
  gamedata_run.gamemasterpal[3] = rgb(200, 10, 10);
  gamedata_run.gamemasterpal[10] = rgb(200, 10, 10);
  gamedata_run.gamemasterpal[20] = rgb(190, 10, 10);
  struct Case {
    std::vector<int32_t> args;
    int32_t expected;
  };
  const Case cases[] = {
      {{200, 10, 10, 0}, 3},     // exact: the lowest index
      {{200, 10, 10, 4}, 10},
      {{192, 10, 10, 11}, 20},   // nearest after 10
      {{200, 10, 10, 256}, 0},   // past the palette
      {{200, 10, 10, 255}, 255},
      {{200, 10, 10, -7}, 3},    // a negative start searches from 0
      {{200, 10, 10, INT32_MIN}, 3},
      {{999, -50, 10, 21}, 21},  // only black is left; equal distances: the lowest
      {{INT32_MAX, INT32_MIN, INT32_MAX, 30}, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(run_command(kNearestColor, c.args), c.expected);
  }
  EXPECT_TRUE(reports.empty());
}

// ---- UI colours and box styles ----

TEST_F(PaletteCommandTest, ResolveColorAnswersIndicesAndUiColoursFlashingOnEvenTicks) {
  // Each role holds 100 plus its own number, so a result names the role it came from. A code of -n
  // means role n - 1: -5 is role 4 and gives 104.
  for (int32_t role = 0; role < kUiColors; ++role) gamedata_run.uilook[role] = 100 + role;
  struct Case {
    int32_t code, flash, tick;
    int32_t expected;
  };
  const Case cases[] = {
      {0, 0, 0, 0},      {255, 1, 0, 255},   {-1, 0, 0, 100},   {-54, 0, 0, 153},
      {-5, 0, 2, 104},   {-5, 1, 3, 104},    {-5, 1, 2, 103},   // role 4 flashes to role 3
      {-37, 1, 4, 135},  {-36, 1, 4, 135},   {-38, 1, 4, 137},  // 36 flashes, 37 doesn't
      {-8, 1, 4, 107},   // role 7 doesn't flash
  };
  // tickcount must be set before the command runs, since flashing depends on it. Role 4 gives 103
  // on tick 2 but its own 104 on tick 3, or whenever the flash argument is 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " flash " << c.flash << " tick " << c.tick);
    tickcount = c.tick;
    EXPECT_EQ(run_command(kResolveColor, {c.code, c.flash}), c.expected);
  }
  EXPECT_TRUE(reports.empty());
  for (int32_t bad : {256, -55}) {
    EXPECT_EQ(run_command(kResolveColor, {bad, 0}), 0);
    EXPECT_EQ(reports, (std::vector<Report>{
                           {5, "resolvecolor: invalid color index (0-255) or UI color constant " + std::to_string(bad)}}));
  }
}

TEST_F(PaletteCommandTest, SetUiColorStoresTheResolvedIndex) {
  for (int32_t role = 0; role < kUiColors; ++role) gamedata_run.uilook[role] = 100 + role;
  run_command(kSetUiColor, {-1, -2});  // UI colour 1 copied into 0
  EXPECT_EQ(gamedata_run.uilook[0], 101);
  run_command(kSetUiColor, {-54, 7});
  EXPECT_EQ(gamedata_run.uilook[53], 7);
  // Colour -4 is role 3, whose index 103 is copied into role 4 as a plain number. Later changes to
  // role 3 would therefore not carry over.
  run_command(kSetUiColor, {-5, -4});  // never the flashing form
  EXPECT_EQ(gamedata_run.uilook[4], 103);
  EXPECT_TRUE(reports.empty());

  const UiColorTable before = gamedata_run.uilook;
  struct Case {
    int32_t constant, colour;
    std::string message;
  };
  // The number reported for a bad constant is the role it works out to, -constant - 1: 5 gives -6
  // and -55 gives 54. INT32_MIN must give 2147483647, so it can't simply be negated in 32 bits. A
  // bad colour is reported as passed in.
  const Case cases[] = {
      {5, 3, "setuicolor: invalid UI color constant -6"},
      {0, 3, "setuicolor: invalid UI color constant -1"},
      {-55, 3, "setuicolor: invalid UI color constant 54"},
      {INT32_MIN, 3, "setuicolor: invalid UI color constant 2147483647"},
      {-1, 256, "setuicolor: invalid color index (0-255) or UI color constant 256"},
      {-1, -55, "setuicolor: invalid color index (0-255) or UI color constant -55"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    run_command(kSetUiColor, {c.constant, c.colour});
    EXPECT_EQ(reports, (std::vector<Report>{{5, c.message}}));
  }
  EXPECT_EQ(gamedata_run.uilook, before);
}

TEST_F(PaletteCommandTest, BoxStyleFieldsAndTheirChecks) {
  // Background, edge and border get separate number sequences, so for a given style a command that
  // reads the wrong field returns a wrong value. Border s reads back as s - 1, which makes style 0
  // borderless at -1.
  for (int32_t s = 0; s < kBoxStyles; ++s) gamedata_run.boxlook[s] = {.edgecol = 30 + s, .bgcol = 10 + s, .border = s};
  struct Case {
    int32_t id, style, expected;
  };
  const Case cases[] = {
      {kBoxBg, 0, 10},   {kBoxBg, 14, 24},   {kBoxEdge, 0, 30}, {kBoxEdge, 14, 44},
      {kBoxBorder, 0, -1}, {kBoxBorder, 1, 0}, {kBoxBorder, 14, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " style " << c.style);
    EXPECT_EQ(run_command(c.id, {c.style}), c.expected);
  }
  EXPECT_TRUE(reports.empty());
  const std::pair<int32_t, const char*> bad[] = {
      {kBoxBg, "boxstylebgcolor"}, {kBoxEdge, "boxstyleedgecolor"}, {kBoxBorder, "boxstyleborder"}};
  for (const auto& [id, name] : bad) {
    // These are the numbers just outside the valid styles 0 to 14. A failed lookup returns 0,
    // which is also a valid colour or border number, so the report is what tells the two apart.
    for (int32_t style : {15, -1}) {
      EXPECT_EQ(run_command(id, {style}), 0);
      EXPECT_EQ(reports, (std::vector<Report>{{5, std::string(name) + ": invalid box style ID " + std::to_string(style)}}));
    }
  }
}
