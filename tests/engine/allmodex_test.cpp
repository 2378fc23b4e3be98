/*
 * Drives the numbered page table through allocating, freeing, viewing, copying, resizing and
 * switching between 8-bit and 32-bit colour. The fixture builds fresh start-up pages for each
 * test, with a palette and background colour chosen so that a single pixel tells which colour
 * index was written. Pages are reached by number through the global table, and the current page,
 * resolution and hooks are globals too, so a test sets them just before the call that reads them
 * and the teardown puts them back. Error paths are checked through the text they add to the debug
 * log.
 */
#include "engine/allmodex.h"

#include "engine/frame.h"
#include "engine/surface.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the debug log gained since construction.
class LogWatch {
 public:
  // Only the log's length is kept, so a watch must be constructed before the call whose message it
  // looks for.
  LogWatch() : start_(read_file_bytes("g_debug.txt").size()) {}
  std::string text() const {
    std::string all = read_file_bytes("g_debug.txt");
    // A log no longer than at the start yields an empty string; substr would throw if the start
    // lay past the end.
    return all.size() > start_ ? all.substr(start_) : "";
  }
  bool has(const std::string& s) const { return text().find(s) != std::string::npos; }

 private:
  size_t start_;
};

// The hook is a plain function with no object to write to, so its messages collect here, and SetUp
// empties the list.
std::vector<std::pair<std::string, double>> overlays;
void record_overlay(const std::string& text, double seconds) {
  overlays.emplace_back(text, seconds);
}
int32_t background_5() { return 5; }

// The start-up pages, a master palette in which index i is (i, 2i, 3i) mod 256
// with alpha 255, background colour 5, and overlay messages recorded.
class AllmodexTest : public testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(saved_pal_, masterpal, sizeof saved_pal_);
    // Index 10 becomes 0xFF0A141E, and index 200 wraps to 0xFFC89058. Red is the index itself, so
    // no two entries are equal.
    for (int i = 0; i < 256; i++)
      masterpal[i].col = 0xFF000000u | (i << 16) | ((i * 2 & 255) << 8) | (i * 3 & 255);
    vpage_hooks.background_colour = background_5;
    vpage_hooks.SHOW_OVERLAY_MESSAGE = record_overlay;
    overlays.clear();
    VPAGES_INIT();
  }
  // These globals outlive the test. The clip rectangle's frame is cleared too, so that it cannot
  // go on naming a Frame this test has released.
  void TearDown() override {
    VPAGES_QUIT();
    reset_vpage_hooks();
    vpage = 0;
    vpages_bitdepth = 8;
    resolution = {320, 200};
    last_vispage = -1;
    std::memcpy(masterpal, saved_pal_, sizeof saved_pal_);
    GET_CLIPRECT().frame = nullptr;
  }
  static uint8_t px(int page, int x, int y) {
    Frame* fr = vpages[page];
    return fr->image[y * fr->pitch + x];
  }
  // Needs a page with a surface; 8-bit pages have none and are read with px instead.
  static uint32_t px32(int page, int x, int y) {
    Surface* s = vpages[page]->surface;
    return s->pixels32[y * s->pitch + x].col;
  }
  RGBcolor saved_pal_[256];
};

TEST_F(AllmodexTest, StartupPagesAndDefaults) {
  ASSERT_EQ(vpages.size(), 4u);
  for (int p = 0; p < 4; p++) {
    SCOPED_TRACE(p);
    Frame* fr = vpages[p];
    ASSERT_NE(fr, nullptr);
    EXPECT_EQ(fr->w, 320);
    EXPECT_EQ(fr->h, 200);
    EXPECT_EQ(fr->surface, nullptr);
    EXPECT_EQ(fr->refcount, 1);  // the table's only
    EXPECT_EQ(px(p, 0, 0), 0);
    EXPECT_EQ(px(p, 319, 199), 0);
  }
  EXPECT_FALSE(VPAGES_ARE_32BIT());
  // Both names refer to one variable, so a write through either is seen by the other.
  EXPECT_EQ(&current_vpage, &vpage);

  // ALLOCATEPAGE without arguments takes its size from the resolution at the time of the call.
  resolution = {64, 48};
  int page = ALLOCATEPAGE();
  EXPECT_EQ(vpages[page]->w, 64);
  EXPECT_EQ(vpages[page]->h, 48);
  EXPECT_EQ(vpages[page]->surface, nullptr);
  int page32 = ALLOCATEPAGE(100, 50, 32);  // 32-bit though the pages are 8-bit
  ASSERT_NE(vpages[page32]->surface, nullptr);
  EXPECT_EQ(vpages[page32]->surface->format, SF_32bit);
  EXPECT_EQ(px32(page32, 99, 49), masterpal[0].col);
  LogWatch log;
  // An unsupported depth is logged but still yields a page, an 8-bit one.
  int bad = ALLOCATEPAGE(10, 10, 16);
  EXPECT_TRUE(log.has("allocatepage: Bad bitdepth 16"));
  EXPECT_EQ(vpages[bad]->surface, nullptr);
}

