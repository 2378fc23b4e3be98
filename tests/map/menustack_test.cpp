/*
 * Drives the stack of open menus: opening, raising and closing them, the text box that a closing
 * menu advances, keyboard and mouse input, and the request for the main menu. Tests that open
 * menus first call write_menus, which writes the menu lumps to a game folder that ADD_MENU then
 * reads by record number. The stack lives in two parallel lists, open_menus and open_menu_states,
 * with top_menu as the last index or -1 when empty. Input helpers play one tick at a time and call
 * PLAYER_MENU_KEYS, which acts on the top menu.
 */
#include "map/menustack.h"

#include "../ui/uitest.h"
#include "audio/music.h"
#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "map/textbox.h"
#include "menus/shop.h"
#include "os/config.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "script/menuhandles.h"
#include "script/triggers.h"
#include "state/gameglobals.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/menustack.h"
#include "state/tags.h"
#include "state/textboxstate.h"
#include "support/fakesound.h"
#include "support/gamedatalumps.h"
#include "support/menulumps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using uitest::mouse;

constexpr int32_t kAccept = 21, kCancel = 22, kCursor = 23;  // sound + 1

// A menu of the game: its items are (caption, type, subtype).
struct ItemSpec {
  const char* caption;
  int32_t type, subtype;
};
// Returns a function that fills a menu later, when the lumps are built, so it keeps its own copies
// of the items and of flags. The items are appended first and flags runs after them; a null flags
// is skipped.
MenuFill menu_of(std::vector<ItemSpec> items, std::function<void(MenuDef&)> flags = nullptr) {
  return [items, flags](MenuDef& m) {
    for (const ItemSpec& i : items) APPEND_MENU_ITEM(m, i.caption, i.type, i.subtype);
    if (flags) flags(m);
  };
}

// Fresh-test state comes from the program reset; this adds a game folder with
// the menus, the menu sounds and a map that allows everything.
class MenuStackTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    workingdir = std::filesystem::absolute("game").string();
    std::filesystem::create_directories(workingdir);
    CLOSE_GENERAL_RELD();
    gamedata_game.gen[genAcceptSound] = kAccept;
    gamedata_game.gen[genCancelSound] = kCancel;
    gamedata_game.gen[genCursorSound] = kCursor;
    state_game.gmap.assign(400, 0);
    state_game.gmap[2] = state_game.gmap[3] = 1;
  }
  void TearDown() override {
    // Open lump files and cached record sizes belong to this test's folder, so both are dropped
    // before the next test writes its own.
    close_lazily_closed_files();
    CLEAR_BINSIZE_CACHE();
    UiTest::TearDown();
  }
  // menus.bin and menuitem.bin of the game, read from at the start of play.
  void write_menus(const std::vector<MenuFill>& fills) {
    const MenuLumps lumps = menu_lumps(fills);
    // Only the two menu lumps get a record size, 56 and 68 bytes; the other entries stay 0.
    std::vector<int32_t> sizes(9, 0);
    sizes[binMENUS] = 56;
    sizes[binMENUITEM] = 68;
    // A menu file may still be held open from an earlier read, so it is closed before the folder
    // is rewritten.
    close_lazily_closed_files();
    ASSERT_EQ(GameBuilder()
                  .add_lump("binsize.bin", binsize_lump(sizes))
                  .add_lump("menus.bin", lumps.menus)
                  .add_lump("menuitem.bin", lumps.items)
                  .write_rpgdir(workingdir),
              "");
    // Record sizes remembered from before would not match the new binsize.bin.
    CLEAR_BINSIZE_CACHE();
    gamedata_game.gen[genHighestMenu] = static_cast<int32_t>(fills.size()) - 1;
    // Records divided out of the byte count, less one: 340 bytes are 5 records, so the highest is
    // 4. The cast comes before the subtraction, so an empty lump gives -1 and doesn't wrap round.
    gamedata_game.gen[genHighestMenuItem] = static_cast<int32_t>(lumps.items.size() / 68) - 1;
    // Comes after the highest-record numbers are set. The cursor memory is then reset too; with
    // two menus it holds two entries.
    INIT_GAME_MENU_SET();
    RESET_MENU_CURSOR_MEMORY();
  }
  // Records of the open menus, bottom first.
  static std::vector<int32_t> records() {
    std::vector<int32_t> out;
    for (int32_t slot = 0; slot <= state_play.top_menu; ++slot) out.push_back(state_play.open_menus[slot]->record);
    return out;
  }
  // The active word of each slot's state, bottom first.
  static std::vector<int32_t> actives() {
    // Walks the whole state list and not just up to top_menu, so a state left over after a close
    // would show up as an extra entry. The active menu reads -1, the others 0.
    std::vector<int32_t> out;
    for (const MenuState& s : state_play.open_menu_states) out.push_back(s.active);
    return out;
  }
  static std::vector<int32_t> sounds() { return fakesound::FakeSoundRig::played_values(); }
  // One tick whose keys go down now, then the top menu's input.
  void keys_tick(std::vector<int32_t> scancodes) {
    // Cleared first, so sounds() afterwards reports this tick alone.
    fakesound::calls.clear();
    press_now(scancodes);
    PLAYER_MENU_KEYS();
  }
  // One tick with the pointer at (x, y) and the left button as given; the
  // menus are drawn after it, as the main loop does.
  void mouse_tick(int32_t x, int32_t y, bool left_down) {
    mouse.x = x;
    mouse.y = y;
    // The press is sent only when the button is up, so passing true on several ticks in a row
    // means holding it, not clicking again.
    if (left_down && !(mouse.buttons & 1)) uitest::mouse_down(1);
    if (!left_down) uitest::mouse_up(1);
    SETKEYS(false);
    PLAYER_MENU_KEYS();
    // Drawing last refreshes the rectangles that the next tick's pointer is compared with.
    DRAW_GAME_MENUS(vpage);
  }
  // A point on row row of the top menu as last drawn.
  static XYPair row_point(int32_t row) {
    // Needs a drawn menu, as the rectangle comes from the last drawing. The small offsets land
    // inside the row: with the top at 50 and a spacing of 10, row 2 gives y 72.
    const MenuState& s = state_play.open_menu_states[state_play.top_menu];
    return {s.rect.x + 4, s.rect.y + row * s.spacing + 2};
  }

  fakesound::FakeSoundRig sound_;
};

