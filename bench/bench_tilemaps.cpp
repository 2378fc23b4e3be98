// Tile maps against baselines measured in the same run:
// - DRAWMAP of a 16x10-tile opaque layer onto a 320x200 Frame against a loop
//   that memcpys the same 20-byte tile rows (limit 3x); a transparent layer
//   against the same loop (limit 5x).
// - LOADTILEMAPS and SAVETILEMAPS of 8 layers of 256x256 against one fread or
//   fwrite of the same bytes (limit 2x each), in a memory file system
//   (/dev/shm when there is one). The load goes into the same
//   layers each time, as a map reload does (their buffers are read into
//   again); a load into new layers, which std::vector zeroes first, is shown
//   without a limit.
// - The minimap of a 256x256 map in reservoir mode at zoom 1 against drawing
//   every tile of it with DRAW_LAYERS_AT_TILE alone (limit 2x).
// Each ratio is the median over pairs of batches of the two sides run back to
// back (benchutil.h, bench/README.md).
#include "gamedata/minimap.h"
#include "gamedata/tilemaps.h"
#include "gamedata/tilesets.h"
#include "gfx/frame.h"
#include "os/filelayer.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string map_path, out_path;
Frame* strip = nullptr;
Frame* dest = nullptr;
TileMap screen_layer;
std::vector<TileMap> big_layers;
TilesetData tileset;

void BM_MemcpyTileRows(benchutil::State& state) {
  for (auto _ : state) {
    for (int32_t ty = 0; ty < 10; ++ty)
      for (int32_t tx = 0; tx < 16; ++tx) {
        const int32_t t = screen_layer.data[ty * 16 + tx];
        for (int32_t r = 0; r < 20; ++r)
          std::memcpy(dest->image + (ty * 20 + r) * dest->pitch + tx * 20,
                      strip->image + (t * 20 + r) * strip->pitch, 20);
      }
    benchmark::DoNotOptimize(dest->image);
    benchmark::ClobberMemory();
  }
}

void draw_layer(benchutil::State& state, bool trans) {
  for (auto _ : state) {
    DRAWMAP(screen_layer, 0, 0, strip, dest, trans, 0, nullptr, nullptr, default_drawoptions);
    benchmark::DoNotOptimize(dest->image);
    benchmark::ClobberMemory();
  }
}
void BM_DrawmapOpaque(benchutil::State& state) { draw_layer(state, false); }
void BM_DrawmapTransparent(benchutil::State& state) { draw_layer(state, true); }

void BM_Fread(benchutil::State& state) {
  std::vector<uint8_t> buf(11 + 8 * 256 * 256);
  for (auto _ : state) {
    FILE* f = std::fopen(map_path.c_str(), "rb");
    size_t got = std::fread(buf.data(), 1, buf.size(), f);
    std::fclose(f);
    benchmark::DoNotOptimize(got);
  }
}

// Kept across batches, so every timed load is a reload.
std::vector<TileMap> reloaded_layers;

void BM_Loadtilemaps(benchutil::State& state) {
  for (auto _ : state) {
    LOADTILEMAPS(reloaded_layers, map_path);
    benchmark::DoNotOptimize(reloaded_layers.data());
  }
}

void BM_LoadtilemapsFresh(benchutil::State& state) {
  for (auto _ : state) {
    std::vector<TileMap> layers;
    LOADTILEMAPS(layers, map_path);
    benchmark::DoNotOptimize(layers.data());
  }
}

void BM_Fwrite(benchutil::State& state) {
  std::vector<uint8_t> buf(11 + 8 * 256 * 256, 3);
  for (auto _ : state) {
    FILE* f = std::fopen(out_path.c_str(), "wb");
    size_t put = std::fwrite(buf.data(), 1, buf.size(), f);
    std::fclose(f);
    benchmark::DoNotOptimize(put);
  }
}

void BM_Savetilemaps(benchutil::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(SAVETILEMAPS(big_layers, out_path));
}

