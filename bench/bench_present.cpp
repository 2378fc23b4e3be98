// SETVISPAGE (not skippable) through a fake backend whose present copies the
// page into a 32-bit screen buffer (8-bit pages through the palette, zoom 1),
// each against memcpy of the page's bytes in the same run:
//   a 320x200 8-bit page      / memcpy of 64000 bytes
//   a 1920x1080 32-bit page   / memcpy of 8294400 bytes
// and, for the engine's own share, the same with a present that does nothing.
// Reported without a limit.
#include "gfx/allmodex.h"

#include "backends/backends.h"
#include "gfx/frame.h"
#include "gfx/surface.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kW32 = 1920, kH32 = 1080;
constexpr size_t kBytes8 = 320 * 200;
constexpr size_t kBytes32 = size_t{kW32} * kH32 * 4;

int32_t page8 = -1;
int32_t page32 = -1;
std::vector<uint32_t> screen(size_t{kW32} * kH32);  // the fake window's pixels

int32_t copy_to_screen(Surface* surf, RGBPalette* pal) {
  uint32_t* out = screen.data();
  for (int32_t y = 0; y < surf->height; y++, out += surf->width) {
    if (surf->format == SF_32bit) {
      std::memcpy(out, surf->pixels32 + size_t(y) * surf->pitch, size_t(surf->width) * 4);
    } else if (pal) {
      const uint8_t* row = surf->pixels8 + size_t(y) * surf->pitch;
      const RGBcolor* col = pal->col;
      for (int32_t x = 0; x < surf->width; x++) out[x] = col[row[x]].col;
    }
  }
  return 0;
}
int32_t present_nothing(Surface*, RGBPalette*) { return 0; }
int32_t any_resolution() { return -1; }

void BM_Memcpy8(benchutil::State& state) {
  std::vector<uint8_t> a(kBytes8, 7), b(kBytes8);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), kBytes8);
    benchmark::ClobberMemory();
  }
}

void BM_Setvispage8(benchutil::State& state) {
  for (auto _ : state) {
    SETVISPAGE(page8, false);
    benchmark::ClobberMemory();
  }
}

void BM_Setvispage8NoCopy(benchutil::State& state) {
  gfx_present = &present_nothing;
  for (auto _ : state) {
    SETVISPAGE(page8, false);
    benchmark::ClobberMemory();
  }
  gfx_present = &copy_to_screen;
}

void BM_Memcpy32(benchutil::State& state) {
  std::vector<uint8_t> a(kBytes32, 7), b(kBytes32);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), kBytes32);
    benchmark::ClobberMemory();
  }
}

void BM_Setvispage32(benchutil::State& state) {
  for (auto _ : state) {
    SETVISPAGE(page32, false);
    benchmark::ClobberMemory();
  }
}

void BM_Setvispage32NoCopy(benchutil::State& state) {
  gfx_present = &present_nothing;
  for (auto _ : state) {
    SETVISPAGE(page32, false);
    benchmark::ClobberMemory();
  }
  gfx_present = &copy_to_screen;
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  SET_DEFAULT_GFX_FUNCTION_PTRS();
  gfx_present = &copy_to_screen;
  gfx_supports_variable_resolution = &any_resolution;
  for (int i = 0; i < 256; i++) displaypal[i].col = 0xFF000000u | (i * 0x010203u);
  VPAGES_INIT();
  page8 = 0;
  page32 = ALLOCATEPAGE(kW32, kH32, 32);
  if (!vpages[page8] || !vpages[page32] || !vpages[page32]->surface) return 2;
  // Presenting resizes unlocked pages to the window's resolution.
  LOCK_PAGE_SIZE(page32, kW32, kH32);

  bench.add("BM_Memcpy8", BM_Memcpy8);
  bench.add("BM_Setvispage8", BM_Setvispage8);
  bench.add("BM_Setvispage8NoCopy", BM_Setvispage8NoCopy);
  bench.add("BM_Memcpy32", BM_Memcpy32);
  bench.add("BM_Setvispage32", BM_Setvispage32);
  bench.add("BM_Setvispage32NoCopy", BM_Setvispage32NoCopy);
  bench.ratio("SETVISPAGE 320x200 8-bit / memcpy of 64000 bytes", "BM_Setvispage8", "BM_Memcpy8");
  bench.ratio("  without the backend's copy", "BM_Setvispage8NoCopy", "BM_Memcpy8");
  bench.ratio("SETVISPAGE 1920x1080 32-bit / memcpy of its bytes", "BM_Setvispage32",
              "BM_Memcpy32");
  bench.ratio("  without the backend's copy", "BM_Setvispage32NoCopy", "BM_Memcpy32");
  bool ok = bench.run();

  VPAGES_QUIT();
  return ok ? 0 : 1;
}
