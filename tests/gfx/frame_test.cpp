/*
 * Checks Frame allocation, views, reference counting, whole-Frame operations, clipping and drawing
 * by acting on tiny images and comparing the result pixel by pixel. Helpers turn a pixel or mask
 * buffer into rows of ints and back, so expectations can be written as literal grids. Refusals are
 * checked through the log text caught by a LogWatch, usually with a look at the pixels or counts
 * that must stay unchanged. The tests share global state: the clip record, which the fixture
 * unbinds after each test, the sprite hooks, and masterpal, which a test that changes it puts back
 * before it ends.
 */
#include "gfx/frame.h"

#include "gfx/allmodex.h"
#include "gfx/palette16.h"
#include "gfx/surface.h"
#include "support/testutil.h"
#include "util/array.h"
#include "util/vector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Pixels = std::vector<std::vector<int>>;  // rows of values

// Image bytes of fr, row by row (w bytes each).
Pixels image_of(const Frame* fr, bool mask = false) {
  // Needs a non-null buffer, so it suits Frames with an image (or a mask, if asked for) and not
  // Surface-backed ones.
  Pixels rows;
  const uint8_t* buf = mask ? fr->mask : fr->image;
  for (int y = 0; y < fr->h; y++) {
    std::vector<int> row;
    // Rows are pitch bytes apart, not w. For a view that is 2 wide on a base that is 8 wide,
    // stepping by w would read the wrong rows.
    for (int x = 0; x < fr->w; x++) row.push_back(buf[y * fr->pitch + x]);
    rows.push_back(row);
  }
  return rows;
}

// Fills fr's image from rows.
void set_image(Frame* fr, const Pixels& rows, bool mask = false) {
  // The caller must supply at least h rows of w values, as nothing here checks the sizes. Values
  // are narrowed to a byte.
  uint8_t* buf = mask ? fr->mask : fr->image;
  for (int y = 0; y < fr->h; y++)
    for (int x = 0; x < fr->w; x++) buf[y * fr->pitch + x] = static_cast<uint8_t>(rows[y][x]);
}

// A w by h Frame whose pixel (x, y) is base + x + y * 16 (never 0 for base >= 1).
Frame* numbered_frame(int w, int h, int base = 1, bool mask = false) {
  // Numbers are distinct while w is at most 16 and the largest value fits in a byte: a 16 by 8
  // Frame ends at 1 + 15 + 7 * 16 = 128. A requested mask is allocated but not filled here.
  Frame* fr = FRAME_NEW(w, h, 1, false, mask);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      fr->image[y * fr->pitch + x] = static_cast<uint8_t>(base + x + y * 16);
  return fr;
}

// Upper-case digits without a prefix, as they appear inside FRAME_DESCRIBE's text; the
// expectations add the "0x" themselves. A 64-bit pointer takes 16 digits, which fits the buffer
// with its terminator.
std::string hex(const void* p) {
  char text[24];
  std::snprintf(text, sizeof text, "%llX",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
  return text;
}

// Unbinds the clip record afterwards.
class FrameTest : public testing::Test {
 protected:
  void TearDown() override {
    // The record outlives a single test, so a binding left behind would reach the next one. Called
    // without an argument, GET_CLIPRECT hands back the record without binding a Frame, and the
    // result can be assigned through.
    GET_CLIPRECT().frame = nullptr;
  }
};

// ---------------------------------------------------------------------------
// Allocation

TEST_F(FrameTest, NewRefusesBadAndAbsurdSizes) {
  struct Case {
    int32_t w, h, frames;
    const char* report;
  };
  // The last row has modest dimensions, but their product is 1024 * 1024 * 4096 = 2^32, which
  // 32-bit arithmetic would wrap to 0. The size limit therefore has to be tested on a wider
  // product.
  const Case cases[] = {
      {0, 16, 1, "frame_new: bad size 0*16*1"},
      {16, -1, 1, "frame_new: bad size 16*-1*1"},
      {8, 8, 0, "frame_new: bad size 8*8*0"},
      {100000, 100000, 1, "frame_new: size too large 100000*100000*1"},
      {1024, 1024, 4096, "frame_new: size too large 1024*1024*4096"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    LogWatch log;
    EXPECT_EQ(FRAME_NEW(c.w, c.h, c.frames), nullptr);
    EXPECT_TRUE(log.has(c.report)) << log.text();
  }
}

TEST_F(FrameTest, NewArrayIsOneBlockOfNumberedElements) {
  Frame* fr = FRAME_NEW(8, 8, 3, true, true);
  ASSERT_NE(fr, nullptr);
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fr[i].frameid, i);
    EXPECT_EQ(fr[i].arraylen, 3);
    // Element 0 is the head of the array and is not flagged; the flag marks the later elements,
    // which cannot be released by themselves.
    EXPECT_EQ(fr[i].arrayelem, i >= 1 ? 1u : 0u);
    EXPECT_EQ(fr[i].refcount, 1);
    EXPECT_EQ(fr[i].pitch, 8);
    EXPECT_EQ(fr[i].defpal, -1);
    ASSERT_NE(fr[i].image, nullptr);
    ASSERT_NE(fr[i].mask, nullptr);
    EXPECT_EQ(image_of(&fr[i]), Pixels(8, std::vector<int>(8, 0)));
    EXPECT_EQ(image_of(&fr[i], true), Pixels(8, std::vector<int>(8, 0)));
  }
  EXPECT_NE(fr[0].image, fr[1].image);
  // One release through the head frees the records and the pixels of the three elements together.
  FRAME_UNLOAD(&fr);
}

TEST_F(FrameTest, NewWithSurfaceHasNoMaskAndClearsToMasterColourZero) {
  RGBcolor saved = masterpal[0];
  // A recognisable colour in entry 0 shows that clearing a Surface writes the palette's colour for
  // index 0 and not the plain value 0.
  masterpal[0].col = 0xFF102030;
  LogWatch log;
  // Asks for a mask and a Surface at once. The Surface wins: the mask request is logged and
  // dropped, and the call still succeeds.
  Frame* fr = FRAME_NEW(3, 2, 1, true, true, true);
  ASSERT_NE(fr, nullptr);
  EXPECT_TRUE(log.has("frame_new: mask and backing surface mututally exclusive"));
  EXPECT_EQ(fr->mask, nullptr);
  EXPECT_EQ(fr->image, nullptr);
  ASSERT_NE(fr->surface, nullptr);
  EXPECT_EQ(fr->surface->format, SF_32bit);
  for (int i = 0; i < 6; i++) EXPECT_EQ(fr->surface->pixels32[i].col, 0xFF102030u);
  FRAME_UNLOAD(&fr);
  masterpal[0] = saved;

  // The last flag leaves out pixel storage altogether. The records still get their size and pitch,
  // so the caller can attach buffers.
  Frame* bare = FRAME_NEW(4, 4, 2, false, false, false, true);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare[1].image, nullptr);
  EXPECT_EQ(bare[1].surface, nullptr);
  EXPECT_EQ(bare[1].pitch, 4);
  FRAME_UNLOAD(&bare);
}