// ---- Opening, closing and reordering -----------------------------------------------------

TEST_F(MenuStackTest, OpeningNumbersTheMenuAndItsItemsAndOnlyTheTopIsActive) {
  write_menus({menu_of({{"Items", 1, 0}, {"Quit", 1, 10}}), menu_of({{"A", 0, 0}, {"B", 0, 0}, {"C", 0, 0}})});
  EXPECT_EQ(ADD_MENU(0), 1);
  ASSERT_EQ(state_play.top_menu, 0);
  EXPECT_EQ(state_play.open_menus[0]->items.size(), 2u);
  EXPECT_EQ(state_play.open_menus[0]->items[1]->handle, 2);
  EXPECT_EQ(ADD_MENU(1), 2);
  EXPECT_EQ(state_play.open_menus[1]->items[0]->handle, 3);
  EXPECT_EQ(records(), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(actives(), (std::vector<int32_t>{0, -1}));
  EXPECT_EQ(state_play.open_menu_states[1].last, 2);

  // Record -1: an empty menu built in memory.
  EXPECT_EQ(ADD_MENU(-1), 3);
  EXPECT_EQ(records(), (std::vector<int32_t>{0, 1, -1}));
  EXPECT_TRUE(state_play.open_menus[2]->items.empty());
}

TEST_F(MenuStackTest, AnOpenMenuComesForwardUnlessDuplicatesAreAllowed) {
  write_menus({menu_of({{"Items", 1, 0}}), menu_of({{"A", 0, 0}})});
  const int32_t main_handle = ADD_MENU(0);
  ADD_MENU(1);
  // Without duplicates the open copy is raised and nothing is loaded: {0, 1} becomes {1, 0}.
  EXPECT_EQ(ADD_MENU(0, false), main_handle) << "the open copy's handle";
  EXPECT_EQ(records(), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(actives(), (std::vector<int32_t>{0, -1}));

  const int32_t second = ADD_MENU(0, true);
  EXPECT_NE(second, main_handle);
  EXPECT_EQ(records(), (std::vector<int32_t>{1, 0, 0}));
  // With two copies open, the one already on top is chosen, so the order stays the same.
  EXPECT_EQ(ADD_MENU(0, false), second) << "the topmost copy";
  EXPECT_EQ(records(), (std::vector<int32_t>{1, 0, 0}));
}

TEST_F(MenuStackTest, ClosingOrRaisingAMiddleMenuKeepsTheOthersInOrder) {
  write_menus({menu_of({{"a", 0, 0}}), menu_of({{"b", 0, 0}}), menu_of({{"c", 0, 0}}), menu_of({{"d", 0, 0}})});
  for (int32_t r = 0; r < 4; ++r) ADD_MENU(r);
  BRING_MENU_FORWARD(1);
  EXPECT_EQ(records(), (std::vector<int32_t>{0, 2, 3, 1}));
  EXPECT_EQ(actives(), (std::vector<int32_t>{0, 0, 0, -1}));
  // Takes a slot, not a record: slot 1 of {0, 2, 3, 1} holds record 2, which leaves {0, 3, 1}.
  REMOVE_MENU(1);
  EXPECT_EQ(records(), (std::vector<int32_t>{0, 3, 1}));
  EXPECT_EQ(actives(), (std::vector<int32_t>{0, 0, -1}));
  EXPECT_EQ(state_play.open_menu_states.size(), 3u);
  REMOVE_MENU(2);
  // Higher menus move down after each close, so slot 0 names a different menu in each of these two
  // calls.
  REMOVE_MENU(0);
  REMOVE_MENU(0);
  EXPECT_EQ(state_play.top_menu, -1);
  EXPECT_TRUE(state_play.open_menus.empty());
  EXPECT_TRUE(state_play.open_menu_states.empty());
}

// With two menus open, -1 and 2 are the nearest slots outside the valid range on either side.
TEST_F(MenuStackTest, InvalidSlotsAreReportedAndChangeNothing) {
  write_menus({menu_of({{"a", 0, 0}}), menu_of({{"b", 0, 0}})});
  ADD_MENU(0);
  ADD_MENU(1);
  const struct {
    int32_t slot;
    const char* remove_text;
    const char* forward_text;
  } cases[] = {
      {-1, "remove_menu: invalid slot -1", "bring_menu_forward: invalid slot -1"},
      {2, "remove_menu: invalid slot 2", "bring_menu_forward: invalid slot 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    // A new watch for each case, so a message from the previous slot can't satisfy this one.
    LogWatch log;
    REMOVE_MENU(c.slot);
    EXPECT_TRUE(log.has(std::string("(BUG) ") + c.remove_text)) << log.text();
    BRING_MENU_FORWARD(c.slot);
    EXPECT_TRUE(log.has(std::string("Scripterr(4): : ") + c.forward_text)) << log.text();
    EXPECT_EQ(records(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(actives(), (std::vector<int32_t>{0, -1}));
  }
}

TEST_F(MenuStackTest, TheOnCloseScriptRunsOnlyWhenTheCallerAsks) {
  write_menus({menu_of({{"a", 0, 0}}, [](MenuDef& m) { m.on_close_script = 17; })});
  ADD_MENU(0);
  // The menu has script 17, so the empty queue is due to the false argument.
  REMOVE_MENU(0, false);
  EXPECT_TRUE(script_play.script_queue.empty());
  ADD_MENU(0);
  REMOVE_MENU(0, true);
  ASSERT_EQ(script_play.script_queue.size(), 1u);
  EXPECT_EQ(script_play.script_queue[0]->script_id, 17);
  EXPECT_EQ(script_play.script_queue[0]->argc, 0);
  EXPECT_EQ(script_play.script_queue[0]->trigger_type, "menu on-close");
  EXPECT_EQ(script_play.script_queue[0]->trigger_loc, "menu 0");
  EXPECT_NE(script_play.script_queue[0]->double_trigger_check, 0);
}

TEST_F(MenuStackTest, EveryMenuRemembersItsCursorButOnlyRememberingMenusGetItBack) {
  const std::vector<ItemSpec> rows = {{"a", 0, 0}, {"b", 0, 0}, {"c", 0, 0}};
  write_menus({menu_of(rows), menu_of(rows, [](MenuDef& m) { m.remember_cursor = true; })});
  for (int32_t record : {0, 1}) {
    SCOPED_TRACE(record);
    ADD_MENU(record);
    // Moves the cursor directly, without input, to a row that differs from the starting row 0.
    state_play.open_menu_states[state_play.top_menu].pt = 2;
    REMOVE_MENU(state_play.top_menu);
    EXPECT_EQ(state_game.menu_cursor_memory[record], 2);
    ADD_MENU(record);
    // Both menus stored 2 when they closed, but menu 0 still opens at the top; only the flag
    // decides whether the stored row is used.
    EXPECT_EQ(state_play.open_menu_states[state_play.top_menu].pt, record == 1 ? 2 : 0);
    REMOVE_MENU(state_play.top_menu);
  }
  // Menu 0 stored its cursor again when it closed the second time; a menu
  // built in memory has no record to remember under.
  ADD_MENU(-1);
  state_play.open_menu_states[0].pt = 1;
  REMOVE_MENU(0);
  // The last close had its cursor on row 1, and that number appears in neither entry.
  EXPECT_EQ(state_game.menu_cursor_memory, (std::vector<int32_t>{0, 2}));
}

// ---- Closing a menu that advances the text box --------------------------------------------

int32_t shops = 0;
int32_t menu_to_close = 0;  // handle the shop closes; 0 none

TEST_F(MenuStackTest, ClosingAMenuFirstAdvancesTheTextBox) {
  write_menus({menu_of({{"a", 0, 0}}), menu_of({{"b", 0, 0}}, [](MenuDef& m) {
                 m.advance_text_box_on_close = true;
                 m.on_close_script = 9;
               })});
  GameHooksGuard hooks;
  shops = 0;
  menu_to_close = 0;
  // Stands in for the shop that the text box opens. With menu_to_close at 0 it only counts;
  // otherwise it closes a menu while REMOVE_MENU is still at work on one.
  shop_menu_seam = [](int32_t) {
    ++shops;
    if (menu_to_close) REMOVE_MENU(FIND_MENU_HANDLE(menu_to_close), false);
  };
  // A shown box whose shop condition holds, so advancing it reaches the seam.
  state_play.text_box_display.on_screen = -1;
  state_play.text_box_display.definition.shop_cond = -1;  // always
  state_play.text_box_display.definition.shop_or_inn = 1;

  ADD_MENU(0);
  ADD_MENU(1);
  BRING_MENU_FORWARD(0);
  // After the raise the stack is {1, 0}, so slot 0 is record 1, the menu that advances the box.
  REMOVE_MENU(0);  // the box's menu, now below: brought up again after the box
  EXPECT_EQ(shops, 1);
  EXPECT_EQ(records(), std::vector<int32_t>{0});
  EXPECT_EQ(script_play.script_queue.size(), 1u) << "its on-close script";
}

TEST_F(MenuStackTest, AMenuThatTheTextBoxsActionsClosedIsNotClosedAgain) {
  write_menus({menu_of({{"a", 0, 0}}), menu_of({{"b", 0, 0}}, [](MenuDef& m) {
                 m.advance_text_box_on_close = true;
                 m.on_close_script = 9;
               })});
  GameHooksGuard hooks;
  shops = 0;
  // Closes the very menu whose closing led here. The handle is looked up again for the current
  // slot, and false keeps script 9 out of the queue.
  shop_menu_seam = [](int32_t) {
    ++shops;
    REMOVE_MENU(FIND_MENU_HANDLE(menu_to_close), false);
  };
  state_play.text_box_display.on_screen = -1;
  state_play.text_box_display.definition.shop_cond = -1;
  state_play.text_box_display.definition.shop_or_inn = 1;

  ADD_MENU(0);
  menu_to_close = ADD_MENU(1);
  LogWatch log;
  // Record 1 starts to close, the box is advanced, and the shop closes record 1 from within. When
  // control comes back here the menu has gone, and the outer close must stop: going on with slot 1
  // would name an invalid slot.
  REMOVE_MENU(1);
  EXPECT_EQ(shops, 1) << "the box is advanced once";
  EXPECT_EQ(records(), std::vector<int32_t>{0}) << "the menu below stays open";
  EXPECT_EQ(actives(), std::vector<int32_t>{-1});
  EXPECT_TRUE(script_play.script_queue.empty()) << "the closed menu's on-close script doesn't run";
  EXPECT_FALSE(log.has("invalid slot")) << log.text();
}

// ---- The top menu's input ---------------------------------------------------------------------

TEST_F(MenuStackTest, TheMenuKeyClosesTheTopMenuAndOpensItsEscapeMenu) {
  write_menus({menu_of({{"a", 0, 0}}), menu_of({{"b", 0, 0}}, [](MenuDef& m) {
                 m.esc_menu = 1;  // record 0
                 m.on_close_script = 5;
               })});
  ADD_MENU(1);
  keys_tick({SC_ESC});
  EXPECT_EQ(records(), std::vector<int32_t>{0});
  EXPECT_EQ(sounds(), std::vector<int32_t>{kCancel});
  EXPECT_EQ(script_play.script_queue.size(), 1u) << "a player's close runs the on-close script";
  // Were the key still down for other readers, the menu that has just opened could react to the
  // same press.
  EXPECT_EQ(KEYVAL(CC_MENU), 0) << "the closing key is used up";
  // Record 0 has no escape menu, so this time the stack ends up empty.
  keys_tick({SC_ESC});
  EXPECT_EQ(state_play.top_menu, -1);
}

TEST_F(MenuStackTest, AMenuThatCannotCloseIgnoresTheMenuKeyAndTheMouse) {
  write_menus({menu_of({{"a", 0, 0}}), menu_of({{"b", 0, 0}}, [](MenuDef& m) {
                 m.cannot_close = true;
                 m.esc_menu = 1;
               })});
  SET_GEN_BOOL("/mouse/mouse_menus", true);
  ADD_MENU(1);
  // Gives the menu a rectangle before the first input, so that outside has a meaning.
  DRAW_GAME_MENUS(vpage);
  keys_tick({SC_ESC});
  EXPECT_EQ(records(), std::vector<int32_t>{1});
  // A click outside the menu with button (1 left, 2 right), drawn each tick.
  auto click_outside = [](int32_t button) {
    // The point (1, 1) lies outside the menu. Press and release fall in separate polls, and the
    // last poll leaves the release for the checks that follow.
    mouse.x = mouse.y = 1;
    uitest::mouse_down(button);
    SETKEYS(false);
    DRAW_GAME_MENUS(vpage);
    uitest::mouse_up(button);
    SETKEYS(false);
  };
  for (int32_t button : {1, 2}) {
    SCOPED_TRACE(button);
    click_outside(button);
    EXPECT_FALSE(PLAYER_MENU_SHOULD_CLOSE());
    PLAYER_MENU_KEYS();
    EXPECT_EQ(records(), std::vector<int32_t>{1});
    // Lifting the flag shows that the click itself was good enough to close a menu.
    // PLAYER_MENU_SHOULD_CLOSE only answers and closes nothing, so the menu is still there for the
    // next button.
    state_play.open_menus[0]->cannot_close = false;  // the same click closes an ordinary menu
    EXPECT_TRUE(PLAYER_MENU_SHOULD_CLOSE());
    state_play.open_menus[0]->cannot_close = true;
    // Polls once more so that this release isn't seen again in the next round.
    SETKEYS(false);
  }
}

TEST_F(MenuStackTest, AMenuThatIgnoresControlsTakesNoInput) {
  // Two rows, so that Down would have somewhere to go if the menu took input.
  write_menus({menu_of({{"a", 0, 0}, {"b", 0, 0}}, [](MenuDef& m) { m.ignore_controls = true; })});
  ADD_MENU(0);
  keys_tick({SC_DOWN});
  keys_tick({SC_ESC});
  EXPECT_EQ(records(), std::vector<int32_t>{0});
  EXPECT_EQ(state_play.open_menu_states[0].pt, 0);
  EXPECT_TRUE(sounds().empty());
}

TEST_F(MenuStackTest, UpAndDownMoveTheCursorWithTheCursorSound) {
  write_menus({menu_of({{"a", 0, 0}, {"skip", 0, 2}, {"c", 0, 0}})});
  ADD_MENU(0);
  keys_tick({SC_DOWN});
  EXPECT_EQ(state_play.open_menu_states[0].pt, 2) << "past the unselectable label";
  EXPECT_EQ(sounds(), std::vector<int32_t>{kCursor});
  // A plain label has nothing to adjust, so Left makes no sound.
  keys_tick({SC_LEFT});
  EXPECT_TRUE(sounds().empty());
}

TEST_F(MenuStackTest, TheUseKeyActivatesTheItemUnderTheCursorUnlessItIsDisabled) {
  write_menus({menu_of({{"More", 2, 1}}), menu_of({{"x", 0, 0}})});
  ADD_MENU(0);
  state_play.open_menus[0]->items[0]->tag1 = 6;  // off
  // Changing a condition or a tag doesn't change the item until its state is worked out again, so
  // this call follows both the tag1 change and SETTAG.
  UPDATE_MENU_ITEMS();
  keys_tick({SC_SPACE});
  EXPECT_EQ(records(), std::vector<int32_t>{0});
  SETTAG(6, -1);
  UPDATE_MENU_ITEMS();
  keys_tick({SC_SPACE});
  EXPECT_EQ(records(), (std::vector<int32_t>{0, 1}));
}

TEST_F(MenuStackTest, AClickActivatesOnlyWhenItsPressBeganWhileTheMenuWasShown) {
  write_menus({menu_of({{"More", 2, 1}}), menu_of({{"x", 0, 0}})});
  SET_GEN_BOOL("/mouse/mouse_menus", true);
  // The press that opens the menu, released over its row.
  mouse_tick(0, 0, true);
  ADD_MENU(0);
  // Drawn once before row_point, which reads the rectangle of the last drawing.
  DRAW_GAME_MENUS(vpage);
  const XYPair row = row_point(0);
  mouse_tick(row.x, row.y, true);
  mouse_tick(row.x, row.y, true);
  mouse_tick(row.x, row.y, false);
  EXPECT_EQ(records(), std::vector<int32_t>{0});

  // A new press on the row.
  mouse_tick(row.x, row.y, false);
  mouse_tick(row.x, row.y, true);
  mouse_tick(row.x, row.y, false);
  EXPECT_EQ(records(), (std::vector<int32_t>{0, 1}));
}

// A step is 1/16, or 0.0625: 0.5 goes to 0.5625 or 0.4375. Near the ends the result is cut off, so
// 0.97 + 0.0625 gives 1 and 0.03 - 0.0625 gives 0.
TEST_F(MenuStackTest, VolumeAdjustersMoveBySixteenthsBetweenSilentAndFull) {
  write_menus({menu_of({{"Volume", 1, 11}, {"Music", 1, 18}, {"Sound", 1, 19}})});
  ADD_MENU(0);
  struct Case {
    const char* name;
    int32_t row;
    float start;
    int32_t key;
    float want;
  };
  const Case cases[] = {
      {"volume item, right", 0, 0.5f, SC_RIGHT, 0.5625f},
      {"music item, left", 1, 0.5f, SC_LEFT, 0.4375f},
      {"music stops at full", 1, 0.97f, SC_RIGHT, 1.0f},
      {"music stops at silent", 1, 0.03f, SC_LEFT, 0.0f},
      {"music at silent stays", 1, 0.0f, SC_LEFT, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state_play.open_menu_states[0].pt = c.row;
    SET_MUSIC_VOLUME(c.start);
    // A value that no music case works with, so a change to the wrong volume would be noticed.
    SET_GLOBAL_SFX_VOLUME(0.25f);
    keys_tick({c.key});
    EXPECT_FLOAT_EQ(GET_MUSIC_VOLUME(), c.want);
    EXPECT_FLOAT_EQ(GET_GLOBAL_SFX_VOLUME(), 0.25f) << "the effects' volume is another item's";
  }
  state_play.open_menu_states[0].pt = 2;
  SET_GLOBAL_SFX_VOLUME(1.0f);
  keys_tick({SC_RIGHT});
  EXPECT_FLOAT_EQ(GET_GLOBAL_SFX_VOLUME(), 1.0f);
  keys_tick({SC_LEFT});
  EXPECT_FLOAT_EQ(GET_GLOBAL_SFX_VOLUME(), 0.9375f);
}

// Backs the fake margin functions below; a test sets it directly to choose where the adjuster
// starts.
float margin = 0.0f;
float get_margin() { return margin; }
void set_margin(float m) { margin = m; }
int32_t has_margin() { return 1; }

TEST_F(MenuStackTest, TheMarginAdjusterStopsAtZeroAndTenAndWritesTheSetting) {
  gfx_get_safe_zone_margin = &get_margin;
  gfx_set_safe_zone_margin = &set_margin;
  gfx_supports_safe_zone_margin = &has_margin;
  global_config_file = std::filesystem::absolute("tarnwick_config.ini").string();
  write_menus({menu_of({{"Margins", 1, 14}})});
  ADD_MENU(0);
  // Close enough to the upper end that one Right gives 10; the second Right must leave it there.
  margin = 0.095f;
  keys_tick({SC_RIGHT});
  EXPECT_EQ(GET_SAFE_ZONE_MARGIN(), 10);
  EXPECT_EQ(READ_INI_INT(global_config_file, "gfx.margin", -1), 10);
  keys_tick({SC_RIGHT});
  EXPECT_EQ(GET_SAFE_ZONE_MARGIN(), 10);
  margin = 0.0f;
  // Empties the file written above, so that reading back the default -1 shows that Left at zero
  // wrote nothing.
  write_file_bytes(global_config_file, "");
  keys_tick({SC_LEFT});
  EXPECT_EQ(GET_SAFE_ZONE_MARGIN(), 0);
  EXPECT_EQ(READ_INI_INT(global_config_file, "gfx.margin", -1), -1) << "nothing changed, nothing written";
  keys_tick({SC_RIGHT});
  EXPECT_EQ(GET_SAFE_ZONE_MARGIN(), 1);
  EXPECT_EQ(READ_INI_INT(global_config_file, "gfx.margin", -1), 1);
}

// ---- The main menu request ------------------------------------------------------------------

TEST_F(MenuStackTest, TheMenuKeyOrARightReleaseWithItsSettingAsksForTheMainMenu) {
  press_now({SC_ESC});
  EXPECT_TRUE(USER_TRIGGERED_MAIN_MENU());
  SETKEYS(false);
  EXPECT_FALSE(USER_TRIGGERED_MAIN_MENU()) << "held, not new";

  // The release reaches the state at the second poll. The same release is refused first and
  // accepted once the setting is on, so the answer doesn't use it up.
  uitest::mouse_down(2);
  SETKEYS(false);
  uitest::mouse_up(2);
  SETKEYS(false);
  EXPECT_FALSE(USER_TRIGGERED_MAIN_MENU()) << "right clicks are off by default";
  SET_GEN_BOOL("/mouse/menu_right_click", true);
  EXPECT_TRUE(USER_TRIGGERED_MAIN_MENU());
}

TEST_F(MenuStackTest, CloseAllMenusEmptiesTheStackWithoutOnCloseScripts) {
  write_menus({menu_of({{"a", 0, 0}}, [](MenuDef& m) { m.on_close_script = 3; })});
  ADD_MENU(0);
  // Allowing duplicates puts two copies on the stack, both with on-close script 3, yet the queue
  // must stay empty.
  ADD_MENU(0, true);
  CLOSE_ALL_MENUS();
  EXPECT_EQ(state_play.top_menu, -1);
  EXPECT_TRUE(state_play.open_menus.empty());
  EXPECT_TRUE(script_play.script_queue.empty());
  EXPECT_TRUE(ALLOWED_TO_OPEN_MAIN_MENU());
}

}  // namespace
