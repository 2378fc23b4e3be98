/*
 * Takes a hero's command from the battle menu through to target selection.
 * POPULATE_BATTLE_MENU_MENUDEF fills the menu from the hero's data, and UPDATE_BATTLE_MENU marks
 * which entries can be chosen. HEROMENU, SPELLMENU and ITEMMENU each handle one tick of input for
 * the hero in bat.hero_turn and hand over to one another through bat.menu_mode: 0 for commands, 1
 * for spells, 2 for items. A chosen attack from any of them ends in start_targeting. Spell rows
 * and item usability are worked out once on opening, so the opening step must come before the
 * submenu's first tick.
 */
#include "battle/heromenus.h"

#include "battle/attackcosts.h"
#include "formats/reload.h"
#include "gamedata/attack.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/item.h"
#include "gamedata/names.h"
#include "gfx/allmodex.h"
#include "input/input.h"
#include "os/debug.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/spelllists.h"
#include "state/tags.h"
#include "ui/menus.h"
#include "ui/menusounds.h"
#include "util/strings.h"
#include "util/util.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Entry types of the command menu. The entry's subtype is an attack id for an attack, a list index
// for spells and 0 for items.
constexpr int32_t kMenuAttack = 5;
constexpr int32_t kMenuSpells = 6;
constexpr int32_t kMenuItems = 7;

// The spell cursor counts 0 to 23 over eight rows of three spells; 24 is the exit row below them.
constexpr int32_t kSpellExitRow = 24;
// A list of type 0 or 1 opens the spell menu, while type 2 picks a spell by itself.
constexpr int32_t kListLevelMP = 1;
constexpr int32_t kListRandom = 2;

constexpr int32_t kItemBattleAttack = 47;  // attack + 1 used in battle; 0 none
constexpr int32_t kItemWeaponAttack = 48;  // attack + 1 of a weapon
constexpr int32_t kItemConsumption = 73;   // 1: one is used up per use

constexpr int32_t kLeftButton = 1;
constexpr int32_t kRightButton = 2;
constexpr int32_t kBothButtons = kLeftButton | kRightButton;
constexpr int32_t kClickDrag = 10;  // a release after less dragging is a click

// A key value of exactly 1 doesn't count as pressed here.
bool pressed(int32_t key) { return KEYVAL(key) > 1; }

bool mouse_battles() { return GET_GEN_BOOL("/mouse/mouse_battles"); }

// The right and bottom edges are outside, so neighbouring cells never both claim a point.
bool inside(int32_t px, int32_t py, int32_t x, int32_t y, int32_t w, int32_t h) {
  return px >= x && px < x + w && py >= y && py < y + h;
}

bool released_click(const MouseState& mouse, int32_t button) {
  return (mouse.release & button) && mouse.drag_dist < kClickDrag;
}

AttackDefinition load_attack(int32_t id) {
  AttackDefinition attack;
  LOADATTACKDATA(attack, id);
  return attack;
}

std::vector<int32_t> load_item(int32_t id) {
  std::vector<int32_t> buf;
  LOADITEMDATA(buf, id);
  return buf;
}

// Item data shorter than expected reads as 0, which for the attack words means no attack. The word
// index must not be negative.
int32_t item_word(const std::vector<int32_t>& buf, int32_t word) {
  return word < static_cast<int32_t>(buf.size()) ? buf[word] : 0;
}

std::string slot_description(int32_t slot) {
  if (slot < 0 || slot > inventoryMax || !state_play.inventory[slot].used) return "";
  return READITEMDESCRIPTION(state_play.inventory[slot].id);
}

// Longer strings are returned whole, never cut.
std::string pad_right(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// The attack id of a weapon entry: the equipped weapon's attack, 0 without one.
int32_t weapon_attack(int32_t hero_slot) {
  if (hero_slot < 0 || hero_slot >= static_cast<int32_t>(GAMESTATE.party.size())) return 0;
  const int32_t weapon = GAMESTATE.party[hero_slot].equip[0].id;
  if (weapon < 0) return 0;
  // The word holds the attack id plus one: 5 gives attack 4, and 0 gives -1, which is raised to
  // attack 0.
  return std::max(item_word(load_item(weapon), kItemWeaponAttack) - 1, 0);
}

// Null when the cursor is on no entry, as in an empty menu, so callers must test the result.
MenuDefItem* cursor_entry(BattleSprite& s) {
  const int32_t pt = s.menust.pt;
  if (pt < 0 || pt >= static_cast<int32_t>(s.menu.items.size())) return nullptr;
  return s.menu.items[pt];
}

// Expects the attack id plus one. Clearing the keys keeps the press that confirmed the choice from
// acting on the target selection as well.
void start_targeting(BattleState& bat, BattleSprite& s, int32_t attack_plus_one) {
  s.attack = attack_plus_one;
  bat.targ.mode = 1;
  CLEARKEYS();
}

}  // namespace

