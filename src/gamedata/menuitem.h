// The row record of plain menus, which game-defined menu items extend.
#pragma once

#include <cstdint>
#include <string>

// One row of a plain menu.
struct BasicMenuItem {
  std::string text;          // drawn with markup
  int32_t col = 0;           // colour code; 0: the options' normal_col
  int32_t disabled_col = 0;  // colour code when disabled; 0: the options' disabled_col
  int32_t bgcol = 0;         // master-palette bar behind the row; 0: none
  bool unselectable = false;
  bool disabled = false;
};
