/*
 * Drives the menu code one simulated tick at a time and checks the state it leaves behind. A test
 * typically builds a MenuState with state_of, feeds it keys through press_now or pointer moves
 * through tick_at, calls a menu function, and compares cursor, scroll position or drawn pixels.
 * Mouse, clock and run state are shared globals (mouse, now_s, ui_run), so the input of a tick has
 * to be in place before the menu call that reads it. Type-to-select keeps its query in a
 * SelectTypeState beside the menu state, and matching and highlighting run after the typing step.
 */
#include "ui/menus.h"

#include "gamedata/menudef.h"
#include "uitest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace uitest;

class MenusTest : public UiTest {};

// last and size are both one less than a count: last 4 with size 2 means five items with three
// rows shown. The furthest a list scrolls is therefore top = last - size, here 2.
MenuState state_of(int32_t pt, int32_t top, int32_t last, int32_t size) {
  MenuState s;
  s.pt = pt;
  s.top = top;
  s.first = 0;
  s.last = last;
  s.size = size;
  return s;
}

// One key press and the cursor and scroll position expected after it. The item count and page size
// are not part of the case; the test that uses the table fixes them when it calls state_of.
struct NavCase {
  const char* name;
  int32_t key;
  int32_t pt, top;  // before
  int32_t want_pt, want_top;
};

TEST_F(MenusTest, CoreStepWrapsPagesAndJumps) {
  // Five items, three rows shown.
  const NavCase cases[] = {
      {"down on the last row wraps to the first", SC_DOWN, 4, 2, 0, 0},
      {"up on the first row wraps to the last", SC_UP, 0, 0, 4, 2},
      {"page down near the end stops on the last", SC_PAGE_DOWN, 3, 1, 4, 2},
      {"page up near the start stops on the first", SC_PAGE_UP, 1, 0, 0, 0},
      {"home", SC_HOME, 3, 1, 0, 0},
      {"end", SC_END, 0, 0, 4, 2},
      {"down scrolls the cursor into view", SC_DOWN, 2, 0, 3, 1},
  };
  for (const NavCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so a wrong result in one case cannot shift the starting point of
    // the next.
    MenuState s = state_of(c.pt, c.top, 4, 2);
    press_now({c.key});
    EXPECT_TRUE(USEMENU(s));
    EXPECT_EQ(s.pt, c.want_pt);
    EXPECT_EQ(s.top, c.want_top);
  }
}

// With first equal to last there is nowhere to go, so USEMENU reports no change even though a key
// was pressed.
TEST_F(MenusTest, OneItemMenuIgnoresKeysAndLooseIntegersFormWritesBack) {
  MenuState one = state_of(0, 0, 0, 2);
  press_now({SC_DOWN});
  EXPECT_FALSE(USEMENU(one));
  EXPECT_EQ(one.pt, 0);

  int32_t pt = 1, top = 0;
  press_now({SC_END});
  // The arguments after pt and top are first, last and size. End puts pt on 9 and top on 9 - 3 =
  // 6, and both are written back through the caller's variables.
  EXPECT_TRUE(USEMENU(pt, top, 0, 9, 3));
  EXPECT_EQ(pt, 9);
  EXPECT_EQ(top, 6);
}

