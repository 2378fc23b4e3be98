/*
 * Pins down where slices end up on screen and how they move. The first half drives placement: one
 * child inside a support rectangle, then padded parents, attachment, whole chains and recursive
 * refreshes, followed by sizes derived from children, clamping and the screen slice. The second
 * half steps ADVANCESLICE one tick at a time to check timed moves, velocities and pausing.
 * Positions given as X and Y are relative and become ScreenX and ScreenY in a refresh, so most
 * placement cases set the former, refresh, and read the latter.
 */
#include "slices/slices.h"

#include "gfx/allmodex.h"
#include "slices/slicesprite.h"
#include "slices/slicetest.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using SlicePlaceTest = SliceTest;

// One axis of REFRESHCHILD: a support from 10, 101 pixels long, and a child
// 21 long at offset 3 unless a case says otherwise. Every case runs on both
// axes, so the two halves of the code are held to the same rules.
struct AxisCase {
  const char* name;
  // For align and anchor, 0 is the near edge, 1 the centre and 2 the far edge. For clamp, 0 holds
  // the near edge, 2 holds the far edge and 1 does nothing.
  int32_t align, anchor, clamp;
  int fill;  // 0 none, 1 this axis, 2 the other axis, 3 both
  // pos, size and support_len are in pixels; size and support_len may be negative.
  int32_t pos, size, support_len;
  int32_t want_screen, want_size;
};

// Without fill or clamp the result is 10 + pos + align part - anchor part, with halves cut towards
// zero. "centred on centre" gives 10 + 0 + 101/2 - 21/2 = 10 + 50 - 10 = 50. With a support of -5
// the half is -2, so 10 + 3 - 2 = 11. A far clamp moves the child's end back to 10 + 101 = 111: a
// child of 21 starts at 90 and one of 150 at -39. Fill takes the support's start and length and
// ignores pos, align, anchor and clamp.
const AxisCase kAxisCases[] = {
    {"near edge", 0, 0, 1, 0, 3, 21, 101, 13, 21},
    {"aligned centre", 1, 0, 1, 0, 3, 21, 101, 63, 21},
    {"aligned far edge", 2, 0, 1, 0, 3, 21, 101, 114, 21},
    {"anchored centre", 0, 1, 1, 0, 3, 21, 101, 3, 21},
    {"anchored far edge", 0, 2, 1, 0, 3, 21, 101, -8, 21},
    {"centred on centre", 1, 1, 1, 0, 0, 21, 101, 50, 21},
    {"far edge on far edge", 2, 2, 1, 0, 3, 21, 101, 93, 21},
    {"unknown codes act as 0", 7, -3, 1, 0, 3, 21, 101, 13, 21},
    {"centre of a negative support truncates", 1, 0, 1, 0, 3, 21, -5, 11, 21},
    {"centre anchor of a negative size truncates", 0, 1, 1, 0, 0, -5, 101, 12, -5},
    {"clamp near edge pulls in", 0, 0, 0, 0, -30, 21, 101, 10, 21},
    {"clamp near edge leaves an inside slice", 0, 0, 0, 0, 3, 21, 101, 13, 21},
    {"clamp far edge pulls in", 2, 0, 2, 0, 3, 21, 101, 90, 21},
    {"clamp far edge, child wider than support", 0, 0, 2, 0, 0, 150, 101, -39, 150},
    {"unknown clamp code clamps nothing", 0, 0, 5, 0, -30, 21, 101, -20, 21},
    {"fill both", 2, 2, 1, 3, 3, 21, 101, 10, 101},
    {"fill this axis only", 1, 1, 1, 1, 3, 21, 101, 10, 101},
    {"fill other axis only", 1, 1, 1, 2, 3, 21, 101, 53, 21},
    {"fill overrides the clamp", 0, 0, 0, 1, -30, 21, 101, 10, 101},
    {"fill takes a negative support", 0, 0, 1, 1, 3, 21, -5, 10, -5},
};

