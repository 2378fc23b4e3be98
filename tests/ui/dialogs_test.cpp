/*
 * Runs the blocking dialogs to their end and checks what they return and what state they leave
 * behind. A dialog does not return until it is answered, so its input is arranged beforehand:
 * either taps recorded with play, or an on_tick callback that works the mouse or samples globals
 * while the dialog is open. A test that plays several recordings stops each one before starting
 * the next.
 */
#include "ui/dialogs.h"

#include "backends/backends.h"
#include "backends/music_sdl.h"
#include "gamedata/sanity.h"
#include "gamedata/texthelpers.h"
#include "gamedata/uilook.h"
#include "gfx/drawing.h"
#include "image/overlays.h"
#include "os/debug.h"
#include "os/process.h"
#include "os/workingdir.h"
#include "ui/gamemenus.h"
#include "ui/menus.h"
#include "ui/musicmenu.h"
#include "uitest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace uitest;

class DialogsTest : public UiTest {};

TEST_F(DialogsTest, YesNoAnswersUnderRecordedInput) {
  struct Case {
    const char* name;
    std::vector<Tap> keys;
    bool default_yes, cancel_means_yes, want;
  };
  // In each case the setting that must not decide is the opposite of the expected answer:
  // cancel_means_yes where a row is chosen, default_yes where Esc is pressed.
  const Case cases[] = {
      {"enter on the default yes", {{2, SC_ENTER}}, true, false, true},
      {"enter on the default no", {{2, SC_ENTER}}, false, true, false},
      {"down then space", {{2, SC_DOWN}, {4, SC_SPACE}}, true, true, false},
      {"up wraps from yes to no", {{2, SC_UP}, {4, SC_ENTER}}, true, true, false},
      {"cancel means no", {{3, SC_ESC}}, true, false, false},
      {"cancel means yes", {{3, SC_ESC}}, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    play(taps(c.keys));
    EXPECT_EQ(YESNO("Overwrite?", c.default_yes, c.cancel_means_yes), c.want);
    EXPECT_EQ(ui_run.modal_depth, 0);
    STOP_REPLAYING_INPUT("", 0);
  }
}

TEST_F(DialogsTest, MultichoiceReturnsTheIndexOrTheCancelValue) {
  const std::vector<std::string> choices = {"red", "green", "blue"};
  play(taps({{2, SC_DOWN}, {4, SC_ENTER}}));
  EXPECT_EQ(MULTICHOICE("Which?", choices, 2, -1), 0);  // down from the last wraps
  STOP_REPLAYING_INPUT("", 0);
  play(taps({{3, SC_ESC}}));
  // The cancel value 7 is no index of the three choices, so it cannot be mistaken for the starting
  // row 1.
  EXPECT_EQ(MULTICHOICE("", choices, 1, 7), 7);
  STOP_REPLAYING_INPUT("", 0);
  play(taps({{3, SC_ESC}}));
  EXPECT_EQ(MULTICHOICE("Nothing to choose", {}, 0, -1), -1);
}

// A centred box of "Yes" and "No" (no question) is 40 x 36 at (140, 82); its
// rows start 8 pixels in: "No" lies at y 100..109.
void click_no(int32_t tick) {
  // The point lies inside the box (x 140..179) and in the "No" row; press and release fall on
  // separate ticks.
  if (tick == 3) {
    mouse.x = 160;
    mouse.y = 105;
    mouse_down(1);
  }
  if (tick == 4) mouse_up(1);
}
// Does not move the pointer, so the caller has to place it outside the box first.
void click_outside(int32_t tick) {
  if (tick == 3) mouse_down(2);
  if (tick == 4) mouse_up(2);
}

TEST_F(DialogsTest, TwoChoiceTakesClicksOnRowsAndCancelsOnClicksOutside) {
  mouse = {5, 5};
  on_tick = &click_outside;
  EXPECT_EQ(TWOCHOICE("", "Yes", "No", 0, -1), -1);
  // The callbacks act at ticks 3 and 4, so the count starts over for the second dialog.
  ticks_seen = 0;
  on_tick = &click_no;
  EXPECT_EQ(TWOCHOICE("", "Yes", "No", 0, -1), 1);
}

GfxIOState during;
int32_t depth_during = -1;
// Samples once, at tick 3, while the dialog is still open: the recorded Esc comes at tick 5.
void note_state(int32_t tick) {
  if (tick != 3) return;
  depth_during = ui_run.modal_depth;
  during.speed_control = speedcontrol;
  during.cursor_visibility = GETCURSORVISIBILITY();
  GET_KEY_MAPPINGS(during.key_mappings);
  during.resolution_unlocked = RESOLUTION_UNLOCKED();
}

TEST_F(DialogsTest, DialogCountsItsDepthAndPutsTheStateBack) {
  play(taps({{5, SC_ESC}}));  // the mappings below are the replay's, the state in use
  // These settings differ from the ones a dialog runs with (speedcontrol true, cursor -1), so a
  // value that was not put back would show.
  speedcontrol = false;
  SETCURSORVISIBILITY(0);
  // One mapping fewer makes the current set unlike the basic one, which the EXPECT_NE below relies
  // on.
  DELETE_KEY_MAPPINGS(CC_USE, -2);
  std::vector<KeyMapping> before;
  GET_KEY_MAPPINGS(before);
  vpage = 2;
  ui_run.dpage = 3;
  LOCK_RESOLUTION();
  const bool unlocked = RESOLUTION_UNLOCKED();

  on_tick = &note_state;
  EXPECT_EQ(YESNO("?"), true);
  EXPECT_EQ(depth_during, 1);
  EXPECT_TRUE(during.speed_control);
  EXPECT_EQ(during.cursor_visibility, -1);
  EXPECT_NE(during.key_mappings, before);  // the basic mappings while it ran

  EXPECT_EQ(ui_run.modal_depth, 0);
  EXPECT_FALSE(speedcontrol);
  EXPECT_EQ(GETCURSORVISIBILITY(), 0);
  std::vector<KeyMapping> after;
  GET_KEY_MAPPINGS(after);
  EXPECT_EQ(after, before);
  EXPECT_EQ(vpage, 2);
  EXPECT_EQ(ui_run.dpage, 3);
  EXPECT_EQ(RESOLUTION_UNLOCKED(), unlocked);
  EXPECT_TRUE(ui_run.gfxio_state_stack.empty());
}

TEST_F(DialogsTest, NestedPushesPopInOrderAndAnUnmatchedPopChangesNothing) {
  speedcontrol = false;
  PUSH_AND_RESET_GFXIO_STATE();
  // The first push has saved page 0 and speedcontrol false. The second saves page 1 and
  // speedcontrol true, so the pops give back 1 and true, then 0 and false.
  vpage = 1;
  PUSH_AND_RESET_GFXIO_STATE();
  EXPECT_EQ(ui_run.modal_depth, 2);
  vpage = 3;
  POP_GFXIO_STATE();
  EXPECT_EQ(vpage, 1);
  EXPECT_TRUE(speedcontrol);
  POP_GFXIO_STATE();
  EXPECT_EQ(vpage, 0);
  EXPECT_FALSE(speedcontrol);

  LogWatch log;
  // With nothing left to pop, the depth stays 0 instead of going to -1.
  POP_GFXIO_STATE();
  EXPECT_TRUE(log.has("POP_GFXIO_STATE: Unmatched call!"));
  EXPECT_EQ(ui_run.modal_depth, 0);
}

TEST_F(DialogsTest, NotificationReturnsTheKeyAndRefusesDeepNesting) {
  play(taps({{3, SC_X}}));
  EXPECT_EQ(NOTIFICATION("Hello"), SC_X);
  EXPECT_EQ(ui_run.notification_depth, 0);
  STOP_REPLAYING_INPUT("", 0);

  // Sets the depth directly instead of nesting five calls; the refused call must leave the counter
  // as it found it.
  ui_run.notification_depth = 5;
  LogWatch log;
  EXPECT_EQ(NOTIFICATION("too deep"), 0);
  EXPECT_TRUE(log.has("notification() reentered excessively, with message:"));
  EXPECT_EQ(ui_run.notification_depth, 5);
}

TEST_F(DialogsTest, NotificationDrawsItsBoxOverTheShownPage) {
  int32_t shown_page = -1;
  // The callback captures nothing, so it reaches the local through a static pointer.
  static int32_t* seen = nullptr;
  seen = &shown_page;
  on_tick = [](int32_t) { *seen = last_vispage; };
  CLEARPAGE(vpage, 6);
  play(taps({{3, SC_X}}));
  NOTIFICATION("Hello");
  ASSERT_GT(shown_page, 3);  // a page of its own
  EXPECT_EQ(vpages[0]->image[0], 6);  // the shown page itself is left alone
}

TEST_F(DialogsTest, WarningIgnoresKeysAtFirstAndClosesOnCancel) {
  // If the Esc at tick 3 counted, the box would be gone near tick 19, well below the lower bound
  // of 36.
  play(taps({{3, SC_ESC}, {20, SC_ESC}}));
  POP_WARNING("Something is wrong with this game.");
  // Open until the second cancel, then 16 ticks of closing animation.
  EXPECT_GE(ticks_seen, 20 + 16);
  EXPECT_LT(ticks_seen, 20 + 20);
}

// The title's colour is UI colour 13 (index 20 here), not index 13.
int32_t title_apart(int32_t role) { return role == 13 ? 20 : small_uilook(role); }

// Steps from row to row by pitch, not width, so padding after a row is not counted.
int32_t pixels_of(int32_t page, int32_t colour) {
  const Frame* fr = vpages[page];
  int32_t n = 0;
  for (int32_t y = 0; y < fr->h; ++y)
    for (int32_t x = 0; x < fr->w; ++x) n += fr->image[y * fr->pitch + x] == colour;
  return n;
}

TEST_F(DialogsTest, FutureGameWarningFillsPageZeroUntilAKeyOncePerGame) {
  // With role 13 drawn as 20, a pixel of colour 13 would mean that the role number itself was used
  // as a colour.
  drawing_hooks.uilook = &title_apart;
  source_game = "/games/newer.rpg";
  CLEARPAGE(0, 6);
  play(taps({{40, SC_X}}));
  FUTURE_RPG_WARNING();
  EXPECT_GE(ticks_seen, 40);  // waited for the key
  EXPECT_NE(vpages[0]->image[0], 6);  // cleared
  EXPECT_GT(pixels_of(0, 20), 0);  // the title
  EXPECT_EQ(pixels_of(0, 13), 0);
  EXPECT_GT(pixels_of(0, small_uilook(1)), 0);  // the text
  STOP_REPLAYING_INPUT("", 0);
  const int32_t ticks = ticks_seen;
  FUTURE_RPG_WARNING();
  EXPECT_EQ(ticks_seen, ticks);  // the same game: not again
}

// The tables INSTALL_UI_HOOKS fills are put back by the test program's reset
// after each test (tests/support/test_main.cpp).
TEST_F(DialogsTest, LowerLayersReachTheDialogsThroughTheirHooks) {
  INSTALL_UI_HOOKS();
  // One recording answers both dialogs: Down and Enter give choice 1, and Q at tick 8 is left for
  // the notification, so the order of the two calls matters.
  play(taps({{2, SC_DOWN}, {4, SC_ENTER}, {8, SC_Q}}));
  EXPECT_EQ(backends_hooks.MULTICHOICE("Which?", {"a", "b", "c"}, 0, -1), 1);
  EXPECT_EQ(debug_hooks.NOTIFICATION("Note", 0), SC_Q);
  EXPECT_EQ(process_hooks.KEYVAL, &KEYVAL);
  EXPECT_NE(sanity_hooks.POP_WARNING, default_sanity_hooks.POP_WARNING);
  EXPECT_EQ(music_sdl_hooks.run_settings_menu, &RUN_MODPLUG_SETTINGS_MENU);
}

TEST_F(DialogsTest, MenusTakeTheGamesColoursAndBoxStyles) {
  gamedata_run.uilook[1] = 201;
  gamedata_run.boxlook[3] = {.edgecol = 77, .bgcol = 78, .border = 0};
  // Rows in colour code -2 are UI colour 1.
  MenuState state;
  state.last = 19;
  state.size = 4;
  state.active = true;
  state.pt = 5;
  state.hover = -1;
  // Row 0 is neither the cursor row (5) nor hovered (-1), so it takes the plain colour.
  EXPECT_EQ(MENU_ITEM_COLOR(state, 0, false, false, -2, 0, 0, 0), 201);
  // A scrollbar's thumb is its box style's edge; past the table, UI colour 1.
  Frame* fr = VPAGE_FRAME(vpage);
  struct Case {
    int32_t style, thumb;
  };
  for (const Case& c : {Case{3, 77}, Case{kBoxStyles, 201}}) {
    SCOPED_TRACE(c.style);
    CLEARPAGE(vpage, 0);
    DRAW_SCROLLBAR(state, RectType{0, 0, 20, 100}, c.style, vpage, 0);
    EXPECT_GT(COUNTCOLOR(fr, c.thumb), 0);
  }
}

TEST_F(DialogsTest, YesOrNoPicksTheCaption) {
  // Only 0 is a no; -1 and 5 both count as yes.
  EXPECT_EQ(YESORNO(-1), "Yes");
  EXPECT_EQ(YESORNO(0, "YES", "NO"), "NO");
  EXPECT_EQ(YESORNO(5, "YES", "NO"), "YES");
}

}  // namespace
