/*
 * Exercises the software Surface code: creation, views, reference counts, fills, copies between 8
 * and 32 bits, the nearest-colour cache, scaling and the conversions between Frames and Surfaces.
 * The tests share process-wide state, namely the count of live Surfaces, the master palette with
 * its search tree, and the nearest-colour cache. Tests that depend on palette colours therefore
 * install their own first, and many tests end by checking that the live count is back at 0.
 * ReportCapture and LogWatch collect messages while they are in scope, so where one is declared
 * decides which calls it covers. Expected pixel values are worked out by hand with the integer
 * rounding of the code.
 */
#include "gfx/surface.h"

#include "support/enginetest.h"

#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "gfx/quantize.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Installs a master palette: entry 0 black, entry i a grey of i, then the listed
// colours from index 1 on.
void set_master_palette(const std::vector<RGBcolor>& colours = {}) {
  // The greys cover all 256 entries first and the listed colours then overwrite entries from 1 on,
  // so at most 255 colours fit and entry 0 stays black.
  for (int i = 0; i < 256; i++) masterpal[i] = rgb(i, i, i);
  for (size_t i = 0; i < colours.size(); i++) masterpal[1 + i] = colours[i];
  // Nearest-colour answers depend on both the tree and the cache. Rebuilding the tree alone would
  // leave answers from the previous palette in the cache.
  masterpal_tree_rebuild(masterpal);
  clear_nearest_color_cache();
}

// The caller owns the one reference returned and has to destroy it. A failed creation is only
// recorded by EXPECT_EQ, so the pointer may still be null afterwards.
Surface* make_surface(int w, int h, SurfaceFormat fmt) {
  Surface* s = nullptr;
  EXPECT_EQ(surfaceCreate_SW(w, h, fmt, SU_Def, &s), 0);
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation, views and the registry

TEST(SurfaceTest, CreateGivesZeroedRegisteredSurfaceAndDestroyFreesIt) {
  // The count is shared by the whole process, so a Surface leaked by a test that ran earlier would
  // show up here.
  ASSERT_EQ(live_surface_count(), 0);
  Surface* s8 = make_surface(5, 3, SF_8bit);
  Surface* s32 = make_surface(4, 2, SF_32bit);
  ASSERT_TRUE(s8 && s32);
  EXPECT_EQ(live_surface_count(), 2);
  // The pitch equals the width, so a new Surface has no gaps between rows and can be walked with a
  // single index, as many tests here do.
  EXPECT_EQ(s8->pitch, 5);
  EXPECT_EQ(s8->refcount, 1);
  EXPECT_FALSE(s8->isview);
  EXPECT_EQ(s8->mask, nullptr);
  EXPECT_EQ(s32->usage, SU_Def);
  for (int i = 0; i < 15; i++) EXPECT_EQ(s8->pixels8[i], 0);
  for (int i = 0; i < 8; i++) EXPECT_EQ(s32->pixels32[i].col, 0u);  // transparent black

  // Taking a reference hands back the same pointer and raises the count to 2. Destroying through
  // extra clears only that variable and lowers the count to 1, so s8 stays usable and registered.
  EXPECT_EQ(surfaceReference_SW(s8), s8);
  Surface* extra = s8;
  EXPECT_EQ(surfaceDestroy_SW(&extra), 0);
  EXPECT_EQ(extra, nullptr);
  EXPECT_EQ(s8->refcount, 1);
  EXPECT_EQ(live_surface_count(), 2);
  EXPECT_EQ(surfaceDestroy_SW(&s8), 0);
  EXPECT_EQ(surfaceDestroy_SW(&s32), 0);
  EXPECT_EQ(s8, nullptr);
  EXPECT_EQ(live_surface_count(), 0);
  EXPECT_EQ(surfaceDestroy_SW(&s8), 0);  // a null variable is done
  EXPECT_EQ(surfaceReference_SW(nullptr), nullptr);
}

TEST(SurfaceTest, CreateRefusesBadSizesWithoutAllocating) {
  // The cap is one byte count for both formats: 532676608 pixels * 4 bytes = 2130706432, so an
  // 8-bit Surface is refused from 2130706433 pixels on. The products have to be formed in more
  // than 32 bits, or 65536 * 65536 would pass as 0.
  struct Case {
    int32_t w, h;
    SurfaceFormat fmt;
  } cases[] = {
      {-1, 10, SF_8bit},
      {10, -1, SF_32bit},
      {532676609, 1, SF_32bit},            // one pixel over the cap
      {23081, 23081, SF_32bit},            // 532,732,561 pixels
      {2130706433, 1, SF_8bit},            // 8-bit cap is the same byte count
      {65536, 65536, SF_8bit},             // 2^32 wraps to 0 in 32 bits
      {INT32_MAX, INT32_MAX, SF_32bit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "*" << c.h << " fmt " << c.fmt);
    ReportCapture cap;
    // A non-null start value proves that the failing call itself writes null to the out variable.
    Surface* s = (Surface*)0x1;
    EXPECT_EQ(surfaceCreate_SW(c.w, c.h, c.fmt, SU_Def, &s), -1);
    EXPECT_EQ(s, nullptr);
    ASSERT_EQ(cap.reports().size(), 1u);
    EXPECT_EQ(cap.reports()[0].level, errShowBug);
    EXPECT_EQ(cap.reports()[0].message,
              "surfaceCreate_SW: bad size " + std::to_string(c.w) + "*" + std::to_string(c.h));
  }
  EXPECT_EQ(live_surface_count(), 0);
  // Zero-sized Surfaces are fine.
  Surface* empty = make_surface(0, 7, SF_32bit);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->width, 0);
  surfaceDestroy_SW(&empty);
}

TEST(SurfaceTest, NullPointerArgumentsAreReported) {
  ReportCapture cap;
  Surface* base = make_surface(2, 2, SF_8bit);
  Frame* fr = FRAME_NEW(2, 2);
  EXPECT_EQ(surfaceCreate_SW(1, 1, SF_8bit, SU_Def, nullptr), -1);
  EXPECT_EQ(surfaceCreateView_SW(base, 0, 0, 1, 1, nullptr), -1);
  // This refusal is reported under the name surfaceCreateView_SW, which is why that message is
  // expected twice below.
  EXPECT_EQ(surfaceCreateFrameView_SW(fr, nullptr), -1);
  // The pixel pointer is null as well, but only the out pointer is reported.
  EXPECT_EQ(surfaceCreatePixelsView(nullptr, 1, 1, 1, SF_8bit, nullptr), -1);
  EXPECT_EQ(surfaceDestroy_SW(nullptr), -1);
  std::vector<std::string> msgs;
  for (auto& r : cap.reports()) {
    EXPECT_EQ(r.level, errShowBug);
    msgs.push_back(r.message);
  }
  // The messages are compared in call order, so the list has to follow the five calls above.
  EXPECT_EQ(msgs, (std::vector<std::string>{"surfaceCreate_SW: NULL out ptr",
                                            "surfaceCreateView_SW: NULL out ptr",
                                            "surfaceCreateView_SW: NULL out ptr",
                                            "surfaceCreatePixelsView: NULL out ptr",
                                            "surfaceDestroy_SW: NULL in ptr"}));
  cap.clear();
  // Unlike the null out pointers above, these calls fail with -1 and report nothing.
  EXPECT_EQ(surfaceFill_SW(1, nullptr, nullptr), -1);
  EXPECT_EQ(surfaceFillAlpha_SW(1, 0.5, nullptr, nullptr), -1);
  EXPECT_EQ(surfaceFillAlpha_SW(1, 0.5, nullptr, base), -1);  // 8-bit
  EXPECT_EQ(paletteCreate_SW(nullptr), -1);
  EXPECT_TRUE(cap.empty());
  surfaceDestroy_SW(&base);
  FRAME_UNLOAD(&fr);
}

