/*
 * Exercises the script commands that create, test and change each kind of slice, checking the
 * result, the error reports and sometimes the slice's own data. Most tests create a few slices and
 * pass a table to run_steps, which runs it from top to bottom on those same slices, so a step
 * often reads back what an earlier one set or failed to set. The reports list holds just the last
 * command's reports, so an empty list in a step means that this command was silent. Expected
 * messages are built from the command's name and the handles at hand.
 */
#include "commands/slicetypestest.h"

#include "gamedata/uilook.h"
#include "slices/slicearrange.h"
#include "slices/sliceellipse.h"
#include "slices/slicerect.h"
#include "slices/slicetext.h"
#include "state/plotstr.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace slicetypestest;

// The last id, loadherosprite, is here to supply a slice that belongs to none of the kinds tested.
constexpr int32_t kSliceiscontainer = 369, kCreaterect = 370, kSliceisrect = 371, kGetrectstyle = 374,
                  kSetrectstyle = 375, kGetrectfgcol = 376, kSetrectfgcol = 377, kGetrectbgcol = 378,
                  kSetrectbgcol = 379, kGetrectborder = 380, kSetrectborder = 381, kGetrecttrans = 382,
                  kSetrecttrans = 383, kCreatetext = 421, kSetslicetext = 422, kGettextcolor = 423,
                  kSettextcolor = 424, kGetwrap = 425, kSetwrap = 426, kSliceistext = 427, kGettextbg = 428,
                  kSettextbg = 429, kGetoutline = 430, kSetoutline = 431, kCreategrid = 453, kSliceisgrid = 454,
                  kSetgridcolumns = 455, kGetgridcolumns = 456, kSetgridrows = 457, kGetgridrows = 458,
                  kSetgridshowlines = 459, kGetgridshowlines = 460, kCreateellipse = 510, kSliceisellipse = 511,
                  kSetellipsebordercol = 512, kSetellipsefillcol = 513, kGetellipsebordercol = 514,
                  kGetellipsefillcol = 515, kGetrectfuzziness = 527, kSetrectfuzziness = 528, kGetslicetext = 530,
                  kSetselectsliceindex = 583, kGetselectsliceindex = 584, kCreateselect = 585, kSliceisselect = 586,
                  kCreatescroll = 588, kSliceisscroll = 589, kSetscrollbarstyle = 590, kGetscrollbarstyle = 591,
                  kSetscrollcheckdepth = 592, kGetscrollcheckdepth = 593, kScrolltoslice = 594,
                  kCreatepanel = 606, kSliceispanel = 607, kGetpanelisvertical = 608, kSetpanelisvertical = 609,
                  kGetpanelprimaryindex = 610, kSetpanelprimaryindex = 611, kGetpanelpercent = 612,
                  kSetpanelpercent = 613, kGetpanelpixels = 614, kSetpanelpixels = 615, kGetpanelpadding = 616,
                  kSetpanelpadding = 617, kSetrectrawborder = 650, kGetrectrawborder = 651, kCreateline = 662,
                  kGetlinecolor = 663, kSetlinecolor = 664, kGetrectopacity = 701, kSetrectopacity = 702,
                  kLoadherosprite = 322;

// Messages begin with the name of the running command, so expected texts take it from the same
// lookup instead of spelling it out.
std::string name(int32_t id) { return COMMANDNAME(id); }
std::string n(int32_t v) { return std::to_string(v); }

// One command and what it should leave: result and reports.
struct Step {
  // Shown in the trace when the step fails; many labels continue the sentence of the step before.
  const char* what;
  int32_t cmd;
  std::vector<int32_t> args;
  int32_t result;
  // The whole list must match, level and text, so a step with {} fails on any report.
  std::vector<Report> reports;
};

// Failures do not stop the run. As the steps share their slices, one wrong setter can make later
// readings fail as well, so look at the first failure.
void run_steps(const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(run_command(s.cmd, s.args), s.result);
    EXPECT_EQ(reports, s.reports);
  }
}

