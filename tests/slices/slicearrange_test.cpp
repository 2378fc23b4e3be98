/*
 * Checks how Panel, Layout, Grid, Scroll and Select slices place, clip, scroll or show their
 * children, and how each type is saved and loaded. A test builds a small tree under root() or
 * under a parentless slice that it adds to roots_, then runs REFRESHSLICETREESCREENPOS or
 * DRAWSLICE, because the children's screen rectangles are worked out in those passes. It then
 * reads the rectangles or the pixels of the page. Many tests loop over a table of cases, and
 * SCOPED_TRACE names the one that failed. The save tests write a slice to a RELOAD document and
 * compare whole documents instead of single fields.
 */
#include "slices/slicearrange.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "formats/reload.h"
#include "gamedata/uilook.h"
#include "formats/reloadext.h"
#include "slices/slicetest.h"
#include "support/gamebuilder.h"
#include "support/testutil.h"

namespace {

using RELOAD::Node;

// Tests that need only a child's geometry make it with child(); those that look for its pixels use
// box(), which also takes a colour.
class SliceArrangeTest : public SliceDrawTest {
 protected:
  // The new slice is linked under parent at once, so the order of the calls is the order of the
  // children, and that order decides which part, cell or place in the flow each one gets.
  static Slice* child(Slice* parent, int32_t w, int32_t h) {
    Slice* sl = NEWSLICEOFTYPE(slContainer, parent);
    sl->Width = w;
    sl->Height = h;
    return sl;
  }
};

// Enough where a plain yes or no will do; the tables compare rect_text() instead.
bool same_rect(const RectType& a, const RectType& b) {
  return a.x == b.x && a.y == b.y && a.wide == b.wide && a.high == b.high;
}

// Comparing rectangles as text makes a failure print both of them in full: 25 by 10 at x 2, y 5
// reads "2,5 25x10".
std::string rect_text(const RectType& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.wide) + "x" +
         std::to_string(r.high);
}

// ---- Panel

