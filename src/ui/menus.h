// List menus: the cursor and scroll record every menu keeps (MenuState), the
// display options of plain menus, keyboard and mouse navigation, the plain
// vertical menu with its rows and scrollbars, and type-to-select.
#pragma once

#include "gamedata/menuitem.h"
#include "util/util.h"

#include <cstdint>
#include <string>
#include <vector>

struct Slice;
struct MenuDef;
struct MenuDefItem;

// ---- State ------------------------------------------------------------------------------

// Booleans are stored as 0 and -1.
struct MenuState {
  int32_t active = -1;       // has the input focus: flashes, cursor colours, hover tint
  int32_t pt = 0;            // cursor; first - 1 when empty or nothing selectable
  int32_t hover = 0;         // item under the mouse; first - 1 when none
  int32_t top = 0;           // first item shown
  int32_t first = 0;
  int32_t last = 0;          // last < first: empty
  int32_t size = 0;          // rows shown minus 1
  int32_t need_update = 0;   // the owner must rebuild the items
  int32_t tog = 0;           // flash phase 0/1, flipped by each active draw
  int32_t autosize = 0;      // size follows the page height
  int32_t autosize_ignore_pixels = 0;
  int32_t autosize_ignore_lines = 0;  // each counted as max(spacing, 10) pixels
  int32_t has_been_drawn = 0;         // rect and spacing describe the last draw
  RectType rect = {0, 0, 0, 0};       // the rows as last drawn
  int32_t spacing = 0;                // pixels from row to row
  int32_t select_by_mouse_release = 0;
  int32_t drag_start_top = 0;  // top when the drag began; first - 1 when none
  bool operator==(const MenuState&) const = default;
};

struct MenuOptions {
  int32_t edged = 0;         // font 1 and rows 9 pixels apart instead of 8
  int32_t highlight = 0;     // bar behind the cursor row
  int32_t bgfill = 0;        // translucent bar behind the other rows
  int32_t normal_col = 0;    // colour code; 0: -2 "Menu item"
  int32_t disabled_col = 0;  // colour code; 0: -3 "Disabled menu item"
  int32_t calc_size = 0;     // width from the widest caption, height from the item count
  int32_t wide = 9999;       // pixels (the least width with calc_size); cut to the page
  int32_t itemspacing = 0;   // extra pixels between rows
  int32_t showright = 0;     // every caption too wide shows its end
  int32_t nevershowright = 0;
  int32_t scrollbar = 0;     // inside the right edge of the rows (6 more pixels with calc_size)
  int32_t fullscreen_scrollbar = 0;  // along the page's right edge (without scrollbar)
};

struct SimpleMenuItem : BasicMenuItem {
  int32_t dat = 0;  // the builder's own number for the row
};

// The pending typed entry of the value editors, which RESET_MENU_EDIT_STATE
// clears when the cursor moves.
struct MenuEditState {
  int32_t intgrabber_pending = 0;
  int32_t percent_pending = 0;
  std::string typed;
  bool operator==(const MenuEditState&) const = default;
};
// menu_edit_state is ui/uirecords.h's.

// ---- Set-up and geometry ---------------------------------------------------------------

void INIT_MENU_STATE(MenuState& state, const std::vector<BasicMenuItem>& menu, const MenuOptions& options = {});
void INIT_MENU_STATE(MenuState& state, const std::vector<std::string>& menu, const MenuOptions& options = {});
void INIT_MENU_STATE(MenuState& state, const std::vector<SimpleMenuItem>& menu, const MenuOptions& options = {});
// Rows are the visible items; size from max_rows (18 rows when 0); the cursor
// moves onto a selectable item.
void INIT_MENU_STATE(MenuState& state, MenuDef& menu);
// Sorts the items (SORTMENUITEMS), then puts the cursor on the item it was on,
// or the first selectable visible one after it in list order, or else the
// last selectable visible one; -1 when there is none.
void SORT_MENU_AND_SELECT_SELECTABLE_ITEM(MenuDef& menu, MenuState& state);
// x and y are relative position codes; page -1 is the shown page (vpage).
void CALC_MENUSTATE_SIZE(MenuState& state, const MenuOptions& options, int32_t x, int32_t y, int32_t page = -1,
                         const std::vector<BasicMenuItem>* menu = nullptr);
