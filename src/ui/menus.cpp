/*
 * Keeps a scrolling list's cursor, window and mouse state in step, draws the list, and lets the
 * player pick rows by typing. A MenuState is a window onto rows first to last: top is the first
 * row shown, size is one less than the number of rows shown, and pt or hover equal to first - 1
 * means no row. Set-up fits these to a menu, a navigation call moves them on each tick, and
 * drawing then works out the rectangle and spacing on screen. The mouse hit test reads that
 * rectangle, so it answers for the menu as last laid out. Type-to-select changes pt on its own
 * path, and half-typed value edits sit in ui_run, shared by all menus.
 */
#include "ui/menus.h"

#include "gamedata/general.h"
#include "gamedata/menudef.h"
#include "gamedata/texthelpers.h"
#include "gamedata/uicolors.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "gfx/pacing.h"
#include "gfx/quantize.h"
#include "image/overlays.h"
#include "input/input.h"
#include "input/keys.h"
#include "slices/slices.h"
#include "text/markup.h"
#include "text/text.h"
#include "ui/dialogs.h"
#include "util/report.h"
#include "util/strings.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

int32_t ui_colour(int32_t role) { return drawing_hooks.uilook(role); }

// Edge colour of box style boxstyle (scrollbar thumbs); UI colour 1 past the table.
int32_t box_edge_colour(int32_t boxstyle) {
  return boxstyle >= 0 && boxstyle < kBoxStyles ? gamedata_run.boxlook[boxstyle].edgecol
                                                : gamedata_run.uilook[uiMenuItem];
}

// Height of page, or the resolution's while the page doesn't exist.
int32_t page_height(int32_t page) {
  if (page >= 0 && static_cast<size_t>(page) < vpages.size() && vpages[page]) return vpages[page]->h;
  return resolution.y;
}
int32_t page_width(int32_t page) {
  if (page >= 0 && static_cast<size_t>(page) < vpages.size() && vpages[page]) return vpages[page]->w;
  return resolution.x;
}

// A KEYVAL of exactly 1 does not count as a press; the navigation and confirm keys act only on
// higher values.
bool pressed(int32_t key) { return KEYVAL(key) > 1; }

}  // namespace

// ---- Set-up and geometry ---------------------------------------------------------------

namespace {

// The shared part of the BasicMenuItem and SimpleMenuItem set-ups.
template <class Item>
void init_from_items(MenuState& state, const std::vector<Item>& menu, const MenuOptions& options) {
  // Without a menu to measure, this settles spacing and, when automatic, size; both are needed
  // below. The rectangle it leaves is provisional, since STANDARDMENU works it out again with the
  // real position and page.
  CALC_MENUSTATE_SIZE(state, options, 0, 0, -1, nullptr);
  state.first = 0;
  state.last = static_cast<int32_t>(menu.size()) - 1;
  if (state.size < 1) state.size = 20;
  state.hover = -1;
  if (!menu.empty()) {
    state.pt = BOUND(state.pt, state.first, state.last);
    // The cursor may not rest on an unselectable row, so it goes to the first selectable row from
    // the top, or to -1 when there is none.
    if (menu[state.pt].unselectable) {
      state.pt = -1;
      for (int32_t i = 0; i <= state.last; ++i) {
        if (!menu[i].unselectable) {
          state.pt = i;
          break;
        }
      }
    }
    // Leaves a row of context on either side of the cursor where the menu allows it. With size 20,
    // pt 30 and top 0 the range is 11 to 29, so top becomes 11 and rows 11 to 31 show, one of them
    // below the cursor. The last clamp then keeps the window inside the menu.
    if (state.pt != -1) state.top = BOUND(state.top, state.pt - state.size + 1, state.pt - 1);
  } else {
    state.pt = state.first - 1;
  }
  state.top = BOUND(state.top, 0, std::max(state.last - state.size, 0));
}

}  // namespace

void INIT_MENU_STATE(MenuState& state, const std::vector<BasicMenuItem>& menu, const MenuOptions& options) {
  init_from_items(state, menu, options);
}

void INIT_MENU_STATE(MenuState& state, const std::vector<SimpleMenuItem>& menu, const MenuOptions& options) {
  init_from_items(state, menu, options);
}

void INIT_MENU_STATE(MenuState& state, const std::vector<std::string>& menu, const MenuOptions& options) {
  // A size of 0 asks for automatic sizing. Setting autosize makes it last: the navigation calls
  // then refit the size on each tick.
  if (state.size == 0) state.autosize = -1;
  CALC_MENUSTATE_SIZE(state, options, 0, 0, -1, nullptr);
  state.first = 0;
  state.last = static_cast<int32_t>(menu.size()) - 1;
  CORRECT_MENU_STATE(state);
}

// Sorting can change slot numbers, so the selected item is remembered by pointer and looked up
// again afterwards. If it is now hidden or unselectable, the cursor goes to the next usable item
// along the link chain.
void SORT_MENU_AND_SELECT_SELECTABLE_ITEM(MenuDef& menu, MenuState& state) {
  const int32_t count = static_cast<int32_t>(menu.items.size());
  MenuDefItem* remembered = (state.pt >= 0 && state.pt < count) ? menu.items[state.pt] : nullptr;
  SORTMENUITEMS(menu);
  auto slot_of = [&](const MenuDefItem* it) {
    return static_cast<int32_t>(std::find(menu.items.begin(), menu.items.end(), it) - menu.items.begin());
  };
  for (MenuDefItem* it = remembered; it; it = static_cast<MenuDefItem*>(it->link.next)) {
    if (VISIBLE(*it) && !it->unselectable) {
      state.pt = slot_of(it);
      return;
    }
  }
  // Reached when nothing from the remembered item onwards can be selected, or nothing was
  // remembered: takes the last usable item, or -1 when the menu has none.
  for (int32_t s = static_cast<int32_t>(menu.items.size()) - 1; s >= 0; --s) {
    if (VISIBLE(*menu.items[s]) && !menu.items[s]->unselectable) {
      state.pt = s;
      return;
    }
  }
  state.pt = -1;
}

