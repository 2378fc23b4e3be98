/*
 * Checks how planks, the selectable parts of a slice menu, are created, found, coloured, navigated
 * and scrolled. Each test builds a small slice tree under a common root and hands it to the plank
 * functions through a PlankState, whose cur field carries the cursor from one call to the next.
 * Geometry lookups read screen positions, so a tree has to be refreshed after planks are added or
 * moved and before it is searched. Keys come from one-tick recordings and the mouse from the fake
 * backend, and both take effect at a SETKEYS call.
 */
#include "ui/planks.h"

#include "slices/slicearrange.h"
#include "slices/slicelookup.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "slices/slicetext.h"
#include "uitest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace uitest;

// One expected log message spells this number out ("menu not found: 7"), so the two must change
// together.
constexpr int32_t kMenuLookup = 7;

// Owns the root slice. Whatever a test hangs below it goes with it in TearDown, while slices made
// with a null parent must be deleted by the test itself.
class PlanksTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    init_slices();
    root_ = NEWSLICEOFTYPE(slContainer, nullptr);
    root_->Width = 320;
    root_->Height = 200;
    // Searches that take only the PlankState start from this slice.
    ps_.m = root_;
  }
  void TearDown() override {
    DELETESLICE(root_);
    // The hooks are global and would otherwise carry over into the next test.
    plank_hooks = default_plank_hooks;
    UiTest::TearDown();
  }

  // A plank at (x, y) of w by h in parent.
  Slice* plank(Slice* parent, int32_t x, int32_t y, int32_t w = 40, int32_t h = 10) {
    // The lookup code alone makes this container a plank. X and Y are relative to the parent, and
    // the screen position is not valid until the next refresh.
    Slice* sl = NEWSLICEOFTYPE(slContainer, parent, SL_PLANK_HOLDER);
    sl->X = x;
    sl->Y = y;
    sl->Width = w;
    sl->Height = h;
    return sl;
  }
  // rows by cols planks of 40x10, 50 apart across and 20 down, in list order.
  std::vector<Slice*> grid(int rows, int cols, Slice* parent = nullptr) {
    std::vector<Slice*> out;
    // Filled row by row, so the plank at (r, c) has index r * cols + c: in a 3 by 3 grid, g[5] is
    // row 1, column 2, at (100, 20).
    for (int r = 0; r < rows; r++)
      for (int c = 0; c < cols; c++) out.push_back(plank(parent ? parent : root_, c * 50, r * 20));
    refresh();
    return out;
  }
  void refresh() { REFRESHSLICETREESCREENPOS(root_); }

  Slice* root_ = nullptr;
  PlankState ps_;
};

// Fills "${N}" with the number the first argument points to, "${NAME}" with
// the second argument's text; other codes stay.
void fill_codes(const std::string& code, std::string& result, void* a0, void* a1, void*) {
  // The untyped arguments are cast without a check, so callers pass an int first and a std::string
  // second.
  if (code == "N") result = std::to_string(*static_cast<int*>(a0));
  if (code == "NAME") result = *static_cast<std::string*>(a1);
}

TextSliceData text_data(const std::string& s, int32_t col = 0) {
  TextSliceData d;
  d.s = s;
  d.col = col;
  return d;
}

std::string text_of(Slice* sl) { return GETTEXTSLICEDATA(sl)->s; }

