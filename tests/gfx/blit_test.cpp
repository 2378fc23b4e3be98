#include "gfx/blit.h"

#include "support/enginetest.h"

#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "gfx/quantize.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

void install_master_palette() {
  masterpal_tree_rebuild(masterpal);
  clear_nearest_color_cache();
}

// A Frame whose rows are given as strings of digits (pixel values 0-9).
Frame* frame_from(const std::vector<std::string>& rows, bool withmask = false) {
  Frame* fr = FRAME_NEW((int)rows[0].size(), (int)rows.size(), 1, true, withmask);
  for (size_t y = 0; y < rows.size(); y++)
    for (size_t x = 0; x < rows[y].size(); x++) fr->image[y * fr->pitch + x] = rows[y][x] - '0';
  return fr;
}

std::vector<std::string> rows_of(const uint8_t* px, int w, int h, int pitch) {
  std::vector<std::string> out;
  for (int y = 0; y < h; y++) {
    std::string row;
    for (int x = 0; x < w; x++) row += px[y * pitch + x] < 10 ? char('0' + px[y * pitch + x]) : '*';
    out.push_back(row);
  }
  return out;
}

std::vector<std::string> rows_of(const Frame* fr) { return rows_of(fr->image, fr->w, fr->h, fr->pitch); }

}  // namespace

// ---------------------------------------------------------------------------
// blittwk

