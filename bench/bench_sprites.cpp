// Two sprite loads against baselines measured in the same run:
// - FRAME_LOAD of a sprite already in the cache (held elsewhere, as a walkabout
//   on the map is) against an std::unordered_map find among as many keys;
//   limit 3x. The caller's reference each load adds is handed back by
//   lowering the count directly, so the loop times the hit alone.
// - FRAME_LOAD_MXS of one 320x200 page against one fread of its 64000 bytes
//   from an open FILE and the same de-interleave loop; limit 3x.
#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "os/filelayer.h"
#include "sprites/spritecache.h"
#include "sprites/spriteload.h"
#include "sprites/spritetypes.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr double kLimit = 3.0;
constexpr int kSprites = 40;  // cached walkabouts
std::string mxs_path;

void BM_UnorderedMapFind(benchutil::State& state) {
  std::unordered_map<int32_t, Frame*> map;
  for (int r = 0; r < kSprites; r++) map[sprite_cache_key(4, r)] = nullptr;
  const int32_t key = sprite_cache_key(4, 17);
  for (auto _ : state) {
    auto it = map.find(key);
    benchmark::DoNotOptimize(it);
  }
}

void BM_FrameLoadCacheHit(benchutil::State& state) {
  Frame* held = FRAME_LOAD(4, 17);
  for (auto _ : state) {
    Frame* fr = FRAME_LOAD(4, 17);
    benchmark::DoNotOptimize(fr);
    fr->refcount--;
  }
  FRAME_UNLOAD(&held);
}

void BM_FreadAndDeinterleave(benchutil::State& state) {
  FILE* f = std::fopen(mxs_path.c_str(), "rb");
  std::vector<uint8_t> planes(kMxsPageBytes), out(kMxsPageBytes);
  for (auto _ : state) {
    std::fseek(f, 0, SEEK_SET);
    size_t got = std::fread(planes.data(), 1, planes.size(), f);
    benchmark::DoNotOptimize(got);
    for (int y = 0; y < 200; y++)
      for (int i = 0; i < 80; i++)
        for (int p = 0; p < 4; p++) out[y * 320 + 4 * i + p] = planes[p * 16000 + y * 80 + i];
    benchmark::DoNotOptimize(out.data());
  }
  std::fclose(f);
}

void BM_FrameLoadMxs(benchutil::State& state) {
  for (auto _ : state) {
    Frame* fr = FRAME_LOAD_MXS(mxs_path, 0);
    benchmark::DoNotOptimize(fr->image);
    FRAME_UNLOAD(&fr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  benchutil::TempFolder folder;
  if (folder.path().empty()) return 2;
  INSTALL_SPRITE_HOOKS();
  // Walkabouts from no lump at all load blank; all stay cached in the B list.
  for (int r = 0; r < kSprites; r++) {
    Frame* fr = FRAME_LOAD(4, r);
    if (!fr) return 2;
    FRAME_UNLOAD(&fr);
  }
  mxs_path = folder.path() + "/page.mxs";
  Frame* page = FRAME_NEW(320, 200, 1, true);
  for (int i = 0; i < 64000; i++) page->image[i] = static_cast<uint8_t>(i * 7);
  STOREMXS(mxs_path, 0, page);
  FRAME_UNLOAD(&page);
  close_lazily_closed_files();

  bench.add("BM_UnorderedMapFind", BM_UnorderedMapFind);
  bench.add("BM_FrameLoadCacheHit", BM_FrameLoadCacheHit);
  bench.add("BM_FreadAndDeinterleave", BM_FreadAndDeinterleave);
  bench.add("BM_FrameLoadMxs", BM_FrameLoadMxs);
  bench.ratio("FRAME_LOAD cache hit / unordered_map find", "BM_FrameLoadCacheHit",
              "BM_UnorderedMapFind", kLimit);
  bench.ratio("FRAME_LOAD_MXS / fread + de-interleave", "BM_FrameLoadMxs",
              "BM_FreadAndDeinterleave", kLimit);
  bool ok = bench.run();
  SPRITE_CACHE_QUIT();
  close_lazily_closed_files();
  return ok ? 0 : 1;
}
