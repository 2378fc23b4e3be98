// The buy screen's slice tree, built in code, the placement of its info text,
// and the info panel and price line of the entry under the cursor.
#include "menus/buyscreen.h"

#include "gamedata/heroes.h"
#include "gamedata/item.h"
#include "gamedata/levels.h"
#include "gamedata/names.h"
#include "gamedata/texthelpers.h"
#include "gamedata/uilook.h"
#include "os/debug.h"
#include "slices/slicelookup.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "slices/slicesprite.h"
#include "slices/slicetext.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/inventory.h"
#include "state/roster.h"
#include "util/strings.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int32_t kPageW = 320, kPageH = 200;
constexpr int32_t kStatBonusWord = 54;  // words 54-65: the twelve stat bonuses

// Halves to even, as every division of the layout rounds.
int32_t round_half(double v) { return static_cast<int32_t>(std::lrint(v)); }

// A missing child reads as 0, so an entry without a "price" costs nothing and a trade without a
// "count" shows no number.
int32_t child_int(RELOAD::Node* node, const char* name) {
  return static_cast<int32_t>(RELOAD::GETCHILDNODEINT(node, name, 0));
}
int32_t node_int(RELOAD::Node* node) { return static_cast<int32_t>(RELOAD::GETINTEGER(node)); }

// Any word outside the buffer reads as 0, so item data shorter than expected shows no bonus
// instead of reading past its end. With 60 words loaded, words 54 to 59 are real and 60 to 65
// count as 0.
int32_t word(const std::vector<int32_t>& buf, int32_t w) {
  return w >= 0 && static_cast<size_t>(w) < buf.size() ? buf[static_cast<size_t>(w)] : 0;
}

// Every alignment and anchor to the same edge code.
void align_all(Slice* sl, int32_t edge) {
  sl->AlignHoriz = sl->AlignVert = sl->AnchorHoriz = sl->AnchorVert = edge;
}

// The record's slices are the engine's: the slice editor without full access
// keeps them (no delete, no type change), so the record never points at a
// freed slice.
Slice* protect(Slice* sl) {
  sl->Protect = -1;
  return sl;
}

Slice* new_rect(Slice* parent, int32_t style, int32_t trans = -1) {
  Slice* sl = NEWSLICEOFTYPE(slRectangle, parent);
  CHANGERECTANGLESLICE(sl, style, -999, -999, -3, trans);
  return sl;
}

Slice* new_text(Slice* parent, const std::string& text, int32_t col) {
  Slice* sl = NEWSLICEOFTYPE(slText, parent);
  CHANGETEXTSLICE(sl, text, col, 1);
  return sl;
}

Slice* new_sprite(Slice* parent, int32_t spritetype) {
  Slice* sl = NEWSLICEOFTYPE(slSprite, parent);
  align_all(sl, 1);
  CHANGESPRITESLICE(sl, spritetype);
  return sl;
}

// Hands back the new item so that the two helpers below can colour or disable it straight after
// the append.
MenuDefItem* line(BUYSTUFF_STATE& st, const std::string& text) { return APPEND_MENU_ITEM(st.info_menu, text); }
// ui_colour is an index into the uilook table, not a colour; the table's entry is what the item
// gets.
void coloured_line(BUYSTUFF_STATE& st, const std::string& text, int32_t ui_colour) {
  line(st, text)->col = gamedata_run.uilook[static_cast<size_t>(ui_colour)];
}
void disabled_line(BUYSTUFF_STATE& st, const std::string& text) { line(st, text)->disabled = true; }

// A null slice is skipped, so callers can switch parts of the tree without testing each one first.
void show(Slice* sl, bool visible) {
  if (sl) sl->Visible = visible ? -1 : 0;
}

// The party boxes: those of heroes the item's equip bits allow in style 3
// and animating, the others in style 0; all with a line border.
void mark_equippers(BUYSTUFF_STATE& st, const std::vector<int32_t>& buf) {
  for (size_t i = 0; i < st.party_box_sl.size(); ++i) {
    Slice* box = st.party_box_sl[i];
    Slice* sprite = st.party_sprite_sl[i];
    if (!box || !sprite) continue;
    // Flag and style are reset before the test, so a box marked for the previously selected item
    // does not stay marked for this one.
    sprite->Extra[0] = 0;
    CHANGERECTANGLESLICE(box, 0);
    // A negative id is an empty party slot; it must be ruled out before the id is used to look up
    // an equip bit.
    const int32_t hero = GAMESTATE.party[i].id;
    if (hero >= 0 && ITEM_READ_EQUIPBIT(buf, hero)) {
      sprite->Extra[0] = 1;
      CHANGERECTANGLESLICE(box, 3);
    }
    CHANGERECTANGLESLICE(box, -2, -999, -999, -1);
  }
}