TEST(BlitTest, PlainDrawsCoverTheClippedRangeFromTheStartOffset) {
  Frame* spr = frame_from({"1203", "4056", "7809"});
  Palette16* pal = PALETTE16_NEW(10);
  for (int i = 0; i < 10; i++) pal->col[i] = (uint8_t)(i == 0 ? 0 : 9 - i);  // 1..9 -> 8..0
  struct Case {
    bool trans, use_pal;
    std::vector<std::string> expect;
  } cases[] = {
      // The sprite drawn at (-1, -1) onto 3x3: offset 1 + 1 * pitch, columns 0..2, rows 0..1.
      {false, false, {"056", "809", "555"}},
      {true, false, {"556", "859", "555"}},
      {false, true, {"043", "100", "555"}},
      {true, true, {"543", "150", "555"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "trans " << c.trans << " pal " << c.use_pal);
    Frame* dest = frame_from({"555", "555", "555"});
    blittwk(spr, dest, c.use_pal ? pal : nullptr, 1 + 1 * spr->pitch, 0, 0, 2, 1, c.trans,
            &default_drawoptions);
    EXPECT_EQ(rows_of(dest), c.expect);
    FRAME_UNLOAD(&dest);
  }
  PALETTE16_UNLOAD(&pal);
  FRAME_UNLOAD(&spr);
}

TEST(BlitTest, MaskDecidesTransparencyAndIsCopiedWithWriteMask) {
  Frame* spr = frame_from({"12", "34"}, true);
  spr->mask[0] = 1;  // only pixels 0 and 3 opaque
  spr->mask[3] = 7;
  Frame* dest = frame_from({"999", "999"}, true);
  memset(dest->mask, 5, 6);
  DrawOptions o;
  o.write_mask = 1;
  blittwk(spr, dest, nullptr, 0, 1, 0, 2, 1, true, &o);
  EXPECT_EQ(rows_of(dest), (std::vector<std::string>{"919", "994"}));
  EXPECT_EQ(rows_of(dest->mask, 3, 2, dest->pitch), (std::vector<std::string>{"510", "507"}));

  // Without a sprite mask, the sprite's pixels are copied as the mask.
  Frame* plain = frame_from({"02"});
  blittwk(plain, dest, nullptr, 0, 0, 0, 1, 0, false, &o);
  EXPECT_EQ(rows_of(dest->mask, 3, 2, dest->pitch)[0], "020");
  FRAME_UNLOAD(&plain);
  FRAME_UNLOAD(&spr);
  FRAME_UNLOAD(&dest);
}

TEST(BlitTest, RefusesMissingOptionsAnd32BitFrames) {
  Frame* spr = frame_from({"1"});
  Frame* dest = frame_from({"0"});
  Frame* fr32 = FRAME_NEW(1, 1, 1, false, false, true);
  ReportCapture cap;
  blittwk(spr, dest, nullptr, 0, 0, 0, 0, 0, false, nullptr);
  blittwk(spr, fr32, nullptr, 0, 0, 0, 0, 0, false, &default_drawoptions);
  blittwk(fr32, dest, nullptr, 0, 0, 0, 0, 0, false, &default_drawoptions);
  blittwkscaled(spr, dest, nullptr, 0, 0, 0, 0, 0, 0, false, nullptr);
  blittwkscaled(spr, fr32, nullptr, 0, 0, 0, 0, 0, 0, false, &default_drawoptions);
  std::vector<std::string> msgs;
  for (auto& r : cap.reports()) {
    EXPECT_EQ(r.level, errShowBug);
    msgs.push_back(r.message);
  }
  EXPECT_EQ(msgs, (std::vector<std::string>{"blittwk: opts not optional!", "blittwk[scaled]: 32bit sprite!",
                                            "blittwk[scaled]: 32bit sprite!",
                                            "blittwkscaled: opts not optional!",
                                            "blittwk[scaled]: 32bit sprite!"}));
  EXPECT_EQ(dest->image[0], 0);
  FRAME_UNLOAD(&fr32);
  FRAME_UNLOAD(&spr);
  FRAME_UNLOAD(&dest);
}

TEST(BlitTest, SurfaceBacked8BitFramesAreDrawnThroughTheirSurface) {
  Surface* s = nullptr;
  ASSERT_EQ(surfaceCreate_SW(2, 1, SF_8bit, SU_Def, &s), 0);
  s->pixels8[0] = 3;
  s->pixels8[1] = 4;
  Frame* spr = FRAME_WITH_SURFACE(s);
  surfaceDestroy_SW(&s);
  Frame* dest = frame_from({"00"});
  blittwk(spr, dest, nullptr, 0, 0, 0, 1, 0, false, &default_drawoptions);
  EXPECT_EQ(rows_of(dest)[0], "34");
  FRAME_UNLOAD(&spr);
  FRAME_UNLOAD(&dest);
}

TEST(BlitTest, HalfOpacityMixesMasterColoursAndNeverGivesIndexZero) {
  for (int i = 0; i < 256; i++) masterpal[i] = rgb(255, 255, 255);
  masterpal[0] = rgb(100, 50, 0);    // what the destination holds
  masterpal[1] = rgb(20, 40, 60);
  masterpal[2] = rgb(60, 45, 30);    // the even mix of 0 and 1
  install_master_palette();
  Frame* spr = frame_from({"11"});
  Frame* dest = frame_from({"00"});
  for (int algorithm : {0, 1, 2}) {
    SCOPED_TRACE(algorithm);
    blend_algorithm = algorithm;
    memset(dest->image, 0, 2);
    DrawOptions o = blend_opts(0.5f);
    blittwk(spr, dest, nullptr, 0, 0, 0, 1, 0, false, &o);
    EXPECT_EQ(rows_of(dest)[0], "22");
  }
  // A mix that equals colour 0 exactly still lands on another index.
  masterpal[1] = rgb(100, 50, 0);
  install_master_palette();
  blend_algorithm = 2;
  memset(dest->image, 0, 2);
  DrawOptions o = blend_opts(0.5f);
  blittwk(spr, dest, nullptr, 0, 0, 0, 1, 0, false, &o);
  EXPECT_EQ(rows_of(dest)[0], "11");
  FRAME_UNLOAD(&spr);
  FRAME_UNLOAD(&dest);
}

TEST(BlitTest, TinyOpacityDrawsNothingButStillCopiesTheMask) {
  Frame* spr = frame_from({"12"}, true);
  spr->mask[0] = 3;
  Frame* dest = frame_from({"00"}, true);
  DrawOptions o = blend_opts(1.0f / 512);
  o.write_mask = 1;
  blittwk(spr, dest, nullptr, 0, 0, 0, 1, 0, false, &o);
  EXPECT_EQ(rows_of(dest)[0], "00");
  EXPECT_EQ(dest->mask[0], 3);
  EXPECT_EQ(dest->mask[1], 0);
  FRAME_UNLOAD(&spr);
  FRAME_UNLOAD(&dest);
}

namespace {

// Dither tests' palette: black but for 10 = grey 80, 11 = grey `light` and
// the sprite colour 5 = grey 200.
void install_dither_palette(int light, int algorithm) {
  for (int i = 0; i < 256; i++) masterpal[i] = rgb(0, 0, 0);
  masterpal[10] = rgb(80, 80, 80);
  masterpal[11] = rgb(light, light, light);
  masterpal[5] = rgb(200, 200, 200);
  install_master_palette();
  blend_algorithm = algorithm;
}

// Row y of dest as letters: A for index 10, B for 11, 0 for 0, ? else.
std::string dither_row(const Frame* dest, int32_t y) {
  std::string got;
  for (int32_t x = 0; x < dest->w; x++) {
    const uint8_t v = dest->image[y * dest->pitch + x];
    got += v == 10 ? 'A' : v == 11 ? 'B' : v == 0 ? '0' : '?';
  }
  return got;
}

}  // namespace

TEST(BlitTest, DitherCarriesErrorOnPhaseZeroPixelsOnly) {
  // Only two greys besides black: 80 (index 10) and a lighter one (index 11).
  // The sprite colour 200 over black at half opacity mixes to 100, matched as
  // 80; the error (100 - 80) * k / 4 is carried to the next pixel.
  // Row 0 (even): phases 1 0 1 0, k = 2 ("Dither") or 1 ("Less dither").
  // Row 1 (odd) starts at phase 0 (the sprite pitch equals the width, so the
  // phase flips once more at the row's end); k = 3 where an odd number of
  // pixels follows, at x = 0 and x = 2.
  struct Case {
    int light;  // grey of index 11
    int algorithm;
    const char* row0;
    const char* row1;
  } cases[] = {
      // With 120, an error of 5 or more tips 100 over.
      {120, 0, "AABA", "ABAB"},
      {120, 1, "AABA", "ABAB"},
      {120, 2, "AAAA", "AAAA"},
      // With 140 it takes 15: only k = 3 does it.
      {140, 0, "AAAA", "ABAB"},
      {140, 1, "AAAA", "AAAA"},
  };
  Frame* spr = frame_from({"5555", "5555"});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "grey " << c.light << " algorithm " << c.algorithm);
    install_dither_palette(c.light, c.algorithm);
    Frame* dest = FRAME_NEW(4, 2, 1, true);
    DrawOptions o = blend_opts(0.5f);
    blittwk(spr, dest, nullptr, 0, 0, 0, 3, 1, false, &o);
    EXPECT_EQ(dither_row(dest, 0), c.row0);
    EXPECT_EQ(dither_row(dest, 1), c.row1);
    FRAME_UNLOAD(&dest);
  }
  FRAME_UNLOAD(&spr);
}

