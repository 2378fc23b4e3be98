// Zone-map look-ups on a 256x256 map of 20 zones against a loop over the tile
// words testing one bit, and a save plus load of a 500x500 map of 30 zones
// against an fwrite and fread of its tile words, both in a memory file system
// (/dev/shm when there is one: on disk the baseline's fwrite waited on the
// writeback of every other program's files and swung 3x from run to run).
//
// The look-up baseline models what a query replaces: one tile at a time, its
// index made from (x, y), its word read and one bit tested, the result handed
// on. Each tile's bit passes through an empty asm in a register, so the
// compiler neither folds the tiles together into vector code (no caller asks
// for a whole map at once) nor spills and reloads anything for it.
#include "benchutil.h"

#include "gamedata/zonemap.h"
#include "os/filelayer.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

std::string folder;
ZoneMap small;  // 256x256, 20 zones
ZoneMap large;  // 500x500, 30 zones

// Rectangles of random places and sizes, some overlapping.
void paint(ZoneMap& zmap, int32_t size, int32_t zones, uint32_t seed) {
  CLEANZONEMAP(zmap, size, size);
  std::mt19937 rng(seed);
  for (int32_t id = 1; id <= zones; ++id) {
    const int32_t w = 10 + rng() % (size / 4), h = 10 + rng() % (size / 4);
    const int32_t x0 = rng() % (size - w), y0 = rng() % (size - h);
    for (int32_t y = y0; y < y0 + h; ++y)
      for (int32_t x = x0; x < x0 + w; ++x) SETZONETILE(zmap, id, x, y);
  }
}

void BM_CheckZoneAtTile(benchutil::State& state) {
  for (auto _ : state) {
    int32_t n = 0;
    for (int32_t y = 0; y < small.high; ++y)
      for (int32_t x = 0; x < small.wide; ++x) n += CHECKZONEATTILE(small, 7, x, y);
    benchmark::DoNotOptimize(n);
  }
}

void BM_GetZonesAtTile(benchutil::State& state) {
  std::vector<int32_t> ids;
  for (auto _ : state) {
    size_t n = 0;
    for (int32_t y = 0; y < small.high; ++y)
      for (int32_t x = 0; x < small.wide; ++x) {
        GETZONESATTILE(small, ids, x, y, kMaxZoneID);
        n += ids.size();
      }
    benchmark::DoNotOptimize(n);
  }
}

// The value, opaque to the optimiser, stays in a register.
template <class T>
inline void use_in_register(T& value) {
  asm volatile("" : "+r"(value));
}

void BM_TileWordBitLoop(benchutil::State& state) {
  for (auto _ : state) {
    const uint16_t* words = small.bitmap.data();
    const int32_t wide = small.wide, high = small.high;
    int32_t n = 0;
    for (int32_t y = 0; y < high; ++y)
      for (int32_t x = 0; x < wide; ++x) {
        int32_t bit = words[x + y * wide] >> 3 & 1;
        use_in_register(bit);
        n += bit;
      }
    benchmark::DoNotOptimize(n);
  }
}

ZoneMap loaded;  // kept across batches: every timed load is into a used map

void BM_SaveLoadZoneMap(benchutil::State& state) {
  const std::string file = folder + "/z.reld";
  for (auto _ : state) {
    SAVEZONEMAP(large, file);
    LOADZONEMAP(loaded, file);
  }
  close_lazily_closed_files();
  if (loaded.wide != large.wide || loaded.numzoneinfo != large.numzoneinfo) state.SkipWithError("bad load");
}

void BM_FwriteFreadTileWords(benchutil::State& state) {
  const std::string file = folder + "/words.bin";
  std::vector<uint16_t> back(large.bitmap.size());
  for (auto _ : state) {
    FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(large.bitmap.data(), 2, large.bitmap.size(), f);
    std::fclose(f);
    f = std::fopen(file.c_str(), "rb");
    benchmark::DoNotOptimize(std::fread(back.data(), 2, back.size(), f));
    std::fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  benchutil::TempFolder temp(benchutil::TempFolder::kInMemory);  // timed writes
  if (temp.path().empty()) return 2;
  folder = temp.path();
  paint(small, 256, 20, 1);
  paint(large, 500, 30, 2);
  bench.add("BM_CheckZoneAtTile", BM_CheckZoneAtTile);
  bench.add("BM_GetZonesAtTile", BM_GetZonesAtTile);
  bench.add("BM_TileWordBitLoop", BM_TileWordBitLoop);
  bench.add("BM_SaveLoadZoneMap", BM_SaveLoadZoneMap);
  bench.add("BM_FwriteFreadTileWords", BM_FwriteFreadTileWords);
  bench.ratio("CHECKZONEATTILE / tile-word bit loop", "BM_CheckZoneAtTile", "BM_TileWordBitLoop",
              10.0);
  bench.ratio("GETZONESATTILE / tile-word bit loop", "BM_GetZonesAtTile", "BM_TileWordBitLoop",
              10.0);
  bench.ratio("SAVEZONEMAP + LOADZONEMAP / fwrite + fread", "BM_SaveLoadZoneMap",
              "BM_FwriteFreadTileWords", 20.0);
  bool ok = bench.run();
  DELETEZONEMAP(small);
  DELETEZONEMAP(large);
  DELETEZONEMAP(loaded);
  return ok ? 0 : 1;
}
