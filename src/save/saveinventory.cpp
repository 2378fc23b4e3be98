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

// Two tables of field rows drive both directions: the write and read entry points hand a table, a
// small cursor record and a document node to the shared field code, which calls the row lambdas.
// The cursors hold no saved data, only positions, so the lambdas read and change
// state_play.inventory and the GAMESTATE stock vectors directly. Order matters twice: the
// inventory size is handled before the slots it bounds, and a shop's stock arrays and last slot
// are settled before that shop's slots are visited.
constexpr int32_t kShopWords = 20;
constexpr int32_t kShopLastStuffWord = 16;

// The shop's last stuff slot from its .sho record, within the stock arrays.
int32_t last_stuff_slot(int32_t shop) {
  // The cap keeps later indexing inside the fixed stock arrays whatever the record says. There is
  // no lower bound: a word of -1 passes through and yields a slot count of 0.
  std::array<int32_t, kShopWords> record{};
  LOADRECORD(record, lumpprefix + ".sho", kShopWords, shop, false, true);
  return std::min(record[kShopLastStuffWord], kStockEntries - 1);
}

// A negative count is raised to 0, so the shop list covers at least shop 0.
int32_t highest_shop() { return std::max(gamedata_game.gen[genHighestShop], 0); }

// Only grows, so stock already held stays. The two vectors are sized separately because nothing
// here guarantees they start out equally long.
void ensure_stock_arrays(int32_t shops) {
  if (static_cast<int32_t>(GAMESTATE.stock.size()) < shops) GAMESTATE.stock.resize(static_cast<size_t>(shops));
  if (static_cast<int32_t>(GAMESTATE.stock_origin.size()) < shops)
    GAMESTATE.stock_origin.resize(static_cast<size_t>(shops));
}

struct InventoryRecord {
  int32_t index = 0;  // inventory slot
};
using I = InventoryRecord;
constexpr const char* kInventoryProc = "gamestate_inventory_from_reload";

// The first field of a slot marks it used, whether or not the slot holds it.
constexpr Field<I> kSlotFields[] = {
    {.id = svItem, .kind = fkInt, .get = [](const I& r) -> int64_t { return state_play.inventory[r.index].id; },
     .set = [](I& r, int64_t v) {
       state_play.inventory[r.index].used = true;
       state_play.inventory[r.index].id = static_cast<int32_t>(v);
     },
     .missing = fmWarnDefault},
    {.id = svNum, .kind = fkInt, .get = [](const I& r) -> int64_t { return state_play.inventory[r.index].num; },
     .set = [](I& r, int64_t v) { state_play.inventory[r.index].num = static_cast<int32_t>(v); },
     .missing = fmWarnDefault},
};
constexpr FieldTable<I> kSlotTable{kSlotFields, kInventoryProc, "n:/", true};

// "size" is read first: it bounds the slots.
constexpr Field<I> kInventoryFields[] = {
    {.id = svSize, .kind = fkInt, .get = [](const I&) -> int64_t { return LAST_INV_SLOT(); },
     .set = [](I&, int64_t v) { gamedata_game.gen[genLastInventorySlot] = static_cast<int32_t>(v); }},
    {.id = svSlots, .kind = fkList, .missing = fmWarnKeep, .sub = &kSlotTable, .item = svSlot,
     .count = [](const I&) { return LAST_INV_SLOT() + 1; },
     .item_when = [](const I& r) { return state_play.inventory[r.index].used; },
     .bad_index = "invalid inventory slot id ", .where = "node:/slots/"},
};
// Row order is part of the format's contract: storing the size must come before the slot count is
// asked for. With LAST_INV_SLOT() at 99 the count is 100, slots 0 to 99.
constexpr FieldTable<I> kInventoryTable{kInventoryFields, kInventoryProc, "node:/", true};

// Shared by two nested lists. Both use index, so the outer list must save its position in shop
// before the inner one overwrites it.
struct ShopRecord {
  int32_t index = 0;     // the shop, then its stuff slot
  int32_t shop = 0;
  int32_t last = -1;     // the shop's last stuff slot; -1 when the game state has none
  bool reading = false;
};
using H = ShopRecord;
constexpr const char* kShopsProc = "gamestate_shops_from_reload";

