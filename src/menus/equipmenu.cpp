/*
 * Runs the equipment screen as a two-mode state machine held in one EquipMenuState. In mode 0 a
 * cursor walks the slot rows, and using a slot switches to mode 1, a list of inventory items that
 * fit it with a preview of their effect on the stats. EQUIP_MENU opens the screen, ticks it until
 * quit is set and closes it; each tick handles input before it draws. EQUIP_MENU_SETUP derives the
 * captions and fitting lists from the hero and the inventory, so it has to run again whenever the
 * hero, the worn items or the inventory changes. Input handlers also keep the info line and the
 * stat preview in step with the cursor.
 */
#include "menus/equipmenu.h"

#include "gamedata/boxes.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/names.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "state/autotags.h"
#include "state/equip.h"
#include "state/gameglobals.h"
#include "state/herostats.h"
#include "state/party.h"
#include "state/playtimer.h"
#include "text/markup.h"
#include "text/text.h"
#include "ui/menusounds.h"
#include "util/strings.h"

#include <algorithm>
#include <string>
#include <vector>


namespace {

constexpr int32_t kEquipSlots = 5;
// Cursor rows 0-4 are the equipment slots, so a row number below kEquipSlots doubles as an index
// into equip and fitting.
constexpr int32_t kRemoveAllRow = 5, kExitRow = 6;
constexpr int32_t kStatCapBase = 65;  // gen(65 + stat): the stat's cap when 1 or more
constexpr int32_t kBonusWord = 54;    // item words 54-65: stat bonuses
constexpr int32_t kLeftButton = 1, kRightButton = 2;
// A button released after a longer drag than this, in pixels, doesn't count as a click where the
// drag is checked.
constexpr int32_t kMaxClickDrag = 9;
constexpr int32_t kViewW = 320;

// Mouse rectangles and drawing positions on the 320 x 200 view.
constexpr RectType kNameBox = {14, 10, 140, 16};
constexpr RectType kSlotBox = {196, 36, 80, 78};
constexpr RectType kListBox = {188, 24, 96, 152};
// Seven rows of 9 pixels from y 45 end at 108, inside kSlotBox, which ends at 114.
constexpr int32_t kSlotRowX = 204, kSlotRowY = 45, kSlotRowH = 9, kSlotRowW = 64;
// The list box has room for 18 rows: 28 + 18 * 8 = 172, and the box ends at 176.
constexpr int32_t kListRowX = 192, kListRowY = 28, kListRowH = 8, kListRowW = 88;

bool inside(int32_t x, int32_t y, const RectType& r) {
  return x >= r.x && x < r.x + r.wide && y >= r.y && y < r.y + r.high;
}

bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// The clamp keeps the array index valid whatever who holds; the reference is to the live party
// record, so changes to the hero show at once.
HeroState& hero_of(const EquipMenuState& st) { return GAMESTATE.party[std::clamp(st.who, 0, kPartySlots - 1)]; }

bool equip_slot(int32_t slot) { return slot >= 0 && slot < kEquipSlots; }

// The fitting count of the slot under the slot cursor (0 off the five slots).
int32_t fit_count(const EquipMenuState& st) { return equip_slot(st.slot) ? st.fitting[st.slot].count : 0; }

// Gives -1 both for an empty slot and for the rows that aren't slots, so callers need just one
// test.
int32_t worn(const EquipMenuState& st, int32_t slot) { return equip_slot(slot) ? hero_of(st).equip[slot].id : -1; }

// Item words 54-65 of item id (zeros for -1).
HeroStats item_bonuses(int32_t id) {
  HeroStats out{};
  if (id < 0) return out;
  std::vector<int32_t> buf;
  LOADITEMDATA(buf, id);
  for (int32_t i = 0; i < kHeroStats; ++i) out[i] = buf[kBonusWord + i];
  return out;
}

std::string item_description(int32_t id) { return id < 0 ? std::string() : READITEMDESCRIPTION(id); }

// Order matters: the setup needs the new who, and the info line then reads that hero's item in the
// same slot, as the slot cursor doesn't move.
void next_hero(EquipMenuState& st, int32_t direction) {
  st.who = LOOP_ACTIVE_PARTY_SLOT(st.who, direction);
  EQUIP_MENU_SETUP(st);
  MENUSOUND(gamedata_game.gen[genCursorSound]);
  st.info = EQUIP_MENU_EQUIPPED_ITEM_INFO(st);
}

// Step 6 of the slot picker's tick; false when the tick's input ends there.
bool slot_picker_mouse(EquipMenuState& st, bool& use) {
  // Remembered so that the sound and the info line are refreshed only when the mouse really moves
  // the cursor.
  const int32_t noted = st.slot;
  const MouseState& mouse = READMOUSE();
  const XYPair p = MOUSE_IN_COMPAT_VIEW(mouse);
  const bool left = mouse.release & kLeftButton, right = mouse.release & kRightButton;
  int32_t hovered = -1;
  if (inside(p.x, p.y, kNameBox)) {
    if (st.can_switch_hero && left) next_hero(st, 1);
  } else if (inside(p.x, p.y, kSlotBox)) {
    for (int32_t r = 0; r <= kExitRow; ++r)
      if (inside(p.x, p.y, {kSlotRowX, kSlotRowY + kSlotRowH * r, kSlotRowW, kSlotRowH})) hovered = r;
    if (hovered >= 0 && left) {
      // The first click on a row selects it and a click on the selected row uses it; the exit row
      // is used at the first click. With the cursor on row 0, clicking row 2 moves there, and
      // clicking it again opens it.
      if (hovered == st.slot || hovered == kExitRow) use = true;
      st.slot = hovered;
    }
  } else if (left) {
    // A left release outside both the name box and the slot box closes the screen; false tells the
    // caller to drop a pending use as well.
    st.quit = -1;
    return false;
  }
  // A right click on a row moves the cursor there without using it; anywhere else it leaves the
  // screen.
  if (right && mouse.drag_dist <= kMaxClickDrag) {
    if (hovered < 0) {
      st.quit = -1;
      return false;
    }
    st.slot = hovered;
  }
  if (st.slot != noted) {
    MENUSOUND(gamedata_game.gen[genCursorSound]);
    st.info = EQUIP_MENU_EQUIPPED_ITEM_INFO(st);
  }
  return true;
}

void item_list_mouse(EquipMenuState& st, bool& use, bool& cancel) {
  MenuState& m = st.item_menu;
  // The row before any mouse handling, including the scrolling and dragging below, which may also
  // move pt.
  const int32_t noted = m.pt;
  const int32_t n = fit_count(st);
  const MouseState& mouse = READMOUSE();
  const XYPair p = MOUSE_IN_COMPAT_VIEW(mouse);
  const bool click = mouse.drag_dist <= kMaxClickDrag;
  const bool left = mouse.release & kLeftButton, right = mouse.release & kRightButton;
  int32_t hovered = -1;
  if (inside(p.x, p.y, kListBox)) {
    // Row n, one past the last fitting item, is a real row (the default weapon or nothing), so the
    // bound includes n. With 3 fitting items rows 0-3 can be hit; a longer list is cut at top +
    // size.
    for (int32_t i = m.top; i <= std::min(m.top + m.size, n); ++i)
      if (inside(p.x, p.y, {kListRowX, kListRowY + kListRowH * (i - m.top), kListRowW, kListRowH})) hovered = i;
    if (hovered >= 0 && click && left) {
      // As in the slot picker, only a click on the row already selected uses it; pt is set
      // afterwards so that the comparison sees the old row.
      if (hovered == m.pt) use = true;
      m.pt = hovered;
    }
  } else if (left && click) {
    cancel = true;
  }
  if (right && click) {
    if (hovered < 0) cancel = true;
    else m.pt = hovered;
  }
  // The hovered row and the row height are stored in the menu record before the scroll and drag
  // helpers are given it.
  m.hover = hovered;
  m.spacing = kListRowH;
  MOUSE_SCROLL_MENU(m);
  MOUSE_DRAG_MENU(m, kLeftButton, 10, 1.0);
  // One check here covers clicks, scrolling and dragging, so the preview and the info line follow
  // the cursor however it moved.
  if (m.pt != noted) {
    MENUSOUND(gamedata_game.gen[genCursorSound]);
    EQUIP_MENU_STAT_BONUS(st);
    st.info = EQUIP_MENU_AVAILABLE_ITEM_INFO(st);
  }
}

void draw_stats(const EquipMenuState& st, int32_t page) {
  int32_t y = 42;
  for (const EquipStatRow& row : equip_menu_stat_rows(st)) {
    EDGEPRINT(row.label, 20, y, gamedata_run.uilook[uiMenuItem], page, true);
    const std::string number = std::to_string(row.value);
    // Right-aligned to x 148 at 8 pixels a character: "125" starts at 148 - 24 = 124.
    EDGEPRINT(number, 148 - 8 * static_cast<int32_t>(number.size()), y, gamedata_run.uilook[row.colour], page);
    y += 10;
  }
}

void draw_slot_picker(const EquipMenuState& st, int32_t page) {
  for (int32_t r = 0; r <= kExitRow; ++r) {
    const bool slot_row = equip_slot(r);
    const bool nothing_fits = slot_row && st.fitting[r].count == 0;
    int32_t fg = gamedata_run.uilook[uiMenuItem], bg = gamedata_run.uilook[uiHighlightA];
    // A slot with nothing worn and nothing to put on takes the box's own background colour, so its
    // blank caption shows no highlight bar.
    if (nothing_fits && worn(st, r) == -1) bg = gamedata_run.boxlook[0].bgcol;
    if (r == st.slot) {
      fg = gamedata_run.uilook[uiSelected + st.tog];
      bg = gamedata_run.uilook[uiHighlightA + st.tog];
      // The selected row normally flashes with tog; where no item fits, it gets steady colours
      // instead, even if something is worn.
      if (nothing_fits) {
        fg = gamedata_run.uilook[uiSelected];
        bg = gamedata_run.uilook[uiHighlightB];
      }
    }
    TEXTCOLOR(fg, bg);
    PRINTSTR(st.captions[r], kSlotRowX, kSlotRowY + kSlotRowH * r, page);
  }
  if (equip_slot(st.slot)) {
    const std::string& name = st.slot_names[st.slot];
    const int32_t len = static_cast<int32_t>(name.size());
    // The name is centred on x 236 at 8 pixels a character, with 8 pixels of box on each side:
    // "Weapon" gives a box 64 wide and text starting at 212.
    CENTERBOX(236, 22, 8 * len + 16, 16, 4, page);
    EDGEPRINT(name, 236 - 4 * len, 17, gamedata_run.uilook[uiText], page);
  }
}

void draw_item_list(const EquipMenuState& st, int32_t page) {
  const MenuState& m = st.item_menu;
  CENTERBOX(236, 100, kListBox.wide, kListBox.high, 4, page);
  const int32_t n = fit_count(st);
  // The same bound as in item_list_mouse, so the rows drawn are the rows that can be clicked.
  for (int32_t i = m.top; i <= std::min(m.top + m.size, n); ++i) {
    if (i == m.pt) TEXTCOLOR(gamedata_run.uilook[uiSelected + st.tog], gamedata_run.uilook[uiHighlightB]);
    else TEXTCOLOR(gamedata_run.uilook[uiMenuItem], 0);
    PRINTSTR(EQUIP_MENU_AVAILABLE_ITEM_CAPTION(st, i), kListRowX, kListRowY + kListRowH * (i - m.top), page);
  }
}

}  // namespace

