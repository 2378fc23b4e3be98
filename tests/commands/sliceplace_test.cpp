// Slice position, size, alignment, padding and visibility from scripts: the
// edge arithmetic, the edge-code checks, the resize refusals and the screen
// position of the anchor point.
#include "commands/slicecmdtest.h"

#include "formats/reload.h"
#include "slices/slicesprite.h"
#include "slices/slicetext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace slicecmdtest;

// Handles are known only at run time, so the expected messages are built around them.
std::string s(int32_t n) { return std::to_string(n); }

class SlicePlaceCommandsTest : public SliceCommandTest {};

// An edge lies at X - offset(anchor) + offset(edge), with offsets 0, size / 2 and size for codes
// 0, 1 and 2. Width 7 with a centre anchor at 10 gives 10 - 3 = 7, then 10 and 14. For width -5
// the half is -2, so the edges are 0 + 2 = 2, then 0 and -3.
TEST_F(SlicePlaceCommandsTest, EdgesAreRelativeToTheAnchorWithCentresTruncatedTowardZero) {
  struct Case {
    const char* what;
    int32_t size, anchor, pos;
    int32_t edges[3];  // sliceedgex/y of edges 0, 1, 2
  };
  const Case cases[] = {
      {"width 7, centre anchor", 7, 1, 10, {7, 10, 14}},
      {"width 7, left anchor", 7, 0, 10, {10, 13, 17}},
      {"width 7, right anchor", 7, 2, 10, {3, 6, 10}},
      {"width -5, centre anchor: offset -2", -5, 1, 0, {2, 0, -3}},
      {"width -5, right anchor", -5, 2, 0, {5, 3, 0}},
      {"anchor code 5 counts as 0", 8, 5, 1, {1, 5, 9}},
  };
  const int32_t h = container();
  Slice* sl = slice_of(h);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both axes get the same values, so one row of edges serves the x and the y commands.
    sl->Width = sl->Height = c.size;
    sl->AnchorHoriz = sl->AnchorVert = c.anchor;
    sl->X = sl->Y = c.pos;
    for (int32_t edge = 0; edge < 3; edge++) {
      SCOPED_TRACE(edge);
      EXPECT_EQ(run_command(kSliceedgex, {h, edge}), c.edges[edge]);
      EXPECT_EQ(run_command(kSliceedgey, {h, edge}), c.edges[edge]);
      // Setting an edge to where it is leaves the position; 20 puts it at 20.
      run_command(kSetsliceedgex, {h, edge, c.edges[edge]});
      run_command(kSetsliceedgey, {h, edge, c.edges[edge]});
      EXPECT_EQ(sl->X, c.pos);
      EXPECT_EQ(sl->Y, c.pos);
      run_command(kSetsliceedgex, {h, edge, 20});
      run_command(kSetsliceedgey, {h, edge, 20});
      EXPECT_EQ(run_command(kSliceedgex, {h, edge}), 20);
      EXPECT_EQ(run_command(kSliceedgey, {h, edge}), 20);
      // Putting the edge at 20 moved the slice; the next edge has to start from the row's own
      // position again.
      sl->X = sl->Y = c.pos;
    }
  }
  // The worked case: right edge to 20 from X 10 sets X 16.
  sl->Width = 7;
  sl->AnchorHoriz = 1;
  sl->X = 10;
  // The right edge lies 7 - 3 = 4 beyond the anchor point, hence 20 - 4 = 16.
  run_command(kSetsliceedgex, {h, 2, 20});
  EXPECT_EQ(run_command(kSlicex, {h}), 16);
  // Far positions stop at the ends of the integers instead of wrapping.
  sl->Width = sl->Height = 2000;
  sl->AnchorHoriz = sl->AnchorVert = 0;
  sl->X = sl->Y = INT32_MAX - 100;
  EXPECT_EQ(run_command(kSliceedgex, {h, 2}), INT32_MAX);
  EXPECT_EQ(run_command(kSliceedgey, {h, 2}), INT32_MAX);
  // With a left anchor, a right edge at INT32_MIN needs X 2000 below that. For y the edge is 10
  // higher, which is still 1990 short, so both positions stop at INT32_MIN.
  run_command(kSetsliceedgex, {h, 2, INT32_MIN});
  run_command(kSetsliceedgey, {h, 2, INT32_MIN + 10});
  EXPECT_EQ(sl->X, INT32_MIN);
  EXPECT_EQ(sl->Y, INT32_MIN);
  EXPECT_TRUE(reports.empty());
}