TEST_F(SlicePlaceTest, RefreshChildOnEachAxis) {
  for (const AxisCase& c : kAxisCases) {
    for (bool vertical : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (vertical ? " (vertical)" : " (horizontal)"));
      Slice* sl = root();
      // The case's axis gets the case; the other axis a plain placement.
      auto& pos = vertical ? sl->Y : sl->X;
      // References bind to the real fields of the axis under test, so size read after the refresh
      // is the value the refresh left there.
      auto& size = vertical ? sl->Height : sl->Width;
      auto& other_pos = vertical ? sl->X : sl->Y;
      auto& other_size = vertical ? sl->Width : sl->Height;
      (vertical ? sl->AlignVert : sl->AlignHoriz) = c.align;
      (vertical ? sl->AnchorVert : sl->AnchorHoriz) = c.anchor;
      (vertical ? sl->ClampVert : sl->ClampHoriz) = c.clamp;
      pos = c.pos;
      size = c.size;
      // Position 1 in a support starting at 100 gives 101 with size 7 kept; when this axis is
      // filled it becomes 100 and 40.
      other_pos = 1;
      other_size = 7;
      sl->Fill = c.fill != 0;
      const bool fill_this = c.fill == 1 || c.fill == 3;
      const bool fill_other = c.fill == 2 || c.fill == 3;
      const bool fills_horiz = vertical ? fill_other : fill_this;
      const bool fills_vert = vertical ? fill_this : fill_other;
      // FillMode 0 fills both axes, 1 the horizontal and 2 the vertical. A case without fill also
      // ends up with 2 here, which must have no effect while Fill is off.
      sl->FillMode = fills_horiz && fills_vert ? 0 : fills_horiz ? 1 : 2;
      // The rectangle is x, y, width, height; swapping the pairs keeps the tested axis starting at
      // 10 and the other at 100.
      const RectType support =
          vertical ? RectType{100, 10, 40, c.support_len} : RectType{10, 100, c.support_len, 40};
      REFRESHCHILD(sl, support);
      EXPECT_EQ(vertical ? sl->ScreenY : sl->ScreenX, c.want_screen);
      EXPECT_EQ(size, c.want_size);
      // The other axis: plain, or filled.
      EXPECT_EQ(vertical ? sl->ScreenX : sl->ScreenY, fill_other ? 100 : 101);
      EXPECT_EQ(other_size, fill_other ? 40 : 7);
    }
  }
}

TEST_F(SlicePlaceTest, DefaultChildRefreshUsesThePaddedParent) {
  Slice* p = root();
  p->ScreenX = 100;
  p->ScreenY = 50;
  p->Width = 10;
  p->Height = 20;
  p->PaddingLeft = 3;
  p->PaddingRight = 4;
  p->PaddingTop = 1;
  p->PaddingBottom = 2;
  Slice* c = NEWSLICE(p);
  // Fill with the default FillMode takes both axes, so the child gets what the padding leaves: 10
  // - 3 - 4 = 3 wide and 20 - 1 - 2 = 17 high, starting at 100 + 3 and 50 + 1.
  c->Fill = -1;
  DEFAULTCHILDREFRESH(p, c, -1, false);
  EXPECT_EQ(c->ScreenX, 103);
  EXPECT_EQ(c->Width, 3);
  EXPECT_EQ(c->ScreenY, 51);
  EXPECT_EQ(c->Height, 17);

  // Visible only: a hidden child is left alone.
  c->Visible = 0;
  // Moving the parent makes a wrongly refreshed child visible: it would land on 0 + 3 instead of
  // staying at 103.
  p->ScreenX = 0;
  DEFAULTCHILDREFRESH(p, c, -1, true);
  EXPECT_EQ(c->ScreenX, 103);
}

TEST_F(SlicePlaceTest, AttachParent) {
  Slice* p = root();
  Slice* c = NEWSLICE(p);
  Slice* other = root();
  EXPECT_EQ(GETSLICEREFRESHATTACHPARENT(c), p);
  EXPECT_EQ(GETSLICEREFRESHATTACHPARENT(p), slices_run.screen_slice);
  c->Attached = other;
  EXPECT_EQ(GETSLICEREFRESHATTACHPARENT(c), other);
  // Attach is set while Attached still points at a slice, which shows that Attach 1 wins over it.
  c->Attach = 1;
  EXPECT_EQ(GETSLICEREFRESHATTACHPARENT(c), slices_run.screen_slice);
}