// ---------------------------------------------------------------------------
// Views

TEST_F(FrameTest, ViewIsBoundedToItsBase) {
  struct Case {
    int32_t x, y, w, h;
    int32_t vw, vh;
    int32_t offset;  // of the view's image in the base's, for non-empty views
  };
  // Rectangles are intersected with the 6 by 6 base. At (2, 1) a width of 10 is cut to 6 - 2 = 4,
  // and the image starts at 1 * 6 + 2 = 8. If either dimension comes out empty, both become 0, as
  // for the 0 by 5 request, which gives 0 by 0 and not 0 by 5.
  const Case cases[] = {
      {-2, -3, 10, 10, 6, 6, 0}, {6, 0, 3, 3, 0, 0, 0},  {2, 1, 10, 2, 4, 2, 2 + 6},
      {0, 6, 2, 2, 0, 0, 0},     {0, 0, 0, 5, 0, 0, 0},  {1, 1, -5, 3, 0, 0, 0},
      {-7, 0, 3, 3, 0, 0, 0},    {5, 5, 1, 1, 1, 1, 35},
  };
  Frame* base = numbered_frame(6, 6, 1, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    Frame* view = FRAME_NEW_VIEW(base, c.x, c.y, c.w, c.h);
    // An empty intersection still gives a real view, which holds a reference on its base and must
    // be unloaded like the others.
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->w, c.vw);
    EXPECT_EQ(view->h, c.vh);
    // A view keeps the pitch of its base, because it steps through the base's own rows.
    EXPECT_EQ(view->pitch, 6);
    EXPECT_EQ(view->isview, 1u);
    EXPECT_EQ(view->arraylen, 1);
    EXPECT_EQ(view->defpal, -1);
    EXPECT_EQ(view->base, base);
    EXPECT_EQ(base->refcount, 2);
    if (c.vw > 0) {
      EXPECT_EQ(view->image, base->image + c.offset);
      EXPECT_EQ(view->mask, base->mask + c.offset);
    }
    FRAME_UNLOAD(&view);
    EXPECT_EQ(base->refcount, 1);
  }
  FRAME_UNLOAD(&base);
}

TEST_F(FrameTest, ViewOfViewSharesOutermostBaseAndKeepsItAlive) {
  Frame* base = numbered_frame(8, 8);
  Frame* outer = FRAME_NEW_VIEW(base, 2, 1, 5, 5);
  // Offsets add up: (2, 1) from outer plus (1, 2) gives (3, 3) in base, whose pixel is 1 + 3 + 3 *
  // 16 = 52.
  Frame* inner = FRAME_NEW_VIEW(outer, 1, 2, 2, 2);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->base, base);
  EXPECT_EQ(base->refcount, 3);
  // The inner view counts on the outermost base and not on the view it was made from, so outer may
  // be released while inner is still in use.
  EXPECT_EQ(outer->refcount, 1);
  EXPECT_EQ(image_of(inner),
            (Pixels{{1 + 3 + 3 * 16, 1 + 4 + 3 * 16}, {1 + 3 + 4 * 16, 1 + 4 + 4 * 16}}));

  // FRAME_UNLOAD nulls the variable it is given. Releasing through a second variable keeps base
  // usable for reading the count afterwards.
  Frame* holder = base;
  FRAME_UNLOAD(&holder);  // the creator's reference goes first
  EXPECT_EQ(base->refcount, 2);
  FRAME_UNLOAD(&outer);
  EXPECT_EQ(base->refcount, 1);
  EXPECT_EQ(inner->image[0], 1 + 3 + 3 * 16);  // still readable
  FRAME_UNLOAD(&inner);                        // frees the base (checked by the leak sanitizer)
}

TEST_F(FrameTest, UncountedFramesIgnoreReferences) {
  // The pixels and the record live on the stack, so a release that tried to free either of them
  // would corrupt memory.
  uint8_t pixels[16] = {};
  Frame temp{};
  temp.w = temp.h = temp.pitch = 4;
  temp.image = pixels;
  // NOREFC marks a Frame that is not counted: references and releases leave the value as it is,
  // and unloading merely nulls the caller's variable.
  temp.refcount = NOREFC;
  temp.arraylen = 1;
  Frame* view = FRAME_NEW_VIEW(&temp, 1, 1, 2, 2);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(temp.refcount, NOREFC);
  EXPECT_EQ(FRAME_REFERENCE(&temp), &temp);
  EXPECT_EQ(temp.refcount, NOREFC);
  FRAME_UNLOAD(&view);
  EXPECT_EQ(temp.refcount, NOREFC);
  Frame* var = &temp;
  FRAME_UNLOAD(&var);
  EXPECT_EQ(var, nullptr);
  EXPECT_EQ(temp.refcount, NOREFC);
  EXPECT_EQ(FRAME_REFERENCE(nullptr), nullptr);
}

TEST_F(FrameTest, ViewOfSurfaceFrameViewsItsSurface) {
  Frame* base = FRAME_NEW(6, 4, 1, true, false, true);
  ASSERT_NE(base, nullptr);
  // Pixel (2, 1) of the base, which is where the view's origin will be, so it must show up as the
  // view's pixel 0.
  base->surface->pixels32[1 * 6 + 2].col = 0xFF00FF00;
  Frame* view = FRAME_NEW_VIEW(base, 2, 1, 3, 10);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->w, 3);
  // Ten rows were asked for, but from y = 1 the base has 4 - 1 = 3 left.
  EXPECT_EQ(view->h, 3);
  EXPECT_EQ(view->image, nullptr);
  ASSERT_NE(view->surface, nullptr);
  EXPECT_EQ(view->surface->pixels32[0].col, 0xFF00FF00u);
  EXPECT_EQ(base->refcount, 2);
  FRAME_UNLOAD(&view);
  EXPECT_EQ(base->refcount, 1);
  FRAME_UNLOAD(&base);
}

// ---------------------------------------------------------------------------
// Release

SpriteCacheEntry* parked_entry = nullptr;
// Hook target that keeps its argument, so the test can tell which entry was handed to the cache.
void record_parked(SpriteCacheEntry* entry) { parked_entry = entry; }

TEST_F(FrameTest, LastUserReferenceOfCachedArrayParksIt) {
  frame_sprite_hooks.SPRITE_TO_B_CACHE = record_parked;
  Frame* fr = FRAME_NEW(4, 4, 2);
  // A made-up address that serves as an identity to compare. The hook stores it without following
  // it.
  auto* entry = reinterpret_cast<SpriteCacheEntry*>(0x1000);
  fr->cached = 1;
  fr->cacheentry = entry;
  fr->refcount = 2;  // the cache's and one user's
  Frame* user = fr;
  // The count drops from 2 to 1. On a cached array that means the cache alone still holds it, so
  // the entry is parked and the pixels stay allocated.
  FRAME_UNLOAD(&user);
  EXPECT_EQ(parked_entry, entry);
  EXPECT_EQ(fr->refcount, 1);
  EXPECT_NE(fr->image, nullptr);
  // The remaining reference belongs to a cache that does not exist here, so the memory is freed
  // directly instead of through another release.
  FRAME_FREEMEM(fr);
}

