// Filling a whole 1920x1080 page, against memset of the same bytes in the same
// run:
//   RECTANGLE, 8-bit Frame      <= 1.4x  memset of the page (both stream 2 MB: 0.91-1.19 on a
//                                         busy memory bus)
//   FUZZYRECT (50%), 8-bit      <= 4x    memset of the page
// The other patterns and the Surface-backed 32-bit page (against memset of its
// four times as many bytes) are reported without a limit.
#include "gfx/drawing.h"

#include "gfx/frame.h"
#include "util/util.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kW = 1920, kH = 1080;
Frame* page8 = nullptr;
Frame* page32 = nullptr;
const RectType kWhole = {0, 0, kW, kH};

// ---- Baselines

void BM_MemsetPage8(benchutil::State& state) {
  int c = 0;
  for (auto _ : state) {
    std::memset(page8->image, ++c & 255, static_cast<size_t>(kW) * kH);
    benchmark::ClobberMemory();
  }
}

void BM_MemsetPage32(benchutil::State& state) {
  int c = 0;
  for (auto _ : state) {
    std::memset(page32->surface->pixels, ++c & 255, static_cast<size_t>(kW) * kH * 4);
    benchmark::ClobberMemory();
  }
}

// ---- Primitives

void BM_Rectangle8(benchutil::State& state) {
  int c = 0;
  for (auto _ : state) {
    RECTANGLE(page8, kWhole, ++c & 255);
    benchmark::ClobberMemory();
  }
}

void BM_Fuzzyrect8(benchutil::State& state) {
  int c = 0;
  for (auto _ : state) {
    FUZZYRECT(page8, kWhole, ++c & 255, 50);
    benchmark::ClobberMemory();
  }
}

// The moving chequer of DRAW_BACKGROUND: 25% in 3-pixel cells.
void BM_Fuzzyrect8Chequer(benchutil::State& state) {
  int c = 0;
  for (auto _ : state) {
    ++c;
    FUZZYRECT(page8, kWhole, c & 255, 25, false, 3, c);
    benchmark::ClobberMemory();
  }
}

void BM_Rectangle32(benchutil::State& state) {
  int c = 0;
  for (auto _ : state) {
    RECTANGLE(page32, kWhole, ++c & 255);
    benchmark::ClobberMemory();
  }
}

void BM_Fuzzyrect32(benchutil::State& state) {
  int c = 0;
  for (auto _ : state) {
    FUZZYRECT(page32, kWhole, ++c & 255, 50);
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  page8 = FRAME_NEW(kW, kH, 1, true);
  page32 = FRAME_NEW(kW, kH, 1, true, false, true);
  if (!page8 || !page32) return 2;
  bench.add("BM_MemsetPage8", BM_MemsetPage8);
  bench.add("BM_Rectangle8", BM_Rectangle8);
  bench.add("BM_Fuzzyrect8", BM_Fuzzyrect8);
  bench.add("BM_Fuzzyrect8Chequer", BM_Fuzzyrect8Chequer);
  bench.add("BM_MemsetPage32", BM_MemsetPage32);
  bench.add("BM_Rectangle32", BM_Rectangle32);
  bench.add("BM_Fuzzyrect32", BM_Fuzzyrect32);
  bench.ratio("RECTANGLE 8-bit / memset", "BM_Rectangle8", "BM_MemsetPage8", 1.4);
  bench.ratio("FUZZYRECT 50% 8-bit / memset", "BM_Fuzzyrect8", "BM_MemsetPage8", 4.0);
  bench.ratio("FUZZYRECT 25% zoom 3 8-bit / memset", "BM_Fuzzyrect8Chequer", "BM_MemsetPage8");
  bench.ratio("RECTANGLE 32-bit / memset of its bytes", "BM_Rectangle32", "BM_MemsetPage32");
  bench.ratio("FUZZYRECT 50% 32-bit / memset of its bytes", "BM_Fuzzyrect32", "BM_MemsetPage32");
  bool ok = bench.run();

  FRAME_UNLOAD(&page8);
  FRAME_UNLOAD(&page32);
  return ok ? 0 : 1;
}
