// The 8-bit blitter and the Surface copies, each against a baseline timed
// interleaved with it:
//   FRAME_DRAW, plain, of a 320x200 and a 1280x720 page   <= 1.2x memcpy of its rows
//   FRAME_DRAW, colour 0 transparent, same pages          <= 1.5x a `d = s ? s : d` loop
//   the same through a Palette16, colours 0-15, 320x200   <= 2x   the same loop
//   10,000 clipped 20x20 transparent sprites onto 320x200 <= 2x   memcpy of the visible rows
//                                                                  of each (clipped beforehand)
//   surface copy 8-bit to 32-bit, 1920x1080               <= 1.3x a `d[i] = pal[s[i]]` loop
//   surface copy 32-bit opaque, 1920x1080                 <= 1.6x memcpy (both sides stream 8 MB:
//                                                            0.89-1.40 on a busy memory bus)
// The summary at the end prints one line per ratio: the median over pairs of
// batches of the two sides run back to back. Exit status 1 when a limit is
// missed.
#include "gfx/frame.h"

#include "gfx/palette16.h"
#include "gfx/surface.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Deterministic pixels: about a third of them 0 (transparent), the rest 1-255.
uint32_t lcg_state = 12345;
uint32_t next_random() {
  lcg_state = lcg_state * 1664525u + 1013904223u;
  return lcg_state >> 8;
}
uint8_t random_pixel() {
  const uint32_t r = next_random();
  return r % 3 == 0 ? 0 : static_cast<uint8_t>(1 + (r >> 4) % 255);
}

// A source and a destination 8-bit Frame of one size, pitch = width.
struct PagePair {
  int32_t w, h;
  Frame* src = nullptr;
  Frame* dst = nullptr;
  size_t bytes() const { return size_t(w) * size_t(h); }
};

PagePair page320{320, 200};
PagePair page1280{1280, 720};
Frame* page320_4bit = nullptr;  // colours 0-15, as walkabout and battle sprites

constexpr int32_t kSpriteSize = 20;
constexpr int kSpriteDraws = 10000;
Frame* sprite = nullptr;
Frame* sprite_page = nullptr;            // 320x200
std::vector<XYPair> sprite_positions;    // each partly outside the page
// The part of each sprite inside the page: where it starts in the sprite and
// on the page, and its size.
struct VisibleRect {
  int32_t src_offset, dest_offset, w, h;
};
std::vector<VisibleRect> visible_rects;
Palette16 remap{};

constexpr int32_t kW32 = 1920, kH32 = 1080;
constexpr size_t kPixels32 = size_t{kW32} * kH32;
Surface* surf8 = nullptr;    // 8-bit source
Surface* surf32a = nullptr;  // 32-bit source
Surface* surf32b = nullptr;  // 32-bit destination
RGBcolor lut[256];

bool make_pages(PagePair& p) {
  p.src = FRAME_NEW(p.w, p.h, 1, true);
  p.dst = FRAME_NEW(p.w, p.h, 1, true);
  if (!p.src || !p.dst) return false;
  for (size_t i = 0; i < p.bytes(); i++) p.src->image[i] = random_pixel();
  return true;
}

// Sprite positions crossing one edge of the page (left, right, top or bottom by
// turns), with 1 to 19 columns or rows left inside.
void make_sprite_positions(int32_t pw, int32_t ph) {
  for (int i = 0; i < kSpriteDraws; i++) {
    const int32_t out = 1 + int32_t(next_random() % (kSpriteSize - 1));  // pixels outside
    // Anywhere along the edge, corners included.
    const uint32_t spread_x = uint32_t(pw + kSpriteSize - 1);
    const uint32_t spread_y = uint32_t(ph + kSpriteSize - 1);
    const int32_t along_x = 1 - kSpriteSize + int32_t(next_random() % spread_x);
    const int32_t along_y = 1 - kSpriteSize + int32_t(next_random() % spread_y);
    XYPair pos{};
    switch (i % 4) {
      case 0: pos = {-out, along_y}; break;
      case 1: pos = {pw - kSpriteSize + out, along_y}; break;
      case 2: pos = {along_x, -out}; break;
      default: pos = {along_x, ph - kSpriteSize + out}; break;
    }
    sprite_positions.push_back(pos);
    const int32_t x0 = std::max(pos.x, 0), y0 = std::max(pos.y, 0);
    const int32_t x1 = std::min(pos.x + kSpriteSize, pw), y1 = std::min(pos.y + kSpriteSize, ph);
    visible_rects.push_back({(y0 - pos.y) * sprite->pitch + (x0 - pos.x),
                             y0 * sprite_page->pitch + x0, x1 - x0, y1 - y0});
  }
}