TEST_F(SliceArrangeTest, PanelSplits) {
  // The parts are given relative to the panel's corner; the loop adds the panel's own position
  // before comparing.
  struct Case {
    const char* name;
    PanelSliceData data;
    // Padding comes off before the split. In the vertical case 30 - 2 - 3 leaves 25 across and 50
    // - 5 - 5 leaves 40 down, so a quarter is 10 and the second part starts at 5 + 10 = 15.
    int32_t w, h, pad_left, pad_top, pad_right, pad_bottom;
    RectType part0, part1;
  };
  // The primary child's size is pixels plus a fraction of the room, rounded down, and the other
  // child gets what remains after the gap. Half of 101 is 50.5, so 50 and 51. A fixed 20 with a
  // gap of 4 leaves 100 - 20 - 4 = 76. A fraction of -0.005 gives -0.5, which becomes -1 and not
  // 0, so the other part grows to 101.
  const Case cases[] = {
      {"half of 100", {0, 0, 0, 0.5, 0}, 100, 20, 0, 0, 0, 0, {0, 0, 50, 20}, {50, 0, 50, 20}},
      {"half of 101 rounds down",
       {0, 0, 0, 0.5, 0},
       101,
       20,
       0,
       0,
       0,
       0,
       {0, 0, 50, 20},
       {50, 0, 51, 20}},
      {"second child primary, fixed 20, gap 4",
       {0, 1, 20, 0.0, 4},
       100,
       20,
       0,
       0,
       0,
       0,
       {0, 0, 76, 20},
       {80, 0, 20, 20}},
      {"vertical inside padding",
       {-1, 0, 0, 0.25, 0},
       30,
       50,
       2,
       5,
       3,
       5,
       {2, 5, 25, 10},
       {2, 15, 25, 30}},
      {"negative fraction rounds toward minus infinity",
       {0, 0, 0, -0.005, 0},
       100,
       10,
       0,
       0,
       0,
       0,
       {0, 0, -1, 10},
       {-1, 0, 101, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Slice* panel = NEWPANELSLICE(root());
    *GETPANELSLICEDATA(panel) = c.data;
    // A place other than 0, 0 shows that the parts come back in screen coordinates.
    panel->X = 7;
    panel->Y = 9;
    panel->Width = c.w;
    panel->Height = c.h;
    panel->PaddingLeft = c.pad_left, panel->PaddingTop = c.pad_top;
    panel->PaddingRight = c.pad_right, panel->PaddingBottom = c.pad_bottom;
    Slice* a = child(panel, 1, 1);
    Slice* b = child(panel, 1, 1);
    // Both children start as 1x1, so matching sizes below can only come from the fill.
    a->Fill = b->Fill = -1;
    // The panel needs its screen position first, since the expected parts include it.
    REFRESHSLICETREESCREENPOS(panel);
    RectType want0 = c.part0, want1 = c.part1;
    want0.x += 7, want0.y += 9, want1.x += 7, want1.y += 9;
    EXPECT_EQ(rect_text(CALCPANELSUPPORT(panel, 0)), rect_text(want0));
    EXPECT_EQ(rect_text(CALCPANELSUPPORT(panel, 1)), rect_text(want1));
    // The filling children take their parts.
    EXPECT_EQ(rect_text({a->ScreenX, a->ScreenY, a->Width, a->Height}), rect_text(want0));
    EXPECT_EQ(rect_text({b->ScreenX, b->ScreenY, b->Width, b->Height}), rect_text(want1));
  }
  // A null panel gives an empty rectangle instead of a crash.
  EXPECT_TRUE(same_rect(CALCPANELSUPPORT(nullptr, 0), {0, 0, 0, 0}));
}

// The new panel splits 10 pixels in half, so the parts are columns 0 to 4 and 5 to 9. The first
// child is 8 wide and loses its last 3 columns; the second shows its 2 at column 5.
TEST_F(SliceArrangeTest, ClippingPanelClipsEachChildToItsPartAndIgnoresAThird) {
  Slice* panel = NEWPANELSLICE(nullptr);
  roots_.push_back(panel);
  panel->Width = 10;
  panel->Height = 2;
  panel->Clip = -1;
  box(panel, 0, 0, 8, 1, 1);  // reaches into the second part
  box(panel, 0, 0, 2, 1, 2);
  Slice* third = box(panel, 0, 0, 20, 2, 3);
  // A marker that placing would overwrite: finding it again after the draw proves the third child
  // was skipped altogether, not just clipped away.
  third->ScreenX = -77;
  DRAWSLICE(panel, page);
  EXPECT_EQ(row(0, 0, 11), "1111122....");
  EXPECT_EQ(row(1, 0, 11), "...........");
  EXPECT_EQ(third->ScreenX, -77);
}

// Creation takes the pixels from the template but not the percent. In CHANGEPANELSLICE a negative
// size or fraction leaves the field as it was, while 0 is a real value that gets stored.
TEST_F(SliceArrangeTest, ChangePanelSlice) {
  Slice* panel = NEWPANELSLICE(root(), {.vertical = 0, .primary = 0, .pixels = 3, .percent = 0.9});
  // A reference into the slice's own record, so each check below sees the latest change.
  PanelSliceData& d = *GETPANELSLICEDATA(panel);
  EXPECT_EQ(d.percent, 0.5);  // whatever the template says
  EXPECT_EQ(d.pixels, 3);
  // Out of range flags are brought into range: vertical 5 is stored as -1 and primary 7 as 1. The
  // -1 and -1.0 keep 3 pixels and 0.5.
  CHANGEPANELSLICE(panel, 5, 7, -1, -1.0, 2);
  EXPECT_EQ(d.vertical, -1);
  EXPECT_EQ(d.primary, 1);
  EXPECT_EQ(d.pixels, 3);
  EXPECT_EQ(d.percent, 0.5);
  EXPECT_EQ(d.padding, 2);
  // Here -2 leaves vertical alone, because -1 already means true for it.
  CHANGEPANELSLICE(panel, -2, -1, 0, 0.0, -1);
  EXPECT_EQ(d.vertical, -1);
  EXPECT_EQ(d.pixels, 0);
  EXPECT_EQ(d.percent, 0.0);
  LogWatch log;
  // A slice of another type is refused with a message in the log.
  CHANGEPANELSLICE(root(), 0);
  EXPECT_TRUE(log.has("as a Panel"));
}

// ---- Layout

struct LayoutCase {
  const char* name;
  LayoutSliceData data;
  std::vector<XYPair> sizes;  // of the children
  std::vector<XYPair> want;   // their screen positions in a layout at 0, 0
  // Most cases use this 100 by 50 view and leave these fields out; the later ones that differ must
  // give them in this order.
  int32_t w = 100, h = 50;
  int32_t pad_left = 0, pad_top = 0;
};

// Builds a record from its defaults, the two directions and whatever f changes. Directions run
// clockwise: 0 is up, 1 right, 2 down and 3 left. dir0 is the way children follow each other in a
// row, dir1 the way rows stack.
LayoutSliceData layout(int32_t dir0, int32_t dir1, std::function<void(LayoutSliceData&)> f = {}) {
  LayoutSliceData d;
  d.dir0 = dir0;
  d.dir1 = dir1;
  // Calling an empty std::function throws, and the default argument is an empty one.
  if (f) f(d);
  return d;
}

// Children fill a row along dir0 until the next one would not fit, then a new row starts along
// dir1. A row is as thick as its thickest child: with heights 10 and 15 and a row gap of 3, the
// next row starts at 18. A child longer than the view still gets a row to itself.
TEST_F(SliceArrangeTest, LayoutFlow) {
  // Three of these fit in 100 and a fourth does not. With gaps of 5 they need 90 + 10 = 100, which
  // still fits; with gaps of 6 they need 102, so the third wraps.
  const XYPair w30{30, 10};
  // Full justification shares the spare room among the gaps: three children of 20 leave 40, so 20
  // per gap and starts at 0, 40 and 80. When the last row isn't justified it reuses the gap of the
  // row before, here 10 / 2 = 5. Centring rounds down: a child 9 high in a row of 30 sits at 10.
  // With both directions on one axis, dir1 3 becomes 0, so rows climb from 50 - 10 = 40.
  const LayoutCase cases[] = {
      {"rows of 30 in 100",
       layout(1, 2),
       {w30, w30, w30, w30},
       {{0, 0}, {30, 0}, {60, 0}, {0, 10}}},
      {"gap 5: the third fits exactly",
       layout(1, 2, [](auto& d) { d.padding0 = 5; }),
       {w30, w30, w30, w30},
       {{0, 0}, {35, 0}, {70, 0}, {0, 10}}},
      {"gap 6: the third starts row 2",
       layout(1, 2, [](auto& d) { d.padding0 = 6; }),
       {w30, w30, w30, w30},
       {{0, 0}, {36, 0}, {0, 10}, {36, 10}}},
      {"row gap and thickest child",
       layout(1, 2, [](auto& d) { d.padding1 = 3; }),
       {{60, 10}, {30, 15}, {30, 5}},
       {{0, 0}, {60, 0}, {0, 18}}},
      {"too long child alone", layout(1, 2), {{150, 10}, w30}, {{0, 0}, {0, 10}}},
      {"leftward, start aligned", layout(3, 2), {w30, w30}, {{30, 0}, {0, 0}}},
      {"leftward, end aligned",
       layout(3, 2, [](auto& d) { d.row_align = 2; }),
       {w30, w30},
       {{70, 0}, {40, 0}}},
      {"rows stacking up", layout(1, 0), {{30, 10}, {30, 20}}, {{0, 30}, {30, 30}}},
      {"row centred", layout(1, 2, [](auto& d) { d.row_align = 1; }), {w30}, {{35, 0}}},
      {"cell at the end of its row",
       layout(1, 2, [](auto& d) { d.cell_align = 2; }),
       {{30, 30}, {30, 10}},
       {{0, 0}, {30, 20}}},
      {"cell centred",
       layout(1, 2, [](auto& d) { d.cell_align = 1; }),
       {{30, 30}, {30, 9}},
       {{0, 0}, {30, 10}}},
      {"justified fully",
       layout(1, 2, [](auto& d) { d.justified = d.last_row_justified = -1; }),
       {{20, 5}, {20, 5}, {20, 5}},
       {{0, 0}, {40, 0}, {80, 0}}},
      {"justified, only row is the last",
       layout(1, 2, [](auto& d) { d.justified = -1; }),
       {{20, 5}, {20, 5}, {20, 5}},
       {{0, 0}, {20, 0}, {40, 0}}},
      {"justified, last row takes the gap before",
       layout(1, 2, [](auto& d) { d.justified = -1; }),
       {w30, w30, w30, w30, w30},
       {{0, 0}, {35, 0}, {70, 0}, {0, 10}, {35, 10}}},
      {"justified row of one is aligned",
       layout(1, 2,
              [](auto& d) {
                // A single child has no gap to stretch, so row_align decides: 100 - 90 = 10 for
                // the first row and 100 - 30 = 70 for the second.
                d.justified = -1;
                d.row_align = 2;
              }),
       {{90, 5}, w30},
       {{10, 0}, {70, 5}}},
      {"columns down then right",
       layout(2, 1),
       {{10, 30}, {10, 30}, {10, 30}, {10, 30}},
       {{0, 0}, {0, 30}, {0, 60}, {10, 0}},
       100,
       100},
      {"same axis: stacking corrected to up",
       layout(1, 3),
       {w30, w30, w30, w30},
       {{0, 40}, {30, 40}, {60, 40}, {0, 30}}},
      {"directions out of range: the defaults",
       layout(7, -4),
       {w30, w30, w30, w30},
       {{0, 0}, {30, 0}, {60, 0}, {0, 10}}},
      {"inside the layout's padding",
       layout(1, 2),
       {w30, w30, w30},
       {{5, 3}, {35, 3}, {65, 3}},
       100,
       50,
       5,
       3},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    Slice* lay = NEWLAYOUTSLICE(root(), c.data);
    lay->Width = c.w;
    lay->Height = c.h;
    lay->PaddingLeft = c.pad_left;
    lay->PaddingTop = c.pad_top;
    std::vector<Slice*> ch;
    // Keeps the children in flow order, so index i matches the same entry of sizes and want.
    for (const XYPair& s : c.sizes) ch.push_back(child(lay, s.x, s.y));
    // Drawing is what runs the flow; before it the children have no screen positions to compare.
    DRAWSLICE(lay, page);
    for (size_t i = 0; i < ch.size(); ++i) {
      SCOPED_TRACE("child " + std::to_string(i));
      EXPECT_EQ(ch[i]->ScreenX, c.want[i].x);
      EXPECT_EQ(ch[i]->ScreenY, c.want[i].y);
    }
  }
}

// Runs the same four children with hidden ones skipped and with hidden ones keeping their room.
TEST_F(SliceArrangeTest, LayoutHiddenChildrenOffsetsAndFill) {
  for (bool skip : {true, false}) {
    SCOPED_TRACE(skip ? "skip hidden" : "hidden take room");
    Slice* lay = NEWLAYOUTSLICE(root(), layout(1, 2, [&](auto& d) { d.skip_hidden = skip; }));
    lay->Width = 100;
    lay->Height = 50;
    Slice* a = child(lay, 30, 10);
    Slice* hidden = child(lay, 30, 10);
    hidden->Visible = 0;
    // Stays -77 when the layout skips the slice; when hidden slices take room, it is placed at 30
    // like any other.
    hidden->ScreenX = -77;
    Slice* c = child(lay, 30, 10);
    // The child's own offset is added after the flow. Its flowed place is 30 or 60, so X 2 gives
    // 32 or 62, and Y -1 lifts it above the row without changing where the next row starts.
    c->X = 2;  // shifts it from its flowed place
    c->Y = -1;
    Slice* filler = child(lay, 5, 5);
    filler->Fill = -1;
    // Fills across only: the width becomes the layout's 100, which can't share a row, so it moves
    // below the first row, 10 thick.
    filler->FillMode = 1;
    DRAWSLICE(lay, page);
    EXPECT_EQ(a->ScreenX, 0);
    EXPECT_EQ(hidden->ScreenX, skip ? -77 : 30);
    EXPECT_EQ(c->ScreenX, skip ? 32 : 62);
    EXPECT_EQ(c->ScreenY, -1);
    EXPECT_EQ(filler->Width, 100);  // a row of its own
    EXPECT_EQ(filler->ScreenY, 10);
  }
}

// ---- Grid

TEST_F(SliceArrangeTest, GridCells) {
  struct Case {
    const char* name;
    int32_t w, h, rows, cols, pad, index;
    // Cell sizes are whole divisions: 100 / 3 gives 33, so column 2 starts at 66 and one pixel is
    // left over. Index 4 in three columns is row 1, column 1; index 7 is row 2, below the grid at
    // y 40. Padding is taken inside each cell: 20 - 2 - 2 = 16 wide, starting at 20 + 2 = 22. With
    // 2 pixels for 3 columns a cell is 0 wide, and padding makes that -2.
    RectType support;  // of the child at index
  };
  const Case cases[] = {
      {"third column of 100 / 3", 100, 40, 2, 3, 0, 2, {66, 0, 33, 20}},
      {"second row", 100, 40, 2, 3, 0, 4, {33, 20, 33, 20}},
      {"beyond the last row", 100, 40, 2, 3, 0, 7, {33, 40, 33, 20}},
      {"paddings inside every cell", 40, 20, 2, 2, 2, 1, {22, 2, 16, 6}},
      {"narrower than its columns", 2, 10, 1, 3, 1, 2, {1, 1, -2, 8}},
      {"zero counts act as one", 30, 20, 0, 0, 0, 1, {0, 20, 30, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Slice* grid = NEWGRIDSLICE(root());
    grid->Width = c.w;
    grid->Height = c.h;
    grid->PaddingLeft = grid->PaddingTop = grid->PaddingRight = grid->PaddingBottom = c.pad;
    // CHANGEGRIDSLICE ignores a count of 0, so writing the record is how the zero case gets in.
    GETGRIDSLICEDATA(grid)->rows = c.rows;  // straight into the record, as scripts may
    GETGRIDSLICEDATA(grid)->cols = c.cols;
    Slice* last = nullptr;
    // Adds index + 1 children, so the last one sits in the cell being tested.
    for (int32_t i = 0; i <= c.index; ++i) last = child(grid, 1, 1);
    // Filling makes the child take the cell's exact rectangle, which lets its own position and
    // size stand for the cell.
    last->Fill = -1;
    REFRESHSLICETREESCREENPOS(grid);
    EXPECT_EQ(rect_text({last->ScreenX, last->ScreenY, last->Width, last->Height}),
              rect_text(c.support));
    DRAWSLICE(grid, page);  // no division by zero either
  }
}

// Each cell is 2 wide and each box 3. Clipped, every box keeps 2 columns; unclipped, the extra
// column is painted over by the next box, except for the third. The fourth box falls in row 1, at
// y 2, outside the grid, and is drawn only without clipping.
TEST_F(SliceArrangeTest, GridClipsEachChildToItsCellAndDropsTheOverflow) {
  for (bool clip : {true, false}) {
    SCOPED_TRACE(clip ? "clipping" : "not clipping");
    Slice* grid = NEWGRIDSLICE(nullptr);
    roots_.push_back(grid);
    grid->Width = 6;
    grid->Height = 2;
    CHANGEGRIDSLICE(grid, 1, 3);
    grid->Clip = clip ? -1 : 0;
    for (int32_t colour = 1; colour <= 4; ++colour) box(grid, 0, 0, 3, 1, colour);
    // Removes the pixels of the previous pass, which would otherwise be read as part of this one.
    CLEARPAGE(page, 0);
    DRAWSLICE(grid, page);
    EXPECT_EQ(row(0, 0, 8), clip ? "112233.." : "1122333.");
    EXPECT_EQ(row(2, 0, 8), clip ? "........" : "444.....");
    // The slice is deleted here, so its pointer has to leave roots_ as well.
    DELETESLICE(roots_.back());
    roots_.pop_back();
  }
}

// Gives 9 for role 13 and 0 for the rest, so a pixel of 9 shows which role the grid asked for.
int32_t text_colour_9(int32_t role) { return role == 13 ? 9 : 0; }

// Cells are 2 by 2. Each has a line along its top and left, and the grid closes with one at its
// last column, 5, and its last row, 3. That leaves open pixels only in row 1, at columns 1 and 3.
TEST_F(SliceArrangeTest, GridLinesInTheTextColour) {
  drawing_hooks.uilook = &text_colour_9;
  Slice* grid = NEWGRIDSLICE(root(), {.show = -1, .rows = 5, .cols = 5});
  EXPECT_EQ(GETGRIDSLICEDATA(grid)->rows, 1);  // only show comes from the template
  grid->Width = 6;
  grid->Height = 4;
  CHANGEGRIDSLICE(grid, 2, 3);
  box(grid, 0, 0, 1, 1, 4);  // drawn over the lines
  DRAWSLICE(grid, page);
  EXPECT_EQ(row(0, 0, 7), "499999.");
  EXPECT_EQ(row(1, 0, 7), "9.9.99.");
  EXPECT_EQ(row(2, 0, 7), "999999.");
  EXPECT_EQ(row(3, 0, 7), "999999.");
  EXPECT_EQ(row(4, 0, 7), ".......");
  // Counts of billions of one-pixel cells draw only the lines the page holds.
  CHANGEGRIDSLICE(grid, 2000000000, 1000000);
  grid->Width = 1000000;
  grid->Height = 2000000000;
  DRAWSLICE(grid, page);
  // Every pixel of the page is a line except the one under the child's box. Walking all the cells
  // instead of those on the page would keep this test from finishing in reasonable time.
  EXPECT_EQ(COUNTCOLOR(VPAGE_FRAME(page), 9), 320 * 200 - 1);
}

// Counts below 1 leave the old ones in place, and so does -2 for show.
TEST_F(SliceArrangeTest, ChangeGridSlice) {
  Slice* grid = NEWGRIDSLICE(root());
  CHANGEGRIDSLICE(grid, 2, 3, 1);
  CHANGEGRIDSLICE(grid, 0, -999, -2);
  const GridSliceData& d = *GETGRIDSLICEDATA(grid);
  EXPECT_EQ(d.rows, 2);
  EXPECT_EQ(d.cols, 3);
  EXPECT_EQ(d.show, 1);
  Slice* item = child(grid, 1, 1);
  LogWatch log;
  // A grid decides where its children go, so the call is refused with a message and the child's X
  // stays 0.
  SCROLLALLCHILDREN(grid, 1, 1);
  EXPECT_TRUE(log.has("can't scroll a Grid"));
  EXPECT_EQ(item->X, 0);
}

// ---- Scroll

// Box style s: background 100 + s, edge 200 + s; put back to zeros when the guard goes.
struct BarStyles {
  // A pair of colours for each style lets a count of one colour tell which style drew. The pairs
  // stay apart while kBoxStyles is at most 100; beyond that, backgrounds would run into the edges.
  BarStyles() {
    for (int32_t s = 0; s < kBoxStyles; ++s) gamedata_run.boxlook[s] = {.edgecol = 200 + s, .bgcol = 100 + s, .border = 0};
  }
  ~BarStyles() { reset_uilook(); }
};

// Bars lie just outside the view and are 4 pixels thick. The view covers x 10 to 59 and y 30 to
// 129, so the vertical bar is at x 60 to 63 and the horizontal one at y 130 to 133.
TEST_F(SliceArrangeTest, ScrollBarsShowWhichPartIsInView) {
  BarStyles styles;
  Slice* view = NEWSCROLLSLICE(nullptr, {.style = 3});
  roots_.push_back(view);
  // A new scroll slice clips without being asked to.
  EXPECT_TRUE(view->Clip);
  view->X = 10, view->Y = 30, view->Width = 50, view->Height = 100;
  Slice* tall = child(view, 50, 150);
  // A negative Y means the view is scrolled down, here by 20 of 150 pixels.
  tall->Y = -20;
  Frame* fr = VPAGE_FRAME(page);
  DRAWSLICE(view, page);
  struct Pixel {
    int32_t x, y, colour;
  };
  // The thumb has the edge colour. Its length is 101 * 100 / 150 = 67.3, so 67, and it starts
  // about 20 / 150 of the way down, 13 pixels, covering y 43 to 109. The last three points lie
  // just below, right and left of the bar.
  for (const Pixel& p : {Pixel{60, 30, 103}, Pixel{63, 42, 103}, Pixel{60, 43, 203},
                         Pixel{63, 109, 203}, Pixel{60, 110, 103}, Pixel{60, 129, 103},
                         Pixel{60, 130, 0}, Pixel{64, 50, 0}, Pixel{59, 50, 0}}) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    EXPECT_EQ(READPIXEL(fr, p.x, p.y), p.colour);
  }
  EXPECT_EQ(COUNTCOLOR(fr, 103) + COUNTCOLOR(fr, 203), 4 * 100);  // no horizontal bar

  // Contents inside: no bars; a grandchild counts only at depth 0.
  CLEARPAGE(page, 0);
  tall->Y = 0;
  tall->Height = 100;
  // Sticks out 30 pixels to the right of the view, but one level deeper than its children.
  Slice* deep = child(tall, 80, 10);
  // Depth 1 looks at the view's own children and misses the wide one; -1 leaves the style at 3.
  CHANGESCROLLSLICE(view, -1, 1);
  DRAWSLICE(view, page);
  EXPECT_EQ(COUNTCOLOR(fr, 103), 0);
  // Depth 0 sets no limit, so the grandchild makes the contents 80 wide.
  CHANGESCROLLSLICE(view, -1, 0);
  DRAWSLICE(view, page);
  EXPECT_EQ(COUNTCOLOR(fr, 103) + COUNTCOLOR(fr, 203), 50 * 4);  // horizontal bar
  EXPECT_EQ(READPIXEL(fr, 10, 130), 203);  // thumb 51 * 50 / 80 = 31.9: 32 long
  EXPECT_EQ(READPIXEL(fr, 41, 133), 203);
  EXPECT_EQ(READPIXEL(fr, 42, 130), 103);
  deep->Visible = 0;  // invisible slices are no contents
  CLEARPAGE(page, 0);
  DRAWSLICE(view, page);
  EXPECT_EQ(COUNTCOLOR(fr, 103), 0);
}

// A style above the range becomes the last one, on creation as well as on change, and a negative
// depth keeps the old one.
TEST_F(SliceArrangeTest, ScrollStylesStayInsideTheBoxStyles) {
  Slice* view = NEWSCROLLSLICE(root(), {.style = 40});
  ScrollSliceData& d = *GETSCROLLSLICEDATA(view);
  EXPECT_EQ(d.style, kLastBoxStyle);
  CHANGESCROLLSLICE(view, 2, 5);
  EXPECT_EQ(d.style, 2);
  EXPECT_EQ(d.check_depth, 5);
  CHANGESCROLLSLICE(view, 99, -1);
  EXPECT_EQ(d.style, kLastBoxStyle);
  EXPECT_EQ(d.check_depth, 5);
  // Set straight into the record: the bars still ask for a real style.
  d.style = -7;
  d.check_depth = 0;
  BarStyles styles;
  // The child is larger both ways, so both bars are needed.
  view->Width = view->Height = 10;
  child(view, 20, 20);
  DRAWSLICE(view, page);
  Frame* fr = VPAGE_FRAME(page);
  EXPECT_GT(COUNTCOLOR(fr, 100), 0);  // style 0's colours
  EXPECT_GT(COUNTCOLOR(fr, 200), 0);
  // Adds up the colours of all the other styles; a sum of 0 proves that -7 was drawn as style 0
  // and nothing else.
  int32_t other_styles = 0;
  for (int32_t s = 1; s < kBoxStyles; ++s) other_styles += COUNTCOLOR(fr, 100 + s) + COUNTCOLOR(fr, 200 + s);
  EXPECT_EQ(other_styles, 0);
}

// The scroll is the smallest one that brings the target into view. With a view of 50, a target
// from 40 to 60 needs -10. One taller than the view can't fit, so its top is lined up: from -30
// that takes +30.
TEST_F(SliceArrangeTest, ScrollToChild) {
  struct Case {
    const char* name;
    int32_t y, h;
    bool padding;
    int32_t want_dy;
  };
  const Case cases[] = {
      {"in view", 10, 20, false, 0},
      {"10 below", 40, 20, false, -10},
      {"above", -5, 10, false, 5},
      {"taller than the view: its top", -30, 80, false, 30},
      {"inside the padding", 45, 5, true, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Slice* view = NEWSCROLLSLICE(root());
    view->Width = view->Height = 50;
    // Counts only when padding is asked for: the limit becomes 45, and a target ending at 50 moves
    // by -5.
    view->PaddingBottom = 5;
    Slice* holder = child(view, 50, 200);
    // A grandchild of the view: scrolling moves the view's direct children, so the holder takes
    // the shift and the target moves along with it.
    Slice* target = child(holder, 10, c.h);
    target->Y = c.y;
    Slice* filler = child(view, 1, 1);
    filler->Fill = -1;
    SCROLLTOCHILD(view, target, c.padding);
    EXPECT_EQ(holder->Y, c.want_dy);
    EXPECT_EQ(holder->X, 0);
    EXPECT_EQ(filler->Y, 0);  // fills both ways: never moves
  }
  Slice* view = NEWSCROLLSLICE(root());
  LogWatch log;
  // A slice doesn't count as its own descendant, so this logs a message.
  SCROLLTOCHILD(view, view, true);
  EXPECT_TRUE(log.has("not a descendant"));
}

// A child that fills an axis gets its place there from its parent, so scrolling changes its offset
// only on the other axis.
TEST_F(SliceArrangeTest, ScrollAllChildrenSkipsTheFilledAxes) {
  Slice* view = NEWSCROLLSLICE(root());
  Slice* plain = child(view, 1, 1);
  Slice* wide = child(view, 1, 1);
  wide->Fill = -1;
  wide->FillMode = 1;
  SCROLLALLCHILDREN(view, 3, -4);
  EXPECT_EQ(plain->X, 3);
  EXPECT_EQ(plain->Y, -4);
  EXPECT_EQ(wide->X, 0);
  EXPECT_EQ(wide->Y, -4);
}

// ---- Select

TEST_F(SliceArrangeTest, SelectShowsOneChild) {
  struct Case {
    const char* name;
    int32_t index, override;
    std::vector<bool> visible;
  };
  const Case cases[] = {
      {"index 1", 1, -1, {false, true, false}},
      {"index past the children", 5, -1, {false, false, false}},
      {"override wins", 0, 2, {false, false, true}},
      {"index -1", -1, -1, {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Slice* sel = NEWSELECTSLICE(root());
    std::vector<Slice*> k = kids(sel, 3);
    // Makes sure there is a visible child to hide in the cases where another one, or none, is
    // chosen.
    k[0]->Visible = -1;
    CHANGESELECTSLICE(sel, c.index, c.override);
    REFRESHSLICETREESCREENPOS(sel);
    for (size_t i = 0; i < k.size(); ++i) EXPECT_EQ(k[i]->Visible != 0, c.visible[i]) << i;
  }
}

// Without wrapping the index stops at the last child. With no children that last index is 0 - 1 =
// -1, while wrapping gives 0 and must not divide by the count.
TEST_F(SliceArrangeTest, SelectNext) {
  struct Case {
    int32_t index, children;
    bool wrap;
    int32_t want;
  };
  for (const Case& c : {Case{2, 3, true, 0}, Case{2, 3, false, 2}, Case{0, 3, false, 1},
                        Case{0, 0, false, -1}, Case{0, 0, true, 0}}) {
    SCOPED_TRACE(std::to_string(c.index) + " of " + std::to_string(c.children) +
                 (c.wrap ? " wrapping" : ""));
    Slice* sel = NEWSELECTSLICE(root(), {.index = c.index});
    kids(sel, c.children);
    SELECTSLICENEXT(sel, c.wrap);
    EXPECT_EQ(GETSELECTSLICEDATA(sel)->index, c.want);
  }
  Slice* sel = NEWSELECTSLICE(root(), {.index = 4, .override = 3});
  // The override in a template is dropped, but the index is kept.
  EXPECT_EQ(GETSELECTSLICEDATA(sel)->override, -1);
  // -1 is a real index that shows nothing, so -2 is the value that leaves a field alone.
  CHANGESELECTSLICE(sel, -2, -2);
  EXPECT_EQ(GETSELECTSLICEDATA(sel)->index, 4);
}

// ---- Saving and loading

class SliceArrangeSaveTest : public SliceArrangeTest {
 protected:
  // Gives the document an empty root node first, since SLICESAVETONODE writes into an existing
  // node.
  DocumentPtr saved(Slice* sl) {
    DocumentPtr doc(RELOAD::CREATEDOCUMENT());
    RELOAD::SETROOTNODE(doc.get(), RELOAD::CREATENODE(doc.get(), ""));
    SLICESAVETONODE(sl, RELOAD::DOCUMENTROOT(doc.get()));
    return doc;
  }
  // Loading starts from a plain slice and turns it into the saved type. The slice goes into roots_
  // before the load, so the fixture already holds it whatever the load does.
  Slice* loaded(RELOAD::Doc* doc) {
    roots_.push_back(NEWSLICE(nullptr));
    SLICELOADFROMNODE(roots_.back(), RELOAD::DOCUMENTROOT(doc));
    return roots_.back();
  }
  static bool same(RELOAD::Doc* a, RELOAD::Doc* b) {
    return RELOAD::EXT::COMPARENODES(RELOAD::DOCUMENTROOT(a), RELOAD::DOCUMENTROOT(b), true, true);
  }
};

// The node of a slice of the type with these type properties, after the
// generic ones of a 0x0 visible slice.
Tree slice_node(const char* type, std::vector<Tree> props, bool clip = false) {
  std::vector<Tree> all{Tree{"w", 0}, Tree{"h", 0}, Tree{"vis", -1}};
  // Written only when set. A new scroll slice clips by default, so its cases pass true.
  if (clip) all.push_back(Tree{"clip", -1});
  all.push_back(Tree{"type", type});
  for (Tree& t : props) all.push_back(std::move(t));
  return Tree{"", all};
}

// Saves a slice, loads it, saves it again and also clones it; all the documents must agree with
// the expected one.
TEST_F(SliceArrangeSaveTest, EachTypeWritesItsPropertiesAndReadsThemBack) {
  struct Case {
    const char* name;
    // A function and not a slice, so each slice is made inside the loop under its own trace.
    std::function<Slice*()> make;
    Tree node;
  };
  const Case cases[] = {
      {"new panel", [] { return NEWPANELSLICE(nullptr); },
       slice_node("Panel", {Tree{"vertical", 0}, Tree{"primary", 0}, Tree{"percent", 0.5}})},
      {"panel",
       [] {
         Slice* sl = NEWPANELSLICE(nullptr);
         CHANGEPANELSLICE(sl, 1, 1, 12, 0.25, 3);
         return sl;
       },
       slice_node("Panel", {Tree{"vertical", -1}, Tree{"primary", 1}, Tree{"pixels", 12},
                            Tree{"percent", 0.25}, Tree{"padding", 3}})},
      {"new layout", [] { return NEWLAYOUTSLICE(nullptr); },
       slice_node("Layout", {Tree{"dir0", 1}, Tree{"dir1", 2}})},
      {"layout",
       [] {
         return NEWLAYOUTSLICE(nullptr, layout(3, 0, [](auto& d) {
                                 // True is written as -1 whatever nonzero value was stored, so
                                 // this 1 comes back as -1.
                                 d.padding0 = 4, d.padding1 = 5, d.skip_hidden = 1;
                                 d.min_breadth = 6, d.row_align = 2, d.cell_align = 1;
                               }));
       },
       slice_node("Layout", {Tree{"dir0", 3}, Tree{"dir1", 0}, Tree{"padding0", 4},
                             Tree{"padding1", 5}, Tree{"skip_hidden", -1}, Tree{"min_breadth", 6},
                             Tree{"row_align", 2}, Tree{"cell_align", 1}})},
      {"justified layout keeps no row alignment",
       [] {
         return NEWLAYOUTSLICE(nullptr, layout(1, 2, [](auto& d) {
                                 // The record holds both, but row_align is left out of the node
                                 // once the layout is justified.
                                 d.justified = -1, d.last_row_justified = -1, d.row_align = 2;
                               }));
       },
       slice_node("Layout", {Tree{"dir0", 1}, Tree{"dir1", 2}, Tree{"justified", -1},
                             Tree{"last_row_justified", -1}})},
      {"new grid", [] { return NEWGRIDSLICE(nullptr); },
       slice_node("Grid", {Tree{"cols", 1}, Tree{"rows", 1}, Tree{"show", 0}})},
      {"grid",
       [] {
         Slice* sl = NEWGRIDSLICE(nullptr);
         // Takes rows before columns, while the node lists cols first: 4 rows and 5 columns.
         CHANGEGRIDSLICE(sl, 4, 5, -1);
         return sl;
       },
       slice_node("Grid", {Tree{"cols", 5}, Tree{"rows", 4}, Tree{"show", -1}})},
      {"new scroll", [] { return NEWSCROLLSLICE(nullptr); },
       slice_node("Scroll", {Tree{"style", 0}}, true)},
      {"scroll", [] { return NEWSCROLLSLICE(nullptr, {.style = 7, .check_depth = 2}); },
       slice_node("Scroll", {Tree{"style", 7}, Tree{"check_depth", 2}}, true)},
      {"select keeps no override", [] { return NEWSELECTSLICE(nullptr, {.index = 2}); },
       slice_node("Select", {Tree{"index", 2}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Slice* sl = c.make();
    roots_.push_back(sl);
    // Put straight into the record, to show that neither saving nor cloning carries an override
    // along.
    if (sl->SliceType == slSelect) GETSELECTSLICEDATA(sl)->override = 1;
    DocumentPtr first = saved(sl);
    DocumentPtr want = make_document(c.node);
    EXPECT_TRUE(same(first.get(), want.get()));
    Slice* back = loaded(first.get());
    EXPECT_EQ(back->SliceType, sl->SliceType);
    DocumentPtr again = saved(back);
    EXPECT_TRUE(same(again.get(), first.get()));
    Slice* copy = CLONESLICETREE(sl);
    roots_.push_back(copy);
    DocumentPtr cloned = saved(copy);
    EXPECT_TRUE(same(cloned.get(), first.get()));
    if (sl->SliceType == slSelect) {
      EXPECT_EQ(GETSELECTSLICEDATA(back)->override, -1);
      EXPECT_EQ(GETSELECTSLICEDATA(copy)->override, -1);
    }
  }
}

// Loading brings values into range instead of refusing the node.
TEST_F(SliceArrangeSaveTest, OddValuesFromFilesAreCorrectedOnLoad) {
  struct Case {
    const char* name;
    Tree node;
    std::function<void(Slice*)> check;
  };
  const Case cases[] = {
      {"grid counts below 1", slice_node("Grid", {Tree{"cols", 0}, Tree{"rows", -3}}),
       [](Slice* sl) {
         EXPECT_EQ(GETGRIDSLICEDATA(sl)->cols, 1);
         EXPECT_EQ(GETGRIDSLICEDATA(sl)->rows, 1);
         // The node has no show, and a missing one reads as 0.
         EXPECT_EQ(GETGRIDSLICEDATA(sl)->show, 0);
       }},
      {"grid show as a boolean", slice_node("Grid", {Tree{"show", 5}}),
       [](Slice* sl) { EXPECT_EQ(GETGRIDSLICEDATA(sl)->show, -1); }},
      {"scroll style past the box styles", slice_node("Scroll", {Tree{"style", 1000}}),
       [](Slice* sl) { EXPECT_EQ(GETSCROLLSLICEDATA(sl)->style, kLastBoxStyle); }},
      {"negative scroll style", slice_node("Scroll", {Tree{"style", -4}}),
       [](Slice* sl) { EXPECT_EQ(GETSCROLLSLICEDATA(sl)->style, 0); }},
      {"layout directions out of range", slice_node("Layout", {Tree{"dir0", 9}, Tree{"dir1", -1}}),
       [](Slice* sl) {
         // Each direction out of range falls back to its own default, right for rows and down for
         // stacking.
         EXPECT_EQ(GETLAYOUTSLICEDATA(sl)->dir0, 1);
         EXPECT_EQ(GETLAYOUTSLICEDATA(sl)->dir1, 2);
       }},
      {"layout directions on one axis", slice_node("Layout", {Tree{"dir0", 1}, Tree{"dir1", 3}}),
       [](Slice* sl) { EXPECT_EQ(GETLAYOUTSLICEDATA(sl)->dir1, 0); }},
      {"panel primary past 1", slice_node("Panel", {Tree{"primary", 5}}),
       [](Slice* sl) {
         EXPECT_EQ(GETPANELSLICEDATA(sl)->primary, 1);
         // The node has no percent, and that loads as 0.0, not as the 0.5 of a new panel.
         EXPECT_EQ(GETPANELSLICEDATA(sl)->percent, 0.0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentPtr doc = make_document(c.node);
    Slice* sl = loaded(doc.get());
    c.check(sl);
    // Corrected values have to survive a draw too, not only read well.
    DRAWSLICE(sl, page);
  }
}

// Nests the types in each other, so a slip at any depth shows up when the two documents are
// compared.
TEST_F(SliceArrangeSaveTest, ATreeOfEveryNewTypeReloadsNodeForNode) {
  Slice* top = root();
  Slice* panel = NEWPANELSLICE(top);
  Slice* view = NEWSCROLLSLICE(panel, {.style = 4});
  Slice* grid = NEWGRIDSLICE(view);
  CHANGEGRIDSLICE(grid, 2, 2, -1);
  Slice* sel = NEWSELECTSLICE(grid, {.index = 1});
  kids(sel, 2);
  NEWLAYOUTSLICE(panel, layout(2, 3));
  // Drawing comes before saving, so whatever a draw leaves in the slices has to reload as well.
  DRAWSLICE(top, page);
  DocumentPtr first = saved(top);
  DocumentPtr again = saved(loaded(first.get()));
  EXPECT_TRUE(same(again.get(), first.get()));
}

}  // namespace