class SliceKindCommandsTest : public SliceTypeTest {
 protected:
  void SetUp() override {
    SliceTypeTest::SetUp();
    gamedata_run.boxlook[3] = {40, 41, 5};  // edge 40, background 41, box border sprite 4
    // The third value is the border sprite plus one: the 5 of style 3 reads back as raw border 4,
    // and this 0 as -1, no sprite.
    gamedata_run.boxlook[5] = {50, 51, 0};
    // Raw border 6 is thus the last one allowed, and 7 is refused below.
    gamedata_game.gen[genHighestBoxBorder] = 6;
  }
};

// Each test command is run on a slice of every listed kind, so it must say 1 once and 0 for the
// others.
TEST_F(SliceKindCommandsTest, TypeTestsAnswerForTheirOwnTypeOnly) {
  const struct {
    int32_t test, type;
  } tests[] = {{kSliceiscontainer, slContainer}, {kSliceisrect, slRectangle}, {kSliceistext, slText},
               {kSliceisgrid, slGrid},           {kSliceisellipse, slEllipse}, {kSliceisscroll, slScroll},
               {kSliceisselect, slSelect},       {kSliceispanel, slPanel}};
  std::vector<int32_t> handles;
  // Handles are stored in the order of the table, so that index i below means the same kind in
  // both.
  for (const auto& t : tests) handles.push_back(CREATE_PLOTSLICE_HANDLE(NEWSLICEOFTYPE(t.type, state_game.SliceTable.ScriptLayer)));
  const int32_t sprite = run_command(kLoadherosprite, {0, -1});
  for (const auto& t : tests) {
    SCOPED_TRACE(name(t.test));
    for (size_t i = 0; i < handles.size(); i++)
      EXPECT_EQ(run_command(t.test, {handles[i]}), tests[i].type == t.type ? 1 : 0) << i;
    // A valid slice of another kind is a plain no: 0 and no report. Handle 0 also gives 0, but
    // with an error, which is what tells the two apart.
    EXPECT_EQ(run_command(t.test, {sprite}), 0);
    EXPECT_EQ(reports, std::vector<Report>{});
    EXPECT_EQ(run_command(t.test, {0}), 0);
    EXPECT_EQ(reports, (std::vector<Report>{{5, name(t.test) + ": invalid slice handle 0"}}));
  }
}