TEST(BlitTest, DitherPhaseFollowsTheSpritePitch) {
  // An 80/120 palette as above; the dither error at k = 2 is 10, which flips the
  // next pixel. A sprite pitch of 5 with 4 drawn columns (an odd gap) keeps the
  // phase running into row 1, so row 1 starts at phase 1.
  install_dither_palette(120, 0);
  Frame* spr = frame_from({"55555", "55555"});
  Frame* dest = FRAME_NEW(4, 3, 1, true);
  DrawOptions o = blend_opts(0.5f);
  // Destination rows 1..2: row 1 is odd, row 2 even.
  blittwk(spr, dest, nullptr, 0, 0, 1, 3, 2, false, &o);
  const std::string got[2] = {dither_row(dest, 1), dither_row(dest, 2)};
  // Row 1 (odd): phases 1 0 1 0 -> the phase-0 pixel at x=1 has 2 pixels after
  // it (even): k = 2, error 10 -> x=2 is B. x=3 is phase 0 again.
  EXPECT_EQ(got[0], "AABA");
  // Row 2 continues: phases 1 0 1 0 again (4 flips plus none for the odd gap).
  EXPECT_EQ(got[1], "AABA");
  FRAME_UNLOAD(&spr);
  FRAME_UNLOAD(&dest);
}

TEST(BlitTest, TransparentPixelsKeepTheCarriedError) {
  install_dither_palette(120, 0);
  // x=1 is phase 0 and passes its error; x=2 (phase 1) is transparent and
  // skipped; x=3 gets the carried error added to its mix and becomes B.
  Frame* spr = frame_from({"5505"});
  Frame* dest = FRAME_NEW(4, 1, 1, true);
  DrawOptions o = blend_opts(0.5f);
  blittwk(spr, dest, nullptr, 0, 0, 0, 3, 0, true, &o);
  EXPECT_EQ(dither_row(dest, 0), "AA0B");
  FRAME_UNLOAD(&spr);
  FRAME_UNLOAD(&dest);
}

