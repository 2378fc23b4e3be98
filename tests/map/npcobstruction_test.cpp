/*
 * Checks how the game judges an NPC's next step: the collision calls return whether the step is
 * blocked and write the kind of obstacle into an int32_t passed by the caller. A test builds a
 * small map with MapBuilder, and install() puts it into the shared state_play, state_game and
 * gamedata_game globals. INIT_WALKERS then places the heroes, and the test edits the installed
 * instances directly before asking. Those edits have to come after install(), as they change the
 * state it creates. The last tests cover the pathfinding rule and the zone lists that movement
 * keeps up to date.
 */
#include "map/npcobstruction.h"

#include "gamedata/gen.h"
#include "gamedata/npcs.h"
#include "map/harm.h"
#include "map/npcmove.h"
#include "map/walkers.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/herowalkers.h"
#include "state/npcinstances.h"
#include "support/mapbuilder.h"
#include "util/array.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int32_t kUp = 0, kRight = 1, kDown = 2, kLeft = 3;

// A zone word of 0 means the definition names no zone of its own, and the map's default in gmap 32
// (restriction) or gmap 33 (avoidance) applies instead.
NpcDefinition def_with(int32_t restrict_zone = 0, int32_t avoid_zone = 0, int32_t activation = 0) {
  NpcDefinition d;
  d.restrict_zone = restrict_zone;
  d.avoid_zone = avoid_zone;
  d.activation = activation;
  return d;
}

// Copies as many zone numbers as array_length reports, so that whole lists, order included, can be
// compared at once.
std::vector<int32_t> zones_of(const NpcInstance& inst) {
  return std::vector<int32_t>(inst.zones, inst.zones + array_length(inst.zones));
}