void BM_DrawEveryTile(benchutil::State& state) {
  Frame* tile = FRAME_NEW(20, 20, 1, true);
  std::vector<TileMap*> layers = {&big_layers[0]};
  std::vector<TilesetData*> sets = {&tileset};
  for (auto _ : state) {
    for (int32_t y = 0; y < 256; ++y)
      for (int32_t x = 0; x < 256; ++x) DRAW_LAYERS_AT_TILE(tile, layers, sets, x, y, nullptr);
    benchmark::DoNotOptimize(tile->image);
  }
  FRAME_UNLOAD(&tile);
}

void BM_MinimapReservoir(benchutil::State& state) {
  std::vector<TileMap> layers = {big_layers[0]};
  std::vector<TilesetData*> sets = {&tileset};
  for (auto _ : state) {
    int32_t zoom = 1;
    Frame* pic = CREATEMINIMAP(layers, sets, nullptr, zoom, 2);
    benchmark::DoNotOptimize(pic->image);
    FRAME_UNLOAD(&pic);
  }
}

TileMap layer_of(int32_t w, int32_t h, int32_t seed) {
  TileMap t;
  t.wide = w;
  t.high = h;
  t.data.resize(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < t.data.size(); ++i) t.data[i] = static_cast<uint8_t>((i * 7 + seed) % 160);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  benchutil::TempFolder folder(benchutil::TempFolder::kInMemory);  // timed writes
  if (folder.path().empty()) return 2;
  map_path = folder.path() + "/map.t00";
  out_path = folder.path() + "/out.t00";
  strip = FRAME_NEW(20, 3200, 1, false);
  // Tiles of four colours in 5x5 blocks, with transparent specks.
  for (int32_t y = 0; y < 3200; ++y)
    for (int32_t x = 0; x < 20; ++x)
      strip->image[y * strip->pitch + x] =
          (x * 7 + y) % 13 == 0 ? 0 : static_cast<uint8_t>(1 + (y / 20 * 4 + (x / 5 + (y % 20) / 5) % 4) % 250);
  tileset.sheet = FrameRef::share(strip);
  dest = FRAME_NEW(320, 200, 1, true);
  screen_layer = layer_of(16, 10, 1);
  for (int32_t i = 0; i < 8; ++i) big_layers.push_back(layer_of(256, 256, i));
  if (!SAVETILEMAPS(big_layers, map_path)) return 2;
  close_lazily_closed_files();

  bench.add("BM_MemcpyTileRows", BM_MemcpyTileRows);
  bench.add("BM_DrawmapOpaque", BM_DrawmapOpaque);
  bench.add("BM_DrawmapTransparent", BM_DrawmapTransparent);
  bench.add("BM_Fread", BM_Fread);
  bench.add("BM_Loadtilemaps", BM_Loadtilemaps);
  bench.add("BM_LoadtilemapsFresh", BM_LoadtilemapsFresh);
  bench.add("BM_Fwrite", BM_Fwrite);
  bench.add("BM_Savetilemaps", BM_Savetilemaps);
  bench.add("BM_DrawEveryTile", BM_DrawEveryTile);
  bench.add("BM_MinimapReservoir", BM_MinimapReservoir);
  bench.ratio("DRAWMAP opaque / memcpy tile rows", "BM_DrawmapOpaque", "BM_MemcpyTileRows", 3.0);
  bench.ratio("DRAWMAP transparent / memcpy tile rows", "BM_DrawmapTransparent",
              "BM_MemcpyTileRows", 5.0);
  bench.ratio("LOADTILEMAPS / fread", "BM_Loadtilemaps", "BM_Fread", 2.0);
  bench.ratio("LOADTILEMAPS into new layers / fread", "BM_LoadtilemapsFresh", "BM_Fread");
  bench.ratio("SAVETILEMAPS / fwrite", "BM_Savetilemaps", "BM_Fwrite", 2.0);
  bench.ratio("minimap reservoir zoom 1 / drawing every tile", "BM_MinimapReservoir",
              "BM_DrawEveryTile", 2.0);
  bool ok = bench.run();
  tileset.sheet = nullptr;
  FRAME_UNLOAD(&strip);
  FRAME_UNLOAD(&dest);
  close_lazily_closed_files();
  return ok ? 0 : 1;
}
