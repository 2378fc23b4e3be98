// The buy and hire screen: opening, the list of the shop's things, the empty
// state, one tick of input and animation, drawing and closing.
#include "menus/buyscreen.h"

#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/names.h"
#include "gamedata/shop.h"
#include "gamedata/texthelpers.h"
#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "os/debug.h"
#include "sliceedit/sliceedit.h"
#include "slices/slicelookup.h"
#include "slices/slices.h"
#include "slices/slicesprite.h"
#include "slices/slicetext.h"
#include "state/autotags.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/partyupdates.h"
#include "state/playtimer.h"
#include "ui/gamemenus.h"
#include "ui/menusounds.h"
#include "util/util.h"

#include <algorithm>
#include <string>

namespace {

constexpr int32_t kLeftButton = 1, kRightButton = 2;
constexpr int32_t kClickDrag = 10;  // a release after this much dragging is no click

void open_slice_editor(Slice*& root) { SLICE_EDITOR(root, 0, "", false, false); }

int32_t node_int(RELOAD::Node* node) { return static_cast<int32_t>(RELOAD::GETINTEGER(node)); }

// While alive, the pointer is in the coordinates of the 320x200 drawing view
// (centred on a larger screen), as the slices and the list were drawn there.
class ViewPointer {
 public:
  // The shared mouse state itself is shifted, not a copy. With an offset of (40, 20), a pointer at
  // (200, 120) reads (160, 100) until the destructor adds the offset back.
  ViewPointer() : mouse_(READMOUSE()), off_(compat_view_offset()) { shift(-1); }
  ~ViewPointer() { shift(1); }
  // A copy would add the offset back a second time when destroyed.
  ViewPointer(const ViewPointer&) = delete;
  ViewPointer& operator=(const ViewPointer&) = delete;

 private:
  void shift(int32_t sign) {
    mouse_.x += sign * off_.x;
    mouse_.y += sign * off_.y;
    mouse_.clickstart_x += sign * off_.x;
    mouse_.clickstart_y += sign * off_.y;
  }
  MouseState& mouse_;
  XYPair off_;
};

bool clicked(const MouseState& mouse, int32_t button) {
  return (mouse.release & button) && mouse.drag_dist < kClickDrag;
}

// The right and bottom edges are outside: x 5 with width 10 covers 5 to 14.
bool in_rect(const RectType& r, int32_t x, int32_t y) {
  return x >= r.x && x < r.x + r.wide && y >= r.y && y < r.y + r.high;
}

// The list item under the cursor, or null.
MenuDefItem* cursor_item(BuyScreen& bs) {
  // The cursor can point at no row, as when the list is empty, so it is checked before use.
  const int32_t pt = bs.list_state.pt;
  if (pt < 0 || static_cast<size_t>(pt) >= bs.list.items.size()) return nullptr;
  return bs.list.items[static_cast<size_t>(pt)];
}

// An item's data is its index in list_things, not its shop slot, because slots that aren't shown
// get no entry.
RELOAD::Node* item_thing(const BUYSTUFF_STATE& st, const MenuDefItem* item) {
  if (!item || item->data < 0 || static_cast<size_t>(item->data) >= st.list_things.size()) return nullptr;
  return st.list_things[static_cast<size_t>(item->data)];
}

RELOAD::Node* cursor_thing(BuyScreen& bs) { return item_thing(bs.st, cursor_item(bs)); }

std::string money_line() { return READGLOBALSTRING(145, "You have", 20) + " " + PRICE_STRING(state_play.gold); }

// Steps 5 and 6 of a tick: the mouse rules, then the cursor keys and the
// list's own mouse handling. Sets leave and confirm.
void list_input(BuyScreen& bs, bool& leave, bool& confirm) {
  // Must live until the function ends, since the list's own mouse handling below also reads the
  // shifted pointer.
  ViewPointer view;
  MouseState& mouse = READMOUSE();
  if (GET_GEN_BOOL("/mouse/mouse_menus")) {
    const XYPair at{mouse.x, mouse.y};
    // The info panel is tested first, so where it overlaps the list a left click does nothing.
    if (bs.info_panel && SLICECOLLIDEPOINT(bs.info_panel, at)) {
      if (clicked(mouse, kRightButton)) leave = true;
    } else if (in_rect(bs.list_state.rect, at.x, at.y)) {
      // Only a click on the row that already has the cursor confirms. This is tested before
      // MOUSE_DRAG_MENU, so a cursor move made there can't also confirm with the same release.
      if (bs.list_state.hover >= 0 && clicked(mouse, kLeftButton) && bs.list_state.pt == bs.list_state.hover)
        confirm = true;
      MOUSE_DRAG_MENU(bs.list_state, kLeftButton, kClickDrag, 1.0);
    } else if (clicked(mouse, kLeftButton) || clicked(mouse, kRightButton)) {
      leave = true;
    }
  }
  USEMENUSOUNDS(CC_UP, CC_DOWN);
  if (USEMENU(bs.list_state, CC_UP, CC_DOWN) && !bs.list.items.empty())
    if (RELOAD::Node* thing = cursor_thing(bs)) BUYSTUFF_REFRESH_SELECTED(bs.st, thing);
}

void animate(BuyScreen& bs) {
  BUYSTUFF_STATE& st = bs.st;
  // The clamp keeps the index inside the 16 entries of walk_frame.
  const int32_t frame = bs.walk_frame[static_cast<size_t>(std::clamp(st.walk, 0, 15))];
  // A party sprite walks only while its Extra[0] is nonzero; the others stand on frame 0.
  for (Slice* sprite : st.party_sprite_sl)
    if (sprite) SHOW_LAYOUT_FRAME(sprite, sprite->Extra[0] ? frame : 0);
  if (st.hire_sprite_sl) SHOW_LAYOUT_FRAME(st.hire_sprite_sl, frame);
}

}  // namespace

