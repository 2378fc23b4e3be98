/*
 * Lets the player pick two places, in the row of four active slots or in the reserve list below,
 * and swaps the heroes there. HERO_SWAP_MENU_TICK gathers mouse and key input into the cursor and
 * a use flag, applies the pick, then redraws over the saved background. The cursor is shared
 * between two menus: a list row of -1 means the top row has it, and party_menu.pt then names the
 * slot. After a swap HERO_SWAP_MENU_INIT rebuilds the list, since its rows map to party slots that
 * have just changed.
 */
#include "menus/teammenu.h"

#include "gamedata/boxes.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/names.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "slices/slicelookup.h"
#include "slices/slices.h"
#include "state/controls.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/party.h"
#include "state/partyupdates.h"
#include "state/playtimer.h"
#include "state/roster.h"
#include "text/text.h"
#include "ui/menusounds.h"
#include "util/util.h"

#include <algorithm>
#include <string>


namespace {

constexpr int32_t kActiveSlots = 4;
constexpr int32_t kPosCentred = 40400000;  // centred on the page
constexpr int32_t kLeftButton = 1, kRightButton = 2;
constexpr int32_t kRowH = 10, kMaxRowsShown = 8;

// Right and bottom edges are excluded, so neighbouring cells and rows never both claim a point.
bool inside(int32_t x, int32_t y, const RectType& r) {
  return x >= r.x && x < r.x + r.wide && y >= r.y && y < r.y + r.high;
}

// The range test comes before the array access, so a first_choice of -1 or a list pick of 4 and up
// can be passed in; beyond the party it simply answers false.
bool occupied(int32_t slot) { return slot >= 0 && slot < kPartySlots && GAMESTATE.party[slot].id >= 0; }
bool locked_hero(int32_t slot) { return occupied(slot) && GAMESTATE.party[slot].locked != 0; }

XYPair centre(const HeroSwapState& st) { return {vpages[st.page]->w / 2, vpages[st.page]->h / 2}; }

// Cells are 30 apart: with the centre at 160 the four start at 105, 135, 165 and 195.
int32_t cell_x(XYPair c, int32_t i) { return c.x + 30 * i - 55; }

bool on_top_row(const HeroSwapState& st) { return st.list_menu.pt < 0; }
bool first_is_active(const HeroSwapState& st) { return st.first_choice >= 0 && st.first_choice < kActiveSlots; }
bool is_remove_row(const HeroSwapState& st, int32_t row) { return row >= 0 && row == st.remove_row; }

// The party slot a pick names: the highlighted active slot or a list row's.
int32_t slot_of_cursor(const HeroSwapState& st) {
  return on_top_row(st) ? st.party_menu.pt : st.list_slot[st.list_menu.pt];
}
// Needs a first choice to exist. A first_choice of 6 means list row 2 and gives list_slot[2]; 0 to
// 3 are already party slots.
int32_t slot_of_first(const HeroSwapState& st) {
  return first_is_active(st) ? st.first_choice : st.list_slot[st.first_choice - kActiveSlots];
}

// A list row that would be refused as the second pick after an active first choice.
bool refused_row(const HeroSwapState& st, int32_t row) {
  if (!first_is_active(st)) return false;
  return (ACTIVE_PARTY_SIZE() <= 1 && is_remove_row(st, row)) || locked_hero(st.first_choice);
}

// The rows start at c.y and the panel 5 pixels above, whatever their number: 8 rows give a height
// of 90 and a top of c.y + 40 - 45, leaving 5 pixels below the last row as well.
RectType list_panel(const HeroSwapState& st) {
  const XYPair c = centre(st);
  const int32_t w = 8 * st.widest + 16, h = (st.rows_shown + 1) * kRowH;
  return {c.x - w / 2, c.y + 5 * st.rows_shown - h / 2, w, h};
}

// A refusal returns with first_choice intact, so the player can try another second pick. The rules
// are the same in either order of picking: the only active hero can't be removed, and a locked
// active hero can't go to the reserve but may trade places within the top row.
void second_pick(HeroSwapState& st) {
  const bool one_hero = ACTIVE_PARTY_SIZE() <= 1;
  if (first_is_active(st)) {
    if (one_hero && is_remove_row(st, st.list_menu.pt)) return;
    if (locked_hero(st.first_choice) && !on_top_row(st)) return;
  } else {
    if (one_hero && on_top_row(st) && is_remove_row(st, st.first_choice - kActiveSlots)) return;
    if (on_top_row(st) && locked_hero(st.party_menu.pt)) return;
  }
  // Both slots are worked out from the old list here; clearing the first choice or rebuilding the
  // rows earlier would make them point elsewhere.
  DOSWAP(slot_of_cursor(st), slot_of_first(st));
  st.first_choice = -1;
  HERO_SWAP_MENU_INIT(st);
}

void use_pick(HeroSwapState& st) {
  const bool locked_pick = (on_top_row(st) && locked_hero(st.party_menu.pt)) ||
                           (first_is_active(st) && locked_hero(st.first_choice));
  // With this preference bit on, a locked active hero is turned down already as a first pick. With
  // it off, second_pick alone decides, so reordering within the active row stays possible.
  if (PREFBIT(20) && locked_pick) {
    MENUSOUND(gamedata_game.gen[genCancelSound]);
    return;
  }
  MENUSOUND(gamedata_game.gen[genAcceptSound]);
  if (st.first_choice < 0) {
    // List rows are stored shifted by the four active slots, so row 2 becomes 6 and can't be
    // mistaken for slot 2.
    st.first_choice = on_top_row(st) ? st.party_menu.pt : kActiveSlots + st.list_menu.pt;
    return;
  }
  second_pick(st);
}

}  // namespace