void INIT_MENU_STATE(MenuState& state, MenuDef& menu) {
  state.first = 0;
  state.last = COUNT_VISIBLE_MENU_ITEMS(menu) - 1;
  state.size = menu.max_rows > 0 ? menu.max_rows - 1 : 17;
  SORT_MENU_AND_SELECT_SELECTABLE_ITEM(menu, state);
  // Only the scroll position is corrected. CORRECT_MENU_STATE would also clamp pt, turning the -1
  // of a menu without selectable items into the first row.
  CORRECT_MENU_STATE_TOP(state);
}

// Works out spacing, then size, then the rectangle, in that order because each depends on the one
// before. It also sets has_been_drawn, without which FIND_MENU_ITEM_AT_POINT finds no row.
void CALC_MENUSTATE_SIZE(MenuState& state, const MenuOptions& options, int32_t x, int32_t y, int32_t page,
                         const std::vector<BasicMenuItem>* menu) {
  if (page == -1) page = vpage;
  state.has_been_drawn = -1;
  state.spacing = (options.edged ? 9 : 8) + options.itemspacing;
  if (state.autosize || state.size == 0) RECALC_MENU_SIZE(state);
  int32_t width = options.wide;
  if (options.calc_size && menu) {
    int32_t upto = std::min(static_cast<int32_t>(menu->size()) - 1, state.last);
    for (int32_t i = 0; i <= upto; ++i)
      width = std::max(width, TEXTWIDTH((*menu)[i].text, 0, true, false));
    // Room for the scrollbar of DRAW_SCROLLBAR: a track 4 pixels wide and the 2-pixel margin to
    // its right.
    if (options.scrollbar) width += 6;
  }
  const int32_t pw = page_width(page), ph = page_height(page);
  state.rect.wide = std::min(pw, width);
  // size is one less than the rows shown, hence the + 1. With calc_size a short menu shrinks to
  // its contents: 3 items and size 9 give min(9, 2) + 1 = 3 rows.
  int32_t rows = options.calc_size ? std::min(state.size, state.last - state.first) + 1 : state.size + 1;
  state.rect.high = std::min(ph, state.spacing * rows);
  state.rect.x = RELATIVE_POS(x, pw, state.rect.wide);
  state.rect.y = RELATIVE_POS(y, ph, state.rect.high);
  // After placing, whatever would stick out past the right or bottom edge of the page is cut off.
  state.rect.wide = std::min(state.rect.wide, pw - state.rect.x);
  state.rect.high = std::min(state.rect.high, ph - state.rect.y);
}

// Fits size to the height of ui_run.dpage, less the space the caller reserves. With 200 pixels,
// spacing 8 and one ignored line, counted as 10 pixels, (200 - 10) / 8 = 23 rows, so size is 22.
// While spacing is 0 the size stays as it was, which is reported only if the menu has already been
// laid out.
void RECALC_MENU_SIZE(MenuState& state) {
  if (state.spacing != 0) {
    int32_t ignored = state.autosize_ignore_pixels + std::max(state.spacing, 10) * state.autosize_ignore_lines;
    state.size = (page_height(ui_run.dpage) - ignored) / state.spacing - 1;
  } else if (state.has_been_drawn) {
    debugc(errBug, "recalc_menu_size: .spacing didn't get set");
  }
}

bool EMPTY(const MenuState& state) { return state.last < state.first; }
bool PT_VALID(const MenuState& state) { return state.first <= state.pt && state.pt <= state.last; }

// The full repair after first, last, size or pt changed: pt goes back in range, or to first - 1
// for an empty menu, then top follows pt, and hover is looked up last because it depends on top.
void CORRECT_MENU_STATE(MenuState& state) {
  if (EMPTY(state))
    state.pt = state.first - 1;
  else
    state.pt = BOUND(state.pt, state.first, state.last);
  CORRECT_MENU_STATE_TOP(state);
  MOUSE_UPDATE_HOVER(state);
}

// The order matters for menus shorter than the window: with last 4 and size 9 the first step gives
// -5, and the second brings it back to first. A valid cursor then has the last word, so that it is
// in view.
void CORRECT_MENU_STATE_TOP(MenuState& state) {
  state.top = std::min(state.top, state.last - state.size);
  state.top = std::max(state.top, state.first);
  if (PT_VALID(state)) state.top = BOUND(state.top, state.pt - state.size, state.pt);
}

// ---- Navigation ------------------------------------------------------------------------------

namespace {

// Hover, selection and wheel, the end of every navigation step; selectable(i)
// decides whether a hovered row may take the cursor.
template <class Selectable>
bool finish_step(MenuState& state, int32_t oldpt, int32_t oldtop, Selectable selectable) {
  // The callers may leave pt outside the menu, as Page Up does, so it is clamped before the mouse
  // is considered.
  CORRECT_MENU_STATE(state);
  if (MOUSE_UPDATE_HOVER(state) && selectable(state.hover)) MOUSE_UPDATE_SELECTION(state);
  MOUSE_SCROLL_MENU(state);
  if (state.pt != oldpt || state.top != oldtop) {
    // A half-typed value belongs to the row and view it was begun in, so it must not carry over
    // once either changes.
    RESET_MENU_EDIT_STATE();
    return true;
  }
  return false;
}

}  // namespace

