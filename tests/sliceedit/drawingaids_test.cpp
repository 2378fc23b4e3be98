/*
 * Checks the slice editor's helpers on real slices: the outlines drawn on a page, the Select slice
 * preview, the corrections that follow an edited field, and the type chooser. The drawing test
 * refreshes positions, clears the draw page, draws, and then counts nonzero pixels along chosen
 * rows and columns. The other tests build a slice or tree, call the helper and compare fields. The
 * chooser reads its keys over several ticks, so its input is replayed from a list.
 */
#include "sliceedit/drawingaids.h"

#include "sliceedit/detailrules.h"
#include "sliceedittest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace sliceedittest;

// Set pixels of column x from y0 to y1 (inclusive), or of row y.
int32_t column_count(int32_t x, int32_t y0, int32_t y1) {
  // Pixels are read straight from the draw page with no bounds check, so the coordinates must lie
  // on the page.
  const Frame* fr = vpages[ui_run.dpage];
  int32_t n = 0;
  for (int32_t y = y0; y <= y1; ++y) n += fr->image[y * fr->pitch + x] != 0;
  return n;
}
int32_t row_count(int32_t y, int32_t x0, int32_t x1) {
  const Frame* fr = vpages[ui_run.dpage];
  int32_t n = 0;
  for (int32_t x = x0; x <= x1; ++x) n += fr->image[y * fr->pitch + x] != 0;
  return n;
}

