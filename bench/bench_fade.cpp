// One step of a 32-bit fade over a 1920x1080 page (the picture put back from
// its copy, then the fade colour blended over the whole page), against memcpy
// of the page's bytes in the same run. The limit is 3x. Also reported without a
// limit: the step that starts from a solid colour instead of the picture, the
// whole step with its SETVISPAGE (a present that does nothing), and an 8-bit
// step (the display palette only).
#include "gfx/allmodex.h"

#include "backends/backends.h"
#include "gfx/frame.h"
#include "gfx/surface.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kW = 1920, kH = 1080;
constexpr size_t kBytes = size_t{kW} * kH * 4;
constexpr double kLimit = 3.0;

int32_t page = -1;     // the visible 32-bit page
int32_t picture = -1;  // its copy, as a fade keeps it
RGBcolor fade_to;      // the fade colour

int32_t present_nothing(Surface*, RGBPalette*) { return 0; }
void setpal_nothing(const RGBcolor*) {}
int32_t any_resolution() { return -1; }

// Opacities of a 60-step fade, so the arithmetic can't be folded away.
double opacity(int64_t i) { return fade_weight(static_cast<int32_t>(i % 60) + 1, 60); }

void BM_Memcpy(benchutil::State& state) {
  std::vector<uint8_t> a(kBytes, 7), b(kBytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), kBytes);
    benchmark::ClobberMemory();
  }
}

void BM_FadeStep32(benchutil::State& state) {
  int64_t i = 0;
  for (auto _ : state) {
    fade_page_32bit(page, picture, nullptr, fade_to, opacity(i++));
    benchmark::ClobberMemory();
  }
}

void BM_FadeStep32FromColour(benchutil::State& state) {
  RGBcolor black;
  black.col = 0xFF000000u;
  int64_t i = 0;
  for (auto _ : state) {
    fade_page_32bit(page, picture, &black, fade_to, opacity(i++));
    benchmark::ClobberMemory();
  }
}

void BM_FadeStep32WithSetvispage(benchutil::State& state) {
  int64_t i = 0;
  for (auto _ : state) {
    fade_page_32bit(page, picture, nullptr, fade_to, opacity(i++));
    SETVISPAGE(page, false);
    benchmark::ClobberMemory();
  }
}

// What an 8-bit step computes: 768 channels, then one palette present.
void BM_FadeStep8(benchutil::State& state) {
  RGBcolor start[256];
  std::memcpy(start, displaypal, sizeof start);
  int64_t i = 0;
  for (auto _ : state) {
    const double f = opacity(i++);
    for (int c = 0; c < 256; c++) {
      displaypal[c].r = static_cast<uint8_t>(std::lrint((1 - f) * start[c].r + f * fade_to.r));
      displaypal[c].g = static_cast<uint8_t>(std::lrint((1 - f) * start[c].g + f * fade_to.g));
      displaypal[c].b = static_cast<uint8_t>(std::lrint((1 - f) * start[c].b + f * fade_to.b));
    }
    MAYBE_DO_GFX_SETPAL();
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  SET_DEFAULT_GFX_FUNCTION_PTRS();
  gfx_present = &present_nothing;
  gfx_setpal = &setpal_nothing;
  gfx_supports_variable_resolution = &any_resolution;
  for (int i = 0; i < 256; i++) masterpal[i].col = 0xFF000000u | (i * 0x010203u);
  SETPAL(masterpal);
  fade_to.col = 0xFF203040u;
  VPAGES_INIT();
  resolution = {kW, kH};
  SCREEN_SIZE_UPDATE();
  SWITCH_TO_32BIT_VPAGES();
  page = 0;
  Surface* s = vpages[page] ? vpages[page]->surface : nullptr;
  if (!s || s->width != kW || s->height != kH) return 2;
  for (int32_t y = 0; y < kH; y++)
    for (int32_t x = 0; x < kW; x++)
      s->pixels32[size_t(y) * s->pitch + x].col = 0xFF000000u | (x * 7 + y * 3) * 0x010101u;
  picture = DUPLICATEPAGE(page);
  if (!vpages[picture]) return 2;

  bench.add("BM_Memcpy", BM_Memcpy);
  bench.add("BM_FadeStep32", BM_FadeStep32);
  bench.add("BM_FadeStep32FromColour", BM_FadeStep32FromColour);
  bench.add("BM_FadeStep32WithSetvispage", BM_FadeStep32WithSetvispage);
  bench.add("BM_FadeStep8", BM_FadeStep8);
  bench.ratio("32-bit fade step 1920x1080 / memcpy of its bytes", "BM_FadeStep32", "BM_Memcpy",
              kLimit);
  bench.ratio("  starting from a solid colour", "BM_FadeStep32FromColour", "BM_Memcpy");
  bench.ratio("  with its SETVISPAGE (present does nothing)", "BM_FadeStep32WithSetvispage",
              "BM_Memcpy");
  bench.ratio("8-bit fade step (palette only) / memcpy of a 1920x1080 page", "BM_FadeStep8",
              "BM_Memcpy");
  bool ok = bench.run();

  FREEPAGE(picture);
  VPAGES_QUIT();
  return ok ? 0 : 1;
}
