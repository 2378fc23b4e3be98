/*
 * Installs the game's graphics hooks and checks what comes out through them: the colours and box
 * pixels on page 0, the rows an overlay message covers, and the sprites and palettes handed back
 * for box borders. The drawing tests clear page 0 first, because they find a box by its pixels
 * that are not colour 0. The hook tables are global: the fixture puts back debug_hooks, and the
 * sprite test undoes its sprite hooks and workingdir itself.
 */
#include "game/gfxhooks.h"

#include "../gamedata/gfxresourcetest.h"
#include "gamedata/texthelpers.h"
#include "gfx/drawing.h"
#include "image/overlays.h"
#include "os/debug.h"
#include "slices/slices.h"
#include "sprites/rgfx.h"
#include "sprites/spritecache.h"
#include "sprites/spritetypes.h"
#include "support/spritefiles.h"
#include "text/text.h"

#include <gtest/gtest.h>

namespace {

class GfxHooksTest : public GfxResourceTest {
 protected:
  void TearDown() override {
    debug_hooks = default_debug_hooks;
    GfxResourceTest::TearDown();
  }
  // Pixels of page 0 that are not colour 0.
  static int32_t drawn_pixels() {
    int32_t n = 0;
    for (int32_t y = 0; y < vpages[0]->h; ++y)
      for (int32_t x = 0; x < vpages[0]->w; ++x) n += READPIXEL(vpages[0], x, y) != 0;
    return n;
  }
};

TEST_F(GfxHooksTest, TheTextBoxDrawsItsBoxInTheGamesColours) {
  const Palette pal = builtin_palette();
  DEFAULTUICOLORS(pal.data(), gamedata_run.uilook, gamedata_run.boxlook);
  CLEARPAGE(0, 0);
  INSTALL_GAME_GRAPHICS_HOOKS();
  EXPECT_EQ(drawing_hooks.uilook(13), gamedata_run.uilook[13]);
  BASIC_TEXTBOX("Hello", -1, 0, 0);
  EXPECT_GT(drawn_pixels(), 0);
  EXPECT_EQ(READPIXEL(vpages[0], vpages[0]->w / 2, 6), gamedata_run.boxlook[2].bgcol) << "style 2's background";
}

// The message box sits at the page's foot with its frame on the page, for
// one line and for a message that wraps to two (a finished GIF recording).
TEST_F(GfxHooksTest, TheOverlayMessageBoxEndsTwoPixelsAboveTheBottom) {
  const Palette pal = builtin_palette();
  DEFAULTUICOLORS(pal.data(), gamedata_run.uilook, gamedata_run.boxlook);
  INSTALL_GAME_GRAPHICS_HOOKS();
  for (const char* text : {"Recorded demo0001.gif", "Recorded demo0001.gif (Compressing...)"}) {
    SCOPED_TRACE(text);
    CLEARPAGE(0, 0);
    SHOW_OVERLAY_MESSAGE(text, 10.0);
    ASSERT_TRUE(DRAW_ALLMODEX_OVERLAYS(0));
    int32_t top = -1, bottom = -1;
    for (int32_t y = 0; y < vpages[0]->h; ++y)
      for (int32_t x = 0; x < vpages[0]->w; ++x)
        if (READPIXEL(vpages[0], x, y) != 0) {
          // Rows are scanned downwards, so top keeps the first row with a drawn pixel and bottom
          // ends on the last one.
          if (top < 0) top = y;
          bottom = y;
        }
    // On a page 200 rows high the last drawn row would be 197, which leaves rows 198 and 199 free.
    EXPECT_EQ(bottom, vpages[0]->h - 3) << "the box's last row";
    EXPECT_GT(top, vpages[0]->h / 2);
    HIDE_OVERLAYS();
  }
}

TEST_F(GfxHooksTest, SpritesReadGenAndBoxBordersComeFromTheSpriteCache) {
  INSTALL_SPRITE_HOOKS();
  INSTALL_GAME_GRAPHICS_HOOKS();
  gamedata_game.gen[220] = 7;
  EXPECT_EQ(sprite_hooks.gen_word(220), 7);
  EXPECT_EQ(sprite_hooks.gen_word(kGenSize), 0) << "past gen: a scratch word";

  workingdir = ".";
  std::vector<FramePixels> pieces;
  for (int32_t k = 0; k < 16; ++k) pieces.push_back(pattern_pixels(16, 16, k));
  Frame* set = frames_from_pixels(16, 16, pieces);
  write_rgfx_file(rgfx_path(7), 7, {{0, set}});
  // The frames in memory are freed here, so the border loaded below has to come from the file.
  FRAME_UNLOAD(&set);
  close_lazily_closed_files();

  Frame* sprite = nullptr;
  Palette16* pal = nullptr;
  ASSERT_TRUE(box_border_hooks.load_border_sprite(0, &sprite, &pal));
  EXPECT_EQ(sprite->w, 16);
  // The pieces of a set are consecutive frames, so sprite + 1 is piece 1, whose corner pixel must
  // match pattern 1.
  EXPECT_EQ(READPIXEL(sprite + 1, 0, 0), pieces[1][0]);
  FRAME_UNLOAD(&sprite);
  PALETTE16_UNLOAD(&pal);
  // A missing border is a blank sprite of the type's size, as missing sprites are.
  ASSERT_TRUE(box_border_hooks.load_border_sprite(5, &sprite, &pal));
  EXPECT_EQ(sprite->w, 16);
  EXPECT_EQ(READPIXEL(sprite + 1, 0, 0), 0);
  FRAME_UNLOAD(&sprite);
  PALETTE16_UNLOAD(&pal);
  SPRITE_CACHE_QUIT();
  reset_sprite_hooks();
  workingdir.clear();
}

TEST_F(GfxHooksTest, TheErrorScreenUsesTheBuiltInPaletteAndItsColours) {
  INSTALL_GAME_GRAPHICS_HOOKS();
  // Zeroing the table first makes sure that the match below comes from use_default_palette and not
  // from colours set earlier.
  gamedata_run.uilook.fill(0);
  text_hooks.use_default_palette();
  UiColorTable expected{};
  BoxStyleTable expected_boxes{};
  const Palette pal = builtin_palette();
  DEFAULTUICOLORS(pal.data(), expected, expected_boxes);
  EXPECT_EQ(gamedata_run.uilook, expected);
}

}  // namespace