// Single steps wrap around the ends, while the page keys may overshoot and rely on finish_step to
// clamp them. A menu of one row or none skips the keys but still gets its mouse handling.
bool USEMENU(MenuState& state, int32_t deckey, int32_t inckey) {
  if (state.autosize) RECALC_MENU_SIZE(state);
  const int32_t oldpt = state.pt, oldtop = state.top;
  if (state.first < state.last) {
    if (pressed(deckey)) LOOPVAR(state.pt, state.first, state.last, -1);
    if (pressed(inckey)) LOOPVAR(state.pt, state.first, state.last, 1);
    if (pressed(SC_PAGE_UP)) state.pt -= state.size;
    if (pressed(SC_PAGE_DOWN)) state.pt += state.size;
    if (pressed(SC_HOME)) state.pt = state.first;
    if (pressed(SC_END)) state.pt = state.last;
  }
  return finish_step(state, oldpt, oldtop, [](int32_t) { return true; });
}

// The flags are indexed by absolute row number, not counted from first, and a row beyond the end
// of the vector counts as unselectable.
bool USEMENU(MenuState& state, const std::vector<bool>& selectable, int32_t deckey, int32_t inckey) {
  if (EMPTY(state)) {
    CORRECT_MENU_STATE(state);
    return false;
  }
  if (state.autosize) RECALC_MENU_SIZE(state);
  auto sel = [&selectable](int32_t i) {
    return i >= 0 && static_cast<size_t>(i) < selectable.size() && selectable[i];
  };
  bool any = false;
  for (int32_t i = state.first; i <= state.last && !any; ++i) any = sel(i);
  // With no row to land on, the keys scroll the view instead. Leaving early is also what lets the
  // stepping loop below end, as it runs until it meets a selectable row.
  if (!any) {
    state.pt = state.first - 1;
    return SCROLLMENU(state, deckey, inckey);
  }

  const int32_t oldpt = state.pt, oldtop = state.top;
  // d is the direction to step in until a selectable row is met; a is the direction in which the
  // view is extended afterwards. The page keys set a without d unless their landing place fails.
  int32_t d = 0, a = 0;
  if (pressed(deckey)) d = -1;
  if (pressed(inckey)) d = 1;
  // Jumps up by size, then keeps climbing to a selectable row. If even the first row can't be
  // selected, d = 1 turns the search downwards from there.
  if (pressed(SC_PAGE_UP)) {
    state.pt = std::max(state.pt - state.size, state.first);
    while (!sel(state.pt) && state.pt > state.first) --state.pt;
    if (!sel(state.pt)) d = 1;
    a = -1;
  }
  if (pressed(SC_PAGE_DOWN)) {
    state.pt = std::min(state.pt + state.size, state.last);
    while (!sel(state.pt) && state.pt < state.last) ++state.pt;
    if (!sel(state.pt)) d = -1;
    a = 1;
  }
  // Starts from the opposite end on purpose: the first step of the loop below wraps from last to
  // first and goes on to the first selectable row. End mirrors this.
  if (pressed(SC_HOME)) {
    state.pt = state.last;
    d = 1;
  }
  if (pressed(SC_END)) {
    state.pt = state.first;
    d = -1;
  }
  if (d != 0) {
    a = d;
    // Moves at least once, wrapping at the ends, so a lone selectable row is found again after a
    // full round.
    do {
      state.top = BOUND(state.top, state.pt - state.size, state.pt);
      LOOPVAR(state.pt, state.first, state.last, d);
    } while (!sel(state.pt));
  }
  // Brings the unselectable rows beside the cursor into view, such as headings above the first
  // choice. With rows 0 and 1 unselectable, pt 2, top 2, size 5 and a = -1, t runs 1, 0, -1 and is
  // clamped to 0, so top becomes 0 and both headings show. If the run is longer than the window,
  // finish_step pulls top back to the cursor.
  if (a != 0) {
    int32_t t = state.pt;
    do {
      t += a;
    } while (t >= state.first && t <= state.last && !sel(t));
    t = BOUND(t, state.first, state.last);
    state.top = BOUND(state.top, t - state.size, t);
  }
  return finish_step(state, oldpt, oldtop, sel);
}

// Only unselectable keeps the cursor off a row; a row that is merely disabled can still be
// reached.
bool USEMENU(MenuState& state, const std::vector<BasicMenuItem>& menu, int32_t deckey, int32_t inckey) {
  if (EMPTY(state) || menu.empty()) {
    CORRECT_MENU_STATE(state);
    return false;
  }
  std::vector<bool> selectable(menu.size());
  for (size_t i = 0; i < menu.size(); ++i) selectable[i] = !menu[i].unselectable;
  return USEMENU(state, selectable, deckey, inckey);
}

bool USEMENU(MenuState& state, const MenuDef& menu, int32_t deckey, int32_t inckey) {
  if (EMPTY(state)) {
    CORRECT_MENU_STATE(state);
    return false;
  }
  std::vector<bool> selectable(std::max(state.last + 1, 0), false);
  for (int32_t i = 0; i <= state.last && i < static_cast<int32_t>(menu.items.size()); ++i) {
    selectable[i] = !menu.items[i]->unselectable;
  }
  return USEMENU(state, selectable, deckey, inckey);
}

// For callers that keep bare numbers. The MenuState lives for this call only, so just pt and top
// come back; hover and the rest are lost.
bool USEMENU(int32_t& pt, int32_t& top, int32_t first, int32_t last, int32_t size, int32_t deckey,
             int32_t inckey) {
  MenuState state;
  state.pt = pt;
  state.top = top;
  state.first = first;
  state.last = last;
  state.size = size;
  bool changed = USEMENU(state, deckey, inckey);
  pt = state.pt;
  top = state.top;
  return changed;
}