// The member is a template argument because the row's lambdas capture nothing; each instantiation
// gets its own getter and setter.
template <int32_t ShopStockOrigin::*M>
constexpr Field<H> origin_int(int32_t id, int64_t fallback) {
  // The condition tests orig_type for each of the three members, so an origin is written as a
  // whole or not at all. With orig_type -1, even a nonzero orig_stock stays out of the document.
  return {.id = id,
          .kind = fkInt,
          .get = [](const H& r) -> int64_t { return GAMESTATE.stock_origin[r.shop][r.index].*M; },
          .set = [](H& r, int64_t v) { GAMESTATE.stock_origin[r.shop][r.index].*M = static_cast<int32_t>(v); },
          .fallback = fallback,
          .when = [](const H& r) { return GAMESTATE.stock_origin[r.shop][r.index].orig_type >= 0; }};
}

// An origin is written only with a type (none: -1).
constexpr Field<H> kStockFields[] = {
    {.id = svStock, .kind = fkInt, .get = [](const H& r) -> int64_t { return GAMESTATE.stock[r.shop][r.index]; },
     .set = [](H& r, int64_t v) { GAMESTATE.stock[r.shop][r.index] = static_cast<int32_t>(v); }},
    origin_int<&ShopStockOrigin::orig_type>(svOrigType, -1),
    origin_int<&ShopStockOrigin::orig_id>(svOrigId, 0),
    origin_int<&ShopStockOrigin::orig_stock>(svOrigStock, 0),
};
constexpr FieldTable<H> kStockTable{kStockFields, kShopsProc, nullptr, true};

// The count is last + 1, so last = -1 gives an empty list and the stock lambdas are never asked to
// index a shop without arrays. Slots whose counter is 0 are left out when writing.
constexpr Field<H> kShopFields[] = {
    {.id = svSlots, .kind = fkList, .missing = fmWarnKeep, .sub = &kStockTable, .item = svSlot,
     .count = [](const H& r) { return r.last + 1; },
     .item_when = [](const H& r) { return GAMESTATE.stock[r.shop][r.index] != 0; }, .where = "n:/slots/",
     .warn_bad = [](const H& r, int64_t k) {
       RSAV_WARN("invalid shop " + std::to_string(r.shop) + " stuff slot " + std::to_string(k));
     }},
};
constexpr FieldTable<H> kShopTable{kShopFields, kShopsProc, "n:/", true};

// Every shop of the game; one the game state holds no stock for has no slots.
constexpr Field<H> kShopsField = {
    .id = svShops, .kind = fkList, .sub = &kShopTable, .item = svShop,
    .count = [](const H&) { return highest_shop() + 1; }, .bad_index = "invalid shop id ", .where = "node:/",
    .begin_item = [](H& r) {
      // From here on index belongs to the stuff slots: for shop 3, shop stays 3 while index runs
      // from 0 to last.
      r.shop = r.index;
      if (r.reading) {
        // The setters index both vectors by shop without checking, so the entry must exist first.
        // Reading shop 7 needs a size of at least 8.
        ensure_stock_arrays(r.shop + 1);
        r.last = last_stuff_slot(r.shop);
      } else {
        // The getters touch both vectors, hence the shorter one decides. Writing must not grow
        // them, so a shop past the end gets -1 instead.
        const bool held = static_cast<size_t>(r.shop) < std::min(GAMESTATE.stock.size(), GAMESTATE.stock_origin.size());
        r.last = held ? last_stuff_slot(r.shop) : -1;
      }
    }};
constexpr FieldTable<H> kShopsTable{{&kShopsField, 1}, kShopsProc, nullptr};

}  // namespace

void GAMESTATE_INVENTORY_TO_RELOAD(Node* parent) {
  WriteNames names(parent);
  I r;
  write_fields(kInventoryTable, r, SETCHILDNODE(parent, "inventory"));
}

// Unlike the shops reader, this passes a null node on, so the field table decides the defaults.
// Captions come last because they depend on the slots just read.
void GAMESTATE_INVENTORY_FROM_RELOAD(Node* node) {
  build_names(node);
  I r;
  read_fields(kInventoryTable, r, node);
  REBUILD_INVENTORY_CAPTIONS();
}

void GAMESTATE_SHOPS_TO_RELOAD(Node* parent) {
  WriteNames names(parent);
  H r;
  detail::write_list(kShopsField, r, SETCHILDNODE(parent, "shops"));
}

// A null section returns at once and leaves the current stock untouched.
void GAMESTATE_SHOPS_FROM_RELOAD(Node* node) {
  if (!node) return;
  build_names(node);
  H r;
  // Must be set before the list is read: begin_item would otherwise take the writing branch and
  // not make room for the shop.
  r.reading = true;
  detail::read_list(kShopsField, kShopsTable, r, node);
}