TEST_F(SlicePlaceTest, RefreshScreenPosPlacesTheChainOutermostFirst) {
  Slice* a = root();
  a->X = 5;
  a->Y = 6;
  a->Width = 100;
  a->Height = 80;
  Slice* b = NEWSLICE(a);
  b->AlignHoriz = 2;
  b->AnchorHoriz = 2;
  b->Width = 30;
  b->Height = 10;
  b->PaddingLeft = 2;
  Slice* c = NEWSLICE(b);
  c->X = 1;
  c->Y = 1;
  // Refreshing c alone has to place a and b first, since each position builds on the one before: a
  // at 5, b at 5 + 100 - 30 = 75, c at 75 + 2 + 1 = 78. In any other order c would be computed
  // from a stale ScreenX of b.
  REFRESHSLICESCREENPOS(c);
  EXPECT_EQ(a->ScreenX, 5);
  EXPECT_EQ(b->ScreenX, 5 + 100 - 30);
  EXPECT_EQ(c->ScreenX, 75 + 2 + 1);
  EXPECT_EQ(c->ScreenY, 6 + 1);

  // Attached elsewhere: placed inside that slice, not the parent.
  Slice* elsewhere = root();
  // This slice has not been refreshed yet, so 200 + 1 = 201 comes out only if the call places the
  // attached slice as well.
  elsewhere->X = 200;
  c->Attached = elsewhere;
  REFRESHSLICESCREENPOS(c);
  EXPECT_EQ(c->ScreenX, 201);
}

// A layout-like parent: ChildrenRefresh places every child at once, the
// per-child hook leaves them.
void place_all_at_7(Slice* parent) {
  for (Slice* c = parent->FirstChild; c; c = c->NextSibling) c->ScreenX = 7;
}

TEST_F(SlicePlaceTest, ChildrenRefreshRunsBeforeTheChildHook) {
  Slice* p = root();
  p->ChildrenRefresh = &place_all_at_7;
  // With the default hook the child would be moved to 50 after the layout step; the null hook lets
  // the 7 survive.
  p->ChildRefresh = &NULLCHILDREFRESH;
  p->X = 50;
  Slice* c = NEWSLICE(p);
  REFRESHSLICESCREENPOS(c);
  EXPECT_EQ(c->ScreenX, 7);
}

// Shared by the hook and the test below, which clears it first so that a repeated run starts
// empty.
std::vector<std::pair<int32_t, int32_t>> placed;  // (Extra[0], index) per call
void record_refresh(Slice*, Slice* child, int32_t index, bool) {
  placed.emplace_back(child->Extra[0], index);
}

TEST_F(SlicePlaceTest, RefreshRecursePlacesPreOrderWithIndices) {
  placed.clear();
  // r: 1(11, 12(121)), 2, 3(31)
  Slice* r = root();
  auto make = [](Slice* parent, int32_t id) {
    Slice* s = NEWSLICE(parent);
    s->Extra[0] = id;
    return s;
  };
  // The hook belongs to the parent and is called for its children, so it is set on r, 1, 12 and 3,
  // the slices that have children. Leaves need none.
  r->ChildRefresh = &record_refresh;
  Slice* s1 = make(r, 1);
  s1->ChildRefresh = &record_refresh;
  make(s1, 11);
  Slice* s12 = make(s1, 12);
  s12->ChildRefresh = &record_refresh;
  make(s12, 121);
  make(r, 2);
  Slice* s3 = make(r, 3);
  s3->ChildRefresh = &record_refresh;
  make(s3, 31);
  SLICEREFRESHRECURSE(r);
  // A child is recorded before its own children, and the index restarts at 0 under each parent: 12
  // is the second child of 1 and gets 1, while 121 below it gets 0.
  const std::vector<std::pair<int32_t, int32_t>> want = {{1, 0}, {11, 0}, {12, 1}, {121, 0},
                                                         {2, 1}, {3, 2},  {31, 0}};
  EXPECT_EQ(placed, want);
}