void RECALC_MENU_SIZE(MenuState& state);
void CORRECT_MENU_STATE(MenuState& state);
void CORRECT_MENU_STATE_TOP(MenuState& state);
bool EMPTY(const MenuState& state);
bool PT_VALID(const MenuState& state);

// ---- Navigation: true when pt or top changed ---------------------------------------------

bool USEMENU(MenuState& state, int32_t deckey = -2, int32_t inckey = -3);
bool USEMENU(MenuState& state, const std::vector<bool>& selectable, int32_t deckey = -2, int32_t inckey = -3);
bool USEMENU(MenuState& state, const std::vector<BasicMenuItem>& menu, int32_t deckey = -2, int32_t inckey = -3);
bool USEMENU(MenuState& state, const MenuDef& menu, int32_t deckey = -2, int32_t inckey = -3);
bool USEMENU(int32_t& pt, int32_t& top, int32_t first, int32_t last, int32_t size, int32_t deckey = -2,
             int32_t inckey = -3);
// Moves only top; for menus with nothing selectable.
bool SCROLLMENU(MenuState& state, int32_t deckey = -2, int32_t inckey = -3);
void RESET_MENU_EDIT_STATE();

// ---- The mouse on menus ------------------------------------------------------------------
// Menus take the mouse while a dialog is open (modal_depth > 0), else when the
// game's "/mouse/mouse_menus" is set.

bool MENUS_ALLOW_MOUSE();
bool MOUSE_UPDATE_HOVER(MenuState& state);
void MOUSE_UPDATE_SELECTION(MenuState& state);
void MOUSE_SCROLL_MENU(MenuState& state);
void MOUSE_DRAG_MENU(MenuState& state, int32_t button = 1, int32_t threshold = 10, double scale = 1.0);
// The cursor row was clicked (released with less than 10 pixels of drag).
bool MENU_CLICK(MenuState& state);
bool CLICK_DISMISS();
bool ENTER_OR_SPACE();
// A left click outside the menu's rect, by a press that began after the menu
// was first drawn.
bool MENU_CLICK_OUTSIDE(const MenuDef& menu);
// A right click outside the menu's rect.
bool MENU_RIGHT_CLICK_CLOSE(const MenuDef& menu);
bool ENTER_SPACE_CLICK(MenuState& state);
// The shown row under (x, y), or first - 1.
int32_t FIND_MENU_ITEM_AT_POINT(const MenuState& state, int32_t x, int32_t y);

// ---- Plain menus ---------------------------------------------------------------------------

// where -1 appends; otherwise overwrites that row, keeping its disabled_col.
void APPEND_SIMPLEMENU_ITEM(std::vector<SimpleMenuItem>& menu, const std::string& caption, bool unselectable = false,
                            int32_t col = 0, int32_t dat = 0, int32_t where = -1);
// Rows first..last of the state; shaded rows (indexed like menu) are disabled
// and unselectable.
void STANDARD_TO_BASIC_MENU(const std::vector<std::string>& menu, const MenuState& state,
                            std::vector<BasicMenuItem>& result, const std::vector<bool>* shaded = nullptr);
// A fresh menu drawn like a standard menu: no box, left and top, markup.
void INITLIKESTANDARDMENU(MenuDef& menu);
// Master-palette index of a row's caption (cursor, flash, disabled, hover tint).
int32_t MENU_ITEM_COLOR(const MenuState& state, int32_t index, bool disabled, bool unselectable, int32_t col,
                        int32_t disabled_col, int32_t default_col, int32_t default_disabled_col);
void STANDARDMENU(const std::vector<BasicMenuItem>& menu, MenuState& state, int32_t x, int32_t y, int32_t page,
                  const MenuOptions& options = {});
void STANDARDMENU(const std::vector<std::string>& menu, MenuState& state, int32_t x, int32_t y, int32_t page,
                  const MenuOptions& options = {});
void STANDARDMENU(const std::vector<std::string>& menu, MenuState& state, const std::vector<bool>& shaded, int32_t x,
                  int32_t y, int32_t page, const MenuOptions& options = {});

