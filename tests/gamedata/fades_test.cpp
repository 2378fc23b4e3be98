/*
 * Checks colour codes, the scopes that switch between the shown palette and the game's own, and
 * the fades, by comparing displaypal with expected colours. The clock and the sleep are replaced
 * by a pair sharing fake_now, so waiting during a fade advances the very time it measures and
 * costs no real delay. Two callbacks tell the palette scopes whether a game is running and which
 * palette it uses, and tests steer them through plain globals. SetUp puts the globals and hooks
 * back to known values before each test.
 */
#include "gamedata/fades.h"

#include "gfxresourcetest.h"

#include <gtest/gtest.h>

namespace {

double fake_now = 100.0;
double fake_clock() { return fake_now; }
void fake_sleep(int32_t ms) { fake_now += ms / 1000.0; }
void no_setpal(const RGBcolor*) {}

bool running = false;
int32_t palette_in_use = -1;
bool game_running() { return running; }
int32_t current_master_palette() { return palette_in_use; }

class FadesTest : public GfxResourceTest {
 protected:
  void SetUp() override {
    GfxResourceTest::SetUp();
    SET_DEFAULT_GFX_FUNCTION_PTRS();
    gfx_setpal = &no_setpal;
    fake_now = 100.0;
    clock_source.monotonic = &fake_clock;
    pacing_hooks.sleep_ms = &fake_sleep;
    // The entries all differ, for example entry 7 is (7, 248, 3), so a test can tell which one was
    // used.
    for (int32_t i = 0; i < 256; ++i) gamedata_run.gamemasterpal[i] = rgba(i, 255 - i, i / 2);
    running = false;
    palette_in_use = -1;
    gamedata_run.fade_game_link = {game_running, current_master_palette};
  }
  // Compares whole entries, alpha included, so pal must have at least as many colours as
  // displaypal.
  static bool shows(const RGBcolor* pal) { return std::memcmp(displaypal, pal, sizeof displaypal) == 0; }
  // Red, green and blue of every entry (fades keep the entries' alpha).
  static bool shows_solid(RGBcolor c) {
    for (const RGBcolor& d : displaypal)
      if ((d.col ^ c.col) & 0xFFFFFF) return false;
    return true;
  }
};

TEST_F(FadesTest, ColourCodes) {
  // Code -1 - r stands for interface colour r, here index 100 + r: -14 gives r = 13 and so 113.
  // When flashing, an even tick takes the colour before it, so -5 alternates between 103 and 104,
  // while -4 and -1 stay as they are.
  for (int32_t r = 0; r < kUiColors; ++r) gamedata_run.uilook[r] = 100 + r;
  struct Case {
    int32_t code;
    bool flash;
    int32_t even_tick, odd_tick;
  };
  const Case cases[] = {
      {0, false, 0, 0},       {255, true, 255, 255},  {-1, true, 100, 100},  {-14, false, 113, 113},
      {-54, false, 153, 153}, {-5, true, 103, 104},   {-5, false, 104, 104}, {-4, true, 103, 103},
      {-37, true, 135, 136},  {-7, true, 105, 106},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + (c.flash ? " flashing" : ""));
    tickcount = 6;
    EXPECT_EQ(COLORINDEX(c.code, c.flash), c.even_tick);
    tickcount = 7;
    EXPECT_EQ(COLORINDEX(c.code, c.flash), c.odd_tick);
  }
  // These lie one step outside the accepted range of -54 to 255.
  for (int32_t bad : {-55, 256}) {
    LogWatch log;
    EXPECT_EQ(COLORINDEX(bad, false), 0);
    EXPECT_TRUE(log.has("Error: Invalid slice color " + std::to_string(bad)));
  }
  EXPECT_EQ(LOWCOLORCODE(), -54);
}

TEST_F(FadesTest, NestedScopesSwitchOnlyAtTheOutermost) {
  RGBcolor other[256];
  for (RGBcolor& c : other) c = rgba(1, 2, 3);
  SETPAL(other);
  ENSURE_NORMAL_PALETTE();
  EXPECT_TRUE(shows(gamedata_run.gamemasterpal));
  SETPAL(other);  // what a screen inside might show
  ENSURE_NORMAL_PALETTE();
  EXPECT_TRUE(shows(other));
  RESTORE_PREVIOUS_PALETTE();
  EXPECT_TRUE(shows(other));
  RESTORE_PREVIOUS_PALETTE();
  EXPECT_TRUE(shows(gamedata_run.gamemasterpal));  // from memory, not what was shown on entry
}

TEST_F(FadesTest, FadedOutScreenGoesBackToItsColour) {
  RGBcolor black = rgba(0, 0, 0);
  SETPAL_TO_COLOR(black);
  ENSURE_NORMAL_PALETTE();
  EXPECT_TRUE(palette_is_normal);
  EXPECT_TRUE(shows(gamedata_run.gamemasterpal));
  RESTORE_PREVIOUS_PALETTE();
  EXPECT_FALSE(palette_is_normal);
  EXPECT_TRUE(shows_solid(rgba(0, 0, 0)));
  // Unbalanced: restores again, and the next entry is outermost again.
  RESTORE_PREVIOUS_PALETTE();
  EXPECT_TRUE(shows_solid(rgba(0, 0, 0)));
  ENSURE_NORMAL_PALETTE();
  EXPECT_TRUE(shows(gamedata_run.gamemasterpal));
}

TEST_F(FadesTest, RunningGameShowsItsPaletteAsStored) {
  // The running game's palette comes from the lump, so index 2 needs at least three stored
  // palettes.
  Palette stored;
  stored.fill(rgba(9, 9, 9));
  write_game(GameBuilder().add_lump("palettes.bin", palettes_bin_lump({stored, stored, stored})));
  running = true;
  palette_in_use = 2;
  ENSURE_NORMAL_PALETTE();
  EXPECT_TRUE(shows(stored.data()));
  RESTORE_PREVIOUS_PALETTE();
  EXPECT_TRUE(shows(gamedata_run.gamemasterpal));
}

TEST_F(FadesTest, FadesUseTheGamesColours) {
  // A component above 255, here 0x1FF, ends up as 255. The 500 ms become 30 steps of 16.67 ms, and
  // the tolerance of 0.02 s is a little over one step.
  FADEOUT(255, 0, 0x1FF, 500);
  EXPECT_TRUE(shows_solid(rgba(255, 0, 255)));
  EXPECT_NEAR(fake_now - 100.0, 30 * 0.01667, 0.02);
  gamedata_run.gamemasterpal[7].a = 0;
  FADEOUT(7, 100);
  EXPECT_TRUE(shows_solid(rgba(7, 248, 3)));
  EXPECT_EQ(gamedata_run.gamemasterpal[7].a, 255);  // the entry itself was given to the fade
  FADEIN(100);
  EXPECT_TRUE(shows(gamedata_run.gamemasterpal));
  EXPECT_TRUE(palette_is_normal);
}

TEST_F(FadesTest, DissolveCaptions) {
  EXPECT_EQ(DISSOLVE_TYPE_CAPTION(0), "Random scatter");
  EXPECT_EQ(DISSOLVE_TYPE_CAPTION(11), "Shrink to Center");
  EXPECT_EQ(DISSOLVE_TYPE_CAPTION(17), "Blip");
  // Type 17 is the last with a caption, and numbers on either side of the range yield a text
  // instead of failing.
  EXPECT_EQ(DISSOLVE_TYPE_CAPTION(18), "18 Invalid!");
  EXPECT_EQ(DISSOLVE_TYPE_CAPTION(-1), "-1 Invalid!");
}

}  // namespace
