/*
 * Runs small menus built on MODULARMENU through their whole loop with replayed input. UPDATE fills
 * the rows, EACH_TICK ends the loop by returning true, and TRY_EXIT may refuse a cancel. Input has
 * to be queued with play before RUN, because RUN does not return until the menu is left. What the
 * menu did is then read from counters and from the state.
 */
#include "ui/modularmenu.h"

#include "uitest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace uitest;

// A blank line and a heading, then three rows; Enter chooses the cursor row.
class PickMenu : public MODULARMENU {
 public:
  // The heading takes rows 0 and 1, so alpha, beta and "7 gamma" are rows 2, 3 and 4.
  void UPDATE() override {
    ++updates;
    HEADER("Colours");
    ADD_ITEM(1, 10, "alpha");
    ADD_ITEM(1, 11, "beta");
    ADD_ITEM(1, 12, "7 gamma");
  }
  bool EACH_TICK() override {
    // Asks for one rebuild, at the given tick; 0 turns this off.
    if (rebuild_at_tick && ticks_seen == rebuild_at_tick) state.need_update = -1;
    if (ENTER_SPACE_CLICK(state)) {
      chosen = state.pt;
      return true;
    }
    return false;
  }
  bool TRY_EXIT() override {
    ++exit_asks;
    return allow_exit;
  }
  // -2 means that nothing was chosen. It differs from -1, which a state uses for having no cursor
  // row.
  int32_t chosen = -2;
  int32_t exit_asks = 0;
  bool allow_exit = true;
  int32_t updates = 0;
  int32_t rebuild_at_tick = 0;
};

class ModularMenuTest : public UiTest {};

TEST_F(ModularMenuTest, KeysAndTypingMoveTheCursor) {
  struct Case {
    const char* name;
    std::vector<TwkkeysTick> input;
    int32_t want;
  };
  const Case cases[] = {
      {"a new menu starts on row 0 whatever it is", taps({{2, SC_ENTER}}), 0},
      {"the first down goes to the next selectable row", taps({{2, SC_DOWN}, {4, SC_ENTER}}), 2},
      {"typed letters select by word", {{2, 55, {}, "b"}, {4, 55, {{SC_ENTER, 7}}}}, 3},
      {"typed digits are left to the rows", {{2, 55, {}, "7"}, {4, 55, {{SC_ENTER, 7}}}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PickMenu menu;
    play(c.input);
    menu.RUN();
    EXPECT_EQ(menu.chosen, c.want);
    EXPECT_FALSE(menu.running);
    EXPECT_TRUE(menu.menu.empty());  // cleared on exit
    // Ends the replay, so that input left over from this case cannot reach the next one.
    STOP_REPLAYING_INPUT("", 0);
  }
}

TEST_F(ModularMenuTest, CancelAsksTryExitAndStaysWhenRefused) {
  PickMenu menu;
  menu.allow_exit = false;
  play(taps({{2, SC_ESC}, {4, SC_F1}, {6, SC_DOWN}, {8, SC_ENTER}}));
  menu.RUN();  // F1 without a help key does nothing
  // Esc asks once and is refused. Leaving later through Enter, with EACH_TICK returning true, does
  // not ask again, so the count stays 1.
  EXPECT_EQ(menu.exit_asks, 1);
  EXPECT_EQ(menu.chosen, 2);

  PickMenu leaving;
  play(taps({{2, SC_ESC}}));
  leaving.RUN();
  EXPECT_EQ(leaving.exit_asks, 1);
  EXPECT_EQ(leaving.chosen, -2);
}

TEST_F(ModularMenuTest, NeedUpdateRebuildsTheRowsOnce) {
  PickMenu menu;
  menu.rebuild_at_tick = 3;
  play(taps({{6, SC_ENTER}}));
  menu.RUN();
  // Once when the menu opens and once for the request at tick 3. A request that was not cleared
  // would rebuild on the later ticks up to 6 as well.
  EXPECT_EQ(menu.updates, 2);
}

TEST_F(ModularMenuTest, RebuildMovesTheCursorUpOffAnUnselectableRow) {
  class Shrinking : public MODULARMENU {
   public:
    void UPDATE() override {
      ADD_ITEM(0, 0, "one");
      ADD_ITEM(0, 1, "two");
      ADD_ITEM(0, 2, "", false);
      ADD_ITEM(0, 3, "", false);
    }
  } menu;
  // The cursor starts on the last row, which cannot be selected. The rebuild searches upwards past
  // row 2 and stops on row 1.
  menu.state.pt = 3;
  menu.UPDATE_WRAPPER();
  EXPECT_EQ(menu.state.pt, 1);
  EXPECT_TRUE(menu.use_selectable);
  EXPECT_EQ(menu.shaded.size(), 4u);
}

// Sampled by EACH_TICK while the menu is open, because RUN puts the old screen back before it
// returns.
uint8_t frozen_at_corner = 0;
int32_t drawn_width = 0;

TEST_F(ModularMenuTest, FloatingMenuIsACentredBoxOverTheFrozenScreen) {
  class Floating : public PickMenu {
   public:
    bool EACH_TICK() override {
      if (ticks_seen == 3) {
        frozen_at_corner = vpages[vpage]->image[0];
        drawn_width = state.rect.wide;
      }
      return PickMenu::EACH_TICK();
    }
  } menu;
  menu.floating = true;
  CLEARPAGE(vpage, 6);
  // Page slots at or above this count were added during RUN, and the loop at the end expects them
  // all to be empty again.
  const int32_t pages_before = static_cast<int32_t>(vpages.size());
  play(taps({{5, SC_ENTER}}));
  menu.RUN();
  EXPECT_EQ(frozen_at_corner, 6);  // drawn over the copy, not a cleared page
  EXPECT_GE(drawn_width, 80);
  const RectType& r = menu.state.rect;
  EXPECT_NEAR(r.x + r.wide / 2, 160, 1);
  EXPECT_NEAR(r.y + r.high / 2, 100, 1);
  EXPECT_EQ(menu.holdpage, 0);
  for (size_t p = pages_before; p < vpages.size(); ++p) EXPECT_EQ(vpages[p], nullptr) << p;  // held page freed
  // Checks a sample of pixels; the step of 97 does not divide the width of 320, so the columns
  // vary from row to row.
  for (int i = 0; i < 320 * 200; i += 97) ASSERT_EQ(vpages[vpage]->image[i], 6) << i;  // screen put back
}

}  // namespace