TEST(BlitTest, AddAndMultiplyModesMixChannels) {
  for (int i = 0; i < 256; i++) masterpal[i] = rgb(i, i, i);
  install_master_palette();
  blend_algorithm = 2;
  Frame* spr = frame_from({"1"});
  spr->image[0] = 200;
  Frame* dest = frame_from({"0"});
  struct Case {
    int mode;
    float opacity;
    int expect;  // grey level of the mix, before matching
  } cases[] = {
      {1, 1.0f, 255},   // 100 + 200 capped
      {1, 0.5f, 200},   // 100 + 100
      {2, 1.0f, 78},    // 200 * 100 / 256 = 78.1
      {2, 0.5f, 89},    // (100*128 + (200*100*128 >> 8)) >> 8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.opacity);
    dest->image[0] = 100;
    DrawOptions o = blend_opts(c.opacity, c.mode);
    blittwk(spr, dest, nullptr, 0, 0, 0, 0, 0, false, &o);
    EXPECT_EQ(dest->image[0], nearcolor_cached(rgb(c.expect, c.expect, c.expect)));
  }
  FRAME_UNLOAD(&spr);
  FRAME_UNLOAD(&dest);
}

// ---------------------------------------------------------------------------
// Plain draws (FRAME_DRAW without palette, blending or mask copy), which reach
// the row loops without going through blittwk

namespace {

// What a plain draw must leave: each pixel of spr, placed at (x, y) plus its
// offset, inside both the clip and dest, unless trans and its mask byte (or
// value, without a mask) is 0. For a Frame drawn onto itself: rows in order,
// each copied whole (as memmove) without trans, pixel by pixel with it.
void naive_draw(const Frame* spr, int32_t x, int32_t y, bool trans, Frame* dest, ClipState clip) {
  for (int32_t j = 0; j < spr->h; j++) {
    const uint8_t* row = spr->image + j * spr->pitch;
    const std::vector<uint8_t> copied(row, row + spr->w);
    for (int32_t i = 0; i < spr->w; i++) {
      const int64_t dx = int64_t{x} + spr->offset.x + i, dy = int64_t{y} + spr->offset.y + j;
      if (dx < std::max(clip.left, 0) || dx > std::min(clip.right, dest->w - 1) ||
          dy < std::max(clip.top, 0) || dy > std::min(clip.bottom, dest->h - 1))
        continue;
      const uint8_t v = trans ? row[i] : copied[i];
      const uint8_t m = spr->mask ? spr->mask[j * spr->pitch + i] : v;
      if (!trans || m) dest->image[dy * dest->pitch + dx] = v;
    }
  }
}

std::vector<uint8_t> pixels_of(const Frame* fr) {
  std::vector<uint8_t> px;
  for (int32_t y = 0; y < fr->h; y++)
    px.insert(px.end(), fr->image + y * fr->pitch, fr->image + y * fr->pitch + fr->w);
  return px;
}

}  // namespace

