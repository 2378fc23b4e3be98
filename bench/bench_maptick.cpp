// One map tick of the heroes (UPDATE_HEROES) on a 100x100 map with 300 live
// NPCs, in its worst case: every one of the four ranks starts a tile step in
// the tick (the caterpillar suspended), so each scans all 300 NPCs for an
// obstruction and a touch, then walks a pixel step. The baseline is a plain
// 300x300 loop of integer box compares (|dx| < 20 and |dy| < 20) over the
// NPCs' positions. Limits: 5x the baseline, and under 1 ms a tick.
#include "benchutil.h"

#include "gamedata/gen.h"
#include "gamedata/npcs.h"
#include "gamedata/tilemaps.h"
#include "gamedata/zonemap.h"
#include "map/herotick.h"
#include "map/walkers.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"

#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int32_t kMapSize = 100;
constexpr int32_t kNpcs = 300;

std::vector<int32_t> npc_x, npc_y;

void set_up_map() {
  gmap.assign(100, 0);
  mapsize = {kMapSize, kMapSize};
  CLEANTILEMAP(wallmap, kMapSize, kMapSize);
  CLEANZONEMAP(zonemap, kMapSize, kMapSize);
  npool[0].assign(2, NpcDefinition{});
  npool[0][1].activation = 1;  // touch
  std::mt19937 rng(7);
  for (int32_t i = 0; i < kNpcs; ++i) {
    NpcInstance& n = npc[i];
    // Rows 10 and up: away from the heroes' rows 0-8.
    n.x = static_cast<int32_t>(rng() % kMapSize) * 20;
    n.y = static_cast<int32_t>(10 + rng() % (kMapSize - 10)) * 20;
    n.id = 1 + static_cast<int32_t>(i % 2);
    n.xgo = (i % 3 == 0) ? 20 : 0;
    npc_x.push_back(n.x);
    npc_y.push_back(n.y);
  }
  for (int32_t s = 0; s < 4; ++s) GAMESTATE.party[s].id = s;
  for (int32_t r = 0; r < 4; ++r) herow[r].party_slot = r;
  SETPREFBIT(1, true);
  gen[genSuspendBits] = 1 << 5;  // caterpillar suspended: every rank walks its own step
  INIT_WALKERS(40, 0, 1);
  game_hooks.UPDATE_HERO_ZONES = [](int32_t) {};
  game_hooks.USENPC = [](int32_t, int32_t) { return false; };
  game_hooks.CHECKDOORS = [] {};
  game_hooks.RANDOM_ENCOUNTER_STEP = [] {};
}

void BM_UpdateHeroes(benchutil::State& state) {
  for (auto _ : state) {
    // Every rank on its own tile of row 2 * rank, starting a step right.
    for (int32_t r = 0; r < 4; ++r) {
      cats[CATINDEX(r)] = {40, 40 * r, 0, 1};
      herow[r].xgo = -20;
      herow[r].ygo = 0;
    }
    UPDATE_HEROES(false);
    benchmark::ClobberMemory();
  }
  if (HEROX(0) != 44) state.SkipWithError("the leader didn't walk");
}

void BM_BoxCompareLoop(benchutil::State& state) {
  const int32_t* xs = npc_x.data();
  const int32_t* ys = npc_y.data();
  for (auto _ : state) {
    int32_t n = 0;
    for (int32_t i = 0; i < kNpcs; ++i) {
      const int32_t x = xs[i], y = ys[i];
      for (int32_t j = 0; j < kNpcs; ++j) n += std::abs(xs[j] - x) < 20 && std::abs(ys[j] - y) < 20;
    }
    benchmark::DoNotOptimize(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  set_up_map();
  bench.add("BM_UpdateHeroes", BM_UpdateHeroes);
  bench.add("BM_BoxCompareLoop", BM_BoxCompareLoop);
  bench.ratio("UPDATE_HEROES / 300x300 box compares", "BM_UpdateHeroes", "BM_BoxCompareLoop", 5.0);
  bench.below("UPDATE_HEROES, one tick", "BM_UpdateHeroes", 0.001);
  const bool ok = bench.run();
  DELETEZONEMAP(zonemap);
  return ok ? 0 : 1;
}