TEST_F(SlicePlaceTest, CoverChildren) {
  // want_w is the smallest inner width that holds the child. Centred at offset -8, the child
  // starts at w/2 - 8, which reaches 0 at w = 16. At offset -5 the start needs w = 10, and so does
  // the end, w/2 + 5 <= w. On the far edge, w - 12 >= 0 gives 12.
  struct Case {
    const char* name;
    int32_t x, w, align, anchor;
    int32_t want_w;
  } cases[] = {
      {"centred, offset -5", -5, 10, 1, 0, 10},
      {"centred, offset -8", -8, 10, 1, 0, 16},
      {"near edge", 4, 10, 0, 0, 14},
      {"far edge", -12, 10, 2, 0, 12},
      {"far edge anchored far", 0, 10, 2, 2, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Slice* p = root();
    // Bit 1 covers the width and bit 2 the height, so the child's height of 90 must not touch the
    // parent's 33.
    p->CoverChildren = 1;
    p->PaddingLeft = 1;
    p->PaddingRight = 2;
    p->Height = 33;
    Slice* k = NEWSLICE(p);
    k->X = c.x;
    k->Width = c.w;
    k->AlignHoriz = c.align;
    k->AnchorHoriz = c.anchor;
    k->Height = 90;
    // Neither of the next two slices may count: one is hidden, the other takes its width from the
    // parent, so covering it would be circular. Their 500 and 700 would dwarf the expected widths.
    Slice* hidden = NEWSLICE(p);
    hidden->Visible = 0;
    hidden->Width = 500;
    Slice* filler = NEWSLICE(p);
    filler->Fill = -1;
    filler->FillMode = 1;
    filler->Width = 700;
    UPDATECOVERSIZE(p);
    // The padding of 1 and 2 goes on top, so an inner width of 16 makes the parent 19 wide.
    EXPECT_EQ(p->Width, 1 + c.want_w + 2);
    EXPECT_EQ(p->Height, 33);  // bit 2 not set
  }
  // UPDATECOVERSIZE leaves these three types alone even with both bits set: the child is 50 wide
  // and the width stays 5.
  for (int32_t type : {slPanel, slGrid, slLayout}) {
    SCOPED_TRACE(type);
    Slice* p = root(type);
    p->CoverChildren = 3;
    p->Width = 5;
    NEWSLICE(p)->Width = 50;
    UPDATECOVERSIZE(p);
    EXPECT_EQ(p->Width, 5);
  }
  Slice* p = root();
  p->CoverChildren = 2;
  p->Height = 9;
  UPDATECOVERSIZE(p);  // no children
  EXPECT_EQ(p->Height, 0);
}

TEST_F(SlicePlaceTest, LegalCoverModesAndResizable) {
  struct Case {
    int32_t type, fill, fillmode, want;
  } cases[] = {
      {slContainer, 0, 0, 3},  {slContainer, -1, 1, 2}, {slContainer, -1, 2, 1},
      {slContainer, -1, 0, 0}, {slPanel, 0, 0, 0},      {slGrid, 0, 0, 0},
      {slScroll, 0, 0, 0},     {slMap, 0, 0, 0},        {slText, 0, 0, 0},
      {slLayout, 0, 0, 3},     {slRectangle, 0, 0, 3},
  };
  // The result uses the CoverChildren bits. An axis that is filled drops out: FillMode 1 fills the
  // width and leaves 2, FillMode 2 leaves 1, and FillMode 0 leaves nothing. A layout offers both
  // bits although UPDATECOVERSIZE does not resize it.
  for (const Case& c : cases) {
    SCOPED_TRACE(SLICETYPENAME(c.type) + " fill " + std::to_string(c.fill) + " mode " +
                 std::to_string(c.fillmode));
    Slice* sl = root(c.type);
    sl->Fill = c.fill;
    sl->FillMode = c.fillmode;
    EXPECT_EQ(SLICELEGALCOVERMODES(sl), c.want);
  }
  EXPECT_FALSE(SLICEPOSSIBLYRESIZABLE(nullptr));
  // A Sprite slice is resizable while it is scaled, and then offers cover modes.
  Slice* sprite = root(slSprite);
  EXPECT_FALSE(SLICEPOSSIBLYRESIZABLE(sprite));
  EXPECT_EQ(SLICELEGALCOVERMODES(sprite), 0);
  GETSPRITESLICEDATA(sprite)->scaled = -1;
  EXPECT_TRUE(SLICEPOSSIBLYRESIZABLE(sprite));
  EXPECT_EQ(SLICELEGALCOVERMODES(sprite), 3);
  Slice* odd = root();
  odd->SliceType = 14;
  LogWatch log;
  EXPECT_FALSE(SLICEPOSSIBLYRESIZABLE(odd));
  EXPECT_TRUE(log.has("SliceResizable needs to be updated for type 14"));
  // Puts a known type code back so that the slice does not outlast the check with code 14.
  odd->SliceType = slContainer;
}

TEST_F(SlicePlaceTest, SliceClamp) {
  Slice* box = root();
  box->X = 50;
  box->Y = 50;
  box->Width = 20;
  box->Height = 20;
  Slice* wide = root();
  wide->X = 45;
  wide->Y = 60;
  wide->Width = 30;
  wide->Height = 5;
  // The box spans 50 to 70 and the wide slice 45 to 75, so it sticks out on both sides and cannot
  // fit. Lining up the right edges would put it at 40; the expected 50 favours the left.
  SLICECLAMP(box, wide);
  EXPECT_EQ(wide->X, 50);  // flush with the left edge: the left edge wins
  EXPECT_EQ(wide->Y, 60);  // inside already

  Slice* low = root();
  low->X = 60;
  low->Y = 68;
  low->Width = 5;
  low->Height = 5;
  // 68 + 5 = 73 passes the bottom edge at 70 by 3, so Y drops to 65.
  SLICECLAMP(box, low);
  EXPECT_EQ(low->Y, 65);

  low->Fill = -1;
  LogWatch log;
  SLICECLAMP(box, low);
  EXPECT_TRUE(log.has("SliceClamp cannot move slices with .Fill=ON"));
  EXPECT_EQ(low->Y, 65);
}

TEST_F(SlicePlaceTest, ContentsSizeSkipsHiddenSubtreesAndHonoursTheDepthLimit) {
  Slice* r = root();
  r->ScreenX = 10;
  r->ScreenY = 10;
  r->Width = 10;
  r->Height = 10;
  Slice* c = NEWSLICE(r);
  c->ScreenX = 5;
  c->ScreenY = 12;
  c->Width = 4;
  c->Height = 30;
  Slice* gc = NEWSLICE(c);
  gc->ScreenX = 40;
  gc->ScreenY = 0;
  gc->Width = 1;
  gc->Height = 1;
  Slice* hidden = NEWSLICE(r);
  hidden->Visible = 0;
  hidden->ScreenX = -100;
  XYPair tl, br;
  // Limit 0 means no limit. The corners are the extremes of r (10 to 20 both ways), c (x 5 to 9, y
  // 12 to 42) and gc (x 40 to 41, y 0 to 1), with the bottom right given as position plus size.
  // The hidden slice would have pulled the left side to -100.
  CALCSLICECONTENTSSIZE(r, tl, br, 0);
  EXPECT_EQ(tl, (XYPair{5, 0}));
  EXPECT_EQ(br, (XYPair{41, 42}));
  // Limit 1 stops at the children. Without gc the top comes from r at 10 and the right side from r
  // at 20.
  CALCSLICECONTENTSSIZE(r, tl, br, 1);
  EXPECT_EQ(tl, (XYPair{5, 10}));
  EXPECT_EQ(br, (XYPair{20, 42}));
}

TEST_F(SlicePlaceTest, RealignAndCentre) {
  Slice* sl = root();
  // The arguments are align horizontal, align vertical, anchor horizontal, anchor vertical; -1
  // keeps the present value.
  REALIGNSLICE(sl, 2, -1, -1, 1);
  EXPECT_EQ(sl->AlignHoriz, 2);
  EXPECT_EQ(sl->AlignVert, 0);
  EXPECT_EQ(sl->AnchorVert, 1);
  CENTERSLICE(sl);
  EXPECT_EQ(sl->AlignHoriz + sl->AlignVert + sl->AnchorHoriz + sl->AnchorVert, 4);
}

TEST_F(SlicePlaceTest, ScreenSliceFollowsThePageSize) {
  VPAGES_INIT();
  // Runs after the pages exist, because the screen slice takes its size from them.
  init_slices();
  EXPECT_EQ(slices_run.screen_slice->Width, 320);
  EXPECT_EQ(slices_run.screen_slice->Height, 200);
  EXPECT_FALSE(UPDATESCREENSLICE(false));
  RESIZEPAGE(vpage, 400, 300);
  EXPECT_TRUE(UPDATESCREENSLICE(false));
  // Passing false reports a size change without using it up. Passing true reports it once more and
  // clears it, which is why the second true call returns false.
  EXPECT_TRUE(UPDATESCREENSLICE(false));  // still pending
  EXPECT_EQ(slices_run.screen_slice->Width, 400);
  EXPECT_EQ(slices_run.screen_slice->Height, 300);
  EXPECT_TRUE(UPDATESCREENSLICE(true));
  EXPECT_FALSE(UPDATESCREENSLICE(true));
  // A root slice is placed in the screen slice.
  Slice* sl = root();
  sl->AlignHoriz = 2;
  REFRESHSLICESCREENPOS(sl);
  // Far-edge alignment with a near-edge anchor puts the left side at the full screen width, 0 +
  // 400.
  EXPECT_EQ(sl->ScreenX, 400);
  // The graphics core's hook reaches it.
  RESIZEPAGE(vpage, 100, 90);
  modex_hooks.UPDATESCREENSLICE(false);
  EXPECT_EQ(slices_run.screen_slice->Width, 100);
  VPAGES_QUIT();
}

// ---- Motion

TEST_F(SlicePlaceTest, TimedMovesRoundHalvesToEven) {
  struct Case {
    const char* name;
    int32_t from, to, ticks;
    std::vector<int32_t> want;
  } cases[] = {
      {"0 to 10 in 4", 0, 10, 4, {2, 5, 8, 10}},
      {"0 to -3 in 2", 0, -3, 2, {-2, -3}},
      {"0 to 1 in 2", 0, 1, 2, {0, 1}},
  };
  // Each tick lands on a rounded point of the straight line. From 0 to 10 in 4 ticks the exact
  // points are 2.5, 5, 7.5 and 10, giving 2, 5, 8 and 10; from 0 to -3 the first is -1.5, giving
  // -2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Slice* sl = root();
    sl->X = c.from;
    // An endless velocity is left running on purpose: SETSLICETARG has to cancel it, or both
    // movements would add up.
    sl->VelX = 9;
    sl->VelTicksX = -1;
    SETSLICETARG(sl, c.to, 7, c.ticks);
    EXPECT_EQ(sl->VelX, 0);
    EXPECT_EQ(sl->VelTicksX, 0);
    std::vector<int32_t> got;
    for (size_t i = 0; i < c.want.size(); ++i) {
      ADVANCESLICE(sl);
      got.push_back(sl->X);
    }
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(sl->Y, 7);
    EXPECT_EQ(sl->TargTicks, 0);
    // One tick past the end must not move the slice further.
    ADVANCESLICE(sl);
    EXPECT_EQ(sl->X, c.to);
  }
  Slice* still = root();
  // With zero ticks the target is stored but no move starts, so X stays 0 rather than jumping to
  // 50.
  SETSLICETARG(still, 50, 50, 0);
  ADVANCESLICE(still);
  EXPECT_EQ(still->X, 0);
  EXPECT_EQ(still->TargX, 50);
}

