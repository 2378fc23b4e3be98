#include "gamedata/boxes.h"

#include "gfx/drawing.h"
#include "gfxresourcetest.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t kEdge = 50, kBack = 60, kPieceBase = 100;  // piece k drawn in kPieceBase + k

// The border sprite: piece k filled with colour k + 1, which its palette shows
// as kPieceBase + k.
Frame* border_sprite = nullptr;
Palette16* border_pal = nullptr;
int32_t loaded_num = -1;

bool load_test_border(int32_t num, Frame** sprite, Palette16** pal) {
  loaded_num = num;
  if (!border_sprite) return false;
  *sprite = FRAME_REFERENCE(border_sprite);
  border_pal->refcount++;
  *pal = border_pal;
  return true;
}

class BoxesTest : public GfxResourceTest {
 protected:
  void SetUp() override {
    GfxResourceTest::SetUp();
    border_sprite = FRAME_NEW(16, 16, 16);
    for (int32_t k = 0; k < 16; ++k) FRAME_CLEAR(border_sprite + k, k + 1);
    border_pal = PALETTE16_NEW(17);
    for (int32_t k = 0; k < 16; ++k) border_pal->col[k + 1] = static_cast<uint8_t>(kPieceBase + k);
    box_border_hooks.load_border_sprite = load_test_border;
    gamedata_game.gen[genHighestBoxBorder] = 4;
    dest = FRAME_NEW(80, 80, 1, true);
  }
  void TearDown() override {
    FRAME_UNLOAD(&dest);
    FRAME_UNLOAD(&border_sprite);
    PALETTE16_UNLOAD(&border_pal);
    GfxResourceTest::TearDown();
  }
  // One character per pixel: '.' untouched, 'E' edge, 'B' background, 'a' + k piece k.
  static char cell(Frame* fr, int32_t x, int32_t y) {
    const int32_t v = READPIXEL(fr, x, y);
    if (v == 0) return '.';
    if (v == kEdge) return 'E';
    if (v == kBack) return 'B';
    if (v >= kPieceBase && v < kPieceBase + 16) return static_cast<char>('a' + v - kPieceBase);
    return '?';
  }
  std::string row(int32_t y, int32_t x0, int32_t x1) const {
    std::string s;
    for (int32_t x = x0; x <= x1; ++x) s += cell(dest, x, y);
    return s;
  }
  std::string column(int32_t x, int32_t y0, int32_t y1) const {
    std::string s;
    for (int32_t y = y0; y <= y1; ++y) s += cell(dest, x, y);
    return s;
  }
  static std::string run(char c, int n) { return std::string(static_cast<size_t>(n), c); }

  Frame* dest = nullptr;
};

TEST_F(BoxesTest, CenterBoxDrawsStyleZeroFromItsCorner) {
  gamedata_run.boxlook[0] = {.edgecol = kEdge, .bgcol = kBack, .border = 0};
  CENTERBOX(160, 100, 41, 21, 1, 0);
  Frame* page = VPAGE_FRAME(0);
  EXPECT_EQ(cell(page, 140, 90), 'E');
  EXPECT_EQ(cell(page, 180, 110), 'E');
  EXPECT_EQ(cell(page, 139, 90), '.');
  EXPECT_EQ(cell(page, 181, 110), '.');
  EXPECT_EQ(cell(page, 141, 91), 'B');
  EXPECT_EQ(cell(page, 179, 109), 'B');
  EXPECT_EQ(COUNTCOLOR(page, kBack), 39 * 19);
}

// The pieces seen along the outer top row (y - 8), the box's first row and
// the left edge's outer column, for the widths the clip rules single out.
TEST_F(BoxesTest, BorderPiecesAndTheirClips) {
  struct Case {
    int32_t w, h;
    std::string top, left;  // from x - 8 (y - 8) to x + w + 7 (y + h + 7)
  };
  const Case cases[] = {
      // 48 wide: middle pieces covered by pieces 1 and 3; corners at x - 8 and x + 40.
      {48, 48, run('a', 16) + run('b', 16) + run('d', 16) + run('e', 16),
       run('a', 16) + run('f', 16) + run('j', 16) + run('l', 16)},
      // 32 wide: pieces 2, 3 and 1 all at x + 8, piece 1 drawn last.
      {32, 32, run('a', 16) + run('b', 16) + run('e', 16),
       run('a', 16) + run('f', 16) + run('l', 16)},
      // 20 wide: one middle piece clipped to columns x + 8 .. x + 11.
      {20, 20, run('a', 16) + run('c', 4) + run('e', 16),
       run('a', 16) + run('h', 4) + run('l', 16)},
      // 12 wide: corners only, each clipped at the opposite edge.
      {12, 12, run('a', 12) + run('e', 16),
       run('a', 12) + run('l', 16)},
  };
  const int32_t x = 10, y = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    FRAME_CLEAR(dest, 0);
    DRAW_BOX_BORDER(dest, {x, y}, {c.w, c.h}, kEdge, 2, boxBackSolid);
    EXPECT_EQ(loaded_num, 2);
    EXPECT_EQ(row(y - 8, x - 8, x + c.w + 7), c.top);
    EXPECT_EQ(row(y, x - 8, x + c.w + 7), c.top);  // the pieces cover the edge line
    EXPECT_EQ(column(x - 8, y - 8, y + c.h + 7), c.left);
  }
  // The 48 box's right column and bottom row in full.
  FRAME_CLEAR(dest, 0);
  DRAW_BOX_BORDER(dest, {x, y}, {48, 48}, kEdge, 2, boxBackSolid);
  EXPECT_EQ(column(x + 55, y - 8, y + 55), run('e', 16) + run('g', 16) + run('k', 16) + run('p', 16));
  EXPECT_EQ(row(y + 55, x - 8, x + 55), run('l', 16) + run('m', 16) + run('o', 16) + run('p', 16));
  // Long sides repeat the middle pieces.
  FRAME_CLEAR(dest, 0);
  DRAW_BOX_BORDER(dest, {x, y}, {56, 20}, kEdge, 2, boxBackSolid);
  EXPECT_EQ(row(y - 8, x - 8, x + 63), run('a', 16) + run('b', 16) + run('c', 8) + run('d', 16) + run('e', 16));
}