// Eight items with four rows shown, so top is at most 7 - 3 = 4. Home has to go back to top 0
// although the cursor lands on row 2; otherwise the headers above the first selectable row could
// not be seen. Page up from row 3 aims at row 0, a header, and settles on row 2.
TEST_F(MenusTest, SelectableFormSkipsHeadersAndShowsThem) {
  // Rows 0, 1 and 6 are headers.
  const std::vector<bool> selectable = {false, false, true, true, true, true, false, true};
  const NavCase cases[] = {
      {"home lands on the first selectable row with the headers shown", SC_HOME, 5, 3, 2, 0},
      {"end lands on the last selectable row", SC_END, 2, 0, 7, 4},
      {"down steps over a header", SC_DOWN, 5, 2, 7, 4},
      {"down from the last row wraps past the headers", SC_DOWN, 7, 4, 2, 0},
      {"up from the first selectable row wraps to the last", SC_UP, 2, 0, 7, 4},
      {"page up onto headers stops on the first selectable row", SC_PAGE_UP, 3, 1, 2, 0},
  };
  for (const NavCase& c : cases) {
    SCOPED_TRACE(c.name);
    MenuState s = state_of(c.pt, c.top, 7, 3);
    press_now({c.key});
    USEMENU(s, selectable);
    EXPECT_EQ(s.pt, c.want_pt);
    EXPECT_EQ(s.top, c.want_top);
  }
}

// When no row can hold the cursor, pt becomes -1 whatever it was before, and the keys move top
// instead: Down by one row, End to 9 - 3 = 6. USEMENU still returns true for such a scroll.
TEST_F(MenusTest, NothingSelectableScrollsWithoutACursor) {
  const std::vector<bool> none(10, false);
  MenuState s = state_of(3, 0, 9, 3);
  press_now({SC_DOWN});
  EXPECT_TRUE(USEMENU(s, none));
  EXPECT_EQ(s.pt, -1);
  EXPECT_EQ(s.top, 1);
  press_now({SC_END});
  USEMENU(s, none);
  EXPECT_EQ(s.top, 6);
  EXPECT_EQ(s.pt, -1);
}

// The half-typed number lives in ui_run and not in the menu state. It must survive ticks without
// movement, or a number could not be typed over several ticks, and it must be dropped once the
// cursor moves, or the next row would inherit the digits.
TEST_F(MenusTest, MovingTheCursorDropsAHalfTypedValue) {
  ui_run.menu_edit_state.intgrabber_pending = -1;
  ui_run.menu_edit_state.typed = "12";
  MenuState s = state_of(0, 0, 4, 2);
  // A tick with no keys: the cursor stays, so the typed text stays too.
  press_now({});
  EXPECT_FALSE(USEMENU(s));
  EXPECT_EQ(ui_run.menu_edit_state.typed, "12");
  press_now({SC_DOWN});
  EXPECT_TRUE(USEMENU(s));
  EXPECT_EQ(ui_run.menu_edit_state.intgrabber_pending, 0);
  EXPECT_EQ(ui_run.menu_edit_state.typed, "");
}

TEST_F(MenusTest, InitMenuStateFindsSelectableRowAndSizesFromThePage) {
  std::vector<BasicMenuItem> items(30);
  // Two unselectable rows at the top push the initial cursor to row 2.
  items[0].unselectable = items[1].unselectable = true;
  MenuState s;
  INIT_MENU_STATE(s, items);
  EXPECT_EQ(s.pt, 2);
  EXPECT_EQ(s.first, 0);
  EXPECT_EQ(s.last, 29);
  // 200 / 8 gives 25 rows, and size is one less than the rows shown.
  EXPECT_EQ(s.size, 24);  // 200-pixel draw page, 8-pixel rows
  EXPECT_EQ(s.hover, -1);

  MenuState empty;
  INIT_MENU_STATE(empty, std::vector<BasicMenuItem>{});
  // An empty list has no valid cursor row, which pt -1 expresses.
  EXPECT_EQ(empty.pt, -1);
  EXPECT_TRUE(EMPTY(empty));

  MenuState strings;
  strings.pt = 7;
  INIT_MENU_STATE(strings, std::vector<std::string>{"a", "b", "c"});
  EXPECT_TRUE(strings.autosize);
  EXPECT_EQ(strings.pt, 2);  // corrected into the items
}

