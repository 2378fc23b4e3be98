/*
 * Runs a shop's own menu as a loop of ticks over one ShopMenu state. Opening turns the record's
 * service bits into a gapless list of entries with Exit behind them, and takes the two pages only
 * once it is clear that something is on offer. A tick merges keys and mouse into one use or
 * cancel, runs the service that kinds gives for the cursor's entry, then redraws the menu over the
 * saved background. SHOP ties the steps together and closes the menu only when the opening
 * answered true.
 */
#include "menus/shop.h"

#include "formats/recordfile.h"
#include "gamedata/binstring.h"
#include "gamedata/boxes.h"
#include "gamedata/fades.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/names.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "menus/buyscreen.h"
#include "menus/equipmenu.h"
#include "menus/inn.h"
#include "menus/minimap.h"
#include "menus/sellscreen.h"
#include "menus/teammenu.h"
#include "os/debug.h"
#include "os/workingdir.h"
#include "save/savegame.h"
#include "script/fadequeue.h"
#include "script/triggers.h"
#include "state/autotags.h"
#include "state/gameglobals.h"
#include "state/gamehooks.h"
#include "state/herowalkers.h"
#include "state/party.h"
#include "state/partypicker.h"
#include "state/partyupdates.h"
#include "state/playtimer.h"
#include "text/text.h"
#include "ui/menus.h"
#include "ui/menusounds.h"
#include "util/strings.h"
#include "util/util.h"

#include <span>
#include <utility>

namespace {

constexpr int32_t kLeftButton = 1, kRightButton = 2;
constexpr int32_t kClickDrag = 10;  // pixels a click may drag
// Word offsets into the shop record. Bit i of word 17 offers the service whose kind is i.
constexpr int32_t kNameWord = 0, kServiceWord = 17, kInnPriceWord = 18, kInnScriptWord = 19;
constexpr int32_t kMenuX = 112, kMenuY = 104, kMenuWide = 96;

// kCaptions is indexed by ShopEntryKind, so its rows must keep the order of that enum: row 8,
// shopExit, is "Exit".
struct Caption {
  int32_t string_id;
  const char* text;
};
// By entry kind.
constexpr Caption kCaptions[] = {{70, "Buy"},   {71, "Sell"}, {73, "Hire"}, {72, "Inn"},  {63, "Equip"},
                                 {66, "Save"},  {68, "Map"},  {65, "Team"}, {74, "Exit"}};

bool inside(int32_t x, int32_t y, const RectType& r) {
  return x >= r.x && x < r.x + r.wide && y >= r.y && y < r.y + r.high;
}

// Holds services + 1 rows of 10 pixels, with 5 free above and below. With 3 services the box spans
// y 104 to 153 and the rows 109 to 148, so this and row_y must change together.
RectType menu_rect(const ShopMenu& m) { return {kMenuX, kMenuY, kMenuWide, 10 * m.services + 20}; }
int32_t row_y(int32_t i) { return 109 + 10 * i; }

enum class MouseAct { none, use, cancel };

// The mouse in the view's coordinates; may move the cursor.
MouseAct handle_mouse(ShopMenu& m) {
  const MouseState& mouse = READMOUSE();
  const auto [x, y] = MOUSE_IN_COMPAT_VIEW(mouse);
  const bool click = mouse.drag_dist < kClickDrag;
  MouseAct act = MouseAct::none;
  if (inside(x, y, menu_rect(m))) {
    int32_t row = -1;
    for (int32_t i = 0; i <= m.services; ++i)
      if (inside(x, y, {kMenuX, row_y(i), kMenuWide, 10})) row = i;
    if (row >= 0) {
      // The cursor follows the held button; a release on a row then uses the entry the cursor is
      // on. A release in the box's margin, where there is no row, does nothing.
      if (mouse.buttons & kLeftButton) m.cursor = row;
      if (mouse.release & kLeftButton) act = MouseAct::use;
    }
  } else if ((mouse.release & kLeftButton) && click) {
    act = MouseAct::cancel;
  }
  // Tested last, so a right click wins over a left release in the same tick, wherever the pointer
  // is.
  if ((mouse.release & kRightButton) && click) act = MouseAct::cancel;
  return act;
}

// A paid stay with an inn script leaves the shop: true.
bool inn(ShopMenu& m) {
  if (USEINN(m.record[kInnPriceWord], m.background)) {
    INNRESTORE();
    const int32_t script = m.record[kInnScriptWord];
    // Script numbers count from 1. With a script the shop closes at once, without the fade out or
    // another drawing of the menu.
    if (script >= 1) {
      TRIGGER_SCRIPT(script, 0, false, "inn", "ID " + std::to_string(m.shop), script_play.script_queue, 0);
      return true;
    }
    FADEOUT(gamedata_run.uilook[uiFadeoutInn], 500);
    // Only queued here: shop_menu_tick lets it run after the menu has been drawn and shown again.
    QUEUE_FADE_IN(0, 0);
  }
  COPYPAGE(m.background, vpage);
  return false;
}

// Runs the service of kind; true when the shop must close after it.
bool run_service(ShopMenu& m, int32_t kind) {
  switch (kind) {
    case shopBuy: BUYSTUFF(m.shop, 0, m.record); break;
    case shopSell: SELLSTUFF(m.shop, m.record); break;
    case shopHire: BUYSTUFF(m.shop, 1, m.record); break;
    case shopMap: {
      const XYPair leader = HEROPOS(0);
      MINIMAP(leader.x, leader.y);
      break;
    }
    case shopTeam: HERO_SWAP_MENU(true); break;
    case shopEquip: {
      const int32_t slot = ONWHO(READGLOBALSTRING(108, "Equip Who?", 20), true);
      if (slot >= 0) EQUIP_MENU(slot, true);
      break;
    }
    case shopSave: {
      const int32_t slot = game_hooks.PICKSAVE();
      if (slot >= 0) SAVEGAME(slot, "");
      break;
    }
    case shopInn:
      if (inn(m)) return true;
      break;
    default: break;
  }
  return false;
}

void centred(const std::string& text, int32_t y, int32_t colour, int32_t page) {
  EDGEPRINT(text, 160 - TEXTWIDTH(text, 1) / 2, y, colour, page);
}

void draw(const ShopMenu& m) {
  COPYPAGE(m.background, vpage);
  EDGEBOXSTYLE(menu_rect(m), 0, m.page);
  CENTERBOX(160, 90, 8 * static_cast<int32_t>(m.name.size()) + 8, 16, 1, m.page);
  centred(m.name, 85, gamedata_run.uilook[uiText], m.page);
  for (int32_t i = 0; i <= m.services; ++i) {
    const int32_t colour = i == m.cursor ? gamedata_run.uilook[uiSelected + m.tog] : gamedata_run.uilook[uiMenuItem];
    centred(m.captions[static_cast<size_t>(i)], row_y(i), colour, m.page);
  }
}

}  // namespace