TEST_F(FrameTest, ReleaseReportsFreedRecordsAndBadCounts) {
  Frame* fr = FRAME_NEW(4, 4, 3);
  // Frees the pixel buffers and marks each element with FREEDREFC, but leaves the records
  // allocated. That is what allows them to be inspected, and lets a second release be recognised
  // and reported.
  FRAME_DELETE_MEMBERS(fr);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(fr[i].refcount, FREEDREFC);
    EXPECT_EQ(fr[i].image, nullptr);
  }
  {
    LogWatch log;
    Frame* var = fr;
    FRAME_UNLOAD(&var);
    EXPECT_EQ(var, nullptr);
    EXPECT_TRUE(log.has(FRAME_DESCRIBE(fr) + " already freed!")) << log.text();
    EXPECT_EQ(fr->refcount, FREEDREFC);
  }
  // The release above reported the marked record and did not free it, so the block of records is
  // returned here. One free is enough for the three.
  std::free(fr);

  fr = FRAME_NEW(4, 4, 3);
  {
    LogWatch log;
    Frame* elem = &fr[1];
    // Takes the element's count from 1 to 0. This is logged, but the pixels stay because they
    // belong to the array as a whole.
    FRAME_UNLOAD(&elem);
    EXPECT_TRUE(log.has("arrayelem with refcount = 0"));
    EXPECT_NE(fr[1].image, nullptr);  // elements are never freed alone
    // Puts the count back to 1, so that element 2 is the one with a bad count when the array is
    // freed below.
    fr[1].refcount = 1;
  }
  {
    LogWatch log;
    FRAME_FREEMEM(&fr[2]);
    EXPECT_TRUE(log.has("can't free arrayelem!"));
    EXPECT_NE(fr[2].image, nullptr);
  }
  {
    LogWatch log;
    fr[2].refcount = 3;
    // Must be taken before the release, since the record is gone afterwards. The text includes the
    // count of 3 that the message is expected to show.
    std::string described = FRAME_DESCRIBE(&fr[2]);
    FRAME_UNLOAD(&fr);  // frees the array anyway
    EXPECT_TRUE(log.has(described + " array elem freed with bad refcount")) << log.text();
  }

  fr = FRAME_NEW(2, 2);
  // Releasing from 0 takes the count to -1, which is reported and frees nothing. The record can
  // therefore still be described, and then be given a valid count for the real release.
  fr->refcount = 0;
  {
    LogWatch log;
    Frame* var = fr;
    FRAME_UNLOAD(&var);
    EXPECT_TRUE(log.has("(BUG) " + FRAME_DESCRIBE(fr) + " has refcount -1")) << log.text();
  }
  fr->refcount = 1;
  FRAME_UNLOAD(&fr);
}

TEST_F(FrameTest, AssignHandsOverTheReference) {
  Frame* var = FRAME_NEW(2, 2);
  Frame* other = FRAME_NEW(3, 3);
  // The reference held through other moves into var without being counted again, so the count
  // stays 1 and a single release of var ends it. Releasing other as well would be one release too
  // many.
  FRAME_ASSIGN(&var, other);  // frees the 2x2 Frame
  EXPECT_EQ(var, other);
  EXPECT_EQ(other->refcount, 1);
  FRAME_UNLOAD(&var);
  EXPECT_EQ(var, nullptr);
  FRAME_UNLOAD(nullptr);  // no variable: nothing
}

TEST_F(FrameTest, ReleasingTheClipFrameUnbindsTheClip) {
  Frame* fr = FRAME_NEW(4, 4);
  Frame* view = FRAME_NEW_VIEW(fr, 1, 1, 2, 2);
  // Passing a Frame binds the clip record to it; the later calls without an argument read the
  // record without binding anything.
  EXPECT_EQ(GET_CLIPRECT(view).frame, view);
  FRAME_UNLOAD(&view);
  EXPECT_EQ(GET_CLIPRECT().frame, nullptr);
  GET_CLIPRECT(fr);
  FRAME_UNLOAD(&fr);
  EXPECT_EQ(GET_CLIPRECT().frame, nullptr);

  // The same for an element of a freed array.
  Frame* arr = FRAME_NEW(4, 4, 2);
  // Here the bound Frame is not the one passed to FRAME_UNLOAD, so the release has to check each
  // element of the array against the clip record, not just the head.
  GET_CLIPRECT(&arr[1]);
  FRAME_UNLOAD(&arr);
  EXPECT_EQ(GET_CLIPRECT().frame, nullptr);
}

// ---------------------------------------------------------------------------
// Whole-Frame operations

TEST_F(FrameTest, DuplicateIsCompact) {
  Frame* base = numbered_frame(16, 8, 1, true);
  set_image(base, Pixels(8, std::vector<int>(16, 7)), true);
  base->offset = {3, -4};
  // Copying from a view with an offset and a pitch of 16 shows that the duplicate gets its own
  // tightly packed rows (pitch 4) and no tie to the base.
  Frame* view = FRAME_NEW_VIEW(base, 5, 2, 4, 4);
  Frame* dup = FRAME_DUPLICATE(view);
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(dup->w, 4);
  EXPECT_EQ(dup->h, 4);
  EXPECT_EQ(dup->pitch, 4);
  EXPECT_EQ(dup->isview, 0u);
  EXPECT_EQ(dup->base, nullptr);
  EXPECT_EQ(image_of(dup), image_of(view));
  EXPECT_EQ(image_of(dup, true), Pixels(4, std::vector<int>(4, 7)));

  // A cleared duplicate keeps the size, the draw offset and the presence of a mask; the contents
  // of both buffers are zero.
  Frame* blank = FRAME_DUPLICATE(base, true);
  EXPECT_EQ(blank->offset, (XYPair{3, -4}));
  EXPECT_EQ(image_of(blank), Pixels(8, std::vector<int>(16, 0)));
  EXPECT_EQ(image_of(blank, true), Pixels(8, std::vector<int>(16, 0)));

  Frame* plain = numbered_frame(3, 2);
  Frame* masked = FRAME_DUPLICATE(plain, false, true);
  EXPECT_EQ(image_of(masked, true), image_of(plain));  // the pixels become the mask
  // With both flags set, clearing wins over deriving the mask from the pixels, so the new mask is
  // empty.
  Frame* masked_blank = FRAME_DUPLICATE(plain, true, true);
  EXPECT_EQ(image_of(masked_blank, true), Pixels(2, std::vector<int>(3, 0)));

  for (Frame** f : {&view, &dup, &blank, &plain, &masked, &masked_blank, &base}) FRAME_UNLOAD(f);
}

