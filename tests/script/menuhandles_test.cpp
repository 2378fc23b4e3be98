/*
 * Opens small menus on the play state's stack and checks the handles they get and the lookups that
 * turn a handle, record number, caption or slot back into a menu or item. Menus and items are
 * numbered from separate counters, both starting at 1 in the tests that spell out the numbers. A
 * slot is a position that shifts when a lower menu closes, whereas a handle stays with its menu.
 * The finders return -1 quietly when nothing matches, while the validating calls also record a
 * level 5 report.
 */
#include "script/menuhandles.h"

#include "commandtest.h"
#include "gamedata/menudef.h"
#include "state/menustack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using scripttest::ScriptReport;

// Menus pushed on the stack and numbered as the stack opens them.
class MenuHandlesTest : public scripttest::CommandTest {
 protected:
  void TearDown() override {
    clear_menu_stack();
    CommandTest::TearDown();
  }
  // Opens menu record with these item captions on top; returns its handle.
  static int32_t open(int32_t record, const std::vector<std::string>& captions) {
    auto menu = std::make_unique<MenuDef>();
    menu->record = record;
    // Items must be in place before the handles are assigned, so that they are numbered in caption
    // order.
    for (const std::string& caption : captions) APPEND_MENU_ITEM(*menu, caption);
    state_play.open_menus.push_back(std::move(menu));
    // The menus and their states are parallel vectors: slot n in one belongs to slot n in the
    // other, so both grow and shrink together.
    state_play.open_menu_states.emplace_back();
    state_play.top_menu = static_cast<int32_t>(state_play.open_menus.size()) - 1;
    return ASSIGN_MENU_HANDLES(*state_play.open_menus.back());
  }
  static void close(int32_t slot) {
    // Erasing moves every higher menu down one slot. The slot must exist, and closing the last
    // menu leaves top_menu at -1.
    state_play.open_menus.erase(state_play.open_menus.begin() + slot);
    state_play.open_menu_states.erase(state_play.open_menu_states.begin() + slot);
    state_play.top_menu = static_cast<int32_t>(state_play.open_menus.size()) - 1;
  }
  static std::vector<int32_t> item_handles(int32_t slot) {
    std::vector<int32_t> out;
    for (const MenuDefItem* item : state_play.open_menus[slot]->items) out.push_back(item->handle);
    return out;
  }
};