TEST(BlitTest, PlainDrawsMatchTheGeneralPathAndANaiveDrawAcrossEveryEdge) {
  constexpr int32_t W = 40, H = 20;
  // Opacity 1 in Normal mode draws unblended, but by way of blittwk.
  DrawOptions general;
  general.blend = 1;
  struct Clip {
    int32_t left, top, right, bottom;
  } clips[] = {{0, 0, W - 1, H - 1}, {3, 2, 33, 16}};
  // Sprite sizes for rows of 1 to 32 pixels, longer rows, and rows as long as
  // the page's (drawn as one run when nothing is clipped off the sides).
  struct Size {
    int32_t w, h;
  } sizes[] = {{9, 6}, {1, 1}, {37, 3}, {W, 5}};
  for (const Size& sz : sizes)
    for (bool withmask : {false, true})
      for (const Clip& cl : clips)
        for (bool trans : {false, true}) {
          Frame* spr = FRAME_NEW(sz.w, sz.h, 1, false, withmask);
          spr->offset = {1, -1};
          for (int32_t i = 0; i < sz.w * sz.h; i++) {
            spr->image[i] = (uint8_t)(i % 3 == 0 ? 0 : 10 + i % 200);
            if (withmask) spr->mask[i] = (uint8_t)(i % 5 == 1 ? 0 : 1 + i % 7);
          }
          // Wholly outside, crossing, touching and inside each edge of the clip
          // and of the page; far-off positions must not wrap into range.
          const int32_t xs[] = {-2000000000, -sz.w - 4, -sz.w, -sz.w + 1, -2, -1, 0,
                                cl.left - sz.w + 2, cl.left, 7, cl.right - sz.w, cl.right - 1,
                                cl.right, W - 2, W - 1, W + 3, 49999};
          const int32_t ys[] = {-2000000000, -sz.h - 1, -sz.h + 1, -1, 0, 1,
                                cl.top - sz.h + 2, cl.top, 5, cl.bottom - sz.h + 2,
                                cl.bottom, cl.bottom + 1, H - 1, H + 2, 49999};
          for (int32_t x : xs)
            for (int32_t y : ys) {
              SCOPED_TRACE(testing::Message() << sz.w << "x" << sz.h << " mask " << withmask
                                              << " clip " << cl.left << " trans " << trans
                                              << " at " << x << "," << y);
              Frame* pages[3];
              for (Frame*& pg : pages) {
                pg = FRAME_NEW(W, H);
                for (int32_t i = 0; i < W * H; i++) pg->image[i] = (uint8_t)(1 + i % 250);
              }
              SETCLIP(cl.left, cl.top, cl.right, cl.bottom, pages[0]);
              FRAME_DRAW(spr, nullptr, x, y, trans, pages[0]);
              SETCLIP(cl.left, cl.top, cl.right, cl.bottom, pages[1]);
              FRAME_DRAW(spr, nullptr, x, y, trans, pages[1], general);
              SETCLIP(cl.left, cl.top, cl.right, cl.bottom, pages[2]);
              naive_draw(spr, x, y, trans, pages[2], GET_CLIPRECT(pages[2]));
              EXPECT_EQ(pixels_of(pages[0]), pixels_of(pages[2]));
              EXPECT_EQ(pixels_of(pages[1]), pixels_of(pages[2]));
              for (Frame*& pg : pages) FRAME_UNLOAD(&pg);
            }
          FRAME_UNLOAD(&spr);
        }
}

TEST(BlitTest, PlainDrawOfAFrameOntoItselfGoesInRowOrder) {
  // A view drawn onto its own base one pixel to the right or left, in the same
  // rows or one row down, against a naive draw.
  struct Case {
    int32_t dx, dy;
  } cases[] = {{1, 0}, {-1, 0}, {1, 1}, {0, -1}};
  for (const Case& c : cases)
    for (bool trans : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " trans " << trans);
      Frame* pages[2];
      for (Frame*& pg : pages) {
        pg = FRAME_NEW(24, 12);
        for (int32_t i = 0; i < 24 * 12; i++) pg->image[i] = (uint8_t)(i % 4 == 0 ? 0 : i);
      }
      Frame* view = FRAME_NEW_VIEW(pages[0], 2, 2, 20, 8);
      FRAME_DRAW(view, nullptr, 2 + c.dx, 2 + c.dy, trans, pages[0]);
      Frame* same = FRAME_NEW_VIEW(pages[1], 2, 2, 20, 8);
      naive_draw(same, 2 + c.dx, 2 + c.dy, trans, pages[1], GET_CLIPRECT(pages[1]));
      EXPECT_EQ(pixels_of(pages[0]), pixels_of(pages[1]));
      FRAME_UNLOAD(&view);
      FRAME_UNLOAD(&same);
      for (Frame*& pg : pages) FRAME_UNLOAD(&pg);
    }
}

// ---------------------------------------------------------------------------
// blittwkscaled