// Joins the money price and the trade-ins into one line and fits the price box around it. The
// lead-in appears only when no money price comes first: a price of 0 with two trades gives "Trade
// for A (have 1), B (have 0)", while a non-zero price is followed directly by ", A (have 1)". With
// neither price nor trades the text is empty and the box is hidden.
void price_line(BUYSTUFF_STATE& st, RELOAD::Node* buy, const std::string& leadin) {
  const int32_t price = child_int(buy, "price");
  std::string text = price != 0 ? PRICE_STRING(price) : std::string();
  for (RELOAD::Node* trade = RELOAD::FIRSTCHILD(buy, "trade"); trade; trade = RELOAD::NEXTSIBLING(trade, "trade")) {
    text += text.empty() ? leadin + " " : std::string(", ");
    const int32_t item = node_int(trade);
    text += READITEMNAME(item);
    const int32_t count = child_int(trade, "count");
    if (count > 1) text += "\x01" + std::to_string(count);
    // The template is fetched again for each trade because REPLACESTR fills in the number in
    // place.
    std::string have = READGLOBALSTRING(328, " (have $N)", 20);
    REPLACESTR(have, "$N", std::to_string(COUNTITEM(item)));
    text += have;
  }
  if (!st.price_sl || !st.price_box_sl) return;
  CHANGETEXTSLICE(st.price_sl, text, -999, -2, 0);
  // Undoes the fill a previous long price may have left on; otherwise the width read below would
  // be that of the box instead of the new text.
  st.price_sl->Fill = 0;
  if (text.empty()) {
    show(st.price_box_sl, false);
    return;
  }
  show(st.price_box_sl, true);
  const int32_t root_w = st.root ? st.root->Width : kPageW;
  // The text gets 8 pixels on either side, up to the root's width. On a 320 wide root a text of
  // 100 gives a box of 116, and from 304 on the box reaches 320 and the wrapping branch below
  // takes over.
  const int32_t w = std::min(st.price_sl->Width + 16, root_w);
  st.price_box_sl->Width = w;
  st.price_box_sl->Height = 16;
  if (w >= root_w) {
    // Too long for one line: wrap across the box, which grows upwards.
    st.price_sl->Fill = -1;
    st.price_sl->FillMode = 1;
    // The slice must take on the new box width before wrapping is turned on, because the height
    // read next depends on where the lines break.
    REFRESHSLICESCREENPOS(st.price_sl);
    CHANGETEXTSLICE(st.price_sl, "\x01\xff", -999, -2, 1);
    st.price_box_sl->Height = st.price_sl->Height + 8;
  }
}

}  // namespace

