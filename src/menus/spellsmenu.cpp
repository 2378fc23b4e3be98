/*
 * Runs the spells menu for one party slot as a small state machine: mode 0 picks a list, mode 1 a
 * spell from its grid, and quit ends the loop. Input moves the cursors; when the hero or the list
 * changes, the list and spell records are rebuilt from the game state, and painting works from
 * those records. A successful cast sets repeat, which makes the next tick use the same spell again
 * without waiting for input. Opening, ticks and closing must come in that order, with SETKEYS
 * before each tick.
 */
#include "menus/spellsmenu.h"

#include "formats/reload.h"
#include "gamedata/attack.h"
#include "gamedata/boxes.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/heroes.h"
#include "gamedata/names.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "menus/oobtarget.h"
#include "os/debug.h"
#include "state/attackcosts.h"
#include "state/autotags.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/playtimer.h"
#include "state/spelllists.h"
#include "state/tags.h"
#include "text/text.h"
#include "ui/menus.h"
#include "ui/menusounds.h"
#include "util/strings.h"
#include "util/util.h"

#include <algorithm>
#include <string>

void (*spells_menu_seam)(int32_t slot) = nullptr;
SpellsMenuPickerFn spells_menu_picker_seam = &MENU_ATTACK_TARG_PICKER;

void reset_spellsmenu_state() {
  spells_menu_seam = nullptr;
  spells_menu_picker_seam = &MENU_ATTACK_TARG_PICKER;
}

