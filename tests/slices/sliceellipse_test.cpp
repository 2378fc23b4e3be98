/*
 * Draws ellipse and line slices on a 320x200 page and checks the result by reading single pixels
 * and counting colours. Ellipse slices keep their finished picture in cached_frame, so several
 * tests write into that picture or look at its pointer to learn whether a draw reused it. Property
 * tests send colours through save, load and clone, and compare what arrives with what was set.
 * Pages are cleared to 0 before counting, which makes 0 stand for an untouched pixel.
 */
#include "slices/sliceellipse.h"

#include "slicetypestest.h"

namespace {

class EllipseSliceTest : public SliceTypesTest {
 protected:
  // The cast is unchecked, so sl must be an ellipse slice.
  static EllipseSliceData& data(Slice* sl) { return *static_cast<EllipseSliceData*>(sl->SliceData); }
  // Pixels anywhere on page 0 that are neither 0 nor c.
  static int32_t others(int32_t c) {
    return 320 * 200 - count_in(0, 0, 0, 320, 200) - count_in(c, 0, 0, 320, 200);
  }
};

TEST_F(EllipseSliceTest, FillAndOutlineColours) {
  struct Case {
    int32_t bordercol, fillcol, centre, shown;
  };
  // Colour 0 can't be told from the cleared page, so shown names the colour that must turn up and
  // centre the one expected at 16,13, which is 10+12/2, 10+6/2.
  for (const Case& c : {Case{0, 5, 5, 5}, Case{15, 0, 0, 15}, Case{15, 5, 5, 15}}) {
    SCOPED_TRACE(testing::Message() << "border " << c.bordercol << " fill " << c.fillcol);
    FRAME_CLEAR(page(), 0);
    Slice* sl = placed(slEllipse, 10, 10, 12, 6);
    CHANGEELLIPSESLICE(sl, c.bordercol, c.fillcol);
    sl->Draw(sl, 0);
    EXPECT_EQ(px(16, 13), c.centre);
    EXPECT_GT(count_in(c.shown, 10, 10, 12, 6), 0);
    EXPECT_EQ(px(10, 10), 0);  // corners stay clear
    EXPECT_EQ(px(21, 15), 0);
    // The sum reaches 64000 only if nothing was painted outside the rectangle and no third colour
    // appeared. The centre colour is added only when it is neither 0 nor shown, as those pixels
    // are counted already.
    EXPECT_EQ(count_in(0, 0, 0, 320, 200) + count_in(c.shown, 10, 10, 12, 6) +
                  (c.shown != c.centre && c.centre ? count_in(c.centre, 10, 10, 12, 6) : 0),
              320 * 200);
  }
}

TEST_F(EllipseSliceTest, RedrawsOnlyWhenSizeOrColourCodesChange) {
  Slice* sl = placed(slEllipse, 0, 0, 20, 10);
  CHANGEELLIPSESLICE(sl, 15, 5);
  sl->Draw(sl, 0);
  ASSERT_NE(data(sl).cached_frame, nullptr);
  // A mark in the cached picture shows as long as it isn't made again.
  auto mark = [&] { PUTPIXEL(data(sl).cached_frame.get(), 10, 5, 77); };
  // Clearing the page first means a 77 can only come from the cached picture. The probe at 10,5
  // relies on the picture's top left corner being at 0,0.
  auto marked = [&] {
    FRAME_CLEAR(page(), 0);
    sl->Draw(sl, 0);
    return px(10, 5) == 77;
  };
  mark();
  EXPECT_TRUE(marked());
  sl->ScreenX = 40;  // moving keeps the picture
  FRAME_CLEAR(page(), 0);
  sl->Draw(sl, 0);
  EXPECT_EQ(px(50, 5), 77);
  sl->ScreenX = 0;
  struct Step {
    const char* name;
    void (*change)(Slice*);
  };
  // The steps add up, each starting from the slice the last one left. Height -11 comes with
  // ScreenY 11 so the rectangle still starts at row 0 and the probe still falls inside it.
  const Step steps[] = {
      {"width", [](Slice* s) { s->Width = 21; }},
      {"height made negative", [](Slice* s) { s->Height = -11; s->ScreenY = 11; }},
      {"border colour", [](Slice* s) { CHANGEELLIPSESLICE(s, 14); }},
      {"fill colour", [](Slice* s) { CHANGEELLIPSESLICE(s, -999, 6); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    mark();
    step.change(sl);
    EXPECT_FALSE(marked());
    // The second mark goes into the rebuilt picture and must survive, so one change causes one
    // rebuild and not one per draw.
    mark();
    EXPECT_TRUE(marked());
  }
  // A flipped sign alone is the same size.
  mark();
  sl->Width = -21;
  // Width -21 from column 21 covers columns 0 to 20, as width 21 from column 0 did.
  sl->ScreenX = 21;
  EXPECT_TRUE(marked());
}

TEST_F(EllipseSliceTest, ZeroSizeDrawsNothingAndNegativeSizeCoversTheSameRectangle) {
  Slice* zero = placed(slEllipse, 50, 50, 0, 10);
  CHANGEELLIPSESLICE(zero, 15, 5);
  ReportCapture reports;
  LogWatch log;
  zero->Draw(zero, 0);
  EXPECT_TRUE(reports.empty());
  EXPECT_FALSE(log.has("ellipse"));
  EXPECT_EQ(count_in(0, 0, 0, 320, 200), 320 * 200);

  Slice* pos = placed(slEllipse, 80, 20, 20, 14);
  // Starting at 100,34 and reaching back 20 by 14 gives the rectangle from 80,20, the same as pos.
  Slice* neg = placed(slEllipse, 100, 34, -20, -14);
  for (Slice* sl : {pos, neg}) CHANGEELLIPSESLICE(sl, 15, 5);
  pos->Draw(pos, 1);
  neg->Draw(neg, 0);
  // Rules out two blank pages, which would also compare equal below.
  EXPECT_GT(count_in(5, 80, 20, 20, 14), 100);
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 320; ++x) ASSERT_EQ(px(x, y), READPIXEL(VPAGE_FRAME(1), x, y)) << x << "," << y;
}

TEST_F(EllipseSliceTest, PictureThatCannotBeMadeIsReportedOnEveryDraw) {
  Slice* sl = placed(slEllipse, 0, 0, 200000, 200000);
  CHANGEELLIPSESLICE(sl, 15, 5);
  LogWatch log;
  sl->Draw(sl, 0);
  EXPECT_TRUE(log.has("null frame ptr for ellipse slice /Ellipse"));
  EXPECT_FALSE(log.has("(BUG)"));  // the size is a script's or a file's, not a bug
  // The second draw needs its own message: a failed attempt must not silence later ones.
  LogWatch again;
  sl->Draw(sl, 0);
  EXPECT_TRUE(again.has("null frame ptr for ellipse slice"));
}

TEST_F(EllipseSliceTest, PropertiesClonesAndChanges) {
  EllipseSliceData tmpl;
  tmpl.bordercol = 3;
  tmpl.fillcol = 4;
  Slice* sl = NEWELLIPSESLICE(nullptr, tmpl);
  roots_.push_back(sl);
  // The colours 3 and 4 of the template are not taken over; the new slice starts with 0 and 0.
  EXPECT_EQ(data(sl).bordercol, 0);
  EXPECT_EQ(data(sl).fillcol, 0);
  EXPECT_EQ(props(saved_props(sl)), "bordercol=0 fillcol=0");
  sl->Width = sl->Height = 8;
  CHANGEELLIPSESLICE(sl, -3, 200);
  // Drawing fills cached_frame, which gives the null check on the copy below its meaning.
  sl->Draw(sl, 0);
  DocumentPtr doc = saved_props(sl);
  EXPECT_EQ(props(doc), "bordercol=-3 fillcol=200");
  Slice* back = root(slEllipse);
  back->Load(back, RELOAD::DOCUMENTROOT(doc.get()));
  EXPECT_EQ(data(back).bordercol, -3);
  EXPECT_EQ(data(back).fillcol, 200);
  Slice* copy = CLONESLICETREE(sl);
  roots_.push_back(copy);
  EXPECT_EQ(data(copy).bordercol, -3);
  EXPECT_EQ(data(copy).fillcol, 200);
  EXPECT_EQ(data(copy).cached_frame, nullptr);

  Slice* line = root(slLine);
  LogWatch log;
  // A null slice and a slice of another type are both logged, and the line's colour stays 0.
  CHANGEELLIPSESLICE(nullptr, 1);
  CHANGEELLIPSESLICE(line, 1);
  EXPECT_TRUE(log.has("ChangeEllipseSlice null ptr"));
  EXPECT_TRUE(log.has("as a Ellipse"));
  EXPECT_EQ(GETLINESLICEDATA(line)->col, 0);
}

TEST_F(EllipseSliceTest, LineRunsFromTheCornerToTheOppositeCorner) {
  Slice* sl = NEWLINESLICE(nullptr, {.col = 6});
  roots_.push_back(sl);
  sl->ScreenX = sl->ScreenY = 10;
  sl->Width = 20;
  sl->Height = -5;
  sl->Draw(sl, 0);
  EXPECT_EQ(px(10, 10), 6);
  EXPECT_EQ(px(30, 5), 6);
  EXPECT_EQ(px(31, 5), 0);
  EXPECT_EQ(px(30, 4), 0);
  // Both ends are drawn: columns 10 to 30 hold one pixel each, 21 for a width of 20.
  EXPECT_EQ(count_in(6, 0, 0, 320, 200), 21);

  GETLINESLICEDATA(sl)->SETCOLOR(-1);
  // Colour -1 is looked up in uilook[0] while drawing, so 12 is painted, yet saving and cloning
  // must keep the -1.
  gamedata_run.uilook[0] = 12;
  sl->Draw(sl, 0);
  EXPECT_EQ(px(10, 10), 12);
  DocumentPtr doc = saved_props(sl);
  EXPECT_EQ(props(doc), "col=-1");
  Slice* copy = CLONESLICETREE(sl);
  roots_.push_back(copy);
  EXPECT_EQ(GETLINESLICEDATA(copy)->col, -1);
  Slice* back = root(slLine);
  back->Load(back, RELOAD::DOCUMENTROOT(doc.get()));
  EXPECT_EQ(GETLINESLICEDATA(back)->col, -1);
  EXPECT_EQ(GETLINESLICEDATA(nullptr), nullptr);
}

}  // namespace
