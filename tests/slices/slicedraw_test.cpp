/*
 * Draws small trees of coloured boxes on a page and checks the drawing walk itself: order,
 * clipping, sorting, contexts and visibility. Most checks read the result back with row(), whose
 * arguments are y, x and a length and which shows each pixel as a digit, or as a dot where nothing
 * was drawn. Others compare the clip before and after a draw, or plant -77 in ScreenX to learn
 * whether a slice was placed at all. The context tests swap in Draw functions that record what the
 * walk holds at that moment.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata/gen.h"
#include "gfx/blit.h"
#include "slices/slices.h"
#include "slices/slicetest.h"
#include "util/vector.h"

namespace {

using SliceDrawingTest = SliceDrawTest;

// Covers the frame as well as the four edges, since a draw could restore the edges but leave the
// clip on another page.
bool same_clip(const ClipState& a, const ClipState& b) {
  return a.frame == b.frame && a.left == b.left && a.top == b.top && a.right == b.right &&
         a.bottom == b.bottom;
}

// The slice covers x 2 to 11 and y 1 to 4. Padding leaves its children x 4 to 11 and y 2 to 4, so
// the first child, 5 high, keeps 3 rows, and the second, from x 1 to 12, keeps 8 columns.
TEST_F(SliceDrawingTest, TreeOrderWithChildrenClippedInsidePadding) {
  Slice* top = box(nullptr, 2, 1, 10, 4, 1);
  top->Clip = -1;
  top->PaddingLeft = 2;
  top->PaddingTop = 1;
  box(top, 0, 0, 3, 5, 2);    // runs out of the bottom
  box(top, -3, 1, 12, 1, 3);  // out of both sides, drawn over the first
  const ClipState before = GET_CLIPRECT();
  DRAWSLICE(top, page);
  EXPECT_EQ(row(0, 0, 14), "..............");
  EXPECT_EQ(row(1, 0, 14), "..1111111111..");  // the slice's own draw isn't clipped
  EXPECT_EQ(row(2, 0, 14), "..1122211111..");
  EXPECT_EQ(row(3, 0, 14), "..1133333333..");
  EXPECT_EQ(row(4, 0, 14), "..1122211111..");
  EXPECT_EQ(row(5, 0, 14), "..............");
  EXPECT_TRUE(same_clip(GET_CLIPRECT(), before));
}

// The hidden slice would grow to cover its 6x6 child if the walk reached it, so a width still at 3
// proves that resizing was skipped too.
TEST_F(SliceDrawingTest, InvisibleSubtreeIsNeitherPlacedNorResizedNorDrawn) {
  Slice* top = box(nullptr, 0, 0, 8, 8, 0);
  Slice* hidden = box(top, 0, 0, 3, 3, 1);
  hidden->Visible = 0;
  hidden->CoverChildren = 3;
  Slice* inner = box(hidden, 1, 1, 6, 6, 2);
  // A marker that placing either slice would overwrite.
  hidden->ScreenX = inner->ScreenX = -77;
  DRAWSLICE(top, page);
  EXPECT_EQ(COUNTCOLOR(VPAGE_FRAME(page), 0), 320 * 200);
  EXPECT_EQ(hidden->ScreenX, -77);
  EXPECT_EQ(inner->ScreenX, -77);
  EXPECT_EQ(hidden->Width, 3);
}

// The slice is lined up on the right while still 10 wide, at 100 - 10 = 90, and only then widened
// to cover its 30 wide child. Its place catches up in a later pass, not in this one.
TEST_F(SliceDrawingTest, CoverResizeComesAfterTheSlicesOwnPlacement) {
  Slice* top = box(nullptr, 0, 0, 100, 50, 0);
  Slice* cover = box(top, 0, 0, 10, 10, 0);
  cover->AlignHoriz = cover->AnchorHoriz = 2;
  cover->CoverChildren = 1;
  box(cover, 0, 0, 30, 5, 0);
  DRAWSLICE(top, page);
  EXPECT_EQ(cover->Width, 30);
  EXPECT_EQ(cover->ScreenX, 90);  // placed with its old width
}

TEST_F(SliceDrawingTest, EmptyInnerClipDrawsNoChildAndRestoresTheClip) {
  struct Case {
    const char* name;
    // Padding of 6 on both sides takes 12 from a width of 10, and x 400 is past the 320 columns of
    // the page; either way no room is left for children.
    int32_t x, padding;
  };
  for (const Case& c :
       {Case{"padding wider than the slice", 10, 6}, Case{"off the page", 400, 0}}) {
    SCOPED_TRACE(c.name);
    Slice* top = box(nullptr, c.x, 0, 10, 10, 0);
    top->Clip = -1;
    top->PaddingLeft = top->PaddingRight = c.padding;
    Slice* child = box(top, 0, 0, 320, 200, 5);
    child->ScreenX = -77;
    // A clip smaller than the page, so that restoring it can't be confused with resetting it to
    // the whole page.
    SETCLIP(3, 4, 300, 150);
    const ClipState before = GET_CLIPRECT();
    DRAWSLICE(top, page);
    EXPECT_EQ(COUNTCOLOR(VPAGE_FRAME(page), 5), 0);
    EXPECT_TRUE(same_clip(GET_CLIPRECT(), before));
  }
}

// The outer slice allows x 0 to 5 and y 0 to 2, the inner one starts at 3, 1. Only x 3 to 5 and y
// 1 to 2 lie in both, though the box itself covers far more.
TEST_F(SliceDrawingTest, NestedClipsIntersect) {
  Slice* outer = box(nullptr, 0, 0, 6, 3, 0);
  outer->Clip = -1;
  Slice* inner = box(outer, 3, 1, 6, 6, 0);
  inner->Clip = -1;
  box(inner, -10, -10, 40, 40, 4);
  const ClipState before = GET_CLIPRECT();
  DRAWSLICE(outer, page);
  EXPECT_EQ(row(0, 0, 10), "..........");
  EXPECT_EQ(row(1, 0, 10), "...444....");
  EXPECT_EQ(row(2, 0, 10), "...444....");
  EXPECT_EQ(row(3, 0, 10), "..........");
  EXPECT_TRUE(same_clip(GET_CLIPRECT(), before));
}

// Three children: a (Y 10, 5 high, anchored at the bottom), b (Y 8, 20
// high, anchored at the bottom), c (Y 0, 20 high): tops 5, -12, 0; centres
// 7, -2, 10; bottoms 10, 8, 20.
TEST_F(SliceDrawingTest, AutoSortsReorderTheTreeBeforeDrawing) {
  // Each key gives its own ranking: Y is 0, 8, 10 for c, b, a, while the bottoms are 8, 10, 20 for
  // b, a, c. An unknown code leaves the order alone.
  struct Case {
    const char* name;
    int32_t autosort;
    std::string order;
  };
  const Case cases[] = {
      {"none", 0, "abc"},         {"custom by Sorter", 1, "cab"}, {"by Y", 2, "cba"},
      {"by top edge", 3, "bca"},  {"by centre", 4, "bac"},        {"by bottom edge", 5, "bac"},
      {"unknown code", 6, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Slice* top = root();
    top->AutoSort = c.autosort;
    std::vector<Slice*> k = kids(top, 3);
    k[0]->Y = 10, k[0]->Height = 5, k[0]->AnchorVert = 2, k[0]->Sorter = 2;
    k[1]->Y = 8, k[1]->Height = 20, k[1]->AnchorVert = 2, k[1]->Sorter = 3;
    k[2]->Y = 0, k[2]->Height = 20, k[2]->Sorter = 1;
    DRAWSLICE(top, page);
    std::string order;
    // Turns each pointer back into its letter: k[0] adds nothing and stays 'a', k[1] adds 1 and
    // k[2] adds 2.
    for (Slice* s : children_of(top))
      order += static_cast<char>('a' + (s == k[1]) + 2 * (s == k[2]));
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(k[1]->Sorter, 3);  // kept
  }
}

TEST_F(SliceDrawingTest, YSortIsStableAndAMovedChildIsDrawnFirstFromThatFrame) {
  Slice* top = box(nullptr, 0, 0, 20, 20, 0);
  top->AutoSort = 2;
  Slice* a = box(top, 0, 5, 4, 1, 1);
  Slice* b = box(top, 0, 5, 4, 1, 2);  // same Y: stays after a, drawn over it
  DRAWSLICE(top, page);
  EXPECT_EQ(children_of(top), (std::vector<Slice*>{a, b}));
  EXPECT_EQ(row(5, 0, 4), "2222");
  // Now b sorts first and covers rows 4 and 5. Sorting runs before the children are drawn, so a
  // already lies over it in row 5 of the same frame.
  b->Y = 4;
  b->Height = 2;
  DRAWSLICE(top, page);
  EXPECT_EQ(children_of(top), (std::vector<Slice*>{b, a}));
  EXPECT_EQ(row(5, 0, 4), "1111");
}

TEST_F(SliceDrawingTest, CustomSortCanResetTheKeys) {
  Slice* top = root();
  std::vector<Slice*> k = kids(top, 3);
  k[0]->Sorter = 3, k[1]->Sorter = 1, k[2]->Sorter = 2;
  CUSTOMSORTCHILDSLICES(top, true);
  const std::vector<Slice*> want{k[1], k[2], k[0]};
  EXPECT_EQ(children_of(top), want);
  for (Slice* s : k) EXPECT_EQ(s->Sorter, 0);
  // All keys are 0 by now, so a second sort has nothing to go by and must keep the order.
  CUSTOMSORTCHILDSLICES(top, true);
  EXPECT_EQ(children_of(top), want);
  Slice* empty = root();
  YSORTCHILDSLICES(empty);  // no children: left alone
  EXPECT_EQ(empty->FirstChild, nullptr);
}

// Drawing at a given place moves the slice into a temporary container and back. Middle, last and
// parentless slices are tried, since each is linked back differently.
TEST_F(SliceDrawingTest, DrawSliceAtKeepsThePlaceAmongSiblings) {
  Slice* parent = root();
  Slice* first = box(parent, 0, 0, 1, 1, 0);
  Slice* middle = box(parent, 5, 6, 3, 2, 7);
  Slice* last = box(parent, 0, 0, 1, 1, 0);
  // The slice lands exactly at 20, 30, not shifted by its own X 5 and Y 6, and gets both back
  // afterwards.
  DRAWSLICEAT(middle, 20, 30, 50, 50, page, true);
  EXPECT_EQ(row(30, 19, 5), ".777.");
  EXPECT_EQ(row(32, 19, 5), ".....");
  EXPECT_EQ(children_of(parent), (std::vector<Slice*>{first, middle, last}));
  EXPECT_EQ(middle->X, 5);
  EXPECT_EQ(middle->Y, 6);
  EXPECT_EQ(middle->ScreenX, 20);  // as placed in the temporary container

  Slice* last_child = box(parent, 0, 0, 1, 1, 0);
  DRAWSLICEAT(last_child, 0, 0, 10, 10, page, false);
  EXPECT_EQ(parent->LastChild, last_child);
  Slice* lone = box(nullptr, 0, 0, 2, 1, 8);
  DRAWSLICEAT(lone, 100, 100, 10, 10, page, false);
  EXPECT_EQ(lone->Parent, nullptr);
  EXPECT_EQ(row(100, 100, 3), "88.");
}

// ---- Contexts

struct NamedContext : SliceContext {
  explicit NamedContext(std::string n) : name(std::move(n)) {}
  std::string DESCRIPTION() override { return name; }
  std::string name;
};

// Joins the names from the outermost context inwards. The cast holds because the tests here put
// nothing but NamedContext on the stack.
std::string names(SliceContext** stack) {
  std::string out;
  for (int32_t i = 0; i < array_length(stack); ++i)
    out += static_cast<NamedContext*>(stack[i])->name;
  return out;
}

// What each recording slice saw, in drawing order.
std::vector<std::string> seen;
// Global because a Draw function gets just a slice and a page, with no room for a second tree.
Slice* other_tree = nullptr;

// Uses neither argument, which is why draw_other_tree() can pass null for the slice.
void record_stack(Slice*, int32_t) { seen.push_back(names(slices_run.context_stack)); }
void draw_other_tree(Slice*, int32_t pg) {
  record_stack(nullptr, pg);
  DRAWSLICE(other_tree, pg);
}

// A nested draw must start with a stack of its own and give the outer one back.
TEST_F(SliceDrawingTest, ContextStackHoldsTheEnclosingContextsEvenAcrossANestedDraw) {
  // The list is global and would still hold entries of an earlier run.
  seen.clear();
  Slice* top = root();
  top->Context = new NamedContext("A");
  Slice* mid = NEWSLICEOFTYPE(slContainer, top);
  Slice* deep = NEWSLICEOFTYPE(slContainer, mid);
  deep->Context = new NamedContext("B");
  deep->Draw = &draw_other_tree;  // draws another tree from inside this walk
  Slice* after = NEWSLICEOFTYPE(slContainer, deep);
  after->Draw = &record_stack;
  Slice* sibling = NEWSLICEOFTYPE(slContainer, top);
  sibling->Draw = &record_stack;

  other_tree = root();
  other_tree->Context = new NamedContext("X");
  other_tree->Draw = &record_stack;

  DRAWSLICE(top, page);
  // In order: deep, the other tree seeing its own context alone, after with the outer stack back
  // in place, and sibling without B, since it lies outside deep.
  EXPECT_EQ(seen, (std::vector<std::string>{"AB", "X", "AB", "A"}));
  EXPECT_EQ(slices_run.context_stack, nullptr);

  // Builds the same stack from the parents without drawing; the caller has to free the array, even
  // an empty one.
  SliceContext** calc = CALCCONTEXTSTACK(after);
  EXPECT_EQ(names(calc), "AB");
  array_free(&calc);
  calc = CALCCONTEXTSTACK(nullptr);
  EXPECT_EQ(array_length(calc), 0);
  array_free(&calc);
}

// ---- Visibility and the blend setting

TEST_F(SliceDrawingTest, InvisibleOrClipped) {
  // The last slice covers 5 to 14 in a clip of 0 to 9, so part of it shows. At X 10 it starts just
  // past the clip and nothing is left.
  Slice* top = box(nullptr, 0, 0, 10, 10, 0);
  Slice* clipper = box(top, 0, 0, 10, 10, 0);
  clipper->Clip = -1;
  Slice* sl = box(clipper, 5, 5, 10, 10, 0);
  REFRESHSLICETREESCREENPOS(top);
  EXPECT_FALSE(SLICEISINVISIBLE(sl));
  EXPECT_FALSE(SLICEISINVISIBLEORCLIPPED(sl));  // partly clipped
  sl->X = 10;
  REFRESHSLICETREESCREENPOS(top);
  EXPECT_TRUE(SLICEISINVISIBLEORCLIPPED(sl));
  // No refresh is needed here, because the clip is looked up when the question is asked.
  clipper->Clip = 0;
  EXPECT_FALSE(SLICEISINVISIBLEORCLIPPED(sl));
  // Hiding the topmost slice hides everything below it, and a null slice counts as invisible too.
  top->Visible = 0;
  EXPECT_TRUE(SLICEISINVISIBLE(sl));
  EXPECT_TRUE(SLICEISINVISIBLEORCLIPPED(sl));
  EXPECT_TRUE(SLICEISINVISIBLE(nullptr));
}

TEST_F(SliceDrawingTest, DrawingTakesTheGamesBlendSetting) {
  reset_gen();
  gamedata_game.gen[genBlendAlgorithm] = 2;
  // Set to another value first, so the 2 below can only come from the draw.
  blend_algorithm = 0;
  DRAWSLICE(root(), page);
  EXPECT_EQ(blend_algorithm, 2);
  reset_gen();
}

}  // namespace