// Moves the view instead of the cursor: single steps wrap between the top and bottom views, page
// steps stop there. With rows 0 to 29 and size 9 the last view starts at 20. The result reports a
// change of top only.
bool SCROLLMENU(MenuState& state, int32_t deckey, int32_t inckey) {
  if (state.autosize) RECALC_MENU_SIZE(state);
  const int32_t oldtop = state.top;
  const int32_t maxtop = std::max(state.first, state.last - state.size);
  if (pressed(deckey)) LOOPVAR(state.top, state.first, maxtop, -1);
  if (pressed(inckey)) LOOPVAR(state.top, state.first, maxtop, 1);
  if (pressed(SC_PAGE_UP)) state.top = std::max(state.first, state.top - state.size);
  if (pressed(SC_PAGE_DOWN)) state.top = std::min(maxtop, state.top + state.size);
  if (pressed(SC_HOME)) state.top = state.first;
  if (pressed(SC_END)) state.top = maxtop;
  MOUSE_UPDATE_HOVER(state);
  MOUSE_SCROLL_MENU(state);
  return state.top != oldtop;
}

void RESET_MENU_EDIT_STATE() {
  ui_run.menu_edit_state.intgrabber_pending = 0;
  ui_run.menu_edit_state.percent_pending = 0;
  ui_run.menu_edit_state.typed.clear();
}

// ---- The mouse on menus ----------------------------------------------------------------------

bool MENUS_ALLOW_MOUSE() { return ui_run.modal_depth > 0 || GET_GEN_BOOL("/mouse/mouse_menus"); }

// Turns a point into a row by whole spacings: with spacing 9, rect.y 20 and top 5, a y of 40 is
// row 2 of the window, so item 7. Blank space below the last item gives first - 1.
int32_t FIND_MENU_ITEM_AT_POINT(const MenuState& state, int32_t x, int32_t y) {
  if (state.has_been_drawn && state.spacing > 0) {
    int32_t row = RECT_COLLIDE_POINT_VERTICAL_CHUNK(state.rect, XYPair{x, y}, state.spacing);
    if (row >= 0) {
      int32_t index = state.top + row;
      if (state.first <= index && index <= state.last && index <= state.top + state.size) return index;
    }
  }
  return state.first - 1;
}

bool MOUSE_UPDATE_HOVER(MenuState& state) {
  const MouseState& mouse = READMOUSE();
  if (MENUS_ALLOW_MOUSE() && mouse.active) {
    state.hover = FIND_MENU_ITEM_AT_POINT(state, mouse.x, mouse.y);
    return state.hover >= state.first;
  }
  state.hover = state.first - 1;
  return false;
}

// Expects a valid hover, which finish_step checks first. By default a held button already selects;
// with select_by_mouse_release only letting go does. A pointer dragged 10 or more selects nothing,
// so scrolling by drag leaves the choice alone.
void MOUSE_UPDATE_SELECTION(MenuState& state) {
  const MouseState& mouse = READMOUSE();
  int32_t buttons = state.select_by_mouse_release ? mouse.release : (mouse.buttons | mouse.release);
  if ((buttons & 3) && mouse.drag_dist < 10) state.pt = state.hover;
}

void MOUSE_SCROLL_MENU(MenuState& state) {
  const MouseState& mouse = READMOUSE();
  const int32_t maxtop = std::max(state.first, state.last - state.size);
  if (state.hover >= state.first && !(mouse.buttons & 2)) {
    // A wheel delta of 120 moves four rows. Multiplying before dividing keeps smaller deltas
    // useful: 60 still gives 2 rows, where dividing first would give 0.
    state.top = BOUND(state.top + (mouse.wheel_delta * 4) / 120, state.first, maxtop);
    // The cursor is dragged along into the window; left outside it, the next
    // CORRECT_MENU_STATE_TOP would scroll straight back to it.
    state.pt = BOUND(state.pt, state.top, state.top + state.size);
  }
}

// Scrolls by the distance from the start of the drag, not by adding up small moves, so rounding
// can't build up. Dragging up by 36 pixels at spacing 9 and scale 1 puts top 4 rows below its
// starting value in the list. hover must be current, so call this after the navigation step.
void MOUSE_DRAG_MENU(MenuState& state, int32_t button, int32_t threshold, double scale) {
  if (state.spacing == 0) return;
  const MouseState& mouse = READMOUSE();
  // first - 1 marks that no drag is under way. The first tick of a drag over the menu replaces it
  // with the current top, which then stays the reference until the button is let go.
  if (!(mouse.dragging & button)) state.drag_start_top = state.first - 1;
  const int32_t maxtop = std::max(state.first, state.last - state.size);
  if (state.hover >= state.first && (mouse.dragging & button)) {
    if (state.drag_start_top < state.first) state.drag_start_top = state.top;
    if (mouse.drag_dist > threshold) {
      int32_t rows = static_cast<int32_t>(
          std::floor(static_cast<double>(mouse.clickstart_y - mouse.y) / state.spacing * scale));
      state.top = BOUND(state.drag_start_top + rows, state.first, maxtop);
      state.pt = BOUND(state.pt, state.top, state.top + state.size);
    }
  }
}

// True when the left button is released, without a drag, over the row that holds the cursor. It
// relies on a navigation call earlier in the tick to set pt and hover; a click on an unselectable
// row fails because pt did not follow hover there.
bool MENU_CLICK(MenuState& state) {
  if (!MENUS_ALLOW_MOUSE()) return false;
  const MouseState& mouse = READMOUSE();
  if (!((mouse.release & 1) && mouse.drag_dist < 10)) return false;
  if (OVERLAY_MESSAGE_VISIBLE()) vpage_hooks.SHOW_OVERLAY_MESSAGE("", 0);
  return state.pt >= state.first && state.pt == state.hover;
}