TEST_F(AllmodexTest, FreedNumbersAreReusedLowestFirst) {
  EXPECT_EQ(ALLOCATEPAGE(), 4);
  EXPECT_EQ(ALLOCATEPAGE(), 5);
  FREEPAGE(2);
  FREEPAGE(4);
  // A freed slot stays in the table as null, so the numbers of the other pages do not shift.
  EXPECT_EQ(vpages[2], nullptr);
  EXPECT_EQ(ALLOCATEPAGE(), 2);
  EXPECT_EQ(ALLOCATEPAGE(), 4);
  EXPECT_EQ(vpages.size(), 6u);
  EXPECT_EQ(ALLOCATEPAGE(), 6);  // no empty slot: the table grows by one
  EXPECT_EQ(vpages.size(), 7u);

  // A registered Frame gets the table's own reference.
  Frame* fr = FRAME_NEW(8, 8);
  FREEPAGE(0);
  EXPECT_EQ(REGISTERPAGE(fr), 0);
  // One reference is the test's and one the table's; the unload below gives up only the test's.
  EXPECT_EQ(fr->refcount, 2);
  FRAME_UNLOAD(&fr);
}

TEST_F(AllmodexTest, FreeingABadPageChangesNothing) {
  FREEPAGE(2);
  std::vector<Frame*> before = vpages;
  // An already freed slot, a negative number, the first number past the end and one far beyond it.
  for (int page : {2, -1, 4, 1000}) {
    SCOPED_TRACE(page);
    LogWatch log;
    FREEPAGE(page);
    EXPECT_TRUE(log.has("Tried to free unallocated/invalid page " + std::to_string(page)));
    EXPECT_EQ(vpages, before);
  }
}

TEST_F(AllmodexTest, PageNumberOutsideTheTableIsFatal) {
  // The statement runs in a child process, so its exit does not end the test program.
  EXPECT_EXIT(CLEARPAGE(4, 0), testing::ExitedWithCode(1), "out of bounds of vpages");
  EXPECT_EXIT(COPYPAGE(-1, 0), testing::ExitedWithCode(1), "out of bounds of vpages");
}

TEST_F(AllmodexTest, CompatPageIsACentredView) {
  struct Case {
    int32_t w, h;
    int32_t x, y, vw, vh;
  };
  // The offset is half the spare size: (400 - 320) / 2 = 40 and (300 - 200) / 2 = 50. For 321 the
  // half is 0.5 and goes to 0, for 323 it is 1.5 and goes to 2. A 300x150 base would give -10 and
  // -25, which are cut to 0.
  const Case cases[] = {
      {400, 300, 40, 50, 320, 200},
      {321, 201, 0, 0, 320, 200},  // halves round to even
      {323, 203, 2, 2, 320, 200},
      {300, 150, 0, 0, 300, 150},  // smaller base: the view is bounded to it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    vpage = ALLOCATEPAGE(c.w, c.h);
    Frame* base = vpages[vpage];
    int page = COMPATPAGE();
    Frame* view = vpages[page];
    EXPECT_EQ(view->isview, 1u);
    EXPECT_EQ(view->base, base);
    EXPECT_EQ(view->w, c.vw);
    EXPECT_EQ(view->h, c.vh);
    // The view shares the base's pixels and starts part way into them; nothing is copied.
    EXPECT_EQ(view->image, base->image + c.y * base->pitch + c.x);
    EXPECT_EQ(view->refcount, 1);
    FREEPAGE(page);
    FREEPAGE(vpage);
  }
}