// Each word carries 16 slots, so 38 words cover slots 0 to 607. Slot 35, for example, is bit 3 of
// word 2. Slots outside that range count as unusable.
bool item_usable_bit(const std::array<int32_t, 38>& bits, int32_t slot) {
  if (slot < 0 || slot >= 16 * static_cast<int32_t>(bits.size())) return false;
  return (bits[slot / 16] >> (slot % 16)) & 1;
}

// ---- Building and refreshing the command menu -------------------------------------

void POPULATE_BATTLE_MENU_MENUDEF(int32_t hero_slot, MenuDef& menu, const HeroDefinition& hero) {
  // The layout is set before the hero's data is looked at, so a hero without "battle_menus" still
  // gets a laid out, empty menu.
  CLEARMENUDATA(menu);
  menu.align_horiz = 2;
  menu.anchor_horiz = 2;
  menu.offset.x = -8;
  menu.align_vert = 0;
  menu.anchor_vert = 0;
  menu.offset.y = 5;
  menu.text_align = 0;
  menu.min_chars = 10;
  menu.border = -5;
  menu.item_spacing = -2;
  menu.max_rows = 23;
  menu.highlight_cursor_row = true;

  RELOAD::Node* menus = hero.reld ? RELOAD::GETCHILDBYNAME(hero.reld, "battle_menus") : nullptr;
  if (!menus) return;
  const bool hide_empty = READBIT(hero.bits.data(), 3, 0, kHeroBitHideEmptyLists) != 0;
  for (RELOAD::Node* node = RELOAD::FIRSTCHILD(menus); node; node = RELOAD::NEXTSIBLING(node)) {
    if (RELOAD::NODENAME(node) != "menu") {
      DEBUG("in populate_battle_menu_menudef: unexpected node hero_node:/battle_menus/" + RELOAD::NODENAME(node));
      continue;
    }
    RELOAD::Node* kind = RELOAD::GETCHILDBYNAME(node, "kind");
    // A node without a "kind" child makes every lookup null and ends up in the unknown kind
    // branch, adding no entry.
    auto kind_node = [kind](const char* name) { return kind ? RELOAD::GETCHILDBYNAME(kind, name) : nullptr; };
    MenuDefItem* entry = nullptr;
    if (kind_node("weapon")) {
      const int32_t attack = weapon_attack(hero_slot);
      entry = APPEND_MENU_ITEM(menu, READATTACKNAME(attack), kMenuAttack, attack);
    } else if (RELOAD::Node* a = kind_node("attack")) {
      const int32_t attack = static_cast<int32_t>(RELOAD::GETINTEGER(a));
      entry = APPEND_MENU_ITEM(menu, READATTACKNAME(attack), kMenuAttack, attack);
    } else if (RELOAD::Node* sp = kind_node("spells")) {
      const int64_t list = RELOAD::GETINTEGER(sp);
      // Tested at 64 bits, before narrowing, so a huge number can't wrap round into a valid list
      // index.
      if (list < 0 || list >= kSpellLists) {
        DEBUG("in populate_battle_menu_menudef: bad spell list index " + std::to_string(list));
      } else {
        const int32_t n = static_cast<int32_t>(list);
        const std::string& name = hero.list_names[n];
        // A list without a name gets no entry. The count of available spells is taken only now,
        // and UPDATE_BATTLE_MENU adds no entries, so a list hidden here stays hidden until the
        // menu is built again.
        if (!name.empty() && (!hide_empty || COUNT_AVAILABLE_SPELLS(hero_slot, n) > 0))
          entry = APPEND_MENU_ITEM(menu, name, kMenuSpells, n);
      }
    } else if (kind_node("items")) {
      const std::string caption = READGLOBALSTRING(34, "Item", 10);
      if (!caption.empty()) entry = APPEND_MENU_ITEM(menu, caption, kMenuItems, 0);
    } else {
      DEBUG("Unknown battle menu item kind");
    }
    // Reached with null after a bad list index, a hidden list or an unknown kind; there is nothing
    // to decorate then.
    if (!entry) continue;
    const std::string caption = RELOAD::GETCHILDNODESTR(node, "caption");
    // A caption in the data replaces the default one taken from the attack, list or global string.
    if (!caption.empty()) entry->caption = caption;
    entry->col = static_cast<int32_t>(RELOAD::GETCHILDNODEINT(node, "color"));
    entry->tag1 = static_cast<int32_t>(RELOAD::GETCHILDNODEINT(node, "enable_tag1"));
    entry->tag2 = static_cast<int32_t>(RELOAD::GETCHILDNODEINT(node, "enable_tag2"));
    entry->hide_when_disabled = RELOAD::GETCHILDNODEINT(node, "hide_disabled") != 0;
  }
}