// In mode 0 the rows are simply the hero's maximum stats; in mode 1 they are recomputed with the
// candidate item worn. Reads stat_change and preview_bonus, so EQUIP_MENU_STAT_BONUS must have run
// for the current row before a mode 1 call.
std::vector<EquipStatRow> equip_menu_stat_rows(const EquipMenuState& st) {
  const HeroState& hero = hero_of(st);
  std::vector<EquipStatRow> rows;
  for (int32_t i = 0; i < kHeroStats; ++i) {
    if (SHOULD_HIDE_HERO_STAT(st.hero_def, i)) continue;
    EquipStatRow row{.stat = i, .label = {}, .value = hero.max[i], .colour = uiMenuItem};
    std::string change;
    if (st.mode == 1) {
      const int32_t d = st.stat_change[i];
      if (d > 0) {
        change = "+" + std::to_string(d);
        row.colour = uiSelected + st.tog;
      } else if (d < 0) {
        change = std::to_string(d);
        row.colour = uiDisabledItem;
      }
      // Built from the base stat, not from max, because preview_bonus already holds the whole
      // equipment bonus.
      row.value = hero.base[i] + st.preview_bonus[i];
      if (PREFBIT(43)) row.value = std::max(row.value, 0);
      // A cap of 0 or less means no cap. With base 90, a preview bonus of 15 and a cap of 99, the
      // 105 is shown as 99, and if the candidate changes the stat the row takes the capped colour.
      const int32_t cap = gamedata_game.gen[kStatCapBase + i];
      if (cap >= 1 && row.value > cap) {
        row.value = cap;
        if (d != 0) {
          // The markup gives the change text a steady colour of its own, while the row's colour
          // flashes with tog.
          change = FGCOL_TEXT(change, gamedata_run.uilook[uiSelectedDisabled]);
          row.colour = uiSelectedDisabled + st.tog;
        }
      }
    }
    // A stat without an entry in statnames gets an empty name rather than an index past the end.
    row.label =
        (static_cast<size_t>(i) < gamedata_game.statnames.size() ? gamedata_game.statnames[i] : std::string()) + change;
    rows.push_back(std::move(row));
  }
  return rows;
}

