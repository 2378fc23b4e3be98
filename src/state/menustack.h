// The in-game menu stack's data: the open game menus with their cursor
// states, the cursor each menu record had when last closed, the questions
// the main loop and the on-screen gamepad ask of the stack, and the
// re-evaluation of item conditions after tags or the map change.
// Opening, closing and the top menu's input are map/menustack.h's.
#pragma once

#include "gamedata/menudef.h"
#include "state/staterecords.h"
#include "ui/menus.h"

// The stack is fields of state_game (state/staterecords.h): `open_menus`,
// slots 0..top_menu, bottom to top, slot top_menu the active menu (a
// MenuDef's items point into its own list, so slots hold owning pointers and
// reordering swaps the pointers); `open_menu_states`, one per slot, active -1
// for the top slot only; `top_menu`, the highest used slot, -1 when no menu
// is open (both arrays empty); `menu_cursor_memory`, by menu record
// 0..gen(genHighestMenu), the list position of the cursor's item when that
// menu was last closed.

// Made anew, all zero, when play begins.
void RESET_MENU_CURSOR_MEMORY();

// No menu open, or the top menu lets the game run.
bool MENUS_ALLOW_GAMEPLAY();
// No menu open, or the top menu doesn't block the player.
bool MENUS_ALLOW_PLAYER();
// A menu is open and the top one takes input.
bool TOP_MENU_ALLOWS_CONTROLS();
// Menu record 0 isn't open and no open menu blocks the main menu.
bool ALLOWED_TO_OPEN_MAIN_MENU();

// Re-evaluates disabled and unselectable from the item's tags, kind and the
// current map and platform; true when either changed.
bool UPDATE_MENU_ITEM(MenuDefItem& item);
// Every item of every open menu; a menu whose items changed gets its state
// re-initialised. Then UPDATE_MENU_STATES.
void UPDATE_MENU_ITEMS();
// Re-initialises the states whose need_update a script set, clearing it.
void UPDATE_MENU_STATES();

// Empties the stack (no on-close scripts, nothing remembered).
void clear_menu_stack();
