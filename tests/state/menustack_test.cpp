/*
 * Checks the rules for the stack of open menus: whether play, the player and the controls go on
 * under it, whether the main menu may open, when an item is disabled or unselectable, and when a
 * menu's cursor state is set up again. The queries read globals, so the tests fill those directly
 * and then ask. Two backend function pointers are swapped for fakes that answer from window and
 * margins, which a test may change between calls; TearDown puts the pointers back and empties the
 * stack.
 */
#include "state/menustack.h"

#include "gamedata/gen.h"
#include "gfx/backendtable.h"
#include "state/gameglobals.h"
#include "state/tags.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The window the backend reports; structsize below 4 hides the full-screen word.
WindowState window = {8, -1, 0, 0, 0, -1, {320, 200}, 1};
WindowState* fake_window() { return &window; }
bool margins = false;
int32_t fake_supports_margin() { return margins ? 1 : 0; }

class MenuStackStateTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_window_ = gfx_getwindowstate;
    saved_margin_ = gfx_supports_safe_zone_margin;
    gfx_getwindowstate = &fake_window;
    gfx_supports_safe_zone_margin = &fake_supports_margin;
    // Both variables outlive a test, so they start over here: the item test ends with structsize
    // 3, which would hide the full-screen word from a later test.
    window = {8, -1, 0, 0, 0, -1, {320, 200}, 1};
    margins = false;
  }
  void TearDown() override {
    clear_menu_stack();
    gfx_getwindowstate = saved_window_;
    gfx_supports_safe_zone_margin = saved_margin_;
  }
  // Pushes a fresh menu as the new top, as the stack keeps them.
  static MenuDef& push(int32_t record = -1) {
    // A menu and its state share an index, so both vectors grow together and top_menu is the last
    // index: 1 after the second push.
    state_play.open_menus.push_back(std::make_unique<MenuDef>());
    state_play.open_menu_states.emplace_back();
    state_play.top_menu = static_cast<int32_t>(state_play.open_menus.size()) - 1;
    state_play.open_menus.back()->record = record;
    // The menu sits behind a unique_ptr, so the reference outlives later pushes that make the
    // vector reallocate.
    return *state_play.open_menus.back();
  }

  WindowState* (*saved_window_)() = nullptr;
  int32_t (*saved_margin_)() = nullptr;
};

TEST_F(MenuStackStateTest, QuestionsOfAnEmptyStackAndOfItsTopMenu) {
  EXPECT_TRUE(MENUS_ALLOW_GAMEPLAY());
  EXPECT_TRUE(MENUS_ALLOW_PLAYER());
  EXPECT_FALSE(TOP_MENU_ALLOWS_CONTROLS()) << "no menu takes input";
  EXPECT_TRUE(ALLOWED_TO_OPEN_MAIN_MENU());

  // Only the top menu's flags count.
  MenuDef& below = push(3);
  // The lower menu's flags call for the opposite of the answers expected below, so a query that
  // read them instead of the top menu's would fail.
  below.allow_gameplay = true;
  below.ignore_controls = true;
  below.block_player = true;
  MenuDef& top = push(4);
  EXPECT_FALSE(MENUS_ALLOW_GAMEPLAY());
  EXPECT_TRUE(MENUS_ALLOW_PLAYER());
  EXPECT_TRUE(TOP_MENU_ALLOWS_CONTROLS());
  top.allow_gameplay = true;
  top.block_player = true;
  top.ignore_controls = true;
  EXPECT_TRUE(MENUS_ALLOW_GAMEPLAY());
  EXPECT_FALSE(MENUS_ALLOW_PLAYER());
  EXPECT_FALSE(TOP_MENU_ALLOWS_CONTROLS());
}

TEST_F(MenuStackStateTest, TheMainMenuMayNotOpenOverItselfOrAMenuThatBarsIt) {
  push(2);
  push(5);
  EXPECT_TRUE(ALLOWED_TO_OPEN_MAIN_MENU());
  state_play.open_menus[0]->block_main_menu = true;  // any slot bars it, not only the top
  EXPECT_FALSE(ALLOWED_TO_OPEN_MAIN_MENU());
  state_play.open_menus[0]->block_main_menu = false;
  // Record 0 is the main menu itself and bars a second one even from below the top. The blocking
  // flag is cleared first so that the record alone decides.
  state_play.open_menus[0]->record = 0;
  EXPECT_FALSE(ALLOWED_TO_OPEN_MAIN_MENU());
}

