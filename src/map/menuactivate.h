// What a chosen item of an open game menu does: a built-in screen, another
// menu, a text box or a script; then its tag changes and the menu's closing.
#pragma once

#include "gamedata/menudef.h"

#include <cstdint>

// item is a copy when the caller's menu may close; slot is its menu's stack
// slot. Returns whether the item is activatable.
bool ACTIVATE_MENU_ITEM(const MenuDefItem& item, int32_t slot);