TEST(BlitTest, ScaledDrawsAlignedBlocks) {
  Frame* spr = frame_from({"12", "30"}, true);
  memcpy(spr->mask, "\1\1\1\0", 4);
  Frame* dest = FRAME_NEW(7, 7, 1, true, true);
  memset(dest->image, 9, 49);
  DrawOptions o(3);
  o.write_mask = 1;
  // Placed at (1, 0) (blocks at columns 1, 4 and rows 0, 3); drawn over
  // columns 2..6 and rows 1..5.
  blittwkscaled(spr, dest, nullptr, 1, 0, 2, 1, 6, 5, true, &o);
  EXPECT_EQ(rows_of(dest), (std::vector<std::string>{
                               "9999999",
                               "9911222",
                               "9911222",
                               "9933999",
                               "9933999",
                               "9933999",
                               "9999999",
                           }));
  // The mask is written over the whole range, transparent pixels included.
  EXPECT_EQ(rows_of(dest->mask, 7, 7, dest->pitch)[1], "0011111");
  EXPECT_EQ(rows_of(dest->mask, 7, 7, dest->pitch)[3], "0011000");
  EXPECT_EQ(rows_of(dest->mask, 7, 7, dest->pitch)[6], "0000000");

  // Through a Palette16, without trans; an empty range draws nothing.
  Palette16* pal = PALETTE16_NEW(4);
  pal->col[0] = 5;
  pal->col[3] = 8;
  DrawOptions plain(2);
  blittwkscaled(spr, dest, pal, 0, 0, 0, 2, 1, 3, false, &plain);
  EXPECT_EQ(rows_of(dest)[2].substr(0, 2), "88");
  EXPECT_EQ(rows_of(dest)[3].substr(0, 2), "88");
  blittwkscaled(spr, dest, pal, 0, 0, 3, 0, 2, 6, false, &plain);
  EXPECT_EQ(rows_of(dest)[0], "9999999");
  PALETTE16_UNLOAD(&pal);
  FRAME_UNLOAD(&spr);
  FRAME_UNLOAD(&dest);
}

// ---------------------------------------------------------------------------
// Smooth zoom

namespace {

std::vector<uint8_t> zoom8(const std::vector<uint8_t>& src, int w, int h, int zoom, int smooth) {
  std::vector<uint8_t> out((size_t)w * zoom * h * zoom, 0xEE);
  smoothzoom_8(src.data(), out.data(), w, h, w * zoom, zoom, smooth, nullptr);
  return out;
}

std::vector<RGBcolor> zoom32(const std::vector<RGBcolor>& src, int w, int h, int zoom, int smooth) {
  std::vector<RGBcolor> out((size_t)w * zoom * h * zoom);
  smoothzoom_32(src.data(), out.data(), w, h, w * zoom, zoom, smooth, nullptr);
  return out;
}

std::vector<RGBcolor> grey32(const std::vector<uint8_t>& px) {
  std::vector<RGBcolor> out;
  for (uint8_t v : px) out.push_back(rgb(v, v, v));
  return out;
}

bool same32(const std::vector<RGBcolor>& a, const std::vector<RGBcolor>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (a[i].col != b[i].col) return false;
  return true;
}

// Rows of a zoomed 8-bit image as digit strings.
std::vector<std::string> zrows(const std::vector<uint8_t>& px, int w) {
  return rows_of(px.data(), w, (int)(px.size() / w), w);
}

// Random-ish 8-bit test image with few distinct values, so diagonals match.
std::vector<uint8_t> pattern(int w, int h) {
  std::vector<uint8_t> px;
  uint32_t s = 12345;
  for (int i = 0; i < w * h; i++) {
    s = s * 1103515245 + 12345;
    px.push_back((uint8_t)((s >> 16) % 3));
  }
  return px;
}

}  // namespace

TEST(BlitTest, SmoothZoomByTwoFillsDiagonals) {
  // UR == LL wins first.
  EXPECT_EQ(zrows(zoom8({1, 2, 2, 1}, 2, 2, 2, 1), 4),
            (std::vector<std::string>{"1122", "1222", "2211", "2211"}));
  // UL == LR when the other diagonal differs.
  EXPECT_EQ(zrows(zoom8({1, 2, 3, 1}, 2, 2, 2, 1), 4),
            (std::vector<std::string>{"1122", "1112", "3311", "3311"}));
  // Without smoothing: plain blocks.
  EXPECT_EQ(zrows(zoom8({1, 2, 3, 1}, 2, 2, 2, 0), 4),
            (std::vector<std::string>{"1122", "1122", "3311", "3311"}));
  // Zoom 1 copies rows into the destination pitch.
  std::vector<uint8_t> out(6, 7);
  const uint8_t src[4] = {1, 2, 3, 4};
  smoothzoom_8(src, out.data(), 2, 2, 3, 1, 1, nullptr);
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 7, 3, 4, 7}));
}