bool CLICK_DISMISS() {
  MouseState& mouse = READMOUSE();
  if (mouse.release & 3) {
    // The click is used up on the mouse state itself, so that code reading it afterwards doesn't
    // act on the same click again.
    CLEARCLICK(mouse, 1);
    CLEARCLICK(mouse, 2);
    return true;
  }
  return false;
}

bool ENTER_OR_SPACE() { return pressed(CC_USE) || pressed(SC_ANY_ENTER) || pressed(SC_SPACE); }

bool MENU_CLICK_OUTSIDE(const MenuDef& menu) {
  if (!MENUS_ALLOW_MOUSE()) return false;
  const MouseState& mouse = READMOUSE();
  // The menu must have been drawn at least as often as the click is old. With 1 drawing and a
  // click age of 3, the press came before the menu, and its release doesn't count as a click
  // outside.
  return (mouse.release & 1) && mouse.drag_dist < 10 && menu.draw_count >= mouse.left_click_age &&
         !RECT_COLLIDE_POINT(menu.rect, XYPair{mouse.x, mouse.y});
}

bool MENU_RIGHT_CLICK_CLOSE(const MenuDef& menu) {
  if (!MENUS_ALLOW_MOUSE()) return false;
  const MouseState& mouse = READMOUSE();
  return (mouse.release & 2) && mouse.drag_dist < 10 && !RECT_COLLIDE_POINT(menu.rect, XYPair{mouse.x, mouse.y});
}

// MENU_CLICK goes first so that its handling of a visible overlay message happens even when a key
// is pressed too.
bool ENTER_SPACE_CLICK(MenuState& state) { return MENU_CLICK(state) || ENTER_OR_SPACE(); }

// ---- Plain menus -------------------------------------------------------------------------------

void INITLIKESTANDARDMENU(MenuDef& menu) {
  CLEARMENUDATA(menu);
  menu.hide_box = true;
  menu.anchor_horiz = menu.anchor_vert = menu.align_horiz = menu.align_vert = menu.text_align = 0;
  menu.with_markup = true;
  menu.min_chars = 9999;
  menu.border = -4;
  menu.item_spacing = -1;
}

// where -1 adds a row; any other value overwrites the existing row of that number and inserts
// nothing, so a where equal to the menu's size is an error.
void APPEND_SIMPLEMENU_ITEM(std::vector<SimpleMenuItem>& menu, const std::string& caption, bool unselectable,
                            int32_t col, int32_t dat, int32_t where) {
  SimpleMenuItem* item;
  if (where == -1) {
    item = &menu.emplace_back();
  } else if (where >= 0 && static_cast<size_t>(where) < menu.size()) {
    item = &menu[where];
  } else {
    showbug("append_simplemenu_item: row " + std::to_string(where) + " out of range");
    return;
  }
  item->text = caption;
  item->col = col;
  item->bgcol = 0;
  item->unselectable = unselectable;
  item->disabled = false;
  item->dat = dat;
}

// The result is counted from 0 whatever first is: with first 1 and last 3, row 0 holds menu[1] and
// there are three rows. Shaded rows become both disabled and unselectable.
void STANDARD_TO_BASIC_MENU(const std::vector<std::string>& menu, const MenuState& state,
                            std::vector<BasicMenuItem>& result, const std::vector<bool>* shaded) {
  result.clear();
  for (int32_t i = 0; i <= state.last - state.first; ++i) {
    BasicMenuItem& row = result.emplace_back();
    size_t index = static_cast<size_t>(state.first + i);
    if (index < menu.size()) row.text = menu[index];
    if (shaded && index < shaded->size()) row.disabled = row.unselectable = (*shaded)[index];
  }
}

// Negative codes stand for UI colours, as -1 minus the role: -2 is role 1 and -3 role 2. The
// cursor row alternates between two roles through tog, 3 and 4, or 5 and 6 when disabled.
// Elsewhere the item's own colour wins over the menu's default, and 0 means not set.
int32_t MENU_ITEM_COLOR(const MenuState& state, int32_t index, bool disabled, bool unselectable, int32_t col,
                        int32_t disabled_col, int32_t default_col, int32_t default_disabled_col) {
  const bool cursor = index == state.pt && state.active;
  int32_t code;
  if (disabled) {
    if (cursor)
      code = -1 - (5 + state.tog);
    else
      code = disabled_col ? disabled_col : default_disabled_col ? default_disabled_col : -3;
  } else {
    if (cursor)
      code = -1 - (3 + state.tog);
    else
      code = col ? col : default_col ? default_col : -2;
  }
  int32_t colour = COLORINDEX(code, true);
  if (index == state.hover && index != state.pt && !unselectable && state.active)
    return MOUSE_HOVER_TINTED_COLOR(colour);
  return colour;
}

