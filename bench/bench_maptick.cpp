// Map ticks on a 100x100 map. The baseline is a plain 300x300 loop of
// integer box compares (|dx| < 20 and |dy| < 20) over 300 NPCs' positions.
// - The heroes' tick (UPDATE_HEROES) with 300 live NPCs, in its worst case:
//   every one of the four ranks starts a tile step in the tick (the
//   caterpillar suspended), so each scans all 300 NPCs for an obstruction and
//   a touch, then walks a pixel step. Limits: 5x the baseline, under 1 ms.
// - The whole map tick (UPDATE_HEROES, then UPDATE_NPCS) with the 300 NPCs
//   wandering inside a restriction zone: each idle one draws its chance,
//   each starting a step scans the others, and every one's zone list is
//   taken again. Limit: 5x the baseline.
// - 50 pathing NPCs (movement type 15) chasing a leader out of their reach
//   round some walls. At speed 4 a pather is idle, and searches, once in
//   the five ticks of its step; started together, they all search in the
//   same tick. Limit: under 5 ms a tick on average over those five ticks.
//   The tick in which every one runs its whole 1000-node search is shown
//   too (its limit, 1 s, only catches a hang).
#include "benchutil.h"

#include "gamedata/gen.h"
#include "gamedata/npcs.h"
#include "gamedata/tilemaps.h"
#include "gamedata/zonemap.h"
#include "map/herotick.h"
#include "map/npcmove.h"
#include "map/walkers.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"

#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int32_t kMapSize = 100;
constexpr int32_t kNpcs = 300;

constexpr int32_t kPathers = 50;
constexpr int32_t kNpcZone = 1;  // rows 10 and up, the wanderers' restriction zone

std::vector<int32_t> npc_x, npc_y;
std::vector<XYPair> pather_tiles;

// Slot i's walk state as the benchmarks start it; the zone lists are kept.
void place_npc(NpcInstance& n, XYPair pixel, int32_t id, int32_t xgo) {
  n.x = pixel.x;
  n.y = pixel.y;
  n.id = id;
  n.xgo = xgo;
  n.ygo = 0;
  n.dir = 0;
  n.wtog = 0;
  n.stillticks = 0;
  n.movement_override.cooldown = 0;
}

// The 300 NPCs of the heroes' and the map tick, wanderers of definitions 1
// and 2 (the second touch-activated); a third of them mid-step.
void install_wanderers() {
  for (int32_t i = 0; i < kNpcs; ++i) place_npc(state_play.npc[i], {npc_x[i], npc_y[i]}, 1 + i % 2, (i % 3 == 0) ? 20 : 0);
}

// The 50 pathing NPCs of definition 3 in slots 0-49, the other slots empty.
void install_pathers() {
  for (int32_t i = 0; i < kNpcs; ++i) {
    if (i < kPathers) place_npc(state_play.npc[i], {pather_tiles[i].x * 20, pather_tiles[i].y * 20}, 3, 0);
    else state_play.npc[i].id = 0;
  }
}

void set_up_map() {
  state_game.gmap.assign(400, 0);
  state_game.gmap[32] = kNpcZone;
  state_game.mapsize = {kMapSize, kMapSize};
  CLEANTILEMAP(state_game.wallmap, kMapSize, kMapSize);
  CLEANZONEMAP(state_game.zonemap, kMapSize, kMapSize);
  for (int32_t y = 10; y < kMapSize; ++y)
    for (int32_t x = 0; x < kMapSize; ++x) SETZONETILE(state_game.zonemap, kNpcZone, x, y);
  // Wall runs the pathers have to go round.
  for (int32_t x = 10; x < 90; ++x) WRITEBLOCK(state_game.wallmap, x, 30, 4);
  for (int32_t y = 30; y < 90; ++y) WRITEBLOCK(state_game.wallmap, 60, y, 2);
  state_game.npool[0].assign(3, NpcDefinition{});
  state_game.npool[0][0].movetype = state_game.npool[0][1].movetype = 1;  // wander
  state_game.npool[0][1].activation = 1;                       // touch
  state_game.npool[0][2].movetype = 15;                         // pathfinding chase
  std::mt19937 rng(7);
  for (int32_t i = 0; i < kNpcs; ++i) {
    // Rows 10 and up: away from the heroes' rows 0-8.
    npc_x.push_back(static_cast<int32_t>(rng() % kMapSize) * 20);
    npc_y.push_back(static_cast<int32_t>(10 + rng() % (kMapSize - 10)) * 20);
  }
  // The pathers in the far corner, 60 tiles and more from the leader.
  for (int32_t i = 0; i < kPathers; ++i)
    pather_tiles.push_back({static_cast<int32_t>(65 + rng() % 35), static_cast<int32_t>(65 + rng() % 35)});
  install_wanderers();
  for (int32_t s = 0; s < 4; ++s) GAMESTATE.party[s].id = s;
  for (int32_t r = 0; r < 4; ++r) state_game.herow[r].party_slot = r;
  SETPREFBIT(1, true);
  gamedata_game.gen[genSuspendBits] = 1 << 5;  // caterpillar suspended: every rank walks its own step
  INIT_WALKERS(40, 0, 1);
}

