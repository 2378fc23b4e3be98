// The team order menu: reorder the active party and, when allowed, exchange
// heroes with the unlocked reserve. Two picks one after the other are
// swapped through DOSWAP. Drawn in page coordinates over a frozen screen.
#pragma once

#include "menus/menusrecords.h"
#include "ui/menus.h"

#include <array>
#include <cstdint>
#include <string>

struct HeroSwapState {
  MenuState party_menu;  // pt: the highlighted active slot 0-3; tog blinks; need_update: rebuild info
  MenuState list_menu;   // pt: list row, -1 while on the top row; top, last, size; spacing 10
  std::string info;      // the name shown above the box
  int32_t first_choice = -1;  // -1 none, 0-3 an active slot, 4 + n row n of the list
  int32_t widest = 0;         // widest caption in characters
  int32_t rows_shown = 0;     // min(8, rows)
  std::array<int32_t, 41> list_slot{};  // party slot of each list row
  std::array<std::string, 41> list_caption;
  int32_t remove_row = -1;  // the REMOVE row's list row; -1 when left out
  int32_t allow_reserve = 0;
  int32_t page = -1, holdpage = -1;
  int32_t use_pressed = 0;
  int32_t quit = 0;
};

// Runs the menu until closed, then PARTY_CHANGE_UPDATES. Without
// allow_reserve only the active slots can be reordered.
void HERO_SWAP_MENU(bool allow_reserve);
// hero_swap_menu_open (menus/menusrecords.h): the record of the menu
// HERO_SWAP_MENU is running, else null (for tests that open the menu through
// its callers).

// The menu a tick at a time (for HERO_SWAP_MENU and tests): OPEN copies the
// background and builds the list; TICK (after SETKEYS) runs one tick's
// input and draws unless the menu is to close, and answers true then; CLOSE
// frees the background page and runs PARTY_CHANGE_UPDATES.
void HERO_SWAP_MENU_OPEN(HeroSwapState& st, bool allow_reserve);
bool HERO_SWAP_MENU_TICK(HeroSwapState& st);
void HERO_SWAP_MENU_CLOSE(HeroSwapState& st);

// Rows: the unlocked reserve heroes in slot order, then the REMOVE row for
// the lowest empty reserve slot (left out when no reserve slot is empty).
void HERO_SWAP_MENU_INIT(HeroSwapState& st);
void HERO_SWAP_MENU_DISPLAY(HeroSwapState& st);
void HERO_SWAP_MENU_MOUSE_CONTROL(HeroSwapState& st);