void HERO_SWAP_MENU_INIT(HeroSwapState& st) {
  int32_t rows = 0;
  st.remove_row = -1;
  for (int32_t slot = kActiveSlots; slot < kPartySlots; ++slot) {
    const HeroState& hero = GAMESTATE.party[slot];
    // Locked reserve heroes get no row at all, so the pick code only has to check locks on active
    // slots.
    if (hero.id < 0 || hero.locked) continue;
    st.list_slot[rows] = slot;
    st.list_caption[rows] = hero.name;
    // The width only grows while the menu is open, so the panel doesn't shrink when the longest
    // name leaves the list.
    st.widest = std::max(st.widest, static_cast<int32_t>(hero.name.size()));
    ++rows;
  }
  // The REMOVE row stands for an empty reserve slot; with none it is left
  // out, so a swap never moves a hero into an occupied slot.
  for (int32_t slot = kActiveSlots; slot < kPartySlots; ++slot) {
    if (GAMESTATE.party[slot].id != -1) continue;
    st.remove_row = rows;
    st.list_slot[rows] = slot;
    st.list_caption[rows] = READGLOBALSTRING(48, "REMOVE", 10);
    st.widest = std::max(st.widest, 7);
    ++rows;
    break;
  }
  MenuState& m = st.list_menu;
  m.first = 0;
  // With 12 rows last is 11, size 7, and 8 rows are shown, so top can be at most 4. With no rows
  // last is -1, and the inner maximum keeps the clamp's upper bound at 0.
  m.last = rows - 1;
  m.size = std::min(7, m.last);
  m.spacing = kRowH;
  st.rows_shown = std::min(kMaxRowsShown, m.last + 1);
  // A cursor past a list that shrank goes to its end (or the top row).
  m.pt = std::min(m.pt, m.last);
  // Drops a first choice whose row is gone: with 3 rows the highest valid value is 6.
  if (st.first_choice >= kActiveSlots + rows) st.first_choice = -1;
  m.top = std::clamp(m.top, 0, std::max(0, m.last - std::max(m.size, 0)));
  st.party_menu.need_update = -1;
}

void HERO_SWAP_MENU_DISPLAY(HeroSwapState& st) {
  const int32_t page = st.page;
  const XYPair c = centre(st);
  const int32_t blink = st.party_menu.tog;
  CENTERBOX(c.x, c.y - 34, 130, 38, 1, page);
  for (int32_t i = 0; i < kActiveSlots; ++i) {
    const int32_t x = cell_x(c, i), y = c.y - 40;
    // An empty slot gets a background only as the first choice, which is then its only sign of
    // being picked.
    if (occupied(i) || st.first_choice == i) RECTANGLE(VPAGE_FRAME(page), x, y, 20, 20, gamedata_run.boxlook[0].bgcol);
    if (!occupied(i)) continue;
    Slice* walkabout = GAMESTATE.party[i].walkabout_slice;
    if (!walkabout) continue;
    control_hooks.SET_WALKABOUT_FRAME(walkabout, dirDown, 0);
    if (Slice* sprite = LOOKUPSLICESAFE(SL_WALKABOUT_SPRITE, walkabout))
      DRAWSLICEAT(sprite, x, st.first_choice == i ? y - 6 : y, 20, 20, page, true);
  }
  // The offset of -49 is 6 more than a cell's left edge, which centres an 8 pixel character over a
  // 20 pixel cell.
  if (on_top_row(st))
    EDGEPRINT(std::string(1, '\x18'), c.x + 30 * st.party_menu.pt - 49, c.y - 48,
              gamedata_run.uilook[uiSelected + blink], page);

  if (st.allow_reserve) {
    const MenuState& m = st.list_menu;
    const RectType panel = list_panel(st);
    EDGEBOXSTYLE(panel, 0, page);
    DRAW_SCROLLBAR(m, panel, 0, page, 2);
    for (int32_t r = m.top; r <= std::min(m.top + 7, m.last); ++r) {
      const bool cursor = r == m.pt, first = st.first_choice == kActiveSlots + r;
      // Later tests override earlier ones: plain, first choice, cursor, refused. The blink value
      // of 0 or 1 picks between two neighbouring colours and applies to the cursor row alone.
      int32_t col = gamedata_run.uilook[uiMenuItem];
      if (first) col = gamedata_run.uilook[uiSelectedDisabled];
      if (cursor) col = gamedata_run.uilook[(first ? uiSelectedDisabled : uiSelected) + blink];
      // a refused hero borrows the time-bar colours
      if (refused_row(st, r)) col = gamedata_run.uilook[cursor ? uiTimeBar - blink : uiTimeBar];
      EDGEPRINT(st.list_caption[r], kPosCentred, c.y + kRowH * (r - m.top), col, page);
    }
  }

  if (!st.info.empty()) {
    CENTERBOX(c.x, c.y - 56, 8 * static_cast<int32_t>(st.info.size()) + 16, 14, 1, page);
    EDGEPRINT(st.info, kPosCentred, c.y - 61, gamedata_run.uilook[uiText], page);
  }
}