TEST_F(MenuStackStateTest, ItemConditionsFromTagsKindMapAndPlatform) {
  SETTAG(5, -1);  // on; tag 6 stays off
  struct Case {
    const char* name;
    int32_t type, subtype, tag1, tag2;
    std::vector<int32_t> map;     // gmap
    bool margins;                 // the platform has a safe-zone margin
    std::optional<bool> fullscreen;  // the window's mode; none: it can't be read
    bool disabled, unselectable;
  };
  // Index 2 of gmap allows the map and index 3 allows saving, so {0, 0, 0, 1} disables subtype 7
  // and {0, 0, 1, 0} disables subtype 8.
  const std::vector<int32_t> all_allowed = {0, 0, 1, 1};
  // A tag of 0 sets no condition, a positive tag must be on and a negative one off, and both tags
  // must hold: with tag 5 on and tag 6 off, 5 with 6 disables the item while -6 alone doesn't. The
  // two flags are worked out separately, so a label can have both.
  const Case cases[] = {
      {"plain item", 0, 0, 0, 0, all_allowed, false, false, false, false},
      {"tag on", 2, 3, 5, 0, all_allowed, false, false, false, false},
      {"second tag off", 2, 3, 5, 6, all_allowed, false, false, true, false},
      {"negative tag of an off tag holds", 3, 1, -6, 0, all_allowed, false, false, false, false},
      {"tag 1 never holds", 4, 1, 1, 0, all_allowed, false, false, true, false},
      {"disabled label", 0, 1, 0, 0, all_allowed, false, false, true, false},
      {"unselectable label", 0, 2, 0, 0, all_allowed, false, false, false, true},
      {"unselectable label, tag off", 0, 2, 6, 0, all_allowed, false, false, true, true},
      {"map on a map that allows it", 1, 7, 0, 0, all_allowed, false, false, false, false},
      {"map forbidden by the map", 1, 7, 0, 0, {0, 0, 0, 1}, false, false, true, false},
      {"map item 12 ignores the map", 1, 12, 0, 0, {0, 0, 0, 0}, false, false, false, false},
      {"save forbidden by the map", 1, 8, 0, 0, {0, 0, 1, 0}, false, false, true, false},
      {"save item 13 ignores the map", 1, 13, 0, 0, {0, 0, 0, 0}, false, false, false, false},
      {"margins without platform support", 1, 14, 0, 0, all_allowed, false, false, true, false},
      {"margins with support", 1, 14, 0, 0, all_allowed, true, false, false, false},
      {"windowed while full screen", 1, 16, 0, 0, all_allowed, false, true, false, false},
      {"windowed while windowed", 1, 16, 0, 0, all_allowed, false, false, true, false},
      {"full screen while windowed", 1, 17, 0, 0, all_allowed, false, false, false, false},
      {"full screen while full screen", 1, 17, 0, 0, all_allowed, false, true, true, false},
      {"windowed, mode unknown", 1, 16, 0, 0, all_allowed, false, std::nullopt, true, false},
      {"full screen, mode unknown", 1, 17, 0, 0, all_allowed, false, std::nullopt, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state_game.gmap = c.map;
    margins = c.margins;
    // An unknown mode has to disable both 16 and 17. The word itself is then 0, as for a window,
    // so subtype 17 would stay enabled if the size weren't checked.
    window.structsize = c.fullscreen ? 8 : 3;
    window.fullscreen = c.fullscreen.value_or(false) ? -1 : 0;
    MenuDefItem item;
    item.type = c.type;
    item.subtype = c.subtype;
    item.tag1 = c.tag1;
    item.tag2 = c.tag2;
    item.disabled = !c.disabled;  // the old values are cleared, not kept
    item.unselectable = !c.unselectable;
    EXPECT_TRUE(UPDATE_MENU_ITEM(item)) << "both flags changed";
    EXPECT_EQ(item.disabled, c.disabled);
    EXPECT_EQ(item.unselectable, c.unselectable);
    EXPECT_FALSE(UPDATE_MENU_ITEM(item)) << "nothing changed the second time";
  }
}

TEST_F(MenuStackStateTest, AMenuWhoseItemsChangedOrThatAScriptMarkedGetsItsCursorStateAnew) {
  MenuDef& menu = push(1);
  MenuDefItem* first = APPEND_MENU_ITEM(menu, "Shop");
  APPEND_MENU_ITEM(menu, "Inn");
  MenuDef& other = push(2);
  APPEND_MENU_ITEM(other, "Rest");
  for (MenuState& s : state_play.open_menu_states) s.last = 99;  // stale: INIT_MENU_STATE would set it

  UPDATE_MENU_ITEMS();
  EXPECT_EQ(state_play.open_menu_states[0].last, 99) << "no item changed";
  EXPECT_EQ(state_play.open_menu_states[1].last, 99);

  first->tag1 = 6;  // off: the item is disabled now
  UPDATE_MENU_ITEMS();
  EXPECT_TRUE(first->disabled);
  EXPECT_EQ(state_play.open_menu_states[0].last, 1) << "re-initialised";
  EXPECT_EQ(state_play.open_menu_states[1].last, 99) << "the other menu kept its state";

  // No item changed here: the mark alone causes the new set-up, which puts last at index 0 for the
  // single item and takes the mark off.
  state_play.open_menu_states[1].need_update = -1;
  UPDATE_MENU_STATES();
  EXPECT_EQ(state_play.open_menu_states[1].last, 0);
  EXPECT_EQ(state_play.open_menu_states[1].need_update, 0);
}

TEST_F(MenuStackStateTest, CursorMemoryIsMadeAnewForTheGamesMenus) {
  // This is the highest record number, so 4 needs five entries, for records 0 to 4. The old 7 and
  // 8 aren't carried over.
  gamedata_game.gen[genHighestMenu] = 4;
  state_game.menu_cursor_memory = {7, 8};
  RESET_MENU_CURSOR_MEMORY();
  EXPECT_EQ(state_game.menu_cursor_memory, std::vector<int32_t>(5, 0));
  gamedata_game.gen[genHighestMenu] = -3;  // damaged: still one record's place
  RESET_MENU_CURSOR_MEMORY();
  EXPECT_EQ(state_game.menu_cursor_memory, std::vector<int32_t>{0});
}

}  // namespace
