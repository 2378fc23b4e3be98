// The sell screen with 600 used slots, 63 of them shown: one frame (the
// tick's keys, mouse and view clamp with no input, then the background copy,
// the list box, the scrollbar, 63 captions, the info and money lines) against
// memcpy of one 320x200 page. The game's items and shop are written by the
// tests' fixture builder into a temporary folder.
#include "screenbench.h"

#include "gamedata/binstring.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gfx/allmodex.h"
#include "menus/sellscreen.h"
#include "os/workingdir.h"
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
#include <vector>

namespace {

SellScreenState st;

void BM_SellScreenFrame(benchutil::State& state) {
  for (auto _ : state) {
    if (sell_screen_tick(st)) state.SkipWithError("the screen closed");
    sell_screen_draw(st);
    benchmark::ClobberMemory();
  }
}

bool write_game(const std::string& folder) {
  std::vector<std::vector<int32_t>> items;
  for (int32_t i = 0; i < 20; ++i) {
    std::vector<int32_t> buf(240, 0);
    WRITEBADBINSTRING("Item" + std::to_string(i), buf, 0, 8, 0);
    buf[46] = 10 * i;
    buf[210] = 99;
    buf[73] = i % 5 == 0 ? 2 : 1;
    items.push_back(buf);
  }
  std::vector<StuffRecord> stuff;
  for (int32_t i = 0; i < 20; ++i) {
    StuffRecord r;
    r.id = i;
    r.stock = i % 4;
    r.sell_type_or_level = i % 4;
    r.sell_trade_item = i % 3 == 0 ? 1 + (i + 1) % 20 : 0;
    stuff.push_back(r);
  }
  return GameBuilder()
             .add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, 480}))
             .add_lump("quest.itm", item_lump(items, 480))
             .add_lump("quest.sho", shop_lump({19}))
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
  gamedata_game.gen[genHighestItem] = 19;
  gamedata_game.gen[genHighestShop] = 0;
  GAMESTATE.stock.assign(1, {});
  GAMESTATE.stock_origin.assign(1, {});
  gamedata_game.gen[genLastInventorySlot] = 599;
  for (int32_t s = 0; s <= inventoryMax; ++s) {
    state_play.inventory[s] = InventorySlot{true, s % 20, 1 + s % 7, "", 0};
    UPDATE_INVENTORY_CAPTION(s);
  }
  state_play.gold = 123456;

  screenbench::start_graphics();
  SET_GEN_BOOL("/mouse/mouse_menus", true);
  std::vector<int32_t> shop(20, 0);
  shop[16] = 19;
  sell_screen_open(st, 0, shop);
  st.cursor = st.top = 60;  // a scrolled list, so the scrollbar is drawn too

  bench.add("BM_MemcpyPage", screenbench::BM_MemcpyPage);
  bench.add("BM_SellScreenFrame", BM_SellScreenFrame);
  bench.ratio("sell screen frame, 63 slots shown / memcpy of one 320x200 page", "BM_SellScreenFrame",
              "BM_MemcpyPage", 150);
  const bool ok = bench.run();
  sell_screen_close(st);
  VPAGES_QUIT();
  return ok ? 0 : 1;
}