TEST_F(SliceEditTest, MarchingAnts) {
  struct Case {
    const char* name;
    std::function<Slice*()> make;  // placed at 40,50
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {"width 0: the 3 by 3 marker and a one-pixel outline",
       [] {
         Slice* sl = NEWSLICEOFTYPE(slContainer, nullptr);
         sl->Width = 0;
         sl->Height = 5;
         return sl;
       },
       [] {
         // The marker is centred on the slice's corner at 40,50 and spans 39 to 41 by 49 to 51, so
         // row 48 and column 42 must stay empty.
         EXPECT_GT(row_count(49, 39, 41), 0);  // the marker's top edge
         EXPECT_EQ(row_count(48, 30, 50), 0);
         EXPECT_GT(column_count(41, 49, 51), 0);  // its right edge
         // Height 5 puts the outline on rows 50 to 54; rows 52 to 54 are the part the marker
         // doesn't cover.
         EXPECT_GT(column_count(40, 52, 54), 0);  // the outline below the marker
         EXPECT_EQ(column_count(42, 40, 60), 0);
       }},
      {"a Grid of 3 columns and 2 rows, 30 by 20",
       [] {
         Slice* sl = NEWGRIDSLICE(nullptr);
         CHANGEGRIDSLICE(sl, 2, 3);
         sl->Width = 30;
         sl->Height = 20;
         return sl;
       },
       [] {
         // Three columns over 30 pixels from x 40 put dividers at 50 and 60; two rows over 20 from
         // y 50 put one at 60. The ranges leave out the slice's own outline, and more than 10 of
         // 18 pixels is enough, so a line with gaps passes.
         for (int32_t x : {50, 60}) EXPECT_GT(column_count(x, 51, 68), 10) << x;
         EXPECT_GT(row_count(60, 41, 68), 15);
         // Row 60 is skipped because the row divider crosses these columns there.
         for (int32_t x : {45, 55, 65}) EXPECT_EQ(column_count(x, 51, 59) + column_count(x, 61, 68), 0) << x;
         EXPECT_EQ(row_count(55, 41, 49), 0);
       }},
      {"a Grid with 0 columns: only its outline",
       [] {
         Slice* sl = NEWGRIDSLICE(nullptr);
         CHANGEGRIDSLICE(sl, 1, 3);
         // Set directly in the data after a normal setup with 3 columns, so the drawing code meets
         // a count that no width can be divided by.
         GETGRIDSLICEDATA(sl)->cols = 0;
         sl->Width = 30;
         sl->Height = 20;
         return sl;
       },
       [] {
         for (int32_t x = 41; x <= 68; ++x) EXPECT_EQ(column_count(x, 51, 68), 0) << x;
         EXPECT_GT(column_count(40, 51, 68), 10);
       }},
      {"a Panel's two parts",
       [] {
         Slice* sl = NEWPANELSLICE(nullptr);
         sl->Width = 40;
         sl->Height = 20;
         NEWSLICEOFTYPE(slContainer, sl);
         NEWSLICEOFTYPE(slContainer, sl);
         return sl;
       },
       [] {
         // The support of part 1 starts at the middle.
         EXPECT_GT(column_count(60, 51, 68), 10);
         // Column 50 is inside the first part, which covers 40 to 59, so no line belongs there.
         EXPECT_EQ(column_count(50, 51, 68), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Slice* sl = c.make();
    sl->X = 40;
    sl->Y = 50;
    // The screen position follows from X and Y, so it is refreshed after they are set. Clearing
    // the page to 0 means that a nonzero pixel was drawn by DRAWSLICEANTS.
    REFRESHSLICETREESCREENPOS(sl);
    CLEARPAGE(ui_run.dpage, 0);
    DRAWSLICEANTS(sl, ui_run.dpage);
    c.check();
    DELETESLICE(sl);
  }
  DRAWSLICEANTS(nullptr, ui_run.dpage);  // draws nothing
}

TEST_F(SliceEditTest, SelectSlicesPreviewTheCurrentBranch) {
  Slice* outer = NEWSELECTSLICE(nullptr);
  NEWSLICEOFTYPE(slContainer, outer);
  Slice* a1 = NEWSLICEOFTYPE(slContainer, outer);
  Slice* inner = NEWSELECTSLICE(a1);
  for (int i = 0; i < 2; ++i) NEWSLICEOFTYPE(slContainer, inner);
  Slice* b2 = NEWSLICEOFTYPE(slContainer, inner);
  Slice* current = NEWRECTANGLESLICE(b2);
  PREVIEW_SELECTSLICE_PARENTS(current);
  // current is in child 2 of inner, which is in child 1 of outer, hence overrides 2 and 1. index
  // stays 0 because the preview leaves the stored choice alone.
  EXPECT_EQ(GETSELECTSLICEDATA(outer)->override, 1);
  EXPECT_EQ(GETSELECTSLICEDATA(outer)->index, 0);
  EXPECT_EQ(GETSELECTSLICEDATA(inner)->override, 2);
  EXPECT_EQ(GETSELECTSLICEDATA(inner)->index, 0);
  // Leaving the branch keeps the preview.
  PREVIEW_SELECTSLICE_PARENTS(outer->FirstChild);
  EXPECT_EQ(GETSELECTSLICEDATA(outer)->override, 0);
  EXPECT_EQ(GETSELECTSLICEDATA(inner)->override, 2);
  DELETESLICE(outer);
}

TEST_F(SliceEditTest, EditUpdatesKeepFillAndCoverConsistent) {
  struct Case {
    const char* name;
    int32_t type;
    int32_t fill, fill_mode, cover;  // before
    // Gives the address of the edited field inside the slice made for this case; that address
    // tells SLICE_EDIT_UPDATES what was edited.
    std::function<const void*(Slice*)> field;
    // Mode 0 fills both axes, 1 the horizontal and 2 the vertical one. Cover adds up 1 for
    // horizontal and 2 for vertical, so 3 less the horizontal part is 2.
    int32_t want_fill, want_mode, want_cover;
    // An axis that loses its fill gets coordinate 0: editing the width of a full fill turns mode 0
    // into 2 and 5,6 into 0,6. Losing only covering keeps the position.
    XYPair want_pos;  // from 5,6
  };
  auto width = [](Slice* sl) -> const void* { return &sl->Width; };
  auto height = [](Slice* sl) -> const void* { return &sl->Height; };
  auto cover = [](Slice* sl) -> const void* { return &sl->CoverChildren; };
  auto fill_mode = [](Slice* sl) -> const void* { return &sl->FillMode; };
  auto type = [](Slice* sl) -> const void* { return &sl->SliceType; };
  auto visible = [](Slice* sl) -> const void* { return &sl->Visible; };
  for (const Case& c : {
           Case{"width of a horizontal fill: fill off", slRectangle, -1, 1, 0, width, 0, 1, 0, {0, 6}},
           Case{"width of a full fill: vertical only", slRectangle, -1, 0, 0, width, -1, 2, 0, {0, 6}},
           Case{"width clears horizontal covering", slContainer, 0, 0, 3, width, 0, 0, 2, {5, 6}},
           Case{"height of a full fill: horizontal only", slRectangle, -1, 0, 0, height, -1, 1, 0, {5, 0}},
           Case{"covering horizontally on a full fill: vertical fill", slContainer, -1, 0, 1, cover, -1, 2, 1, {0, 6}},
           Case{"a Grid can't cover", slGrid, 0, 0, 3, cover, 0, 0, 0, {5, 6}},
           Case{"a fill change drops covering along the filled axis", slContainer, -1, 1, 3, fill_mode, -1, 1, 2,
                {5, 6}},
           Case{"a type change drops what the type can't cover", slScroll, 0, 0, 3, type, 0, 0, 0, {5, 6}},
           Case{"other fields need nothing", slContainer, -1, 0, 3, visible, -1, 0, 3, {5, 6}},
       }) {
    SCOPED_TRACE(c.name);
    Slice* sl = NEWSLICEOFTYPE(c.type, nullptr);
    sl->X = 5;
    sl->Y = 6;
    sl->Fill = c.fill;
    sl->FillMode = c.fill_mode;
    sl->CoverChildren = c.cover;
    SLICE_EDIT_UPDATES(sl, c.field(sl));
    EXPECT_EQ(sl->Fill, c.want_fill);
    EXPECT_EQ(sl->FillMode, c.want_mode);
    EXPECT_EQ(sl->CoverChildren, c.want_cover);
    EXPECT_EQ((XYPair{sl->X, sl->Y}), c.want_pos);
    DELETESLICE(sl);
  }
}

TEST_F(SliceEditTest, SliceTypeChooser) {
  int32_t type = slText;
  // No keys are replayed here, so an empty list has to return false without waiting for a choice.
  EXPECT_FALSE(SLICE_EDIT_DETAIL_BROWSE_SLICETYPE(type, {}));
  struct Case {
    const char* name;
    int32_t current;
    int32_t key;
    bool chosen;
    int32_t result;
  };
  // MULTICHOICE's opening takes tick 0; its first tick is 1.
  for (const Case& c : {
           Case{"the current type is the default", slText, SC_ENTER, true, slText},
           Case{"a type not offered starts at the first", slMap, SC_ENTER, true, slContainer},
           Case{"Down from the current type", slText, SC_DOWN, true, slRectangle},
           Case{"cancel leaves the type", slText, SC_ESC, false, slText},
       }) {
    SCOPED_TRACE(c.name);
    std::vector<Chord> keys = {{1, {c.key}}};
    // Down only moves the cursor from slText at index 2 to slRectangle at index 3; a later Enter
    // makes the choice.
    if (c.key == SC_DOWN) keys.push_back({3, {SC_ENTER}});
    play(chords(keys));
    type = c.current;
    EXPECT_EQ(SLICE_EDIT_DETAIL_BROWSE_SLICETYPE(type, {slContainer, slSprite, slText, slRectangle}), c.chosen);
    EXPECT_EQ(type, c.chosen ? c.result : c.current);
    // Ends this case's replay before the next case sets up its own keys.
    STOP_REPLAYING_INPUT("", 0);
  }
}

}  // namespace
