// One tick of a shop's menu offering all eight services (its input, the
// background copy, the boxes and nine rows of text, the page shown; the tick
// doesn't wait) against memcpy of one 320x200 page. The shop record is
// written by the tests' fixture builder into a temporary folder.
#include "benchutil.h"
#include "screenbench.h"

#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "menus/shop.h"
#include "support/gamebuilder.h"
#include "support/recordlumps.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

ShopMenu menu;

void BM_ShopMenuTick(benchutil::State& state) {
  for (auto _ : state) {
    if (shop_menu_tick(menu)) state.SkipWithError("the shop closed");
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  screenbench::GameFolder folder;
  if (!GameBuilder().add_lump("quest.sho", shop_lump({{.name = "General Store", .services = 0xFF}}))
           .write_rpgdir(folder.path())
           .empty()) {
    std::fprintf(stderr, "could not write the game\n");
    return 1;
  }
  screenbench::start_graphics();
  speedcontrol = false;  // DOWAIT returns at once
  if (!shop_menu_open(menu, 0)) {
    std::fprintf(stderr, "the shop offers nothing\n");
    return 1;
  }

  bench.add("BM_MemcpyPage", screenbench::BM_MemcpyPage);
  bench.add("BM_ShopMenuTick", BM_ShopMenuTick);
  bench.ratio("shop menu tick, 8 services / memcpy of one 320x200 page", "BM_ShopMenuTick", "BM_MemcpyPage", 100);
  const bool ok = bench.run();
  shop_menu_close(menu);
  VPAGES_QUIT();
  return ok ? 0 : 1;
}