// Rebuilds everything that depends on the hero's equipment and the inventory, but leaves the
// cursors, mode, info line and stat preview alone; callers refresh those themselves.
// nothing_caption has to be set beforehand.
void EQUIP_MENU_SETUP(EquipMenuState& st) {
  const HeroState& hero = hero_of(st);
  LOADHERODATA(st.hero_def, hero.id);

  // def_wep is an item id plus one, with 0 for none: 3 means item 2.
  const std::string weapon = hero.def_wep > 0 ? READITEMNAME(hero.def_wep - 1) : std::string();
  st.default_weapon_caption = RPAD(weapon, " ", 11);
  // Covers both a hero without a default weapon and a weapon whose name is blank, so that the row
  // is never invisible.
  if (blank(st.default_weapon_caption)) st.default_weapon_caption = st.nothing_caption;

  for (int32_t s = 0; s < kEquipSlots; ++s) {
    const int32_t id = hero.equip[s].id;
    st.captions[s] = id >= 0 ? RPAD(READITEMNAME(id), " ", 8) : std::string(8, ' ');
  }

  // The lists are emptied first because the loop below appends to them.
  for (EquipFitting& f : st.fitting) {
    f.inv_slots.fill(-1);
    f.count = 0;
  }
  // Each item's record is read once: what it fits, for this hero, by id.
  std::vector<int8_t> fits_by_id;  // bit s: fits slot s; -1 not read yet
  std::vector<int32_t> buf;
  ItemRecords records;
  const int32_t last = LAST_INV_SLOT();
  for (int32_t j = 0; j <= last; ++j) {
    const InventorySlot& inv = state_play.inventory[j];
    // Empty inventory slots are skipped; the id test also protects the index into fits_by_id.
    if (!inv.used || inv.id < 0) continue;
    if (static_cast<size_t>(inv.id) >= fits_by_id.size()) fits_by_id.resize(static_cast<size_t>(inv.id) + 1, -1);
    // Taken after the resize, since growing the vector would leave an earlier reference dangling.
    int8_t& fits = fits_by_id[static_cast<size_t>(inv.id)];
    // -1 can't be mistaken for a result, because five slot bits give 0 to 31. An item fitting
    // slots 0 and 2 gets 1 + 4 = 5, and one this hero can't equip stays 0.
    if (fits < 0) {
      records.load(buf, inv.id);
      fits = 0;
      if (ITEM_READ_EQUIPBIT(buf, hero.id))
        for (int32_t s = 0; s < kEquipSlots; ++s)
          if (ITEM_IS_EQUIPPABLE_IN_SLOT(buf, s)) fits = static_cast<int8_t>(fits | 1 << s);
    }
    for (int32_t s = 0; s < kEquipSlots; ++s) {
      if (!(fits & 1 << s)) continue;
      EquipFitting& f = st.fitting[s];
      // An item that fits several slots is entered in each of their lists, and walking j upwards
      // keeps inventory order. The entry is the inventory position, not the item id.
      f.inv_slots[f.count++] = j;
    }
  }
}