void STANDARDMENU(const std::vector<BasicMenuItem>& menu, MenuState& state, int32_t x, int32_t y, int32_t page,
                  const MenuOptions& options) {
  // Row numbers are used directly as indexes into menu, so the rows must start at 0; the string
  // forms shift their state to meet this.
  if (state.first != 0) {
    showbug("STANDARDMENU: state.first <> 0 not supported for BasicMenuItem menus!");
    return;
  }
  CALC_MENUSTATE_SIZE(state, options, x, y, page, &menu);
  if (page == -1) page = vpage;
  // Flips on each drawing of an active menu, which makes the cursor flash. Drawing the same state
  // twice in one tick would cancel the flip.
  if (state.active) state.tog ^= 1;
  if (options.scrollbar)
    DRAW_SCROLLBAR(state, state.rect, 0, page, 2);
  else if (options.fullscreen_scrollbar)
    DRAW_FULLSCREEN_SCROLLBAR(state, 0, page, 2);

  Frame* fr = VPAGE_FRAME(page);
  if (!fr) return;
  const ClipState saved = GET_CLIPRECT(fr);
  // Long captions are cut at the sides of the menu. The caller's clipping is restored at the end,
  // so a return added in between must restore it too.
  SETCLIP(state.rect.x, 0, state.rect.x + state.rect.wide - 1, 999999, fr);
  const int32_t font = options.edged ? 1 : 0;
  int32_t rowy = state.rect.y;
  for (int32_t i = state.top; i <= state.top + state.size; ++i) {
    if (i < 0 || static_cast<size_t>(i) >= menu.size()) continue;
    const BasicMenuItem& item = menu[i];
    const int32_t w = TEXTWIDTH(item.text, font, true);
    if (item.bgcol) RECTANGLE(fr, state.rect.x, rowy, state.rect.wide, state.spacing, item.bgcol);
    if (i == state.pt && state.active && options.highlight) {
      // A row without text has width 0; the bar is then made far too wide and the clipping trims
      // it to the menu.
      RECTANGLE(fr, state.rect.x, rowy, w ? w : 9999, state.spacing, ui_colour(7));
    } else if (options.bgfill) {
      TRANS_RECTANGLE(fr, RectType{state.rect.x, rowy, w ? w : 9999, state.spacing}, masterpal[ui_colour(0) & 255],
                      0.55);
    }
    const int32_t colour = MENU_ITEM_COLOR(state, i, item.disabled, item.unselectable, item.col, item.disabled_col,
                                           options.normal_col, options.disabled_col);
    int32_t textx = state.rect.x;
    // Shows the end of a caption that doesn't fit: in a menu 200 wide, a text 260 wide starts 60
    // pixels left of the menu and loses its beginning. Normally only the cursor row does this;
    // showright extends it to all rows.
    if (w > state.rect.wide && state.active && !options.nevershowright && (options.showright || i == state.pt))
      textx = state.rect.x + state.rect.wide - w;
    if (options.edged) {
      EDGEPRINT(item.text, textx, rowy, colour, page, true);
    } else {
      TEXTCOLOR(colour, 0);
      PRINTSTR(item.text, textx, rowy, page, true, 0);
    }
    rowy += state.spacing;
  }
  GET_CLIPRECT() = saved;
}

namespace {

// The string forms draw through the vector form with the state shifted to first 0.
void standardmenu_from_strings(const std::vector<std::string>& menu, MenuState& state, const std::vector<bool>* shaded,
                               int32_t x, int32_t y, int32_t page, const MenuOptions& options) {
  std::vector<BasicMenuItem> rows;
  STANDARD_TO_BASIC_MENU(menu, state, rows, shaded);
  // All row numbers move together, so their relations hold: with first 1, pt 3 becomes 2, and a pt
  // of 0 for no row becomes -1. The same first is added back afterwards, while the layout and tog
  // set by the drawing stay in state.
  const int32_t first = state.first;
  state.top -= first;
  state.pt -= first;
  state.hover -= first;
  state.last -= first;
  state.first = 0;
  STANDARDMENU(rows, state, x, y, page, options);
  state.top += first;
  state.pt += first;
  state.hover += first;
  state.last += first;
  state.first = first;
}

}  // namespace

void STANDARDMENU(const std::vector<std::string>& menu, MenuState& state, int32_t x, int32_t y, int32_t page,
                  const MenuOptions& options) {
  standardmenu_from_strings(menu, state, nullptr, x, y, page, options);
}

void STANDARDMENU(const std::vector<std::string>& menu, MenuState& state, const std::vector<bool>& shaded, int32_t x,
                  int32_t y, int32_t page, const MenuOptions& options) {
  if (shaded.size() < menu.size()) {
    showbug("STANDARDMENU: shaded() too small");
    return;
  }
  standardmenu_from_strings(menu, state, &shaded, x, y, page, options);
}

int32_t ANCHOR_POINT(int32_t anchor, int32_t size) {
  switch (anchor) {
    case 1: return size / 2;
    case 2: return size;
    default: return 0;
  }
}

// With size 9, ten rows fit exactly and need no scrollbar, while eleven do. A menu already
// scrolled down gets one whatever its length.
bool WOULD_HAVE_SCROLLBAR(const MenuState& state) {
  const int32_t count = state.last - state.first + 1;
  return count > 0 && (state.top > state.first || state.size + 1 < count);
}

// The thumb shows the window's share of the list. With rect.high 104 the track is 100 high; for 50
// rows, size 9 and top 20, each row counts 2 pixels, so the thumb starts 40 down and is 20 high.
void DRAW_SCROLLBAR(const MenuState& state, const RectType& rect, int32_t boxstyle, int32_t page, int32_t align) {
  if (!WOULD_HAVE_SCROLLBAR(state)) return;
  Frame* fr = VPAGE_FRAME(page);
  if (!fr) return;
  const int32_t count = state.last - state.first + 1;
  RectType track{rect.x + 2 + ANCHOR_POINT(align, rect.wide - 8), rect.y + 2, 4, rect.high - 4};
  const double unit = static_cast<double>(track.high) / count;
  RectType thumb{track.x, track.y + static_cast<int32_t>(std::nearbyint(unit * (state.top - state.first))), 4,
                 static_cast<int32_t>(std::nearbyint(unit * (state.size + 1)))};
  RECTANGLE(fr, track, ui_colour(0));
  RECTANGLE(fr, thumb, box_edge_colour(boxstyle));
}

void DRAW_SCROLLBAR(const MenuState& state, const MenuDef& menu, int32_t page, int32_t align) {
  DRAW_SCROLLBAR(state, menu.rect, menu.box_style, page, align);
}