TEST_F(MenuHandlesTest, HandlesCountUpForTheRunAndAreNeverGivenAgain) {
  EXPECT_EQ(open(0, {"Items", "Status", "Quit"}), 1);
  EXPECT_EQ(item_handles(0), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(open(4, {"A", "B"}), 2);
  EXPECT_EQ(item_handles(1), (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(ASSIGN_MENU_ITEM_HANDLE(*APPEND_MENU_ITEM(*state_play.open_menus[1], "C")), 6);

  // Menu 2 drops to slot 0, so the reopened menu lands in slot 1 and its items continue at 7 after
  // the appended 6.
  close(0);
  EXPECT_EQ(open(0, {"Items", "Status", "Quit"}), 3);  // the same menu opened again
  EXPECT_EQ(item_handles(1), (std::vector<int32_t>{7, 8, 9}));
  // Starting from -2, which no lookup here yields, shows that the failed call itself wrote the -1.
  int32_t slot = -2;
  EXPECT_FALSE(VALID_MENU_HANDLE(1, slot));
  EXPECT_EQ(slot, -1);
  EXPECT_EQ(report(), (ScriptReport{5, "testcmd: Invalid menu handle 1"}));
  EXPECT_TRUE(VALID_MENU_HANDLE(3, slot));
  EXPECT_EQ(slot, 1);
  int32_t item_slot = -2;
  // Item 2 belonged to the closed menu. The slot still holds 1 from the successful call above, so
  // both outputs must be reset.
  EXPECT_FALSE(VALID_MENU_ITEM_HANDLE(2, slot, item_slot));
  EXPECT_EQ(slot, -1);
  EXPECT_EQ(item_slot, -1);
  EXPECT_EQ(report(), (ScriptReport{5, "testcmd: invalid menu item handle 2"}));
}

TEST_F(MenuHandlesTest, TwoCopiesAreFoundByNumberTopFirstAndByHandleEach) {
  const int32_t lower = open(3, {"x"});
  open(5, {"y"});
  const int32_t upper = open(3, {"x"});
  // The stack holds records 3, 5, 3 from the bottom up, so searching from the top finds slot 2
  // before slot 0.
  EXPECT_EQ(FIND_MENU_ID(3), 2);
  EXPECT_EQ(FIND_MENU_ID(5), 1);
  EXPECT_EQ(FIND_MENU_ID(4), -1);
  EXPECT_EQ(FIND_MENU_HANDLE(lower), 0);
  EXPECT_EQ(FIND_MENU_HANDLE(upper), 2);
  EXPECT_EQ(FIND_MENU_HANDLE(0), -1);
  EXPECT_EQ(report(), (ScriptReport{0, ""}));  // the finders never report
  clear_menu_stack();
  EXPECT_EQ(FIND_MENU_HANDLE(lower), -1);
  EXPECT_EQ(FIND_MENU_ID(3), -1);
}

TEST_F(MenuHandlesTest, ItemsAreFoundByHandleCaptionAndSlot) {
  open(0, {"Apple"});
  open(1, {"Apple", "Pear", "Pear", "Plum"});
  MenuDef& menu = *state_play.open_menus[1];
  menu.items[1]->disabled = true;  // the first "Pear" is hidden
  menu.items[1]->hide_when_disabled = true;
  const struct {
    int32_t first;
    const char* caption;
    bool visible_only;
    int32_t slot;
  } by_caption[] = {
      {0, "Apple", false, 0}, {0, "Pear", false, 1}, {0, "Pear", true, 2}, {2, "Pear", false, 2},
      {3, "Pear", false, -1}, {4, "Plum", false, -1}, {9, "Plum", false, -1}, {0, "pear", false, -1},
  };
  // The search starts at slot first and doesn't wrap: "Pear" from 2 finds slot 2, from 3 nothing.
  // A start past the end finds nothing, and case matters.
  for (const auto& c : by_caption) {
    SCOPED_TRACE(std::string(c.caption) + " from " + std::to_string(c.first) + (c.visible_only ? " visible" : ""));
    EXPECT_EQ(FIND_MENU_ITEM_SLOT_BY_STRING(1, c.caption, c.first, c.visible_only), c.slot);
  }
  EXPECT_EQ(FIND_MENU_ITEM_SLOT_BY_STRING(2, "Apple", 0, false), -1);  // no such stack slot

  const struct {
    int32_t stack_slot, item_slot;
    bool visible_only;
    int32_t handle;
  } by_slot[] = {
      {1, 0, false, 2}, {1, 3, false, 5}, {1, 1, false, 3}, {1, 1, true, 0},
      {1, 4, false, 0}, {-1, 0, false, 0}, {2, 0, false, 0}, {0, -1, false, 0},
  };
  // Handle 0 means no item. The lower menu's "Apple" took handle 1, so slots 0 to 3 of the upper
  // menu hold 2 to 5.
  for (const auto& c : by_slot) {
    SCOPED_TRACE(std::to_string(c.stack_slot) + "/" + std::to_string(c.item_slot));
    EXPECT_EQ(MENU_ITEM_HANDLE_BY_SLOT(c.stack_slot, c.item_slot, c.visible_only), c.handle);
  }

  int32_t stack_slot = -2;
  // Handle 4 is the second "Pear": its item slot 2 is returned and its stack slot 1 written out.
  EXPECT_EQ(FIND_MENU_ITEM_HANDLE(4, stack_slot), 2);
  EXPECT_EQ(stack_slot, 1);
  EXPECT_EQ(FIND_MENU_ITEM_HANDLE(0, stack_slot), -1);
  EXPECT_EQ(stack_slot, -1);
  int32_t item_slot = -2;
  MenuDefItem* item = nullptr;
  EXPECT_TRUE(VALID_MENU_ITEM_HANDLE_PTR(5, item, stack_slot, item_slot));
  EXPECT_EQ(item, menu.items[3]);
  EXPECT_EQ(item_slot, 3);
  EXPECT_FALSE(VALID_MENU_ITEM_HANDLE_PTR(99, item, stack_slot, item_slot));
  EXPECT_EQ(item, nullptr);
  EXPECT_EQ(report(), (ScriptReport{5, "testcmd: invalid menu item handle 99"}));
}

}  // namespace