int32_t EQUIP_MENU_AVAILABLE_ITEM_ID(const EquipMenuState& st) {
  if (!equip_slot(st.slot)) return -1;
  const EquipFitting& f = st.fitting[st.slot];
  const int32_t pt = st.item_menu.pt;
  // Row count stands for taking the item off: in slot 0 it is the default weapon, elsewhere
  // nothing. With 3 fitting items, rows 0-2 are items and row 3 is this one; def_wep 0 comes out
  // as -1, no item.
  if (pt != f.count) return pt >= 0 && pt < f.count ? state_play.inventory[f.inv_slots[pt]].id : -1;
  return st.slot == 0 ? hero_of(st).def_wep - 1 : -1;
}

std::string EQUIP_MENU_AVAILABLE_ITEM_CAPTION(const EquipMenuState& st, int32_t row) {
  if (!equip_slot(st.slot)) return "";
  const EquipFitting& f = st.fitting[st.slot];
  if (row != f.count) return row >= 0 && row < f.count ? state_play.inventory[f.inv_slots[row]].text : std::string();
  return st.slot == 0 ? st.default_weapon_caption : st.nothing_caption;
}

std::string EQUIP_MENU_AVAILABLE_ITEM_INFO(const EquipMenuState& st) {
  return item_description(EQUIP_MENU_AVAILABLE_ITEM_ID(st));
}

