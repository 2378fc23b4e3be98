// Opening, closing and reordering the in-game menus of state/menustack.h,
// the top menu's input each tick, the player's main-menu request, and
// drawing the open menus.
#pragma once

#include "gamedata/menudef.h"
#include "ui/menus.h"

#include <cstdint>

// Opens menu record (-1: an empty menu filled in memory) on top and returns
// its script handle. Without allow_duplicate an open copy is brought to the
// top instead and its handle returned.
int32_t ADD_MENU(int32_t record, bool allow_duplicate = false);
// Closes the menu in slot; run_on_close triggers its on-close script.
void REMOVE_MENU(int32_t slot, bool run_on_close = true);
// Moves the menu in slot to the top, the ones above it down one each.
void BRING_MENU_FORWARD(int32_t slot);
// Closes every open menu, top first, without on-close scripts.
void CLOSE_ALL_MENUS();

// One tick of player input for the top menu.
void PLAYER_MENU_KEYS();
// The player closes the top menu this tick (never one that cannot_close).
bool PLAYER_MENU_SHOULD_CLOSE();
// The standard navigation with the up and down controls; true when the
// cursor moved.
bool GAME_USEMENU(MenuState& state, const MenuDef& menu);
// The menu control newly pressed, or a right release with
// "/mouse/menu_right_click" on.
bool USER_TRIGGERED_MAIN_MENU();

// UPDATE_MENU_STATES, then every open menu drawn, bottom to top.
void DRAW_GAME_MENUS(int32_t page);