TEST_F(FrameTest, DuplicateOfSurfaceFrame) {
  Frame* fr = FRAME_NEW(2, 2, 1, false, false, true);
  fr->surface->pixels32[3].col = 0xFFABCDEF;
  fr->offset = {1, 2};
  {
    LogWatch log;
    // Either flag alone is enough for a refusal on a Surface-backed Frame, and a refusal returns
    // null instead of a partial copy.
    EXPECT_EQ(FRAME_DUPLICATE(fr, true), nullptr);
    EXPECT_EQ(FRAME_DUPLICATE(fr, false, true), nullptr);
    EXPECT_TRUE(log.has("FRAME_DUPLICATE: clr/addmask unimplemented for Surfaces"));
  }
  Frame* dup = FRAME_DUPLICATE(fr);
  ASSERT_NE(dup, nullptr);
  ASSERT_NE(dup->surface, nullptr);
  // The duplicate owns a separate Surface with a count of its own; sharing the source's would let
  // drawing on one change the other.
  EXPECT_NE(dup->surface, fr->surface);
  EXPECT_EQ(dup->surface->refcount, 1);
  EXPECT_EQ(dup->surface->pixels32[3].col, 0xFFABCDEFu);
  EXPECT_EQ(dup->offset, (XYPair{1, 2}));
  FRAME_UNLOAD(&dup);
  FRAME_UNLOAD(&fr);
}

TEST_F(FrameTest, ResizedPlacesEachElementOnTheBackground) {
  Frame* arr = FRAME_NEW(3, 2, 2, false, true);
  set_image(&arr[0], {{1, 2, 3}, {4, 5, 6}});
  // The mask deliberately disagrees with the pixels, which are all non-zero, so the test can tell
  // that it is carried over as it is and not derived anew.
  set_image(&arr[0], {{1, 0, 1}, {1, 1, 0}}, true);
  set_image(&arr[1], {{7, 8, 9}, {10, 11, 12}});
  set_image(&arr[1], {{1, 1, 1}, {1, 1, 1}}, true);
  arr[1].frameid = 42;
  arr[1].offset = {1, 0};  // drawn one column further right
  Frame* big = FRAME_RESIZED(arr, 5, 4, 1, 1, 9);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->arraylen, 2);
  EXPECT_EQ(big[1].frameid, 42);
  // The old offset has been worked into the pixel positions, so it is reset. Keeping it would
  // shift the image twice when drawn.
  EXPECT_EQ(big[1].offset, (XYPair{0, 0}));
  EXPECT_EQ(image_of(&big[0]),
            (Pixels{{9, 9, 9, 9, 9}, {9, 1, 2, 3, 9}, {9, 4, 5, 6, 9}, {9, 9, 9, 9, 9}}));
  // The border is filled with colour 9 in the image but 0 in the mask, so the added area stays
  // transparent.
  EXPECT_EQ(image_of(&big[0], true),
            (Pixels{{0, 0, 0, 0, 0}, {0, 1, 0, 1, 0}, {0, 1, 1, 0, 0}, {0, 0, 0, 0, 0}}));
  // Position 1 plus the element's offset of 1 puts the left edge at column 2. The 9 that ends the
  // second row is therefore a source pixel and not background, just as 12 is below it.
  EXPECT_EQ(image_of(&big[1]),
            (Pixels{{9, 9, 9, 9, 9}, {9, 9, 7, 8, 9}, {9, 9, 10, 11, 12}, {9, 9, 9, 9, 9}}));

  // Position -1 pushes the first column out, and the 2 by 1 size keeps columns 1 and 2 of the top
  // row: {2, 3}.
  Frame* small = FRAME_RESIZED(arr, 2, 1, -1, 0, 0);
  EXPECT_EQ(image_of(small), (Pixels{{2, 3}}));
  FRAME_UNLOAD(&small);
  FRAME_UNLOAD(&big);
  FRAME_UNLOAD(&arr);
}

TEST_F(FrameTest, AddMask) {
  Frame* fr = numbered_frame(3, 2);
  // Gives the image one transparent pixel, so the derived mask has a zero to carry over. The mask
  // takes the pixel values themselves, not just 0 and 1.
  fr->image[1] = 0;
  FRAME_ADD_MASK(fr);
  ASSERT_NE(fr->mask, nullptr);
  EXPECT_EQ(image_of(fr, true), image_of(fr));
  uint8_t* mask = fr->mask;
  // Asking for an empty mask does not wipe one that exists: the buffer and its contents are left
  // alone.
  FRAME_ADD_MASK(fr, true);  // already has one
  EXPECT_EQ(fr->mask, mask);
  FRAME_UNLOAD(&fr);

  fr = numbered_frame(3, 2);
  FRAME_ADD_MASK(fr, true);
  EXPECT_EQ(image_of(fr, true), Pixels(2, std::vector<int>(3, 0)));
  FRAME_UNLOAD(&fr);

  Frame* surf = FRAME_NEW(2, 2, 1, false, false, true);
  Frame* base = numbered_frame(4, 4);
  Frame* view = FRAME_NEW_VIEW(base, 1, 1, 2, 2);
  LogWatch log;
  FRAME_ADD_MASK(surf);
  // A view's mask pointer leads into the base's mask, so a view has no buffer of its own to add.
  FRAME_ADD_MASK(view);
  EXPECT_TRUE(log.has("Error: FRAME_ADD_MASK:  NULL Frame.image"));
  EXPECT_TRUE(log.has("FRAME_ADD_MASK: can't add a mask to a view"));
  EXPECT_EQ(surf->mask, nullptr);
  EXPECT_EQ(view->mask, nullptr);
  for (Frame** f : {&surf, &view, &base}) FRAME_UNLOAD(f);
}

TEST_F(FrameTest, ClearFillsImageAndEmptiesMask) {
  Frame* fr = numbered_frame(3, 2, 1, true);
  set_image(fr, {{1, 1, 1}, {1, 1, 1}}, true);
  // The colour goes to the image alone. The mask is zeroed whatever the colour, which leaves the
  // Frame fully transparent where masks are used.
  FRAME_CLEAR(fr, 7);
  EXPECT_EQ(image_of(fr), Pixels(2, std::vector<int>(3, 7)));
  EXPECT_EQ(image_of(fr, true), Pixels(2, std::vector<int>(3, 0)));

  // A view clears only its own rectangle of the base.
  Frame* view = FRAME_NEW_VIEW(fr, 1, 0, 2, 1);
  FRAME_CLEAR(view, 3);
  EXPECT_EQ(image_of(fr), (Pixels{{7, 3, 3}, {7, 7, 7}}));

  RGBcolor saved = masterpal[5];
  masterpal[5].col = 0xFF445566;
  Frame* surf = FRAME_NEW(2, 2, 1, false, false, true);
  // A 32-bit Surface stores colours and not indices, so index 5 is looked up in masterpal at the
  // time of the clear.
  FRAME_CLEAR(surf, 5);
  for (int i = 0; i < 4; i++) EXPECT_EQ(surf->surface->pixels32[i].col, 0xFF445566u);
  LogWatch log;
  // One past the last palette index, 255. The call is refused before a pixel is touched.
  FRAME_CLEAR(surf, 256);
  EXPECT_TRUE(log.has("FRAME_CLEAR: bad colour 256"));
  EXPECT_EQ(surf->surface->pixels32[0].col, 0xFF445566u);
  masterpal[5] = saved;
  for (Frame** f : {&view, &fr, &surf}) FRAME_UNLOAD(f);
}

