// The save document's "inventory" and "shops" sections: the used inventory
// slots and every shop's remaining-stock counters with their origins.
#include <algorithm>
#include <array>
#include <string>

#include "formats/recordfile.h"
#include "gamedata/gen.h"
#include "gamedata/item.h"
#include "os/workingdir.h"
#include "save/savegame.h"
#include "save/savesections.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"

using namespace RELOAD;
using namespace savedoc;

namespace {

constexpr int32_t kShopWords = 20;
constexpr int32_t kShopLastStuffWord = 16;

// The shop's last stuff slot from its .sho record, within the stock arrays.
int32_t last_stuff_slot(int32_t shop) {
  std::array<int32_t, kShopWords> record{};
  LOADRECORD(record, lumpprefix + ".sho", kShopWords, shop, false, true);
  return std::min(record[kShopLastStuffWord], kStockEntries - 1);
}

int32_t highest_shop() { return std::max(gen[genHighestShop], 0); }

void ensure_stock_arrays(int32_t shops) {
  if (static_cast<int32_t>(GAMESTATE.stock.size()) < shops) GAMESTATE.stock.resize(static_cast<size_t>(shops));
  if (static_cast<int32_t>(GAMESTATE.stock_origin.size()) < shops)
    GAMESTATE.stock_origin.resize(static_cast<size_t>(shops));
}

void read_inventory_slot(Node* slot, int32_t index) {
  InventorySlot& inv = inventory[index];
  inv.used = true;
  Node* item = GETCHILDBYNAME(slot, "item");
  if (!item) RSAV_WARN("in gamestate_inventory_from_reload: Expected node n:/item missing");
  inv.id = int_of(item);
  Node* num = GETCHILDBYNAME(slot, "num");
  if (!num) RSAV_WARN("in gamestate_inventory_from_reload: Expected node n:/num missing");
  inv.num = int_of(num);
}

void read_shop_slots(Node* slots, int32_t shop, int32_t last) {
  for (Node* ch = FIRSTCHILD(slots); ch; ch = NEXTSIBLING(ch)) {
    if (name_id(ch) != svSlot) {
      warn_unexpected("gamestate_shops_from_reload", "n:/slots/", ch);
      continue;
    }
    const int64_t k = GETINTEGER(ch);
    if (k < 0 || k > last) {
      RSAV_WARN("invalid shop " + std::to_string(shop) + " stuff slot " + std::to_string(k));
      continue;
    }
    GAMESTATE.stock[shop][k] = child_int(ch, "stock");
    ShopStockOrigin& origin = GAMESTATE.stock_origin[shop][k];
    Node* type = GETCHILDBYNAME(ch, "orig_type");
    origin.orig_type = type ? int_of(type) : -1;
    origin.orig_id = child_int(ch, "orig_id");
    origin.orig_stock = child_int(ch, "orig_stock");
  }
}

}  // namespace

void GAMESTATE_INVENTORY_TO_RELOAD(Node* parent) {
  Node* node = SETCHILDNODE(parent, "inventory");
  const int32_t last = LAST_INV_SLOT();
  SETCHILDNODE(node, "size", last);
  Node* slots = SETCHILDNODE(node, "slots");
  for (int32_t i = 0; i <= last; ++i) {
    if (!inventory[i].used) continue;
    Node* slot = APPENDCHILDNODE(slots, "slot", i);
    SETCHILDNODE(slot, "item", inventory[i].id);
    SETCHILDNODE(slot, "num", inventory[i].num);
  }
}

void GAMESTATE_INVENTORY_FROM_RELOAD(Node* node) {
  build_names(node);
  gen[genLastInventorySlot] = child_int(node, "size");
  const int32_t last = LAST_INV_SLOT();
  Node* slots = GETCHILDBYNAME(node, "slots");
  if (!slots) RSAV_WARN("in gamestate_inventory_from_reload: Expected node node:/slots missing");
  for (Node* ch = FIRSTCHILD(slots); ch; ch = NEXTSIBLING(ch)) {
    if (name_id(ch) != svSlot) {
      warn_unexpected("gamestate_inventory_from_reload", "node:/slots/", ch);
      continue;
    }
    const int64_t index = GETINTEGER(ch);
    if (index < 0 || index > last) {
      RSAV_WARN("invalid inventory slot id " + std::to_string(index));
      continue;
    }
    read_inventory_slot(ch, static_cast<int32_t>(index));
  }
  REBUILD_INVENTORY_CAPTIONS();
}

void GAMESTATE_SHOPS_TO_RELOAD(Node* parent) {
  Node* node = SETCHILDNODE(parent, "shops");
  const int32_t shops = std::min<int32_t>(highest_shop() + 1, static_cast<int32_t>(GAMESTATE.stock.size()));
  for (int32_t shop = 0; shop <= highest_shop(); ++shop) {
    Node* shop_node = APPENDCHILDNODE(node, "shop", shop);
    Node* slots = SETCHILDNODE(shop_node, "slots");
    if (shop >= shops || shop >= static_cast<int32_t>(GAMESTATE.stock_origin.size())) continue;
    const int32_t last = last_stuff_slot(shop);
    for (int32_t k = 0; k <= last; ++k) {
      const int32_t stock = GAMESTATE.stock[shop][k];
      if (stock == 0) continue;
      Node* slot = APPENDCHILDNODE(slots, "slot", k);
      SETCHILDNODE(slot, "stock", stock);
      const ShopStockOrigin& origin = GAMESTATE.stock_origin[shop][k];
      if (origin.orig_type < 0) continue;
      SETCHILDNODE(slot, "orig_type", origin.orig_type);
      SETCHILDNODE(slot, "orig_id", origin.orig_id);
      SETCHILDNODE(slot, "orig_stock", origin.orig_stock);
    }
  }
}

void GAMESTATE_SHOPS_FROM_RELOAD(Node* node) {
  if (!node) return;
  build_names(node);
  const int32_t highest = highest_shop();
  for (Node* ch = FIRSTCHILD(node); ch; ch = NEXTSIBLING(ch)) {
    if (name_id(ch) != svShop) {
      warn_unexpected("gamestate_shops_from_reload", "node:/", ch);
      continue;
    }
    const int64_t shop = GETINTEGER(ch);
    if (shop < 0 || shop > highest) {
      RSAV_WARN("invalid shop id " + std::to_string(shop));
      continue;
    }
    const int32_t s = static_cast<int32_t>(shop);
    ensure_stock_arrays(s + 1);
    const int32_t last = last_stuff_slot(s);
    Node* slots = GETCHILDBYNAME(ch, "slots");
    if (!slots) RSAV_WARN("in gamestate_shops_from_reload: Expected node n:/slots missing");
    read_shop_slots(slots, s, last);
  }
}
