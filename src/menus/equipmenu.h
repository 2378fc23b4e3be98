// The equipment screen: pick one of a party hero's five equipment slots, then
// an inventory item that fits it, with a preview of the hero's maximum stats.
// Drawn with boxes and text on the 320 x 200 view.
#pragma once

#include "gamedata/heroes.h"
#include "gamedata/item.h"
#include "menus/menusrecords.h"
#include "state/gamestate.h"
#include "ui/menus.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The inventory slots that fit one equipment slot, in inventory order.
struct EquipFitting {
  int32_t count = 0;
  std::array<int32_t, inventoryMax + 1> inv_slots{};  // -1 where there is no entry
};

struct EquipMenuState {
  int32_t mode = 0;  // 0 slot picker, 1 item list of the slot under the slot cursor
  int32_t quit = 0;
  int32_t can_switch_hero = 0;
  std::array<std::string, 7> captions;  // 0-4 the worn items, 5 remove all, 6 exit
  int32_t who = 0;                      // party slot being equipped
  int32_t slot = 0;                     // slot cursor 0-6
  MenuState item_menu;                  // the item list (last = fitting count, size 17)
  std::string default_weapon_caption;
  std::string nothing_caption;
  std::array<EquipFitting, 5> fitting;
  HeroStats stat_change{};    // candidate item's bonus minus the worn item's
  HeroStats preview_bonus{};  // the hero's total bonuses with the candidate worn
  HeroDefinition hero_def;
  std::string info;  // the bottom line

  // Kept besides the record by the screen.
  std::array<std::string, 5> slot_names;
  int32_t tog = 0;
  int32_t page = -1, holdpage = -1;
};

// Runs the screen for party slot who (which holds a hero) until the player
// leaves; can_switch_hero lets the player move to the other active heroes.
void EQUIP_MENU(int32_t who, bool can_switch_hero);
// equip_menu_open (menus/menusrecords.h): the record of the screen
// EQUIP_MENU is running, else null (for tests that open the screen through
// its callers).

// The screen a tick at a time (for EQUIP_MENU, tests and the benchmark):
// OPEN allocates the pages, reads the texts, builds the lists and copies the
// background; TICK (after SETKEYS) runs one tick's input, then draws unless
// the screen is to close, and answers true then; CLOSE frees the pages.
void EQUIP_MENU_OPEN(EquipMenuState& st, int32_t who, bool can_switch_hero);
bool EQUIP_MENU_TICK(EquipMenuState& st);
void EQUIP_MENU_CLOSE(EquipMenuState& st);
void EQUIP_MENU_DRAW(EquipMenuState& st);

// One row of the stat panel: the stat, its label with the change text
// (markup), the value shown and the value's UI colour (an index of uilook).
struct EquipStatRow {
  int32_t stat = 0;
  std::string label;
  int32_t value = 0;
  int32_t colour = 0;
  bool operator==(const EquipStatRow&) const = default;
};
// The rows of the stats not hidden for the hero, in stat order.
std::vector<EquipStatRow> equip_menu_stat_rows(const EquipMenuState& st);

// Reloads the hero definition, the captions and the five fitting lists.
void EQUIP_MENU_SETUP(EquipMenuState& st);
void EQUIP_MENU_CONTROLS_SLOT_PICKER(EquipMenuState& st);
void EQUIP_MENU_CONTROLS_EQUIP_CHANGE(EquipMenuState& st);
// stat_change and preview_bonus for the row under the item cursor.
void EQUIP_MENU_STAT_BONUS(EquipMenuState& st);
// Item id of the row under the item cursor; -1 for an empty slot.
int32_t EQUIP_MENU_AVAILABLE_ITEM_ID(const EquipMenuState& st);
std::string EQUIP_MENU_AVAILABLE_ITEM_CAPTION(const EquipMenuState& st, int32_t row);
std::string EQUIP_MENU_AVAILABLE_ITEM_INFO(const EquipMenuState& st);
std::string EQUIP_MENU_EQUIPPED_ITEM_INFO(const EquipMenuState& st);
// DOEQUIP into the cursor's slot, then back to the slot picker.
void EQUIP_MENU_DO_EQUIP(int32_t item, EquipMenuState& st);
// mode 0, then EQUIP_MENU_SETUP.
void EQUIP_MENU_BACK_TO_MENU(EquipMenuState& st);