TEST_F(FrameTest, Describe) {
  EXPECT_EQ(FRAME_DESCRIBE(nullptr), "'(null)'");
  Frame* arr = FRAME_NEW(5, 4, 2, false, true);
  arr[1].offset = {-1, 2};
  // The numbers are array length, width and height, then the offset, the buffers and the flags.
  // The text ends in a space after the closing quote, which messages built from it depend on.
  std::string expected = "'(0x" + hex(&arr[1]) + ") 2*5*4 offset=-1,2 img=0x" + hex(arr[1].image) +
                         " msk=0x" + hex(arr[1].mask) +
                         " pitch=5 cached=0 aelem=1 view=0 base=0x0 refc=1' ";
  EXPECT_EQ(FRAME_DESCRIBE(&arr[1]), expected);
  Frame* view = FRAME_NEW_VIEW(arr, 0, 0, 2, 2);
  EXPECT_NE(FRAME_DESCRIBE(view).find(" view=1 base=0x" + hex(arr) + " refc=1' "),
            std::string::npos);
  FRAME_UNLOAD(&view);
  FRAME_UNLOAD(&arr);
}

TEST_F(FrameTest, FlipMirrorsImageAndMask) {
  Frame* fr = FRAME_NEW(3, 2, 1, false, true);
  set_image(fr, {{1, 2, 3}, {4, 5, 6}});
  set_image(fr, {{1, 0, 0}, {0, 0, 1}}, true);
  // Image and mask have to turn together, or transparency would no longer line up with the pixels.
  FRAME_FLIP_HORIZ(fr);
  EXPECT_EQ(image_of(fr), (Pixels{{3, 2, 1}, {6, 5, 4}}));
  EXPECT_EQ(image_of(fr, true), (Pixels{{0, 0, 1}, {1, 0, 0}}));
  FRAME_FLIP_VERT(fr);
  EXPECT_EQ(image_of(fr), (Pixels{{6, 5, 4}, {3, 2, 1}}));
  EXPECT_EQ(image_of(fr, true), (Pixels{{1, 0, 0}, {0, 0, 1}}));

  // Only the view's own rectangle of a wider base is mirrored.
  Frame* base = numbered_frame(4, 3);
  Frame* view = FRAME_NEW_VIEW(base, 1, 1, 3, 2);
  // The view's rectangle is {18, 19, 20}, {34, 35, 36}. Mirrored both ways it reads {36, 35, 34},
  // {20, 19, 18}, while column 0 and the top row stay. The flip is allowed because the view's own
  // count is 1, although the base's is 2.
  FRAME_FLIP_HORIZ(view);
  FRAME_FLIP_VERT(view);
  EXPECT_EQ(image_of(base), (Pixels{{1, 2, 3, 4}, {17, 36, 35, 34}, {33, 20, 19, 18}}));
  FRAME_UNLOAD(&view);
  // A Frame that is not counted may be flipped.
  base->refcount = NOREFC;
  FRAME_FLIP_VERT(base);
  EXPECT_EQ(image_of(base), (Pixels{{33, 20, 19, 18}, {17, 36, 35, 34}, {1, 2, 3, 4}}));
  // Counting has to be restored, since an uncounted Frame would not be freed by the release.
  base->refcount = 1;
  FRAME_UNLOAD(&base);

  // A second holder makes the count 2. Flipping works in place and would change the pixels under
  // that holder, so both flips are refused.
  Frame* shared = FRAME_REFERENCE(fr);
  {
    LogWatch log;
    FRAME_FLIP_HORIZ(fr);
    FRAME_FLIP_VERT(fr);
    EXPECT_TRUE(log.has("FRAME_FLIP_HORIZ: illegal when refc>1"));
    EXPECT_TRUE(log.has("FRAME_FLIP_VERT: illegal when refc>1"));
    EXPECT_EQ(image_of(fr), (Pixels{{6, 5, 4}, {3, 2, 1}}));
  }
  FRAME_UNLOAD(&shared);
  FRAME_UNLOAD(&fr);

  Frame* surf = FRAME_NEW(2, 2, 1, false, false, true);
  LogWatch log;
  FRAME_FLIP_HORIZ(surf);
  FRAME_FLIP_VERT(surf);
  EXPECT_TRUE(log.has("FRAME_FLIP_HORIZ:  NULL Frame.image"));
  EXPECT_TRUE(log.has("FRAME_FLIP_VERT:  NULL Frame.image"));
  FRAME_UNLOAD(&surf);
}

TEST_F(FrameTest, RotationsTurnByAQuarter) {
  Frame* fr = FRAME_NEW(3, 2, 1, false, true);
  set_image(fr, {{1, 2, 3}, {4, 5, 6}});
  set_image(fr, {{1, 1, 0}, {0, 0, 0}}, true);
  fr->offset = {5, 5};
  // Source pixel (x, y) moves to (h - 1 - y, x): the 1 at (0, 0) lands on (1, 0), and the 6 at (2,
  // 1) on (0, 2). The source's draw offset is not carried over.
  Frame* r270 = FRAME_ROTATED_270(fr);
  ASSERT_NE(r270, nullptr);
  EXPECT_EQ(r270->w, 2);
  EXPECT_EQ(r270->h, 3);
  EXPECT_EQ(image_of(r270), (Pixels{{4, 1}, {5, 2}, {6, 3}}));  // top row is the right column
  EXPECT_EQ(image_of(r270, true), (Pixels{{0, 1}, {0, 1}, {0, 0}}));
  EXPECT_EQ(r270->offset, (XYPair{0, 0}));
  // The opposite turn: (x, y) moves to (y, w - 1 - x), so the 3 at (2, 0) lands on (0, 0).
  Frame* r90 = FRAME_ROTATED_90(fr);
  EXPECT_EQ(image_of(r90),
            (Pixels{{3, 6}, {2, 5}, {1, 4}}));  // top row is the left column, upwards
  EXPECT_EQ(image_of(r90, true), (Pixels{{0, 0}, {1, 0}, {1, 0}}));

  Frame* surf = FRAME_NEW(2, 2, 1, false, false, true);
  LogWatch log;
  EXPECT_EQ(FRAME_ROTATED_90(surf), nullptr);
  EXPECT_EQ(FRAME_ROTATED_270(surf), nullptr);
  EXPECT_TRUE(log.has("Error: FRAME_ROTATED_90:  NULL Frame.image"));
  EXPECT_TRUE(log.has("Error: FRAME_ROTATED_270:  NULL Frame.image"));
  EXPECT_EQ(FRAME_ROTATED_90(nullptr), nullptr);
  for (Frame** f : {&fr, &r270, &r90, &surf}) FRAME_UNLOAD(f);
}

SpriteCacheEntry* removed_entry = nullptr;
// Records which cache entry the validity check asks to have removed.
void record_removed(SpriteCacheEntry* entry) { removed_entry = entry; }