std::string EQUIP_MENU_EQUIPPED_ITEM_INFO(const EquipMenuState& st) { return item_description(worn(st, st.slot)); }

// The total includes the worn item's bonus, so adding only the difference swaps one item for the
// other. Worn +5, candidate +8 and a total of 12 give a change of 3 and a preview of 15. An empty
// slot or a row without an item counts as zeros.
void EQUIP_MENU_STAT_BONUS(EquipMenuState& st) {
  st.stat_change = item_bonuses(EQUIP_MENU_AVAILABLE_ITEM_ID(st));
  const int32_t now = worn(st, st.slot);
  if (now >= 0) {
    const HeroStats old = item_bonuses(now);
    for (int32_t i = 0; i < kHeroStats; ++i) st.stat_change[i] -= old[i];
  }
  HERO_TOTAL_EQUIPMENT_BONUSES(st.who, st.preview_bonus);
  for (int32_t i = 0; i < kHeroStats; ++i) st.preview_bonus[i] += st.stat_change[i];
}

void EQUIP_MENU_BACK_TO_MENU(EquipMenuState& st) {
  st.mode = 0;
  EQUIP_MENU_SETUP(st);
}

// The info line needs no refresh here: it already describes the row under the item cursor, which
// is the item just put on.
void EQUIP_MENU_DO_EQUIP(int32_t item, EquipMenuState& st) {
  DOEQUIP(item, st.who, st.slot);
  EQUIP_MENU_BACK_TO_MENU(st);
}

