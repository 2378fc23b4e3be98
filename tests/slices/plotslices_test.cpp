/*
 * Checks the table that links plot slices to their integer handles: how handles are given out,
 * restored and reused, and when the table grows. The link runs both ways, as the table entry
 * points to the slice and the slice's TableSlot holds the handle, so the tests look at both sides.
 * They also watch the counters in slices_game that decide where the search for a free handle
 * starts.
 */
#include "slices/plotslices.h"

#include "slicetest.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class PlotSlicesTest : public SliceTest {
 protected:
  // n new children of the root, each given the next handle.
  std::vector<Slice*> made(int32_t n, std::vector<int32_t>* handles = nullptr) {
    std::vector<Slice*> out;
    for (int32_t i = 0; i < n; ++i) {
      out.push_back(NEWSLICE(parent_));
      const int32_t h = CREATE_PLOTSLICE_HANDLE(out.back());
      if (handles) handles->push_back(h);
    }
    return out;
  }
  int32_t next_new() { return CREATE_PLOTSLICE_HANDLE(NEWSLICE(parent_)); }

  Slice* parent_ = root();
};

TEST_F(PlotSlicesTest, HandlesCountUpAndTheTableGrowsByHalfPlus32) {
  // A fresh table has room for 64 handles, numbered from 1; 0 means no handle.
  EXPECT_EQ(plotslices_last(), 64);
  std::vector<int32_t> handles;
  std::vector<Slice*> slices = made(64, &handles);
  for (int32_t i = 0; i < 64; ++i) {
    ASSERT_EQ(handles[i], i + 1);
    EXPECT_EQ(slices[i]->TableSlot, i + 1);
    EXPECT_EQ(plotslices_entry(i + 1), slices[i]);
  }
  EXPECT_EQ(plotslices_last(), 64);
  EXPECT_EQ(next_new(), 65);
  // The 65th handle forces growth from the old size: 64 + 32 + 32 = 128. Handle 129 then gives 128
  // + 64 + 32 = 224.
  EXPECT_EQ(plotslices_last(), 128);
  made(63);
  EXPECT_EQ(next_new(), 129);
  EXPECT_EQ(plotslices_last(), 224);
  EXPECT_EQ(slices_game.highest_handle, 129);
}

TEST_F(PlotSlicesTest, FreedHandlesComeBackOnlyAfterMoreThan5000Frees) {
  std::vector<Slice*> slices = made(5002);  // handles 1..5002
  DELETESLICE(slices[2]);
  EXPECT_EQ(plotslices_entry(3), nullptr);
  EXPECT_EQ(slices_game.handles_freed_below_search, 1);
  EXPECT_EQ(next_new(), 5003);  // not 3: the search is above it
  for (int32_t i = 3; i < 5002; ++i) DELETESLICE(slices[i]);  // 4..5002: 5000 freed in all
  EXPECT_EQ(slices_game.handles_freed_below_search, 5000);
  // 5000 frees are not enough, as the limit must be exceeded. One more sends the search back to
  // the start.
  EXPECT_EQ(next_new(), 5004);
  DELETESLICE(slices[0]);  // 5001 freed
  EXPECT_EQ(next_new(), 1);  // the lowest free one
  EXPECT_EQ(slices_game.handles_freed_below_search, 0);
  // Handle 2 is passed over because slices[1] still holds it.
  EXPECT_EQ(next_new(), 3);  // then upward from there
  EXPECT_EQ(next_new(), 4);
}

TEST_F(PlotSlicesTest, AfterAResetTheNextHandleIs1AndTheTableKeepsItsSize) {
  made(70);
  // The slices go before the reset, so none is left with a handle the table has forgotten.
  DELETESLICECHILDREN(parent_);
  RESET_PLOTSLICES();
  EXPECT_EQ(slices_game.highest_handle, 0);
  EXPECT_EQ(plotslices_last(), 128);
  EXPECT_EQ(next_new(), 1);
}

