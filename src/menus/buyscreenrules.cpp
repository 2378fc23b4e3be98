// The buy screen's alert line and its purchase rules: what is listed, what
// may be taken now, and what taking it does.
#include "menus/buyscreen.h"

#include "gamedata/gen.h"
#include "gamedata/heroes.h"
#include "gamedata/names.h"
#include "menus/shopstock.h"
#include "os/debug.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "slices/slicetext.h"
#include "state/autotags.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/inventory.h"
#include "state/party.h"
#include "state/roster.h"
#include "state/tags.h"
#include "ui/menusounds.h"

#include <algorithm>

namespace {

// Held in 64 bits so that the sum in BUYSTUFF_DO_PURCHASE cannot overflow before it is clamped,
// and low enough to fit an int32_t afterwards. With 1,999,999,990 gold and a price of -50, the
// result stops at 2,000,000,000.
constexpr int64_t kGoldCap = 2000000000;

int32_t child_int(RELOAD::Node* node, const char* name) {
  return static_cast<int32_t>(RELOAD::GETCHILDNODEINT(node, name, 0));
}

int32_t node_int(RELOAD::Node* node) { return static_cast<int32_t>(RELOAD::GETINTEGER(node)); }

// Does nothing without alert, so BUYSTUFF_CAN_BUY can refuse a known kind of thing without sound
// or message.
void refuse(BUYSTUFF_STATE& st, bool alert, const std::string& text) {
  if (!alert) return;
  MENUSOUND(gamedata_game.gen[genCantBuySound]);
  BUYSTUFF_SET_ALERT(st, text, 18);
}

}  // namespace

// The pointer leads straight into GAMESTATE, so writing through it changes the game's stock. The
// bounds test has to come before the casts, which would turn a negative index into a huge one.
int32_t* buystuff_stock_counter(int32_t shop, int32_t stockidx) {
  if (!shop_stock_in_bounds(shop, stockidx)) return nullptr;
  return &GAMESTATE.stock[static_cast<size_t>(shop)][static_cast<size_t>(stockidx)];
}

void BUYSTUFF_SET_ALERT(BUYSTUFF_STATE& st, const std::string& text, int32_t ticks) {
  // The text is set first because the box width is taken from the text slice's new width. A new
  // alert replaces the one showing and restarts its ticks.
  CHANGETEXTSLICE(st.alert_sl, text);
  st.alert_box_sl->Visible = -1;
  st.alert_box_sl->Width = st.alert_sl->Width + 16;
  st.alert_ticks = ticks;
}

bool BUYSTUFF_CAN_SHOW(RELOAD::Node* slot, BUYSTUFF_STATE& st) {
  RELOAD::Node* buy = nullptr;
  // A hero is looked for first, so a slot holding both a hero and an item is judged by the hero's
  // "hire" node.
  if (RELOAD::Node* hero = RELOAD::GETCHILDBYNAME(slot, "hero")) {
    buy = RELOAD::GETCHILDBYNAME(hero, "hire");
  } else if (RELOAD::Node* item = RELOAD::GETCHILDBYNAME(slot, "item")) {
    buy = RELOAD::GETCHILDBYNAME(item, "buy");
  } else {
    DEBUG("buystuff_can_show: no hero or item node");
    return false;
  }
  // Runs before the tag test, so the stock is set up even for an entry its tag keeps off the list.
  // An answer of 1 means none left.
  if (INITIALIZE_STOCK(st.shop_id, slot) == 1) return false;
  if (RELOAD::Node* tag = RELOAD::GETCHILDBYNAME(buy, "require_tag")) {
    // Straight to the tag bits: no one-time bits for numbers above the last tag.
    if (!ISTAG(state_play.tags, node_int(tag), -1)) return false;
  }
  return true;
}