TEST(BlitTest, SmoothZoomKernelsAgreeWhereTheirRowsAgree) {
  const std::vector<uint8_t> src = pattern(5, 4);
  RGBcolor palette[256];
  for (int i = 0; i < 256; i++) palette[i] = rgb(i, i, i, 255);
  for (int zoom : {2, 3}) {
    SCOPED_TRACE(zoom);
    const std::vector<uint8_t> z8 = zoom8(src, 5, 4, zoom, 1);
    std::vector<RGBcolor> z8to32((size_t)5 * zoom * 4 * zoom);
    smoothzoom_8_to_32(src.data(), z8to32.data(), 5, 4, 5 * zoom, zoom, 1, palette);
    EXPECT_TRUE(same32(grey32(z8), z8to32));
    EXPECT_TRUE(same32(z8to32, zoom32(grey32(src), 5, 4, zoom, 1)));
  }
}

TEST(BlitTest, ZoomFiveSmoothsEveryRowIn32BitButOnlyBlockEndsIn8Bit) {
  const std::vector<uint8_t> src = pattern(4, 4);
  const std::vector<uint8_t> plain = zoom8(src, 4, 4, 5, 0);
  const std::vector<uint8_t> z8 = zoom8(src, 4, 4, 5, 1);
  const std::vector<RGBcolor> z32 = zoom32(grey32(src), 4, 4, 5, 1);
  const int W = 20;
  bool changed_other_rows_32 = false;
  for (int y = 0; y < 20; y++) {
    for (int x = 0; x < W; x++) {
      const size_t i = (size_t)y * W + x;
      const bool smoothed_row = y == 4 || y == 9 || y == 14;
      if (!smoothed_row) {
        EXPECT_EQ(z8[i], plain[i]) << "8-bit row " << y << " col " << x;
      }
      if (!smoothed_row && z32[i].r != plain[i]) changed_other_rows_32 = true;
    }
  }
  EXPECT_TRUE(changed_other_rows_32);
  EXPECT_NE(z8, plain);  // rows 4, 9 and 14 did get smoothed
}

TEST(BlitTest, MultiPassZoomsEqualTheirPasses) {
  const std::vector<uint8_t> src = pattern(3, 3);
  // Zoom 4, smoothed: 2 then 2, both smoothed.
  const std::vector<RGBcolor> s32 = grey32(src);
  EXPECT_TRUE(same32(zoom32(s32, 3, 3, 4, 1), zoom32(zoom32(s32, 3, 3, 2, 1), 6, 6, 2, 1)));
  EXPECT_EQ(zoom8(src, 3, 3, 4, 1), zoom8(zoom8(src, 3, 3, 2, 1), 6, 6, 2, 1));
  // Zoom 4 without smoothing: plain 4x4 blocks.
  const std::vector<uint8_t> z4 = zoom8(src, 3, 3, 4, 0);
  for (int y = 0; y < 12; y++)
    for (int x = 0; x < 12; x++) ASSERT_EQ(z4[y * 12 + x], src[(y / 4) * 3 + x / 4]);
  // 6 = 3 then 2; 9 = 3 then 3; 8 = 2, 2, 2; 12 = 2, 3, 2; 16 = 2, 2, then 4 unsmoothed.
  EXPECT_EQ(zoom8(src, 3, 3, 6, 1), zoom8(zoom8(src, 3, 3, 3, 1), 9, 9, 2, 1));
  EXPECT_EQ(zoom8(src, 3, 3, 9, 1), zoom8(zoom8(src, 3, 3, 3, 1), 9, 9, 3, 1));
  EXPECT_EQ(zoom8(src, 3, 3, 8, 1), zoom8(zoom8(zoom8(src, 3, 3, 2, 1), 6, 6, 2, 1), 12, 12, 2, 1));
  EXPECT_EQ(zoom8(src, 3, 3, 12, 1), zoom8(zoom8(zoom8(src, 3, 3, 2, 1), 6, 6, 3, 1), 18, 18, 2, 1));
  EXPECT_EQ(zoom8(src, 3, 3, 16, 1), zoom8(zoom8(zoom8(src, 3, 3, 2, 1), 6, 6, 2, 1), 12, 12, 4, 0));
  EXPECT_TRUE(same32(zoom32(s32, 3, 3, 16, 1),
                     zoom32(zoom32(zoom32(s32, 3, 3, 2, 1), 6, 6, 2, 1), 12, 12, 4, 0)));

  // 8 to 32 bits: 8-bit passes, then the 8-to-32 kernel.
  RGBcolor palette[256];
  for (int i = 0; i < 256; i++) palette[i] = rgb(i * 3, 0, 255 - i, 255);
  std::vector<RGBcolor> direct(24 * 24), via(24 * 24);
  smoothzoom_8_to_32(src.data(), direct.data(), 3, 3, 24, 8, 1, palette);
  const std::vector<uint8_t> z4s = zoom8(zoom8(src, 3, 3, 2, 1), 6, 6, 2, 1);
  smoothzoom_8_to_32(z4s.data(), via.data(), 12, 12, 24, 2, 1, palette);
  EXPECT_TRUE(same32(direct, via));
}

