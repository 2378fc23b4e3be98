// One map-mode main-loop tick without its wait (SETWAIT, input, the menu,
// script and timer steps through their hooks, drawing the slice tree, showing
// the page through a fake backend that copies it to a 32-bit screen buffer),
// with a 320x200 title picture on the pages and the game's empty slice tree,
// against memcpy of one 64000-byte page in the same run. The limit (20x) is on
// the tick with a present that does nothing, the program's own share; the tick
// with the fake backend's palette copy is shown for information (the backends'
// presents have their own benchmarks).
#include "game/game.h"

#include "gamedata/masterpal.h"
#include "gamedata/uicolors.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "gfx/surface.h"
#include "input/input.h"
#include "slices/slices.h"
#include "state/gameslices.h"
#include "ui/dialogs.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kPageBytes = 320 * 200;
std::vector<uint32_t> screen(kPageBytes);

int32_t copy_to_screen(Surface* surf, RGBPalette* pal) {
  uint32_t* out = screen.data();
  for (int32_t y = 0; y < surf->height; y++, out += surf->width) {
    const uint8_t* row = surf->pixels8 + size_t(y) * surf->pitch;
    for (int32_t x = 0; x < surf->width; x++) out[x] = pal ? pal->col[row[x]].col : row[x];
  }
  return 0;
}

// A title picture: bands of colour with a frame, on both pages.
void draw_title(int32_t page) {
  Frame* fr = VPAGE_FRAME(page);
  for (int32_t y = 0; y < 200; ++y) RECTANGLE(fr, 0, y, 320, 1, 16 + y % 200);
  DRAWBOX(fr, 10, 10, 300, 180, 15, 2);
}

void BM_MemcpyPage(benchutil::State& state) {
  std::vector<uint8_t> a(kPageBytes, 7), b(kPageBytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), kPageBytes);
    benchmark::ClobberMemory();
  }
}

void BM_MainLoopTick(benchutil::State& state) {
  for (auto _ : state) {
    if (!MAIN_LOOP_TICK()) state.SkipWithError("the loop ended");
    benchmark::ClobberMemory();
  }
}

int32_t present_nothing(Surface*, RGBPalette*) { return 0; }

// The same tick with a backend whose present does nothing: the engine's own share.
void BM_MainLoopTickNoPresent(benchutil::State& state) {
  gfx_present = &present_nothing;
  for (auto _ : state) {
    if (!MAIN_LOOP_TICK()) state.SkipWithError("the loop ended");
    benchmark::ClobberMemory();
  }
  gfx_present = &copy_to_screen;
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  SET_DEFAULT_GFX_FUNCTION_PTRS();
  gfx_present = &copy_to_screen;
  VPAGES_INIT();
  init_slices();
  LOAD_DEFAULT_MASTER_PALETTE(gamedata_run.gamemasterpal);
  DEFAULTUICOLORS(gamedata_run.gamemasterpal, gamedata_run.uilook, gamedata_run.boxlook);
  SETPAL(gamedata_run.gamemasterpal);
  vpage = 0;
  ui_run.dpage = 1;
  draw_title(vpage);
  draw_title(ui_run.dpage);
  SETUPGAMESLICES();

  bench.add("BM_MemcpyPage", BM_MemcpyPage);
  bench.add("BM_MainLoopTick", BM_MainLoopTick);
  bench.add("BM_MainLoopTickNoPresent", BM_MainLoopTickNoPresent);
  bench.ratio("main-loop tick / memcpy of one 320x200 page", "BM_MainLoopTickNoPresent",
              "BM_MemcpyPage", 20);
  bench.ratio("  with the backend's 8-to-32-bit copy", "BM_MainLoopTick", "BM_MemcpyPage");
  bool ok = bench.run();
  DESTROYGAMESLICES();
  VPAGES_QUIT();
  return ok ? 0 : 1;
}