// F8 calls the slice editor through this pointer, so another function can be put in its place;
// reset_buyscreen_state restores the default.
BuyScreenEditorFn buystuff_editor_seam = &open_slice_editor;

void reset_buyscreen_state() { buystuff_editor_seam = &open_slice_editor; }

// The price box is reused for the message, so the party and hire box are hidden and the info menu
// is left inactive.
void BUYSTUFF_REFRESH_EMPTY(BUYSTUFF_STATE& st) {
  CHANGETEXTSLICE(st.money_sl, money_line());
  BUYSTUFF_INIT_INFO_MENU(st);
  if (st.party_sl) st.party_sl->Visible = 0;
  if (st.hire_box_sl) st.hire_box_sl->Visible = 0;
  CHANGETEXTSLICE(st.price_sl, READGLOBALSTRING(309, "The shop is empty", 30));
  // In the middle of the screen rather than at its bottom.
  st.price_box_sl->Width = st.price_sl->Width + 16;
  st.price_box_sl->AlignVert = st.price_box_sl->AnchorVert = 1;
  INIT_MENU_STATE(st.info_state, st.info_menu);
  st.info_state.active = 0;
}

// Rebuilds the list from the stuff_list nodes, so it can run again after a purchase. The menu and
// list_things are cleared and filled together, as each item's data indexes the other.
void BUYSTUFF_REFRESH_MENU(BUYSTUFF_STATE& st, MenuDef& menu, MenuState& state) {
  CLEARMENUDATA(menu);
  menu.text_align = 0;
  menu.anchor_horiz = 0;
  menu.anchor_vert = 0;
  menu.offset = {-155, -95};
  menu.border = -2;
  menu.min_chars = menu.max_chars = 16;
  menu.max_rows = 16;
  menu.highlight_cursor_row = true;
  st.list_things.clear();

  for (RELOAD::Node* slot = RELOAD::FIRSTCHILD(st.stuff_list); slot; slot = RELOAD::NEXTSIBLING(slot)) {
    const std::string name = RELOAD::NODENAME(slot);
    if (name != "stuff_slot") {
      DEBUG("in buystuff_refresh_menu: unexpected node stuff_list:/" + name);
      continue;
    }
    if (!BUYSTUFF_CAN_SHOW(slot, st)) continue;
    RELOAD::Node* thing = nullptr;
    int32_t type = 0;
    // For another shop type thing stays null, so no slot is listed.
    if (st.shoptype == 0) {
      thing = RELOAD::GETCHILDBYNAME(slot, "item");
      type = 5;
    } else if (st.shoptype == 1) {
      thing = RELOAD::GETCHILDBYNAME(slot, "hero");
      type = 6;
    }
    if (!thing) continue;
    std::string caption;
    // A name stored with the thing takes precedence over the item's or hero's own name.
    if (RELOAD::Node* own = RELOAD::GETCHILDBYNAME(thing, "name"))
      caption = RELOAD::GETSTRING(own);
    else
      caption = type == 5 ? READITEMNAME(node_int(thing)) : GETHERONAME(node_int(thing), true);
    // The subtype carries the slot node's number for the purchase. The data is the size before the
    // push below, so the first shown thing gets 0.
    MenuDefItem* item =
        APPEND_MENU_ITEM(menu, caption, type, node_int(slot), static_cast<int32_t>(st.list_things.size()));
    st.list_things.push_back(thing);
    // A thing that can't be bought stays in the list, greyed by its disabled flag.
    item->disabled = !BUYSTUFF_CAN_BUY(thing, st, false);
  }

  for (size_t i = 0; i < st.party_sprite_sl.size(); ++i) {
    Slice* sprite = st.party_sprite_sl[i];
    if (!sprite) continue;
    const HeroState& hero = GAMESTATE.party[i];
    if (hero.id >= 0) {
      CHANGESPRITESLICE(sprite, -2, hero.battle_pic, hero.battle_pal);
      sprite->Visible = -1;  // a hero who joined while the screen is open shows too
    } else {
      sprite->Visible = 0;
    }
  }
  st.price_box_sl->Width = st.price_sl->Width + 16;

  INIT_MENU_STATE(state, menu);
  if (menu.items.empty()) {
    BUYSTUFF_REFRESH_EMPTY(st);
  } else {
    // The list may have become shorter since the last build: a cursor at 5 with 4 items left
    // selects item 3.
    const int32_t pt = std::clamp(state.pt, 0, static_cast<int32_t>(menu.items.size()) - 1);
    BUYSTUFF_REFRESH_SELECTED(st, item_thing(st, menu.items[static_cast<size_t>(pt)]));
  }
}