TEST_F(SlicePlaceTest, Velocities) {
  Slice* sl = root();
  sl->VelX = 3;
  sl->VelTicksX = 2;
  sl->VelY = -1;
  sl->VelTicksY = -1;
  // X moves for its 2 ticks, 2 x 3 = 6, after which its velocity is cleared as well. A tick count
  // of -1 never runs down, so Y moves on all 4 calls.
  for (int i = 0; i < 4; ++i) ADVANCESLICE(sl);
  EXPECT_EQ(sl->X, 6);
  EXPECT_EQ(sl->VelX, 0);
  EXPECT_EQ(sl->VelTicksX, 0);
  EXPECT_EQ(sl->Y, -4);
  EXPECT_EQ(sl->VelTicksY, -1);
  Slice* idle = root();
  idle->VelX = 5;  // tick count 0: not applied
  ADVANCESLICE(idle);
  EXPECT_EQ(idle->X, 0);
}

TEST_F(SlicePlaceTest, PausedSubtreesKeepTheirMoves) {
  Slice* r = root();
  Slice* parent = NEWSLICE(r);
  Slice* child = NEWSLICE(parent);
  Slice* uncle = NEWSLICE(r);
  Slice* hidden = NEWSLICE(r);
  hidden->Visible = 0;
  for (Slice* s : {parent, child, uncle, hidden}) {
    s->VelX = 1;
    s->VelTicksX = 3;
  }
  parent->Paused = -1;
  ADVANCESLICE(r);
  ADVANCESLICE(r);
  EXPECT_EQ(parent->X, 0);
  EXPECT_EQ(child->X, 0);
  EXPECT_EQ(uncle->X, 2);
  EXPECT_EQ(hidden->X, 2);
  parent->Paused = 0;
  // Pausing froze the remaining tick counts along with the positions. The parent and child
  // therefore still have all 3 ticks, reach 3, and the last 2 of these calls change nothing.
  for (int i = 0; i < 5; ++i) ADVANCESLICE(r);
  EXPECT_EQ(child->X, 3);
  EXPECT_EQ(parent->X, 3);
  LogWatch log;
  ADVANCESLICE(nullptr);
  EXPECT_TRUE(log.has("AdvanceSlice null ptr"));
}

}  // namespace