// 0 for anchor 0, size / 2 for 1, size for 2, 0 otherwise.
int32_t ANCHOR_POINT(int32_t anchor, int32_t size);
bool WOULD_HAVE_SCROLLBAR(const MenuState& state);
// align 0 left, 1 centre, 2 right within rect.
void DRAW_SCROLLBAR(const MenuState& state, const RectType& rect, int32_t boxstyle, int32_t page, int32_t align);
// In the menu's rect, in its box style.
void DRAW_SCROLLBAR(const MenuState& state, const MenuDef& menu, int32_t page, int32_t align);
void DRAW_FULLSCREEN_SCROLLBAR(const MenuState& state, int32_t boxstyle, int32_t page, int32_t align);

// ---- Type-to-select ------------------------------------------------------------------------

struct SelectTypeState {
  std::string query;          // lower case
  std::string buffer;         // all typed since the last clear, lower case
  double last_key_time = 0;   // engine clock seconds
  int32_t highlight_at = 0;   // 1-based match position in the selected item; 0 none
  int32_t query_at = 0;       // 1-based position shown highlighted in the cursor item
  int32_t remember_pt = 0;    // cursor where the highlight was last drawn
};

struct MENUSEARCHER;
using MenuMatcher = int32_t (*)(const MENUSEARCHER& searcher, const std::string& caption,
                                const SelectTypeState& state);

// Reads captions of either kind of menu for the matchers.
struct MENUSEARCHER {
  explicit MENUSEARCHER(const std::vector<std::string>& menu) : strings(&menu) {}
  explicit MENUSEARCHER(const std::vector<BasicMenuItem>& menu) : items(&menu) {}
  std::string TEXT(int32_t index) const;

  MenuMatcher matcher = nullptr;
  const std::vector<std::string>* strings = nullptr;
  const std::vector<BasicMenuItem>* items = nullptr;
  std::string excludeword;
};
int32_t MENUSEARCHER_FIND_WORD_BOUNDARY(const MENUSEARCHER& searcher, const std::string& caption,
                                        const SelectTypeState& state);
int32_t MENUSEARCHER_FIND_INSTR(const MENUSEARCHER& searcher, const std::string& caption,
                                const SelectTypeState& state);

void SELECT_CLEAR(SelectTypeState& state);
// Takes this tick's typed text (SETKEYS with text input on); true when the
// query changed. Without allow_numbers text starting with a digit or "-" is ignored.
bool SELECT_BY_TYPING(SelectTypeState& state, bool allow_numbers);
void SELECT_MENUITEM(const MENUSEARCHER& searcher, SelectTypeState& state, MenuState& mstate);
void SELECT_ON_WORD_BOUNDARY_EXCLUDING(const std::vector<std::string>& menu, SelectTypeState& state,
                                       MenuState& mstate, const std::string& excludeword);
void SELECT_ON_WORD_BOUNDARY_EXCLUDING(const std::vector<BasicMenuItem>& menu, SelectTypeState& state,
                                       MenuState& mstate, const std::string& excludeword);
void SELECT_ON_WORD_BOUNDARY(const std::vector<std::string>& menu, SelectTypeState& state, MenuState& mstate);
void SELECT_ON_WORD_BOUNDARY(const std::vector<BasicMenuItem>& menu, SelectTypeState& state, MenuState& mstate);
void SELECT_INSTR(const std::vector<std::string>& menu, SelectTypeState& state, MenuState& mstate);
// 1-based position of needle at a word start of haystack, or 0.
int32_t FIND_ON_WORD_BOUNDARY_EXCLUDING(const std::string& haystack, const std::string& needle,
                                        const std::string& excludeword);
std::string HIGHLIGHT_MENU_TYPING_SELECTION_STRING(const std::string& caption, SelectTypeState& state);
// menu_display = menu with the cursor item's typed part marked. The menu's
// indices are the state's (first 0 for this form).
void HIGHLIGHT_MENU_TYPING_SELECTION(const std::vector<std::string>& menu, std::vector<std::string>& menu_display,
                                     SelectTypeState& state, const MenuState& mstate);

// Incremental search in one long text: position is 1-based, y the pixel line
// of the match laid out at the slice's width.
void ADVANCE_INCREMENTAL_SEARCH(const std::string& text, const std::string& query, int32_t& position,
                                int32_t direction, int32_t& y, Slice* text_slice);
std::string HIGHLIGHT_FOR_INCREMENTAL_SEARCH(const std::string& text, const std::string& query, int32_t position,
                                             int32_t& count);

#include "ui/uirecords.h"