void UPDATE_BATTLE_MENU(BattleState& bat, BattleSprites& bslot) {
  const int32_t h = bat.hero_turn;
  if (h < 0 || h >= kFirstEnemySlot) return;
  BattleSprite& s = bslot[h];
  for (auto* item = static_cast<MenuDefItem*>(s.menu.item_list.first); item; item = next_menu_item(s.menu, item)) {
    // Starts each entry as enabled and tests it afresh, because costs and tags may have changed
    // since the last refresh.
    item->disabled = false;
    if (item->type == kMenuAttack) {
      const AttackDefinition attack = load_attack(item->subtype);
      // Attacks that don't ask for the cost check stay selectable here even if the hero can't pay.
      if (attack.check_costs_in_battle_menu && !ATKALLOWED(attack, h, 0, 0, bslot)) item->disabled = true;
    }
    if (!ISTAG(item->tag1, -1) || !ISTAG(item->tag2, -1)) item->disabled = true;
  }
  // Done last, so the menu state is set up from the new enabled flags.
  INIT_MENU_STATE(s.menust, s.menu);
}

// ---- The command menu ---------------------------------------------------------------

void HEROMENU(BattleState& bat, BattleSprites& bslot, BattleHeroDefinitions& st) {
  const int32_t h = bat.hero_turn;
  if (h < 0 || h >= kFirstEnemySlot) return;
  BattleSprite& s = bslot[h];
  // A stun value below its maximum means the hero is stunned; the turn is given up without reading
  // any input.
  if (s.stat.cur[STAT_STUN] < s.stat.max[STAT_STUN]) {
    bat.next_hero = h;
    bat.hero_turn = -1;
    return;
  }
  bool cancel = pressed(CC_CANCEL);
  // Kept apart from cancel, which also becomes true for key repeats and mouse input, so that only
  // a fresh key press plays the cancel sound.
  const bool cancel_pressed_now = KEYVAL(CC_CANCEL) & KEYBIT_NEWPRESS;
  USEMENUSOUNDS(CC_UP, CC_DOWN);
  // The cursor moves before the use key is read, so a choice applies to the entry the cursor has
  // just reached.
  USEMENU(s.menust, s.menu, CC_UP, CC_DOWN);
  bool choose = pressed(CC_USE);
  if (mouse_battles()) {
    MouseState& mouse = READMOUSE();
    const XYPair at = MOUSE_IN_COMPAT_VIEW(mouse);
    const int32_t over = FIND_MENU_ITEM_AT_POINT(s.menust, at.x, at.y);
    const bool over_entry = over >= s.menust.first && over <= s.menust.last;
    // A click counts only on the entry that already has the cursor.
    if ((mouse.release & kLeftButton) && over_entry && over == s.menust.pt) {
      choose = true;
      CLEARCLICK(mouse, kLeftButton);
    }
    const MenuDefItem* entry = cursor_entry(s);
    // With the cursor on an attack, a left click outside the entries confirms that attack at once
    // and sets the mouse shortcut for targeting.
    if (entry && entry->type == kMenuAttack && (mouse.clicks & kLeftButton) && !over_entry) {
      choose = true;
      bat.targ.mouse_shortcut = -1;
    }
    if (released_click(mouse, kRightButton)) cancel = true;
    if (bat.run.mouse_count >= 10) cancel = true;
  }
  // Tested before choose, so cancelling wins when both happen in one tick.
  if (cancel) {
    bat.next_hero = h;
    bat.hero_turn = -1;
    if (bat.turn.mode == turnTURN && !PREFBIT(48)) bat.turn.go_back = -1;
    if (cancel_pressed_now) MENUSOUND(gamedata_game.gen[genCancelSound]);
    return;
  }
  if (!choose) return;
  MENUSOUND(gamedata_game.gen[genAcceptSound]);
  const MenuDefItem* entry = cursor_entry(s);
  if (!entry || entry->disabled) return;
  switch (entry->type) {
    case kMenuAttack:
      start_targeting(bat, s, entry->subtype + 1);
      break;
    case kMenuSpells:
      bat.spell_list = entry->subtype;
      INIT_SPELL_MENU(bat, bslot, st);
      break;
    case kMenuItems:
      bat.menu_mode = 2;
      bat.item_cursor = 0;
      bat.item_top = 0;
      // Worked out once on opening; ITEMMENU reads these bits on later ticks without refreshing
      // them.
      CHECKITEMUSABILITY(bat.item_usable, bslot, h);
      bat.item_description = slot_description(0);
      break;
    default:
      break;
  }
}