void HERO_SWAP_MENU_MOUSE_CONTROL(HeroSwapState& st) {
  const int32_t noted_top = st.party_menu.pt, noted_list = st.list_menu.pt, noted_first = st.first_choice;
  MouseState& mouse = READMOUSE();
  const XYPair c = centre(st);
  const int32_t x = mouse.x, y = mouse.y;
  const bool left = mouse.release & kLeftButton, right = mouse.release & kRightButton;
  // A release after a drag of 10 or more isn't a click, so dragging to scroll the list neither
  // picks a row nor closes the menu.
  const bool click = mouse.drag_dist < 10;

  // The same area as the 130 by 38 box drawn around c.y - 34; the two must be changed together.
  if (inside(x, y, {c.x - 65, c.y - 53, 130, 38})) {
    int32_t hovered = -1;
    for (int32_t i = 0; i < kActiveSlots; ++i)
      if (inside(x, y, {cell_x(c, i), c.y - 40, 30, 30})) hovered = i;
    if (left && hovered >= 0) {
      // Clicking the highlighted slot uses it, while another slot is only highlighted first. Once
      // a first choice exists, a single click does both. The flag is acted on later in the tick,
      // after the cursor has gone to the top row.
      if (hovered == st.party_menu.pt) {
        st.use_pressed = -1;
      } else {
        st.party_menu.pt = hovered;
        if (st.first_choice >= 0) st.use_pressed = -1;
      }
      st.list_menu.pt = -1;
    }
  } else if (st.allow_reserve && inside(x, y, list_panel(st))) {
    MenuState& m = st.list_menu;
    const RectType panel = list_panel(st);
    int32_t hovered = -1;
    for (int32_t r = m.top; r <= std::min(m.top + 7, m.last); ++r)
      if (inside(x, y, {panel.x, c.y + kRowH * (r - m.top), panel.wide, kRowH})) hovered = r;
    if (left && click && hovered >= 0) {
      if (hovered == m.pt) {
        st.use_pressed = -1;
      } else {
        m.pt = hovered;
        if (st.first_choice >= 0) st.use_pressed = -1;
      }
    }
    // Scrolling moves the list, not a cursor that is on the top row.
    const int32_t pt = m.pt;
    m.hover = hovered;
    MOUSE_SCROLL_MENU(m);
    MOUSE_DRAG_MENU(m, kLeftButton, 10, 1.0);
    if (pt < 0) m.pt = pt;
  } else if (left && click) {
    // A click outside both boxes closes the menu. Without the reserve, the place where the list
    // would be counts as outside too.
    st.quit = -1;
  }

  if (right && click) {
    if (st.first_choice >= 0) {
      MENUSOUND(gamedata_game.gen[genCancelSound]);
      st.first_choice = -1;
    } else {
      st.quit = -1;
    }
  }

  // Comparing with the values noted on entry covers every way the cursor or first choice can move
  // here, and has the tick rebuild the name box.
  if (st.party_menu.pt != noted_top || st.list_menu.pt != noted_list || st.first_choice != noted_first) {
    MENUSOUND(gamedata_game.gen[genCursorSound]);
    st.party_menu.need_update = -1;
    st.list_menu.need_update = -1;
  }
}