TEST(SurfaceTest, ViewsAreClampedIntoTheirBase) {
  Surface* base = make_surface(10, 8, SF_32bit);
  // A negative corner is cut off the size: x = -3 with w = 5 leaves 2 columns starting at 0. Past
  // the far edge the rest is cut: x = 7 in a base 10 wide leaves 3. The INT32_MIN row would
  // overflow if x and w were added in 32 bits.
  struct Case {
    int32_t x, y, w, h;
    int32_t ew, eh;
    int64_t offset;  // pixels from base's first pixel (non-empty views)
  } cases[] = {
      {2, 3, 4, 2, 4, 2, 3 * 10 + 2},
      {-3, -2, 5, 5, 2, 3, 0},     // w and h lose what lies left of and above 0
      {7, 6, 10, 10, 3, 2, 6 * 10 + 7},
      {10, 0, 5, 5, 0, 5, -1},      // x beyond the base: width 0
      {0, 20, 5, 5, 5, 0, -1},
      {-20, 0, 5, 5, 0, 5, -1},
      {INT32_MIN, INT32_MIN, INT32_MIN, 3, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    Surface* v = nullptr;
    ASSERT_EQ(surfaceCreateView_SW(base, c.x, c.y, c.w, c.h, &v), 0);
    EXPECT_EQ(v->width, c.ew);
    EXPECT_EQ(v->height, c.eh);
    // A view keeps the pitch of its base, since its rows lie inside the base's rows.
    EXPECT_EQ(v->pitch, 10);
    EXPECT_TRUE(v->isview);
    EXPECT_EQ(v->base_surf, base);
    if (c.offset >= 0) {
      EXPECT_EQ(v->pixels32 - base->pixels32, c.offset);
    }
    // Filling an empty view changes nothing.
    EXPECT_EQ(surfaceFill_SW(0xFFFFFFFF, nullptr, v), 0);
    surfaceDestroy_SW(&v);
  }
  int filled = 0;
  // The three non-empty views don't overlap, so the filled pixels must add up to their areas, 8 +
  // 6 + 6 = 20. A larger number would mean that a fill ran outside its view.
  for (int i = 0; i < 80; i++) filled += base->pixels32[i].col != 0;
  EXPECT_EQ(filled, 4 * 2 + 2 * 3 + 3 * 2);
  // Every destroyed view has given back the reference it held on the base.
  EXPECT_EQ(base->refcount, 1);
  surfaceDestroy_SW(&base);
  EXPECT_EQ(live_surface_count(), 0);
}

TEST(SurfaceTest, ViewKeepsItsBaseAliveUntilTheViewGoes) {
  Surface* base = make_surface(4, 4, SF_8bit);
  base->mask = (uint8_t*)calloc(16, 1);  // owned masks are freed with the Surface
  Surface* view = nullptr;
  Surface* view2 = nullptr;
  ASSERT_EQ(surfaceCreateView_SW(base, 1, 1, 2, 2, &view), 0);
  ASSERT_EQ(surfaceCreateView_SW(view, 1, 0, 5, 5, &view2), 0);  // view of a view
  // The view starts at (1, 1) in a base with pitch 4, so pixels and mask are offset by 1 * 4 + 1 =
  // 5. The second view adds one more column, which gives 6, and only 2 - 1 = 1 column is left for
  // its width.
  EXPECT_EQ(view->mask, base->mask + 5);
  EXPECT_EQ(view2->pixels8, base->pixels8 + 6);
  EXPECT_EQ(view2->width, 1);
  EXPECT_EQ(view2->usage, SU_Def);
  // Each view holds its direct parent only: view holds base, and view2 holds view. Together with
  // the test's own references that makes 2 for both.
  EXPECT_EQ(base->refcount, 2);
  EXPECT_EQ(view->refcount, 2);
  EXPECT_EQ(live_surface_count(), 3);

  Surface* owner = base;
  surfaceDestroy_SW(&owner);  // the owner lets go; the view still holds it
  EXPECT_EQ(live_surface_count(), 3);
  EXPECT_EQ(base->refcount, 1);
  // Raises view2 to 2, so that the destroy below lowers it to 1 and must leave the parent's count
  // alone. A parent is let go only with the last reference to its view.
  surfaceReference_SW(view2);
  Surface* v2 = view2;
  surfaceDestroy_SW(&v2);  // not the last reference: nothing released
  EXPECT_EQ(view->refcount, 2);
  // The base's pixels can still be written through the view, although the owner's reference is
  // gone.
  view2->pixels8[0] = 9;
  EXPECT_EQ(base->pixels8[6], 9);
  // Drops the test's reference, but view2 still holds view, and view holds base, so all three stay
  // registered.
  surfaceDestroy_SW(&view);
  EXPECT_EQ(live_surface_count(), 3);
  // The last release runs up the chain: view2 frees view, which in turn frees base.
  surfaceDestroy_SW(&view2);
  EXPECT_EQ(live_surface_count(), 0);
}

TEST(SurfaceTest, PixelsViewAndFrameViews) {
  uint32_t pixels[6] = {1, 2, 3, 4, 5, 6};
  Surface* pv = nullptr;
  // The arguments after the pixels are width 2, height 2 and pitch 3, so pixel (1, 1) is element 1
  // * 3 + 1 = 4, which holds 5. The array lives on the stack, so destroying the view must not free
  // it.
  ASSERT_EQ(surfaceCreatePixelsView(pixels, 2, 2, 3, SF_32bit, &pv), 0);
  EXPECT_TRUE(pv->isview);
  EXPECT_EQ(pv->usage, SU_Def);
  EXPECT_EQ(pv->pixels32[1 * 3 + 1].col, 5u);
  EXPECT_EQ(live_surface_count(), 1);
  surfaceDestroy_SW(&pv);  // the caller keeps its pixels
  EXPECT_EQ(pixels[4], 5u);

  // A plain Frame: unregistered 8-bit view holding a Frame reference.
  Frame* fr = FRAME_NEW(3, 2, 1, true, true);
  Surface* fv = nullptr;
  ASSERT_EQ(surfaceCreateFrameView_SW(fr, &fv), 0);
  // The reference keeps the Frame's image in place for as long as the view points into it.
  // Destroying the view gives it back.
  EXPECT_EQ(fr->refcount, 2);
  EXPECT_EQ(fv->pixels8, fr->image);
  EXPECT_EQ(fv->mask, fr->mask);
  EXPECT_EQ(fv->usage, 0);
  EXPECT_EQ(fv->base_frame, fr);
  EXPECT_EQ(live_surface_count(), 0);
  surfaceDestroy_SW(&fv);
  EXPECT_EQ(fr->refcount, 1);
  FRAME_UNLOAD(&fr);

  // A Surface-backed Frame: a registered view of its Surface.
  Frame* fr32 = FRAME_NEW(4, 3, 1, false, false, true);
  ASSERT_TRUE(fr32 && fr32->surface);
  ASSERT_EQ(surfaceCreateFrameView_SW(fr32, &fv), 0);
  // Here the reference goes to the Frame's Surface, not to the Frame. The two live Surfaces are
  // that one and the view.
  EXPECT_EQ(fv->base_surf, fr32->surface);
  EXPECT_EQ(fr32->surface->refcount, 2);
  EXPECT_EQ(fv->format, SF_32bit);
  EXPECT_EQ(fv->width, 4);
  EXPECT_EQ(live_surface_count(), 2);
  surfaceDestroy_SW(&fv);
  EXPECT_EQ(fr32->surface->refcount, 1);
  FRAME_UNLOAD(&fr32);
  EXPECT_EQ(live_surface_count(), 0);
}

TEST(SurfaceTest, DumpListsRegisteredSurfaces) {
  Surface* a = make_surface(3, 2, SF_32bit);
  Surface* v = nullptr;
  surfaceCreateView_SW(a, 1, 0, 9, 9, &v);
  ReportCapture cap;
  EXPECT_EQ(dump_live_surfaces(), 2);
  // One heading and one line for each Surface. The view was created second and its line comes
  // last, at index 2.
  ASSERT_EQ(cap.reports().size(), 3u);
  EXPECT_EQ(cap.reports()[0].message, "2 Surfaces:");
  EXPECT_EQ(cap.reports()[0].level, errInfo);
  char line[200];
  // The requested 9 x 9 from (1, 0) is clamped to the 3 x 2 base, which leaves 3 - 1 = 2 columns
  // and 2 rows.
  snprintf(line, sizeof line, "%p 2*2 refc=1 view=1 32bit=1 base_surf=%p base_frame=%p", (void*)v,
           (void*)a, (void*)nullptr);
  EXPECT_EQ(cap.reports()[2].message, line);
  surfaceDestroy_SW(&v);
  surfaceDestroy_SW(&a);
}

TEST(SurfaceTest, PalettesAreCreatedCopiedAndDestroyed) {
  RGBPalette* p = nullptr;
  ASSERT_EQ(paletteCreate_SW(&p), 0);
  EXPECT_EQ(p->col[17].col, 0u);
  EXPECT_EQ(live_palette_count(), 1);
  RGBcolor cols[256];
  // Alpha goes in as 0 and is expected back as 255, so paletteFromRGB_SW makes every entry opaque
  // whatever the input says. Entry 200 is (200, 55, 100).
  for (int i = 0; i < 256; i++) cols[i] = rgb(i, 255 - i, i / 2, 0);
  RGBPalette* q = nullptr;
  ASSERT_EQ(paletteFromRGB_SW(cols, &q), 0);
  // Only p counts as live, since paletteCreate_SW registers its palette and paletteFromRGB_SW
  // doesn't. Both are destroyed the same way.
  EXPECT_EQ(live_palette_count(), 1);  // not registered
  EXPECT_EQ(q->col[200].col, rgb(200, 55, 100, 255).col);
  EXPECT_EQ(paletteDestroy_SW(&p), 0);
  EXPECT_EQ(paletteDestroy_SW(&q), 0);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(q, nullptr);
  EXPECT_EQ(live_palette_count(), 0);
  EXPECT_EQ(paletteDestroy_SW(&q), 0);
}

// ---------------------------------------------------------------------------
// Fills

TEST(SurfaceTest, FillClampsTheRectangle) {
  Surface* s8 = make_surface(5, 4, SF_8bit);
  // The fields are left, top, right and bottom, with right and bottom included. Clamped to 5 x 4
  // this covers columns 0 to 2 and rows 1 to 3.
  SurfaceRect r{-2, 1, 2, 99};
  EXPECT_EQ(surfaceFill_SW(0x1234, &r, s8), 0);  // low byte only
  const char* expect8 =
      "....."
      "444.."
      "444.."
      "444..";
  for (int i = 0; i < 20; i++)
    EXPECT_EQ(s8->pixels8[i], expect8[i] == '4' ? 0x34 : 0) << "pixel " << i;
  // right < left becomes one column at left
  SurfaceRect inv{4, 0, 1, 0};
  surfaceFill_SW(7, &inv, s8);
  EXPECT_EQ(s8->pixels8[4], 7);
  EXPECT_EQ(s8->pixels8[3], 0);
  surfaceDestroy_SW(&s8);

  Surface* s32 = make_surface(3, 2, SF_32bit);
  // A null rectangle means the whole Surface. In 32 bits the colour is stored as the full word,
  // with its alpha byte 0x80 unchanged.
  surfaceFill_SW(0x80112233, nullptr, s32);
  for (int i = 0; i < 6; i++) EXPECT_EQ(s32->pixels32[i].col, 0x80112233u);
  surfaceDestroy_SW(&s32);
}

TEST(SurfaceTest, FillAlphaBlendsWithTruncatedAlpha) {
  Surface* s = make_surface(2, 1, SF_32bit);
  // The old alpha of 7 tells blended pixels, which become 255, from pixels the fill didn't reach.
  s->pixels32[0] = rgb(100, 200, 10, 7);
  s->pixels32[1] = rgb(100, 200, 10, 7);
  SurfaceRect first{0, 0, 0, 0};
  // a = 0.5 * 256 = 128: (old * 128 + new * 128) >> 8 per channel; alpha 255.
  ASSERT_EQ(surfaceFillAlpha_SW(0x00FF8040, 0.5, &first, s), 0);
  // Red works out as (100 + 255) / 2 = 177, green as 164 and blue as 37, each rounded down. Only
  // the pixel in the rectangle changes.
  EXPECT_EQ(s->pixels32[0].col, rgb((100 + 255) / 2, (200 + 128) / 2, (10 + 64) / 2, 255).col);
  EXPECT_EQ(s->pixels32[1].col, rgb(100, 200, 10, 7).col);
  // 0.999 * 256 = 255.7 -> 255: (100 * 1 + 0 * 255) >> 8 = 0.
  SurfaceRect second{1, 0, 1, 0};
  surfaceFillAlpha_SW(0x00000000, 0.999, &second, s);
  EXPECT_EQ(s->pixels32[1].col, rgb(0, 0, 0, 255).col);
  // 0.3 -> a = 76: (200 * 180 + 0) >> 8 = 140 (floor of 140.6)
  s->pixels32[1] = rgb(200, 200, 200);
  surfaceFillAlpha_SW(0, 0.3, &second, s);
  EXPECT_EQ(s->pixels32[1].r, 140);
  surfaceDestroy_SW(&s);
}

// ---------------------------------------------------------------------------
// Copy

TEST(SurfaceTest, CopyRefusesNullsAndMissingPalettes) {
  Surface* s8 = make_surface(2, 2, SF_8bit);
  Surface* s32 = make_surface(2, 2, SF_32bit);
  ReportCapture cap;
  // The missing pointer is the draw options. The report prints source, destination and options in
  // that order, so the null comes last.
  EXPECT_EQ(surfaceCopy_SW(nullptr, s8, nullptr, nullptr, false, nullptr, s32, nullptr), -1);
  char expect[100];
  snprintf(expect, sizeof expect, "surfaceCopy_SW: NULL ptr %p %p %p", (void*)s8, (void*)s32,
           (void*)nullptr);
  EXPECT_EQ(cap.only(), expect);
  cap.clear();
  // A palette is needed in both directions between 8 and 32 bits, even when the options are plain.
  EXPECT_EQ(surfaceCopy_SW(nullptr, s8, nullptr, nullptr, false, nullptr, s32, &default_drawoptions), -1);
  EXPECT_EQ(surfaceCopy_SW(nullptr, s32, nullptr, nullptr, false, nullptr, s8, &default_drawoptions), -1);
  ASSERT_EQ(cap.reports().size(), 2u);
  EXPECT_EQ(cap.reports()[0].message, "surfaceCopy_SW: NULL palette");
  EXPECT_EQ(cap.reports()[1].level, errShowBug);
  surfaceDestroy_SW(&s8);
  surfaceDestroy_SW(&s32);
}

TEST(SurfaceTest, CopyClipsBothRectanglesAndShiftsForNegativeCorners) {
  Surface* src = make_surface(4, 3, SF_8bit);
  for (int i = 0; i < 12; i++) src->pixels8[i] = (uint8_t)(i + 1);
  Surface* dest = make_surface(5, 4, SF_8bit);
  // Destination corner at (-1, -2): the source starts 1 column and 2 rows in.
  SurfaceRect dr{-1, -2, 100, 100};
  ASSERT_EQ(surfaceCopy_SW(nullptr, src, nullptr, nullptr, false, &dr, dest, &default_drawoptions), 0);
  // The first pixel drawn is source (1, 2), with the value 2 * 4 + 1 + 1 = 10. Only that last
  // source row is left, so 10, 11 and 12 fill the start of the top row.
  const uint8_t expect1[20] = {10, 11, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(memcmp(dest->pixels8, expect1, 20), 0);

  // Negative source corner moves the destination instead; both rights clip.
  memset(dest->pixels8, 0, 20);
  // Source column 0 is 2 to the right of the asked corner, so the destination column moves from 1
  // to 3. Its right edge is also 3, which leaves one column, and source rows 0 and 1 supply the
  // values 1 and 5.
  SurfaceRect sr{-2, 0, 1, 1};
  SurfaceRect dr2{1, 1, 3, 3};
  surfaceCopy_SW(&sr, src, nullptr, nullptr, false, &dr2, dest, &default_drawoptions);
  const uint8_t expect2[20] = {0, 0, 0, 0, 0,  //
                               0, 0, 0, 1, 0,  // columns 3..3: dest right 3
                               0, 0, 0, 5, 0,  //
                               0, 0, 0, 0, 0};
  EXPECT_EQ(memcmp(dest->pixels8, expect2, 20), 0);

  // Nothing overlaps: nothing drawn, still success.
  SurfaceRect far{10, 10, 20, 20};
  EXPECT_EQ(surfaceCopy_SW(nullptr, src, nullptr, nullptr, false, &far, dest, &default_drawoptions), 0);
  EXPECT_EQ(memcmp(dest->pixels8, expect2, 20), 0);
  surfaceDestroy_SW(&src);
  surfaceDestroy_SW(&dest);
}

TEST(SurfaceTest, Copy8To8AppliesPalette16AndTransparency) {
  Surface* src = make_surface(4, 1, SF_8bit);
  const uint8_t px[4] = {0, 1, 2, 3};
  memcpy(src->pixels8, px, 4);
  Surface* dest = make_surface(4, 1, SF_8bit);
  Palette16* pal = PALETTE16_NEW(4);
  pal->col[0] = 50;
  pal->col[1] = 51;
  pal->col[2] = 52;
  pal->col[3] = 53;
  struct Case {
    bool trans, use_pal, use_mask;
    uint8_t expect[4];
  } cases[] = {
      {false, false, false, {0, 1, 2, 3}},
      {true, false, false, {9, 1, 2, 3}},    // index 0 transparent without a mask
      {false, true, false, {50, 51, 52, 53}},
      {true, true, false, {9, 51, 52, 53}},
      {true, true, true, {50, 9, 52, 9}},    // the mask decides, not the value
  };
  // Any non-zero mask byte means drawn, so 5 counts like 1. Pixel 0 has index 0 but is drawn
  // through the palette as 50, while pixels 1 and 3 keep the 9.
  uint8_t mask[4] = {1, 0, 5, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.trans << c.use_pal << c.use_mask);
    // No source index or palette entry used here is 9, so a 9 left in the destination marks a
    // skipped pixel.
    memset(dest->pixels8, 9, 4);
    src->mask = c.use_mask ? mask : nullptr;
    // Blending never applies between 8-bit Surfaces.
    DrawOptions o = blend_opts(0.5f, 1);
    surfaceCopy_SW(nullptr, src, nullptr, c.use_pal ? pal : nullptr, c.trans, nullptr, dest, &o);
    EXPECT_EQ(memcmp(dest->pixels8, c.expect, 4), 0);
  }
  // Owned masks are freed together with their Surface, and this one is a local array, so it has to
  // be detached before the destroy.
  src->mask = nullptr;
  PALETTE16_UNLOAD(&pal);
  surfaceDestroy_SW(&src);
  surfaceDestroy_SW(&dest);
}

TEST(SurfaceTest, Copy8To32ConvertsThroughPaletteAndBlends) {
  RGBcolor palette[256];
  for (int i = 0; i < 256; i++) palette[i] = rgb(i, 0, 255 - i, 128);
  Surface* src = make_surface(3, 1, SF_8bit);
  src->pixels8[0] = 0;
  src->pixels8[1] = 10;
  src->pixels8[2] = 20;
  Surface* dest = make_surface(3, 1, SF_32bit);
  for (int i = 0; i < 3; i++) dest->pixels32[i] = rgb(100, 100, 100, 7);

  // Plain: the whole palette word, alpha included; trans skips index 0.
  surfaceCopy_SW(nullptr, src, palette, nullptr, true, nullptr, dest, &default_drawoptions);
  EXPECT_EQ(dest->pixels32[0].col, rgb(100, 100, 100, 7).col);
  EXPECT_EQ(dest->pixels32[1].col, palette[10].col);

  // Through a Palette16: index i means palette[pal[i]].
  Palette16* pal = PALETTE16_NEW(21);
  // The Palette16 needs 21 entries because the highest source index is 20. Its result is then
  // looked up in the RGB palette, so index 20 gives 202 and then palette[202].
  pal->col[0] = 200;
  pal->col[10] = 201;
  pal->col[20] = 202;
  surfaceCopy_SW(nullptr, src, palette, pal, false, nullptr, dest, &default_drawoptions);
  EXPECT_EQ(dest->pixels32[0].col, palette[200].col);
  EXPECT_EQ(dest->pixels32[2].col, palette[202].col);

  // Blended: rgb mixed, destination alpha kept. a = 0.5 * 256 = 128.
  for (int i = 0; i < 3; i++) dest->pixels32[i] = rgb(100, 100, 100, 7);
  DrawOptions o = blend_opts(0.5f, 0);
  surfaceCopy_SW(nullptr, src, palette, nullptr, false, nullptr, dest, &o);
  // Source index 10 is the colour (10, 0, 245). Halved with 100 that gives 55, 50 and 172, and the
  // destination keeps its alpha of 7.
  EXPECT_EQ(dest->pixels32[1].col, rgb((100 + 10) / 2, 50, (100 + 245) / 2, 7).col);
  PALETTE16_UNLOAD(&pal);
  surfaceDestroy_SW(&src);
  surfaceDestroy_SW(&dest);
}

TEST(SurfaceTest, Copy32To32BlendModesAndOpacityRounding) {
  Surface* src = make_surface(1, 1, SF_32bit);
  Surface* dest = make_surface(1, 1, SF_32bit);
  // The opacity becomes a = opacity * 256, truncated. For the last multiply row, 0.7 gives 179,
  // and (10 * 77 + (250 * 10 * 179 >> 8)) >> 8 = (770 + 1748) >> 8 = 9. Rounding at either shift
  // instead of truncating could change such results.
  struct Case {
    int blend;
    float opacity;
    int mode;
    int old_c, new_c;
    int expect;
  } cases[] = {
      {1, 0.5f, 0, 100, 200, 150},   // (100*128 + 200*128) >> 8
      {1, 0.5f, 1, 100, 200, 200},   // 100 + (200*128 >> 8)
      {1, 0.5f, 2, 100, 200, 89},    // (100*128 + (200*100*128 >> 8)) >> 8 = 22800 >> 8
      {1, 0.3f, 0, 100, 200, 129},   // a = 76 (76.8 truncated): 33200 >> 8 = 129.7 -> 129
      {1, 1.0f, 1, 100, 200, 255},   // Add at full opacity still blends, capped at 255
      {1, 1.0f, 2, 200, 128, 100},   // (200*0 + (128*200*256 >> 8)) >> 8 = 25600 >> 8
      {1, 0.7f, 7, 10, 250, 9},      // other modes multiply: a = 179
      {1, 1.0f, 0, 100, 200, 200},   // Normal at full opacity: plain copy
      {0, 0.1f, 0, 100, 200, 200},   // blend off: opacity ignored
      {1, 0.0f, 0, 100, 200, 100},   // opacity 0 draws nothing
      {1, -1.0f, 1, 100, 200, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "blend " << c.blend << " opacity " << c.opacity << " mode "
                                    << c.mode);
    // Old and new pixels carry different alphas, 33 and 99. A whole-word copy brings the 99 along,
    // while blending or drawing nothing keeps the 33.
    dest->pixels32[0] = rgb(c.old_c, c.old_c, c.old_c, 33);
    src->pixels32[0] = rgb(c.new_c, c.new_c, c.new_c, 99);
    DrawOptions o = blend_opts(c.opacity, c.mode);
    o.blend = c.blend;
    ASSERT_EQ(surfaceCopy_SW(nullptr, src, nullptr, nullptr, false, nullptr, dest, &o), 0);
    EXPECT_EQ(dest->pixels32[0].r, c.expect);
    EXPECT_EQ(dest->pixels32[0].b, c.expect);
    // The colour alone doesn't prove a copy. Add at opacity 0.5 also ends at 200, the new value,
    // but went through blending and so keeps the old alpha.
    const bool copied_whole = c.expect == c.new_c && (c.mode == 0 || !c.blend);
    EXPECT_EQ(dest->pixels32[0].a, copied_whole ? 99 : 33);
  }
  surfaceDestroy_SW(&src);
  surfaceDestroy_SW(&dest);
}

TEST(SurfaceTest, Copy32To32TransSkipsTheColourKey) {
  Surface* src = make_surface(4, 1, SF_32bit);
  Surface* dest = make_surface(4, 1, SF_32bit);
  // Without a palette the key is the whole word 0, compared with its alpha byte. 0xFF000000 and
  // 0x00010203 differ from it and are both copied.
  src->pixels32[0].col = 0;
  src->pixels32[1].col = 0xFF000000;  // opaque black is not the key
  src->pixels32[2].col = 0x00010203;
  src->pixels32[3].col = 0x00FFFFFF;
  for (int i = 0; i < 4; i++) dest->pixels32[i].col = 0x55555555;
  surfaceCopy_SW(nullptr, src, nullptr, nullptr, true, nullptr, dest, &default_drawoptions);
  EXPECT_EQ(dest->pixels32[0].col, 0x55555555u);
  EXPECT_EQ(dest->pixels32[1].col, 0xFF000000u);
  EXPECT_EQ(dest->pixels32[2].col, 0x00010203u);

  // With a palette the key is its entry 0.
  RGBcolor palette[256] = {};
  // The key is now 0x00FFFFFF, so the last pixel is the one skipped and the zero word, skipped
  // before, is copied.
  palette[0].col = 0x00FFFFFF;
  for (int i = 0; i < 4; i++) dest->pixels32[i].col = 0x55555555;
  surfaceCopy_SW(nullptr, src, palette, nullptr, true, nullptr, dest, &default_drawoptions);
  EXPECT_EQ(dest->pixels32[0].col, 0u);
  EXPECT_EQ(dest->pixels32[3].col, 0x55555555u);
  surfaceDestroy_SW(&src);
  surfaceDestroy_SW(&dest);
}

TEST(SurfaceTest, Copy32To8MatchesThroughTheCache) {
  // The entries are 1 red, 2 blue and 3 purple. The rest stay grey, with each grey's channels
  // equal to its index.
  set_master_palette({rgb(255, 0, 0), rgb(0, 0, 255), rgb(128, 0, 128)});
  Surface* src = make_surface(2, 1, SF_32bit);
  Surface* dest = make_surface(2, 1, SF_8bit);
  src->pixels32[0] = rgb(250, 2, 3, 0);  // alpha and trans don't matter
  src->pixels32[1] = rgb(0, 0, 0, 255);
  surfaceCopy_SW(nullptr, src, masterpal, nullptr, true, nullptr, dest, &default_drawoptions);
  EXPECT_EQ(dest->pixels8[0], 1);
  EXPECT_NE(dest->pixels8[1], 0);  // black matches a grey above 3, never index 0
  // Holds only for a grey entry, as there red equals the index. Red, blue and purple at 1 to 3
  // would fail it.
  EXPECT_EQ(masterpal[dest->pixels8[1]].r, dest->pixels8[1]);

  // Blending mixes with the colour of the destination's index: blue + red / 2.
  dest->pixels8[0] = 2;
  src->pixels32[0] = rgb(255, 0, 0);
  DrawOptions o = blend_opts(0.5f, 0);
  surfaceCopy_SW(nullptr, src, masterpal, nullptr, false, nullptr, dest, &o);
  // Half of blue and half of red give (127, 0, 127), which is nearest to the purple (128, 0, 128)
  // in entry 3.
  EXPECT_EQ(dest->pixels8[0], 3);
  surfaceDestroy_SW(&src);
  surfaceDestroy_SW(&dest);
}

// ---------------------------------------------------------------------------
// Nearest-colour cache

TEST(SurfaceTest, NearcolorCachedStoresTheKeyCentreAnswerUntilCleared) {
  set_master_palette({rgb(10, 10, 10), rgb(20, 20, 20)});
  // Key box of (16, 16, 16) is r,b 16..23, g 16..19; its centre (19, 17, 19).
  const RGBcolor c = rgb(16, 16, 16);
  const uint32_t key = rgb565_key(c);
  EXPECT_EQ(key, (16u >> 3) << 11 | (16u >> 2) << 5 | (16u >> 3));
  // A zero slot means that no answer is stored yet. set_master_palette has just cleared the cache,
  // so the lookup below has to fill the slot.
  EXPECT_EQ(nearest_color_cache[key], 0);
  const int idx = nearcolor_cached(c);
  // The stored answer belongs to the centre of the box, not to the colour asked for. That keeps it
  // independent of which colour of the box is looked up first.
  EXPECT_EQ(idx, NEARCOLOR_FAST(19, 17, 19));
  EXPECT_EQ(nearest_color_cache[key], idx);
  // Every colour of the box answers the same, even one nearer another entry.
  EXPECT_EQ(nearcolor_cached(rgb(23, 19, 23)), idx);

  // A changed palette forgets every answer.
  masterpal[idx] = rgb(255, 255, 255);
  masterpal_tree_rebuild(masterpal);
  // Rebuilding the tree doesn't touch the cache. Code that changes the palette has to clear the
  // cache as well, or old indices keep coming back.
  EXPECT_EQ(nearcolor_cached(c), idx);  // stale until cleared
  clear_nearest_color_cache();
  EXPECT_NE(nearcolor_cached(c), idx);
}

// ---------------------------------------------------------------------------
// Helpers

TEST(SurfaceTest, DuplicateAndTempSurfaceFromFrame) {
  Surface* s = make_surface(3, 2, SF_32bit);
  // Gives each pixel a different word, alpha byte included, so that a copy with swapped or partly
  // copied pixels is caught.
  for (int i = 0; i < 6; i++) s->pixels32[i].col = 0x01000000u * i + i;
  Surface* d = surface_duplicate(s);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->width, 3);
  EXPECT_EQ(d->format, SF_32bit);
  EXPECT_EQ(memcmp(d->pixels32, s->pixels32, 24), 0);
  // Equal contents at a different address show that the duplicate has its own pixels.
  EXPECT_NE(d->pixels32, s->pixels32);
  surfaceDestroy_SW(&d);
  surfaceDestroy_SW(&s);
  EXPECT_EQ(surface_duplicate(nullptr), nullptr);

  Frame* fr = FRAME_NEW(5, 4, 1, true, true);
  // The temporary Surface lives on the stack and borrows the Frame's image and mask. It takes no
  // reference, so it must not be used after the Frame is unloaded.
  Surface temp;
  ASSERT_EQ(temp_surface_from_frame(fr, &temp), 0);
  EXPECT_EQ(temp.pixels8, fr->image);
  EXPECT_EQ(temp.mask, fr->mask);
  // The high count keeps an ordinary destroy from reaching zero and freeing stack memory or
  // borrowed pixels. It only drops to 998.
  EXPECT_EQ(temp.refcount, 999);
  EXPECT_EQ(temp.base_frame, fr);
  EXPECT_EQ(temp.usage, 0);
  EXPECT_EQ(fr->refcount, 1);  // no reference taken
  Surface* tp = &temp;
  surfaceDestroy_SW(&tp);  // only lowers the count
  EXPECT_EQ(temp.refcount, 998);
  EXPECT_EQ(live_surface_count(), 0);
  FRAME_UNLOAD(&fr);

  Frame* fr32 = FRAME_NEW(2, 2, 1, false, false, true);
  Surface untouched{};
  untouched.width = 77;
  // A Surface-backed Frame returns 1 and leaves the struct alone, as the marker 77 shows. Callers
  // have to check the result before using the struct.
  EXPECT_EQ(temp_surface_from_frame(fr32, &untouched), 1);
  EXPECT_EQ(untouched.width, 77);
  FRAME_UNLOAD(&fr32);
}