TEST_F(PlanksTest, AppendedPlanksFillTheirTextsFromTheTemplateEachTime) {
  Slice* menu = NEWSLICEOFTYPE(slContainer, root_, kMenuLookup);
  // A template whose plank holder sits inside a frame, with a nested plank.
  Slice* tmpl = NEWSLICEOFTYPE(slContainer, nullptr);
  // The holder is one level below the template's root, so appending has to search for it and copy
  // just that subtree. That is why p1's parent is the menu itself.
  Slice* holder = NEWSLICEOFTYPE(slContainer, tmpl, SL_PLANK_HOLDER);
  NEWTEXTSLICE(holder, text_data("${NAME} x${N}"));
  Slice* inner = NEWSLICEOFTYPE(slContainer, holder, SL_PLANK_HOLDER);
  NEWTEXTSLICE(inner, text_data("inner ${N}"));

  int n1 = 3, n2 = 12;
  std::string a = "Potion", b = "Ether";
  Slice* p1 = PLANK_MENU_APPEND(root_, kMenuLookup, tmpl, &fill_codes, &n1, &a, nullptr);
  Slice* p2 = PLANK_MENU_APPEND(root_, kMenuLookup, tmpl, &fill_codes, &n2, &b, nullptr);
  ASSERT_NE(p1, nullptr);
  ASSERT_NE(p2, nullptr);
  EXPECT_EQ(p1->Parent, menu);
  EXPECT_EQ(menu->LastChild, p2);
  EXPECT_NE(p1->Fill, 0);  // the holder's copy fills the container
  EXPECT_EQ(text_of(p1->FirstChild), "Potion x3");
  EXPECT_EQ(text_of(p2->FirstChild), "Ether x12");
  EXPECT_EQ(text_of(p1->LastChild->FirstChild), "inner ${N}");  // the nested plank keeps its codes

  // Filled again: the text keeps its template, so new values replace the old.
  n1 = 4;
  // s keeps the filled-in text and s_orig the codes. Without s_orig a second fill would find
  // "Potion x3" and have no code left to replace.
  EXPECT_EQ(GETTEXTSLICEDATA(p1->FirstChild)->s_orig, "${NAME} x${N}");
  EXPECT_EQ(text_of(holder->FirstChild), "${NAME} x${N}");  // the template is untouched
  EXPAND_SLICE_TEXT_INSERT_CODES(p1, &fill_codes, &n1, &a, nullptr);
  EXPECT_EQ(text_of(p1->FirstChild), "Potion x4");

  // Without a holder the whole template becomes the plank and is marked as one.
  Slice* bare = NEWSLICEOFTYPE(slRectangle, nullptr);
  Slice* p3 = PLANK_MENU_APPEND(root_, kMenuLookup, bare);
  ASSERT_NE(p3, nullptr);
  EXPECT_EQ(p3->Lookup, SL_PLANK_HOLDER);
  EXPECT_EQ(p3->SliceType, slRectangle);
  // The mark goes on the copy, so the caller's template keeps its lookup of 0.
  EXPECT_EQ(bare->Lookup, 0);

  // Clearing deletes the planks but keeps the menu container, which can then be filled again.
  PLANK_MENU_CLEAR(root_, kMenuLookup);
  EXPECT_EQ(menu->NumChildren, 0);
  // Only copies went into the menu, so the parentless templates still belong to the test.
  DELETESLICE(tmpl);
  DELETESLICE(bare);
}

TEST_F(PlanksTest, AppendRefusesAMissingMenuOrTemplate) {
  LogWatch log;
  Slice* tmpl = NEWSLICEOFTYPE(slContainer, nullptr);
  EXPECT_EQ(PLANK_MENU_APPEND(root_, kMenuLookup, tmpl), nullptr);
  // With the menu now in place, the next call gets past the menu search and fails on the template
  // instead.
  NEWSLICEOFTYPE(slContainer, root_, kMenuLookup);
  EXPECT_EQ(PLANK_MENU_APPEND(root_, kMenuLookup, static_cast<Slice*>(nullptr)), nullptr);
  EXPECT_EQ(PLANK_MENU_APPEND(nullptr, kMenuLookup, tmpl), nullptr);
  EXPECT_TRUE(log.has("PLANK_MENU_APPEND: menu not found: 7"));
  EXPECT_TRUE(log.has("PLANK_MENU_APPEND: plank collection null ptr"));
  EXPECT_TRUE(log.has("PLANK_MENU_APPEND: null slice ptr"));
  DELETESLICE(tmpl);
}