void BUYSTUFF_OPEN(BuyScreen& bs, int32_t shop, int32_t kind) {
  BUYSTUFF_STATE& st = bs.st;
  st.shop_id = shop;
  st.shoptype = kind;
  bs.doc = RELOAD::CREATEDOCUMENT();
  st.stuff_list = RELOAD::CREATENODE(bs.doc, "stuff_list");
  RELOAD::SETROOTNODE(bs.doc, st.stuff_list);
  LOAD_SHOP_STUFF(shop, st.stuff_list);

  bs.page = COMPATPAGE();
  // Keeps the screen as it was on opening; each draw starts by copying it back, which wipes the
  // previous frame.
  bs.background = ALLOCATEPAGE(-1, -1, -1);
  COPYPAGE(bs.page, bs.background);

  // The finished cycle is 1 0 1 0 1 0 1 0 1 0 1 2 2 3 3 0. The loop also writes 0 to entry 11, so
  // the 2 must be set after it.
  bs.walk_frame.fill(0);
  for (size_t i = 0; i <= 10; i += 2) {
    bs.walk_frame[i] = 1;
    bs.walk_frame[i + 1] = 0;
  }
  bs.walk_frame[11] = bs.walk_frame[12] = 2;
  bs.walk_frame[13] = bs.walk_frame[14] = 3;

  BUYSTUFF_MAKE_SLICES(st);
  bs.info_panel = LOOKUPSLICE(SL_SHOP_BUY_INFO_PANEL, st.root);
  // A missing panel is only logged; list_input checks for null and then treats that area like any
  // other.
  if (!bs.info_panel) DEBUG("Shop Buy Slice Collection is missing its Info Panel");

  bs.list_state.active = -1;
  bs.list_state.select_by_mouse_release = -1;
  BUYSTUFF_REFRESH_MENU(st, bs.list, bs.list_state);
  if (!bs.list.items.empty()) {
    SHOW_VIRTUAL_GAMEPAD();
    MENUSOUND(gamedata_game.gen[genAcceptSound]);
  } else {
    MENUSOUND(gamedata_game.gen[genCancelSound]);
  }
  SETKEYS(false);
}

