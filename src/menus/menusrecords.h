// The in-game menus' state: what one game's menus hold (MenusGame,
// menus_game) and what lasts the run (MenusRun, menus_run). The test seams
// (`*_seam`) stay with their screens.
#pragma once

#include <cstdint>
#include <set>
#include <utility>

struct EquipMenuState;
struct HeroSwapState;

struct MenusGame {
  // (shop, index) pairs without a counter, logged once; capped so crafted data
  // can't grow it without end (past the cap nothing more is logged).
  std::set<std::pair<int32_t, int32_t>> logged_bad_stock;
  const EquipMenuState* equip_menu_open = nullptr;         // the record of the running EQUIP_MENU, else null
  const HeroSwapState* hero_swap_menu_open = nullptr;      // the record of the running HERO_SWAP_MENU, else null
  bool operator==(const MenusGame&) const = default;
};
extern MenusGame menus_game;

struct MenusRun {
  int32_t oob_remembered_target = 0;   // the attack picker's target, kept between calls
  bool oob_remembered_spread = false;  // the attack picker's spread flag, kept between calls
  bool operator==(const MenusRun&) const = default;
};
extern MenusRun menus_run;

// A fresh record.
void reset_menus_game();
// A fresh record, and every screen's test seam back to its default.
void reset_menus_run();