// ---- Baselines

void memcpy_rows(benchutil::State& state, const PagePair* p) {
  for (auto _ : state) {
    for (int32_t y = 0; y < p->h; y++)
      std::memcpy(p->dst->image + size_t(y) * p->dst->pitch,
                  p->src->image + size_t(y) * p->src->pitch, size_t(p->w));
    benchmark::ClobberMemory();
  }
}

void select_loop(benchutil::State& state, const PagePair* p) {
  for (auto _ : state) {
    const uint8_t* s = p->src->image;
    uint8_t* d = p->dst->image;
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(d);
    const size_t n = p->bytes();
    for (size_t i = 0; i < n; i++) d[i] = s[i] ? s[i] : d[i];
    benchmark::ClobberMemory();
  }
}

void sprite_memcpy(benchutil::State& state) {
  const uint8_t* s = sprite->image;
  uint8_t* page = sprite_page->image;
  const int32_t pitch = sprite_page->pitch;
  for (auto _ : state) {
    for (const VisibleRect& r : visible_rects) {
      const uint8_t* sr = s + r.src_offset;
      uint8_t* d = page + r.dest_offset;
      for (int32_t y = 0; y < r.h; y++)
        std::memcpy(d + size_t(y) * pitch, sr + size_t(y) * sprite->pitch, size_t(r.w));
      benchmark::ClobberMemory();
    }
  }
}

void lut_loop(benchutil::State& state) {
  for (auto _ : state) {
    const uint8_t* s = surf8->pixels8;
    uint32_t* d = &surf32b->pixels32[0].col;
    const uint32_t* pal = &lut[0].col;
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(d);
    for (size_t i = 0; i < kPixels32; i++) d[i] = pal[s[i]];
    benchmark::ClobberMemory();
  }
}

void memcpy32(benchutil::State& state) {
  for (auto _ : state) {
    std::memcpy(surf32b->pixels, surf32a->pixels, kPixels32 * 4);
    benchmark::ClobberMemory();
  }
}

// ---- The engine

void draw_page(benchutil::State& state, const PagePair* p, bool trans, const Palette16* pal) {
  for (auto _ : state) {
    FRAME_DRAW(p->src, pal, 0, 0, trans, p->dst);
    benchmark::ClobberMemory();
  }
}

void draw_sprites(benchutil::State& state) {
  for (auto _ : state) {
    for (const XYPair& pos : sprite_positions) {
      FRAME_DRAW(sprite, nullptr, pos.x, pos.y, true, sprite_page);
      benchmark::ClobberMemory();
    }
  }
}

void copy_8_to_32(benchutil::State& state) {
  for (auto _ : state) {
    gfx_surfaceCopy(nullptr, surf8, lut, nullptr, false, nullptr, surf32b, &default_drawoptions);
    benchmark::ClobberMemory();
  }
}

void copy_32(benchutil::State& state) {
  for (auto _ : state) {
    gfx_surfaceCopy(nullptr, surf32a, nullptr, nullptr, false, nullptr, surf32b,
                    &default_drawoptions);
    benchmark::ClobberMemory();
  }
}

// ---- Ratios

struct Ratio {
  std::string what;
  std::string measured;
  std::string baseline;
  double limit;  // 0: reported only
};

