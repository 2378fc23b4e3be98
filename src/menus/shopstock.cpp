/*
 * Keeps the shops' remaining-stock counters in step with the definitions they were set up from.
 * The node form unpacks a slot into plain numbers for the numeric form, which checks the bounds,
 * compares the definition with the recorded origin, then corrects or resets the counter and
 * answers it.
 */
#include "menus/shopstock.h"

#include "menus/menusrecords.h"
#include "os/debug.h"
#include "state/gamestate.h"

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <utility>

namespace {

constexpr size_t kMaxLoggedBad = 4096;

void log_bad_once(int32_t shop, int32_t stockidx) {
  if (menus_game.logged_bad_stock.size() >= kMaxLoggedBad) return;
  if (!menus_game.logged_bad_stock.insert({shop, stockidx}).second) return;
  DEBUG("initialize_stock: shop " + std::to_string(shop) + " stock index " + std::to_string(stockidx) +
        " has no stock counter");
}

int32_t saturate(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

bool shop_stock_in_bounds(int32_t shop, int32_t stockidx) {
  const size_t rows = std::min(GAMESTATE.stock.size(), GAMESTATE.stock_origin.size());
  return shop >= 0 && static_cast<size_t>(shop) < rows && stockidx >= 0 && stockidx < kStockEntries;
}

int32_t INITIALIZE_STOCK(int32_t shop, int32_t stockidx, int32_t type, int32_t id, int32_t stock) {
  if (!shop_stock_in_bounds(shop, stockidx)) {
    log_bad_once(shop, stockidx);
    return -1;
  }
  int32_t& c = GAMESTATE.stock[static_cast<size_t>(shop)][static_cast<size_t>(stockidx)];
  ShopStockOrigin& o = GAMESTATE.stock_origin[static_cast<size_t>(shop)][static_cast<size_t>(stockidx)];
  if (o.orig_type >= 0) {
    // Another thing, or a switch between counted and infinite, voids the count: the 0 makes the
    // last step set it up afresh.
    if (o.orig_type != type || o.orig_id != id || (o.orig_stock < 0) != (stock < 0)) {
      c = 0;
      o.orig_type = -1;
    } else if (o.orig_stock != stock) {
      // Keep what was bought or sold; 1 (none left) is the floor.
      c = saturate(std::max<int64_t>(1, int64_t{c} + int64_t{stock} - int64_t{o.orig_stock}));
      // Has the origin rewritten below, so the same change isn't added twice. Stock 10 with 3 sold
      // is c = 8; raised to 15 it becomes 13, so 12 left. Cut to 2 it would come to 0, which means
      // not set up and would refill it, hence the floor of 1.
      o.orig_type = -1;
    }
  }
  if (o.orig_type < 0) o = ShopStockOrigin{type, id, stock};
  if (c == 0) c = stock >= 0 ? saturate(int64_t{stock} + 1) : -1;
  return c;
}

int32_t INITIALIZE_STOCK(int32_t shop, const RELOAD::Node* stuff_slot) {
  // The readers may load lazy children, hence not const.
  RELOAD::Node* slot = const_cast<RELOAD::Node*>(stuff_slot);
  if (!slot) {
    DEBUG("initialize_stock: no stuff_slot node for shop " + std::to_string(shop));
    return -1;
  }
  RELOAD::Node* thing = RELOAD::GETCHILDBYNAME(slot, "hero");
  if (!thing) thing = RELOAD::GETCHILDBYNAME(slot, "item");
  RELOAD::Node* idx = RELOAD::GETCHILDBYNAME(thing, "stockidx");
  // Clamped rather than cut to 32 bits: 4294967297 would turn into index 1, but becomes 2147483647
  // and fails the bounds check.
  const int32_t stockidx = saturate(idx ? RELOAD::GETINTEGER(idx) : RELOAD::GETINTEGER(slot));
  const int32_t type = RELOAD::GETCHILDBYNAME(slot, "item") ? 0 : 1;
  const int32_t id = saturate(RELOAD::GETINTEGER(thing));
  // With neither "stock" nor "infinite" the thing has none to sell: 0 gives a fresh counter of 1.
  int32_t stock = 0;
  if (RELOAD::Node* n = RELOAD::GETCHILDBYNAME(thing, "stock"))
    stock = saturate(RELOAD::GETINTEGER(n));
  else if (RELOAD::GETCHILDBYNAME(thing, "infinite"))
    stock = -1;
  return INITIALIZE_STOCK(shop, stockidx, type, id, stock);
}