TEST_F(FrameTest, ValidityTest) {
  frame_sprite_hooks.SPRITE_REMOVE_CACHE = record_removed;
  EXPECT_FALSE(FRAME_IS_VALID(nullptr));
  Frame* good = FRAME_NEW(4, 4);
  EXPECT_TRUE(FRAME_IS_VALID(good));
  Frame* surf = FRAME_NEW(4, 4, 1, false, false, true);
  EXPECT_TRUE(FRAME_IS_VALID(surf));
  uint8_t* const img = good->image;

  struct Case {
    const char* name;
    // Lambdas without captures convert to this pointer type. The second Frame is passed in for the
    // case that has to borrow a real Surface.
    void (*spoil)(Frame* fr, Frame* surf);
  };
  // Each row breaks one property of an otherwise valid 4 by 4 Frame, so a failure points to the
  // single check that is missing.
  const Case cases[] = {
      {"refcount 0", [](Frame* f, Frame*) { f->refcount = 0; }},
      {"refcount above 100000", [](Frame* f, Frame*) { f->refcount = 100001; }},
      {"negative width", [](Frame* f, Frame*) { f->w = -1; }},
      {"pitch below width", [](Frame* f, Frame*) { f->pitch = 3; }},
      {"no image", [](Frame* f, Frame*) { f->image = nullptr; }},
      {"freed-heap pattern",
       [](Frame* f, Frame*) { f->image = reinterpret_cast<uint8_t*>(0xFEEEFEEEu); }},
      {"uninitialised mask",
       [](Frame* f, Frame*) { f->mask = reinterpret_cast<uint8_t*>(0xBAADF00Du); }},
      {"image and surface", [](Frame* f, Frame* s) { f->surface = s->surface; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Copies the whole record, pointers included. Putting it back at the end of the loop keeps one
    // case from spoiling the next and lets the real image be freed at the end.
    Frame saved = *good;
    c.spoil(good, surf);
    // Gives the broken Frame a cache entry, so that the check has something to remove. The address
    // is compared and not followed.
    good->cacheentry = reinterpret_cast<SpriteCacheEntry*>(0x2000);
    removed_entry = nullptr;
    LogWatch log;
    EXPECT_FALSE(FRAME_IS_VALID(good));
    // Matches just the address at the start of the description, because the fields after it vary
    // with what was spoiled.
    EXPECT_TRUE(log.has("Invalid sprite '(0x" + hex(good) + ")")) << log.text();
    EXPECT_EQ(removed_entry, reinterpret_cast<SpriteCacheEntry*>(0x2000));
    *good = saved;
  }
  EXPECT_EQ(good->image, img);
  good->refcount = NOREFC;
  EXPECT_TRUE(FRAME_IS_VALID(good));
  good->refcount = 1;
  FRAME_UNLOAD(&good);
  FRAME_UNLOAD(&surf);
}

TEST_F(FrameTest, FramePtrVectorsHoldReferences) {
  Frame* arr = FRAME_NEW(3, 2, 3, false, true);
  for (int i = 0; i < 3; i++) {
    set_image(&arr[i], Pixels(2, std::vector<int>(3, 10 + i)));
    set_image(&arr[i], Pixels(2, std::vector<int>(3, i)), true);
    arr[i].frameid = 100 + i;
  }
  // Turns each element into a Frame of its own with its own pixels, so the vector does not depend
  // on arr staying alive.
  Frame** vec = FRAME_ARRAY_TO_VECTOR(arr);
  ASSERT_EQ(array_length(vec), 3);
  EXPECT_EQ(array_type(vec), &type_table_Frame_ptr);
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(vec[i]->refcount, 1);
    EXPECT_EQ(vec[i]->arraylen, 1);
    EXPECT_EQ(vec[i]->frameid, 100 + i);
    EXPECT_NE(vec[i]->image, arr[i].image);
    EXPECT_EQ(image_of(vec[i]), image_of(&arr[i]));
  }

  // A larger later Frame is cut to the first one's size.
  Frame* wide = numbered_frame(5, 5, 1, true);
  set_image(wide, Pixels(5, std::vector<int>(5, 1)), true);
  // The vector holds one reference and the variable wide still holds another.
  V_APPEND(vec, wide);  // copying an element takes a reference
  EXPECT_EQ(wide->refcount, 2);
  Frame* back = FRAME_VECTOR_TO_ARRAY(vec);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->arraylen, 4);
  EXPECT_EQ(back[3].w, 3);
  EXPECT_EQ(back[2].frameid, 102);
  EXPECT_EQ(image_of(&back[1]), image_of(&arr[1]));
  EXPECT_EQ(image_of(&back[2], true), image_of(&arr[2], true));
  // The first Frame in the vector is 3 by 2, which sets the size of the whole array. Of the 5 by 5
  // Frame the top-left 3 by 2 pixels remain.
  EXPECT_EQ(image_of(&back[3]), (Pixels{{1, 2, 3}, {17, 18, 19}}));

  Frame* copy = nullptr;
  // Copies the pointer and takes a reference, which is the third after the variable and the
  // vector.
  _FRAME_COPYCTOR(&copy, &wide);
  EXPECT_EQ(copy, wide);
  EXPECT_EQ(wide->refcount, 3);
  EXPECT_EQ(FRAME_PTR_COMPARE_FUNC(&copy, &wide), 0);
  EXPECT_NE(FRAME_PTR_COMPARE_FUNC(&copy, &arr), 0);
  // Allocates a cell that holds the pointer without counting it, so deleting the cell must not
  // release the Frame either.
  void* cell = FRAME_PTR_COPY(&wide);
  EXPECT_EQ(*static_cast<Frame**>(cell), wide);
  EXPECT_EQ(wide->refcount, 3);  // no reference taken
  FRAME_PTR_DELETE(cell);
  FRAME_PTR_DELETE(nullptr);
  FRAME_UNLOAD(&copy);

  // The count of wide has gone from 3 to 2 with copy's release, and goes to 1 as the vector drops
  // its share.
  array_free(&vec);  // releases every element
  EXPECT_EQ(wide->refcount, 1);
  EXPECT_EQ(FRAME_VECTOR_TO_ARRAY(nullptr), nullptr);
  for (Frame** f : {&arr, &wide, &back}) FRAME_UNLOAD(f);
}

// ---------------------------------------------------------------------------
// Clipping

TEST_F(FrameTest, SetclipBoundsToTheFrame) {
  {
    LogWatch log;
    // Relies on the clip record being unbound at this point, since without a Frame there is no
    // size to clip against.
    SETCLIP();
    EXPECT_TRUE(log.has("Trying to setclip with no Frame"));
  }
  Frame* fr = FRAME_NEW(16, 16);
  struct Case {
    int32_t l, t, r, b;
    int32_t el, et, er, eb;
  };
  // Edges are inclusive, so the far limit is 15. A left edge of 20 is held to 16, one past the
  // last column, which leaves an empty clip. A right edge of -1 is raised to 0, so that clip still
  // holds column 0.
  const Case cases[] = {
      {5, 5, 999999, 999999, 5, 5, 15, 15},
      {20, 0, 999999, 999999, 16, 0, 15, 15},
      {-4, -4, -1, 3, 0, 0, 0, 3},
      {0, 0, 999999, 999999, 0, 0, 15, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.l << "," << c.t << "," << c.r << "," << c.b);
    SETCLIP(c.l, c.t, c.r, c.b, fr);
    const ClipState& clip = GET_CLIPRECT(fr);
    EXPECT_EQ(clip.frame, fr);
    EXPECT_EQ(clip.left, c.el);
    EXPECT_EQ(clip.top, c.et);
    EXPECT_EQ(clip.right, c.er);
    EXPECT_EQ(clip.bottom, c.eb);
  }
  FRAME_UNLOAD(&fr);
}

