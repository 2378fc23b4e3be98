/*
 * Covers rectangle slices from their drawn pixels to their stored records. The cases build a
 * rectangle, alter it through CHANGERECTANGLESLICE or by writing its record, then draw it on the
 * test page and count or spell out pixels, or save it and compare the properties. A style supplies
 * edge colour, background and border together, and much of the checking concerns when those values
 * are looked up and what ends the link. The fixture defines style 3 for this, so cases that use it
 * expect the colours kEdge and kBack.
 */
#include "slices/slicerect.h"

#include "gamedata/gen.h"
#include "slicetypestest.h"

#include <cstring>
#include <tuple>

namespace {

constexpr int32_t kEdge = 40, kBack = 41, kPaper = 9;
// Indexed by colour: the letter at position 40 is what row() shows for colour 40. Entries left
// blank come out as question marks, as colour 7 does further down.
const std::string kKey = [] {
  std::string k(64, ' ');
  k[kEdge] = 'E';
  k[kBack] = 'B';
  k[kPaper] = '-';
  return k;
}();

class RectangleSliceTest : public SliceTypesTest {
 protected:
  void SetUp() override {
    SliceTypesTest::SetUp();
    // Runs after the base setup and fills the global style table entry that the cases refer to as
    // style 3.
    gamedata_run.boxlook[3] = {.edgecol = kEdge, .bgcol = kBack, .border = 0};
  }
  static RectangleSliceData& data(Slice* sl) { return *GETRECTANGLESLICEDATA(sl); }
};

// Every field, for comparing records.
auto fields(const RectangleSliceData& d) {
  return std::tuple(d.fgcol, d.border, d.translucent, d.fuzzfactor, d.fuzz_stationary, d.fuzz_zoom,
                    d.bgcol, d.style, d.style_loaded, d.use_raw_box_border, d.raw_box_border);
}

TEST_F(RectangleSliceTest, FreshRectangleIsSolidColourZeroWithALineOfColourZero) {
  // A fresh rectangle paints with colour 0, so the page needs a different colour for the 6 x 4 =
  // 24 pixels to stand out.
  FRAME_CLEAR(page(), kPaper);
  Slice* sl = placed(slRectangle, 10, 10, 6, 4);
  ASSERT_EQ(sl->Draw, &DRAWRECTANGLESLICE);
  sl->Draw(sl, 0);
  EXPECT_EQ(count_in(0, 10, 10, 6, 4), 24);
  EXPECT_EQ(count_in(0, 9, 9, 8, 6), 24);  // nothing outside
}

TEST_F(RectangleSliceTest, StyleGivesItsColoursAndBorderUntilAColourIsSetByHand) {
  Slice* sl = placed(slRectangle, 10, 10, 6, 4);
  CHANGERECTANGLESLICE(sl, 3);
  sl->Draw(sl, 0);
  EXPECT_EQ(row(10, 9, 16, kKey), ".EEEEEE.");
  EXPECT_EQ(row(11, 9, 16, kKey), ".EBBBBE.");
  EXPECT_EQ(data(sl).style, 3);
  // While a style is in force its number is saved alone, since the colours and border follow from
  // it.
  EXPECT_EQ(props(saved_props(sl)), "style=3");

  // Style -2 keeps the style argument out of it, but a background set by hand ends the link to
  // style 3. Edge 40 and border 3 stay behind as plain values and are now saved one by one.
  CHANGERECTANGLESLICE(sl, -2, 7);
  EXPECT_EQ(data(sl).style, -1);
  EXPECT_FALSE(data(sl).style_loaded);
  EXPECT_EQ(props(saved_props(sl)), "fg=40 bg=7 border=3");
  sl->Draw(sl, 0);
  EXPECT_EQ(row(11, 9, 16, kKey), ".E????E.");
  EXPECT_EQ(px(11, 11), 7);
}

TEST_F(RectangleSliceTest, ChangeKeepsWhatIsLeftAtItsDefault) {
  struct Case {
    const char* name;
    void (*change)(Slice*);
    RectangleSliceData want;
  };
  // The starting record that the changes below are applied to; a field not named in a change must
  // come out as it is here.
  const RectangleSliceData start = {.fgcol = 4, .border = 5, .translucent = 1, .fuzzfactor = 30,
                                    .bgcol = 6, .raw_box_border = 2};
  // The arguments are style, bgcol, fgcol, border, translucent, fuzzfactor and raw box border.
  // Their keep values are -2, -999, -999, -3, -1 and 0 for the first six. A fuzzfactor of 0
  // therefore keeps the 30, whereas an fgcol or border of 0 is a real value. Raw -2 and -1 go into
  // border instead, and raw -1 beats a border of 2 given in the same call; the stored
  // raw_box_border stays 2.
  const Case cases[] = {
      {"nothing", [](Slice* s) { CHANGERECTANGLESLICE(s); }, start},
      {"style and bgcol: style first, then the hand-set colour",
       [](Slice* s) { CHANGERECTANGLESLICE(s, 3, 7); },
       {.fgcol = kEdge, .border = 3, .translucent = 1, .fuzzfactor = 30, .bgcol = 7,
        .raw_box_border = 2}},
      {"raw -2 removes the border", [](Slice* s) { CHANGERECTANGLESLICE(s, -2, -999, -999, -3, -1, 0, -2); },
       {.fgcol = 4, .border = -2, .translucent = 1, .fuzzfactor = 30, .bgcol = 6, .raw_box_border = 2}},
      {"raw -1 picks the line", [](Slice* s) { CHANGERECTANGLESLICE(s, -2, -999, -999, 2, -1, 0, -1); },
       {.fgcol = 4, .border = -1, .translucent = 1, .fuzzfactor = 30, .bgcol = 6, .raw_box_border = 2}},
      {"raw 8", [](Slice* s) { CHANGERECTANGLESLICE(s, -2, -999, -999, -3, -1, 0, 8); },
       {.fgcol = 4, .border = 5, .translucent = 1, .fuzzfactor = 30, .bgcol = 6,
        .use_raw_box_border = true, .raw_box_border = 8}},
      {"translucency and a large fuzz factor",
       [](Slice* s) { CHANGERECTANGLESLICE(s, -2, -999, -999, -3, 3, 150); },
       {.fgcol = 4, .border = 5, .translucent = 3, .fuzzfactor = 150, .bgcol = 6,
        .raw_box_border = 2}},
      {"fgcol 0 and border 0", [](Slice* s) { CHANGERECTANGLESLICE(s, -2, -999, 0, 0); },
       {.fgcol = 0, .border = 0, .translucent = 1, .fuzzfactor = 30, .bgcol = 6, .raw_box_border = 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Slice* sl = root(slRectangle);
    data(sl) = start;
    c.change(sl);
    EXPECT_EQ(fields(data(sl)), fields(c.want));
  }
}

TEST_F(RectangleSliceTest, ChangeRefusesNullAndOtherTypes) {
  Slice* text = root(slText);
  LogWatch log;
  CHANGERECTANGLESLICE(nullptr, 3);
  CHANGERECTANGLESLICE(text, 3);
  EXPECT_TRUE(log.has("ChangeRectangleSlice null ptr"));
  EXPECT_TRUE(log.has("as a Rectangle"));
  // The text slice still has its own record, so the refused call did not put a rectangle record in
  // its place.
  EXPECT_TRUE(GETTEXTSLICEDATA(text)->s.empty());
}

TEST_F(RectangleSliceTest, BackgroundKinds) {
  // Blending colour 1 over colour 2 at half opacity lands on colour 3.
  RGBcolor old[256];
  std::memcpy(old, masterpal, sizeof old);
  // Everything else becomes white so that the blend has one close match: half of (200, 0, 0) plus
  // half of (0, 0, 200) is (100, 0, 100), the value given to entry 3.
  for (int i = 0; i < 256; ++i) masterpal[i].col = 0xFFFFFFFF;
  masterpal[1].col = 0xFFC80000;
  masterpal[2].col = 0xFF0000C8;
  masterpal[3].col = 0xFF640064;
  MASTERPAL_CHANGED();  // the blend matches against the colours set here
  struct Case {
    int32_t translucent, fuzzfactor, want_back;  // pixels of colour 1 inside the edge
  };
  // The inside is 10 x 10 = 100 pixels. Kind 0 fills them all, kind 1 fills fuzzfactor percent of
  // them, kind 2 none, and kind 3 blends them into colour 3. A fuzzfactor of 150 is stored
  // unchanged but draws as 99.
  const Case cases[] = {{0, 50, 100}, {1, 50, 50}, {1, 150, 99}, {2, 50, 0}, {3, 50, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.translucent << " fuzz " << c.fuzzfactor);
    FRAME_CLEAR(page(), 2);
    Slice* sl = placed(slRectangle, 20, 20, 12, 12);
    CHANGERECTANGLESLICE(sl, -2, 1, 5, -3, c.translucent, c.fuzzfactor);
    EXPECT_EQ(data(sl).fuzzfactor, c.fuzzfactor);
    sl->Draw(sl, 0);
    // The edge is one pixel wide: 12 x 12 - 10 x 10 = 44.
    EXPECT_EQ(count_in(5, 20, 20, 12, 12), 44);  // the line
    EXPECT_EQ(count_in(1, 21, 21, 10, 10), c.want_back);
    if (c.translucent == 3) {
      EXPECT_EQ(count_in(3, 21, 21, 10, 10), 100);
    }
  }
  // The palette is global, so it is put back, and the blend is told again, before other tests
  // draw.
  std::memcpy(masterpal, old, sizeof old);
  MASTERPAL_CHANGED();
}

TEST_F(RectangleSliceTest, HollowRectangleDrawsNoLineUnderABoxBorderSprite) {
  // No sprite loads, so a valid sprite border shows only the line it draws under itself.
  gamedata_game.gen[genHighestBoxBorder] = 0;
  // Kind 0 is the filled background and kind 2 the hollow one; the line appears under the sprite
  // border for the first and not for the second.
  for (int32_t kind : {0, 2}) {
    SCOPED_TRACE(kind);
    FRAME_CLEAR(page(), 0);
    Slice* sl = placed(slRectangle, 20, 20, 12, 12);
    CHANGERECTANGLESLICE(sl, -2, 1, 5, -3, kind, 0, 0);
    sl->Draw(sl, 0);
    EXPECT_EQ(count_in(5, 20, 20, 12, 12), kind == 2 ? 0 : 44);
  }
}

TEST_F(RectangleSliceTest, SavedPropertiesAndTheirRoundTrip) {
  struct Case {
    const char* name;
    RectangleSliceData d;
    const char* props;
  };
  const Case cases[] = {
      {"defaults", {}, "border=-1"},
      {"raw box border 0", {.use_raw_box_border = true, .raw_box_border = 0}, "raw_box_border=0"},
      {"colours and background",
       {.fgcol = -3, .border = -2, .translucent = 1, .fuzzfactor = 0, .fuzz_stationary = true,
        .fuzz_zoom = 2, .bgcol = 200},
       "fg=-3 bg=200 border=-2 trans=1 fuzzfactor=0 fz_stationary=-1 fz_zoom=2"},
      {"style", {.fgcol = kEdge, .border = 3, .bgcol = kBack, .style = 3, .style_loaded = true},
       "style=3"},
  };
  // Saving leaves out values at their defaults, except that border is written even for a fresh
  // record unless a raw border or a style replaces it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Slice* sl = root(slRectangle);
    data(sl) = c.d;
    DocumentPtr doc = saved_props(sl);
    EXPECT_EQ(props(doc), c.props);
    Slice* back = root(slRectangle);
    // In the style case the document holds nothing but the style number, yet colours, border and
    // style_loaded all come back, so loading looks the style up itself.
    back->Load(back, RELOAD::DOCUMENTROOT(doc.get()));
    EXPECT_EQ(fields(data(back)), fields(c.d));
  }
}

TEST_F(RectangleSliceTest, BadLoadedStyleIsLoggedOnceAndKeepsTheColours) {
  Slice* sl = placed(slRectangle, 0, 0, 4, 4);
  LogWatch log;
  load_props(sl, {Tree{"style", 20}, Tree{"fg", 9}, Tree{"bg", 9}});
  // Drawn twice because the lookup runs while drawing: the first and last match of the message
  // must be the same spot in the log.
  sl->Draw(sl, 0);
  sl->Draw(sl, 0);
  const std::string text = log.text();
  EXPECT_NE(text.find("bad rect style 20"), std::string::npos);
  EXPECT_EQ(text.find("bad rect style 20"), text.rfind("bad rect style 20"));
  // The 9s in the document are passed over because a style is present, and the failed lookup
  // leaves the colours at 0.
  EXPECT_EQ(data(sl).fgcol, 0);
  EXPECT_EQ(data(sl).bgcol, 0);
  EXPECT_EQ(data(sl).border, -1);
}

TEST_F(RectangleSliceTest, TemplateStyleAppliesOnFirstDrawAndClonesCopyEveryField) {
  Slice* sl = NEWRECTANGLESLICE(nullptr, {.translucent = 1, .fuzz_zoom = 3, .style = 3});
  // Slices not made through root() are added to the fixture's list by hand.
  roots_.push_back(sl);
  sl->Width = sl->Height = 4;
  // A style given in the template is still unresolved here; the first draw fetches its colours.
  EXPECT_EQ(data(sl).fgcol, 0);
  sl->Draw(sl, 0);
  EXPECT_EQ(data(sl).fgcol, kEdge);
  EXPECT_EQ(px(0, 0), kEdge);
  Slice* copy = CLONESLICETREE(sl);
  roots_.push_back(copy);
  EXPECT_EQ(fields(data(copy)), fields(data(sl)));
}

}  // namespace