// ---- The spell menu -----------------------------------------------------------------

void INIT_SPELL_MENU(BattleState& bat, BattleSprites& bslot, BattleHeroDefinitions& st) {
  const int32_t h = bat.hero_turn;
  const int32_t l = bat.spell_list;
  if (h < 0 || h >= kFirstEnemySlot || l < 0 || l >= kSpellLists) return;
  const int32_t kind = st[h].list_types[l];
  const auto& list = GAMESTATE.party[h].spells[l];
  if (kind == 0 || kind == kListLevelMP) {
    bat.menu_mode = 1;
    bat.spell_cursor = 0;
    for (int32_t i = 0; i < kSpellSlots; ++i) {
      SpellMenuEntry& row = bat.spell_entries[i];
      // Resets the row so nothing from a previously opened list remains in an empty slot.
      row = SpellMenuEntry{};
      // Lists store the attack id plus one, so an empty slot's 0 becomes -1.
      row.atk = list[i] - 1;
      if (row.atk >= 0) {
        const AttackDefinition attack = load_attack(row.atk);
        row.name = attack.name;
        row.desc = attack.description;
        // The row number serves as the spell level: slot 7 lies in row 2 and is priced at level 2.
        row.cost = BSLOT_ATTACK_COST_INFO(bslot, attack, h, kind, i / 3);
        // This flag is a snapshot from opening time; SPELLMENU tests the cost again when the spell
        // is chosen.
        row.can_use = attack.useable_in_battle && ATKALLOWED(attack, h, kind, i / 3, bslot) ? -1 : 0;
      }
      row.name = pad_right(row.name, 10);
    }
  } else if (kind == kListRandom) {
    // Only the battle flag is tested, not the cost. A spell listed twice is entered twice and is
    // twice as likely to be picked.
    std::vector<int32_t> castable;
    for (int32_t entry : list)
      if (entry > 0 && load_attack(entry - 1).useable_in_battle) castable.push_back(entry - 1);
    // With nothing castable the command menu simply stays open, and RANDINT is never asked for a
    // number out of none.
    if (castable.empty()) return;
    const int32_t pick = castable[RANDINT(static_cast<int32_t>(castable.size()))];
    start_targeting(bat, bslot[h], pick + 1);
  }
}