// The size is worked out from the row spacing, which has to be known by the time a menu has been
// drawn. With has_been_drawn set and spacing still unset, the call logs the problem and leaves
// size at 5.
TEST_F(MenusTest, RecalcWithoutSpacingOnADrawnMenuIsABug) {
  MenuState s;
  s.size = 5;
  RECALC_MENU_SIZE(s);  // never drawn: nothing happens
  EXPECT_EQ(s.size, 5);
  s.has_been_drawn = -1;
  LogWatch log;
  RECALC_MENU_SIZE(s);
  EXPECT_EQ(s.size, 5);
  EXPECT_NE(log.text().find("recalc_menu_size: .spacing didn't get set"), std::string::npos);
}

// ---- The mouse

class MenuMouseTest : public MenusTest {
 protected:
  // The rect covers y 20 to 59, which is five rows of 8 pixels and so matches size 4. The row
  // under the pointer is top + (y - 20) / 8; y 37 gives row 2 while top is 0. has_been_drawn,
  // spacing and rect are filled in by hand because these tests draw nothing.
  void SetUp() override {
    MenusTest::SetUp();
    ui_run.modal_depth = 1;  // as inside a dialog: menus take the mouse
    s_ = state_of(0, 0, 19, 4);
    s_.has_been_drawn = -1;
    s_.spacing = 8;
    s_.rect = {10, 20, 100, 40};
  }
  // One tick with the pointer at (x, y).
  void tick_at(int32_t x, int32_t y) {
    mouse.x = x;
    mouse.y = y;
    SETKEYS();
  }
  MenuState s_;
};

// A click takes two ticks: one with the button down and one after its release. USEMENU runs in
// both, as it would in a menu loop, and the click is asked about after the release.
TEST_F(MenuMouseTest, ClickSelectsAndConfirmsTheRowUnderThePointer) {
  tick_at(50, 37);  // row 2
  mouse_down(1);
  tick_at(50, 37);
  USEMENU(s_);
  mouse_up(1);
  tick_at(50, 37);
  USEMENU(s_);
  EXPECT_EQ(s_.hover, 2);
  EXPECT_EQ(s_.pt, 2);
  EXPECT_TRUE(MENU_CLICK(s_));
  EXPECT_TRUE(ENTER_SPACE_CLICK(s_));
}

TEST_F(MenuMouseTest, ClickAfterALongDragNeitherSelectsNorConfirms) {
  tick_at(50, 22);
  mouse_down(1);
  tick_at(50, 22);
  // The pointer moves while the button stays down, in steps of 2 pixels from y 22 to 34. It ends
  // on row (34 - 20) / 8 = 1, so hover follows it, but the release counts as the end of a drag and
  // pt stays on 0.
  for (int y = 24; y <= 34; y += 2) tick_at(50, y);  // 12 pixels
  USEMENU(s_);
  mouse_up(1);
  tick_at(50, 34);
  USEMENU(s_);
  EXPECT_EQ(s_.hover, 1);
  EXPECT_EQ(s_.pt, 0);
  EXPECT_FALSE(MENU_CLICK(s_));
}

TEST_F(MenuMouseTest, WheelNotchScrollsFourRowsUnlessTheRightButtonIsHeld) {
  tick_at(50, 30);
  mouse.wheel = -120;  // one notch towards the end
  tick_at(50, 30);
  USEMENU(s_);
  EXPECT_EQ(s_.top, 4);
  // After the scroll rows 4 to 8 are shown. The cursor was on row 0, so it moves to the nearest
  // row still in view.
  EXPECT_EQ(s_.pt, 4);  // pulled into the shown rows

  // With the right button down the wheel value changes again, yet top stays at 4.
  mouse_down(2);
  mouse.wheel = -240;
  tick_at(50, 30);
  USEMENU(s_);
  EXPECT_EQ(s_.top, 4);
}

