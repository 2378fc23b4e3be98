// The SDL2 backend's presentation under the dummy video driver and the software
// renderer: the conversion of a page into the locked streaming texture, against
// memcpy measured in the same run:
//   320x200 8-bit page at zoom 2   <= 2x    memcpy of the 640x400 ARGB output
//   1920x1080 32-bit page, zoom 1  <= 1.5x  memcpy of the texture's 8294400 bytes
// Without smoothing the texture has the page's size and the renderer does the
// zoom, so the 8-bit conversion writes 256000 bytes; its ratio to a memcpy of
// those is reported too, without a limit, as are the conversion loop alone,
// SDL's own palette blit (what the loop replaced), the 8-bit page at zoom 2 with
// smoothing (software zoom into a 640x400 texture) and whole presents (upload,
// render copy and present through the software renderer).
#include "backends/gfx_sdl2.h"

#include "gfx/surface.h"
#include "os/debug.h"
#include "benchutil.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kW8 = 320, kH8 = 200;
constexpr int32_t kW32 = 1920, kH32 = 1080;
constexpr size_t kTexture8Bytes = size_t{kW8} * kH8 * 4;            // zoom 2, no smoothing
// 640x400: the window at zoom 2, or the texture with smoothing
constexpr size_t kZoomed8Bytes = size_t{kW8} * 2 * kH8 * 2 * 4;
constexpr size_t kTexture32Bytes = size_t{kW32} * kH32 * 4;

Surface* page8 = nullptr;
Surface* page32 = nullptr;
RGBPalette palette;
uint32_t palette_words[256];

// The backend's state for one case: page size, zoom and smoothing.
void configure(XYPair size, int32_t zoom, bool smooth) {
  GFX_SDL2_SETOPTION("smooth", smooth ? "1" : "0");
  const GfxSdl2Status s = gfx_sdl2_status();
  if (s.zoom != zoom || s.framesize != size) GFX_SDL2_SET_WINDOW_SIZE(size, zoom);
}

void memcpy_bytes(benchutil::State& state, size_t bytes) {
  std::vector<uint8_t> a(bytes, 7), b(bytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::ClobberMemory();
  }
}

// Each starts with one untimed call: the batch before may have left the
// backend in another configuration (a new texture to fault in).
void upload(benchutil::State& state, Surface* page) {
  RGBPalette* pal = page->format == SF_8bit ? &palette : nullptr;
  if (!gfx_sdl2_upload_page(page, pal)) {
    state.SkipWithError("the page could not be uploaded");
    return;
  }
  for (auto _ : state) {
    gfx_sdl2_upload_page(page, pal);
    benchmark::ClobberMemory();
  }
}

void present(benchutil::State& state, Surface* page) {
  RGBPalette* pal = page->format == SF_8bit ? &palette : nullptr;
  GFX_SDL2_PRESENT(page, pal);
  for (auto _ : state) {
    GFX_SDL2_PRESENT(page, pal);
    benchmark::ClobberMemory();
  }
}

// ---- 8-bit 320x200 at zoom 2

void BM_MemcpyTexture8(benchutil::State& state) { memcpy_bytes(state, kTexture8Bytes); }
void BM_MemcpyZoomed8(benchutil::State& state) { memcpy_bytes(state, kZoomed8Bytes); }

void BM_Upload8Zoom2(benchutil::State& state) {
  configure({kW8, kH8}, 2, false);
  upload(state, page8);
}

void BM_Convert8(benchutil::State& state) {
  std::vector<uint32_t> out(size_t{kW8} * kH8);
  for (auto _ : state) {
    sdl2_page_to_argb(page8->pixels, page8->pitch, {kW8, kH8}, 8, palette_words, out.data(),
                      kW8 * 4);
    benchmark::ClobberMemory();
  }
}

// SDL's palette blit of the same page, what the conversion loop replaced.
void BM_SdlBlit8(benchutil::State& state) {
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(page8->pixels, kW8, kH8, 8, page8->pitch,
                                                        SDL_PIXELFORMAT_INDEX8);
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, kW8, kH8, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Palette* pal = SDL_AllocPalette(256);
  if (!src || !dst || !pal) {
    state.SkipWithError(SDL_GetError());
  } else {
    SDL_Color colors[256];
    for (int i = 0; i < 256; ++i)
      colors[i] = SDL_Color{palette.col[i].r, palette.col[i].g, palette.col[i].b, 0};
    SDL_SetPaletteColors(pal, colors, 0, 256);
    SDL_SetSurfacePalette(src, pal);
    SDL_BlitSurface(src, nullptr, dst, nullptr);  // maps the surfaces, untimed
    for (auto _ : state) {
      SDL_BlitSurface(src, nullptr, dst, nullptr);
      benchmark::ClobberMemory();
    }
  }
  if (pal) SDL_FreePalette(pal);
  if (dst) SDL_FreeSurface(dst);
  if (src) SDL_FreeSurface(src);
}

void BM_Present8Zoom2(benchutil::State& state) {
  configure({kW8, kH8}, 2, false);
  present(state, page8);
}

