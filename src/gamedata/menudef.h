// Game-defined menus: the MenuDef and MenuDefItem records, the fixed-record
// lumps "menus.bin" (one record a menu) and "menuitem.bin" (one record an
// item, naming its menu), and the upkeep of a menu's item list.
#pragma once

#include "gamedata/menuitem.h"
#include "util/lists.h"
#include "util/util.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The pair of lumps menus are read from and written to.
struct MenuSet {
  std::string menu_file;  // menus.bin
  std::string item_file;  // menuitem.bin
  bool operator==(const MenuSet&) const = default;
};
// game_menu_set (in the folder's records): workingdir's menus.bin and
// menuitem.bin (no archive-name prefix), set by INIT_GAME_MENU_SET.
MenuSet game_menu_paths();
void INIT_GAME_MENU_SET();

// Starts with the row that the menu code draws; text is refreshed from
// caption before each draw.
struct MenuDefItem : BasicMenuItem {
  int32_t handle = 0;        // while its menu is open; 0 none
  std::string caption;       // "" = made from the type
  DListLink link = {nullptr, nullptr};  // item_list links; copies start unlinked
  // What the item does
  int32_t type = 0;          // 0 label, 1 special screen, 2 menu, 3 text box, 4 script
  int32_t subtype = 0;       // label: 0 plain, 1 disabled, 2 unselectable; else the code/record/id
  int32_t tag1 = 0;          // enable tags: n on, -n off, 0 always
  int32_t tag2 = 0;
  int32_t set_tag = 0;       // n set, -n cleared; -1..1 nothing
  int32_t toggle_tag = 0;    // flipped; below 2 nothing
  std::array<int32_t, 3> extra = {0, 0, 0};  // the script's arguments
  // Item flag bits 0-2
  bool hide_when_disabled = false;
  int32_t always_visible = 0;  // -1: shown even when hidden by the rule above
  bool close_menu_on_use = false;
  bool skip_close_script = false;
  int32_t data = 0;          // attached by the code that built the item

  MenuDefItem() = default;
  MenuDefItem(const MenuDefItem& other);
  MenuDefItem& operator=(const MenuDefItem& other);
};

// A menu owns its items: item_list holds them in stored order, items (same
// pointers) in display order, visible ones first. Record -1 is a menu built
// in memory.
struct MenuDef {
  int32_t record = -1;
  int32_t handle = 0;
  std::string name;
  int32_t box_style = 0;
  int32_t text_color = 0;           // colour code; 0 UI "Menu item"
  int32_t disabled_text_color = 0;  // colour code; 0 UI "Disabled menu item"
  int32_t max_rows = 0;             // 0 or less: no limit
  bool edit_mode = false;           // captions carry editing annotations
  std::vector<MenuDefItem*> items;  // display order; empty when no items
  DList item_list;
  // Flag bits 0-10 of menus.bin
  bool fuzzy_box = false;
  bool hide_scrollbar = false;
  bool allow_gameplay = false;
  bool block_player = false;
  bool hide_box = false;
  bool cannot_close = false;
  bool ignore_controls = false;
  bool block_main_menu = false;
  bool advance_text_box_on_close = false;
  bool highlight_cursor_row = false;
  bool remember_cursor = false;
  // Placement: anchors and alignments 0 left/top, 1 centre, 2 right/bottom
  RectType rect = {0, 0, 0, 0};     // recomputed on every draw
  XYPair offset = {0, 0};
  int32_t anchor_horiz = 1;
  int32_t anchor_vert = 1;
  int32_t align_horiz = 1;          // no lump field: game menus use the page centre
  int32_t align_vert = 1;
  int32_t text_align = 1;
  bool with_markup = false;
  int32_t min_chars = 0;            // least width in 8-pixel characters
  int32_t max_chars = 0;            // caption cut; 0 none
  int32_t border = 0;               // pixels beyond the 8-pixel margin
  int32_t item_spacing = 0;         // pixels between 10-pixel rows
  int32_t on_close_script = 0;
  int32_t esc_menu = 0;             // record + 1; 0 none
  int32_t draw_count = 0;           // draws since the load

  MenuDef();
  ~MenuDef();
  MenuDef(const MenuDef&) = delete;
  MenuDef& operator=(const MenuDef&) = delete;
};

// The item's list successor, or null.
MenuDefItem* next_menu_item(const MenuDef& menu, const MenuDefItem* item);
// Item count of item_list.
int32_t menu_item_count(const MenuDef& menu);

// ---- Lumps ------------------------------------------------------------------------
// Record sizes come from the game's size table; fields a shorter record lacks
// read as 0, bytes past the fields of a longer one are kept on save.

// A record outside 0..gen[genHighestMenu] leaves a fresh default menu.
void LOADMENUDATA(const MenuSet& set, MenuDef& menu, int32_t record, bool ignore_items = false);
void LOADMENUITEMS(const MenuSet& set, MenuDef& menu, int32_t record);
// Writes the menu and its items; gen[genHighestMenu] is the caller's to keep.
// Item records of the menu are freed and refilled, free records first.
void SAVEMENUDATA(const MenuSet& set, const MenuDef& menu, int32_t record);
void SAVEMENUITEMS(const MenuSet& set, const MenuDef& menu, int32_t record);

// Word 0 of bits to the eleven menu flags and back (bit n = flag n).
void MENUBITSFROMARRAY(MenuDef& menu, const std::vector<int32_t>& bits);
void MENUBITSTOARRAY(const MenuDef& menu, std::vector<int32_t>& bits);
void MENUITEMBITSFROMARRAY(MenuDefItem& item, const std::vector<int32_t>& bits);
void MENUITEMBITSTOARRAY(const MenuDefItem& item, std::vector<int32_t>& bits);

// ---- The item list ----------------------------------------------------------------

// Not disabled, or not hide_when_disabled, or always_visible -1.
bool VISIBLE(const MenuDefItem& item);
int32_t COUNT_VISIBLE_MENU_ITEMS(const MenuDef& menu);
void SORTMENUITEMS(MenuDef& menu);
// Exchanges the list places of the items at those slots of items (the menus
// may differ; each item then belongs to the other menu).
void SWAP_MENU_ITEMS(MenuDef& menu1, int32_t slot1, MenuDef& menu2, int32_t slot2);
void REMOVE_MENU_ITEM(MenuDef& menu, MenuDefItem* item);
void REMOVE_MENU_ITEM(MenuDef& menu, int32_t slot);
void DELETEMENUITEMS(MenuDef& menu);
// A fresh default record.
void CLEARMENUDATA(MenuDef& menu);
// Links a new default item at the end of item_list, without sorting.
MenuDefItem* link_new_menu_item(MenuDef& menu);
// A new item at the end of item_list and after the last visible one in items.
MenuDefItem* APPEND_MENU_ITEM(MenuDef& menu, const std::string& caption, int32_t type = 0, int32_t subtype = 0,
                              int32_t data = 0);

// ---- Built-in menus -------------------------------------------------------------------

// Appends a special-screen item (type 1) of that code.
MenuDefItem* ADD_ITEM_TO_(MenuDef& menu, int32_t code, bool hide_when_disabled);
// The engine's main menu; separate_volume_items gives music and sound-effect
// volume items (games with sound effects), else one "Volume" item.
void CREATE_DEFAULT_MENU(MenuDef& menu, bool separate_volume_items);

#include "gamedata/gamedatarecords.h"
