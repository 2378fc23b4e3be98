// The buy screen on a shop of 50 items: one tick without input (the tick's
// steps, the background copy, the list, the slice tree and the info text; no
// wait) against memcpy of one 320x200 page, and a purchase followed by the
// list rebuild against 50 READITEMNAME calls. The game is written by the
// tests' fixture builder into a temporary folder.
#include "screenbench.h"

#include "gamedata/binstring.h"
#include "gamedata/gen.h"
#include "gamedata/names.h"
#include "gfx/allmodex.h"
#include "menus/buyscreen.h"
#include "os/workingdir.h"
#include "slices/slices.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/inventory.h"
#include "support/gamebuilder.h"
#include "support/gamedatalumps.h"
#include "support/recordlumps.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t kEntries = 50;
BuyScreen* screen = nullptr;

void BM_BuyScreenTick(benchutil::State& state) {
  for (auto _ : state) {
    if (BUYSTUFF_TICK(*screen)) state.SkipWithError("the screen closed");
    BUYSTUFF_DRAW(*screen);
    benchmark::ClobberMemory();
  }
}

// Buys the entry under the cursor (unlimited stock, price 0), then rebuilds
// the list and the info panel; the bought item is taken back outside the
// measured part's cost (one slot write).
void BM_PurchaseAndRebuild(benchutil::State& state) {
  BUYSTUFF_STATE& st = screen->st;
  for (auto _ : state) {
    BUYSTUFF_DO_PURCHASE(st, st.thing, st.thing_slot);
    BUYSTUFF_REFRESH_MENU(st, screen->list, screen->list_state);
    benchmark::ClobberMemory();
    state_play.inventory[0] = InventorySlot{false, 0, 0, "", 0};
  }
}

void BM_ReadItemName50(benchutil::State& state) {
  for (auto _ : state) {
    for (int32_t i = 0; i < kEntries; ++i) benchmark::DoNotOptimize(READITEMNAME(i));
  }
}

bool write_game(const std::string& folder) {
  std::vector<std::vector<int32_t>> items;
  std::vector<StuffRecord> stuff;
  for (int32_t i = 0; i < kEntries; ++i) {
    std::vector<int32_t> buf(240, 0);
    WRITEBADBINSTRING("Item" + std::to_string(i), buf, 0, 8, 0);
    WRITEBADBINSTRING("A thing of some use to somebody, number " + std::to_string(i), buf, 9, 36, 0);
    buf[210] = 99;
    if (i % 2 == 0) {
      buf[49] = 1 + i % 5;  // one equipment slot
      buf[54 + i % 12] = 3;
      buf[66] = 1;
    }
    items.push_back(buf);
    StuffRecord s;
    s.id = i;
    s.price = i % 3 == 0 ? 0 : 10 * i;
    s.stock = i % 4 == 0 ? 5 : -1;
    if (i % 5 == 0) s.trade = {kEntries - i, 1, 0, 0, 0, 0, 0, 0};
    stuff.push_back(s);
  }
  stuff[0].stock = -1;
  stuff[0].price = 0;
  stuff[0].trade = {};
  return GameBuilder()
             .add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, 480}))
             .add_lump("quest.itm", item_lump(items, 480))
             .add_lump("quest.sho", shop_lump({kEntries - 1}))
             .add_lump("quest.stf", stuff_lump({stuff}))
             .write_rpgdir(folder)
             .empty();
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  const screenbench::GameFolder folder;
  if (!write_game(workingdir)) {
    std::fprintf(stderr, "could not write the game\n");
    return 1;
  }
  gamedata_game.gen[genHighestItem] = kEntries - 1;
  gamedata_game.gen[genHighestShop] = 0;
  GAMESTATE.stock.assign(1, {});
  GAMESTATE.stock_origin.assign(1, {});
  state_play.gold = 100000;
  for (int32_t slot = 0; slot < 4; ++slot) {
    HeroState& h = GAMESTATE.party[slot];
    h.id = slot % 2;
    h.name = "Hero" + std::to_string(slot);
  }
  gamedata_game.gen[genLastInventorySlot] = 599;
  for (int32_t s = 1; s <= inventoryMax; ++s) state_play.inventory[s] = InventorySlot{true, s % kEntries, 1 + s % 7, "", 0};

  screenbench::start_graphics();
  BuyScreen bs;
  screen = &bs;
  BUYSTUFF_OPEN(bs, 0, 0);
  BUYSTUFF_TICK(bs);  // thing and thing_slot of the cursor's entry

  bench.add("BM_MemcpyPage", screenbench::BM_MemcpyPage);
  bench.add("BM_BuyScreenTick", BM_BuyScreenTick);
  bench.add("BM_PurchaseAndRebuild", BM_PurchaseAndRebuild);
  bench.add("BM_ReadItemName50", BM_ReadItemName50);
  bench.ratio("buy screen tick, 50 entries / memcpy of one 320x200 page", "BM_BuyScreenTick", "BM_MemcpyPage", 200);
  bench.ratio("purchase and rebuild, 50 entries / 50 READITEMNAME", "BM_PurchaseAndRebuild", "BM_ReadItemName50", 10);
  const bool ok = bench.run();
  BUYSTUFF_CLOSE(bs);
  VPAGES_QUIT();
  return ok ? 0 : 1;
}