// Returns true when the screen should close. Input is gathered first, then leaving is decided
// before buying, and the list is rebuilt before the check for an empty shop.
bool BUYSTUFF_TICK(BuyScreen& bs) {
  BUYSTUFF_STATE& st = bs.st;
  st.tog ^= 1;
  // The walk step moves on every second tick, as tog alternates between 0 and 1.
  if (st.tog == 1) LOOPVAR(st.walk, 0, 15, 1);
  bool leave = false, confirm = false;
  PLAYTIMER();
  list_input(bs, leave, confirm);
  if (KEYVAL(CC_CANCEL) > 1) leave = true;
  if (KEYVAL(CC_USE) > 1) confirm = true;

  // The alert box is hidden in the tick that brings the counter to 0, and the counter never goes
  // below that.
  st.alert_ticks = std::max(0, st.alert_ticks - 1);
  if (st.alert_ticks == 0 && st.alert_box_sl) st.alert_box_sl->Visible = 0;

  // Taken after the input, so a purchase in this tick uses the row the cursor has just reached.
  if (MenuDefItem* item = cursor_item(bs)) {
    st.thing = item_thing(st, item);
    st.thing_slot = item->subtype;
  }
  // The editor works on the live slice tree, so the contents are refreshed afterwards.
  if (KEYVAL(SC_F8) > 1) {
    buystuff_editor_seam(st.root);
    bs.rebuild = true;
  }
  // Leaving wins when cancel and use arrive in the same tick: nothing is bought.
  if (leave) {
    MENUSOUND(gamedata_game.gen[genCancelSound]);
    return true;
  }
  // The list check comes first because st.thing may be null or left from an earlier row when no
  // item is there.
  if (confirm && !bs.list.items.empty() && BUYSTUFF_CAN_BUY(st.thing, st, true)) {
    BUYSTUFF_DO_PURCHASE(st, st.thing, st.thing_slot);
    bs.rebuild = true;
  }
  if (bs.rebuild) {
    BUYSTUFF_REFRESH_MENU(st, bs.list, bs.list_state);
    bs.rebuild = false;
  }
  // Once the last thing is gone the screen stays open until the alert has run out. A shop that
  // opens empty with no alert closes on its first tick.
  if (bs.list.items.empty() && st.alert_ticks == 0) return true;
  animate(bs);
  return false;
}

// Later layers cover earlier ones: the list lies under the slices, and the info menu over both.
void BUYSTUFF_DRAW(BuyScreen& bs) {
  COPYPAGE(bs.background, bs.page);
  DRAW_MENU(bs.list, bs.list_state, bs.page);
  DRAWSLICE(bs.st.root, bs.page);
  DRAW_MENU(bs.st.info_menu, bs.st.info_state, bs.page);
}

void BUYSTUFF_CLOSE(BuyScreen& bs) {
  BUYSTUFF_STATE& st = bs.st;
  if (bs.page >= 0) FREEPAGE(bs.page);
  if (bs.background >= 0) FREEPAGE(bs.background);
  bs.page = bs.background = -1;
  // The pointers below lead into this tree, so they are cleared once it is deleted.
  DELETESLICE(st.root);
  st.money_sl = st.info_sl = st.party_sl = nullptr;
  st.party_box_sl.fill(nullptr);
  st.party_sprite_sl.fill(nullptr);
  st.price_box_sl = st.price_sl = st.alert_box_sl = st.alert_sl = nullptr;
  st.hire_box_sl = st.hire_sprite_sl = st.portrait_box_sl = st.portrait_sl = nullptr;
  bs.info_panel = nullptr;
  // The thing pointers refer to nodes of the document, so they are dropped before it is freed.
  st.thing = nullptr;
  st.list_things.clear();
  st.stuff_list = nullptr;
  if (bs.doc) RELOAD::FREEDOCUMENT(bs.doc);
  bs.doc = nullptr;
  // Purchases can change both items and party, so tags and party state are brought up to date on
  // every close, even if nothing was bought.
  EVALITEMTAGS();
  PARTY_CHANGE_UPDATES();
}

void BUYSTUFF(int32_t shop, int32_t kind, const std::vector<int32_t>& /*shop_record*/) {
  BuyScreen bs;
  BUYSTUFF_OPEN(bs, shop, kind);
  for (;;) {
    SETWAIT(state_game.tick_length_ms);
    SETKEYS(false);
    // The closing tick breaks out before drawing, and this is the loop's only exit, so
    // BUYSTUFF_CLOSE follows.
    if (BUYSTUFF_TICK(bs)) break;
    BUYSTUFF_DRAW(bs);
    SETVISPAGE(vpage, true);
    DOWAIT();
  }
  BUYSTUFF_CLOSE(bs);
}