TEST_F(SliceKindCommandsTest, CreatorsPutTheirSliceLastOnTheScriptLayerWithItsSize) {
  const struct {
    int32_t cmd;
    std::vector<int32_t> args;
    // The size expected afterwards. Negative sizes are not raised to 0: the line keeps its width
    // of -10.
    int32_t type, w, h;
  } cases[] = {
      {kCreaterect, {30, -4, 2}, slRectangle, 30, -4}, {kCreategrid, {40, 20, 2, 3}, slGrid, 40, 20},
      {kCreateellipse, {9, 7, 1, 2}, slEllipse, 9, 7},  {kCreateline, {-10, 5, 3}, slLine, -10, 5},
      {kCreateselect, {8, 9}, slSelect, 8, 9},         {kCreatescroll, {60, 30}, slScroll, 60, 30},
      {kCreatepanel, {100, 50}, slPanel, 100, 50},      {kCreatetext, {}, slText, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(name(c.cmd));
    const int32_t handle = run_command(c.cmd, c.args);
    // Stops here on failure, because the slice behind the handle is read next.
    ASSERT_GT(handle, 0);
    EXPECT_EQ(reports, std::vector<Report>{});
    Slice* made = sl(handle);
    EXPECT_EQ(made->SliceType, c.type);
    EXPECT_EQ(made->Parent, state_game.SliceTable.ScriptLayer);
    // Checked right after each creation, since the next slice made takes over the last place.
    EXPECT_EQ(state_game.SliceTable.ScriptLayer->LastChild, made);
    EXPECT_EQ(made->Lookup, 0);
    EXPECT_EQ(made->Width, c.w);
    // A negative h in the table means that the height is not compared, as in the rows with -4 and
    // -1.
    if (c.h >= 0) {
      EXPECT_EQ(made->Height, c.h);
    }
  }
}

TEST_F(SliceKindCommandsTest, RectangleStylesColoursAndBorders) {
  // Style 20 is reported but does not prevent the rectangle: it is made without a style, which the
  // first step reads as -1.
  const int32_t r = run_command(kCreaterect, {10, 10, 20});
  EXPECT_EQ(reports, (std::vector<Report>{{4, name(kCreaterect) + ": invalid style 20"}}));
  ASSERT_GT(r, 0);
  // The text slice does not exist yet, so its handle is foretold as the next number; the assertion
  // below makes sure of it.
  const std::string not_rect = ": slice handle " + n(r + 1) + " is not a rect";
  const int32_t text = run_command(kCreatetext, {});
  ASSERT_EQ(text, r + 1);
  // Style 3 copies edge 40, background 41 and border 3 into the slice. Setting a colour by hand
  // then drops only the style number and keeps the rest. Styles and borders run to 14, colours
  // from -54 to 255, and a refused value changes nothing. For borders, -1 is the line, -2 is none,
  // and -99 says that a raw border is in force. Setting border 5 ends the raw one, and raw -1
  // gives the line again.
  run_steps({
      {"unstyled", kGetrectstyle, {r}, -1, {}},
      {"new border", kGetrectborder, {r}, -1, {}},
      {"style 3", kSetrectstyle, {r, 3}, 0, {}},
      {"its edge", kGetrectfgcol, {r}, 40, {}},
      {"its background", kGetrectbgcol, {r}, 41, {}},
      {"its border", kGetrectborder, {r}, 3, {}},
      {"its border sprite", kGetrectrawborder, {r}, 4, {}},
      {"a hand-set background", kSetrectbgcol, {r, 7}, 0, {}},
      {"drops the style", kGetrectstyle, {r}, -1, {}},
      {"keeps the edge", kGetrectfgcol, {r}, 40, {}},
      {"and the border", kGetrectborder, {r}, 3, {}},
      {"bg is set", kGetrectbgcol, {r}, 7, {}},
      {"style 15", kSetrectstyle, {r, 15}, 0, {{4, name(kSetrectstyle) + ": invalid style 15"}}},
      {"colour -54", kSetrectfgcol, {r, -54}, 0, {}},
      {"reads back", kGetrectfgcol, {r}, -54, {}},
      {"colour -55", kSetrectfgcol, {r, -55}, 0,
       {{5, name(kSetrectfgcol) + ": invalid color index (0-255) or UI color constant -55"}}},
      {"colour 256", kSetrectbgcol, {r, 256}, 0,
       {{5, name(kSetrectbgcol) + ": invalid color index (0-255) or UI color constant 256"}}},
      {"unchanged", kGetrectfgcol, {r}, -54, {}},
      {"border -2", kSetrectborder, {r, -2}, 0, {}},
      {"reads -2", kGetrectborder, {r}, -2, {}},
      {"raw border of none", kGetrectrawborder, {r}, -2, {}},
      {"border 15", kSetrectborder, {r, 15}, 0, {{4, name(kSetrectborder) + ": invalid border 15"}}},
      {"raw border 2", kSetrectrawborder, {r, 2}, 0, {}},
      {"border in force", kGetrectborder, {r}, -99, {}},
      {"raw border", kGetrectrawborder, {r}, 2, {}},
      {"raw border past gen 83", kSetrectrawborder, {r, 7}, 0, {{4, name(kSetrectrawborder) + ": invalid raw border 7"}}},
      {"border 5 clears it", kSetrectborder, {r, 5}, 0, {}},
      {"border 5", kGetrectborder, {r}, 5, {}},
      {"style 5's border sprite: none", kGetrectrawborder, {r}, -1, {}},
      {"raw -1 is the border", kSetrectrawborder, {r, -1}, 0, {}},
      {"line border", kGetrectborder, {r}, -1, {}},
      {"style 3 again", kSetrectstyle, {r, 3}, 0, {}},
      {"style -1 keeps the colours", kSetrectstyle, {r, -1}, 0, {}},
      {"edge", kGetrectfgcol, {r}, 40, {}},
      {"transparency 3", kSetrecttrans, {r, 3}, 0, {}},
      {"reads 3", kGetrecttrans, {r}, 3, {}},
      {"transparency 4", kSetrecttrans, {r, 4}, 0,
       {{4, name(kSetrecttrans) + ": invalid trans:... transparency setting 4"}}},
      {"still 3", kGetrecttrans, {r}, 3, {}},
      {"on a text slice", kSetrectstyle, {text, 1}, 0, {{5, name(kSetrectstyle) + not_rect}}},
      {"a deleted handle", kGetrectstyle, {99}, 0, {{5, name(kGetrectstyle) + ": invalid slice handle 99"}}},
  });
}

// Both setters write the same two fields, the transparency mode and the percentage, and both
// getters read them. They differ only in the mode chosen between the ends: opacity 40 gives mode
// 3, fuzziness 40 gives mode 1.
TEST_F(SliceKindCommandsTest, FuzzinessAndOpacityShareOnePercentage) {
  const int32_t r = run_command(kCreaterect, {10, 10, -1});
  const struct {
    int32_t set, value;
    // Mode 0 is fully opaque and mode 2 shows nothing. Values past an end count as that end, so
    // 250 gives mode 0 and -9 gives mode 2, and in both modes the stored percentage goes back to
    // 50.
    int32_t trans, fuzz;
  } cases[] = {
      {kSetrectopacity, 40, 3, 40},    {kSetrectfuzziness, 40, 1, 40}, {kSetrectopacity, 0, 2, 50},
      {kSetrectfuzziness, 250, 0, 50}, {kSetrectopacity, -9, 2, 50},   {kSetrectopacity, 99, 3, 99},
      {kSetrectfuzziness, 100, 0, 50}, {kSetrectfuzziness, 1, 1, 1},
  };
  // All rows use one rectangle, so each also shows that nothing is left of the row before, such as
  // the 99 that precedes fuzziness 100.
  for (const auto& c : cases) {
    SCOPED_TRACE(name(c.set) + " " + n(c.value));
    run_command(c.set, {r, c.value});
    EXPECT_EQ(reports, std::vector<Report>{});
    EXPECT_EQ(run_command(kGetrecttrans, {r}), c.trans);
    // Read from the slice itself, because at the ends the getters answer 100 or 0 and would hide
    // the stored 50.
    EXPECT_EQ(GETRECTANGLESLICEDATA(sl(r))->fuzzfactor, c.fuzz);
    // What both getters should say: mode 0 counts as 100 and mode 2 as 0 whatever is stored,
    // otherwise it is the percentage. Opacity 0 stores 50 but reads 0.
    const int32_t shown = c.trans == 0 ? 100 : c.trans == 2 ? 0 : c.fuzz;
    EXPECT_EQ(run_command(kGetrectopacity, {r}), shown);
    EXPECT_EQ(run_command(kGetrectfuzziness, {r}), shown);
  }
}

TEST_F(SliceKindCommandsTest, TextSlices) {
  const int32_t t = run_command(kCreatetext, {});
  // A slice of the wrong kind, for the "is not text" report.
  const int32_t r = run_command(kCreaterect, {1, 1, -1});
  state_play.plotstr[3].str = "Hello";
  state_play.plotstr[4].str = "\x01\xff";  // the "keep the text" value
  const std::string not_text = ": slice handle " + n(r) + " is not text";
  // The order matters: string 4 with the marker is applied after "Hello", and string 5 is read
  // after both, so it would show if the marker had replaced the text. getslicetext takes the
  // string first and stops at a bad one, so handle 999 gets no report of its own. Flags are stored
  // as true or false: wrap -2 and outline 3 both read back as 1.
  run_steps({
      {"new text colour", kGettextcolor, {t}, 0, {}},
      {"set text", kSetslicetext, {t, 3}, 0, {}},
      {"keep marker", kSetslicetext, {t, 4}, 0, {}},
      {"string 100", kSetslicetext, {t, 100}, 0, {{4, name(kSetslicetext) + ": invalid string ID 100"}}},
      {"read into 5", kGetslicetext, {5, t}, 0, {}},
      {"string -1 first, handle unchecked", kGetslicetext, {-1, 999}, 0,
       {{5, name(kGetslicetext) + ": invalid string ID -1"}}},
      {"colour -1", kSettextcolor, {t, -1}, 0, {}},
      {"reads -1", kGettextcolor, {t}, -1, {}},
      {"colour -55", kSettextcolor, {t, -55}, 0,
       {{5, name(kSettextcolor) + ": invalid color index (0-255) or UI color constant -55"}}},
      {"still -1", kGettextcolor, {t}, -1, {}},
      {"background 12", kSettextbg, {t, 12}, 0, {}},
      {"reads 12", kGettextbg, {t}, 12, {}},
      {"wrap -2 is true", kSetwrap, {t, -2}, 0, {}},
      {"getwrap 1", kGetwrap, {t}, 1, {}},
      {"wrap 0", kSetwrap, {t, 0}, 0, {}},
      {"getwrap 0", kGetwrap, {t}, 0, {}},
      {"outline 3", kSetoutline, {t, 3}, 0, {}},
      {"getoutline 1", kGetoutline, {t}, 1, {}},
      {"on a rect", kSetwrap, {r, 1}, 0, {{5, name(kSetwrap) + not_text}}},
  });
  // The marker and the refused string 100 both left the text alone.
  EXPECT_EQ(GETTEXTSLICEDATA(sl(t))->s, "Hello");
  EXPECT_EQ(state_play.plotstr[5].str, "Hello");
}

TEST_F(SliceKindCommandsTest, GridsEllipsesAndLines) {
  // The last two arguments are rows and columns. A row count of 0 is raised to 1, while the 3
  // columns are kept.
  const int32_t g = run_command(kCreategrid, {40, 40, 0, 3});
  // A colour of -1 tells the creator to leave that colour alone, so only the fill of 300 is
  // reported. The ellipse is made all the same and both colours stay 0.
  const int32_t e = run_command(kCreateellipse, {10, 10, -1, 300});
  EXPECT_EQ(reports, (std::vector<Report>{{4, name(kCreateellipse) + ": invalid fillcol 300"}}));
  ASSERT_GT(e, 0);
  // The creator refuses -5, although the setter below accepts it as a colour constant. The fill of
  // 7 given in the same call is still used.
  const int32_t e2 = run_command(kCreateellipse, {10, 10, -5, 7});
  EXPECT_EQ(reports, (std::vector<Report>{{4, name(kCreateellipse) + ": invalid bordercol -5"}}));
  // Counted before the steps, because the last of them is a createline that must not leave a slice
  // behind.
  const int32_t children = script_layer_children();
  // A negative column count is dropped without a report, unlike a bad colour, which is reported.
  // The line flag takes any nonzero value as true, so 7 and -2 both read back as 1.
  run_steps({
      {"rows from 0: 1", kGetgridrows, {g}, 1, {}},
      {"columns 3", kGetgridcolumns, {g}, 3, {}},
      {"columns -4 ignored", kSetgridcolumns, {g, -4}, 0, {}},
      {"still 3", kGetgridcolumns, {g}, 3, {}},
      {"rows 2", kSetgridrows, {g, 2}, 0, {}},
      {"rows read 2", kGetgridrows, {g}, 2, {}},
      {"columns kept", kGetgridcolumns, {g}, 3, {}},
      {"lines 7", kSetgridshowlines, {g, 7}, 0, {}},
      {"lines 1", kGetgridshowlines, {g}, 1, {}},
      {"lines -2 is true", kSetgridshowlines, {g, -2}, 0, {}},
      {"lines still 1", kGetgridshowlines, {g}, 1, {}},
      {"lines 0", kSetgridshowlines, {g, 0}, 0, {}},
      {"lines read 0", kGetgridshowlines, {g}, 0, {}},
      {"not a grid", kGetgridrows, {e}, 0, {{5, name(kGetgridrows) + ": slice handle " + n(e) + " is not a grid"}}},
      {"border left", kGetellipsebordercol, {e}, 0, {}},
      {"fill refused", kGetellipsefillcol, {e}, 0, {}},
      {"fill 7 of the second", kGetellipsefillcol, {e2}, 7, {}},
      {"border -5 by the setter", kSetellipsebordercol, {e, -5}, 0, {}},
      {"reads -5", kGetellipsebordercol, {e}, -5, {}},
      {"fill -55", kSetellipsefillcol, {e, -55}, 0,
       {{5, name(kSetellipsefillcol) + ": invalid color index (0-255) or UI color constant -55"}}},
      {"not an ellipse", kGetellipsefillcol, {g}, 0,
       {{5, name(kGetellipsefillcol) + ": slice handle " + n(g) + " is not an ellipse"}}},
      {"line colour 256 makes nothing", kCreateline, {5, 5, 256}, 0,
       {{5, name(kCreateline) + ": invalid color index (0-255) or UI color constant 256"}}},
  });
  // Unlike the ellipse, a line with a bad colour is not made at all: the command gives 0 and the
  // layer has as many children as before.
  EXPECT_EQ(script_layer_children(), children);
  const int32_t line = run_command(kCreateline, {5, 5, -2});
  ASSERT_GT(line, 0);
  run_steps({
      {"line colour -2", kGetlinecolor, {line}, -2, {}},
      {"set 9", kSetlinecolor, {line, 9}, 0, {}},
      {"reads 9", kGetlinecolor, {line}, 9, {}},
      {"set 256", kSetlinecolor, {line, 256}, 0,
       {{5, name(kSetlinecolor) + ": invalid color index (0-255) or UI color constant 256"}}},
      {"not a line", kGetlinecolor, {g}, 0, {{5, name(kGetlinecolor) + ": slice handle " + n(g) + " is not a line"}}},
  });
}

TEST_F(SliceKindCommandsTest, SelectScrollAndPanelSettings) {
  const int32_t sel = run_command(kCreateselect, {10, 10});
  const int32_t scroll = run_command(kCreatescroll, {50, 20});
  const int32_t panel = run_command(kCreatepanel, {100, 40});
  // Three children make 7 and -5 indexes that match no child. The select keeps them as they are,
  // so whoever uses the index has to check it.
  for (int i = 0; i < 3; i++) NEWSLICEOFTYPE(slContainer, sl(sel));
  // A new scroll cuts off its contents without being told to.
  EXPECT_TRUE(SLICEISCLIPPING(sl(scroll)));
  // Bad values are treated in two ways. Bar style 15, percent 101 and primary index 2 are
  // reported, while depth -1, pixels -5 and padding -1 are dropped silently. In both cases the old
  // value stays, as the later readings show: depth 2, pixels 12, padding 3. Percent 0 is a valid
  // setting, and vertical -3 is read back as 1.
  run_steps({
      {"select index 7 of 3", kSetselectsliceindex, {sel, 7}, 0, {}},
      {"reads 7", kGetselectsliceindex, {sel}, 7, {}},
      {"index -5 stored too", kSetselectsliceindex, {sel, -5}, 0, {}},
      {"reads -5", kGetselectsliceindex, {sel}, -5, {}},
      {"not a select", kGetselectsliceindex, {scroll}, 0,
       {{5, name(kGetselectsliceindex) + ": slice handle " + n(scroll) + " is not a select"}}},
      {"new bar style", kGetscrollbarstyle, {scroll}, 0, {}},
      {"new depth", kGetscrollcheckdepth, {scroll}, 0, {}},
      {"style 14", kSetscrollbarstyle, {scroll, 14}, 0, {}},
      {"reads 14", kGetscrollbarstyle, {scroll}, 14, {}},
      {"style 15", kSetscrollbarstyle, {scroll, 15}, 0,
       {{5, name(kSetscrollbarstyle) + ": invalid box style ID 15"}}},
      {"depth 2", kSetscrollcheckdepth, {scroll, 2}, 0, {}},
      {"depth -1 kept", kSetscrollcheckdepth, {scroll, -1}, 0, {}},
      {"reads 2", kGetscrollcheckdepth, {scroll}, 2, {}},
      {"not a scroll", kGetscrollbarstyle, {panel}, 0,
       {{5, name(kGetscrollbarstyle) + ": slice handle " + n(panel) + " is not a scroll"}}},
      {"new percent", kGetpanelpercent, {panel}, 50, {}},
      {"percent 30", kSetpanelpercent, {panel, 30}, 0, {}},
      {"reads 30", kGetpanelpercent, {panel}, 30, {}},
      {"percent 101", kSetpanelpercent, {panel, 101}, 0, {{4, name(kSetpanelpercent) + ": invalid percent 101"}}},
      {"percent 0", kSetpanelpercent, {panel, 0}, 0, {}},
      {"reads 0", kGetpanelpercent, {panel}, 0, {}},
      {"primary 1", kSetpanelprimaryindex, {panel, 1}, 0, {}},
      {"primary 2", kSetpanelprimaryindex, {panel, 2}, 0,
       {{4, name(kSetpanelprimaryindex) + ": invalid panel child index 2"}}},
      {"reads 1", kGetpanelprimaryindex, {panel}, 1, {}},
      {"vertical -3", kSetpanelisvertical, {panel, -3}, 0, {}},
      {"reads 1", kGetpanelisvertical, {panel}, 1, {}},
      {"horizontal", kSetpanelisvertical, {panel, 0}, 0, {}},
      {"reads 0", kGetpanelisvertical, {panel}, 0, {}},
      {"pixels 12", kSetpanelpixels, {panel, 12}, 0, {}},
      {"pixels -5 kept", kSetpanelpixels, {panel, -5}, 0, {}},
      {"reads 12", kGetpanelpixels, {panel}, 12, {}},
      {"padding 3", kSetpanelpadding, {panel, 3}, 0, {}},
      {"padding -1 kept", kSetpanelpadding, {panel, -1}, 0, {}},
      {"reads 3", kGetpanelpadding, {panel}, 3, {}},
      {"not a panel", kGetpanelpadding, {sel}, 0,
       {{5, name(kGetpanelpadding) + ": slice handle " + n(sel) + " is not a panel"}}},
  });
  // The last setting was horizontal, so the stored field must be 0 too, and not just the getter's
  // answer.
  EXPECT_EQ(GETPANELSLICEDATA(sl(panel))->vertical, 0);
}

TEST_F(SliceKindCommandsTest, ScrolltosliceBringsADescendantIntoView) {
  const int32_t scroll = run_command(kCreatescroll, {50, 20});
  const int32_t other = run_command(kCreatescroll, {50, 20});
  // The direct child of the scroll is what gets moved. The slice scrolled to lies one level
  // deeper, so its own X and Y stay 70 and 30.
  Slice* content = NEWSLICEOFTYPE(slContainer, sl(scroll));
  content->Width = 10;
  content->Height = 10;
  Slice* inner = NEWSLICEOFTYPE(slContainer, content);
  inner->X = 70;
  inner->Y = 30;
  inner->Width = 10;
  inner->Height = 5;
  // Slices made directly come as pointers, and the command needs a handle.
  const int32_t target = CREATE_PLOTSLICE_HANDLE(inner);
  const std::string not_descendant = ": ScrollToChild: can't scroll to a slice that's not a descendant";
  // The scroll itself does not count as its own descendant, and a slice under another scroll is
  // refused with the same message. Handles are checked from left to right, so a bad first one
  // gives a single report even though 999 is bad too.
  run_steps({
      {"itself", kScrolltoslice, {scroll, scroll}, 0, {{5, name(kScrolltoslice) + not_descendant}}},
      {"another tree", kScrolltoslice, {other, target}, 0, {{5, name(kScrolltoslice) + not_descendant}}},
      {"first handle bad, second unchecked", kScrolltoslice, {0, 999}, 0,
       {{5, name(kScrolltoslice) + ": invalid slice handle 0"}}},
      {"second handle bad", kScrolltoslice, {scroll, 999}, 0,
       {{5, name(kScrolltoslice) + ": invalid slice handle 999"}}},
  });
  // None of the refused calls may have moved the contents; the distances below are counted from 0.
  EXPECT_EQ(content->X, 0);
  // Without the third argument the padding is not taken into account.
  run_command(kScrolltoslice, {scroll, target});
  EXPECT_EQ(reports, std::vector<Report>{});
  // The far edges meet: 70 + 10 -> 50, 30 + 5 -> 20.
  EXPECT_EQ(content->X, -30);
  EXPECT_EQ(content->Y, -15);
  // With padding applied the view is smaller.
  sl(scroll)->PaddingRight = 4;
  sl(scroll)->PaddingBottom = 2;
  // The 1 turns the padding on. It starts from the position reached above, where the target just
  // touches the unpadded edges.
  run_command(kScrolltoslice, {scroll, target, 1});
  // The view now ends at 50 - 4 = 46 and 20 - 2 = 18, so the target's far edges at 80 and 35 need
  // offsets of -34 and -17.
  EXPECT_EQ(content->X, -34);
  EXPECT_EQ(content->Y, -17);
}

}  // namespace