void HERO_SWAP_MENU_OPEN(HeroSwapState& st, bool allow_reserve) {
  st = HeroSwapState{};
  st.allow_reserve = allow_reserve ? -1 : 0;
  st.page = vpage;
  st.holdpage = ALLOCATEPAGE();
  COPYPAGE(vpage, st.holdpage);
  st.party_menu.pt = 0;
  // Set before the list is built because HERO_SWAP_MENU_INIT keeps a cursor of -1, so the menu
  // starts on the top row.
  st.list_menu.pt = -1;
  st.list_menu.last = -1;
  st.first_choice = -1;
  HERO_SWAP_MENU_INIT(st);
  SHOW_VIRTUAL_GAMEPAD();
  MENUSOUND(gamedata_game.gen[genAcceptSound]);
  SETKEYS();
}

bool HERO_SWAP_MENU_TICK(HeroSwapState& st) {
  st.party_menu.tog ^= 1;
  PLAYTIMER();
  if (GET_GEN_BOOL("/mouse/mouse_menus")) HERO_SWAP_MENU_MOUSE_CONTROL(st);

  if (KEYVAL(CC_CANCEL) > 1) {
    if (st.first_choice >= 0) {
      MENUSOUND(gamedata_game.gen[genCancelSound]);
      st.first_choice = -1;
    } else {
      st.quit = -1;
    }
  }

  MenuState& m = st.list_menu;
  bool moved = false;
  // Up and down run through a ring of the top row and all list rows: with 3 rows, down goes -1, 0,
  // 1, 2 and back to -1. Without the reserve the cursor can't leave the top row.
  if (st.allow_reserve && m.last >= 0) {
    if (KEYVAL(CC_UP) > 1) {
      MENUSOUND(gamedata_game.gen[genCursorSound]);
      m.pt = m.pt < 0 ? m.last : m.pt - 1;
      moved = true;
    }
    if (KEYVAL(CC_DOWN) > 1) {
      MENUSOUND(gamedata_game.gen[genCursorSound]);
      m.pt = m.pt < 0 ? 0 : (m.pt >= m.last ? -1 : m.pt + 1);
      moved = true;
    }
  }
  if (moved) {
    // Scrolls just enough to keep the cursor within the 8 visible rows: row 9 with top 0 moves top
    // to 2. Reaching the top row scrolls the list back to its start.
    if (m.pt < m.top) m.top = std::max(m.pt, 0);
    if (m.pt > m.top + 7) m.top = m.pt - 7;
    st.party_menu.need_update = -1;
  }

  if (on_top_row(st)) {
    if (KEYVAL(CC_LEFT) > 1) {
      MENUSOUND(gamedata_game.gen[genCursorSound]);
      // Adding 3 instead of subtracting 1 keeps the remainder from going negative, so slot 0 wraps
      // to 3.
      st.party_menu.pt = (st.party_menu.pt + kActiveSlots - 1) % kActiveSlots;
      st.party_menu.need_update = -1;
    }
    if (KEYVAL(CC_RIGHT) > 1) {
      MENUSOUND(gamedata_game.gen[genCursorSound]);
      st.party_menu.pt = (st.party_menu.pt + 1) % kActiveSlots;
      st.party_menu.need_update = -1;
    }
  }
  if (KEYVAL(CC_USE) > 1) st.use_pressed = -1;

  // Tested before the use flag, so a tick that closes the menu never makes a swap, and it leaves
  // without drawing.
  if (st.quit) return true;

  if (st.use_pressed) {
    // The flag stays set until cleared, so without this line one press would pick again on the
    // next tick.
    st.use_pressed = 0;
    use_pick(st);
  }

  // Comes after the pick because a swap requests the update too, and the box then names the slot's
  // new hero in the same tick.
  if (st.party_menu.need_update) {
    st.party_menu.need_update = 0;
    st.info = on_top_row(st) && occupied(st.party_menu.pt) ? GAMESTATE.party[st.party_menu.pt].name : "";
  }

  COPYPAGE(st.holdpage, st.page);
  HERO_SWAP_MENU_DISPLAY(st);
  return false;
}

void HERO_SWAP_MENU_CLOSE(HeroSwapState& st) {
  CLEARKEYS();
  MENUSOUND(gamedata_game.gen[genCancelSound]);
  FREEPAGE(st.holdpage);
  st.holdpage = -1;
  // Runs on every close, whether or not anything was swapped, so swaps made along the way are
  // followed up once at the end.
  PARTY_CHANGE_UPDATES();
}

void HERO_SWAP_MENU(bool allow_reserve) {
  HeroSwapState st;
  HERO_SWAP_MENU_OPEN(st, allow_reserve);
  menus_game.hero_swap_menu_open = &st;
  for (;;) {
    SETWAIT(state_game.tick_length_ms);
    SETKEYS();
    if (HERO_SWAP_MENU_TICK(st)) break;
    SETVISPAGE(vpage, true);
    DOWAIT();
  }
  // The pointer refers to a local record, so it has to be cleared before this function returns.
  menus_game.hero_swap_menu_open = nullptr;
  HERO_SWAP_MENU_CLOSE(st);
}
