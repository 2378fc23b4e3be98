/*
 * Checks the 8-bit and 32-bit paths of rotozoom, rotozoom_size, rotateSurface90Degrees and
 * FRAME_ROTOZOOM against small images worked out by hand. The 8-bit tests build a source from a
 * pixel list, run one transform and compare the size and the tightly packed pixels of the result.
 * The 32-bit tests read the output words directly, since they look at colour mixing and alpha.
 * Each result is a new Surface or Frame that the test must release itself, while the source stays
 * usable for the next case.
 */
#include "gfx/rotozoom.h"

#include "gfx/frame.h"
#include "gfx/surface.h"
#include "support/enginetest.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Fills by a plain running index, which fits only because a newly created Surface has rows packed
// without gaps. px needs at least w * h values, listed row by row.
Surface* surface8(int32_t w, int32_t h, const std::vector<uint8_t>& px) {
  Surface* s = nullptr;
  EXPECT_EQ(gfx_surfaceCreate(w, h, SF_8bit, SU_Def, &s), 0);
  for (int32_t i = 0; i < w * h; i++) s->pixels8[i] = px[i];
  return s;
}

// Steps by pitch but copies only width bytes of each row, so padding between rows never reaches
// the comparison.
std::vector<uint8_t> pixels8(const Surface* s) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < s->height; y++)
    out.insert(out.end(), s->pixels8 + y * s->pitch, s->pixels8 + y * s->pitch + s->width);
  return out;
}

struct Rotated {
  int32_t w, h;
  std::vector<uint8_t> px;
};

Rotated rotate8(Surface* src, double angle, double zx, double zy) {
  Surface* out = rotozoom(src, angle, zx, zy, 0);
  EXPECT_NE(out, nullptr);
  // EXPECT_NE lets the test run on, so a null result becomes a 0 x 0 image with no pixels and the
  // caller's comparisons fail instead of reading through null.
  if (!out) return {};
  // The pixels have to be copied out before the Surface is destroyed on the next line.
  Rotated r{out->width, out->height, pixels8(out)};
  gfx_surfaceDestroy(&out);
  return r;
}