TEST_F(FrameTest, ShrinkclipAndRestoreByValue) {
  Frame* fr = FRAME_NEW(16, 16);
  SETCLIP(2, 2, 12, 12, fr);
  // Has to be a copy. A reference would follow the shrinking below, and there would be nothing to
  // restore.
  ClipState saved = GET_CLIPRECT(fr);
  // The new edges are the intersection of both rectangles: left is max(2, 5) = 5 and right is
  // min(12, 20) = 12. The result is true while something is left to draw on.
  EXPECT_TRUE(SHRINKCLIP(5, 0, 20, 8, fr));
  ClipState now = GET_CLIPRECT(fr);
  EXPECT_EQ(now.left, 5);
  EXPECT_EQ(now.top, 2);
  EXPECT_EQ(now.right, 12);
  EXPECT_EQ(now.bottom, 8);
  EXPECT_FALSE(SHRINKCLIP(30, 30, 40, 40, fr));
  now = GET_CLIPRECT(fr);
  // Left stops at 16 and right stays at 12. Left beyond right is how an empty clip is stored, and
  // the call returns false.
  EXPECT_EQ(now.left, 16);
  EXPECT_EQ(now.right, 12);
  // Restores the bound Frame along with the edges. As that is still fr, the next GET_CLIPRECT(fr)
  // keeps the edges instead of resetting them.
  GET_CLIPRECT() = saved;
  now = GET_CLIPRECT(fr);
  EXPECT_EQ(now.left, 2);
  EXPECT_EQ(now.bottom, 12);
  FRAME_UNLOAD(&fr);
}

// ---------------------------------------------------------------------------
// Drawing

// A page-sized destination of background 200 and a numbered source.
struct DrawFixture {
  Frame* dest = FRAME_NEW(20, 12);
  // Values run from 1 to 1 + 9 + 9 * 16 = 154, so none equals the background of 200. A pixel of
  // value 200 would be missed by drawn().
  Frame* src = numbered_frame(10, 10);
  DrawFixture() { FRAME_CLEAR(dest, 200); }
  ~DrawFixture() {
    FRAME_UNLOAD(&dest);
    FRAME_UNLOAD(&src);
  }
  // The pixels of dest that are not the background, as (x, y, value) triples.
  std::vector<std::vector<int>> drawn() const {
    // Triples come out row by row and left to right, and expected lists must use the same order to
    // compare equal.
    std::vector<std::vector<int>> ret;
    for (int y = 0; y < dest->h; y++)
      for (int x = 0; x < dest->w; x++)
        if (dest->image[y * dest->pitch + x] != 200)
          ret.push_back({x, y, dest->image[y * dest->pitch + x]});
    return ret;
  }
};