void EQUIP_MENU_CONTROLS_SLOT_PICKER(EquipMenuState& st) {
  bool use = false;
  if (KEYVAL(CC_CANCEL) > 1) {
    // Any nonzero quit makes EQUIP_MENU_TICK report the end; returning here keeps other keys of
    // the same tick from acting.
    st.quit = -1;
    return;
  }
  if (st.can_switch_hero) {
    if (KEYVAL(CC_LEFT) > 1) next_hero(st, -1);
    if (KEYVAL(CC_RIGHT) > 1) next_hero(st, 1);
  }
  USEMENUSOUNDS(CC_UP, CC_DOWN);
  // All seven rows are always drawn, so the scroll position is thrown away.
  int32_t top = 0;
  if (USEMENU(st.slot, top, 0, kExitRow, 6, CC_UP, CC_DOWN)) st.info = EQUIP_MENU_EQUIPPED_ITEM_INFO(st);
  if (KEYVAL(CC_USE) > 1) use = true;
  if (GET_GEN_BOOL("/mouse/mouse_menus") && !slot_picker_mouse(st, use)) return;
  if (!use) return;

  if (equip_slot(st.slot)) {
    const int32_t n = st.fitting[st.slot].count;
    // The list opens when there is something to put on or something to take off; otherwise the
    // picker stays.
    if (n > 0 || worn(st, st.slot) >= 0) {
      st.mode = 1;
      st.item_menu.pt = 0;
      st.item_menu.top = 0;
      // last is n, not n - 1, to make the extra row after the fitting items reachable.
      st.item_menu.last = n;
      EQUIP_MENU_STAT_BONUS(st);
      MENUSOUND(gamedata_game.gen[genAcceptSound]);
      st.info = EQUIP_MENU_AVAILABLE_ITEM_INFO(st);
    }
    EVALITEMTAGS();
  } else if (st.slot == kRemoveAllRow) {
    MENUSOUND(gamedata_game.gen[genCancelSound]);
    for (int32_t s = 0; s < kEquipSlots; ++s) UNEQUIP(st.who, s, true);
    // The captions and lists still describe the state before the removal, so they are rebuilt.
    EQUIP_MENU_SETUP(st);
    EVALITEMTAGS();
  } else if (st.slot == kExitRow) {
    st.quit = -1;
  }
}

void EQUIP_MENU_CONTROLS_EQUIP_CHANGE(EquipMenuState& st) {
  bool use = false, cancel = false;
  if (KEYVAL(CC_CANCEL) > 1) cancel = true;
  USEMENUSOUNDS(CC_UP, CC_DOWN);
  if (USEMENU(st.item_menu, CC_UP, CC_DOWN)) {
    EQUIP_MENU_STAT_BONUS(st);
    st.info = EQUIP_MENU_AVAILABLE_ITEM_INFO(st);
  }
  if (KEYVAL(CC_USE) > 1) use = true;
  if (GET_GEN_BOOL("/mouse/mouse_menus")) item_list_mouse(st, use, cancel);

  // Cancel is tested first and wins if both were asked for in one tick.
  if (cancel) {
    st.mode = 0;
    MENUSOUND(gamedata_game.gen[genCancelSound]);
    st.info = EQUIP_MENU_EQUIPPED_ITEM_INFO(st);
  } else if (use) {
    const int32_t n = fit_count(st);
    if (st.item_menu.pt < n) {
      // The id is looked up before the call, because equipping changes the inventory and rebuilds
      // the list it comes from.
      EQUIP_MENU_DO_EQUIP(state_play.inventory[st.fitting[st.slot].inv_slots[st.item_menu.pt]].id, st);
      MENUSOUND(gamedata_game.gen[genAcceptSound]);
    } else {
      // The row after the fitting items takes the worn item off.
      UNEQUIP(st.who, st.slot, true);
      EQUIP_MENU_BACK_TO_MENU(st);
      MENUSOUND(gamedata_game.gen[genCancelSound]);
    }
  }
}

void EQUIP_MENU_DRAW(EquipMenuState& st) {
  const int32_t page = st.page;
  CENTERFUZ(160, 100, 304, 184, 1, page);
  CENTERBOX(84, 18, 140, 16, 4, page);
  CENTERBOX(84, 102, 140, 130, 4, page);
  CENTERBOX(236, 75, kSlotBox.wide, kSlotBox.high, 4, page);
  const std::string& name = hero_of(st).name;
  EDGEPRINT(name, 84 - 4 * static_cast<int32_t>(name.size()), 13, gamedata_run.uilook[uiText], page);
  draw_stats(st, page);
  if (st.mode == 0) draw_slot_picker(st, page);
  else draw_item_list(st, page);
  CENTERBOX(160, 192, 312, 16, 4, page);
  const int32_t width = TEXTWIDTH(st.info, 1);
  // Centres the line but keeps it on the view: a width of 120 starts at 100, while a width of 400
  // would start at -40 and is moved to 0, so a long text loses its end and not its beginning.
  EDGEPRINT(st.info, std::clamp(kViewW / 2 - width / 2, 0, std::max(0, kViewW - width)), 187,
            gamedata_run.uilook[uiText], page);
}

