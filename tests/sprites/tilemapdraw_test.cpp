/*
 * Checks how tile maps are read and drawn: which tile a map position yields, how animated tiles
 * are translated, and what DRAWMAP puts on 8-bit frames, 32-bit frames and video pages. A drawn
 * tile passes through CALCBLOCK, then TRANSLATE_ANIMATED_TILE, and its picture comes from a strip
 * of 20x20 tiles stacked vertically. The edge tile, the animation offsets and the clip rectangle
 * are shared state, so tests set the ones they depend on before drawing. The last test compares
 * whole pictures with a slow tile-by-tile drawing.
 */
#include "sprites/tilemapdraw.h"

#include <gtest/gtest.h>

#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "gfx/surface.h"
#include "os/debug.h"
#include "support/testutil.h"
#include "support/tilemaplumps.h"

#include <cmath>
#include <random>

namespace {

class TileMapDrawTest : public testing::Test {
 protected:
  // The strip has 160 tiles because translated tile numbers stay below 160. Tests may swap strip
  // for another one, as long as they unload the old one first; TearDown frees whatever it points
  // to.
  void SetUp() override {
    strip = tile_strip(160);
    dest = FRAME_NEW(320, 200, 1, true);
  }
  void TearDown() override {
    FRAME_UNLOAD(&strip);
    FRAME_UNLOAD(&dest);
  }
  // The colour at (x, y) of dest.
  int32_t at(int32_t x, int32_t y) const { return READPIXEL(dest, x, y); }
  // Draws with the fixture's strip, without a 16-colour palette, so the strip's own colours can be
  // expected in dest.
  void draw(const TileMap& t, int32_t x, int32_t y, bool trans = false, int32_t mode = 0,
            const TileMap* pass = nullptr) {
    DRAWMAP(t, x, y, strip, dest, trans, mode, pass, nullptr, default_drawoptions);
  }
  Frame* strip = nullptr;
  Frame* dest = nullptr;
};

TEST_F(TileMapDrawTest, CalcblockEdgesOverheadAndUpperLayers) {
  TileMap ground = layer_from_rows({{1, 2}, {3, 0}});
  TileMap upper = layer_from_rows({{0, 5}, {6, 7}}, 1);
  // Overhead is decided by the bit 128, not by the whole value: 200 is 128 + 72, so the tile at
  // (1, 1) counts as overhead too.
  TileMap pass = layer_from_rows({{128, 0}, {0, 200}});
  // An edge tile of 0 or more fills the outside of layer 0. With -1 the map wraps around instead.
  SETOUTSIDE(7);
  struct Case {
    const char* name;
    const TileMap* layer;
    int32_t x, y, mode;
    const TileMap* pass;
    int32_t want;
  } cases[] = {
      {"inside", &ground, 1, 0, 0, nullptr, 2},
      {"tile 0 on layer 0 is drawn", &ground, 1, 1, 0, nullptr, 0},
      {"tile 0 on layer 1 is empty", &upper, 0, 0, 0, nullptr, -1},
      {"outside layer 0 is the edge tile", &ground, -1, 0, 0, nullptr, 7},
      {"outside in mode 1 too", &ground, 5, 5, 1, &pass, 7},
      {"outside in mode 2 is nothing", &ground, 2, 0, 2, &pass, -1},
      {"outside an upper layer is nothing", &upper, -1, 0, 0, nullptr, -1},
      {"mode 1 skips overhead", &ground, 0, 0, 1, &pass, -1},
      {"mode 1 keeps others", &ground, 1, 0, 1, &pass, 2},
      {"mode 2 only overhead", &ground, 1, 0, 2, &pass, -1},
      {"mode 2 draws overhead", &upper, 1, 1, 2, &pass, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CALCBLOCK(*c.layer, c.x, c.y, c.mode, c.pass), c.want);
  }
  LogWatch log;
  // Without a pass map modes 1 and 2 have nothing to consult, so the call is logged and gives no
  // tile, even though the position holds tile 1.
  EXPECT_EQ(CALCBLOCK(ground, 0, 0, 1, nullptr), -1);
  EXPECT_TRUE(log.has("calcblock: overheadmode but passmap ptr is NULL"));
}

TEST_F(TileMapDrawTest, WrappingUsesAFloorModuloAtAnyDistance) {
  TileMap t = layer_from_rows({{1, 2, 3}, {4, 5, 6}});
  SETOUTSIDE(-1);
  // Column -1 of 3 becomes column 2, which holds 3. Below, column 3 becomes 0 and row -1 of 2
  // becomes 1, which holds 4.
  EXPECT_EQ(CALCBLOCK(t, -1, 0, 0, nullptr), 3);
  EXPECT_EQ(CALCBLOCK(t, 3, -1, 0, nullptr), 4);
  // The C++ remainder keeps the sign of the dividend, so the size is added and the remainder taken
  // again. Here the row is 1 and the column is 1, which is tile 5.
  EXPECT_EQ(CALCBLOCK(t, -2000000000, -2000000001, 0, nullptr),
            t.data[((-2000000001 % 2 + 2) % 2) * 3 + ((-2000000000 % 3 + 3) % 3)]);
}

TEST_F(TileMapDrawTest, AnimatedTilesFollowTheOffsetsAndANegativeSumDrawsNothing) {
  // Tiles 160 to 207 use the first offset and 208 to 255 the second. The result is the offset plus
  // the tile number (less 48 for the second group), modulo 160: 161 gives (32 + 161) % 160 = 33,
  // and 208 gives (10 + 160) % 160 = 10. Lower tiles and -1 pass through unchanged.
  SETANIM(32, 10);
  EXPECT_EQ(TRANSLATE_ANIMATED_TILE(159), 159);
  EXPECT_EQ(TRANSLATE_ANIMATED_TILE(161), 33);
  EXPECT_EQ(TRANSLATE_ANIMATED_TILE(208), 10);
  EXPECT_EQ(TRANSLATE_ANIMATED_TILE(-1), -1);
  // A pattern stepped back past its first tile: the remainder truncates, so
  // the sum stays negative; a positive one still wraps.
  SETANIM(-200, -500);
  // -200 + 160 is -40, which is kept. Tile 200 below gives -200 + 200 = 0, a tile that is drawn.
  EXPECT_EQ(TRANSLATE_ANIMATED_TILE(160), -40);
  EXPECT_EQ(TRANSLATE_ANIMATED_TILE(255), -133);  // -500 + 207
  EXPECT_EQ(TRANSLATE_ANIMATED_TILE(200), 0);
  SETANIM(INT32_MIN, INT32_MAX);  // sums at the 32-bit ends wrap, as the game's integers do
  EXPECT_EQ(TRANSLATE_ANIMATED_TILE(160), -128);
  EXPECT_EQ(TRANSLATE_ANIMATED_TILE(208), -129);  // INT32_MAX + 160 wraps negative
  SETANIM(INT32_MAX, INT32_MAX - 100);
  // INT32_MAX + 160 wraps to -2147483489, whose remainder by 160 is -129.
  EXPECT_EQ(TRANSLATE_ANIMATED_TILE(160), -129);
  EXPECT_EQ(TRANSLATE_ANIMATED_TILE(208), -69);
  // Drawn: tile 160 shows nothing, tile 200 shows tile 0.
  SETANIM(-200, 0);
  TileMap t = layer_from_rows({{160, 200}});
  FRAME_CLEAR(dest, 99);
  draw(t, 0, 0);
  EXPECT_EQ(at(5, 5), 99);
  EXPECT_EQ(at(25, 5), tile_colour(0));
}

TEST_F(TileMapDrawTest, ReadAndWriteBlockOutsideAreReportedOnce) {
  TileMap t = layer_from_rows({{1, 2}});
  LogWatch log;
  // A caller that passes its own fallback value expects reads outside the map, so nothing is
  // logged. Without one the result is 0, and repeating the same bad call adds no second message.
  EXPECT_EQ(READBLOCK(t, -1, 0, 5), 5);
  EXPECT_FALSE(log.has("illegal readblock"));
  EXPECT_EQ(READBLOCK(t, -1, 0), 0);
  EXPECT_EQ(READBLOCK(t, -1, 0), 0);
  EXPECT_EQ(log_count("illegal readblock call -1 0"), 1);
  // Blocks are stored as bytes, so only the low eight bits of 0x1FF are kept.
  WRITEBLOCK(t, 1, 0, 0x1FF);
  EXPECT_EQ(READBLOCK(t, 1, 0), 255);
  WRITEBLOCK(t, 2, 0, 9);
  EXPECT_TRUE(log.has("illegal writeblock call 2 0 9"));
  EXPECT_EQ(t.data, (std::vector<uint8_t>{1, 255}));
}

TEST_F(TileMapDrawTest, CameraLeftOfTheMapShowsTheEdgeTileOrTheLastColumn) {
  TileMap t = pattern_layer(16, 10, 0);
  SETOUTSIDE(7);
  // With the camera at -5, pixels 0 to 4 show column -1 and column 0 starts at pixel 5. Its first
  // tile ends at (24, 19), and (25, 20) is already the tile one column and one row further.
  draw(t, -5, 0);
  for (int32_t x : {0, 4}) EXPECT_EQ(at(x, 0), tile_colour(7)) << x;
  EXPECT_EQ(at(5, 0), tile_colour(t.data[0]));
  EXPECT_EQ(at(24, 19), tile_colour(t.data[0]));
  EXPECT_EQ(at(25, 20), tile_colour(t.data[16 + 1]));
  // With wrapping on, column -1 is column 15, the last of the 16.
  SETOUTSIDE(-1);
  draw(t, -5, 0);
  EXPECT_EQ(at(0, 0), tile_colour(t.data[15]));
  EXPECT_EQ(at(5, 0), tile_colour(t.data[0]));
}

TEST_F(TileMapDrawTest, WrappingMapScrolledByItsWidthLooksTheSame) {
  TileMap t = pattern_layer(16, 10, 0);
  SETOUTSIDE(-1);
  draw(t, 7, 3);
  Frame* first = FRAME_DUPLICATE(dest);
  // The shift is one full map width (16 tiles of 20 pixels) to the right and one full height (10
  // tiles) up, so every position lands on the same tile again.
  draw(t, 7 + 16 * 20, 3 - 10 * 20);
  EXPECT_EQ(0, memcmp(first->image, dest->image, 320 * 200));
  FRAME_UNLOAD(&first);
}

TEST_F(TileMapDrawTest, TransparentUpperLayerLeavesHolesAndEmptyTiles) {
  FRAME_UNLOAD(&strip);
  strip = tile_strip(160, true);
  FRAME_CLEAR(dest, 250);
  TileMap t = layer_from_rows(std::vector<std::vector<uint8_t>>(10, std::vector<uint8_t>(16, 3)), 1);
  t.data[1] = 0;
  draw(t, 0, 0, true);
  EXPECT_EQ(at(0, 0), 250);   // the strip's hole
  EXPECT_EQ(at(5, 5), tile_colour(3));
  EXPECT_EQ(at(30, 10), 250);  // tile 0 on an upper layer
  draw(t, 0, 0, false);
  EXPECT_EQ(at(0, 0), 0);  // opaque: the hole's colour 0 is drawn
}

TEST_F(TileMapDrawTest, UnloadedLayerAndShortStripDrawNothing) {
  FRAME_CLEAR(dest, 250);
  TileMap t = pattern_layer(16, 10, 0);
  t.data.clear();
  draw(t, 0, 0);
  EXPECT_EQ(at(10, 10), 250);
  // This strip holds only tiles 0 and 1. Tile 100 lies beyond its end and must be skipped, not
  // read from memory past the image.
  Frame* small = tile_strip(2);
  TileMap high = layer_from_rows({{1, 100}});
  DRAWMAP(high, 0, 0, small, dest, false, 0, nullptr, nullptr, default_drawoptions);
  EXPECT_EQ(at(0, 0), tile_colour(1));
  EXPECT_EQ(at(20, 0), 250);
  FRAME_UNLOAD(&small);
}

TEST_F(TileMapDrawTest, ThirtyTwoBitDestinationGetsTheSameColours) {
  // Red equals the colour index, so the red of a 32-bit pixel tells which index was drawn.
  for (int i = 0; i < 256; ++i) {
    masterpal[i].r = static_cast<uint8_t>(i);
    masterpal[i].g = 1;
    masterpal[i].b = 2;
    masterpal[i].a = 255;
  }
  TileMap t = pattern_layer(16, 10, 0);
  Frame* d32 = FRAME_NEW(40, 40, 1, true, false, true);
  ASSERT_TRUE(d32 && d32->surface);
  DRAWMAP(t, -5, 0, strip, d32, false, 0, nullptr, nullptr, default_drawoptions);
  // Pixel 5 of the top row is the first one of map column 0, as the camera stands at -5.
  const RGBcolor c = d32->surface->pixels32[5];
  EXPECT_EQ(c.r, tile_colour(t.data[0]));
  FRAME_UNLOAD(&d32);
}

TEST_F(TileMapDrawTest, PageFormDrawsIntoItsRowsAndRestoresTheClip) {
  VPAGES_INIT();
  const int32_t page = ALLOCATEPAGE(320, 200, 8);
  Frame* pg = VPAGE_FRAME(page);
  FRAME_CLEAR(pg, 250);
  SETCLIP(0, 0, 319, 150, pg);
  const ClipState before = GET_CLIPRECT();
  TileMap t = pattern_layer(16, 10, 0);
  // The map's top row starts at page row 100. Row 150 is therefore (150 - 100) / 20 = 2 rows into
  // the map, and is the last row inside the clip rectangle.
  DRAWMAP(t, 0, 0, strip, page, false, 0, nullptr, 100, -1, nullptr, default_drawoptions);
  EXPECT_EQ(READPIXEL(pg, 0, 99), 250);
  EXPECT_EQ(READPIXEL(pg, 0, 100), tile_colour(t.data[0]));
  EXPECT_EQ(READPIXEL(pg, 0, 150), tile_colour(t.data[16 * 2]));
  EXPECT_EQ(READPIXEL(pg, 0, 151), 250);  // the page's clip rectangle held
  const ClipState after = GET_CLIPRECT();
  EXPECT_EQ(after.frame, before.frame);
  EXPECT_EQ(after.bottom, before.bottom);
  EXPECT_EQ(after.top, before.top);
  FREEPAGE(page);
  VPAGES_QUIT();
}


// DRAWMAP (only the tiles that reach the clip rectangle, plain strips copied
// row by row) beside drawing every tile of the destination in turn with
// FRAME_DRAW_INTERNAL, on random layers, strips, positions far off and
// around the map, clip rectangles, edge tiles, animation offsets, overhead
// modes and palettes. Tiles past the strip's end draw nothing.
TEST_F(TileMapDrawTest, DrawsAsEachTileDrawnInTurnOnRandomMaps) {
  // A fixed seed gives the same sequence of rounds on each run, so the round number in a failure
  // message can be found again.
  std::mt19937 rng(91);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  // Five in six positions lie near the map. The rest are split between far-off values, which
  // strain the wrapping arithmetic, and exact multiples of 20, where no tile is cut at the edge.
  auto position = [&] { return pick(0, 5) ? pick(-400, 400) : pick(0, 1) ? pick(-2000000000, 2000000000) : pick(-25, 25) * 20; };
  for (int32_t round = 0; round < 1500; ++round) {
    const std::string at = "round " + std::to_string(round);
    const int32_t ntiles = pick(0, 3) ? 160 : pick(1, 160);
    Frame* tiles = tile_strip(ntiles, pick(0, 1) != 0);
    if (pick(0, 2) == 0) {
      FRAME_ADD_MASK(tiles);
      for (int32_t k = pick(0, 400); k > 0; --k) tiles->mask[pick(0, tiles->w * tiles->h - 1)] = 0;
    }
    TileMap layer = pattern_layer(pick(1, 9), pick(1, 9), pick(0, 1));
    for (uint8_t& t : layer.data) t = static_cast<uint8_t>(pick(0, 3) ? pick(0, 170) : pick(0, 255));
    TileMap pass = pattern_layer(pick(1, 9), pick(1, 9), 0);
    for (uint8_t& t : pass.data) t = static_cast<uint8_t>(pick(0, 1) ? 128 : 0);
    const int32_t mode = pick(0, 2);
    SETOUTSIDE(pick(0, 2) ? -1 : pick(0, 170));
    SETANIM(pick(-200, 200), pick(-200, 200));
    Palette16* pal = pick(0, 3) ? nullptr : PALETTE16_NEW_IDENTITY(256);
    // Colour 0 keeps its identity mapping; the others are sent to random colours.
    if (pal)
      for (int32_t c = 1; c < 256; ++c) pal->col[c] = static_cast<uint8_t>(pick(0, 255));
    const bool trans = pick(0, 1) != 0;
    const int32_t x = position(), y = position();
    Frame* fast = FRAME_NEW(pick(1, 90), pick(1, 70), 1, true);
    for (int32_t i = 0; i < fast->w * fast->h; ++i) fast->image[i] = static_cast<uint8_t>(pick(0, 255));
    Frame* plain = FRAME_DUPLICATE(fast);
    // The ranges overlap, so some rectangles have their right or bottom edge before the left or
    // top one, or reach outside the frame.
    const int32_t clip[4] = {pick(-30, 60), pick(-30, 50), pick(-10, 120), pick(-10, 90)};

    SETCLIP(clip[0], clip[1], clip[2], clip[3], fast);
    DRAWMAP(layer, x, y, tiles, fast, trans, mode, &pass, pal, default_drawoptions);

    SETCLIP(clip[0], clip[1], clip[2], clip[3], plain);
    // Rounds down, not towards zero, so that the first tile starts at or before the frame's edge:
    // y = -5 gives row -1, and py starts at -(-5 + 20) = -15.
    const int32_t ty = static_cast<int32_t>(std::floor(y / 20.0)), tx = static_cast<int32_t>(std::floor(x / 20.0));
    for (int32_t py = -(y - 20 * ty), row = ty; py < plain->h; py += 20, ++row) {
      for (int32_t px = -(x - 20 * tx), col = tx; px < plain->w; px += 20, ++col) {
        const int32_t t = TRANSLATE_ANIMATED_TILE(CALCBLOCK(layer, col, row, mode, &pass));
        if (t < 0 || t >= ntiles) continue;
        // Each tile is copied into a frame of its own, so nothing of its neighbours in the strip
        // can be drawn. Rows are addressed by pitch, which need not equal the width.
        Frame* tile = FRAME_NEW(20, 20, 1, true);
        if (tiles->mask) FRAME_ADD_MASK(tile);
        for (int32_t r = 0; r < 20; ++r)
          for (int32_t c = 0; c < 20; ++c) {
            tile->image[r * tile->pitch + c] = tiles->image[(t * 20 + r) * tiles->pitch + c];
            if (tiles->mask) tile->mask[r * tile->pitch + c] = tiles->mask[(t * 20 + r) * tiles->pitch + c];
          }
        FRAME_DRAW_INTERNAL(tile, masterpal, pal, px, py, trans, plain, default_drawoptions);
        FRAME_UNLOAD(&tile);
        // The clip rectangle is shared, and the calls above work on another frame too. Setting it
        // again gives the next tile the same rectangle.
        SETCLIP(clip[0], clip[1], clip[2], clip[3], plain);
      }
    }
    for (int32_t i = 0; i < fast->w * fast->h; ++i)
      ASSERT_EQ(fast->image[i], plain->image[i]) << at << " pixel " << i % fast->w << "," << i / fast->w << " of " << fast->w << "x" << fast->h << " at " << x << "," << y;
    FRAME_UNLOAD(&fast);
    FRAME_UNLOAD(&plain);
    FRAME_UNLOAD(&tiles);
    PALETTE16_UNLOAD(&pal);
  }
  reset_tilemap_drawing();
}

}  // namespace