TEST_F(FrameTest, DrawClipsAtTheEdges) {
  struct Case {
    int32_t x, y;
    int32_t left, top, right, bottom;  // covered destination rectangle; left > right: none
  };
  // At (-3, -2) the 10 by 10 source reaches (6, 7), and its first visible pixel is source (3, 2),
  // worth 36. The rows near the int32 limits make sure that far-off positions are rejected without
  // arithmetic wrapping them back into view.
  const Case cases[] = {
      {-3, -2, 0, 0, 6, 7},        {15, 8, 15, 8, 19, 11},       {20, 0, 1, 0, 0, 0},
      {0, -10, 1, 0, 0, 0},        {-10, 0, 1, 0, 0, 0},         {-2147483600, 0, 1, 0, 0, 0},
      {2147483600, 3, 1, 0, 0, 0}, {5, -2147483600, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    DrawFixture f;
    FRAME_DRAW(f.src, nullptr, c.x, c.y, false, f.dest);
    std::vector<std::vector<int>> expected;
    for (int y = c.top; y <= c.bottom && c.left <= c.right; y++)
      for (int x = c.left; x <= c.right; x++)
        expected.push_back({x, y, 1 + (x - c.x) + (y - c.y) * 16});
    EXPECT_EQ(f.drawn(), expected);
  }
}

TEST_F(FrameTest, DrawRespectsClipTranspMaskAndPalette) {
  DrawFixture f;
  // Inclusive edges give 3 by 3 pixels. One of them is transparent, so eight are expected.
  SETCLIP(2, 3, 4, 5, f.dest);
  f.src->image[(3 - 1) * 10 + (3 - 1)] = 0;  // lands on (3, 3)
  FRAME_DRAW(f.src, nullptr, 1, 1, true, f.dest);
  EXPECT_EQ(f.drawn(), (std::vector<std::vector<int>>{{2, 3, 1 + 1 + 2 * 16},
                                                      {4, 3, 1 + 3 + 2 * 16},
                                                      {2, 4, 1 + 1 + 3 * 16},
                                                      {3, 4, 1 + 2 + 3 * 16},
                                                      {4, 4, 1 + 3 + 3 * 16},
                                                      {2, 5, 1 + 1 + 4 * 16},
                                                      {3, 5, 1 + 2 + 4 * 16},
                                                      {4, 5, 1 + 3 + 4 * 16}}));

  // Clip set on one Frame is lost once another Frame is drawn onto.
  DrawFixture g;
  // Binds the clip record to g.dest. When f.dest is drawn on again its clip starts over at the
  // full Frame, which is why (0, 0) can be reached below.
  FRAME_DRAW(f.src, nullptr, 0, 0, false, g.dest);
  FRAME_CLEAR(f.dest, 200);
  Frame* tiny = FRAME_NEW(2, 1);
  tiny->image[0] = 5;
  tiny->image[1] = 6;
  Palette16* pal = PALETTE16_NEW_IDENTITY(16);
  pal->col[5] = 50;
  // Transparency is decided by the source index, which is 6 here, before the palette is applied.
  pal->col[6] = 0;  // maps onto colour 0, which is still drawn
  FRAME_DRAW(tiny, pal, 0, 0, true, f.dest);
  EXPECT_EQ(f.drawn(), (std::vector<std::vector<int>>{{0, 0, 50}, {1, 0, 0}}));
  PALETTE16_UNLOAD(&pal);

  // With a mask, the mask decides.
  FRAME_CLEAR(f.dest, 200);
  // An empty mask hides both pixels although they are non-zero; setting mask[1] then reveals the
  // second one, which lands on (19, 11).
  FRAME_ADD_MASK(tiny, true);
  tiny->mask[1] = 1;
  FRAME_DRAW(tiny, nullptr, 18, 11, true, f.dest);
  EXPECT_EQ(f.drawn(), (std::vector<std::vector<int>>{{19, 11, 6}}));
  FRAME_UNLOAD(&tiny);
}

TEST_F(FrameTest, DrawAddsScaledOffsetAndResolvesRelativePositions) {
  DrawFixture f;
  Frame* dot = FRAME_NEW(1, 1);
  dot->image[0] = 9;
  dot->offset = {2, -1};
  DrawOptions scaled(3);
  // The offset is scaled with the image: x = 10 + 2 * 3 = 16 and y = 10 - 1 * 3 = 7, and the
  // single pixel becomes a 3 by 3 block.
  FRAME_DRAW(dot, nullptr, 10, 10, false, f.dest, scaled);
  std::vector<std::vector<int>> block;
  for (int y = 7; y < 10; y++)
    for (int x = 16; x < 19; x++) block.push_back({x, y, 9});
  EXPECT_EQ(f.drawn(), block);

  // Scaled and clipped at the top-left corner.
  FRAME_CLEAR(f.dest, 200);
  dot->offset = {0, 0};
  Frame* two = FRAME_NEW(2, 1);
  two->image[0] = 4;
  two->image[1] = 5;
  // Scaled to 6 by 3, the image spans x -4 to 1 and y -2 to 0. Column 0 comes from source (0 + 4)
  // / 3 = 1, so the clipped edge starts inside the second pixel and not at a fresh one.
  FRAME_DRAW(two, nullptr, -4, -2, false, f.dest, scaled);
  EXPECT_EQ(f.drawn(), (std::vector<std::vector<int>>{{0, 0, 5}, {1, 0, 5}}));

  // Centre anchor and centre alignment: code 4.
  FRAME_CLEAR(f.dest, 200);
  constexpr int32_t kCentred = 4 * 10100000;
  Frame* bar = FRAME_NEW(4, 1);
  FRAME_CLEAR(bar, 8);
  // Centring puts the bar at 20 / 2 - 4 / 2 = 8, and the offset is still added to the resolved
  // position, so it covers columns 9 to 12.
  bar->offset = {1, 0};
  FRAME_DRAW(bar, nullptr, kCentred, 0, false, f.dest);
  EXPECT_EQ(f.drawn(),
            (std::vector<std::vector<int>>{{9, 0, 8}, {10, 0, 8}, {11, 0, 8}, {12, 0, 8}}));
  for (Frame** fr : {&dot, &two, &bar}) FRAME_UNLOAD(fr);
}

TEST_F(FrameTest, DrawBetweenDepths) {
  RGBcolor saved[256];
  // The whole table is saved because the entries used here take part in converting 8-bit pixels to
  // 32-bit ones.
  std::memcpy(saved, masterpal, sizeof saved);
  masterpal[7].col = 0xFF070707;
  masterpal[200].col = 0xFFC8C8C8;
  Frame* page32 = FRAME_NEW(4, 3, 1, false, false, true);
  FRAME_CLEAR(page32, 200);
  Frame* src = FRAME_NEW(2, 2);
  FRAME_CLEAR(src, 7);
  src->image[0] = 0;  // transparent
  FRAME_DRAW(src, nullptr, 3, 2, true, page32);
  auto words = [](const Frame* fr) {
    std::vector<uint32_t> ret;
    for (int i = 0; i < fr->w * fr->h; i++) ret.push_back(fr->surface->pixels32[i].col);
    return ret;
  };
  std::vector<uint32_t> got = words(page32);
  std::vector<uint32_t> want(12, 0xFFC8C8C8);
  EXPECT_EQ(got, want);  // (3, 2) is the transparent pixel; the rest is clipped
  // Source (0, 0) is transparent, so (1, 0) keeps the background; the other three land on (2, 0),
  // (1, 1) and (2, 1).
  FRAME_DRAW(src, nullptr, 1, 0, true, page32);
  got = words(page32);
  want[1 * 4 + 1] = want[2] = want[1 * 4 + 2] = 0xFF070707;
  EXPECT_EQ(got, want);

  {
    LogWatch log;
    // The refusal must leave the page as it was, so the earlier expectation is reused unchanged.
    FRAME_DRAW(src, nullptr, 0, 0, false, page32, DrawOptions(2));
    EXPECT_TRUE(log.has("FRAME_DRAW_INTERNAL: scale not supported with 32-bit Frames"));
    got = words(page32);
    EXPECT_EQ(got, want);
  }

  // An 8-bit Surface-backed source: unscaled through the Surface copy, scaled refused.
  Surface* surf8 = nullptr;
  ASSERT_EQ(gfx_surfaceCreate(2, 1, SF_8bit, SU_Def, &surf8), 0);
  surf8->pixels8[0] = 11;
  surf8->pixels8[1] = 12;
  Frame* sfr = FRAME_WITH_SURFACE(surf8);
  // The Frame holds its own reference to the Surface, so the creator's can be dropped right away
  // and the draw below still finds the pixels.
  gfx_surfaceDestroy(&surf8);
  Frame* dest8 = FRAME_NEW(3, 1, 1, true);
  FRAME_DRAW(sfr, nullptr, 1, 0, false, dest8);
  EXPECT_EQ(image_of(dest8), (Pixels{{0, 11, 12}}));
  {
    LogWatch log;
    // The scale is refused for this source although its Surface is 8-bit: being Surface-backed is
    // enough.
    FRAME_DRAW(sfr, nullptr, 0, 0, false, dest8, DrawOptions(2));
    EXPECT_TRUE(log.has("FRAME_DRAW_INTERNAL: 32-bit Frames don't support scale<>1"));
    EXPECT_EQ(image_of(dest8), (Pixels{{0, 11, 12}}));
  }
  {
    LogWatch log;
    FRAME_DRAW(nullptr, nullptr, 0, 0, false, dest8);
    FRAME_DRAW(src, nullptr, 0, 0, false, static_cast<Frame*>(nullptr));
    EXPECT_TRUE(log.has("FRAME_DRAW: trying to draw from/to null frame"));
  }
  for (Frame** f : {&page32, &src, &sfr, &dest8}) FRAME_UNLOAD(f);
  std::memcpy(masterpal, saved, sizeof saved);
}

TEST_F(FrameTest, DrawWithWriteMask) {
  Frame* dest = FRAME_NEW(3, 1, 1, true, true);
  Frame* src = FRAME_NEW(2, 1, 1, false, true);
  src->image[0] = 4;
  src->image[1] = 0;
  src->mask[0] = 0;
  src->mask[1] = 1;
  DrawOptions opts(1);
  opts.write_mask = 1;
  // Transparency is off, so the source mask hides nothing: the 4 is drawn although its mask is 0.
  // With write_mask set, the source mask is copied beside the image, giving {0, 0, 1}.
  FRAME_DRAW(src, nullptr, 1, 0, false, dest, opts);
  EXPECT_EQ(image_of(dest), (Pixels{{0, 4, 0}}));
  EXPECT_EQ(image_of(dest, true), (Pixels{{0, 0, 1}}));
  FRAME_UNLOAD(&dest);
  FRAME_UNLOAD(&src);
}

}  // namespace