const std::vector<Ratio> kRatios = {
    {"blit 320x200 plain / memcpy rows", "blit320_plain", "memcpy320", 1.2},
    {"blit 1280x720 plain / memcpy rows", "blit1280_plain", "memcpy1280", 1.2},
    {"blit 320x200 transparent / select loop", "blit320_trans", "select320", 1.5},
    {"blit 1280x720 transparent / select loop", "blit1280_trans", "select1280", 1.5},
    {"blit 320x200 transparent Palette16 / select loop", "blit320_trans_pal", "select320", 2.0},
    {"10000 clipped 20x20 sprites / memcpy of visible rows", "sprites_clipped", "sprites_memcpy", 2.0},
    {"surface copy 8->32 1920x1080 / lookup loop", "copy8to32", "lut1920", 1.3},
    {"surface copy 32 opaque 1920x1080 / memcpy", "copy32", "memcpy1920x4", 1.6},
};

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);

  if (!make_pages(page320) || !make_pages(page1280)) return 2;
  sprite = FRAME_NEW(kSpriteSize, kSpriteSize, 1, true);
  sprite_page = FRAME_NEW(320, 200, 1, true);
  if (!sprite || !sprite_page) return 2;
  for (int32_t i = 0; i < kSpriteSize * kSpriteSize; i++) sprite->image[i] = random_pixel();
  make_sprite_positions(sprite_page->w, sprite_page->h);
  page320_4bit = FRAME_NEW(320, 200, 1, true);
  if (!page320_4bit) return 2;
  for (size_t i = 0; i < page320.bytes(); i++) page320_4bit->image[i] = random_pixel() % 16;
  remap.numcolors = 16;
  remap.refcount = 1;
  remap.palnum = -1;
  for (int i = 0; i < 16; i++) remap.col[i] = static_cast<uint8_t>(255 - i * 9);

  if (gfx_surfaceCreate(kW32, kH32, SF_8bit, SU_Def, &surf8) ||
      gfx_surfaceCreate(kW32, kH32, SF_32bit, SU_Def, &surf32a) ||
      gfx_surfaceCreate(kW32, kH32, SF_32bit, SU_Def, &surf32b))
    return 2;
  for (size_t i = 0; i < kPixels32; i++) {
    surf8->pixels8[i] = random_pixel();
    surf32a->pixels32[i].col = 0xFF000000u | next_random();
  }
  for (int i = 0; i < 256; i++) lut[i].col = 0xFF000000u | (uint32_t(i) * 0x010203u);

  // Each baseline before the benchmarks measured against it.
  bench.add("memcpy320", [](benchutil::State& s) { memcpy_rows(s, &page320); });
  bench.add("blit320_plain", [](benchutil::State& s) { draw_page(s, &page320, false, nullptr); });
  bench.add("memcpy1280", [](benchutil::State& s) { memcpy_rows(s, &page1280); });
  bench.add("blit1280_plain", [](benchutil::State& s) { draw_page(s, &page1280, false, nullptr); });
  bench.add("select320", [](benchutil::State& s) { select_loop(s, &page320); });
  bench.add("blit320_trans", [](benchutil::State& s) { draw_page(s, &page320, true, nullptr); });
  bench.add("blit320_trans_pal", [](benchutil::State& s) {
    PagePair p4{320, 200, page320_4bit, page320.dst};
    draw_page(s, &p4, true, &remap);
  });
  bench.add("select1280", [](benchutil::State& s) { select_loop(s, &page1280); });
  bench.add("blit1280_trans", [](benchutil::State& s) { draw_page(s, &page1280, true, nullptr); });
  bench.add("sprites_memcpy", sprite_memcpy);
  bench.add("sprites_clipped", draw_sprites);
  bench.add("lut1920", lut_loop);
  bench.add("copy8to32", copy_8_to_32);
  bench.add("memcpy1920x4", memcpy32);
  bench.add("copy32", copy_32);

  for (const Ratio& r : kRatios) bench.ratio(r.what, r.measured, r.baseline, r.limit);
  bool ok = bench.run();

  gfx_surfaceDestroy(&surf8);
  gfx_surfaceDestroy(&surf32a);
  gfx_surfaceDestroy(&surf32b);
  FRAME_UNLOAD(&sprite);
  FRAME_UNLOAD(&sprite_page);
  FRAME_UNLOAD(&page320_4bit);
  for (PagePair* p : {&page320, &page1280}) {
    FRAME_UNLOAD(&p->src);
    FRAME_UNLOAD(&p->dst);
  }
  return ok ? 0 : 1;
}