namespace {

constexpr int32_t kActiveSlots = 4;
constexpr int32_t kLeftButton = 1, kRightButton = 2;
constexpr int32_t kCancelCell = kSpellsMenuCells;
constexpr int32_t kNameWidth = 10;
constexpr int32_t kPickerXOffset = 36;
constexpr int32_t kCostChars = 30;
// UI colours

struct Region {
  int32_t x, y, w, h;
  bool holds(XYPair p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
};
// These are the boxes that SPELLS_MENU_PAINT draws by their centres, so the two must change
// together: a box 200 wide around x 206 starts at 106.
constexpr Region kHeroNameBox{106, 28, 200, 17};
constexpr Region kListBox{14, 20, 84, 60};
constexpr Region kSpellGrid{6, 86, 308, 96};
// Lies inside kSpellGrid, below the last row of cells, which ends at y 153, so the grid branches
// are the ones that handle clicks on it.
constexpr Region kCancelButton{9, 171, 96, 8};
Region list_row(int32_t i) { return {16, 25 + 10 * i, 128, 10}; }
// Cell 7 is column 1 of row 2, at 116, 106. Columns are 104 apart but a cell is 96 wide, so the 8
// pixels between them belong to no cell.
XYPair cell_pos(int32_t c) { return {12 + 104 * (c % 3), 90 + 8 * (c / 3)}; }
Region cell_region(int32_t c) { return {cell_pos(c).x, cell_pos(c).y, 96, 8}; }

bool pressed(int32_t key) { return KEYVAL(key) > 1; }

void hero_change(OLDSPELLSMENU_STATE& st, int32_t step) {
  // At most four steps: with no other hero in the active slots the fourth comes back to the
  // starting one, and the loop can't run on. Empty slots, id -1, are passed over because
  // SPELLS_MENU_REFRESH_HERO loads a hero by that id.
  for (int32_t tries = 0; tries < kActiveSlots; ++tries) {
    LOOPVAR(st.hero, 0, kActiveSlots - 1, step);
    if (GAMESTATE.party[st.hero].id != -1) break;
  }
  MENUSOUND(gamedata_game.gen[genCursorSound]);
  SPELLS_MENU_REFRESH_HERO(st);
}

// The cast of the spell under the cursor; false when it isn't usable.
void cast(OLDSPELLSMENU_STATE& st) {
  const SpellsMenuSpell& spell = st.spells[st.cursor];
  AttackDefinition atk;
  LOADATTACKDATA(atk, spell.attack);
  SPELLS_MENU_PAINT(st);  // the picker opens over the menu
  if (spells_menu_picker_seam(spell.attack, -1, st.hero, spell.name, kPickerXOffset, true)) {
    // cursor / 3 is the row, the same number SPELLS_MENU_REFRESH_LIST passed for the check and the
    // cost text, so the charge is made for the row that was shown. Paying can put other spells out
    // of reach, hence the rebuild of the records.
    SUBTRACT_ATTACK_COSTS(atk, st.hero, st.lists[st.list_cursor].type, st.cursor / 3);
    SPELLS_MENU_REFRESH_HERO(st);
    st.repeat = -1;
  } else {
    MENUSOUND(gamedata_game.gen[genCancelSound]);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Lists

void SPELLS_MENU_REFRESH_HERO(OLDSPELLSMENU_STATE& st) {
  HeroDefinition def;
  LOADHERODATA(def, GAMESTATE.party[st.hero].id);
  for (SpellsMenuList& r : st.lists) r = SpellsMenuList{};
  const bool hide_empty = READBIT(def.bits.data(), 3, 0, kHeroBitHideEmptyLists) != 0;
  int32_t count = 0;
  RELOAD::Node* menus = def.reld ? RELOAD::GETCHILDBYNAME(def.reld, "battle_menus") : nullptr;
  for (RELOAD::Node* node = menus ? RELOAD::FIRSTCHILD(menus) : nullptr; node; node = RELOAD::NEXTSIBLING(node)) {
    if (RELOAD::NODENAME(node) != "menu") {
      DEBUG("in spells_menu_refresh_hero: unexpected node hero_node:/battle_menus/" + RELOAD::NODENAME(node));
      continue;
    }
    // Four lists fill the records; the last one is kept for EXIT.
    if (count == kSpellsMenuLists) continue;
    RELOAD::Node* kind = RELOAD::GETCHILDBYNAME(node, "kind");
    RELOAD::Node* spells = kind ? RELOAD::GETCHILDBYNAME(kind, "spells") : nullptr;
    if (!spells) continue;
    const int64_t list = RELOAD::GETINTEGER(spells);
    if (list < 0 || list >= kSpellLists) {
      DEBUG("in spells_menu_refresh_hero: bad spell list index " + std::to_string(list));
      continue;
    }
    const int32_t n = static_cast<int32_t>(list);
    const int32_t type = def.list_types[n];
    if (type != kSpellListMp && type != kSpellListLevelMp) continue;  // random lists are for battle
    if (hide_empty && COUNT_AVAILABLE_SPELLS(st.hero, n) == 0) continue;
    if (def.list_names[n].empty()) continue;
    st.lists[count] = {RPAD(def.list_names[n], " ", kNameWidth), n, type};
    ++count;
  }
  // EXIT takes the place behind the last list. At most four lists get that far, so the fifth
  // record leaves room for it; its -1 values are how the other methods know it.
  st.lists[count] = {RPAD(READGLOBALSTRING(46, "EXIT", 10), " ", kNameWidth), -1, -1};
  st.count = count;
  // Another hero may have fewer lists: a cursor on 3 moves to 1, the EXIT record, when there is
  // just one.
  st.list_cursor = std::clamp(st.list_cursor, 0, count);
  SPELLS_MENU_REFRESH_LIST(st);
}

void SPELLS_MENU_REFRESH_LIST(OLDSPELLSMENU_STATE& st) {
  const SpellsMenuList& r = st.lists[st.list_cursor];
  if (r.type == -1) return;
  const HeroState& hero = GAMESTATE.party[st.hero];
  // Record 24 is left at its defaults, so SPELLS_MENU_PAINT finds empty texts there when the
  // cursor is on the cancel button.
  for (int32_t i = 0; i < kSpellsMenuCells; ++i) {
    SpellsMenuSpell& spell = st.spells[i];
    spell = SpellsMenuSpell{};
    const int32_t entry = hero.spells[r.list][i];
    // A stored entry is one higher than the attack's number, and anything below 1 is an empty
    // cell: 5 means attack 4.
    if (entry >= 1) {
      spell.attack = entry - 1;
      AttackDefinition atk;
      LOADATTACKDATA(atk, spell.attack);
      if (atk.useable_outside_battle) spell.can_use = ATKALLOWED(atk, st.hero, r.type, i / 3);
      spell.name = atk.name;
      spell.desc = atk.description;
      spell.cost = HERO_ATTACK_COST_INFO(atk, st.hero, r.type, i / 3);
    }
    spell.name = RPAD(spell.name, " ", kNameWidth);
  }
}

// ---------------------------------------------------------------------------
// Controls

int32_t SPELLS_MENU_CONTROL_HOVER() {
  const XYPair p = MOUSE_IN_COMPAT_VIEW(READMOUSE());
  for (int32_t c = 0; c < kSpellsMenuCells; ++c)
    if (cell_region(c).holds(p)) return c;
  if (kCancelButton.holds(p)) return kCancelCell;
  return -1;
}

void SPELLS_MENU_CONTROL(OLDSPELLSMENU_STATE& st) {
  if (st.mode == 1)
    SPELLS_MENU_CONTROL_PICK_SPELL(st);
  else
    SPELLS_MENU_CONTROL_WHICH_LIST(st);
}

void SPELLS_MENU_CONTROL_WHICH_LIST(OLDSPELLSMENU_STATE& st) {
  if (pressed(CC_CANCEL)) {
    st.quit = true;
    return;
  }
  if (pressed(CC_LEFT)) hero_change(st, -1);
  if (pressed(CC_RIGHT)) hero_change(st, 1);
  USEMENUSOUNDS(CC_UP, CC_DOWN);
  int32_t top = 0;
  // The grid shows the list under the cursor even before it is chosen, so a move to another list
  // has to reload the spells.
  const int32_t before_keys = st.list_cursor;
  USEMENU(st.list_cursor, top, 0, st.count, 5, CC_UP, CC_DOWN);
  if (st.list_cursor != before_keys) SPELLS_MENU_REFRESH_LIST(st);
  bool use = pressed(CC_USE);

  if (GET_GEN_BOOL("/mouse/mouse_menus")) {
    const int32_t remembered = st.list_cursor;
    int32_t hover = -1;
    const MouseState& m = READMOUSE();
    const XYPair p = MOUSE_IN_COMPAT_VIEW(READMOUSE());
    const bool left_up = m.release & kLeftButton, right_up = m.release & kRightButton;
    if (kSpellGrid.holds(p)) {
      if (left_up || right_up) {
        st.mode = 1;
        // The grid has gaps where the hover is -1; a click there starts at cell 0. Over the cancel
        // button the cursor becomes 24.
        st.cursor = std::max(SPELLS_MENU_CONTROL_HOVER(), 0);
        return;
      }
    } else if (kListBox.holds(p)) {
      for (int32_t i = 0; i <= st.count; ++i)
        if (list_row(i).holds(p)) hover = i;
      if (hover >= 0) {
        // A release counts when the cursor is already on that row, which holding the button there
        // brings about, and on EXIT in either case.
        if (left_up && (hover == st.list_cursor || hover == st.count)) use = true;
        if (m.buttons & kLeftButton) st.list_cursor = hover;
      }
    } else if (kHeroNameBox.holds(p)) {
      if (left_up) hero_change(st, 1);
    } else if (left_up) {
      st.quit = true;
      return;
    }
    if (right_up && m.drag_dist < 10) {
      // Off the rows a right click quits; on a row it merely moves the cursor. Over the grid the
      // method has returned before this.
      if (hover < 0) {
        st.quit = true;
        return;
      }
      st.list_cursor = hover;
    }
    if (st.list_cursor != remembered) {
      MENUSOUND(gamedata_game.gen[genCursorSound]);
      SPELLS_MENU_REFRESH_LIST(st);
    }
  }

  if (use) {
    // No sound on this path: SPELLS_MENU_CLOSE plays the cancel sound for every way out.
    if (st.lists[st.list_cursor].list == -1) {
      st.quit = true;
    } else {
      MENUSOUND(gamedata_game.gen[genAcceptSound]);
      st.mode = 1;
      st.cursor = 0;
    }
  }
}

void SPELLS_MENU_CONTROL_PICK_SPELL(OLDSPELLSMENU_STATE& st) {
  int32_t& c = st.cursor;
  if (st.repeat == 0) {
    if (pressed(CC_CANCEL)) {
      st.mode = 0;
      MENUSOUND(gamedata_game.gen[genCancelSound]);
    }
    if (pressed(CC_UP)) {
      // Up from the top row goes to the cancel button, and from there 24 - 3 lands on cell 21.
      // Down from the last row is held to 24 (22 + 3 = 25 is too far) and wraps from there to cell
      // 0. The column is lost either way.
      c -= 3;
      MENUSOUND(gamedata_game.gen[genCursorSound]);
      if (c < 0) c = kCancelCell;
    }
    if (pressed(CC_DOWN)) {
      c = c >= kCancelCell ? 0 : std::min(c + 3, kCancelCell);
      MENUSOUND(gamedata_game.gen[genCursorSound]);
    }
    // Sideways moves stay within the row: left from 6 goes to 8, right from 8 to 6. The cancel
    // button has no row, so it takes none of these keys.
    if (c < kCancelCell) {
      if (pressed(CC_LEFT)) {
        c = c % 3 == 0 ? c + 2 : c - 1;
        MENUSOUND(gamedata_game.gen[genCursorSound]);
      }
      if (pressed(CC_RIGHT)) {
        c = c % 3 == 2 ? c - 2 : c + 1;
        MENUSOUND(gamedata_game.gen[genCursorSound]);
      }
      if (pressed(SC_PAGE_UP)) {
        c = c % 3;
        MENUSOUND(gamedata_game.gen[genCursorSound]);
      }
      if (pressed(SC_PAGE_DOWN)) {
        c = c % 3 + 21;
        MENUSOUND(gamedata_game.gen[genCursorSound]);
      }
    }
  }
  bool use = pressed(CC_USE) || st.repeat != 0;

  if (GET_GEN_BOOL("/mouse/mouse_menus") && st.repeat != -1) {
    const int32_t hover = SPELLS_MENU_CONTROL_HOVER();
    const int32_t remembered = c;
    const MouseState& m = READMOUSE();
    const XYPair p = MOUSE_IN_COMPAT_VIEW(READMOUSE());
    const bool left_up = m.release & kLeftButton, right_up = m.release & kRightButton;
    if (!kSpellGrid.holds(p)) {
      if (kListBox.holds(p)) {
        if (left_up) {
          st.mode = 0;
          return;
        }
      } else if (kHeroNameBox.holds(p)) {
        if (left_up) {
          st.mode = 0;
          hero_change(st, 1);
        }
      } else if (left_up) {
        st.quit = true;
        return;
      }
    } else if (hover >= 0 && left_up) {
      // The first click on another cell only moves the cursor and a second one uses the spell,
      // while the cancel button acts on the first.
      if (hover == c || hover == kCancelCell) use = true;
      c = hover;
    }
    if (right_up && m.drag_dist < 10) {
      if (hover < 0)
        st.mode = 0;
      else
        c = hover;
    }
    if (c != remembered) MENUSOUND(gamedata_game.gen[genCursorSound]);
  }

  if (!use) return;
  // Cleared before the cast, since only a successful one may set it again. The repeats end when
  // the picker answers false or when paying has left can_use false.
  st.repeat = 0;
  if (c == kCancelCell) st.mode = 0;
  if (c < kCancelCell && st.spells[c].can_use)
    cast(st);
  else
    MENUSOUND(gamedata_game.gen[genCancelSound]);
}

// ---------------------------------------------------------------------------
// Drawing

void SPELLS_MENU_PAINT(OLDSPELLSMENU_STATE& st) {
  const int32_t page = st.page;
  Frame* fr = VPAGE_FRAME(page);
  const int32_t lit = gamedata_run.uilook[uiSelected + st.tog];
  // Box styles count from 1 here.
  CENTERFUZ(160, 100, 312, 184, 1, page);
  CENTERBOX(206, 36, 200, 17, 2, page);
  CENTERBOX(56, 50, 84, 60, 2, page);
  CENTERBOX(160, 134, 308, 96, 2, page);
  RECTANGLE(fr, 6, 168, 308, 1, gamedata_run.boxlook[1].bgcol);

  for (int32_t i = 0; i <= st.count; ++i) {
    // The list cursor flashes while a list is being chosen; in spell mode it keeps its background
    // but stops flashing, which marks the open list.
    if (i != st.list_cursor)
      TEXTCOLOR(gamedata_run.uilook[uiMenuItem], 0);
    else if (st.mode == 0)
      TEXTCOLOR(lit, gamedata_run.uilook[uiHighlightB]);
    else
      TEXTCOLOR(gamedata_run.uilook[uiMenuItem], gamedata_run.uilook[uiHighlightB]);
    PRINTSTR(st.lists[i].name, 16, 25 + 10 * i, page);
  }

  if (st.lists[st.list_cursor].list != -1) {
    for (int32_t c = 0; c < kSpellsMenuCells; ++c) {
      const SpellsMenuSpell& spell = st.spells[c];
      if (st.mode == 1 && c == st.cursor)
        TEXTCOLOR(spell.can_use ? lit : gamedata_run.uilook[uiMenuItem], gamedata_run.uilook[uiHighlightA]);
      else
        TEXTCOLOR(gamedata_run.uilook[spell.can_use ? uiMenuItem : uiDisabledItem], 0);
      PRINTSTR(spell.name, cell_pos(c).x, cell_pos(c).y, page);
    }
    if (st.mode == 1) {
      if (st.cursor == kCancelCell)
        TEXTCOLOR(lit, gamedata_run.uilook[uiHighlightA]);
      else
        TEXTCOLOR(gamedata_run.uilook[uiMenuItem], 0);
      PRINTSTR(st.cancel_text, kCancelButton.x, kCancelButton.y, page);
      const SpellsMenuSpell& spell = st.spells[st.cursor];
      if (!spell.desc.empty()) RECTANGLE(fr, 6, 155, 308, 1, gamedata_run.boxlook[2].bgcol);
      TEXTCOLOR(gamedata_run.uilook[uiSpellDescription], 0);
      // A long cost keeps its end and loses its beginning. At 8 pixels a character, 30 characters
      // start at 311 - 240 = 71.
      const std::string cost =
          spell.cost.size() > kCostChars ? spell.cost.substr(spell.cost.size() - kCostChars) : spell.cost;
      PRINTSTR(cost, 311 - 8 * static_cast<int32_t>(cost.size()), 171, page);
      PRINTSTR(spell.desc, 9, 158, page);
    }
  }

  const std::string& name = GAMESTATE.party[st.hero].name;
  if (st.count == 0) {
    const std::string line = name + " " + st.no_spells_text;
    EDGEPRINT(line, 160 - TEXTWIDTH(line) / 2, 120, gamedata_run.uilook[uiText], page);
  }
  EDGEPRINT(name, 206 - TEXTWIDTH(name) / 2, 31, gamedata_run.uilook[uiText], page);
}

// ---------------------------------------------------------------------------
// The loop

void SPELLS_MENU_OPEN(OLDSPELLSMENU_STATE& st, int32_t slot) {
  st = OLDSPELLSMENU_STATE{};
  st.hero = slot;
  st.list_cursor = 0;
  st.cancel_text = READGLOBALSTRING(51, "(CANCEL)", 10);
  st.no_spells_text = READGLOBALSTRING(133, "has no spells", 20);
  SPELLS_MENU_REFRESH_HERO(st);
  st.page = COMPATPAGE();
  // Copied before the first painting, so it holds the screen without the menu.
  st.holdscreen = DUPLICATEPAGE(st.page);
  MENUSOUND(gamedata_game.gen[genAcceptSound]);
  SETKEYS();
}

bool SPELLS_MENU_TICK(OLDSPELLSMENU_STATE& st) {
  st.tog ^= 1;
  PLAYTIMER();
  SPELLS_MENU_CONTROL(st);
  if (st.quit) return true;
  // Without this, traces of the last tick would stay, such as a longer description showing behind
  // a shorter one.
  COPYPAGE(st.holdscreen, st.page);
  SPELLS_MENU_PAINT(st);
  return false;
}

void SPELLS_MENU_CLOSE(OLDSPELLSMENU_STATE& st) {
  MENUSOUND(gamedata_game.gen[genCancelSound]);
  SETKEYS();
  FREEPAGE(st.holdscreen);
  FREEPAGE(st.page);
  st.holdscreen = st.page = -1;
  // A cast may have changed the party, so a death check is asked for and the tags are worked out
  // again.
  state_game.check_for_death = true;
  EVALHEROTAGS();
  EVALITEMTAGS();
  TAG_UPDATES(true);
}

void OLD_SPELLS_MENU(int32_t slot) {
  if (spells_menu_seam) return spells_menu_seam(slot);
  OLDSPELLSMENU_STATE st;
  SPELLS_MENU_OPEN(st, slot);
  for (;;) {
    SETWAIT(state_game.tick_length_ms);
    SETKEYS();
    if (SPELLS_MENU_TICK(st)) break;
    SETVISPAGE(vpage, true);
    // No wait after a successful cast, so the picker opens again at once for the next one.
    if (st.repeat == 0) DOWAIT();
  }
  SPELLS_MENU_CLOSE(st);
}