TEST(NpcObstructionTest, TheFirstBlockFoundDecidesTheKind) {
  // The walker is slot 0 on tile (2, 2) of a 5x5 map, stepping right into (3, 2).
  const struct {
    const char* name;
    std::vector<std::string> art;
    NpcDefinition def;
    int32_t gmap32, gmap33;
    bool other_npc;       // an NPC standing on (3, 2)
    bool leader_there;    // the leader on (3, 2)
    bool ignore_walls, not_obstruction;
    // Bit 4 lifts walls and zones for NPCs, while bit 2 lifts blocking by other NPCs and the
    // leader. With 1 << 4 the walker passes its wall and leaves zone 7, and is then stopped by the
    // NPC, kind 4.
    int32_t suspend_bits;
    // 0 is free, 1 a wall, 2 leaving the restriction zone, 3 entering the avoidance zone, 4 an NPC
    // and 5 the leader.
    int32_t kind;
  } cases[] = {
      {"free", {}, def_with(), 0, 0, false, false, false, false, 0, 0},
      {"wall", {".....", ".....", "..>..", ".....", "....."}, def_with(), 0, 0, false, false, false, false, 0, 1},
      {"wall on the far tile", {".....", ".....", "...<.", ".....", "....."}, def_with(), 0, 0, false, false, false,
       false, 0, 1},
      {"edges only passes a wall", {".....", ".....", "..>..", ".....", "....."}, [] {
         NpcDefinition d;
         d.edges_only = 1;
         return d;
       }(), 0, 0, false, false, false, false, 0, 0},
      {"leaves its restriction zone", {}, def_with(7), 0, 0, false, false, false, false, 0, 2},
      {"the map's default restriction", {}, def_with(), 7, 0, false, false, false, false, 0, 2},
      {"its own zone overrides the map's", {}, def_with(8), 7, 0, false, false, false, false, 0, 0},
      {"enters its avoidance zone", {}, def_with(0, 9), 0, 0, false, false, false, false, 0, 3},
      {"the map's default avoidance", {}, def_with(), 0, 9, false, false, false, false, 0, 3},
      {"another NPC", {}, def_with(), 0, 0, true, false, false, false, 0, 4},
      {"the leader", {}, def_with(), 0, 0, false, true, false, false, 0, 5},
      {"a step-on NPC passes the leader", {}, def_with(0, 0, 2), 0, 0, false, true, false, false, 0, 0},
      {"a wall before the NPC behind it", {".....", ".....", "..>..", ".....", "....."}, def_with(), 0, 0, true,
       false, false, false, 0, 1},
      {"NPC walls suspended: still blocked by NPCs", {".....", ".....", "..>..", ".....", "....."}, def_with(7), 0,
       0, true, false, false, false, 1 << 4, 4},
      {"ignore_walls: zones ignored too", {".....", ".....", "..>..", ".....", "....."}, def_with(7, 9), 0, 0,
       false, true, true, false, 0, 5},
      {"not_obstruction walks through NPCs and the leader", {}, def_with(), 0, 0, true, true, false, true, 0, 0},
      {"obstruction suspended", {}, def_with(), 0, 0, true, true, false, false, 1 << 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MapBuilder map(c.art.empty() ? std::vector<std::string>(5, ".....") : c.art);
    // Zone 7 covers the walker's column only, zone 8 the whole map, zone 9 the tile ahead.
    map.zone(7, 2, 0, 1, 5).zone(8, 0, 0, 5, 5).zone(9, 3, 2, 1, 1);
    map.gmap(32, c.gmap32).gmap(33, c.gmap33).npc_def(c.def).npc(0, {2, 2});
    // Placed second, so it takes slot 1 and the walker under test keeps slot 0.
    if (c.other_npc) map.npc(0, {3, 2});
    map.install();
    // Heroes are placed in pixels at 20 to a tile: (60, 40) is the tile ahead, (3, 2), and (0, 80)
    // is tile (0, 4), out of the way.
    INIT_WALKERS(c.leader_there ? 60 : 0, c.leader_there ? 40 : 80, 0);
    gamedata_game.gen[genSuspendBits] = c.suspend_bits;
    state_play.npc[0].ignore_walls = c.ignore_walls;
    state_play.npc[0].not_obstruction = c.not_obstruction;
    // -1 is not one of the kinds, so a check that returned without writing its result would fail
    // even in the free cases.
    int32_t kind = -1;
    EXPECT_EQ(NPC_COLLISION_CHECK(state_play.npc[0], kRight, kind), c.kind != 0);
    EXPECT_EQ(kind, c.kind);
    // The step form says the same.
    kind = -1;
    // xgo and ygo hold the pixels still to go with the sign reversed, so one full tile to the
    // right is -20, 0.
    EXPECT_EQ(NPC_COLLISION_CHECK(state_play.npc[0], state_game.npool[0][0], -20, 0, kind), c.kind != 0);
    EXPECT_EQ(kind, c.kind);
  }
}

// An NPC in motion blocks the tile it is heading for, worked out from its position and the pixels
// left, and gives up the tile it came from at once.
TEST(NpcObstructionTest, NpcsBoundForTheSameTileBlockEachOther) {
  MapBuilder map(std::vector<std::string>(5, "....."));
  map.npc_def(NpcDefinition{}).npc(0, {1, 2}).npc(0, {3, 2}).npc(0, {2, 1});
  map.install();
  INIT_WALKERS(0, 80, 0);
  int32_t kind = 0;
  // The first starts its step into (2, 2); the second is then blocked.
  EXPECT_FALSE(NPC_COLLISION_CHECK(state_play.npc[0], kRight, kind));
  state_play.npc[0].xgo = -20;
  EXPECT_TRUE(NPC_COLLISION_CHECK(state_play.npc[1], kLeft, kind));
  EXPECT_EQ(kind, kCollideNpc);
  // Halfway there it still claims the tile, and no longer claims its own.
  state_play.npc[0].x += 8;
  // x is now 20 + 8 = 28 with 12 pixels to go, so the step still ends at 40, which is column 2.
  state_play.npc[0].xgo = -12;
  EXPECT_TRUE(NPC_COLLISION_CHECK(state_play.npc[2], kDown, kind));
  EXPECT_EQ(kind, kCollideNpc);
  EXPECT_FALSE(NPC_COLLISION_CHECK(state_play.npc[2], kLeft, kind)) << "(1, 1) is free";
  // Pixel (20, 20) is tile (1, 1), so a step down leads into the first NPC's starting tile.
  state_play.npc[2].x = state_play.npc[2].y = 20;
  EXPECT_FALSE(NPC_COLLISION_CHECK(state_play.npc[2], kDown, kind)) << "(1, 2), left behind";
}

TEST(NpcObstructionTest, FiltersSeeOnlyTheirKinds) {
  // A wall on the right of (2, 2) and an NPC behind it on (3, 2); an NPC
  // below on (2, 3); the leader above on (2, 1).
  MapBuilder map({".....", ".....", "..>..", ".....", "....."});
  map.npc_def(NpcDefinition{}).npc(0, {2, 2}).npc(0, {3, 2}).npc(0, {2, 3});
  map.install();
  INIT_WALKERS(40, 20, 0);
  NpcInstance& walker = state_play.npc[0];
  const struct {
    int32_t dir;
    bool npcs_and_heroes, walls_and_zones;
  } cases[] = {
      {kRight, false, true},  // the wall hides the NPC behind it
      {kDown, true, false},
      {kUp, true, false},     // the leader
      {kLeft, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    // The two filters sort the first obstacle found instead of searching on for one of their own
    // group, so to the right the wall answers for both.
    EXPECT_EQ(NPC_COLLISION_CHECK_NPCS_AND_HEROES(walker, c.dir), c.npcs_and_heroes);
    EXPECT_EQ(NPC_COLLISION_CHECK_WALLS_AND_ZONES(walker, c.dir), c.walls_and_zones);
  }
  // From tile (3, 3), stepping up is into npc 1's tile, right is free.
  walker.xgo = -20;  // mid-step: the test restores it
  int32_t kind = -1;
  // The AT forms judge a step from the given tile, wherever the NPC really stands: up from (3, 3)
  // leads into (3, 2).
  EXPECT_TRUE(NPC_COLLISION_CHECK_AT(walker, {3, 3}, kUp, kind));
  EXPECT_EQ(kind, kCollideNpc);
  EXPECT_FALSE(NPC_COLLISION_CHECK_AT_WALLS_AND_ZONES(walker, {3, 3}, kUp));
  EXPECT_TRUE(NPC_COLLISION_CHECK_AT_WALLS_AND_ZONES(walker, {2, 2}, kRight));
  // Probing another tile must leave position and motion as they were, or an NPC caught in the
  // middle of a step would jump or lose the rest of it.
  EXPECT_EQ(walker.x, 40);
  EXPECT_EQ(walker.y, 40);
  EXPECT_EQ(walker.xgo, -20);
  EXPECT_EQ(walker.ygo, 0);
}

TEST(NpcObstructionTest, ADisabledInstanceIsTestedWithItsOwnDefinition) {
  MapBuilder map({".....", ".....", "..>..", ".....", "....."});
  NpcDefinition edges;
  edges.edges_only = 1;
  map.npc_def(NpcDefinition{}).npc_def(edges).npc(1, {2, 2});
  map.install();
  INIT_WALKERS(0, 80, 0);
  state_play.npc[0].id = -2;  // disabled, definition 1
  int32_t kind = -1;
  // Instance ids are the definition number plus one, negated while disabled, so -2 leads to
  // definition 1, which ignores walls inside the map. Definition 0 would have been stopped here
  // with kind 1.
  EXPECT_FALSE(NPC_COLLISION_CHECK(state_play.npc[0], kRight, kind));
  EXPECT_EQ(kind, 0);
}

TEST(NpcObstructionTest, TheCacheStandsInForTheInstanceScan) {
  MapBuilder map(std::vector<std::string>(5, "....."));
  map.npc_def(NpcDefinition{}).npc(0, {2, 2}).npc(0, {3, 2});
  map.install();
  INIT_WALKERS(0, 80, 0);
  NpcCollisionCache cache;
  cache.wide = cache.high = 5;
  cache.obstruct.assign(25, 0);
  // Cells run down one column after another: tile (2, 1) is cell 2 * 5 + 1 = 11, while (1, 2)
  // would be cell 7.
  cache.obstruct[2 * 5 + 1] = 1;  // (2, 1)
  int32_t kind = -1;
  EXPECT_FALSE(NPC_COLLISION_CHECK(state_play.npc[0], kRight, kind, &cache)) << "npc 1 isn't in the cache";
  // No NPC stands on (2, 1); the marked cell alone blocks the step and is reported as an NPC.
  EXPECT_TRUE(NPC_COLLISION_CHECK(state_play.npc[0], kUp, kind, &cache));
  EXPECT_EQ(kind, kCollideNpc);
}

TEST(NpcObstructionTest, ThePathfindingRuleFallsBackToTheMapThenOne) {
  const struct {
    int32_t own, map_default, rule;
  } cases[] = {{0, 0, 1}, {0, 2, 2}, {2, 0, 2}, {1, 2, 1}};
  for (const auto& c : cases) {
    NpcDefinition d;
    d.pathfinding_rule = c.own;
    // gmap word 378 holds the map's default. A definition's own rule wins if it isn't 0, so {1, 2}
    // gives 1, {0, 2} gives 2, and {0, 0} ends at 1.
    MapBuilder({"....."}).gmap(378, c.map_default).npc_def(d).npc(0, {0, 0}).install();
    EXPECT_EQ(NPC_PATHFINDING_COLLISION_RULE(state_play.npc[0]), c.rule) << c.own << " " << c.map_default;
  }
}

TEST(NpcObstructionTest, ZoneListsFollowTheTopLeftPixel) {
  // Zone 3 on column 2, zone 5 on column 3; NPCs in slots 0 (moving left
  // from (3, 1)) and 1 (moving right from (2, 2)), both at speed 4.
  NpcDefinition walker;
  walker.speed = 4;
  MapBuilder map({"......", "......", "......"});
  map.zone(3, 2, 0, 1, 3).zone(5, 3, 0, 1, 3).zone(4, 3, 1, 1, 1).npc_def(walker).npc(0, {3, 1}).npc(0, {2, 2});
  map.install();
  INIT_WALKERS(0, 0, 0);
  state_play.npc[0].xgo = 20;
  state_play.npc[1].xgo = -20;
  UPDATE_NPC_ZONES(0);
  EXPECT_EQ(zones_of(state_play.npc[0]), (std::vector<int32_t>{4, 5})) << "sorted";
  std::vector<std::vector<int32_t>> left, right;
  // Five ticks of 4 pixels make up one 20-pixel tile, so both NPCs arrive on the last one.
  for (int32_t t = 0; t < 5; ++t) {
    UPDATE_NPCS();
    left.push_back(zones_of(state_play.npc[0]));
    // Slot 1 passes x 44, 48, 52 and 56, which all divide by 20 to column 2, and reaches column 3
    // at 60. Slot 0 starts at 60 and is in column 2 from 56 on.
    right.push_back(zones_of(state_play.npc[1]));
  }
  // Leaving (3, 1) leftward: in column 2 from the first pixel.
  EXPECT_EQ(left, (std::vector<std::vector<int32_t>>(5, {3})));
  // Rightward from column 2: column 3 only on arrival.
  EXPECT_EQ(right, (std::vector<std::vector<int32_t>>{{3}, {3}, {3}, {3}, {5}}));
  CLEANNPCL(state_play.npc);
}

}  // namespace