TEST(BlitTest, MultismoothblitDeclinesWhatItDoesNotCompose) {
  const std::vector<uint8_t> src = pattern(2, 2);
  std::vector<uint8_t> out(32 * 32);
  int32_t on = 1, off = 0;
  EXPECT_EQ(multismoothblit(8, 8, src.data(), out.data(), 2, 2, 10, 3, &on, nullptr), 0);
  EXPECT_EQ(multismoothblit(8, 8, src.data(), out.data(), 2, 2, 10, 5, &on, nullptr), 0);
  EXPECT_EQ(multismoothblit(8, 8, src.data(), out.data(), 2, 2, 8, 4, &off, nullptr), 0);
  EXPECT_EQ(multismoothblit(8, 8, src.data(), out.data(), 2, 2, 8, 4, &on, nullptr), 1);
}

TEST(BlitDeathTest, MultismoothblitStopsOnImpossibleDepths) {
  const std::vector<uint8_t> src(4);
  std::vector<uint8_t> out(64 * 4);
  int32_t on = 1;
  EXPECT_DEATH(multismoothblit(32, 8, src.data(), out.data(), 2, 2, 8, 4, &on, nullptr), "");
}

// Transparent draws through a Palette16 take a table loop for colours 0..15;
// whatever the widths, masks and values (blocks holding colours above 15 go
// pixel by pixel), every pixel must be map[s] where the sprite is opaque.
TEST(BlitTest, PaletteDrawsMapEveryPixelAsAPerPixelLookupWould) {
  Palette16* pal = PALETTE16_NEW(256);
  for (int i = 0; i < 256; i++) pal->col[i] = (uint8_t)(200 - i);
  struct Case {
    const char* name;
    int32_t w, h;
    bool withmask;
    int32_t modulo;  // pixel values 0..modulo-1
  } cases[] = {
      {"short rows, 4-bit", 20, 7, false, 16},   {"long rows, 4-bit", 77, 5, false, 16},
      {"masked, 4-bit", 70, 4, true, 16},        {"some 8-bit values", 99, 6, false, 40},
      {"masked, 8-bit", 65, 3, true, 256},       {"one pixel", 1, 1, false, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame* spr = FRAME_NEW(c.w, c.h, 1, false, c.withmask);
    for (int32_t i = 0; i < c.w * c.h; i++) {
      // Most blocks stay below 16 even with a larger modulo.
      spr->image[i] = (uint8_t)(i % 3 == 0 ? 0 : (i * 7 % 50 == 0 ? i % c.modulo : i % 16));
      if (c.withmask) spr->mask[i] = (uint8_t)(i % 5 == 1 ? 0 : 1);
    }
    const int32_t W = c.w + 6, H = c.h + 4;
    Frame* page = FRAME_NEW(W, H);
    for (int32_t i = 0; i < W * H; i++) page->image[i] = (uint8_t)(1 + i % 250);
    std::vector<uint8_t> want = pixels_of(page);
    for (int32_t y = 0; y < c.h; y++)
      for (int32_t x = 0; x < c.w; x++) {
        const uint8_t v = spr->image[y * spr->pitch + x];
        const uint8_t m = c.withmask ? spr->mask[y * spr->pitch + x] : v;
        if (m) want[(y + 2) * W + x + 3] = pal->col[v];
      }
    FRAME_DRAW(spr, pal, 3, 2, true, page);
    EXPECT_EQ(pixels_of(page), want);
    FRAME_UNLOAD(&spr);
    FRAME_UNLOAD(&page);
  }
  PALETTE16_UNLOAD(&pal);
}
