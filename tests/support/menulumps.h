// Fixture makers for the game-defined menu lumps "menus.bin" and "menuitem.bin",
// written by SAVEMENUDATA.
#pragma once

#include "gamedata/menudef.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct MenuLumps {
  std::string menus;  // menus.bin
  std::string items;  // menuitem.bin
};

// Fills a fresh menu; the items are appended with APPEND_MENU_ITEM or
// link_new_menu_item.
using MenuFill = std::function<void(MenuDef&)>;

// Menu k of the lumps is fills[k], saved as record k at the given record sizes.
MenuLumps menu_lumps(const std::vector<MenuFill>& fills, int32_t menu_size = 56, int32_t item_size = 68);