TEST_F(AllmodexTest, DuplicateCopyAndClear) {
  vpages[1]->image[5] = 77;
  int dup = DUPLICATEPAGE(1);
  EXPECT_EQ(dup, 4);
  EXPECT_EQ(vpages[dup]->fixeddepth, 1u);
  EXPECT_EQ(vpages[1]->fixeddepth, 0u);
  EXPECT_NE(vpages[dup]->image, vpages[1]->image);
  EXPECT_EQ(px(dup, 5, 0), 77);
  EXPECT_EQ(vpages[dup]->refcount, 1);

  // Copying includes colour 0 and is limited to the overlap.
  int small = ALLOCATEPAGE(4, 2);
  CLEARPAGE(small, 9);
  vpages[small]->image[0] = 0;
  CLEARPAGE(2);
  EXPECT_EQ(px(2, 100, 100), 5);  // the background UI colour
  COPYPAGE(small, 2);
  EXPECT_EQ(px(2, 0, 0), 0);
  EXPECT_EQ(px(2, 3, 1), 9);
  // Just right of the 4x2 source and, on the next line, just below it: both keep the background.
  EXPECT_EQ(px(2, 4, 1), 5);
  EXPECT_EQ(px(2, 0, 2), 5);
  // The larger page is cut to 4x2, so its 77 at x = 5 does not arrive.
  COPYPAGE(1, small);
  EXPECT_EQ(px(small, 0, 0), 0);
  EXPECT_EQ(px(small, 3, 1), 0);
}

TEST_F(AllmodexTest, ResizePageKeepsPictureAtTopLeft) {
  vpages[1]->image[0] = 3;
  vpages[1]->image[319 + 199 * 320] = 4;
  // A second reference keeps the old Frame alive, to show that resizing puts a new Frame in the
  // table and leaves the old one unaltered.
  Frame* holder = FRAME_REFERENCE(vpages[1]);
  LOCK_PAGE_SIZE(1, 330, 210);
  Frame* fr = vpages[1];
  EXPECT_NE(fr, holder);
  EXPECT_EQ(fr->w, 330);
  EXPECT_EQ(fr->noresize, 1u);
  EXPECT_EQ(px(1, 0, 0), 3);
  EXPECT_EQ(px(1, 319, 199), 4);
  EXPECT_EQ(px(1, 320, 199), 5);
  EXPECT_EQ(px(1, 0, 200), 5);
  EXPECT_EQ(holder->w, 320);  // other holders keep the old Frame
  EXPECT_EQ(holder->refcount, 1);
  FRAME_UNLOAD(&holder);

  resolution = {100, 60};
  UNLOCK_PAGE_SIZE(1);
  EXPECT_EQ(vpages[1]->w, 100);
  EXPECT_EQ(vpages[1]->noresize, 0u);

  int dup = DUPLICATEPAGE(1);
  RESIZEPAGE(dup, 50, 50);
  // The duplicate had this flag set; the resized Frame does not carry it over.
  EXPECT_EQ(vpages[dup]->fixeddepth, 0u);

  // 32-bit pages stay 32-bit.
  int page32 = ALLOCATEPAGE(2, 2, 32);
  RESIZEPAGE(page32, 3, 3);
  ASSERT_NE(vpages[page32]->surface, nullptr);
  EXPECT_EQ(px32(page32, 2, 2), masterpal[5].col);
  EXPECT_EQ(px32(page32, 1, 1), masterpal[0].col);

  FREEPAGE(2);
  LogWatch log;
  RESIZEPAGE(2, 10, 10);
  EXPECT_TRUE(log.has("RESIZEPAGE: NULL page"));
  EXPECT_EQ(vpages[2], nullptr);
  RESIZEPAGE(3, 0, 10);  // refused size: the page stays
  EXPECT_TRUE(log.has("frame_new: bad size 0*10*1"));
  EXPECT_EQ(vpages[3]->w, 320);
}

