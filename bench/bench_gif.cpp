// A one-frame GIF of a 320x200 screen of palette indices (a new writer, its
// dictionary allocated and zeroed, and GifWriteFrame8) against memset of the
// 2 MB LZW dictionary plus one pass over the pixels, in the same run: limit
// 10x. Every frame kind must also take less than one frame of a recording at
// the default 30 frames a second: 8-bit and 32-bit (median cut and a search
// per pixel), whole or as deltas of a screen scrolling a pixel a frame.
#include "image/gif.h"

#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kW = 320, kH = 200;
constexpr double kLimit = 10.0;
constexpr double kFrameSeconds = 1.0 / 30;

// Two screens, the second scrolled one pixel left; frames alternate.
std::vector<uint8_t> screen8[2];
std::vector<RGBcolor> screen32[2];
GifPalette palette;

// A game screen: 16x16 tiles of smooth patterns, a text box of fine detail,
// and some sprites of noise.
void make_screens() {
  uint32_t seed = 99;
  for (int s = 0; s < 2; ++s) {
    screen8[s].resize(kW * kH);
    screen32[s].resize(kW * kH);
  }
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t sx = 0; sx <= kW; ++sx) {
      seed = seed * 1103515245u + 12345u;
      const int32_t x = sx;
      const int32_t tile = (x / 16 + 7 * (y / 16)) % 23;
      uint8_t v = static_cast<uint8_t>(16 + tile * 8 + ((x + y) % 16) / 4);
      if (y > 150 && (x * 7 + y * 3) % 5 == 0) v = 15;           // text
      if ((x / 24) % 5 == 2 && (y / 24) % 3 == 1) v = seed >> 24;  // sprites
      if (sx < kW) screen8[0][y * kW + sx] = v;
      if (sx > 0) screen8[1][y * kW + sx - 1] = v;
    }
  for (int i = 0; i < 256; ++i) {
    palette.colors[i].r = static_cast<uint8_t>(i * 5);
    palette.colors[i].g = static_cast<uint8_t>(255 - i);
    palette.colors[i].b = static_cast<uint8_t>(i * 3);
    palette.colors[i].a = 255;
  }
  palette.bits = 8;
  for (int s = 0; s < 2; ++s)
    for (int32_t p = 0; p < kW * kH; ++p) screen32[s][p] = palette.colors[screen8[s][p]];
}

void BM_DictionaryMemsetAndPass(benchmark::State& state) {
  std::vector<uint16_t> dict(4096 * 256);
  for (auto _ : state) {
    std::memset(dict.data(), 0, dict.size() * sizeof(uint16_t));
    benchmark::DoNotOptimize(dict.data());
    uint32_t sum = 0;
    for (uint8_t v : screen8[0]) sum += v;
    benchmark::DoNotOptimize(sum);
    benchmark::ClobberMemory();
  }
}

bool write_frame(GifWriter& w, int s, bool true_colour) {
  return true_colour ? GifWriteFrame(w, screen32[s].data(), kW, kH, 6, 8, false)
                     : GifWriteFrame8(w, screen8[s].data(), kW, kH, 6, nullptr);
}

// A new opaque writer (its dictionary allocated and zeroed) and one whole frame,
// as a screenshot or the first frame of a recording.
void one_frame(benchmark::State& state, bool true_colour) {
  for (auto _ : state) {
    GifWriter w;
    if (!GifBegin(w, std::fopen("/dev/null", "wb"), kW, kH, 0, false, &palette) ||
        !write_frame(w, 0, true_colour) || !GifEnd(w))
      state.SkipWithError("write");
  }
}

// Frames of a recording in which the screen scrolls: deltas of the last frame.
void scrolling(benchmark::State& state, bool true_colour) {
  GifWriter w;
  if (!GifBegin(w, std::fopen("/dev/null", "wb"), kW, kH, 6, false, &palette)) {
    state.SkipWithError("GifBegin");
    return;
  }
  int s = 0;
  for (auto _ : state) {
    if (!write_frame(w, s, true_colour)) state.SkipWithError("write");
    s ^= 1;
  }
  GifEnd(w);
}

void BM_GifWriteFrame8(benchmark::State& state) { one_frame(state, false); }
void BM_GifWriteFrame32(benchmark::State& state) { one_frame(state, true); }
void BM_GifWriteFrame8Scrolling(benchmark::State& state) { scrolling(state, false); }
void BM_GifWriteFrame32Scrolling(benchmark::State& state) { scrolling(state, true); }

BENCHMARK(BM_DictionaryMemsetAndPass)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_GifWriteFrame8)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_GifWriteFrame32)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_GifWriteFrame8Scrolling)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_GifWriteFrame32Scrolling)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  make_screens();
  benchmark::Initialize(&argc, argv);
  benchutil::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\nratios (measured / baseline)\n");
  bool ok = benchutil::print_ratio(reporter, "GifWriteFrame8 320x200 / memset 2 MB + pass",
                                   "BM_GifWriteFrame8", "BM_DictionaryMemsetAndPass", kLimit);
  // Shown only: deltas of a scrolling screen compress worse than a whole frame.
  benchutil::print_ratio(reporter, "GifWriteFrame8 scrolling / memset 2 MB + pass",
                         "BM_GifWriteFrame8Scrolling", "BM_DictionaryMemsetAndPass");
  // Against one frame's time at 30 frames a second; limit 1.
  for (const char* name : {"BM_GifWriteFrame8", "BM_GifWriteFrame32", "BM_GifWriteFrame8Scrolling",
                           "BM_GifWriteFrame32Scrolling"}) {
    const std::string what = std::string(name + 3) + " / (1/30 s)";
    ok = benchutil::print_ratio(what.c_str(), reporter.seconds_of(name), kFrameSeconds, 1.0) && ok;
  }
  return ok ? 0 : 1;
}
