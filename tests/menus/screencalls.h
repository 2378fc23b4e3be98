// For the tests of the in-game screens' callers (map mode's menu items, the
// script commands): what the screens were asked, in order. The status, spells
// and minimap screens note their calls through their seams; the equipment and
// team screens run for real, and each tick notes the one open with its
// arguments until the Esc taps of close_screens() close it.
#pragma once

#include "../ui/uitest.h"
#include "input/keys.h"
#include "menus/equipmenu.h"
#include "menus/minimap.h"
#include "menus/spellsmenu.h"
#include "menus/statusscreen.h"
#include "menus/teammenu.h"

#include <string>
#include <vector>

namespace screencalls {

inline std::vector<std::string> calls;

inline std::string yes_no(bool b) { return b ? "true" : "false"; }

inline void note_open_screen(int32_t) {
  std::string now;
  if (menus_game.equip_menu_open)
    now = "equip " + std::to_string(menus_game.equip_menu_open->who) + " " +
          yes_no(menus_game.equip_menu_open->can_switch_hero != 0);
  else if (menus_game.hero_swap_menu_open)
    now = "order " + yes_no(menus_game.hero_swap_menu_open->allow_reserve != 0);
  if (!now.empty() && (calls.empty() || calls.back() != now)) calls.push_back(now);
}

inline std::vector<TwkkeysTick> close_screens() { return uitest::taps({{2, SC_ESC}, {4, SC_ESC}, {6, SC_ESC}}); }

// Empties calls and installs the seams and the per-tick note.
inline void record_screen_calls() {
  calls.clear();
  status_screen_seam = [](int32_t slot) { calls.push_back("status " + std::to_string(slot)); };
  spells_menu_seam = [](int32_t slot) { calls.push_back("spells " + std::to_string(slot)); };
  minimap_seam = [](int32_t x, int32_t y) {
    calls.push_back("minimap " + std::to_string(x) + " " + std::to_string(y));
  };
  uitest::on_tick = &note_open_screen;
}

// The seams back to the real screens.
inline void forget_screen_calls() {
  status_screen_seam = nullptr;
  spells_menu_seam = nullptr;
  minimap_seam = nullptr;
}

}  // namespace screencalls
