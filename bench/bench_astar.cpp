// One A* search with the pathing budget of 1000 nodes on a 200x200 map
// toward a goal the budget can't reach. The baseline is one memset of a node
// grid for the whole map, which a search that zeroed its grid would pay
// every time: a yardstick, as the search resets its grid by stamps. The
// memset is bounded by memory bandwidth and the search by its branches, so
// a busy core slows the search more. Limit: 2x the baseline for the search
// over the wall map (rule 2's search). The leader's search, with 300 NPCs in its collision cache and
// the hero's full step test for each neighbour, is shown beside it: its time
// is mostly that step test's.
#include "benchutil.h"

#include "gamedata/npcs.h"
#include "gamedata/tilemaps.h"
#include "gamedata/zonemap.h"
#include "map/astar.h"
#include "map/walkers.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int32_t kMapSize = 200;
constexpr int32_t kNpcs = 300;

void set_up_map() {
  state_game.gmap.assign(100, 0);
  state_game.mapsize = {kMapSize, kMapSize};
  CLEANTILEMAP(state_game.wallmap, kMapSize, kMapSize);
  CLEANZONEMAP(state_game.zonemap, kMapSize, kMapSize);
  state_game.npool[0].assign(1, NpcDefinition{});
  std::mt19937 rng(7);
  for (int32_t i = 0; i < kNpcs; ++i) {
    NpcInstance& n = state_play.npc[i];
    n.x = static_cast<int32_t>(rng() % kMapSize) * 20;
    n.y = static_cast<int32_t>(rng() % kMapSize) * 20;
    n.id = 1;
  }
  // Walls across the way: the way round is far off to the right.
  for (int32_t x = 0; x < 195; ++x) WRITEBLOCK(state_game.wallmap, x, 60, 4);
  for (int32_t y = 40; y < 160; ++y) WRITEBLOCK(state_game.wallmap, 120, y, READBLOCK(state_game.wallmap, 120, y, 0) | 2);
  GAMESTATE.party[0].id = 0;
  state_game.herow[0].party_slot = 0;
  INIT_WALKERS(20 * 20, 20 * 20, 2);
}

void BM_AStarLeader(benchutil::State& state) {
  size_t tiles = 0;
  bool partial = false;
  for (auto _ : state) {
    AStarPathfinder finder({20, 20}, {190, 190}, kPathingMaxSearch);
    finder.CALCULATE(nullptr, false, true, true);
    tiles = finder.path.size();
    partial = finder.partial;
    benchmark::DoNotOptimize(finder.path.data());
  }
  if (tiles < 2 || !partial) state.SkipWithError("the search didn't end partway along a path");
}

void BM_AStarWallsOnly(benchutil::State& state) {
  bool partial = false;
  for (auto _ : state) {
    AStarPathfinder finder({20, 20}, {190, 190}, kPathingMaxSearch);
    finder.CALCULATE(nullptr, false, false, false);
    partial = finder.partial;
    benchmark::DoNotOptimize(finder.path.data());
  }
  if (!partial) state.SkipWithError("the budget didn't end the search");
}

void BM_MemsetNodeGrid(benchutil::State& state) {
  std::vector<AStarNode> grid(static_cast<size_t>(kMapSize) * kMapSize);
  for (auto _ : state) {
    std::memset(static_cast<void*>(grid.data()), 0, grid.size() * sizeof(AStarNode));
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  set_up_map();
  bench.add("BM_AStarLeader", BM_AStarLeader);
  bench.add("BM_AStarWallsOnly", BM_AStarWallsOnly);
  bench.add("BM_MemsetNodeGrid", BM_MemsetNodeGrid);
  bench.ratio("1000-node A*, walls / memset of a 200x200 node grid", "BM_AStarWallsOnly", "BM_MemsetNodeGrid", 2.0);
  bench.ratio("1000-node A*, the leader with 300 NPCs / memset", "BM_AStarLeader", "BM_MemsetNodeGrid");
  const bool ok = bench.run();
  DELETEZONEMAP(state_game.zonemap);
  return ok ? 0 : 1;
}
