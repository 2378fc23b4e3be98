// Game-defined menus on screen: item captions and the special-screen codes,
// word-offset access for scripts, the default main and volume menus, hero
// battle-menu entries, and the placement and drawing of a MenuDef.
#pragma once

#include "gamedata/menudef.h"
#include "ui/menus.h"

#include <cstdint>
#include <string>

namespace RELOAD {
struct Node;
}

// Links to the script layer and the game shell; defaults in brackets.
struct GameMenuHooks {
  std::string (*EMBEDTEXT)(const std::string& text);  // expands embed codes [as it stands]
};
extern GameMenuHooks game_menu_hooks;
extern const GameMenuHooks default_game_menu_hooks;

// ---- Captions -----------------------------------------------------------------------

std::string GET_MENU_ITEM_CAPTION(const MenuDefItem& item, const MenuDef& menu);
// "" for an unknown code.
std::string GET_SPECIAL_MENU_CAPTION(int32_t code);
std::string GET_MENU_ITEM_EDITING_ANNOTATION(const MenuDefItem& item);
// Cached by record until the game's data cache key changes; an empty name
// is read again every time.
std::string GETMENUNAME(int32_t record);

// ---- Script access by word offset --------------------------------------------------
// An offset outside the tables is reported at error level 5; reads give 0.

int32_t READ_MENU_INT(const MenuDef& menu, int32_t offset);
void WRITE_MENU_INT(MenuDef& menu, int32_t offset, int32_t value);
int32_t READ_MENU_ITEM_INT(const MenuDefItem& item, int32_t offset);
void WRITE_MENU_ITEM_INT(MenuDefItem& item, int32_t offset, int32_t value);

// ---- Built-in menus -------------------------------------------------------------------

// CREATE_DEFAULT_MENU and ADD_ITEM_TO_ are gamedata/menudef.h's (the upgrade
// writes the default menu).
void CREATE_VOLUME_MENU(MenuDef& menu);

// ---- Placement and drawing --------------------------------------------------------------
// Rows are 10 pixels high plus item_spacing; text sits border + 8 pixels in.

void POSITION_MENU(MenuDef& menu, int32_t page);
XYPair POSITION_MENU_ITEM(const MenuDef& menu, const std::string& text, int32_t row);
// Refreshes captions, places the menu and draws it; records the rows in state.
void DRAW_MENU(MenuDef& menu, MenuState& state, int32_t page);
// False for labels of subtype 1 and 2 and the specials 14, 18 and 19.
bool MENU_ITEM_IS_ACTIVATABLE(const MenuDefItem& item);

// The hook table back to its defaults (the name cache is ui/uirecords.h's).
void reset_game_menus_state();