void SPELLMENU(BattleState& bat, BattleHeroDefinitions& st, BattleSprites& bslot) {
  const int32_t h = bat.hero_turn;
  if (h < 0 || h >= kFirstEnemySlot) return;
  int32_t& c = bat.spell_cursor;
  USEMENUSOUNDS(CC_UP, CC_DOWN);
  if (pressed(CC_UP)) c = c < 3 ? kSpellExitRow : c - 3;
  // Down from 22 would give 25, which is limited to the exit row 24; down from there wraps to 0.
  if (pressed(CC_DOWN)) c = c >= kSpellExitRow ? 0 : std::min(c + 3, kSpellExitRow);
  if (pressed(SC_HOME)) c = 0;
  if (pressed(SC_END)) c = kSpellExitRow;
  if (pressed(SC_PAGE_UP)) c = c % 3;
  // From the exit row, page down, left and right do nothing.
  if (c < kSpellExitRow) {
    // Goes to the bottom row and keeps the column: slot 7 is in column 1 and moves to 22.
    if (pressed(SC_PAGE_DOWN)) c = c % 3 + 21;
    if (pressed(CC_LEFT) && c >= 1) {
      c -= 1;
      MENUSOUND(gamedata_game.gen[genCursorSound]);
    }
    if (pressed(CC_RIGHT)) {
      c += 1;
      MENUSOUND(gamedata_game.gen[genCursorSound]);
    }
  }
  bool cancel = pressed(CC_CANCEL);
  bool choose = pressed(CC_USE);
  if (mouse_battles()) {
    MouseState& mouse = READMOUSE();
    const XYPair at = MOUSE_IN_COMPAT_VIEW(mouse);
    bat.spell_hover = -1;
    const bool in_box = inside(at.x, at.y, 5, 6, 310, 95);
    if (in_box) {
      // Each cell is 104 by 8 pixels. Slot 7, in column 1 and row 2, starts at x 120 and y 24.
      for (int32_t i = 0; i < kSpellSlots; ++i)
        if (inside(at.x, at.y, (i % 3) * 104 + 16, (i / 3) * 8 + 8, 104, 8)) bat.spell_hover = i;
      if (inside(at.x, at.y, 9, 90, 104, 8)) bat.spell_hover = kSpellExitRow;
    }
    if (released_click(mouse, kLeftButton)) {
      if (!in_box) {
        cancel = true;
      } else if (bat.spell_hover >= 0) {
        // Compared before the cursor moves, so a first click selects a spell and a second one
        // confirms it. The exit row needs only one click.
        if (bat.spell_hover == c || bat.spell_hover == kSpellExitRow) choose = true;
        MENUSOUND(gamedata_game.gen[genCursorSound]);
        c = bat.spell_hover;
      }
    }
    if (released_click(mouse, kRightButton)) {
      if (bat.spell_hover < 0) {
        cancel = true;
      } else {
        c = bat.spell_hover;
        MENUSOUND(gamedata_game.gen[genCursorSound]);
      }
    }
    // Uses up the click so the menu that takes over doesn't react to it too.
    if (cancel || choose) CLEARCLICK(mouse, kBothButtons);
  }
  // Confirming the exit row leaves the menu. It must become a cancel here, since the exit row has
  // no spell entry to read below.
  if (choose && c == kSpellExitRow) cancel = true;
  if (cancel) {
    bat.menu_mode = 0;
    // Without this the command menu could see the same cancel press and give up the hero's turn as
    // well.
    CLEARKEYS();
    MENUSOUND(gamedata_game.gen[genCancelSound]);
    return;
  }
  if (!choose) return;
  const SpellMenuEntry& row = bat.spell_entries[c];
  if (row.atk < 0) {
    MENUSOUND(gamedata_game.gen[genCancelSound]);
    return;
  }
  const int32_t kind = bat.spell_list >= 0 && bat.spell_list < kSpellLists ? st[h].list_types[bat.spell_list] : 0;
  const AttackDefinition attack = load_attack(row.atk);
  // Tested again rather than relying on the row's can_use, since the hero's stats may have changed
  // while the menu was open.
  if (!attack.useable_in_battle || !ATKALLOWED(attack, h, kind, c / 3, bslot)) {
    MENUSOUND(gamedata_game.gen[genCancelSound]);
    return;
  }
  MENUSOUND(gamedata_game.gen[genAcceptSound]);
  if (kind == kListLevelMP) bslot[h].spell_level = c / 3;
  bat.menu_mode = 0;
  start_targeting(bat, bslot[h], row.atk + 1);
}

// ---- The item menu ------------------------------------------------------------------

void CHECKITEMUSABILITY(std::array<int32_t, 38>& bits, BattleSprites& bslot, int32_t hero) {
  // Clears all bits first; the loop only sets them. The write below has no bounds test, so
  // inventoryMax must stay under 608.
  bits.fill(0);
  for (int32_t slot = 0; slot <= inventoryMax; ++slot) {
    if (!state_play.inventory[slot].used || state_play.inventory[slot].id < 0) continue;
    const int32_t use = item_word(load_item(state_play.inventory[slot].id), kItemBattleAttack);
    if (use < 1) continue;
    const AttackDefinition attack = load_attack(use - 1);
    if (!attack.check_costs_as_item || ATKALLOWED(attack, hero, 0, 0, bslot))
      bits[slot / 16] |= 1 << (slot % 16);
  }
}