TEST_F(MenuMouseTest, WithoutDialogOrSettingMenusIgnoreTheMouse) {
  // Depth 0 undoes what SetUp arranged. Hover stays -1 and the full click below has no effect on
  // the menu.
  ui_run.modal_depth = 0;
  tick_at(50, 37);
  mouse_down(1);
  tick_at(50, 37);
  mouse_up(1);
  tick_at(50, 37);
  USEMENU(s_);
  EXPECT_EQ(s_.hover, -1);
  EXPECT_EQ(s_.pt, 0);
  EXPECT_FALSE(MENU_CLICK(s_));
  EXPECT_TRUE(CLICK_DISMISS());  // asks nothing
  // Once CLICK_DISMISS has answered, READMOUSE no longer reports the release, so later code in the
  // same tick does not see it as a second click.
  EXPECT_EQ(READMOUSE().release, 0);
}

TEST_F(MenuMouseTest, DraggingUpScrollsTheListOn) {
  tick_at(50, 58);
  mouse_down(1);
  tick_at(50, 58);
  MOUSE_UPDATE_HOVER(s_);
  // Single steps of 2 pixels are less than a row, so the scroll has to follow the distance added
  // up over the drag: from 58 to 34 is 24 pixels. Hover is updated before the drag is handled, in
  // the order used on every step.
  for (int y = 56; y >= 34; y -= 2) {
    tick_at(50, y);
    MOUSE_UPDATE_HOVER(s_);
    MOUSE_DRAG_MENU(s_);
  }
  EXPECT_EQ(s_.top, 3);  // 24 pixels = 3 rows
  // Rows 3 to 7 are shown at the end, and the cursor is pulled along from row 0 to the first of
  // them.
  EXPECT_EQ(s_.pt, 3);
}

// The rect is half open: y 59 is its last line and belongs to row (59 - 20) / 8 = 4, while y 60 is
// already outside. A state that was never drawn has no area to hit, so the answer is -1.
TEST_F(MenuMouseTest, HitTestBeforeTheFirstDrawFindsNothing) {
  MenuState fresh = state_of(0, 0, 5, 4);
  EXPECT_EQ(FIND_MENU_ITEM_AT_POINT(fresh, 50, 30), -1);
  EXPECT_EQ(FIND_MENU_ITEM_AT_POINT(s_, 50, 59), 4);
  EXPECT_EQ(FIND_MENU_ITEM_AT_POINT(s_, 50, 60), -1);
  EXPECT_EQ(FIND_MENU_ITEM_AT_POINT(s_, 9, 30), -1);
}

// ---- Standard menus and scrollbars

TEST_F(MenusTest, StandardMenuWithScrollbarGoldenPage) {
  const int32_t page = ALLOCATEPAGE(32, 24, 8);
  MenuState s = state_of(1, 1, 5, 2);
  MenuOptions opts;
  opts.scrollbar = -1;
  STANDARDMENU(std::vector<std::string>{"A", "BB", "C", "D", "E", "F"}, s, 0, 0, page, opts);
  // Cursor row "BB" in Selected (3); "C" and "D" in Menu item (1); the track
  // (Background, 9) 2 pixels inside the right edge, the thumb (edge colour 1)
  // 3 pixels down it and 10 high: 20 / 6 rows each.
  const std::string want =
      "3333333333333333................\n"
      "3333333333333333................\n"
      "3333333333333333..........9999..\n"
      "3333333333333333..........9999..\n"
      "3333333333333333..........9999..\n"
      "3333333333333333..........1111..\n"
      "3333333333333333..........1111..\n"
      "3333333333333333..........1111..\n"
      "11111111..................1111..\n"
      "11111111..................1111..\n"
      "11111111..................1111..\n"
      "11111111..................1111..\n"
      "11111111..................1111..\n"
      "11111111..................1111..\n"
      "11111111..................1111..\n"
      "11111111..................9999..\n"
      "11111111..................9999..\n"
      "11111111..................9999..\n"
      "11111111..................9999..\n"
      "11111111..................9999..\n"
      "11111111..................9999..\n"
      "11111111..................9999..\n"
      "11111111........................\n"
      "11111111........................";
  EXPECT_EQ(page_pic(page, 0, 0, 32, 24), want);
  EXPECT_EQ(s.tog, 1);
  EXPECT_EQ(s.rect, (RectType{0, 0, 32, 24}));
  EXPECT_TRUE(s.has_been_drawn);
}

