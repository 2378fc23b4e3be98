// The item screen with 600 used slots: one tick without input (the tick's
// steps, the background copy and DRAWSLICE, no wait) against memcpy of one
// 320x200 page, and a full rebuild of the planks against 600 CLONESLICETREEs
// of the plank template. The game's items are written by the tests' fixture
// builder into a temporary folder.
#include "benchutil.h"

#include "gamedata/binstring.h"
#include "gamedata/gen.h"
#include "gamedata/masterpal.h"
#include "gamedata/uicolors.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "menus/itemscreen.h"
#include "os/workingdir.h"
#include "slices/slicelookup.h"
#include "slices/slices.h"
#include "state/gameglobals.h"
#include "state/inventory.h"
#include "support/gamebuilder.h"
#include "support/gamedatalumps.h"
#include "support/recordlumps.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr size_t kPageBytes = 320 * 200;
ItemScreenState st;
int32_t background = -1;

void BM_MemcpyPage(benchutil::State& state) {
  std::vector<uint8_t> a(kPageBytes, 7), b(kPageBytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), kPageBytes);
    benchmark::ClobberMemory();
  }
}

void BM_ItemScreenTick(benchutil::State& state) {
  for (auto _ : state) {
    if (ITEM_SCREEN_TICK(st)) state.SkipWithError("the screen closed");
    COPYPAGE(background, vpage);
    DRAWSLICE(st.m, vpage);
    benchmark::ClobberMemory();
  }
}

void BM_ItemScreenRefresh(benchutil::State& state) {
  for (auto _ : state) {
    ITEM_SCREEN_REFRESH(st);
    benchmark::ClobberMemory();
  }
}

// What a rebuild can't do without: one copy of the plank template per slot.
void BM_Clone600Planks(benchutil::State& state) {
  Slice* templ = NEWSLICEOFTYPE(slSpecial, nullptr);
  LOAD_SLICE_COLLECTION(templ, 2, 0);
  Slice* holder = LOOKUPSLICE(SL_PLANK_HOLDER, templ);
  Slice* parent = NEWSLICEOFTYPE(slContainer, nullptr);
  for (auto _ : state) {
    for (int32_t i = 0; i < 600; ++i) SETSLICEPARENT(CLONESLICETREE(holder), parent);
    DELETESLICECHILDREN(parent);
    benchmark::ClobberMemory();
  }
  DELETESLICE(parent);
  DELETESLICE(templ);
}

bool write_game(const std::string& folder) {
  std::vector<std::vector<int32_t>> items;
  for (int32_t i = 0; i < 20; ++i) {
    std::vector<int32_t> buf(240, 0);
    WRITEBADBINSTRING("Item" + std::to_string(i), buf, 0, 8, 0);
    buf[210] = 99;
    buf[51] = i % 3 == 0 ? 1 : 0;
    buf[73] = i % 5 == 0 ? 2 : 1;
    items.push_back(buf);
  }
  return GameBuilder()
             .add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, 480}))
             .add_lump("quest.itm", item_lump(items, 480))
             .write_rpgdir(folder)
             .empty();
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("bench_itemscreen_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  workingdir = folder.string();
  archinym = "quest";
  lumpprefix = workingdir + "/quest";
  if (!write_game(workingdir)) {
    std::fprintf(stderr, "could not write the game\n");
    return 1;
  }
  gen[genHighestItem] = 19;
  gen[genLastInventorySlot] = 599;
  for (int32_t s = 0; s <= inventoryMax; ++s) {
    inventory[s] = InventorySlot{true, s % 20, 1 + s % 7, "", 0};
    UPDATE_INVENTORY_CAPTION(s);
  }

  SET_DEFAULT_GFX_FUNCTION_PTRS();
  VPAGES_INIT();
  init_slices();
  LOAD_DEFAULT_MASTER_PALETTE(gamemasterpal);
  DEFAULTUICOLORS(gamemasterpal, uilook, boxlook);
  SETPAL(gamemasterpal);
  background = DUPLICATEPAGE(vpage);
  ITEM_SCREEN_OPEN(st);

  bench.add("BM_MemcpyPage", BM_MemcpyPage);
  bench.add("BM_ItemScreenTick", BM_ItemScreenTick);
  bench.add("BM_ItemScreenRefresh", BM_ItemScreenRefresh);
  bench.add("BM_Clone600Planks", BM_Clone600Planks);
  bench.ratio("item screen tick, 600 planks / memcpy of one 320x200 page", "BM_ItemScreenTick", "BM_MemcpyPage",
              250);
  bench.ratio("item screen rebuild, 600 slots / 600 plank clones", "BM_ItemScreenRefresh", "BM_Clone600Planks", 3);
  const bool ok = bench.run();
  ITEM_SCREEN_CLOSE(st);
  FREEPAGE(background);
  VPAGES_QUIT();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return ok ? 0 : 1;
}