// Works from the parents down, since several children compute their size from a parent's. Where
// that parent fills its own parent, it is refreshed first so that its Width and Height hold real
// numbers by the time they are read.
void BUYSTUFF_MAKE_SLICES(BUYSTUFF_STATE& st) {
  // The root is the 320x200 drawing page, not the whole screen: the info
  // text is placed from the page's centre and the pointer is shifted into it.
  st.root = protect(NEWSLICEOFTYPE(slSpecial, nullptr));
  st.root->Width = kPageW;
  st.root->Height = kPageH;
  REFRESHSLICESCREENPOS(st.root);

  // Carries a lookup code because the state record has no field for this slice.
  Slice* panel = protect(NEWSLICEOFTYPE(slContainer, st.root, SL_SHOP_BUY_INFO_PANEL));
  panel->AlignHoriz = panel->AnchorHoriz = 2;
  panel->Width = 168;
  panel->Height = 176;
  panel->PaddingTop = 25;

  Slice* title = NEWSLICEOFTYPE(slRectangle, panel);
  title->AlignHoriz = title->AnchorHoriz = 1;
  title->Width = panel->Width;
  // The title bar sits inside the panel's top padding. Its height is 25 * 3 / 4 = 18 in integer
  // division, and Y = 4 - 25 = -21 lifts it to 4 below the panel's top, so it ends at 22, above
  // the body that starts at 25.
  title->Height = panel->PaddingTop * 3 / 4;
  title->Y = 4 - panel->PaddingTop;
  CHANGERECTANGLESLICE(title, 3, -999, -999, -3, 0);

  st.money_sl = protect(NEWSLICEOFTYPE(slText, title));
  align_all(st.money_sl, 1);
  CHANGETEXTSLICE(st.money_sl, "You have ??? Gold", gamedata_run.uilook[uiMoney], 1);

  Slice* body = NEWSLICEOFTYPE(slRectangle, panel);
  body->Fill = -1;
  body->PaddingTop = body->PaddingBottom = body->PaddingLeft = body->PaddingRight = 4;
  // Applies the fill now: the body becomes 168 by 151 (176 less the 25 of padding), and the party
  // row and info area below are sized from those numbers.
  REFRESHSLICESCREENPOS(body);
  CHANGERECTANGLESLICE(body, 0, -999, -999, -3, 0);

  st.party_sl = protect(NEWSLICEOFTYPE(slContainer, body));
  st.party_sl->AlignVert = st.party_sl->AnchorVert = 2;
  st.party_sl->Width = body->Width - body->PaddingLeft - body->PaddingRight;
  st.party_sl->Height = 44;
  // The body's inner width of 160 gives columns of 40, which puts the four boxes at X 4, 44, 84
  // and 124.
  const int32_t c = round_half(st.party_sl->Width / 4.0);
  for (size_t i = 0; i < st.party_box_sl.size(); ++i) {
    Slice* box = protect(NEWSLICEOFTYPE(slRectangle, st.party_sl));
    box->Width = 38;
    box->Height = 44;
    box->X = round_half((c - 32) / 2.0 + c * static_cast<double>(i));
    CHANGERECTANGLESLICE(box, 0, -999, -999, -3, 0);
    CHANGERECTANGLESLICE(box, -2, -999, -999, -1);
    st.party_box_sl[i] = box;
    st.party_sprite_sl[i] = protect(new_sprite(box, 0));
  }

  st.info_sl = protect(NEWSLICEOFTYPE(slContainer, body));
  st.info_sl->Width = body->Width - body->PaddingLeft - body->PaddingRight;
  // What the party row leaves free: 151 - 4 - 4 - 44 = 99 pixels.
  st.info_sl->Height = body->Height - body->PaddingTop - body->PaddingBottom - st.party_sl->Height;
  // BUYSTUFF_INIT_INFO_MENU reads this slice's ScreenX and ScreenY, which are only up to date
  // after a refresh.
  REFRESHSLICESCREENPOS(st.info_sl);

  // The hire box and the portrait box start hidden; BUYSTUFF_REFRESH_SELECTED shows them for a
  // hero and hides them again for an item.
  st.hire_box_sl = protect(new_rect(panel, 3));
  st.hire_box_sl->AlignVert = st.hire_box_sl->AnchorVert = 2;
  st.hire_box_sl->X = 30;
  st.hire_box_sl->Y = -20;
  st.hire_box_sl->Width = 38;
  st.hire_box_sl->Height = 44;
  st.hire_box_sl->Visible = 0;
  st.hire_sprite_sl = protect(new_sprite(st.hire_box_sl, 0));

  st.portrait_box_sl = protect(new_rect(panel, 3));
  align_all(st.portrait_box_sl, 2);
  st.portrait_box_sl->X = -20;
  st.portrait_box_sl->Y = -20;
  st.portrait_box_sl->Width = 54;
  st.portrait_box_sl->Height = 54;
  st.portrait_box_sl->Visible = 0;
  st.portrait_sl = protect(new_sprite(st.portrait_box_sl, 8));

  st.price_box_sl = protect(NEWSLICEOFTYPE(slRectangle, st.root));
  st.price_box_sl->AlignHoriz = st.price_box_sl->AnchorHoriz = 1;
  st.price_box_sl->AlignVert = st.price_box_sl->AnchorVert = 2;
  st.price_box_sl->Y = -3;
  st.price_box_sl->Height = 16;
  st.price_box_sl->PaddingLeft = st.price_box_sl->PaddingRight = 8;
  CHANGERECTANGLESLICE(st.price_box_sl, 0);

  st.price_sl = protect(NEWSLICEOFTYPE(slText, st.price_box_sl));
  align_all(st.price_sl, 1);
  // Fill starts off so that the text keeps its own width; price_line turns it on only for a text
  // too long for one line.
  st.price_sl->Fill = 0;
  st.price_sl->FillMode = 1;
  CHANGETEXTSLICE(st.price_sl, "Price goes here", gamedata_run.uilook[uiText], 1);

  // Shares its place at the bottom of the page with the price box. It stays hidden, and has no
  // width of its own, until BUYSTUFF_SET_ALERT fits it to a text.
  st.alert_box_sl = protect(NEWSLICEOFTYPE(slRectangle, st.root));
  st.alert_box_sl->AlignHoriz = st.alert_box_sl->AnchorHoriz = 1;
  st.alert_box_sl->AlignVert = st.alert_box_sl->AnchorVert = 2;
  st.alert_box_sl->Y = -3;
  st.alert_box_sl->Height = 16;
  st.alert_box_sl->Visible = 0;
  CHANGERECTANGLESLICE(st.alert_box_sl, 2);

  st.alert_sl = protect(new_text(st.alert_box_sl, "", gamedata_run.uilook[uiText]));
  align_all(st.alert_sl, 1);
}