TEST_F(PlanksTest, PlankTemplatesLoadFromFilesByTheirHolder) {
  Slice* saved = NEWSLICEOFTYPE(slContainer, nullptr);
  Slice* holder = NEWSLICEOFTYPE(slContainer, saved, SL_PLANK_HOLDER);
  // An unusual width, which shows after loading that the holder came back and not the container
  // around it.
  holder->Width = 33;
  NEWTEXTSLICE(holder, text_data("row"));
  SLICESAVETOFILE(saved, "plank.slice");
  Slice* no_holder = NEWSLICEOFTYPE(slContainer, nullptr);
  SLICESAVETOFILE(no_holder, "empty.slice");
  DELETESLICE(saved);
  DELETESLICE(no_holder);

  Slice* plank = LOAD_PLANK_FROM_FILE("plank.slice");
  ASSERT_NE(plank, nullptr);
  // The loaded plank is detached from the tree it was saved in, so the caller owns it and deletes
  // it.
  EXPECT_EQ(plank->Parent, nullptr);
  EXPECT_EQ(plank->Lookup, SL_PLANK_HOLDER);
  EXPECT_EQ(plank->Width, 33);
  ASSERT_NE(plank->FirstChild, nullptr);
  EXPECT_EQ(text_of(plank->FirstChild), "row");
  DELETESLICE(plank);

  LogWatch log;
  // Both failures return null, and only the log tells a file without a holder from a file that
  // cannot be opened.
  EXPECT_EQ(LOAD_PLANK_FROM_FILE("empty.slice"), nullptr);
  EXPECT_EQ(LOAD_PLANK_FROM_FILE("missing.slice"), nullptr);
  EXPECT_TRUE(log.has("load_plank_from_file: could not find plank holder"));
  EXPECT_TRUE(log.has("load_plank_from_file: unable to open file \"missing.slice\""));
}

TEST_F(PlanksTest, HiddenPlanksAreNoPlanksAndClippedOnesCannotBeClicked) {
  Slice* shown = plank(root_, 0, 0);
  Slice* hidden = plank(root_, 0, 20);
  hidden->Visible = 0;
  Slice* box = NEWSLICEOFTYPE(slContainer, root_);
  box->Visible = 0;
  // Visible in itself, but its parent is hidden, and that takes the whole subtree out of the
  // search.
  plank(box, 0, 40);
  Slice* view = NEWSCROLLSLICE(root_);
  view->Y = 60;
  view->Width = 100;
  view->Height = 20;
  Slice* inside = plank(view, 0, 0);
  Slice* clipped = plank(view, 0, 50);  // below the view
  Slice* nested = plank(shown, 0, 0, 10, 5);
  refresh();

  std::vector<Slice*> found;
  FIND_ALL_PLANKS(ps_, root_, found);
  // The order is depth first with parents ahead of their children: nested was created last but
  // comes second because it hangs below shown. Clipped planks are still listed.
  EXPECT_EQ(found, (std::vector<Slice*>{shown, nested, inside, clipped}));
  EXPECT_EQ(FIND_PLANK_AT_SCREEN_POS(ps_, 5, 65), inside);
  // The clipped plank covers y 110 to 120 on screen, but the view ends at 60 + 20 = 80, so a point
  // on it hits nothing.
  EXPECT_EQ(FIND_PLANK_AT_SCREEN_POS(ps_, 5, 115), nullptr);
  EXPECT_EQ(FIND_PLANK_AT_SCREEN_POS(ps_, 5, 25), nullptr);
  EXPECT_EQ(FIND_PLANK_AT_SCREEN_POS(ps_, 2, 2), shown);  // the outer plank comes first
  EXPECT_EQ(FIND_PLANK_SCROLL(root_), view);
}