bool BUYSTUFF_CAN_BUY(RELOAD::Node* thing, BUYSTUFF_STATE& st, bool alert) {
  if (!thing) {
    DEBUG("buystuff_can_buy: null thing ptr");
    return false;
  }
  const std::string kind = RELOAD::NODENAME(thing);
  const int32_t id = node_int(thing);
  RELOAD::Node* buy = nullptr;
  std::string refusal;
  if (kind == "hero") {
    buy = RELOAD::GETCHILDBYNAME(thing, "hire");
    // Hiring needs both a place in the active party and a free slot in the party as a whole. Room
    // is tested before money, so a full party is the reason shown even when the price is also too
    // high.
    if (ACTIVE_PARTY_SIZE() == ACTIVE_PARTY_SLOTS() || FREE_SLOTS_IN_PARTY() < 1) {
      refuse(st, alert, READGLOBALSTRING(100, "No room in party", 20));
      return false;
    }
    refusal = READGLOBALSTRING(91, "Cannot Hire", 20);
  } else if (kind == "item") {
    buy = RELOAD::GETCHILDBYNAME(thing, "buy");
    if (!ROOM_FOR_ITEM(id, 1)) {
      refuse(st, alert, READGLOBALSTRING(305, "No room in inventory", 30));
      return false;
    }
    refusal = READGLOBALSTRING(89, "Cannot Afford", 20);
  } else {
    DEBUG("buystuff_can_buy: unknown stuff kind \"" + kind + "\"");
    MENUSOUND(gamedata_game.gen[genCantBuySound]);
    return false;
  }
  // Exactly enough is enough: 100 gold buys at a price of 100 and is refused at 101.
  if (child_int(buy, "price") > state_play.gold) {
    refuse(st, alert, refusal);
    return false;
  }
  // Each trade-in is checked against the whole count on its own, so two of
  // the same item each need only their own count.
  for (RELOAD::Node* trade = RELOAD::FIRSTCHILD(buy, "trade"); trade; trade = RELOAD::NEXTSIBLING(trade, "trade")) {
    if (child_int(trade, "count") > COUNTITEM(node_int(trade))) {
      refuse(st, alert, refusal);
      return false;
    }
  }
  return true;
}

// The hero or item is handed over first, and only then do stock, tags, gold and trade-ins change.
// The early returns therefore leave all of those as they were.
void BUYSTUFF_DO_PURCHASE(BUYSTUFF_STATE& st, RELOAD::Node* thing, int32_t default_stockidx) {
  if (!thing) {
    DEBUG("buystuff_do_purchase null thing ptr");
    return;
  }
  const std::string kind = RELOAD::NODENAME(thing);
  const int32_t id = node_int(thing);
  RELOAD::Node* buy = nullptr;
  if (kind == "hero") {
    buy = RELOAD::GETCHILDBYNAME(thing, "hire");
    MENUSOUND(gamedata_game.gen[genHireSound]);
    const int32_t slot = FIRST_FREE_SLOT_IN_PARTY();
    if (slot < 0) {
      DEBUG("buystuff_do_purchase: no free party slot");
      return;
    }
    int32_t level = 0;
    if (RELOAD::Node* lev = RELOAD::GETCHILDBYNAME(thing, "level")) {
      level = node_int(lev);
    } else {
      HeroDefinition def;
      LOADHERODATA(def, id);
      // The average is taken before ADDHERO, so the newcomer does not count towards it.
      level = def.default_level >= 0 ? def.default_level : AVERAGELEV();
    }
    ADDHERO(id, slot, level, true, false);
    // The name is read from the party slot, so this must follow ADDHERO, which fills it.
    BUYSTUFF_SET_ALERT(st, GAMESTATE.party[static_cast<size_t>(slot)].name + " " + READGLOBALSTRING(95, "Joined!", 20),
                       18);
  } else if (kind == "item") {
    buy = RELOAD::GETCHILDBYNAME(thing, "buy");
    MENUSOUND(gamedata_game.gen[genBuySound]);
    GETITEM(id, 1);
    BUYSTUFF_SET_ALERT(st, READGLOBALSTRING(93, "Purchased", 20) + " " + READITEMNAME(id), 18);
  } else {
    DEBUG("buystuff_do_purchase: invalid thing \"" + kind + "\"");
    MENUSOUND(gamedata_game.gen[genCantBuySound]);
    return;
  }

  RELOAD::Node* stockidx = RELOAD::GETCHILDBYNAME(thing, "stockidx");
  // A stock index the data names outside the shop's counters lowers nothing.
  if (int32_t* counter = buystuff_stock_counter(st.shop_id, stockidx ? node_int(stockidx) : default_stockidx))
    if (*counter > 1) --*counter;

  // The sign picks the direction: 12 turns tag 12 on and -12 turns it off. Values from -1 to 1
  // change nothing.
  const int32_t set_tag = child_int(buy, "set_tag");
  if (set_tag > 1) SETTAG(set_tag, 1);
  if (set_tag < -1) SETTAG(-set_tag, 0);

  // A negative price (the shop data's words are signed) must not wrap gold.
  state_play.gold =
      static_cast<int32_t>(std::clamp(int64_t{state_play.gold} - child_int(buy, "price"), int64_t{0}, kGoldCap));

  for (RELOAD::Node* trade = RELOAD::FIRSTCHILD(buy, "trade"); trade; trade = RELOAD::NEXTSIBLING(trade, "trade"))
    DELITEM(node_int(trade), child_int(trade, "count"));

  // Both run last, once the party, the inventory and the trade-ins have their final state.
  EVALHEROTAGS();
  EVALITEMTAGS();
}