TEST_F(PlotSlicesTest, RestoredHandlesGrowTheTableOnceAndLeaveTheSearchAlone) {
  const struct {
    int32_t handle, last;
  } cases[] = {{65, 130}, {67, 132}, {1000, 1532}, {40, 64}};  // halves round to even
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handle);
    // Brings the table back to 64, so each case grows from the same size.
    init_plotslices();
    Slice* sl = NEWSLICE(parent_);
    SET_PLOTSLICE_HANDLE(sl, c.handle);
    // Growth starts from the restored handle, not from the old size: 65 * 1.5 = 97.5 rounds to 98,
    // plus 32 is 130, while 67 * 1.5 = 100.5 rounds to 100 and gives 132. Handle 40 already fits.
    EXPECT_EQ(plotslices_last(), c.last);
    EXPECT_EQ(plotslices_entry(c.handle), sl);
    EXPECT_EQ(sl->TableSlot, c.handle);
    EXPECT_EQ(slices_game.highest_handle, c.handle);
    EXPECT_EQ(slices_game.next_handle_search, 1);
    DELETESLICE(sl);
  }
  EXPECT_EQ(slices_game.handles_freed_below_search, 0);  // all were above the search point
}

TEST_F(PlotSlicesTest, ARestoredHandleNeverTakesABoundEntryOrRebindsASlice) {
  Slice* first = NEWSLICE(parent_);
  Slice* second = NEWSLICE(parent_);
  SET_PLOTSLICE_HANDLE(first, 7);
  {
    LogWatch log;
    SET_PLOTSLICE_HANDLE(second, 7);
    EXPECT_TRUE(log.has("set_plotslice_handle: non-empty plotslices(7) holds /Container[0]/Special")) << log.text();
  }
  EXPECT_EQ(plotslices_entry(7), first);
  // A refused slice is left without a handle, and the entry keeps its first owner.
  EXPECT_EQ(second->TableSlot, 0);
  {
    LogWatch log;
    SET_PLOTSLICE_HANDLE(first, 9);
    EXPECT_TRUE(log.has("existing TableSlot: /Container[0]/Special has handle 7; handle 9 ignored")) << log.text();
  }
  EXPECT_EQ(first->TableSlot, 7);
  EXPECT_EQ(plotslices_entry(9), nullptr);
  for (int32_t bad : {0, -3, kMaxSavedSliceHandle + 1}) {
    SCOPED_TRACE(bad);
    SET_PLOTSLICE_HANDLE(second, bad);
    EXPECT_EQ(second->TableSlot, 0);
  }
  // The handle just over the limit was turned down before any growth.
  EXPECT_EQ(plotslices_last(), 64);
  // Both delete cleanly: the table still matches every slice's TableSlot.
  DELETESLICE(first);
  EXPECT_EQ(plotslices_entry(7), nullptr);
}

TEST_F(PlotSlicesTest, CreateRefusesASliceWithAHandleAndFindGivesOneOnce) {
  Slice* sl = NEWSLICE(parent_);
  EXPECT_EQ(FIND_PLOTSLICE_HANDLE(nullptr), 0);
  EXPECT_EQ(FIND_PLOTSLICE_HANDLE(sl), 1);
  // The second call returns the stored handle instead of creating another.
  EXPECT_EQ(FIND_PLOTSLICE_HANDLE(sl), 1);
  LogWatch log;
  EXPECT_EQ(CREATE_PLOTSLICE_HANDLE(sl), 0);
  EXPECT_TRUE(log.has("Error: Special /Container[0]/Special references plotslices(1) which has "
                      "/Container[0]/Special"))
      << log.text();
  EXPECT_EQ(CREATE_PLOTSLICE_HANDLE(nullptr), 0);
  EXPECT_TRUE(log.has("create_plotslice_handle null ptr"));
  EXPECT_EQ(sl->TableSlot, 1);
  // The refused calls used up no handle.
  EXPECT_EQ(slices_game.highest_handle, 1);
}

}  // namespace