void EQUIP_MENU_OPEN(EquipMenuState& st, int32_t who, bool can_switch_hero) {
  // Starts from a fresh record, so nothing of an earlier use survives; a record that is still open
  // must be closed first, or its page numbers are lost.
  st = EquipMenuState();
  st.page = COMPATPAGE();
  st.holdpage = ALLOCATEPAGE(vpages[st.page]->w, vpages[st.page]->h);
  st.can_switch_hero = can_switch_hero ? -1 : 0;
  st.tog = 0;
  st.slot_names[0] = READGLOBALSTRING(38, "Weapon", 10);
  for (int32_t s = 1; s < kEquipSlots; ++s)
    st.slot_names[s] = READGLOBALSTRING(24 + s, "Armor" + std::to_string(s), 10);
  st.captions[kRemoveAllRow] = RPAD(READGLOBALSTRING(39, "-REMOVE-", 8), " ", 8);
  st.captions[kExitRow] = RPAD(READGLOBALSTRING(40, "-EXIT-", 8), " ", 8);
  st.nothing_caption = RPAD(READGLOBALSTRING(110, "Nothing", 10), " ", 11);
  st.mode = 0;
  st.who = who;
  st.item_menu.size = 17;
  st.item_menu.spacing = kListRowH;
  st.default_weapon_caption.clear();
  // Needs who and nothing_caption, which is why it comes after them.
  EQUIP_MENU_SETUP(st);
  st.info = EQUIP_MENU_EQUIPPED_ITEM_INFO(st);
  // Keeps the picture behind the screen, which each drawn tick copies back before drawing over it.
  COPYPAGE(st.page, st.holdpage);
  SHOW_VIRTUAL_GAMEPAD();
  MENUSOUND(gamedata_game.gen[genAcceptSound]);
  SETKEYS();
}

bool EQUIP_MENU_TICK(EquipMenuState& st) {
  // Flips between 0 and 1; added to a uilook index it picks one of two neighbouring colours, which
  // makes the selection flash.
  st.tog = 1 - st.tog;
  PLAYTIMER();
  if (st.mode == 0) EQUIP_MENU_CONTROLS_SLOT_PICKER(st);
  else EQUIP_MENU_CONTROLS_EQUIP_CHANGE(st);
  // Returns before drawing, so the closing tick leaves the page as it was.
  if (st.quit) return true;
  COPYPAGE(st.holdpage, st.page);
  EQUIP_MENU_DRAW(st);
  return false;
}

void EQUIP_MENU_CLOSE(EquipMenuState& st) {
  SETKEYS();
  FREEPAGE(st.holdpage);
  FREEPAGE(st.page);
  // The pages belong to the record from OPEN to CLOSE; -1 marks them as given back.
  st.holdpage = st.page = -1;
  MENUSOUND(gamedata_game.gen[genCancelSound]);
}

void EQUIP_MENU(int32_t who, bool can_switch_hero) {
  EquipMenuState st;
  EQUIP_MENU_OPEN(st, who, can_switch_hero);
  menus_game.equip_menu_open = &st;
  for (;;) {
    SETWAIT(state_game.tick_length_ms);
    SETKEYS();
    if (EQUIP_MENU_TICK(st)) break;
    SETVISPAGE(vpage, true);
    DOWAIT();
  }
  // The pointer refers to a local variable, so it is cleared before the record is closed and goes
  // out of scope.
  menus_game.equip_menu_open = nullptr;
  EQUIP_MENU_CLOSE(st);
}