bool shop_menu_open(ShopMenu& m, int32_t shop) {
  m = ShopMenu{};
  m.shop = shop;
  for (int32_t i = 0; i < kShopServices; ++i) {
    m.captions[static_cast<size_t>(i)] = READGLOBALSTRING(kCaptions[i].string_id, kCaptions[i].text, 10);
    m.kinds[static_cast<size_t>(i)] = i;
  }
  m.record.assign(kShopBufferWords, 0);
  if (shop < 0) {
    DEBUG("shop: invalid shop number " + std::to_string(shop));
    return false;
  }
  LOADRECORD(std::span<int32_t>(m.record).first(kShopRecordWords), lumpprefix + ".sho", kShopRecordWords, shop, true,
             false);
  m.name = READBADBINSTRING(m.record, kNameWord, 15, 0);

  for (int32_t i = 0; i < kShopServices; ++i) {
    if (!READBIT(m.record, kServiceWord, i)) continue;
    // Moves an offered service up behind the ones already found; their order holds because
    // services never exceeds i. With Sell (1) and Inn (3) on offer, Sell swaps into place 0 and
    // Inn into place 1, and Exit then goes to place 2. Captions and kinds have to be swapped
    // alike.
    std::swap(m.captions[static_cast<size_t>(m.services)], m.captions[static_cast<size_t>(i)]);
    std::swap(m.kinds[static_cast<size_t>(m.services)], m.kinds[static_cast<size_t>(i)]);
    ++m.services;
  }
  // Comes before the sound and the pages, so there is nothing to free after a false.
  if (m.services == 0) return false;
  m.autopick = m.services == 1;
  m.kinds[static_cast<size_t>(m.services)] = shopExit;
  m.captions[static_cast<size_t>(m.services)] =
      READGLOBALSTRING(kCaptions[shopExit].string_id, kCaptions[shopExit].text, 10);

  MENUSOUND(gamedata_game.gen[genAcceptSound]);
  m.background = DUPLICATEPAGE(vpage);
  m.page = COMPATPAGE();
  SHOW_VIRTUAL_GAMEPAD();
  SETKEYS(false);
  return true;
}

bool shop_menu_tick(ShopMenu& m) {
  SETWAIT(state_game.tick_length_ms);
  SETKEYS(false);
  m.tog ^= 1;
  PLAYTIMER();
  // The upper limit is the index of Exit, not the number of entries.
  USEMENU(m.cursor, m.top, 0, m.services, 22, CC_UP, CC_DOWN);
  USEMENUSOUNDS(CC_UP, CC_DOWN);
  bool cancel = KEYVAL(CC_CANCEL) > 1;
  bool use = KEYVAL(CC_USE) > 1;
  // The mouse could cancel or move the cursor before a lone service gets to run, so it is left out
  // then.
  if (GET_GEN_BOOL("/mouse/mouse_menus") && !m.autopick) {
    const MouseAct act = handle_mouse(m);
    if (act == MouseAct::use) use = true;
    if (act == MouseAct::cancel) cancel = true;
  }
  if (cancel) {
    MENUSOUND(gamedata_game.gen[genCancelSound]);
    return true;
  }
  if (use || m.autopick) {
    const int32_t kind = m.kinds[static_cast<size_t>(m.cursor)];
    if (kind == shopExit) {
      MENUSOUND(gamedata_game.gen[genCancelSound]);
      return true;
    }
    if (run_service(m, kind)) return true;
    // A lone service closes the shop without the menu having been drawn.
    if (m.autopick) return true;
    SHOW_VIRTUAL_GAMEPAD();
  }
  draw(m);
  SETVISPAGE(vpage, true);
  CHECK_FOR_QUEUED_FADE_IN();
  DOWAIT();
  return false;
}

void shop_menu_close(ShopMenu& m) {
  CLEARKEYS();
  FREEPAGE(m.page);
  FREEPAGE(m.background);
  // -1 stands for no page, so the freed numbers can't be taken for live ones.
  m.page = m.background = -1;
  EVALITEMTAGS();
  PARTY_CHANGE_UPDATES();
}

void (*shop_menu_seam)(int32_t shop) = nullptr;

void reset_shop_state() { shop_menu_seam = nullptr; }

void SHOP(int32_t shop) {
  if (shop_menu_seam) return shop_menu_seam(shop);
  ShopMenu m;
  if (!shop_menu_open(m, shop)) return;
  while (!shop_menu_tick(m)) {
  }
  shop_menu_close(m);
}