TEST(SurfaceTest, PixelDataRoundTrip) {
  const uint8_t rgbrows[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 2x2, red green blue
  Surface* s = surface_from_pixel_data(rgbrows, 2, 2, 3);
  ASSERT_NE(s, nullptr);
  // Three channels carry no alpha, so each pixel is given 255.
  EXPECT_EQ(s->pixels32[1].col, rgb(4, 5, 6, 255).col);
  uint8_t* back = surface_to_pixel_data(s, 3);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(memcmp(back, rgbrows, 12), 0);
  // The returned buffer belongs to the caller and is released with free.
  free(back);
  uint8_t* grey = surface_to_pixel_data(s, 1);
  // Writing one channel takes the red of each pixel and doesn't average the three. Reading one
  // channel, further down, copies the value to red, green and blue.
  const uint8_t reds[] = {1, 4, 7, 10};
  EXPECT_EQ(memcmp(grey, reds, 4), 0);
  free(grey);
  surfaceDestroy_SW(&s);

  const uint8_t greys[] = {9, 200};
  s = surface_from_pixel_data(greys, 2, 1, 1);
  EXPECT_EQ(s->pixels32[1].col, rgb(200, 200, 200).col);
  surfaceDestroy_SW(&s);

  Surface* s8 = make_surface(2, 2, SF_8bit);
  EXPECT_EQ(surface_to_pixel_data(s8, 3), nullptr);
  EXPECT_EQ(surface_to_pixel_data(nullptr, 3), nullptr);
  surfaceDestroy_SW(&s8);
  ReportCapture cap;
  EXPECT_EQ(surface_from_pixel_data(greys, -1, 1, 1), nullptr);
}

TEST(SurfaceTest, SurfaceScaleAveragesAreas) {
  Surface* s = make_surface(4, 1, SF_32bit);
  const int vals[4] = {10, 20, 101, 255};
  // The alpha of 9 isn't carried over. The scaled pixels compared below are opaque.
  for (int i = 0; i < 4; i++) s->pixels32[i] = rgb(vals[i], 255 - vals[i], 0, 9);
  Surface* half = surface_scale(s, 2, 1);
  ASSERT_NE(half, nullptr);
  // Each output pixel averages two source pixels: red (10 + 20) / 2 = 15 and green (245 + 235) / 2
  // = 240.
  EXPECT_EQ(half->pixels32[0].col, rgb(15, 240, 0, 255).col);
  EXPECT_EQ(half->pixels32[1].col, rgb(178, 77, 0, 255).col);  // 356/2, 154/2: truncated
  surfaceDestroy_SW(&half);
  Surface* twice = surface_scale(s, 8, 1);
  // Doubling the width gives each source pixel two outputs. No output crosses a pixel border, so
  // nothing is mixed.
  for (int i = 0; i < 8; i++) EXPECT_EQ(twice->pixels32[i].r, vals[i / 2]) << i;
  surfaceDestroy_SW(&twice);
  // 4 -> 3: step 5461 units; the second output takes 2731 of pixel 1 and 2730 of pixel 2.
  Surface* three = surface_scale(s, 3, 1);
  // A source pixel counts as 4096 units, and 4 * 4096 / 3 = 5461. The second output spans 5461 to
  // 10922, and pixel 1 ends at 8192, which gives the shares 2731 and 2730. The result is 60.
  EXPECT_EQ(three->pixels32[1].r, (20 * 2731 + 101 * 2730) / 5461);
  surfaceDestroy_SW(&three);

  ReportCapture cap;
  EXPECT_EQ(surface_scale(s, 0, 1), nullptr);
  EXPECT_EQ(cap.reports().back().message, "surface_scale: invalid dest size 0*1 (src size 4*1)");
  EXPECT_EQ(cap.reports().back().level, errError);
  Surface* s8 = make_surface(2, 2, SF_8bit);
  EXPECT_EQ(surface_scale(s8, 1, 1), nullptr);
  EXPECT_EQ(cap.reports().back().message, "surface_scale: input must be 32-bit Surface");
  surfaceDestroy_SW(&s8);
  surfaceDestroy_SW(&s);
  EXPECT_EQ(live_surface_count(), 0);
}

// ---------------------------------------------------------------------------
// Frame conversions

TEST(SurfaceTest, FrameWithSurfaceAndSurfaceAssign) {
  Surface* s = make_surface(6, 5, SF_32bit);
  Frame* fr = FRAME_WITH_SURFACE(s);
  ASSERT_NE(fr, nullptr);
  EXPECT_EQ(fr->surface, s);
  EXPECT_EQ(fr->w, 6);
  EXPECT_EQ(fr->h, 5);
  EXPECT_EQ(fr->pitch, 6);
  EXPECT_EQ(fr->image, nullptr);
  // The Frame takes a reference of its own, so the caller still holds the first one and has to
  // release or hand it on.
  EXPECT_EQ(s->refcount, 2);
  EXPECT_EQ(FRAME_WITH_SURFACE(nullptr), nullptr);

  Surface* var = nullptr;
  SURFACE_ASSIGN(&var, s);  // takes over the caller's reference
  // No reference was added: one now belongs to var and one to the Frame. From here on s must not
  // be destroyed separately.
  EXPECT_EQ(s->refcount, 2);
  Surface* other = make_surface(1, 1, SF_8bit);
  SURFACE_ASSIGN(&var, other);
  EXPECT_EQ(var, other);
  // Assigning again releases what var held before, so only the Frame's reference to s is left.
  // Unloading the Frame then frees it.
  EXPECT_EQ(s->refcount, 1);
  surfaceDestroy_SW(&var);
  FRAME_UNLOAD(&fr);
  EXPECT_EQ(live_surface_count(), 0);
}

TEST(SurfaceTest, FrameToSurface32UsesPaletteAndKeepsMaskedPixelsTransparent) {
  set_master_palette({rgb(255, 0, 0, 255), rgb(0, 255, 0, 255)});
  // Entry 0 gets a visible colour so that a drawn index 0 can be told from a masked pixel, which
  // stays 0.
  masterpal[0] = rgb(1, 2, 3, 255);
  Frame* fr = FRAME_NEW(3, 1, 1, true, true);
  fr->image[0] = 1;
  fr->image[1] = 2;
  fr->image[2] = 0;
  fr->mask[0] = 1;
  fr->mask[1] = 0;
  fr->mask[2] = 1;
  fr->offset = XYPair{1, 0};  // the drawing offset doesn't move the picture
  Surface* s = FRAME_TO_SURFACE32(fr, masterpal, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->format, SF_32bit);
  EXPECT_EQ(s->pixels32[0].col, masterpal[1].col);
  EXPECT_EQ(s->pixels32[1].col, 0u);  // masked: transparent black
  // The mask byte is set here, so index 0 is drawn in its palette colour. With a mask present, the
  // index value doesn't decide.
  EXPECT_EQ(s->pixels32[2].col, masterpal[0].col);
  EXPECT_EQ(s->refcount, 1);
  surfaceDestroy_SW(&s);

  // A Palette16 maps first; without a mask index 0 is drawn too.
  Frame* plain = FRAME_NEW(2, 1, 1, true);
  // Pixel 0 keeps index 0, which the Palette16 maps to 2, and pixel 1 maps to 0. Both end up as
  // master palette colours.
  plain->image[1] = 1;
  Palette16* pal = PALETTE16_NEW(2);
  pal->col[0] = 2;
  pal->col[1] = 0;
  s = FRAME_TO_SURFACE32(plain, masterpal, pal);
  EXPECT_EQ(s->pixels32[0].col, masterpal[2].col);
  EXPECT_EQ(s->pixels32[1].col, masterpal[0].col);
  surfaceDestroy_SW(&s);
  PALETTE16_UNLOAD(&pal);
  FRAME_UNLOAD(&plain);
  FRAME_UNLOAD(&fr);
  EXPECT_EQ(live_surface_count(), 0);
}

TEST(SurfaceTest, FrameToSurface32OfSurfaceBackedFrames) {
  Frame* fr32 = FRAME_NEW(2, 2, 1, false, false, true);
  Surface* s = FRAME_TO_SURFACE32(fr32, masterpal);
  EXPECT_EQ(s, fr32->surface);
  // The Frame's own Surface is returned with one more reference, not a copy. Writing to it would
  // change the Frame, and the caller must still destroy it.
  EXPECT_EQ(s->refcount, 2);
  surfaceDestroy_SW(&s);
  FRAME_UNLOAD(&fr32);

  Surface* s8 = make_surface(2, 2, SF_8bit);
  Frame* fr8 = FRAME_WITH_SURFACE(s8);
  LogWatch log;
  // A Frame backed by an 8-bit Surface isn't converted. The call returns null and logs both
  // messages checked below.
  EXPECT_EQ(FRAME_TO_SURFACE32(fr8, masterpal), nullptr);
  EXPECT_NE(log.text().find("Converting Frame w/ 8bit Surface to 32bit Surface unimplemented"),
            std::string::npos);
  EXPECT_NE(log.text().find("frame_to_surface32 called on a Surface-backed Frame"), std::string::npos);
  FRAME_UNLOAD(&fr8);
  surfaceDestroy_SW(&s8);
}

TEST(SurfaceTest, ConvertTo32BitReplacesPixelsUnlessCached) {
  set_master_palette({rgb(9, 8, 7)});
  Frame* fr = FRAME_NEW(2, 2, 1, true);
  fr->image[3] = 1;
  FRAME_CONVERT_TO_32BIT(fr, masterpal);
  // The Frame drops its image and mask and becomes the sole holder of the new Surface, so pointers
  // to the old pixels mustn't be kept across the call.
  ASSERT_NE(fr->surface, nullptr);
  EXPECT_EQ(fr->image, nullptr);
  EXPECT_EQ(fr->mask, nullptr);
  EXPECT_EQ(fr->surface->pixels32[3].col, rgb(9, 8, 7).col);
  EXPECT_EQ(fr->surface->refcount, 1);
  FRAME_UNLOAD(&fr);

  Frame* cached = FRAME_NEW(2, 2, 1, true);
  cached->cached = 1;
  LogWatch log;
  FRAME_CONVERT_TO_32BIT(cached, masterpal);
  // A cached Frame keeps its 8-bit image, and the refusal shows only in the log. Callers can tell
  // by surface still being null.
  EXPECT_EQ(cached->surface, nullptr);
  EXPECT_NE(cached->image, nullptr);
  EXPECT_NE(log.text().find("FRAME_CONVERT_TO_32BIT: refusing to clobber cached Frame"),
            std::string::npos);
  cached->cached = 0;
  FRAME_UNLOAD(&cached);
  EXPECT_EQ(live_surface_count(), 0);
}

TEST(SurfaceTest, DropSurfaceBackTo8Bit) {
  // 32-bit content is dropped: an all-zero image of the same size.
  Frame* fr32 = FRAME_NEW(3, 2, 1, false, false, true);
  // White pixels make sure that the zeros found later come from a new image and not from old
  // content.
  surfaceFill_SW(0xFFFFFFFF, nullptr, fr32->surface);
  FRAME_DROP_SURFACE(fr32);
  EXPECT_EQ(fr32->surface, nullptr);
  ASSERT_NE(fr32->image, nullptr);
  for (int i = 0; i < 6; i++) EXPECT_EQ(fr32->image[i], 0);
  EXPECT_EQ(fr32->w, 3);
  FRAME_UNLOAD(&fr32);

  // 8-bit pixels and mask are copied.
  Surface* s8 = make_surface(2, 2, SF_8bit);
  s8->mask = (uint8_t*)calloc(4, 1);
  s8->pixels8[2] = 42;
  s8->mask[2] = 1;
  Frame* fr8 = FRAME_WITH_SURFACE(s8);
  // Leaves the Frame as the only holder, so dropping the Surface below frees it. The pixels and
  // mask have to be copied out before that.
  surfaceDestroy_SW(&s8);
  FRAME_DROP_SURFACE(fr8);
  EXPECT_EQ(fr8->surface, nullptr);
  EXPECT_EQ(fr8->image[2], 42);
  ASSERT_NE(fr8->mask, nullptr);
  EXPECT_EQ(fr8->mask[2], 1);
  FRAME_UNLOAD(&fr8);
  EXPECT_EQ(live_surface_count(), 0);

  Frame* plain = FRAME_NEW(1, 1);
  uint8_t* img = plain->image;
  FRAME_DROP_SURFACE(plain);  // nothing to drop
  // The same address shows that a Frame without a Surface isn't given a new image.
  EXPECT_EQ(plain->image, img);
  FRAME_UNLOAD(&plain);
}

TEST(SurfaceTest, FrameScaled32) {
  set_master_palette({rgb(200, 0, 0), rgb(0, 0, 100)});
  Frame* fr = FRAME_NEW(2, 1, 1, true);
  fr->image[0] = 1;
  fr->image[1] = 2;
  Frame* scaled = FRAME_SCALED32(fr, 1, 1, masterpal);
  ASSERT_NE(scaled, nullptr);
  ASSERT_NE(scaled->surface, nullptr);
  EXPECT_EQ(scaled->surface->refcount, 1);
  // The two pixels are turned into colours first and then averaged: red (200 + 0) / 2 = 100 and
  // blue (0 + 100) / 2 = 50. Averaging the indices couldn't give this.
  EXPECT_EQ(scaled->surface->pixels32[0].col, rgb(100, 0, 50).col);
  FRAME_UNLOAD(&scaled);
  {
    ReportCapture cap;
    EXPECT_EQ(FRAME_SCALED32(fr, 0, 5, masterpal), nullptr);
  }
  FRAME_UNLOAD(&fr);
  // Also covers the refused size above: any Surface made on the way to that null result must have
  // been released.
  EXPECT_EQ(live_surface_count(), 0);
}
