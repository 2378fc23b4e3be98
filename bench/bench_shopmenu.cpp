// One tick of a shop's menu offering all eight services (its input, the
// background copy, the boxes and nine rows of text, the page shown; the tick
// doesn't wait) against memcpy of one 320x200 page. The shop record is
// written by the tests' fixture builder into a temporary folder.
#include "benchutil.h"

#include "gamedata/masterpal.h"
#include "gamedata/uicolors.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "gfx/pacing.h"
#include "menus/shop.h"
#include "os/fontdata.h"
#include "os/workingdir.h"
#include "slices/slices.h"
#include "support/gamebuilder.h"
#include "support/recordlumps.h"
#include "text/font.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr size_t kPageBytes = 320 * 200;
ShopMenu menu;

void BM_MemcpyPage(benchutil::State& state) {
  std::vector<uint8_t> a(kPageBytes, 7), b(kPageBytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), kPageBytes);
    benchmark::ClobberMemory();
  }
}

void BM_ShopMenuTick(benchutil::State& state) {
  for (auto _ : state) {
    if (shop_menu_tick(menu)) state.SkipWithError("the shop closed");
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("bench_shopmenu_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  workingdir = folder.string();
  archinym = "quest";
  lumpprefix = workingdir + "/quest";
  if (!GameBuilder().add_lump("quest.sho", shop_lump({{.name = "General Store", .services = 0xFF}}))
           .write_rpgdir(workingdir)
           .empty()) {
    std::fprintf(stderr, "could not write the game\n");
    return 1;
  }

  SET_DEFAULT_GFX_FUNCTION_PTRS();
  VPAGES_INIT();
  init_slices();
  LOAD_DEFAULT_MASTER_PALETTE(gamemasterpal);
  DEFAULTUICOLORS(gamemasterpal, uilook, boxlook);
  SETPAL(gamemasterpal);
  std::vector<int32_t> font_array;
  GETDEFAULTFONT(font_array);
  SETFONT(font_array);
  speedcontrol = false;  // DOWAIT returns at once
  if (!shop_menu_open(menu, 0)) {
    std::fprintf(stderr, "the shop offers nothing\n");
    return 1;
  }

  bench.add("BM_MemcpyPage", BM_MemcpyPage);
  bench.add("BM_ShopMenuTick", BM_ShopMenuTick);
  bench.ratio("shop menu tick, 8 services / memcpy of one 320x200 page", "BM_ShopMenuTick", "BM_MemcpyPage", 100);
  const bool ok = bench.run();
  shop_menu_close(menu);
  VPAGES_QUIT();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return ok ? 0 : 1;
}