void start_hero_steps() {
  // Every rank on its own tile of row 2 * rank, starting a step right.
  for (int32_t r = 0; r < 4; ++r) {
    state_play.cats[CATINDEX(r)] = {40, 40 * r, 0, 1};
    state_game.herow[r].xgo = -20;
    state_game.herow[r].ygo = 0;
  }
}

void BM_UpdateHeroes(benchutil::State& state) {
  install_wanderers();
  for (auto _ : state) {
    start_hero_steps();
    UPDATE_HEROES(false);
    benchmark::ClobberMemory();
  }
  if (HEROX(0) != 44) state.SkipWithError("the leader didn't walk");
}

void BM_MapTick(benchutil::State& state) {
  install_wanderers();
  for (auto _ : state) {
    start_hero_steps();
    UPDATE_HEROES(false);
    UPDATE_NPCS();
    benchmark::ClobberMemory();
  }
  int32_t moved = 0;
  for (int32_t i = 0; i < kNpcs; ++i) moved += state_play.npc[i].x != npc_x[i] || state_play.npc[i].y != npc_y[i];
  if (state.iterations() > 100 && moved < kNpcs / 2) state.SkipWithError("the NPCs didn't wander");
}

constexpr int32_t kStepTicks = 5;  // a tile step at speed 4

// ticks of UPDATE_NPCS from every pather idle on its own tile, per iteration.
void pathing_ticks(benchutil::State& state, int32_t ticks) {
  install_pathers();
  INIT_WALKERS(5 * 20, 5 * 20, 2);
  int32_t stepped = 0;
  for (auto _ : state) {
    for (int32_t i = 0; i < kPathers; ++i) {
      state_play.npc[i].x = pather_tiles[i].x * 20;
      state_play.npc[i].y = pather_tiles[i].y * 20;
      state_play.npc[i].xgo = state_play.npc[i].ygo = 0;
    }
    for (int32_t t = 0; t < ticks; ++t) UPDATE_NPCS();
    stepped = 0;
    for (int32_t i = 0; i < kPathers; ++i)
      stepped += state_play.npc[i].x != pather_tiles[i].x * 20 || state_play.npc[i].y != pather_tiles[i].y * 20;
    benchmark::ClobberMemory();
  }
  // A few may be blocked by another bound for the same tile.
  if (stepped < kPathers * 9 / 10) state.SkipWithError("the pathers didn't walk");
  install_wanderers();
  INIT_WALKERS(40, 0, 1);
}

void BM_PathingNpcsStepCycle(benchutil::State& state) { pathing_ticks(state, kStepTicks); }
void BM_PathingNpcsAllSearching(benchutil::State& state) { pathing_ticks(state, 1); }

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
  bench.add("BM_MapTick", BM_MapTick);
  bench.add("BM_PathingNpcsStepCycle", BM_PathingNpcsStepCycle);
  bench.add("BM_PathingNpcsAllSearching", BM_PathingNpcsAllSearching);
  bench.ratio("UPDATE_HEROES / 300x300 box compares", "BM_UpdateHeroes", "BM_BoxCompareLoop", 5.0);
  bench.below("UPDATE_HEROES, one tick", "BM_UpdateHeroes", 0.001);
  bench.ratio("map tick, 300 wanderers / 300x300 box compares", "BM_MapTick", "BM_BoxCompareLoop", 5.0);
  // Under 5 ms a tick on average: the five ticks of a step under 25 ms.
  bench.below("UPDATE_NPCS, 50 pathing NPCs, the 5 ticks of a step", "BM_PathingNpcsStepCycle", kStepTicks * 0.005);
  bench.below("UPDATE_NPCS, 50 pathing NPCs all searching (shown)", "BM_PathingNpcsAllSearching", 1.0);
  const bool ok = bench.run();
  DELETEZONEMAP(state_game.zonemap);
  return ok ? 0 : 1;
}
