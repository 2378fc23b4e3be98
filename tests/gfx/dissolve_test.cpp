#include "gfx/dissolve.h"

#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "support/enginetest.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A w x h sprite, every pixel opaque: pixel (x, y) = 1 + x + y * w.
Frame* solid_sprite(int32_t w, int32_t h) {
  Frame* fr = FRAME_NEW(w, h);
  for (int32_t i = 0; i < w * h; i++) fr->image[i] = (uint8_t)(1 + i);
  return fr;
}

// The dissolved sprite as rows of characters: '.' erased, else the pixel's
// value as a letter ('a' = 1).
std::vector<std::string> picture(Frame* fr) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < fr->h; y++) {
    std::string row;
    for (int32_t x = 0; x < fr->w; x++) {
      const int64_t at = (int64_t)y * fr->pitch + x;
      const bool opaque = fr->mask ? fr->mask[at] != 0 : fr->image[at] != 0;
      row += opaque ? (char)('a' - 1 + fr->image[at]) : '.';
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> dissolved(int32_t style, int32_t T, int32_t t, int32_t w = 4,
                                   int32_t h = 4) {
  Frame* spr = solid_sprite(w, h);
  Frame* out = FRAME_DISSOLVED(spr, T, t, style);
  EXPECT_NE(out, nullptr);
  std::vector<std::string> pic = out ? picture(out) : std::vector<std::string>{};
  FRAME_UNLOAD(&out);
  FRAME_UNLOAD(&spr);
  return pic;
}

int32_t opaque_count(const std::vector<std::string>& pic) {
  int32_t n = 0;
  for (const std::string& row : pic)
    for (char c : row) n += c != '.';
  return n;
}

const std::vector<std::string> kWhole = {"abcd", "efgh", "ijkl", "mnop"};
const std::vector<std::string> kBlank = {"....", "....", "....", "...."};

TEST(DissolveTest, EveryStyleStartsWholeAndEndsBlank) {
  for (int32_t style = 0; style <= 11; style++) {
    SCOPED_TRACE(style);
    EXPECT_EQ(dissolved(style, 8, 0), kWhole);
    EXPECT_EQ(dissolved(style, 8, 9), kBlank);
  }
}

TEST(DissolveTest, GoldenMiddlesAndEnds) {
  struct Case {
    int32_t style, T, t;
    std::vector<std::string> want;
  } cases[] = {
      // x + y <= nearest(2 * 4 * 2 / 4) = 4 erased.
      {2, 4, 2, {"....", "....", "...l", "..op"}},
      {2, 4, 4, kBlank},
      // Sinking one row per tick with T = h.
      {3, 4, 1, {"....", "abcd", "efgh", "ijkl"}},
      {3, 4, 3, {"....", "....", "....", "abcd"}},
      {3, 4, 4, kBlank},
      // Half way the even squares of the checkerboard are gone.
      {1, 8, 4, {".b.d", "e.g.", ".j.l", "m.o."}},
      {1, 8, 8, kBlank},
      // Squash half way: rows 0-2 move to nearest(2 + y / 2) = 2, 2, 3 (halves
      // to even), from the bottom up, so row 0 lands last.
      {4, 4, 2, {"....", "....", "abcd", "ijkl"}},
      // Squeeze at the end: every column at nearest(1.5) = 2, the rightmost wins.
      {8, 4, 4, {"..d.", "..h.", "..l.", "..p."}},
      // Shrink: to the bottom centre; Shrink to Center: to row nearest(1.5) = 2.
      {9, 4, 4, {"....", "....", "....", "..p."}},
      {11, 4, 4, {"....", "....", "..p.", "...."}},
      // Sizes the styles don't handle are copied unchanged.
      {12, 4, 2, kWhole},
      {25, 4, 2, kWhole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " tick " << c.t << "/" << c.T);
    EXPECT_EQ(dissolved(c.style, c.T, c.t), c.want);
  }
}

TEST(DissolveTest, RandomScatterRepeatsItselfAndGrows) {
  const auto early = dissolved(0, 10, 3, 16, 16);
  EXPECT_EQ(dissolved(0, 10, 3, 16, 16), early);
  const auto later = dissolved(0, 10, 7, 16, 16);
  EXPECT_LT(opaque_count(later), opaque_count(early));
  EXPECT_GT(opaque_count(early), 0);
  for (size_t y = 0; y < early.size(); y++)
    for (size_t x = 0; x < early[y].size(); x++)
      if (early[y][x] == '.') {
        EXPECT_EQ(later[y][x], '.');
      }
  EXPECT_EQ(opaque_count(dissolved(0, 10, 10, 16, 16)), 0);
}

TEST(DissolveTest, MeltPhaseAndVapouriseKeepTheSpriteInside) {
  // No golden rule for the random one; all must stay in bounds (checked by
  // the sanitizers) and keep some pixels part-way through.
  for (int32_t style : {5, 6, 7}) {
    SCOPED_TRACE(style);
    for (int32_t t = 1; t <= 10; t++) dissolved(style, 10, t, 7, 9);
    EXPECT_GT(opaque_count(dissolved(style, 10, 5, 7, 9)), 0);
    // A one-row sprite.
    dissolved(style, 4, 2, 5, 1);
  }
  // Melt and Phase out leave the bottom row in place at the start.
  EXPECT_EQ(dissolved(7, 10, 1).back(), "mnop");
}

TEST(DissolveTest, DrawingStopsAfterTheLastTickAndFadeToWhiteNeedsAPalette) {
  Frame* spr = solid_sprite(4, 4);
  Frame* page = FRAME_NEW(6, 6, 1, true);
  FRAME_DRAW_DISSOLVED(spr, nullptr, 1, 1, true, page, default_drawoptions, 8, 9, 2);
  EXPECT_EQ(page->image[1 * 6 + 1], 0);
  FRAME_DRAW_DISSOLVED(spr, nullptr, 1, 1, true, page, default_drawoptions, 8, 0, 2);
  EXPECT_EQ(page->image[1 * 6 + 1], 1);
  FRAME_CLEAR(page);
  // Through FRAME_DISSOLVED: Diagonal Vanish half way.
  FRAME_DRAW_DISSOLVED(spr, nullptr, 1, 1, true, page, default_drawoptions, 4, 2, 2);
  EXPECT_EQ(page->image[1 * 6 + 1], 0);
  EXPECT_EQ(page->image[4 * 6 + 4], 16);
  FRAME_CLEAR(page);
  {
    LogWatch log;
    FRAME_DRAW_DISSOLVED(spr, nullptr, 1, 1, true, page, default_drawoptions, 8, 2, 14);
    EXPECT_TRUE(log.has("FRAME_DRAW_DISSOLVED: Fade through white needs palette"));
  }
  for (int32_t i = 0; i < 36; i++) EXPECT_EQ(page->image[i], 0);
  // Blip at its start: (1 - f)^2 = 0.5625 across, drawn centred below.
  FRAME_DRAW_DISSOLVED(spr, nullptr, 1, 1, true, page, default_drawoptions, 4, 1, 17);
  int32_t drawn = 0;
  for (int32_t i = 0; i < 36; i++) drawn += page->image[i] != 0;
  EXPECT_GT(drawn, 0);
  EXPECT_LT(drawn, 16);
  FRAME_UNLOAD(&page);
  FRAME_UNLOAD(&spr);
}

TEST(DissolveTest, DefaultTimesRoundHalvesToEven) {
  struct Case {
    int32_t style, size, ticks;
  } cases[] = {{0, 25, 12}, {0, 27, 14}, {4, 25, 5}, {16, 27, 5}, {12, 10, 2},
               {12, 14, 4}, {13, 30, 10}, {14, 31, 10}, {17, 400, 9}, {10, 9, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.style << " " << c.size);
    EXPECT_EQ(DEFAULT_DISSOLVE_TIME(c.style, c.size), c.ticks);
  }
}

}  // namespace
