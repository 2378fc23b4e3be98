// Script handles of open in-game menus and their items: numbers unique for the
// whole run (never reused, never reset by a new game or a load), and the
// look-ups that turn them back into menu stack slots and item slots.
#pragma once

#include <cstdint>
#include <string>

struct MenuDef;
struct MenuDefItem;

// The last handles given out (script_run.last_menu_handle,
// script_run.last_menu_item_handle in script/scriptrecords.h) are 0 at program
// start (the first handle is 1); menus and items are counted apart.

// Gives the menu just put on top of the stack a new handle and each of its
// items one, in item order; returns the menu's.
int32_t ASSIGN_MENU_HANDLES(MenuDef& menu);
// A new handle for an item added to an open menu.
int32_t ASSIGN_MENU_ITEM_HANDLE(MenuDefItem& item);

// ---- Look-ups: silent; -1 (or 0 for a handle) when there is none ------------------
// The stack slot of the menu with this handle, searched from the bottom.
int32_t FIND_MENU_HANDLE(int32_t handle);
// The slot of the topmost open copy of menu record `record`.
int32_t FIND_MENU_ID(int32_t record);
// The item slot of the item with this handle; stack_slot gets its menu's slot
// (-1 with the result when none has it).
int32_t FIND_MENU_ITEM_HANDLE(int32_t handle, int32_t& stack_slot);
// The first item slot from first_slot on whose displayed caption equals
// caption (exact, case-sensitive); visible_only passes over hidden items.
int32_t FIND_MENU_ITEM_SLOT_BY_STRING(int32_t stack_slot, const std::string& caption, int32_t first_slot,
                                      bool visible_only);
// The handle of the item in that slot; 0 for slots outside the stack or the
// menu, or (visible_only) for a hidden item.
int32_t MENU_ITEM_HANDLE_BY_SLOT(int32_t stack_slot, int32_t item_slot, bool visible_only);

// ---- Validators: report at level 5 and answer false ---------------------------------
// "<command>: Invalid menu handle N".
bool VALID_MENU_HANDLE(int32_t handle, int32_t& stack_slot);
// "<command>: invalid menu item handle N".
bool VALID_MENU_ITEM_HANDLE(int32_t handle, int32_t& stack_slot, int32_t& item_slot);
// As VALID_MENU_ITEM_HANDLE; item gets the item record (null on failure).
bool VALID_MENU_ITEM_HANDLE_PTR(int32_t handle, MenuDefItem*& item, int32_t& stack_slot, int32_t& item_slot);

#include "script/scriptrecords.h"  // script_run.last_menu_handle, script_run.last_menu_item_handle