TEST(RotozoomTest, EightBitGoldenImages) {
  // 1 2 3 4
  // 5 6 7 8
  Surface* src = surface8(4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
  // Sizes follow the zoom: 4 x 2 at 2 and 0.5 gives 8 x 1, with each pixel of the top row doubled.
  // At 0.5 both ways, output column x reads source column 2x, hence 1 and 3. A negative zoom
  // mirrors that axis and keeps the size.
  struct Case {
    const char* name;
    double angle, zx, zy;
    Rotated want;
  } cases[] = {
      {"copy", 0, 1, 1, {4, 2, {1, 2, 3, 4, 5, 6, 7, 8}}},
      {"mirror", 0, -1, 1, {4, 2, {4, 3, 2, 1, 8, 7, 6, 5}}},
      {"upside down", 0, 1, -1, {4, 2, {5, 6, 7, 8, 1, 2, 3, 4}}},
      {"zoom 2 across, half down", 0, 2, 0.5, {8, 1, {1, 1, 2, 2, 3, 3, 4, 4}}},
      {"zoom 0.5", 0, 0.5, 0.5, {2, 1, {1, 3}}},
      {"0.0005 degrees is no turn", 0.0005, 1, 1, {4, 2, {1, 2, 3, 4, 5, 6, 7, 8}}},
      // A quarter turn anticlockwise around the centre of the even-sized image:
      // the source's left column falls off and the top row stays empty.
      // (cos 90 degrees is not quite 0, so the half width rounds up to 2.)
      {"90 degrees", 90, 1, 1, {4, 4, {0, 0, 0, 0, 0, 4, 8, 0, 0, 3, 7, 0, 0, 2, 6, 0}}},
      {"zoom 0 without turning", 0, 0, 0, {1, 1, {1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rotated got = rotate8(src, c.angle, c.zx, c.zy);
    EXPECT_EQ(got.w, c.want.w);
    EXPECT_EQ(got.h, c.want.h);
    EXPECT_EQ(got.px, c.want.px);
  }
  // Any turn gives even sizes, at least 2 x 2.
  for (double angle : {0.002, 33.0, -71.0}) {
    SCOPED_TRACE(angle);
    const Rotated got = rotate8(src, angle, 1, 1);
    EXPECT_EQ(got.w % 2, 0);
    EXPECT_EQ(got.h % 2, 0);
  }
  // With a turn, zoom 0 stops at 2 x 2, whereas the unturned zoom 0 in the table gives 1 x 1.
  const Rotated tiny = rotate8(src, 45, 0, 0);
  EXPECT_EQ(tiny.w, 2);
  EXPECT_EQ(tiny.h, 2);
  EXPECT_EQ(rotozoom(nullptr, 0, 1, 1, 0), nullptr);
  gfx_surfaceDestroy(&src);
}

// Two columns at zoom 1.5 make three. The outer ones keep the source ends and the middle one lies
// halfway, so red is (0 + 200) / 2 = 100, green (10 + 30) / 2 = 20 and blue (200 + 0) / 2 = 100.
TEST(RotozoomTest, SmoothedThirtyTwoBitZoomInterpolatesChannels) {
  Surface* src = nullptr;
  ASSERT_EQ(gfx_surfaceCreate(2, 1, SF_32bit, SU_Def, &src), 0);
  src->pixels32[0] = rgb(0, 10, 200, 255);
  src->pixels32[1] = rgb(200, 30, 0, 255);
  Surface* out = rotozoom(src, 0, 1.5, 1, 1);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->width, 3);
  EXPECT_EQ(out->pixels32[0].col, rgb(0, 10, 200).col);
  EXPECT_EQ(out->pixels32[1].col, rgb(100, 20, 100).col);
  EXPECT_EQ(out->pixels32[2].col, rgb(200, 30, 0).col);
  gfx_surfaceDestroy(&out);
  // Mirrored and unsmoothed: the nearest pixels, right to left.
  out = rotozoom(src, 0, -1.5, 1, 0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->pixels32[0].col, rgb(200, 30, 0).col);
  EXPECT_EQ(out->pixels32[2].col, rgb(0, 10, 200).col);
  gfx_surfaceDestroy(&out);
  // Smoothed to a single column: no second end to divide by.
  out = rotozoom(src, 0, 0.2, 1, 1);
  ASSERT_NE(out, nullptr);
  // 2 * 0.2 is less than one column, yet the width doesn't drop below 1 and the first source pixel
  // is kept.
  EXPECT_EQ(out->width, 1);
  EXPECT_EQ(out->pixels32[0].col, rgb(0, 10, 200).col);
  gfx_surfaceDestroy(&out);
  gfx_surfaceDestroy(&src);
}

TEST(RotozoomTest, SmoothedTurnLeavesTheLastSourceRowAndColumnUnsampled) {
  Surface* src = nullptr;
  ASSERT_EQ(gfx_surfaceCreate(4, 4, SF_32bit, SU_Def, &src), 0);
  for (int32_t i = 0; i < 16; i++) src->pixels32[i] = rgb(255, 255, 255);
  // Output (x, y) reads source (4 - y, x): unsmoothed, rows 1-3 by 4 columns
  // land; smoothed, source column 3 (row 1) and row 3 (column 3) are dropped.
  for (int32_t smooth : {0, 1}) {
    SCOPED_TRACE(smooth);
    Surface* out = rotozoom(src, 90, 1, 1, smooth);
    ASSERT_NE(out, nullptr);
    int32_t opaque = 0;
    for (int32_t i = 0; i < out->width * out->height; i++) opaque += out->pixels32[i].a != 0;
    // Unsmoothed, 3 rows of 4 land, which is 12. Smoothing loses one more row and one more column,
    // leaving 2 rows of 3, which is 6.
    EXPECT_EQ(opaque, smooth ? 6 : 12);
    // Output (0, 1) reads source (3, 0), in the last source column, so it's drawn only without
    // smoothing.
    EXPECT_EQ(out->pixels32[1 * out->pitch + 0].a, smooth ? 0 : 255);
    gfx_surfaceDestroy(&out);
  }
  gfx_surfaceDestroy(&src);
}

TEST(RotozoomTest, SizeIsTheSizeRotozoomGives) {
  Surface* src = surface8(5, 3, std::vector<uint8_t>(15, 1));
  struct Case {
    double angle, zx, zy;
    int32_t w, h;  // 0: only compared with rotozoom
  } cases[] = {
      {0, 1, 1, 5, 3},        {0, -2, 0.5, 10, 2}, {0, 0, 0, 1, 1},   {0.0005, 1, 1, 5, 3},
      {90, 1, 1, 4, 4},       {45, 0, 0, 2, 2},    {0.002, 1, 1, 0, 0}, {33, 1.7, -0.4, 0, 0},
      {-200, 0.3, 2.5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.angle << " " << c.zx << " " << c.zy);
    // Starting from -1 makes an output that was never written show up, as no Surface has that
    // width or height.
    int32_t w = -1, h = -1;
    rotozoom_size(5, 3, c.angle, c.zx, c.zy, w, h);
    if (c.w) {
      EXPECT_EQ(w, c.w);
      EXPECT_EQ(h, c.h);
    }
    Surface* out = rotozoom(src, c.angle, c.zx, c.zy, 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->width, w);
    EXPECT_EQ(out->height, h);
    gfx_surfaceDestroy(&out);
  }
  gfx_surfaceDestroy(&src);
}

TEST(RotozoomTest, QuarterTurnsMovePixelsClockwise) {
  // 1 2 3
  // 4 5 6
  Surface* src = surface8(3, 2, {1, 2, 3, 4, 5, 6});
  // Turns count modulo 4: -1 gives the same picture as 3, and 5 the same as 1. After one turn the
  // left column, read from the bottom up (4, 1), is the top row.
  struct Case {
    int32_t turns;
    Rotated want;
  } cases[] = {
      {0, {3, 2, {1, 2, 3, 4, 5, 6}}},   {1, {2, 3, {4, 1, 5, 2, 6, 3}}},
      {2, {3, 2, {6, 5, 4, 3, 2, 1}}},   {3, {2, 3, {3, 6, 2, 5, 1, 4}}},
      {-1, {2, 3, {3, 6, 2, 5, 1, 4}}},  {5, {2, 3, {4, 1, 5, 2, 6, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.turns);
    Surface* out = rotateSurface90Degrees(src, c.turns);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->format, SF_8bit);
    EXPECT_EQ(out->width, c.want.w);
    EXPECT_EQ(out->height, c.want.h);
    EXPECT_EQ(pixels8(out), c.want.px);
    gfx_surfaceDestroy(&out);
  }
  gfx_surfaceDestroy(&src);

  // 32 bits, through a view whose pitch is wider than its rows.
  Surface* base = nullptr;
  ASSERT_EQ(gfx_surfaceCreate(4, 2, SF_32bit, SU_Def, &base), 0);
  for (int32_t i = 0; i < 8; i++) base->pixels32[i] = rgb(i, 0, 0, 255);
  Surface* view = nullptr;
  // The view covers columns 1 and 2 of a base 4 wide, so it holds reds 1 2 over 5 6. Code that
  // stepped by the view's width instead of its pitch would take 3 and 4 for the second row.
  ASSERT_EQ(gfx_surfaceCreateView(base, 1, 0, 2, 2, &view), 0);
  Surface* out = rotateSurface90Degrees(view, 1);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->format, SF_32bit);
  ASSERT_EQ(out->width, 2);
  ASSERT_EQ(out->height, 2);
  // View (x, y) holds red 4y + x + 1; (x, y) goes to (1 - y, x).
  EXPECT_EQ(out->pixels32[0].col, rgb(5, 0, 0, 255).col);
  EXPECT_EQ(out->pixels32[1].col, rgb(1, 0, 0, 255).col);
  EXPECT_EQ(out->pixels32[out->pitch].col, rgb(6, 0, 0, 255).col);
  EXPECT_EQ(out->pixels32[out->pitch + 1].col, rgb(2, 0, 0, 255).col);
  gfx_surfaceDestroy(&out);
  gfx_surfaceDestroy(&view);
  gfx_surfaceDestroy(&base);

  // Created only now, so the single report counted below comes from the null call.
  ReportCapture reports;
  EXPECT_EQ(rotateSurface90Degrees(nullptr, 1), nullptr);
  ASSERT_EQ(reports.reports().size(), 1u);
  EXPECT_EQ(reports.reports()[0].level, errShowBug);
  EXPECT_EQ(reports.reports()[0].message, "rotateSurface90Degrees: NULL source surface");
}

TEST(RotozoomTest, FrameRotozoomWrapsTheResultAndRefusesSurfaceFramesUnsmoothed) {
  Frame* fr = FRAME_NEW(4, 2);
  for (int32_t i = 0; i < 8; i++) fr->image[i] = (uint8_t)(i + 1);
  Frame* out = FRAME_ROTOZOOM(fr, nullptr, 0, -1, 1, 0);
  ASSERT_NE(out, nullptr);
  ASSERT_NE(out->surface, nullptr);
  EXPECT_EQ(out->w, 4);
  EXPECT_EQ(pixels8(out->surface), (std::vector<uint8_t>{4, 3, 2, 1, 8, 7, 6, 5}));
  // out is itself backed by a Surface, and such a Frame gets null when smoothing is off.
  EXPECT_EQ(FRAME_ROTOZOOM(out, nullptr, 10, 1, 1, 0), nullptr);
  FRAME_UNLOAD(&out);
  FRAME_UNLOAD(&fr);
}

}  // namespace
