// MODULARMENU: the modal loop of engine screens that are one list of rows. A
// subclass fills the rows in UPDATE and handles the cursor row in EACH_TICK;
// RUN does navigation, type-to-select, help, cancel and drawing, either
// full-screen or as a centred box over a frozen copy of the screen.
#pragma once

#include "ui/menus.h"

#include <cstdint>
#include <string>
#include <vector>

class MODULARMENU {
 public:
  MODULARMENU() = default;
  MODULARMENU(const MODULARMENU&) = default;
  MODULARMENU& operator=(const MODULARMENU&) = default;
  virtual ~MODULARMENU() = default;

  virtual void ADD_ITEM(int32_t itemtype, int32_t itemid, const std::string& caption, bool is_selectable = true,
                        bool is_shaded = false);
  virtual void UPDATE() {}
  // True leaves the menu.
  virtual bool EACH_TICK() { return false; }
  // Asked on the cancel key; true leaves.
  virtual bool TRY_EXIT() { return true; }
  virtual void DRAW_UNDERLAYS() {}
  virtual void DRAW();

  void RUN();
  // Rebuilds the rows: CLEAR_MENU, UPDATE, the state set up again (pt and top
  // kept and corrected), the cursor moved up off an unselectable row.
  void UPDATE_WRAPPER();
  void CLEAR_MENU();
  void ADD_SPACER();
  void HEADER(const std::string& text);

  bool running = false;
  // The rows, index 0 upward; ADD_ITEM keeps the five the same length.
  std::vector<std::string> menu;
  std::vector<bool> selectable;
  std::vector<bool> shaded;  // drawn in the disabled colour
  std::vector<int32_t> itemtypes;
  std::vector<int32_t> itemids;
  std::string tooltip;  // bottom-left of the page
  std::string title;
  MenuState state;
  SelectTypeState selectst;
  bool typing_idle = false;  // no type-to-select query pending (set before EACH_TICK)
  bool skip_typing = false;  // set in EACH_TICK: this tick's typing selects nothing
  MenuOptions menuopts;
  bool floating = false;        // a centred box over the frozen screen
  bool use_selectable = false;  // some row is unselectable
  bool state_changed = false;   // this tick's navigation moved the cursor or top
  std::string helpkey;          // F1's help topic; empty: none
  int32_t holdpage = 0;         // page holding the frozen screen while floating; 0 none
};