void DRAW_FULLSCREEN_SCROLLBAR(const MenuState& state, int32_t boxstyle, int32_t page, int32_t align) {
  DRAW_SCROLLBAR(state, RectType{0, 0, page_width(page), page_height(page)}, boxstyle, page, align);
}

// ---- Type-to-select --------------------------------------------------------------------------

std::string MENUSEARCHER::TEXT(int32_t index) const {
  if (index < 0) return "";
  if (strings) return static_cast<size_t>(index) < strings->size() ? (*strings)[index] : "";
  if (items) return static_cast<size_t>(index) < items->size() ? (*items)[index].text : "";
  return "";
}

namespace {

std::string lower(std::string s) {
  // The cast is needed because std::tolower is undefined for negative values, which bytes above
  // 127 have where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool starts_with_at(const std::string& haystack, size_t at, const std::string& needle) {
  return haystack.compare(at, needle.size(), needle) == 0 && at + needle.size() <= haystack.size();
}

bool alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

std::string background_marked(std::string_view matched, void* colour) {
  return BGTAG(*static_cast<int32_t*>(colour), matched);
}

}  // namespace

// Only the caption is lowered. SELECT_BY_TYPING already stores the query in lower case, but
// excludeword is compared as given and so must be lower case. Like the other matcher, it returns a
// position counted from 1, or 0 for no match.
int32_t MENUSEARCHER_FIND_WORD_BOUNDARY(const MENUSEARCHER& searcher, const std::string& caption,
                                        const SelectTypeState& state) {
  return FIND_ON_WORD_BOUNDARY_EXCLUDING(lower(caption), state.query, searcher.excludeword);
}

int32_t MENUSEARCHER_FIND_INSTR(const MENUSEARCHER&, const std::string& caption, const SelectTypeState& state) {
  // std::string::find reports an empty query at the very start, which would make every caption
  // match.
  if (state.query.empty()) return 0;
  size_t at = lower(caption).find(state.query);
  return at == std::string::npos ? 0 : static_cast<int32_t>(at) + 1;
}

// Looks only at places where a letter or digit follows something else. In "the tower", needle "t"
// with excludeword "the" skips the first word and gives 5; needle "the" turns the exclusion off
// and gives 1. The exclusion covers all words that begin with excludeword.
int32_t FIND_ON_WORD_BOUNDARY_EXCLUDING(const std::string& haystack, const std::string& needle,
                                        const std::string& excludeword) {
  const bool exclude = !excludeword.empty() && !starts_with_at(needle, 0, excludeword);
  for (size_t i = 0; i < haystack.size(); ++i) {
    if (!alnum(haystack[i]) || (i > 0 && alnum(haystack[i - 1]))) continue;
    if (starts_with_at(haystack, i, needle) && (!exclude || !starts_with_at(haystack, i, excludeword)))
      return static_cast<int32_t>(i) + 1;
  }
  return 0;
}

void SELECT_CLEAR(SelectTypeState& state) {
  state.buffer.clear();
  state.query.clear();
  state.query_at = 1;
}

bool SELECT_BY_TYPING(SelectTypeState& state, bool allow_numbers) {
  const double now = TIMER();
  // A pause of more than 0.7 between keys starts a new search instead of extending the old one.
  if (now - state.last_key_time > 0.7) SELECT_CLEAR(state);
  std::string typed = GETINPUTTEXT();
  if (typed.empty()) return false;
  // Returns before the text is stored, so digits and a minus sign can serve for editing values
  // without disturbing the search.
  if (!allow_numbers && ((typed[0] >= '0' && typed[0] <= '9') || typed[0] == '-')) return false;
  state.last_key_time = now;
  state.buffer += lower(typed);
  const std::string& b = state.buffer;
  // One letter typed repeatedly is searched as that single letter, so "aa" gives query "a" and
  // steps through the rows with a. The buffer keeps every key, so a following b makes the query
  // "aab". Digits are exempt: "11" means 11.
  if (b[0] >= '0' && b[0] <= '9') {
    state.query = b;
  } else if (b.find_first_not_of(b[0]) != std::string::npos) {
    state.query = b;
  } else {
    state.query = b.substr(0, 1);
  }
  return true;
}

void SELECT_MENUITEM(const MENUSEARCHER& searcher, SelectTypeState& state, MenuState& mstate) {
  int32_t index = mstate.pt;
  if (EMPTY(mstate)) {
    state.highlight_at = 0;
    return;
  }
  // A single-character query starts at the next row, so pressing the letter again moves on. A
  // longer one tests the current row first, and the cursor stays while that row still matches.
  if (state.query.size() == 1) LOOPVAR(index, mstate.first, mstate.last, 1);
  // Tries each row once, wrapping at the end. If none matches, pt stays and highlight_at is left
  // at 0.
  for (int32_t n = 0; n < mstate.last - mstate.first + 1; ++n) {
    state.highlight_at = searcher.matcher(searcher, searcher.TEXT(index), state);
    if (state.highlight_at != 0) {
      mstate.pt = index;
      RESET_MENU_EDIT_STATE();
      // Recorded so that HIGHLIGHT_MENU_TYPING_SELECTION doesn't take this move for one by key or
      // mouse and clear the query.
      state.remember_pt = index;
      return;
    }
    LOOPVAR(index, mstate.first, mstate.last, 1);
  }
}

void SELECT_ON_WORD_BOUNDARY_EXCLUDING(const std::vector<std::string>& menu, SelectTypeState& state,
                                       MenuState& mstate, const std::string& excludeword) {
  MENUSEARCHER searcher(menu);
  searcher.matcher = &MENUSEARCHER_FIND_WORD_BOUNDARY;
  searcher.excludeword = excludeword;
  SELECT_MENUITEM(searcher, state, mstate);
}