TEST_F(BoxesTest, EdgeAndSpriteRules) {
  // Negative width: the edge from x + w + 1.
  DRAW_BOX_BORDER(dest, {50, 10}, {-10, 5}, kEdge, -1, boxBackSolid);
  EXPECT_EQ(row(10, 40, 51), "." + run('E', 10) + ".");
  EXPECT_EQ(row(14, 40, 51), "." + run('E', 10) + ".");

  struct Case {
    int32_t b, background;
    bool sprite_loads;
    int32_t edge_pixels, piece_pixels;
  };
  const Case cases[] = {
      {-2, boxBackSolid, true, 0, 0},   // no edge at all
      {5, boxBackSolid, true, 0, 0},    // past gen(83)
      {2, boxBackNone, true, 0, 1},     // the sprite without the edge
      {2, boxBackSolid, false, 1, 0},   // sprite missing: the edge only
      {-1, boxBackNone, true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("border " + std::to_string(c.b) + ", background " + std::to_string(c.background));
    FRAME_CLEAR(dest, 0);
    Frame* held = border_sprite;
    if (!c.sprite_loads) border_sprite = nullptr;
    DRAW_BOX_BORDER(dest, {20, 20}, {30, 30}, kEdge, c.b, c.background);
    border_sprite = held;
    EXPECT_EQ(COUNTCOLOR(dest, kEdge) > 0, c.edge_pixels > 0);
    EXPECT_EQ(COUNTCOLOR(dest, kPieceBase) > 0, c.piece_pixels > 0);
  }
}

TEST_F(BoxesTest, ClipOnEntryIsKeptAndHugeBoxesDrawOnlyWhatShows) {
  SETCLIP(0, 0, 39, 79, dest);
  DRAW_BOX_BORDER(dest, {10, 10}, {2000000000, 60}, kEdge, 1, boxBackSolid);
  const ClipState& clip = GET_CLIPRECT(dest);
  EXPECT_EQ(clip.right, 39);
  EXPECT_EQ(row(2, 2, 41), run('a', 16) + run('b', 16) + run('c', 6) + "..");
  EXPECT_EQ(row(30, 2, 41), run('f', 16) + run('.', 24));
  EXPECT_EQ(row(69, 18, 41), run('m', 16) + run('n', 6) + "..");
}

TEST_F(BoxesTest, StylesAndBorderCodes) {
  gamedata_run.boxlook[4] = {.edgecol = kEdge, .bgcol = kBack, .border = 3};
  EXPECT_EQ(LOOKUP_BOX_BORDER(4), 2);
  EXPECT_EQ(LOOKUP_BOX_BORDER(0), -1);
  EXPECT_EQ(LOOKUP_BOX_BORDER(-2), -2);
  LogWatch log;
  EXPECT_EQ(LOOKUP_BOX_BORDER(15), 0);
  EXPECT_TRUE(log.has("bad box border 15"));

  EDGEBOXSTYLE(RectType{30, 30, 40, 40}, 4, 0);
  Frame* page = VPAGE_FRAME(0);
  EXPECT_EQ(cell(page, 30, 30), 'a');  // corner piece over the edge
  EXPECT_EQ(cell(page, 50, 30), 'b');  // piece 1 over the edge line
  EXPECT_EQ(cell(page, 50, 50), 'B');
  CLEARPAGE(0, 0);
  EDGEBOXSTYLE(30, 30, 40, 40, 4, 0, false, true);  // borders suppressed: the plain edge
  EXPECT_EQ(cell(page, 30, 30), 'E');
  EXPECT_EQ(cell(page, 22, 22), '.');

  CLEARPAGE(0, 0);
  error_screens.clear();
  EDGEBOXSTYLE(30, 30, 40, 40, 15, 0);
  ASSERT_EQ(error_screens.size(), 1u);
  EXPECT_NE(error_screens[0].find("edgeboxstyle: invalid boxstyle 15"), std::string::npos);
  EXPECT_EQ(COUNTCOLOR(page, 0), 320 * 200);
}

TEST_F(BoxesTest, BackgroundTypes) {
  for (int32_t i = 0; i < 256; ++i) masterpal[i] = rgba(i, i, i);
  MASTERPAL_CHANGED();
  struct Case {
    int32_t type;
    int32_t expected_back;  // pixels of kBack in the 10x10 box
  };
  for (Case c : {Case{boxBackSolid, 100}, Case{boxBackFuzzy, 50}, Case{boxBackNone, 0}, Case{7, 0}}) {
    SCOPED_TRACE(c.type);
    FRAME_CLEAR(dest, 0);
    DRAW_BOX_BACK(dest, {5, 5}, {10, 10}, kBack, c.type, 50);
    EXPECT_EQ(COUNTCOLOR(dest, kBack), c.expected_back);
  }
  FRAME_CLEAR(dest, 200);
  DRAW_BOX_BACK(dest, {5, 5}, {10, 10}, kBack, boxBackTranslucent, 50);
  EXPECT_EQ(READPIXEL(dest, 5, 5), 130);  // half way from 200 to 60
  EXPECT_EQ(READPIXEL(dest, 4, 5), 200);
}

}  // namespace