// The range check belongs to the commands: the field itself can hold another code, like the anchor
// code 5 above. Align and anchor setters report at level 5, the edge commands at level 4.
TEST_F(SlicePlaceCommandsTest, EdgeCodesOutsideTheirRangeReportAndChangeNothing) {
  const int32_t h = container();
  Slice* sl = slice_of(h);
  // Neither value is 0, so a refused command that reset the field anyway would show.
  sl->X = 4;
  sl->AlignHoriz = 2;
  struct Case {
    const char* what;
    int32_t cmd;
    std::vector<int32_t> args;
    Report report;
  };
  const Case cases[] = {
      {"align 3", kSethorizalign, {h, 3}, {5, "sethorizalign: invalid edge:... constant 3"}},
      {"vertical anchor -1", kSetvertanchor, {h, -1}, {5, "setvertanchor: invalid edge:... constant -1"}},
      {"edge y -1", kSliceedgey, {h, -1}, {4, "sliceedgey: invalid edge -1"}},
      {"set edge x 3", kSetsliceedgex, {h, 3, 50}, {4, named(kSetsliceedgex, "invalid edge 3")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run_command(c.cmd, c.args), 0);
    EXPECT_EQ(reports, (std::vector<Report>{c.report}));
  }
  EXPECT_EQ(sl->AlignHoriz, 2);
  EXPECT_EQ(sl->AnchorVert, 0);
  EXPECT_EQ(sl->X, 4);
  // A bad handle is the only report.
  run_command(kSethorizalign, {0, 9});
  EXPECT_EQ(reports, (std::vector<Report>{{5, "sethorizalign: invalid slice handle 0"}}));
}

TEST_F(SlicePlaceCommandsTest, SettersAndGettersReachTheirOwnFields) {
  const int32_t h = container();
  Slice* sl = slice_of(h);
  struct Case {
    const char* what;
    int32_t set, get, value;
    // A pointer to member lets each row name the field its setter has to reach.
    Placed<int32_t> Slice::*field;
  };
  // Values are stored as given: a negative width or padding isn't clamped, and -70000 would not
  // survive a 16-bit field.
  const Case cases[] = {
      {"x", kSetslicex, kSlicex, -70000, &Slice::X},
      {"y", kSetslicey, kSlicey, 123, &Slice::Y},
      {"horizontal align", kSethorizalign, kGethorizalign, 2, &Slice::AlignHoriz},
      {"vertical align", kSetvertalign, kGetvertalign, 1, &Slice::AlignVert},
      {"horizontal anchor", kSethorizanchor, kGethorizanchor, 1, &Slice::AnchorHoriz},
      {"vertical anchor", kSetvertanchor, kGetvertanchor, 2, &Slice::AnchorVert},
      {"top padding", kSettoppadding, kGettoppadding, 3, &Slice::PaddingTop},
      {"left padding", kSetleftpadding, kGetleftpadding, -4, &Slice::PaddingLeft},
      {"bottom padding", kSetbottompadding, kGetbottompadding, 5, &Slice::PaddingBottom},
      {"right padding", kSetrightpadding, kGetrightpadding, 6, &Slice::PaddingRight},
      {"width", kSetslicewidth, kSlicewidth, -8, &Slice::Width},
      {"height", kSetsliceheight, kSliceheight, 9, &Slice::Height},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run_command(c.set, {h, c.value});
    // Checking the field between setter and getter catches a pair that agrees with itself but uses
    // the wrong field.
    EXPECT_EQ(sl->*c.field, c.value);
    EXPECT_EQ(run_command(c.get, {h}), c.value);
  }
  EXPECT_TRUE(reports.empty());
}

// The fields hold -1 for on, while scripts read 1. The argument 7 shows both conversions: it is
// stored as -1, not as 7, and comes back as 1.
TEST_F(SlicePlaceCommandsTest, TruthSettingsStoreMinusOneAndReadOne) {
  const int32_t box = container();
  const int32_t rect = typed(slRectangle);
  struct Case {
    const char* what;
    int32_t set, get, handle;
    Placed<int32_t> Slice::*field;
  };
  const Case cases[] = {
      {"visible", kSetslicevisible, kGetslicevisible, box, &Slice::Visible},
      {"sprite visible on a rectangle", kSetspritevisible, kGetslicevisible, rect, &Slice::Visible},
      {"clipping", kSetsliceclipping, kGetsliceclipping, box, &Slice::Clip},
      {"fill", kFillparent, kIsfillingparent, box, &Slice::Fill},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Slice* sl = slice_of(c.handle);
    run_command(c.set, {c.handle, 0});
    EXPECT_EQ(sl->*c.field, 0);
    EXPECT_EQ(run_command(c.get, {c.handle}), 0);
    run_command(c.set, {c.handle, 7});
    EXPECT_EQ(sl->*c.field, -1);
    EXPECT_EQ(run_command(c.get, {c.handle}), 1);
  }
  EXPECT_TRUE(reports.empty());
}

TEST_F(SlicePlaceCommandsTest, ResizeRefusalsGiveTheirReasons) {
  const int32_t text = typed(slText);
  const int32_t wrapped = typed(slText);
  static_cast<TextSliceData*>(slice_of(wrapped)->SliceData)->wrap = true;
  const int32_t sprite = typed(slSprite);
  const int32_t scaled = typed(slSprite);
  static_cast<SpriteSliceData*>(slice_of(scaled)->SliceData)->scaled = -1;
  const int32_t map_layer = handle_of(state_game.SliceTable.MapLayer[0]);
  // FillMode 1 fills the width only, and fill_both keeps the mode it was created with, which fills
  // both ways. CoverChildren 1 likewise takes over just the width, so the height can still be set.
  const int32_t fill_h = container(), fill_both = container(), covering = container();
  slice_of(fill_h)->Fill = -1;
  slice_of(fill_h)->FillMode = 1;
  slice_of(fill_both)->Fill = -1;
  slice_of(covering)->CoverChildren = 1;
  struct Case {
    const char* what;
    int32_t cmd, handle, value;
    std::vector<Report> reports;
  };
  // Refusals because of the type, text without wrap included, come at level 5, those because of
  // filling or covering at level 2. Turning the fill off on fill_both must stay after the row that
  // needs it filling, as nothing turns it on again.
  const Case cases[] = {
      {"text without wrap", kSetslicewidth, text, 50,
       {{5, "setslicewidth: Text slice handle " + s(text) + " cannot be resized, unless wrap is enabled"}}},
      {"wrapping text", kSetslicewidth, wrapped, 50, {}},
      {"unscaled sprite", kSetsliceheight, sprite, 50,
       {{5, "setsliceheight: Sprite slice handle " + s(sprite) + " cannot be resized, due to its type"}}},
      {"scaled sprite", kSetsliceheight, scaled, 50, {}},
      {"map layer", kSetslicewidth, map_layer, 50,
       {{5, "setslicewidth: Map slice handle " + s(map_layer) + " cannot be resized, due to its type"}}},
      {"height while filling horizontally", kSetsliceheight, fill_h, 50, {}},
      {"width while filling horizontally", kSetslicewidth, fill_h, 50,
       {{2, "setslicewidth: Container slice handle " + s(fill_h) + " cannot be resized while Filling Parent"}}},
      {"height while filling both ways", kSetsliceheight, fill_both, 50,
       {{2, "setsliceheight: Container slice handle " + s(fill_both) + " cannot be resized while Filling Parent"}}},
      {"width while covering horizontally", kSetslicewidth, covering, 50,
       {{2, "setslicewidth: Container slice handle " + s(covering) + " cannot be resized while Covering Children"}}},
      {"height while covering horizontally", kSetsliceheight, covering, 50, {}},
      {"fill off while covering", kFillparent, covering, 0, {}},
      {"fill off while filling", kFillparent, fill_both, 0, {}},
      {"fill on a text without wrap", kFillparent, text, 1,
       {{5, "fillparent: Text slice handle " + s(text) + " cannot be resized, unless wrap is enabled"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Slice* sl = slice_of(c.handle);
    // Read before the command rather than once for the table, because rows share slices and an
    // accepted command changes them.
    const int32_t w = sl->Width, h = sl->Height, fill = sl->Fill;
    run_command(c.cmd, {c.handle, c.value});
    EXPECT_EQ(reports, c.reports);
    const bool refused = !c.reports.empty();
    const bool sets_width = c.cmd == kSetslicewidth, sets_height = c.cmd == kSetsliceheight;
    EXPECT_EQ(sl->Width, sets_width && !refused ? c.value : w);
    EXPECT_EQ(sl->Height, sets_height && !refused ? c.value : h);
    // Negating the argument turns a script's 1 into the stored -1 and leaves 0 as it is.
    EXPECT_EQ(sl->Fill, c.cmd == kFillparent && !refused ? -c.value : fill);
  }
}

TEST_F(SlicePlaceCommandsTest, AFillModeOutsideItsRangeFillsBothWaysAndRefusesASize) {
  // A slice file may store any fill mode; placement fills both directions for
  // one outside 0..2, so a size set there would be lost at the next refresh.
  const int32_t parent = container(0, 100, 80);
  const int32_t child = child_of(parent, 0);
  // Carries mode 3 into the child by way of a saved document. It has no parent to free it, so it
  // is deleted by hand once the node holds its data; the document is freed only after the load.
  Slice* stored = NEWSLICEOFTYPE(slContainer, nullptr);
  stored->Fill = -1;
  stored->FillMode = 3;
  RELOAD::Doc* doc = RELOAD::CREATEDOCUMENT();
  RELOAD::Node* node = RELOAD::CREATENODE(doc, "root");
  SLICESAVETONODE(stored, node);
  DELETESLICE(stored);
  SLICELOADFROMNODE(slice_of(child), node);
  RELOAD::FREEDOCUMENT(doc);
  Slice* c = slice_of(child);
  // Had the load changed the mode, the rows below would test an ordinary fill, so the test stops
  // here. The size after the refresh, 100x80, is the parent's own: both directions are filled.
  ASSERT_EQ(c->FillMode, 3);
  REFRESHSLICESCREENPOS(c);
  ASSERT_EQ(c->Width, 100);
  ASSERT_EQ(c->Height, 80);
  struct Case {
    const char* what;
    int32_t fillmode, cmd, value;
    std::vector<Report> reports;
  };
  const std::string refused = " slice handle " + s(child) + " cannot be resized while Filling Parent";
  const Case cases[] = {
      {"width, mode 3", 3, kSetslicewidth, 50, {{2, "setslicewidth: Container" + refused}}},
      {"height, mode 3", 3, kSetsliceheight, 50, {{2, "setsliceheight: Container" + refused}}},
      {"width, mode -1", -1, kSetslicewidth, 50, {{2, "setslicewidth: Container" + refused}}},
      {"fill off, mode 3", 3, kFillparent, 0, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Set again for each row, since an accepted fillparent 0 clears Fill and later rows would no
    // longer be filling.
    c->Fill = -1;
    c->FillMode = k.fillmode;
    run_command(k.cmd, {child, k.value});
    EXPECT_EQ(reports, k.reports);
    // This holds for the accepted row too: turning the fill off leaves the filled size in place
    // and brings back no earlier one.
    EXPECT_EQ(c->Width, 100);
    EXPECT_EQ(c->Height, 80);
    EXPECT_EQ(c->Fill, k.cmd == kFillparent ? 0 : -1);
  }
}

TEST_F(SlicePlaceCommandsTest, ScreenPositionIsThatOfTheAnchorPointAfterARefresh) {
  const int32_t parent = container(0, 200, 100);
  Slice* p = slice_of(parent);
  p->X = 100;
  p->PaddingLeft = 4;
  p->PaddingTop = 2;
  const int32_t child = child_of(parent, 0, 10, 6);
  Slice* c = slice_of(child);
  c->X = 5;
  c->Y = 3;
  c->ScreenX = c->ScreenY = -999;  // stale until refreshed
  // Parent X 100 + left padding 4 + X 5 = 109, and for y 0 + 2 + 3 = 5. slicex below still gives
  // the plain X, which counts from the parent.
  EXPECT_EQ(run_command(kSlicescreenx, {child}), 109);
  EXPECT_EQ(run_command(kSlicescreeny, {child}), 5);
  EXPECT_EQ(run_command(kSlicex, {child}), 5);
  // A right anchor places the slice's right edge there: the anchor point stays.
  c->AnchorHoriz = 2;
  c->AnchorVert = 1;
  EXPECT_EQ(run_command(kSlicescreenx, {child}), 109);
  // ScreenX and ScreenY hold the top left corner: 109 - 10 = 99 with the right anchor, 5 - 6 / 2 =
  // 2 with the centre one. The getters have to add the anchor's offset back to answer 109 and 5.
  EXPECT_EQ(c->ScreenX, 99);
  EXPECT_EQ(run_command(kSlicescreeny, {child}), 5);
  EXPECT_EQ(c->ScreenY, 2);
  // The parent moved since: the getters refresh it first.
  p->X = 0;
  // Now 0 + 4 + 5 = 9. Refreshing the child alone would build on the parent's old position and
  // still give 109.
  EXPECT_EQ(run_command(kSlicescreenx, {child}), 9);
  EXPECT_TRUE(reports.empty());
}

}  // namespace