TEST_F(AllmodexTest, SwitchingDepthConvertsPagesAndRebuildsViews) {
  vpages[0]->image[0] = 10;
  vpages[2]->image[1] = 20;
  int dup8 = DUPLICATEPAGE(2);  // stays 8-bit
  int view = COMPATPAGE();
  Frame* oldview = vpages[view];

  SWITCH_TO_32BIT_VPAGES();
  EXPECT_TRUE(VPAGES_ARE_32BIT());
  ASSERT_NE(vpages[0]->surface, nullptr);
  EXPECT_EQ(px32(0, 0, 0), masterpal[10].col);
  EXPECT_EQ(px32(2, 1, 0), masterpal[20].col);
  EXPECT_EQ(px32(2, 0, 0), masterpal[0].col);
  EXPECT_EQ(vpages[dup8]->surface, nullptr);
  EXPECT_EQ(vpages[dup8]->image[1], 20);
  Frame* newview = vpages[view];
  // The old view pointed into the 8-bit pixels of a page that has been replaced, so it has to be
  // made anew on the new page.
  EXPECT_NE(newview, oldview);
  ASSERT_NE(newview->surface, nullptr);
  EXPECT_EQ(newview->base, vpages[vpage]);

  // Made while the pages are 32-bit, so it is fixed at that depth for the switch back.
  int dup32 = DUPLICATEPAGE(2);
  SWITCH_TO_32BIT_VPAGES();  // already 32-bit: nothing changes, not even the views
  EXPECT_EQ(vpages[view], newview);

  SWITCH_TO_8BIT_VPAGES();
  EXPECT_FALSE(VPAGES_ARE_32BIT());
  EXPECT_EQ(vpages[2]->surface, nullptr);
  EXPECT_EQ(px(2, 1, 0), 5);  // not converted back: the background colour
  EXPECT_EQ(px(0, 0, 0), 5);
  ASSERT_NE(vpages[dup32]->surface, nullptr);  // the duplicate keeps its picture
  EXPECT_EQ(px32(dup32, 1, 0), masterpal[20].col);
  EXPECT_EQ(vpages[view]->surface, nullptr);
  EXPECT_EQ(vpages[view]->image, vpages[vpage]->image);
  Frame* view8 = vpages[view];
  SWITCH_TO_8BIT_VPAGES();
  EXPECT_EQ(vpages[view], view8);
}

TEST_F(AllmodexTest, ToggleShowsTheNewDepth) {
  // The result is the depth after the toggle: true for 32-bit.
  EXPECT_TRUE(TOGGLE_32BIT_VPAGES());
  EXPECT_TRUE(VPAGES_ARE_32BIT());
  EXPECT_FALSE(TOGGLE_32BIT_VPAGES());
  EXPECT_FALSE(VPAGES_ARE_32BIT());
  EXPECT_EQ(overlays, (std::vector<std::pair<std::string, double>>{
                          {"Switched to 32-bit color", 1.2}, {"Switched to 8-bit color", 1.2}}));
}

TEST_F(AllmodexTest, DrawingOntoAPageByNumber) {
  Frame* dot = FRAME_NEW(1, 1);
  dot->image[0] = 42;
  FRAME_DRAW(dot, nullptr, 7, 3, true, 2);
  EXPECT_EQ(px(2, 7, 3), 42);
  FRAME_UNLOAD(&dot);
}

TEST_F(AllmodexTest, VisiblePageAndBitDepth) {
  vpage = 1;
  EXPECT_EQ(GETVISPAGE(), 1);
  last_vispage = 3;
  // The last shown page wins while its number names a live page; once freed or out of range, vpage
  // is used.
  EXPECT_EQ(GETVISPAGE(), 3);
  FREEPAGE(3);
  EXPECT_EQ(GETVISPAGE(), 1);
  last_vispage = 99;
  EXPECT_EQ(GETVISPAGE(), 1);

  // Bits needed to tell n values apart: 16 values fit in 4 bits, a 17th needs 5. One value or
  // fewer, negatives included, needs none.
  const std::pair<int32_t, int32_t> cases[] = {{0, 0},  {1, 0},   {2, 1},   {16, 4},
                                               {17, 5}, {256, 8}, {257, 9}, {-5, 0}};
  for (auto [n, bits] : cases) EXPECT_EQ(BITDEPTH_NEEDED(n), bits) << n;
}

}  // namespace