// Two items fit in three rows, so no track pixels appear at the right edge even though the option
// asks for a scrollbar.
TEST_F(MenusTest, ShortListHasNoScrollbarAndShadedRowsAreDisabled) {
  const int32_t page = ALLOCATEPAGE(32, 24, 8);
  MenuState s = state_of(0, 0, 1, 2);
  MenuOptions opts;
  opts.scrollbar = -1;
  STANDARDMENU(std::vector<std::string>{"A", "B"}, s, std::vector<bool>{false, true}, 0, 0, page, opts);
  EXPECT_EQ(page_pic(page, 0, 8, 32, 1), "22222222........................");  // Disabled menu item
  EXPECT_EQ(page_pic(page, 24, 0, 8, 24).find('9'), std::string::npos);

  LogWatch log;
  CLEARPAGE(page, 0);
  // One shaded flag for two items: the call logs an error and draws nothing, where reading a
  // second flag would run past the end of the vector.
  STANDARDMENU(std::vector<std::string>{"A", "B"}, s, std::vector<bool>{false}, 0, 0, page, opts);
  EXPECT_TRUE(log.has("STANDARDMENU: shaded() too small"));
  EXPECT_EQ(page_pic(page, 0, 0, 8, 1), "........");
}

// The caption is "ABC" with A in colour 5, 24 pixels wide in a clip of 16. Its start shows A and
// B, its end B and C, so colour 5 at the left tells which end was drawn. An inactive menu ignores
// showright and also loses the cursor colour.
TEST_F(MenusTest, LongCaptionShowsItsEndOnTheActiveCursorRowOnly) {
  const int32_t page = ALLOCATEPAGE(32, 24, 8);
  const std::vector<std::string> menu = {"${K5}A${K-1}BC", "${K5}A${K-1}BC"};
  struct Case {
    const char* name;
    int32_t active, showright, nevershowright;
    const char* row0;
    const char* row1;
  };
  const Case cases[] = {
      {"cursor row only", -1, 0, 0, "3333333333333333", "5555555511111111"},
      {"showright shifts every row", -1, -1, 0, "3333333333333333", "1111111111111111"},
      {"nevershowright", -1, 0, -1, "5555555533333333", "5555555511111111"},
      {"inactive menus show the start", 0, -1, 0, "5555555511111111", "5555555511111111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CLEARPAGE(page, 0);
    MenuState s = state_of(0, 0, 1, 2);
    s.active = c.active;
    MenuOptions opts;
    opts.wide = 16;
    opts.showright = c.showright;
    opts.nevershowright = c.nevershowright;
    STANDARDMENU(menu, s, 0, 0, page, opts);
    EXPECT_EQ(page_pic(page, 0, 0, 16, 1), c.row0);
    EXPECT_EQ(page_pic(page, 0, 8, 16, 1), c.row1);
  }
}

TEST_F(MenusTest, HighlightBarSpansTheCaptionOrTheClipForAnEmptyOne) {
  const int32_t page = ALLOCATEPAGE(32, 24, 8);
  MenuOptions opts;
  opts.highlight = -1;
  opts.wide = 24;
  for (const char* caption : {"A", ""}) {
    SCOPED_TRACE(caption);
    CLEARPAGE(page, 0);
    MenuState s = state_of(0, 0, 0, 2);
    STANDARDMENU(std::vector<std::string>{caption}, s, 0, 0, page, opts);
    // For "A" the bar is as wide as the letter, whose solid block hides it. The empty caption has
    // no width of its own, so the bar fills the 24 pixels of opts.wide.
    EXPECT_EQ(page_pic(page, 0, 0, 32, 1),
              *caption ? "33333333................" "........" : "777777777777777777777777........");
  }
}

// 40 items with 20 rows shown: the thumb is 196 * 20 / 40 = 98 pixels high and starts 196 * 10 /
// 40 = 49 pixels down the track. That puts it on y 51 to 148, and the checks read the pixels on
// both sides of each edge.
TEST_F(MenusTest, ScrollbarThumbFollowsTopAndSize) {
  const int32_t page = ALLOCATEPAGE(320, 200, 8);
  MenuState s = state_of(10, 10, 39, 19);
  EXPECT_TRUE(WOULD_HAVE_SCROLLBAR(s));
  DRAW_SCROLLBAR(s, RectType{0, 0, 20, 200}, 0, page, 0);
  // Track 196 high from y 2; thumb 98 high from 49 below its top.
  EXPECT_EQ(page_pic(page, 2, 0, 4, 1), "....");
  EXPECT_EQ(page_pic(page, 2, 2, 4, 1), "9999");
  EXPECT_EQ(page_pic(page, 2, 50, 1, 1), "9");
  EXPECT_EQ(page_pic(page, 2, 51, 1, 1), "1");
  EXPECT_EQ(page_pic(page, 2, 148, 1, 1), "1");
  EXPECT_EQ(page_pic(page, 2, 149, 1, 1), "9");
  EXPECT_EQ(page_pic(page, 2, 197, 1, 2), "9\n.");

  MenuState fits = state_of(0, 0, 3, 5);
  EXPECT_FALSE(WOULD_HAVE_SCROLLBAR(fits));
  // Seven items against six rows: one item too many is enough.
  MenuState more = state_of(0, 0, 6, 5);
  EXPECT_TRUE(WOULD_HAVE_SCROLLBAR(more));  // even while top = first
}

TEST_F(MenusTest, AppendSimpleMenuItemOverwritesKeepingDisabledColour) {
  std::vector<SimpleMenuItem> menu;
  APPEND_SIMPLEMENU_ITEM(menu, "one", false, 4, 11);
  menu[0].disabled_col = 9;
  menu[0].disabled = true;
  menu[0].bgcol = 3;
  // The last argument is the slot to overwrite, so the list keeps its single entry. Text,
  // selectability and dat come from the call, disabled and bgcol go back to their defaults, and
  // disabled_col alone keeps the 9 set by hand.
  APPEND_SIMPLEMENU_ITEM(menu, "two", true, 0, 22, 0);
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(menu[0].text, "two");
  EXPECT_EQ(menu[0].disabled_col, 9);
  EXPECT_FALSE(menu[0].disabled);
  EXPECT_EQ(menu[0].bgcol, 0);
  EXPECT_TRUE(menu[0].unselectable);
  EXPECT_EQ(menu[0].dat, 22);
}

// ---- Type-to-select

class TypeSelectTest : public MenusTest {
 protected:
  // One tick in which text was typed; the clock then moves on by seconds.
  bool type(const std::string& text, double seconds = 0.1) {
    press_now({}, text);
    bool changed = SELECT_BY_TYPING(st_, allow_numbers_);
    now_s += seconds;
    return changed;
  }
  SelectTypeState st_;
  bool allow_numbers_ = false;
};

// The same letter again does not build "bb". The query stays "b" and the search goes on behind the
// cursor: banana, blue, then round to banana.
TEST_F(TypeSelectTest, RepeatedLetterCyclesThroughMatches) {
  const std::vector<std::string> menu = {"apple", "banana", "blue"};
  MenuState s = state_of(0, 0, 2, 5);
  const int32_t want[] = {1, 2, 1};
  for (int32_t w : want) {
    ASSERT_TRUE(type("b"));
    SELECT_ON_WORD_BOUNDARY(menu, st_, s);
    EXPECT_EQ(s.pt, w);
    EXPECT_EQ(st_.query, "b");
  }
}

TEST_F(TypeSelectTest, LettersTypedTogetherMatchAWordStart) {
  const std::vector<std::string> menu = {"Dreadful thing", "Read me", "The great real"};
  MenuState s = state_of(1, 0, 2, 5);
  type("r");
  type("e");
  type("a");
  EXPECT_EQ(st_.query, "rea");
  SELECT_ON_WORD_BOUNDARY(menu, st_, s);
  EXPECT_EQ(s.pt, 1);  // "Dreadful" holds "rea" only inside a word
  EXPECT_EQ(st_.highlight_at, 1);
  s.pt = 2;
  SELECT_ON_WORD_BOUNDARY(menu, st_, s);  // no cycling: stays on a match from pt on
  EXPECT_EQ(s.pt, 2);
  // Positions count from 1. The "rea" inside "great" at 6 is passed over for the word "real" at
  // 11.
  EXPECT_EQ(st_.highlight_at, 11);
}

TEST_F(TypeSelectTest, PauseStartsANewQueryAndDigitsNeedPermission) {
  type("a", 1.0);
  type("b");
  EXPECT_EQ(st_.query, "b");
  // A refused character leaves the buffer as it was and reports no change, so a menu can use
  // digits and minus for editing values.
  EXPECT_FALSE(type("5"));
  EXPECT_FALSE(type("-"));
  EXPECT_EQ(st_.buffer, "b");

  allow_numbers_ = true;
  now_s += 1.0;
  EXPECT_TRUE(type("2"));
  EXPECT_EQ(st_.query, "2");
  const std::vector<std::string> files = {"map1.txt", "x 2nd.txt"};
  MenuState s = state_of(0, 0, 1, 5);
  SELECT_ON_WORD_BOUNDARY(files, st_, s);
  EXPECT_EQ(s.pt, 1);
}

TEST_F(TypeSelectTest, ExcludedWordIsSkippedUnlessTyped) {
  // Results count from 1, and 0 means not found. "the" is skipped as a match for "t", giving
  // "tower" at 5, but typing "the" in full still finds it at 1. A hyphen starts a new word just as
  // a space does.
  EXPECT_EQ(FIND_ON_WORD_BOUNDARY_EXCLUDING("the tower", "t", "the"), 5);
  EXPECT_EQ(FIND_ON_WORD_BOUNDARY_EXCLUDING("the tower", "the", "the"), 1);
  EXPECT_EQ(FIND_ON_WORD_BOUNDARY_EXCLUDING("the tower", "t", ""), 1);
  EXPECT_EQ(FIND_ON_WORD_BOUNDARY_EXCLUDING("a-b c", "b", ""), 3);
  EXPECT_EQ(FIND_ON_WORD_BOUNDARY_EXCLUDING("ab", "b", ""), 0);
  EXPECT_EQ(FIND_ON_WORD_BOUNDARY_EXCLUDING("ab", "abc", ""), 0);
}

TEST_F(TypeSelectTest, HighlightMarksTheMatchOrOneCharacterWhenNothingMatches) {
  const std::vector<std::string> menu = {"Apple", "Banana"};
  MenuState s = state_of(0, 0, 1, 5);
  std::vector<std::string> shown;
  type("b");
  SELECT_ON_WORD_BOUNDARY(menu, st_, s);
  HIGHLIGHT_MENU_TYPING_SELECTION(menu, shown, st_, s);
  EXPECT_EQ(shown[1], "${KB8}B${KB-1}anana");  // Highlight B
  EXPECT_EQ(shown[0], "Apple");

  type("z");  // "bz": no match
  SELECT_ON_WORD_BOUNDARY(menu, st_, s);
  // A failed search leaves the cursor where it was and sets highlight_at to 0.
  EXPECT_EQ(s.pt, 1);
  EXPECT_EQ(st_.highlight_at, 0);
  HIGHLIGHT_MENU_TYPING_SELECTION(menu, shown, st_, s);
  EXPECT_EQ(shown[1], "${KB5}B${KB-1}anana");  // Selected disabled, from the old match on

  s.pt = 0;  // moved by other means: the typing is forgotten
  HIGHLIGHT_MENU_TYPING_SELECTION(menu, shown, st_, s);
  EXPECT_EQ(st_.query, "");
  EXPECT_EQ(shown[0], "Apple");
}

// Case is ignored, and the matches start at 1, 9 and 18. The search begins beyond pos in the given
// direction, so the current match is not found again until it has wrapped. Without a match pos is
// left alone.
TEST_F(TypeSelectTest, IncrementalSearchWrapsBothWaysAndMarksMatches) {
  const std::string text = "Cat dog CAT bird cat";
  int32_t pos = 1, y = -1;
  ADVANCE_INCREMENTAL_SEARCH(text, "cat", pos, 1, y, nullptr);
  EXPECT_EQ(pos, 9);
  EXPECT_EQ(y, 0);
  ADVANCE_INCREMENTAL_SEARCH(text, "cat", pos, 1, y, nullptr);
  EXPECT_EQ(pos, 18);
  ADVANCE_INCREMENTAL_SEARCH(text, "cat", pos, 1, y, nullptr);
  EXPECT_EQ(pos, 1);  // from the start again
  ADVANCE_INCREMENTAL_SEARCH(text, "cat", pos, -1, y, nullptr);
  EXPECT_EQ(pos, 18);  // the last in the text
  ADVANCE_INCREMENTAL_SEARCH(text, "cat", pos, -1, y, nullptr);
  EXPECT_EQ(pos, 9);
  int32_t before = pos;
  ADVANCE_INCREMENTAL_SEARCH(text, "owl", pos, 1, y, nullptr);
  EXPECT_EQ(pos, before);

  int32_t count = 0;
  EXPECT_EQ(HIGHLIGHT_FOR_INCREMENTAL_SEARCH("ab", "", 1, count), "ab");
  std::string marked = HIGHLIGHT_FOR_INCREMENTAL_SEARCH("xy XY", "xy", 4, count);
  EXPECT_EQ(count, 2);
  EXPECT_NE(marked.find("${K3}${KB"), std::string::npos);  // the current match in Selected
  EXPECT_EQ(marked.rfind("${KB", 0), 0u);
}

// Hides the item at slot (disabled and hidden when disabled).
MenuDef& hidden(MenuDef& m, int32_t slot) {
  m.items[slot]->disabled = true;
  m.items[slot]->hide_when_disabled = true;
  return m;
}

// Sorting moves hidden items behind the shown ones, so a slot may hold another item afterwards.
// Hiding b turns a b c d into a c d b, and the cursor, which was on b, goes to c in slot 1. With a
// hidden and b unselectable the order is b c d a, and c in slot 1 is the first that can be chosen.
TEST_F(MenusTest, SelectingASelectableItemAfterASort) {
  struct Case {
    const char* name;
    int32_t pt;
    std::vector<int32_t> hide;        // slots before the sort
    std::vector<int32_t> unselectable;
    int32_t want_pt;
  } cases[] = {
      {"cursor on an item that became hidden moves on in list order", 1, {1}, {}, 1},  // c now at slot 1
      {"the last selectable hidden: back to the last one shown", 3, {3}, {}, 2},
      {"unselectable items are passed over", 0, {0}, {1}, 1},
      {"nothing selectable", 0, {0, 1, 2, 3}, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuDef m;
    for (const char* s : {"a", "b", "c", "d"}) APPEND_MENU_ITEM(m, s);
    // The flags are set before the sort, while slot numbers still match the order of appending.
    for (int32_t u : c.unselectable) m.items[u]->unselectable = true;
    for (int32_t h : c.hide) hidden(m, h);
    MenuState state;
    state.pt = c.pt;
    SORT_MENU_AND_SELECT_SELECTABLE_ITEM(m, state);
    EXPECT_EQ(state.pt, c.want_pt);
  }
}

}  // namespace