void BM_Upload8Zoom2Smooth(benchutil::State& state) {
  configure({kW8, kH8}, 2, true);
  upload(state, page8);
  configure({kW8, kH8}, 2, false);
}

// ---- 32-bit 1920x1080 at zoom 1

void BM_MemcpyTexture32(benchutil::State& state) { memcpy_bytes(state, kTexture32Bytes); }

void BM_Upload32Zoom1(benchutil::State& state) {
  configure({kW32, kH32}, 1, false);
  upload(state, page32);
}

void BM_Present32Zoom1(benchutil::State& state) {
  configure({kW32, kH32}, 1, false);
  present(state, page32);
}

void fill_pages() {
  for (int32_t y = 0; y < kH8; ++y)
    for (int32_t x = 0; x < kW8; ++x)
      page8->pixels8[y * page8->pitch + x] = static_cast<uint8_t>(x * 7 + y * 13);
  for (int32_t y = 0; y < kH32; ++y)
    for (int32_t x = 0; x < kW32; ++x)
      page32->pixels32[static_cast<size_t>(y) * page32->pitch + x].col =
          0xFF000000u | static_cast<uint32_t>(x & 255) << 16 | static_cast<uint32_t>(y & 255) << 8 |
          static_cast<uint32_t>((x + y) & 255);
  for (int i = 0; i < 256; ++i) {
    palette.col[i].r = static_cast<uint8_t>(i);
    palette.col[i].g = static_cast<uint8_t>(255 - i);
    palette.col[i].b = static_cast<uint8_t>(i * 37);
    palette.col[i].a = 255;
    palette_words[i] = 0xFF000000u | static_cast<uint32_t>(palette.col[i].r) << 16 |
                       static_cast<uint32_t>(palette.col[i].g) << 8 | palette.col[i].b;
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  // The backend's log lines go to a private folder, not the current one.
  benchutil::TempFolder logs;
  if (!logs.path().empty()) log_dir = logs.path() + "/";
  // Headless, with SDL's software renderer, whatever the desktop offers.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!driver || (std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0))
    setenv("SDL_VIDEODRIVER", "dummy", 1);
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");

  char info[512] = {};
  if (!GFX_SDL2_INIT(nullptr, "CLASSIC_PROGRAM_ICON", info, 511)) {
    std::fprintf(stderr, "gfx_sdl2 did not start: %s\n", info);
    return 2;
  }
  std::printf("%s; renderer %s\n", info, gfx_sdl2_status().renderer_name.c_str());
  if (surfaceCreate_SW(kW8, kH8, SF_8bit, SU_Def, &page8) != 0 ||
      surfaceCreate_SW(kW32, kH32, SF_32bit, SU_Def, &page32) != 0)
    return 2;
  fill_pages();

  bench.add("BM_MemcpyTexture8", BM_MemcpyTexture8);
  bench.add("BM_MemcpyZoomed8", BM_MemcpyZoomed8);
  bench.add("BM_Upload8Zoom2", BM_Upload8Zoom2);
  bench.add("BM_Convert8", BM_Convert8);
  bench.add("BM_SdlBlit8", BM_SdlBlit8);
  bench.add("BM_Present8Zoom2", BM_Present8Zoom2);
  bench.add("BM_Upload8Zoom2Smooth", BM_Upload8Zoom2Smooth);
  bench.add("BM_MemcpyTexture32", BM_MemcpyTexture32);
  bench.add("BM_Upload32Zoom1", BM_Upload32Zoom1);
  bench.add("BM_Present32Zoom1", BM_Present32Zoom1);
  bench.ratio("8-bit 320x200 zoom 2 into the texture / memcpy 640x400x4", "BM_Upload8Zoom2",
              "BM_MemcpyZoomed8", 2.0);
  bench.ratio("  the same / memcpy of the texture's 320x200x4", "BM_Upload8Zoom2",
              "BM_MemcpyTexture8");
  bench.ratio("  the conversion loop alone / memcpy 320x200x4", "BM_Convert8", "BM_MemcpyTexture8");
  bench.ratio("  SDL's palette blit / memcpy 320x200x4", "BM_SdlBlit8", "BM_MemcpyTexture8");
  bench.ratio("  whole present (software renderer) / memcpy 640x400x4", "BM_Present8Zoom2",
              "BM_MemcpyZoomed8");
  bench.ratio("8-bit 320x200 zoom 2 smoothed, into 640x400 / memcpy", "BM_Upload8Zoom2Smooth",
              "BM_MemcpyZoomed8");
  bench.ratio("32-bit 1920x1080 zoom 1, into the texture / memcpy", "BM_Upload32Zoom1",
              "BM_MemcpyTexture32", 1.5);
  bench.ratio("  whole present (software renderer) / memcpy", "BM_Present32Zoom1",
              "BM_MemcpyTexture32");
  bool ok = bench.run();

  surfaceDestroy_SW(&page8);
  surfaceDestroy_SW(&page32);
  GFX_SDL2_CLOSE();
  return ok ? 0 : 1;
}
