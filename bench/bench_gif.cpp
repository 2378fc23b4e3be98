// A one-frame GIF of a 320x200 screen of palette indices (a new writer and
// GifWriteFrame8, whose dictionary the thread keeps) against a yardstick in
// the same run: memset of 2 MB (the old direct LZW dictionary's size) plus
// one pass over the pixels; limit 10x. Every frame kind must also take less than one frame of a recording at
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

void BM_DictionaryMemsetAndPass(benchutil::State& state) {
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
void one_frame(benchutil::State& state, bool true_colour) {
  for (auto _ : state) {
    GifWriter w;
    if (!GifBegin(w, std::fopen("/dev/null", "wb"), kW, kH, 0, false, &palette) ||
        !write_frame(w, 0, true_colour) || !GifEnd(w))
      state.SkipWithError("write");
  }
}

// A recording in which the screen scrolls: each frame a delta of the last.
// The writer lasts the whole run, so no batch starts with a first frame.
struct Recording {
  GifWriter writer;
  int screen = 0;  // the next frame's
  bool started = false;
};
Recording recording8, recording32;

void scrolling(benchutil::State& state, Recording& r, bool true_colour) {
  if (!r.started && !GifBegin(r.writer, std::fopen("/dev/null", "wb"), kW, kH, 6, false, &palette)) {
    state.SkipWithError("GifBegin");
    return;
  }
  if (!r.started) {
    r.started = true;
    write_frame(r.writer, r.screen, true_colour);  // the recording's first, whole frame
    r.screen ^= 1;
  }
  for (auto _ : state) {
    if (!write_frame(r.writer, r.screen, true_colour)) state.SkipWithError("write");
    r.screen ^= 1;
  }
}

void BM_GifWriteFrame8(benchutil::State& state) { one_frame(state, false); }
void BM_GifWriteFrame32(benchutil::State& state) { one_frame(state, true); }
void BM_GifWriteFrame8Scrolling(benchutil::State& state) { scrolling(state, recording8, false); }
void BM_GifWriteFrame32Scrolling(benchutil::State& state) { scrolling(state, recording32, true); }

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  make_screens();
  bench.add("BM_DictionaryMemsetAndPass", BM_DictionaryMemsetAndPass);
  bench.add("BM_GifWriteFrame8", BM_GifWriteFrame8);
  bench.add("BM_GifWriteFrame32", BM_GifWriteFrame32);
  bench.add("BM_GifWriteFrame8Scrolling", BM_GifWriteFrame8Scrolling);
  bench.add("BM_GifWriteFrame32Scrolling", BM_GifWriteFrame32Scrolling);
  bench.ratio("GifWriteFrame8 320x200 / memset 2 MB + pass", "BM_GifWriteFrame8",
              "BM_DictionaryMemsetAndPass", kLimit);
  // Shown only: deltas of a scrolling screen compress worse than a whole frame.
  bench.ratio("GifWriteFrame8 scrolling / memset 2 MB + pass", "BM_GifWriteFrame8Scrolling",
              "BM_DictionaryMemsetAndPass");
  // Each within one frame's time at 30 frames a second.
  for (const char* name : {"BM_GifWriteFrame8", "BM_GifWriteFrame32", "BM_GifWriteFrame8Scrolling",
                           "BM_GifWriteFrame32Scrolling"})
    bench.below(std::string(name + 3) + ", within 1/30 s", name, kFrameSeconds);
  const bool ok = bench.run();
  for (Recording* r : {&recording8, &recording32})
    if (r->started) GifEnd(r->writer);
  return ok ? 0 : 1;
}