void SELECT_ON_WORD_BOUNDARY_EXCLUDING(const std::vector<BasicMenuItem>& menu, SelectTypeState& state,
                                       MenuState& mstate, const std::string& excludeword) {
  MENUSEARCHER searcher(menu);
  searcher.matcher = &MENUSEARCHER_FIND_WORD_BOUNDARY;
  searcher.excludeword = excludeword;
  SELECT_MENUITEM(searcher, state, mstate);
}

void SELECT_ON_WORD_BOUNDARY(const std::vector<std::string>& menu, SelectTypeState& state, MenuState& mstate) {
  SELECT_ON_WORD_BOUNDARY_EXCLUDING(menu, state, mstate, "");
}

void SELECT_ON_WORD_BOUNDARY(const std::vector<BasicMenuItem>& menu, SelectTypeState& state, MenuState& mstate) {
  SELECT_ON_WORD_BOUNDARY_EXCLUDING(menu, state, mstate, "");
}

void SELECT_INSTR(const std::vector<std::string>& menu, SelectTypeState& state, MenuState& mstate) {
  MENUSEARCHER searcher(menu);
  searcher.matcher = &MENUSEARCHER_FIND_INSTR;
  SELECT_MENUITEM(searcher, state, mstate);
}

// Marks the part of the caption that agrees with the query: "too" on "Tower" marks "To". When the
// latest search failed, highlight_at is 0, and the last good position is marked in another colour.
std::string HIGHLIGHT_MENU_TYPING_SELECTION_STRING(const std::string& caption, SelectTypeState& state) {
  if (state.query_at == 0) state.query_at = 1;
  if (state.highlight_at != 0) state.query_at = state.highlight_at;
  if (state.query_at < 1 || state.query.empty()) return caption;
  const size_t start = static_cast<size_t>(state.query_at - 1);
  if (start >= caption.size()) return caption;
  const std::string lcaption = lower(caption);
  size_t n = 0;
  while (n < state.query.size() && start + n < caption.size() && lcaption[start + n] == state.query[n]) ++n;
  // At least one character is marked so that the search place stays visible, except where the
  // caption opens with a markup tag, which marking its first character would split.
  if (n == 0 && caption.compare(0, 2, "${") != 0) n = 1;
  const int32_t colour = ui_colour(state.highlight_at != 0 ? 8 : 5);
  return caption.substr(0, start) + BGCOL_TEXT(caption.substr(start, n), colour) + caption.substr(start + n);
}

void HIGHLIGHT_MENU_TYPING_SELECTION(const std::vector<std::string>& menu, std::vector<std::string>& menu_display,
                                     SelectTypeState& state, const MenuState& mstate) {
  if (static_cast<int32_t>(menu.size()) - 1 != mstate.last || mstate.first != 0)
    showbug("highlight_menu_typing_selection: bad MenuState");
  // The cursor was moved by something other than the search, so the query no longer belongs to
  // this row.
  if (state.remember_pt != mstate.pt) SELECT_CLEAR(state);
  state.remember_pt = mstate.pt;
  menu_display = menu;
  if (mstate.pt >= 0 && static_cast<size_t>(mstate.pt) < menu.size())
    menu_display[mstate.pt] = HIGHLIGHT_MENU_TYPING_SELECTION_STRING(menu[mstate.pt], state);
}

// position counts from 1, so at position 5 the current match is at index 4. Direction 1 searches
// from index 5, 0 from index 4 and so may stay put, and -1 backwards from index 3. Each wraps
// around once; if nothing is found, position and y keep their values.
void ADVANCE_INCREMENTAL_SEARCH(const std::string& text, const std::string& query, int32_t& position,
                                int32_t direction, int32_t& y, Slice* text_slice) {
  const std::string ltext = lower(text), lquery = lower(query);
  size_t found = std::string::npos;
  if (direction == -1) {
    if (position - 2 >= 0) found = ltext.rfind(lquery, static_cast<size_t>(position - 2));
    if (found == std::string::npos) found = ltext.rfind(lquery);
  } else {
    int64_t from = static_cast<int64_t>(position) + direction - 1;
    if (from >= 0 && from <= static_cast<int64_t>(ltext.size())) found = ltext.find(lquery, static_cast<size_t>(from));
    if (found == std::string::npos) found = ltext.find(lquery);
  }
  if (found == std::string::npos) return;
  position = static_cast<int32_t>(found) + 1;
  // Wrapping at the slice's width makes y the height of the line as displayed; without a slice the
  // text isn't wrapped.
  const int32_t wide = text_slice ? text_slice->Width : kNoLimit;
  y = FIND_TEXT_CHAR_POSITION(text, static_cast<int32_t>(found), wide, 0, true).pos.y;
}

// The current match is coloured first, while position still fits the plain text; the tags put in
// afterwards would shift it. count is left untouched when the query is empty.
std::string HIGHLIGHT_FOR_INCREMENTAL_SEARCH(const std::string& text, const std::string& query, int32_t position,
                                             int32_t& count) {
  if (query.empty()) return text;
  std::string marked = text;
  // Equality also proves that the whole query fits before the end of the text, so the substr calls
  // below stay in range.
  if (position >= 1 && static_cast<size_t>(position - 1) < text.size() &&
      lower(text.substr(position - 1, query.size())) == lower(query)) {
    marked = text.substr(0, position - 1) + FGTAG(ui_colour(3), text.substr(position - 1, query.size())) +
             text.substr(position - 1 + query.size());
  }
  // Passed to background_marked by address, so it must live until REPLACESTR returns.
  int32_t colour = NEARCOLOR_FAST(150, 150, 0);
  count = REPLACESTR(marked, query, &background_marked, &colour, -1, true);
  return marked;
}
