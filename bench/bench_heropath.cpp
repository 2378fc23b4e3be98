// One tick of the leader's mouse pathing on a 200x200 map toward a goal the
// 1000-node budget can't reach, against the same A* search alone (the
// leader's search with 300 NPCs in its collision cache). Limit: 1.2x.
#include "benchutil.h"

#include "gamedata/npcs.h"
#include "gamedata/tilemaps.h"
#include "gamedata/zonemap.h"
#include "map/astar.h"
#include "map/heropathing.h"
#include "map/walkers.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"

#include <random>

namespace {

constexpr int32_t kMapSize = 200;
constexpr int32_t kNpcs = 300;
constexpr XYPair kStart{20, 20}, kGoal{190, 190};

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
  for (int32_t x = 0; x < 195; ++x) WRITEBLOCK(state_game.wallmap, x, 60, 4);
  for (int32_t y = 40; y < 160; ++y) WRITEBLOCK(state_game.wallmap, 120, y, READBLOCK(state_game.wallmap, 120, y, 0) | 2);
  GAMESTATE.party[0].id = 0;
  state_game.herow[0].party_slot = 0;
  INIT_WALKERS(kStart.x * 20, kStart.y * 20, 2);
}

// The player's click toward kGoal, as USER_TRIGGER_HERO_PATHFINDING leaves it.
void click_toward_goal() {
  HeroPathing& p = GAMESTATE.hero_pathing[0];
  p.mode = 2;
  p.dest = kGoal;
  p.stop_after_stillticks = 10;
  p.by_user = -1;
  p.on_map = GAMESTATE.map.current_map;
  GAMESTATE.stillticks[0] = 0;
}

void BM_LeaderMousePathTick(benchutil::State& state) {
  click_toward_goal();
  bool stepped = true;
  for (auto _ : state) {
    UPDATE_HERO_PATHFINDING(0);
    stepped = stepped && (state_game.herow[0].xgo != 0 || state_game.herow[0].ygo != 0);
    state_game.herow[0].xgo = state_game.herow[0].ygo = 0;  // stays on its tile: the same search every tick
    benchmark::ClobberMemory();
  }
  if (!stepped || GAMESTATE.hero_pathing[0].mode != 2) state.SkipWithError("the leader didn't step toward the goal");
}

void BM_AStarLeader(benchutil::State& state) {
  bool partial = false;
  for (auto _ : state) {
    AStarPathfinder finder(kStart, kGoal, kPathingMaxSearch);
    finder.CALCULATE(nullptr, false, true, true);
    partial = finder.partial;
    benchmark::DoNotOptimize(finder.path.data());
  }
  if (!partial) state.SkipWithError("the budget didn't end the search");
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  set_up_map();
  bench.add("BM_LeaderMousePathTick", BM_LeaderMousePathTick);
  bench.add("BM_AStarLeader", BM_AStarLeader);
  bench.ratio("the leader's mouse pathing tick / its A* search alone", "BM_LeaderMousePathTick", "BM_AStarLeader",
              1.2);
  const bool ok = bench.run();
  DELETEZONEMAP(state_game.zonemap);
  return ok ? 0 : 1;
}