TEST_F(PlanksTest, StatesColourTextsAndShowOrHideHighlights) {
  Slice* p = plank(root_, 0, 0);
  Slice* text = NEWTEXTSLICE(p, text_data("Item", 99));
  text->Lookup = SL_PLANK_MENU_SELECTABLE;
  // Starts with a colour and a box style that no case expects, so the first case already proves
  // that the call replaces both.
  Slice* rect = NEWRECTANGLESLICE(p, RectangleSliceData{.bgcol = 77, .style = 2});
  rect->Lookup = SL_PLANK_MENU_SELECTABLE;
  // Has no lookup code, so its colour must stay 55 through every state.
  Slice* plain = NEWTEXTSLICE(p, text_data("not marked", 55));
  struct Case {
    int32_t state, text_col;
    bool rect_shown;
    int32_t rect_bg;
  };
  // Negative colours name UI colours shifted by one, so mouse hover, UI colour 37, is -38. The
  // cases run in order on the same slices, each starting from what the one before left; the row
  // for state 7 expects the same text colour as the hover row above it.
  const Case cases[] = {
      {plankSel, -5, true, -8},       {plankNormal, -2, false, -8},   {plankSelDisabled, -7, true, -8},
      {plankDisabled, -3, false, -8}, {plankSelSpecial, -21, true, -8}, {plankSpecial, -19, false, -8},
      {plankMouseHover, -38, false, -8}, {7, -38, true, -8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    SET_PLANK_STATE(ps_, p, c.state);
    EXPECT_EQ(GETTEXTSLICEDATA(text)->col, c.text_col);
    EXPECT_EQ(rect->Visible != 0, c.rect_shown);
    EXPECT_EQ(GETRECTANGLESLICEDATA(rect)->bgcol, c.rect_bg);
    EXPECT_EQ(GETRECTANGLESLICEDATA(rect)->style, -1);  // a set colour drops the box style
    EXPECT_EQ(GETTEXTSLICEDATA(plain)->col, 55);
  }

  // A screen's own callback takes every marked part.
  static std::vector<int32_t> seen;
  // The vector is static so that the lambda can reach it without a capture. It therefore outlives
  // the test body and has to be emptied first.
  seen.clear();
  ps_.state_callback = [](Slice*, int32_t state) { seen.push_back(state); };
  SET_PLANK_STATE(ps_, p, 6);
  // One call each for the marked text and rectangle, and none for the unmarked text.
  EXPECT_EQ(seen, (std::vector<int32_t>{6, 6}));
}

// One cursor move in a grid: from and to are list indices, axis 0 is across and 1 is down, and
// sign 1 means right or down.
struct MoveCase {
  const char* name;
  int from;
  int32_t axis, sign;
  int to;  // -1: stays
};

TEST_F(PlanksTest, CursorMovesToTheBestPlankInTheDirection) {
  const std::vector<Slice*> g = grid(3, 3);
  const MoveCase cases[] = {
      {"right in a row", 0, 0, 1, 1},
      {"down in a column", 1, 1, 1, 4},
      {"up in a column", 7, 1, -1, 4},
      {"left in a row", 5, 0, -1, 4},
      {"right from the last column finds nothing", 2, 0, 1, -1},
      {"up from the top row finds nothing", 1, 1, -1, -1},
      {"down from the bottom row finds nothing", 8, 1, 1, -1},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Set afresh for each case, so no case depends on where the last one ended.
    ps_.cur = g[c.from];
    const bool moved = PLANK_MENU_MOVE_CURSOR(ps_, c.axis, c.sign);
    EXPECT_EQ(moved, c.to >= 0);
    EXPECT_EQ(ps_.cur, g[c.to >= 0 ? c.to : c.from]);
  }
}

TEST_F(PlanksTest, CursorScoresSideDistanceAndIgnoresPlanksTooFarAside) {
  // The distances below run from this plank's centre (5, 5) to the near edge of the other: 40 - 5
  // = 35 aside and 20 - 5 = 15 ahead. The lowest score wins, so 95 straight ahead beats 750.
  Slice* start = plank(root_, 0, 0, 10, 10);
  Slice* ahead_far = plank(root_, 0, 100, 10, 10);   // straight below, 95 ahead
  Slice* aside_near = plank(root_, 40, 20, 10, 10);  // 35 aside, 15 ahead
  refresh();
  ps_.cur = start;
  // aside: (3 * 35)^2 / 15 + 15 = 750; straight: 0 + 95.
  EXPECT_TRUE(PLANK_MENU_MOVE_CURSOR(ps_, 1, 1));
  EXPECT_EQ(ps_.cur, ahead_far);

  // A hidden plank is no candidate, which leaves the one scoring 750, still under the limit of
  // 10000.
  ahead_far->Visible = 0;
  ps_.cur = start;
  EXPECT_TRUE(PLANK_MENU_MOVE_CURSOR(ps_, 1, 1));
  EXPECT_EQ(ps_.cur, aside_near);

  // 205 aside and 5 ahead: (3 * 205)^2 / 5 + 5 > 10000, so never chosen.
  aside_near->X = 210;
  aside_near->Y = 10;
  // The new X and Y count only once the screen positions are recomputed. The cursor also needs
  // resetting, since the last move left it on aside_near.
  refresh();
  ps_.cur = start;
  EXPECT_FALSE(PLANK_MENU_MOVE_CURSOR(ps_, 1, 1));
  EXPECT_EQ(ps_.cur, start);
}

struct ArrowCase {
  const char* name;
  std::vector<int32_t> keys;
  bool prev_next;
  int from;  // -1: no cursor
  int to;
  bool moved;
};

TEST_F(PlanksTest, ArrowKeysStepByGeometryThenByListOrder) {
  // Indices run 0 1 2 over 3 4 5. Nothing lies to the right of 2, so the geometric search fails
  // and list order supplies 3; left from 3 goes back to 2 the same way.
  const std::vector<Slice*> g = grid(2, 3);
  const ArrowCase cases[] = {
      {"right at a row end goes on to the next row", {SC_RIGHT}, false, 2, 3, true},
      {"left at a row start goes back to the previous row", {SC_LEFT}, false, 3, 2, true},
      {"right inside a row moves across", {SC_RIGHT}, false, 0, 1, true},
      {"prev/next flag: right moves in list order", {SC_RIGHT}, true, 1, 2, true},
      {"left on the first plank does nothing", {SC_LEFT}, false, 0, 0, false},
      {"right on the last plank does nothing", {SC_RIGHT}, false, 5, 5, false},
      {"down without a cursor lands on the top left", {SC_DOWN}, false, -1, 0, true},
      {"end goes to the bottom right", {SC_END}, false, 0, 5, true},
      {"home goes to the top left", {SC_HOME}, false, 4, 0, true},
      {"home on the top left is no move", {SC_HOME}, false, 0, 0, false},
  };
  for (const ArrowCase& c : cases) {
    SCOPED_TRACE(c.name);
    ps_.cur = c.from >= 0 ? g[c.from] : nullptr;
    // Must not be empty, or the check below could not tell a cleared entry from an untouched one.
    ui_run.menu_edit_state.typed = "12";
    press_now(c.keys);
    EXPECT_EQ(PLANK_MENU_ARROWS(ps_, nullptr, c.prev_next), c.moved);
    EXPECT_EQ(ps_.cur, g[c.to]);
    EXPECT_EQ(ui_run.menu_edit_state.typed.empty(), c.moved);  // a move clears the pending entry
    // Ends this recording before the next case starts its own.
    STOP_REPLAYING_INPUT("", 0);
  }
}

TEST_F(PlanksTest, CornerPlanksAndPrevNextFollowListOrder) {
  // Neither dominates: further left but lower, then further right but higher.
  Slice* low_left = plank(root_, 0, 50);
  Slice* high_right = plank(root_, 100, 0);
  refresh();
  // The 100 pixels between them across outweigh the 50 down, for both corners.
  EXPECT_EQ(TOP_LEFT_PLANK(ps_), low_left);
  EXPECT_EQ(BOTTOM_RIGHT_PLANK(ps_), high_right);
  Slice* twin = plank(root_, 0, 50);  // same place as low_left, later in the list
  refresh();
  // On equal positions the later plank wins here, whereas the nearest-plank search keeps the
  // earlier one.
  EXPECT_EQ(TOP_LEFT_PLANK(ps_), twin);

  ps_.cur = low_left;
  // Stepping does not wrap: the first plank has no previous one and the last no next one. A step
  // of 2 goes from index 0 to twin at index 2, past high_right.
  EXPECT_FALSE(PLANK_MENU_SELECT_PREV_NEXT(ps_, -1));
  EXPECT_TRUE(PLANK_MENU_SELECT_PREV_NEXT(ps_, 2));
  EXPECT_EQ(ps_.cur, twin);
  EXPECT_FALSE(PLANK_MENU_SELECT_PREV_NEXT(ps_, 1));
  ps_.cur = root_;  // not a plank
  // The root is not in the plank list, so there is no position to step from.
  EXPECT_FALSE(PLANK_MENU_SELECT_PREV_NEXT(ps_, 1));
}

TEST_F(PlanksTest, NearestPlankKeepsTheEarlierOnATie) {
  Slice* a = plank(root_, 0, 0, 10, 10);    // centre (5, 5)
  Slice* b = plank(root_, 20, 0, 10, 10);   // centre (25, 5)
  refresh();
  // x 15 is 10 from both centres, so the earlier plank stays. At 16 the distances are 11 and 9,
  // and b wins.
  EXPECT_EQ(FIND_PLANK_NEAREST_SCREEN_POS(ps_, 15, 5), a);
  EXPECT_EQ(FIND_PLANK_NEAREST_SCREEN_POS(ps_, 16, 5), b);

  // Save and restore across a rebuild finds the plank at the same place.
  ps_.cur = b;
  SAVE_PLANK_SELECTION(ps_);
  EXPECT_EQ(ps_.saved_x, 25);
  // This deletes b, so the restore cannot use the old pointer and works from the saved centre, x
  // 20 + 5 = 25. The rebuilt tree has to be refreshed before that.
  DELETESLICECHILDREN(root_);
  plank(root_, 0, 0, 10, 10);
  Slice* b2 = plank(root_, 20, 0, 10, 10);
  refresh();
  RESTORE_PLANK_SELECTION(ps_);
  EXPECT_EQ(ps_.cur, b2);
  EXPECT_FALSE(ps_.selection_saved);
  RESTORE_PLANK_SELECTION(ps_);  // nothing saved now
  // A save serves one restore; another without a new save clears the cursor.
  EXPECT_EQ(ps_.cur, nullptr);
}

TEST_F(PlanksTest, SelectByStringStartsAtTheCursorAndWraps) {
  const char* names[] = {"Sword", "Shield", "Axe", "Spear"};
  std::vector<Slice*> planks;
  for (int i = 0; i < 4; i++) {
    planks.push_back(plank(root_, 0, i * 20));
    NEWTEXTSLICE(planks.back(), text_data(names[i]));
  }
  refresh();
  ps_.cur = planks[1];
  // A match, but false is returned because the cursor does not move. Matching ignores case.
  EXPECT_FALSE(PLANK_SELECT_BY_STRING(ps_, "shi"));  // the cursor plank shows it
  EXPECT_TRUE(PLANK_SELECT_BY_STRING(ps_, "sp"));
  EXPECT_EQ(ps_.cur, planks[3]);
  EXPECT_TRUE(PLANK_SELECT_BY_STRING(ps_, "sword"));  // wraps to the start
  EXPECT_EQ(ps_.cur, planks[0]);
  EXPECT_FALSE(PLANK_SELECT_BY_STRING(ps_, "bow"));
  EXPECT_EQ(ps_.cur, planks[0]);
}

TEST_F(PlanksTest, PagingScrollingAndTheWheelStayInsideTheContent) {
  Slice* view = NEWSCROLLSLICE(root_);
  view->Width = 100;
  view->Height = 60;
  std::vector<Slice*> rows;
  for (int i = 0; i < 10; i++) rows.push_back(plank(view, 0, i * 20, 100, 20));  // 200 pixels of content
  refresh();

  ps_.cur = rows[0];
  PLANK_MENU_SCROLL_PAGE(ps_, 1);
  // Row 0 starts at 0, and 0 + 60 is where row 3 starts (3 * 20).
  EXPECT_EQ(ps_.cur, rows[3]);  // one view height (60) down
  PLANK_MENU_SCROLL_PAGE(ps_, -1);
  EXPECT_EQ(ps_.cur, rows[0]);

  // The wheel: only over the view, 30 pixels a notch, never past the content.
  mouse.x = 200;
  mouse.y = 10;
  mouse.wheel = -120;
  SETKEYS(false);
  EXPECT_FALSE(PLANK_MENU_MOUSE_WHEEL(ps_, 30));
  mouse.x = 10;
  // The wheel value is a running total: from -120 to -240 is one more notch of 120, so the content
  // moves 30 pixels and not 60. The first notch was used up by the read outside the view.
  mouse.wheel = -240;
  SETKEYS(false);
  EXPECT_TRUE(PLANK_MENU_MOUSE_WHEEL(ps_, 30));
  refresh();
  EXPECT_EQ(rows[0]->ScreenY, -30);
  // Far more than the content allows: the scroll stops at 60 - 200 = -140, which puts row 9 at 180
  // - 140 = 40.
  EXPECT_TRUE(PLANK_MENU_SCROLL(ps_, -500, false));
  refresh();
  EXPECT_EQ(rows[9]->ScreenY + 20, 60);  // the last row's bottom at the view's bottom
  EXPECT_TRUE(PLANK_MENU_SCROLL(ps_, 500, false));
  refresh();
  EXPECT_EQ(rows[0]->ScreenY, 0);

  // Keeping the cursor in view.
  ps_.cur = rows[6];
  // Row 6 spans 120 to 140 in the content, out of sight at scroll 0. Any scroll from -120 to -80
  // shows it whole, so the checks accept that range.
  UPDATE_PLANK_SCROLLING(ps_);
  refresh();
  EXPECT_GE(rows[6]->ScreenY, 0);
  EXPECT_LE(rows[6]->ScreenY + 20, 60);

  rows[9]->Extra[1] = 42;
  // Finds the plank by the value in its Extra slot, moves the cursor there and scrolls it into
  // view. An id that no plank holds gives false.
  EXPECT_TRUE(FOCUS_PLANK_BY_EXTRA_ID(ps_, 1, 42));
  refresh();
  EXPECT_EQ(ps_.cur, rows[9]);
  EXPECT_EQ(rows[9]->ScreenY + 20, 60);
  EXPECT_FALSE(FOCUS_PLANK_BY_EXTRA_ID(ps_, 1, 43));
}

TEST_F(PlanksTest, HoverFollowsTheMouse) {
  const std::vector<Slice*> g = grid(1, 2);
  mouse.x = 55;
  mouse.y = 5;
  SETKEYS(false);
  EXPECT_TRUE(PLANK_MENU_UPDATE_HOVER(ps_));
  EXPECT_EQ(ps_.hover, g[1]);
  // True reports a change of hover, not its presence, so a second call with the mouse at rest
  // gives false. Leaving a plank for the gap at x 40 to 50 counts as a change.
  EXPECT_FALSE(PLANK_MENU_UPDATE_HOVER(ps_));
  mouse.x = 45;  // between the planks
  SETKEYS(false);
  EXPECT_TRUE(PLANK_MENU_UPDATE_HOVER(ps_));
  EXPECT_EQ(ps_.hover, nullptr);
}

}  // namespace
