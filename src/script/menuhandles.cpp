/*
 * Numbers open menus and their items from two run-wide counters and finds them again by scanning
 * the open menu stack. Nothing maps a handle to its slot, so each look-up walks the stack and a
 * handle stops resolving once its menu or item is gone. The slot checks sit in one helper that the
 * look-ups share, and the validators wrap the silent look-ups with a script error.
 */
#include "script/menuhandles.h"

#include "gamedata/menudef.h"
#include "script/scriptcommands.h"
#include "script/scripterr.h"
#include "state/menustack.h"
#include "ui/gamemenus.h"

#include <string>

namespace {

// The open menu in a stack slot, or null outside 0..top_menu.
MenuDef* menu_at(int32_t stack_slot) {
  // Checked against both top_menu and the vector's size, so a slot is indexed only when it is open
  // and really there.
  if (stack_slot < 0 || stack_slot > state_play.top_menu || stack_slot >= static_cast<int32_t>(state_play.open_menus.size()))
    return nullptr;
  return state_play.open_menus[stack_slot].get();
}

int32_t item_count(const MenuDef& menu) { return static_cast<int32_t>(menu.items.size()); }

}  // namespace

int32_t ASSIGN_MENU_HANDLES(MenuDef& menu) {
  // Incremented before use: a counter at 4 gives handle 5, and 0 is never given out, which lets it
  // mean "none".
  menu.handle = ++script_run.last_menu_handle;
  for (MenuDefItem* item : menu.items) ASSIGN_MENU_ITEM_HANDLE(*item);
  return menu.handle;
}

int32_t ASSIGN_MENU_ITEM_HANDLE(MenuDefItem& item) {
  item.handle = ++script_run.last_menu_item_handle;
  return item.handle;
}

int32_t FIND_MENU_HANDLE(int32_t handle) {
  if (handle < 1) return -1;  // 0: no menu; a menu not yet numbered is never found
  for (int32_t slot = 0; slot <= state_play.top_menu; ++slot) {
    const MenuDef* menu = menu_at(slot);
    if (menu && menu->handle == handle) return slot;
  }
  return -1;
}

int32_t FIND_MENU_ID(int32_t record) {
  // Searched from the top down, so with the same record open in slots 0 and 2 the answer is 2.
  for (int32_t slot = state_play.top_menu; slot >= 0; --slot) {
    const MenuDef* menu = menu_at(slot);
    if (menu && menu->record == record) return slot;
  }
  return -1;
}

int32_t FIND_MENU_ITEM_HANDLE(int32_t handle, int32_t& stack_slot) {
  // Set before any early return, so a failed search never leaves the caller's old slot in place.
  stack_slot = -1;
  if (handle < 1) return -1;
  for (int32_t slot = 0; slot <= state_play.top_menu; ++slot) {
    const MenuDef* menu = menu_at(slot);
    if (!menu) continue;
    for (int32_t i = 0; i < item_count(*menu); ++i) {
      if (menu->items[i]->handle != handle) continue;
      stack_slot = slot;
      return i;
    }
  }
  return -1;
}

int32_t FIND_MENU_ITEM_SLOT_BY_STRING(int32_t stack_slot, const std::string& caption, int32_t first_slot,
                                      bool visible_only) {
  const MenuDef* menu = menu_at(stack_slot);
  if (!menu) return -1;
  // A negative first_slot starts at 0; one past the last item skips the loop and gives -1.
  for (int32_t i = first_slot < 0 ? 0 : first_slot; i < item_count(*menu); ++i) {
    const MenuDefItem& item = *menu->items[i];
    if (visible_only && !VISIBLE(item)) continue;
    if (GET_MENU_ITEM_CAPTION(item, *menu) == caption) return i;
  }
  return -1;
}

int32_t MENU_ITEM_HANDLE_BY_SLOT(int32_t stack_slot, int32_t item_slot, bool visible_only) {
  const MenuDef* menu = menu_at(stack_slot);
  if (!menu || item_slot < 0 || item_slot >= item_count(*menu)) return 0;
  const MenuDefItem& item = *menu->items[item_slot];
  if (visible_only && !VISIBLE(item)) return 0;
  return item.handle;
}

bool VALID_MENU_HANDLE(int32_t handle, int32_t& stack_slot) {
  stack_slot = FIND_MENU_HANDLE(handle);
  if (stack_slot != -1) return true;
  SCRIPTERR(CURRENT_COMMAND_NAME() + ": Invalid menu handle " + std::to_string(handle), 5);
  return false;
}

bool VALID_MENU_ITEM_HANDLE(int32_t handle, int32_t& stack_slot, int32_t& item_slot) {
  item_slot = FIND_MENU_ITEM_HANDLE(handle, stack_slot);
  if (item_slot != -1) return true;
  SCRIPTERR(CURRENT_COMMAND_NAME() + ": invalid menu item handle " + std::to_string(handle), 5);
  return false;
}

bool VALID_MENU_ITEM_HANDLE_PTR(int32_t handle, MenuDefItem*& item, int32_t& stack_slot, int32_t& item_slot) {
  item = nullptr;
  if (!VALID_MENU_ITEM_HANDLE(handle, stack_slot, item_slot)) return false;
  // Indexed without checks because the look-up has just found both slots. The pointer is the one
  // the menu itself holds, not a copy, so writes through it change the open menu.
  item = state_play.open_menus[stack_slot]->items[item_slot];
  return true;
}