void ITEMMENU(BattleState& bat, BattleSprites& bslot) {
  const int32_t h = bat.hero_turn;
  if (h < 0 || h >= kFirstEnemySlot) return;
  const int32_t last = LAST_INV_SLOT();
  int32_t& c = bat.item_cursor;
  int32_t& t = bat.item_top;
  const int32_t start_cursor = c;
  USEMENUSOUNDS(CC_UP, CC_DOWN);
  if (pressed(CC_UP) && c >= 3) c -= 3;
  if (pressed(CC_DOWN) && c <= last - 3) c += 3;
  if (pressed(SC_PAGE_UP)) {
    // Moves eight rows and then steps back in threes, which keeps the column: 10 becomes -14 and
    // comes back to 1.
    c -= 24;
    while (c < 0) c += 3;
  }
  if (pressed(SC_PAGE_DOWN)) {
    c += 24;
    while (c > last) c -= 3;
  }
  if (pressed(SC_HOME)) c = 0;
  if (pressed(SC_END)) c = last;
  if (pressed(CC_LEFT) && c >= 1) c -= 1;
  if (pressed(CC_RIGHT) && c < last) c += 1;
  bool cancel = pressed(CC_CANCEL);
  bool choose = pressed(CC_USE);
  bat.item_hover = -1;
  if (mouse_battles()) {
    MouseState& mouse = READMOUSE();
    // The box grows with the inventory up to 78 pixels: a last slot of 11 gives four rows and a
    // height of 40.
    const int32_t box_high = std::min(78, ((last + 1) / 3) * 8 + 8);
    const XYPair at = MOUSE_IN_COMPAT_VIEW(mouse);
    const bool in_box = inside(at.x, at.y, 8, 4, 304, box_high);
    if (in_box) {
      // At most 27 slots are visible, nine rows of three starting at slot t.
      for (int32_t s = std::max(t, 0); s <= std::min({t + 26, last, inventoryMax}); ++s)
        if (inside(at.x, at.y, (s % 3) * 96 + 20, ((s - t) / 3) * 8 + 8, 96, 8)) bat.item_hover = s;
    }
    if (released_click(mouse, kLeftButton)) {
      if (!in_box) {
        cancel = true;
      } else if (bat.item_hover >= 0) {
        if (bat.item_hover == c) choose = true;
        c = bat.item_hover;
      }
    }
    if (released_click(mouse, kRightButton)) {
      if (bat.item_hover < 0) cancel = true;
      else c = bat.item_hover;
    }
    const int32_t old_top = t;
    if (mouse.dragging & kRightButton) {
      // Remembers the top slot at the start of the drag, with -1 meaning no drag, so scrolling is
      // measured from there. Dragging up by 16 pixels moves the list on by 18 slots.
      if (bat.item_drag_top == -1) bat.item_drag_top = t;
      if (mouse.drag_dist > kClickDrag)
        t = bat.item_drag_top + 9 * static_cast<int32_t>(std::lrint((mouse.clickstart_y - mouse.y) / 8.0));
    } else {
      bat.item_drag_top = -1;
    }
    t += 9 * mouse.wheel_clicks;
    if (t != old_top) {
      // With fewer than 27 slots, last - 26 is negative and the top stays at 0. The cursor is then
      // pulled along by whole rows, or the lines after the mouse block would scroll the list back
      // to it.
      t = std::max(0, std::min(t, last - 26));
      while (c < t) c += 3;
      while (c > t + 24) c -= 3;
    }
    if (cancel || choose) CLEARCLICK(mouse, kBothButtons);
  }
  while (c < t) t -= 3;
  while (c >= t + 27) t += 3;
  // Keeps the cursor a valid index for the inventory reads below.
  if (c > inventoryMax) {
    DEBUGINFO("battle item cursor out of range " + std::to_string(c) + " > " + std::to_string(inventoryMax));
    c = inventoryMax;
  }
  // Compared with the position at the start of the tick, so keys, clicks and scrolling together
  // give one sound and one new description.
  if (c != start_cursor) {
    MENUSOUND(gamedata_game.gen[genCursorSound]);
    bat.item_description = slot_description(c);
  }
  if (cancel) {
    bat.menu_mode = 0;
    CLEARKEYS();
    // Nothing is to be used up once the menu is left without a choice.
    bslot[h].consume_item = -1;
    MENUSOUND(gamedata_game.gen[genCancelSound]);
    return;
  }
  if (!choose || c < 0 || !item_usable_bit(bat.item_usable, c) || !state_play.inventory[c].used) return;
  const std::vector<int32_t> item = load_item(state_play.inventory[c].id);
  MENUSOUND(gamedata_game.gen[genAcceptSound]);
  // Records the slot only when the item is used up by use; -1 leaves the inventory alone.
  bslot[h].consume_item = item_word(item, kItemConsumption) == 1 ? c : -1;
  bat.menu_mode = 0;
  // The item's word is already an attack id plus one, so nothing is added here.
  start_targeting(bat, bslot[h], item_word(item, kItemBattleAttack));
}