void BUYSTUFF_INIT_INFO_MENU(BUYSTUFF_STATE& st) {
  // Cleared before the null check, so the lines of the previous entry are gone even when there is
  // no info slice to place the menu over.
  CLEARMENUDATA(st.info_menu);
  if (!st.info_sl) {
    DEBUG("buyst.info_sl null ptr");
    return;
  }
  MenuDef& m = st.info_menu;
  const Slice* info = st.info_sl;
  // The menu is placed relative to the page's centre. With the tree as built, the info slice
  // starts at x 156 and is 160 wide, so the offset is 80 + (156 - 160) = 76, which puts the menu's
  // middle at 236, the middle of the slice.
  m.offset.x = round_half(info->Width / 2.0 + (info->ScreenX - kPageW / 2));
  m.offset.y = info->ScreenY - 102;
  m.anchor_vert = 0;
  m.border = -8;
  // Rows and characters are counted in units of 8 pixels: a height of 99 gives 12 rows and a width
  // of 160 gives 20 characters.
  m.max_rows = round_half(info->Height / 8.0);
  m.item_spacing = -2;
  m.min_chars = m.max_chars = round_half(info->Width / 8.0);
  m.hide_box = true;
}

// The hero and item branches each pick the purchase node and lead-in, write their own lines and
// switch the slices of both kinds; stock, owned counts and price follow in a shared tail. The
// order of the calls is the order of the lines on screen.
void BUYSTUFF_REFRESH_SELECTED(BUYSTUFF_STATE& st, RELOAD::Node* thing) {
  CHANGETEXTSLICE(st.money_sl, READGLOBALSTRING(145, "You have", 20) + " " + PRICE_STRING(state_play.gold));
  const std::string kind = RELOAD::NODENAME(thing);
  const int32_t id = node_int(thing);
  std::vector<int32_t> buf;
  BUYSTUFF_INIT_INFO_MENU(st);

  RELOAD::Node* buy = nullptr;
  std::string leadin;
  if (kind == "hero") {
    buy = RELOAD::GETCHILDBYNAME(thing, "hire");
    leadin = READGLOBALSTRING(87, "Joins for", 20);
    HeroDefinition def;
    LOADHERODATA(def, id);
    disabled_line(st, def.name);
    int32_t level = 0;
    // A "level" child wins over the hero's default level, and a negative default stands for the
    // party's average. BUYSTUFF_DO_PURCHASE chooses the same way, so the two must change together
    // or the hit points shown will not fit the hero who joins.
    if (RELOAD::Node* lev = RELOAD::GETCHILDBYNAME(thing, "level"))
      level = node_int(lev);
    else
      level = def.default_level >= 0 ? def.default_level : AVERAGELEV();
    LOADITEMDATA(buf, def.default_weapon);
    std::vector<std::string> stat_names;
    GETSTATNAMES(stat_names);
    // The default weapon's first stat bonus is included, so 40 at that level plus a weapon bonus
    // of 5 shows as 45.
    const int32_t hp = ATLEVEL(level, def.stats_at_zero[0], def.stats_at_max[0]) + word(buf, kStatBonusWord);
    disabled_line(st, std::to_string(hp) + " " + (stat_names.empty() ? std::string() : stat_names[0]));
    show(st.party_sl, false);
    show(st.hire_box_sl, true);
    if (st.hire_sprite_sl) CHANGESPRITESLICE(st.hire_sprite_sl, -2, def.battle_sprite, def.battle_palette);
    // A negative portrait number means the hero has none; the box is then hidden so that the last
    // hero's portrait does not stay up.
    if (def.portrait_sprite >= 0) {
      show(st.portrait_box_sl, true);
      if (st.portrait_sl) CHANGESPRITESLICE(st.portrait_sl, -2, def.portrait_sprite, def.portrait_palette);
    } else {
      show(st.portrait_box_sl, false);
    }
  } else if (kind == "item") {
    buy = RELOAD::GETCHILDBYNAME(thing, "buy");
    leadin = READGLOBALSTRING(85, "Trade for", 20);
    line(st, READITEMNAME(id));
    // Wraps the description to the same width in characters that BUYSTUFF_INIT_INFO_MENU gives the
    // menu.
    const int32_t chars = st.info_sl ? round_half(st.info_sl->Width / 8.0) : 0;
    std::vector<std::string> desc;
    SPLIT(WORDWRAP(READITEMDESCRIPTION(id), chars), desc);
    for (const std::string& piece : desc) coloured_line(st, piece, 2);
    show(st.hire_box_sl, false);
    show(st.portrait_box_sl, false);
    LOADITEMDATA(buf, id);
    if (ITEM_IS_EQUIPPABLE(buf)) {
      show(st.party_sl, true);
      const std::string equip = READGLOBALSTRING(99, "Equip:", 10);
      if (ITEM_IS_EQUIPPABLE_IN_SLOT(buf, 0)) line(st, equip + " " + READGLOBALSTRING(38, "Weapon", 10));
      // Slots 1 to 4 take their names from global strings 25 to 28, with "Armor1" to "Armor4" as
      // defaults.
      for (int32_t n = 1; n <= 4; ++n)
        if (ITEM_IS_EQUIPPABLE_IN_SLOT(buf, n))
          line(st, equip + " " + READGLOBALSTRING(24 + n, "Armor" + std::to_string(n), 10));
      std::vector<std::string> stat_names;
      GETSTATNAMES(stat_names);
      for (int32_t s = 0; s < 12; ++s) {
        const int32_t b = word(buf, kStatBonusWord + s);
        const std::string name = static_cast<size_t>(s) < stat_names.size() ? stat_names[static_cast<size_t>(s)] : "";
        // Only positive bonuses need a sign added, as a negative number brings its own: 5 becomes
        // "+5" and -3 stays "-3". A bonus of 0 gets no line.
        if (b > 0) coloured_line(st, "+" + std::to_string(b) + " " + name, 3);
        if (b < 0) coloured_line(st, std::to_string(b) + " " + name, 5);
      }
      mark_equippers(st, buf);
    } else {
      show(st.party_sl, false);
    }
  }

  // No stock line for a stock index without a counter.
  if (const int32_t* counter = buystuff_stock_counter(st.shop_id, child_int(thing, "stockidx")))
    if (*counter > 1) line(st, std::to_string(*counter - 1) + " " + READGLOBALSTRING(97, "in stock", 20));

  if (kind == "item") {
    if (const int32_t owned = COUNTITEM(id); owned > 0)
      line(st, READGLOBALSTRING(324, "You own", 20) + " " + std::to_string(owned));
    if (const int32_t worn = COUNT_EQUIPPED_ITEM(id); worn > 0)
      line(st, READGLOBALSTRING(326, "Equipped", 20) + " " + std::to_string(worn));
  }

  if (buy) price_line(st, buy, leadin);

  // The state is set up from the finished menu, so this comes after the last line is added; active
  // is cleared afterwards so that the setup cannot leave a cursor on.
  INIT_MENU_STATE(st.info_state, st.info_menu);
  st.info_state.active = 0;
}
