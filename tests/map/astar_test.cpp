#include "map/astar.h"

#include "gamedata/tilemaps.h"

#include "map/harm.h"
#include "map/mapgeometry.h"
#include "map/npcobstruction.h"
#include "map/walkers.h"
#include "map/wallmap.h"
#include "state/currentmap.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/partyupdates.h"
#include "support/mapbuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

std::string tiles(const std::vector<XYPair>& path) {
  std::string s;
  for (XYPair p : path) s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
  return s;
}

// The direction of a one-tile step from a to b (round the edge on a wrapping
// map), or -1 when b isn't a neighbour of a.
int32_t step_direction(XYPair a, XYPair b) {
  for (int32_t d = 0; d < 4; ++d) {
    XYPair n = a;
    WRAPAHEADXY(n, d, 1, 1);
    if (n == b) return d;
  }
  return -1;
}

// Every step of the path goes to a neighbour through no wall, from start on.
void expect_walkable(const std::vector<XYPair>& path, XYPair start) {
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), start) << tiles(path);
  for (size_t i = 1; i < path.size(); ++i) {
    const int32_t d = step_direction(path[i - 1], path[i]);
    ASSERT_GE(d, 0) << "not a neighbour at step " << i << ": " << tiles(path);
    EXPECT_FALSE(CHECK_WALL_EDGES(path[i - 1].x, path[i - 1].y, d, false, true, false))
        << "through a wall at step " << i << ": " << tiles(path);
  }
}

int32_t manhattan(XYPair a, XYPair b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y); }

AStarPathfinder search(XYPair start, XYPair dest, int32_t budget = 0) {
  AStarPathfinder finder(start, dest, budget);
  finder.CALCULATE(nullptr, false, false, false);
  return finder;
}

class AStarTest : public testing::Test {};

TEST_F(AStarTest, FindsTheShortestWayOnTheWallMap) {
  const struct {
    const char* name;
    std::vector<std::string> art;
    XYPair start, dest;
    size_t tiles;  // path length, start and end included
  } cases[] = {
      {"start is the destination", {"...", "..."}, {1, 1}, {1, 1}, 1},
      {"open room", {".....", ".....", "....."}, {0, 0}, {4, 2}, 7},
      // Down, right, up and round the wall column at the top, down the far side.
      {"maze",
       {".#....", ".#.##.", ".#..#.", ".##.#.", "....#."},
       {0, 0},
       {5, 4},
       20},
      // Wall bits only: the right wall of (1,0) and (1,1) sends the path down.
      {"edge walls", {".2..", ".2..", "...."}, {1, 0}, {2, 0}, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MapBuilder(c.art).install();
    const AStarPathfinder f = search(c.start, c.dest);
    expect_walkable(f.path, c.start);
    EXPECT_EQ(f.path.back(), c.dest) << tiles(f.path);
    EXPECT_EQ(f.path.size(), c.tiles) << tiles(f.path);
    EXPECT_FALSE(f.partial);
  }
}

TEST_F(AStarTest, AnUnreachableGoalGivesThePathToTheNearestReachableTile) {
  const struct {
    const char* name;
    XYPair start, dest, end;
    size_t tiles;
  } cases[] = {
      // From outside: the corridor tile straight above the goal.
      {"goal in the room", {0, 0}, {4, 2}, {4, 0}, 5},
      // From inside: the room tile nearest the corridor goal.
      {"start in the room", {1, 2}, {6, 0}, {5, 2}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MapBuilder({".......",  // corridor
                "#######",  //
                "#.....#",  // closed room
                "#######"})
        .install();
    const AStarPathfinder f = search(c.start, c.dest);
    expect_walkable(f.path, c.start);
    EXPECT_EQ(f.path.back(), c.end) << tiles(f.path);
    EXPECT_EQ(f.path.size(), c.tiles) << tiles(f.path);
    EXPECT_TRUE(f.partial);
  }

  // Walled in on every side: the path is the start alone.
  MapBuilder({"...", ".#.", "..."}).install();
  const AStarPathfinder f = search({1, 1}, {0, 0});
  EXPECT_EQ(tiles(f.path), "(1,1)");
  EXPECT_TRUE(f.partial);
}

TEST_F(AStarTest, AWrappingMapIsSearchedAcrossItsEdges) {
  const struct {
    const char* name;
    bool wraps;
    XYPair start, dest;
    size_t tiles;
  } cases[] = {
      {"across the left edge", true, {1, 1}, {6, 1}, 4},
      {"across the top edge", true, {2, 0}, {2, 3}, 2},
      {"across a corner", true, {0, 0}, {7, 3}, 3},
      {"no wrapping: the long way", false, {1, 1}, {6, 1}, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MapBuilder({"........", "........", "........", "........"}).wraps(c.wraps).install();
    const AStarPathfinder f = search(c.start, c.dest);
    expect_walkable(f.path, c.start);
    EXPECT_EQ(f.path.back(), c.dest) << tiles(f.path);
    EXPECT_EQ(f.path.size(), c.tiles) << tiles(f.path);
    EXPECT_FALSE(f.partial);
  }
  // The estimate wraps too.
  MapBuilder({"........", "........", "........", "........"}).wraps().install();
  int32_t squared = 0;
  EXPECT_EQ(XYPAIR_WRAPPED_DISTANCE({1, 1}, {6, 3}, squared), 5);
  EXPECT_EQ(squared, 3 * 3 + 2 * 2);
}

TEST_F(AStarTest, ABudgetEndsAFarSearchWithAPartialPathTowardTheGoal) {
  MapBuilder(std::vector<std::string>(5, std::string(1500, '.'))).install();
  const XYPair start{10, 2}, dest{1400, 2};
  const AStarPathfinder f = search(start, dest, kPathingMaxSearch);
  expect_walkable(f.path, start);
  EXPECT_TRUE(f.partial);
  const XYPair end = f.path.back();
  EXPECT_LT(manhattan(end, dest), manhattan(start, dest) - 200) << tiles(f.path);
  // Shortest to where it ended: no detours on an open map.
  EXPECT_EQ(f.path.size(), static_cast<size_t>(manhattan(start, end)) + 1);

  const AStarPathfinder unlimited = search(start, dest);
  EXPECT_FALSE(unlimited.partial);
  EXPECT_EQ(unlimited.path.size(), static_cast<size_t>(manhattan(start, dest)) + 1);
}

TEST_F(AStarTest, TheSharedGridStartsEachSearchAfresh) {
  // A first search on a larger map leaves closed nodes behind; a second one
  // on a smaller map must not see them.
  MapBuilder(std::vector<std::string>(12, std::string(12, '.'))).install();
  search({0, 0}, {11, 11});
  MapBuilder({".....", ".###.", "....."}).install();
  const AStarPathfinder f = search({0, 1}, {4, 1});
  expect_walkable(f.path, {0, 1});
  EXPECT_EQ(f.path.size(), 7u) << tiles(f.path);
  EXPECT_FALSE(f.partial);
}

// The exact tiles of each search, ties and all: the open list's order, the
// wall, edge, wrap and zone rules and the budget all decide which of the
// equally short ways is taken. "partial" follows a path that ends short.
TEST_F(AStarTest, EachSearchTakesTheSameTilesEveryTime) {
  const std::vector<std::string> kRoom = {"......", "......", "......", "......"};
  const std::vector<std::string> kOneWay = {"..2...", "......", "......"};  // (2,0) walled on its right
  const struct {
    const char* name;
    std::vector<std::string> art;
    bool wraps;
    bool zone;  // kIgnoreWallsZone on (2,0)
    XYPair start, dest;
    int32_t budget;
    const char* tiles;
  } cases[] = {
      {"open room, all ties", kRoom, false, false, {0, 0}, {5, 3}, 0, "(0,0)(1,0)(2,0)(3,0)(3,1)(4,1)(4,2)(5,2)(5,3)"},
      {"open room, back", kRoom, false, false, {5, 3}, {0, 0}, 0, "(5,3)(4,3)(3,3)(3,2)(2,2)(2,1)(1,1)(1,0)(0,0)"},
      {"maze",
       {".#....", ".#.##.", ".#..#.", ".##.#.", "....#."},
       false, false, {0, 0}, {5, 4}, 0,
       "(0,0)(0,1)(0,2)(0,3)(0,4)(1,4)(2,4)(3,4)(3,3)(3,2)(2,2)(2,1)(2,0)(3,0)(4,0)(5,0)(5,1)(5,2)(5,3)(5,4)"},
      // Two ways of one length: the heap's pop leaves the node equal to a
      // child above it, and the search goes left first.
      {"ties in the heap's order", {".....", ".#...", "..#.#", "....#"}, false, false, {4, 0}, {1, 2}, 0,
       "(4,0)(3,0)(2,0)(1,0)(0,0)(0,1)(0,2)(1,2)"},
      // Two ways of one length: the heap's pop leaves the node equal to a
      // child above it, and the search goes left first.
      {"ties in the heap's order", {".....", ".#...", "..#.#", "....#"}, false, false, {4, 0}, {1, 2}, 0,
       "(4,0)(3,0)(2,0)(1,0)(0,0)(0,1)(0,2)(1,2)"},
      {"edge walls", {".2..", ".2..", "...."}, false, false, {1, 0}, {2, 0}, 0, "(1,0)(1,1)(1,2)(2,2)(2,1)(2,0)"},
      {"one-way wall", kOneWay, false, false, {0, 0}, {5, 0}, 0, "(0,0)(1,0)(2,0)(2,1)(3,1)(4,1)(4,0)(5,0)"},
      {"one-way wall left through its zone", kOneWay, false, true, {0, 0}, {5, 0}, 0,
       "(0,0)(1,0)(2,0)(3,0)(4,0)(5,0)"},
      {"zone tile entered from its walled side", kOneWay, false, true, {4, 0}, {0, 0}, 0,
       "(4,0)(3,0)(3,1)(2,1)(1,1)(1,0)(0,0)"},
      {"wrapping, round a wall",
       {"...#....", "...#....", "...#....", "........", "...#...."},
       true, false, {1, 1}, {5, 2}, 0, "(1,1)(0,1)(7,1)(6,1)(6,2)(5,2)"},
      {"wrapping, across a corner", {"#.......", "........", "........", ".......#"}, true, false, {6, 3}, {1, 0}, 0,
       "(6,3)(6,0)(7,0)(7,1)(0,1)(1,1)(1,0)"},
      {"wrapping, two tiles wide", {"..", ".2", ".."}, true, false, {1, 0}, {0, 2}, 0, "(1,0)(1,2)(0,2)"},
      {"goal two billion tiles away", {"....", ".#..", "...."}, false, false, {0, 2}, {2147483640, 1}, 0,
       "(0,2)(0,1) partial"},
      {"unreachable goal", {".......", "#######", "#.....#", "#######"}, false, false, {1, 0}, {4, 2}, 0,
       "(1,0)(2,0)(3,0)(4,0) partial"},
      {"goal beyond the map", {".....", ".....", "....."}, false, false, {1, 1}, {9, -4}, 0,
       "(1,1)(2,1)(3,1)(4,1)(4,0) partial"},
      {"budget", std::vector<std::string>(12, std::string(30, '.')), false, false, {2, 3}, {29, 10}, 40,
       "(2,3)(3,3)(4,3)(5,3)(6,3)(7,3)(8,3)(9,3)(10,3)(11,3)(12,3)(13,3)(14,3)(15,3) partial"},
      // Budget spent, goal off a wrapping map: the open tiles nearest it
      // differ in their totals (the lower one would be closed first), or tie
      // on both and the open list's order picks one.
      {"budget spent, nearest by total", std::vector<std::string>(15, std::string(11, '.')), true, false, {5, 6},
       {5, 26}, 34, "(5,6)(5,7)(5,8) partial"},
      {"budget spent, nearest tied", std::vector<std::string>(15, std::string(23, '.')), true, false, {7, 12},
       {40, -13}, 5, "(7,12)(7,11) partial"},
      {"budget, round a wall",
       {"..........", "..........", "#######...", "..........", ".........."},
       false, false, {1, 0}, {1, 4}, 30,
       "(1,0)(1,1)(2,1)(3,1)(4,1)(5,1)(6,1)(7,1)(7,2)(7,3)(6,3)(5,3)(4,3)(3,3)(2,3) partial"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MapBuilder map(c.art);
    map.wraps(c.wraps);
    if (c.zone) map.zone(kIgnoreWallsZone, 2, 0, 1, 1);
    map.install();
    const AStarPathfinder f = search(c.start, c.dest, c.budget);
    EXPECT_EQ(tiles(f.path) + (f.partial ? " partial" : ""), c.tiles);
  }

  // Walkers: an NPC round NPCs and the leader, the leader round an NPC and
  // over a step-on one.
  NpcDefinition step_on;
  step_on.activation = 2;
  MapBuilder map({"......", "..#...", "......", "......"});
  map.npc_def(NpcDefinition{}).npc_def(step_on).npc(0, {0, 0}).npc(0, {2, 2}).npc(1, {3, 1}).npc(0, {4, 3});
  map.install();
  GAMESTATE.party[0].id = 0;
  UPDATE_HEROW_ON_PARTY_CHANGE();
  INIT_WALKERS(3 * 20, 0, 2);
  for (bool hero_obstructs : {false, true}) {
    AStarPathfinder f({0, 0}, {5, 2}, kPathingMaxSearch);
    f.CALCULATE(&state_play.npc[0], hero_obstructs, false, true);
    EXPECT_EQ(tiles(f.path) + (f.partial ? " partial" : ""),
              hero_obstructs ? "(0,0)(1,0)(1,1)(1,2)(1,3)(2,3)(3,3)(3,2)(4,2)(5,2)"
                             : "(0,0)(1,0)(2,0)(3,0)(4,0)(4,1)(5,1)(5,2)")
        << hero_obstructs;
  }
  AStarPathfinder f({3, 0}, {1, 3}, kPathingMaxSearch);
  f.CALCULATE(nullptr, false, true, true);
  EXPECT_EQ(tiles(f.path) + (f.partial ? " partial" : ""), "(3,0)(3,1)(3,2)(3,3)(2,3)(1,3)");
}

// True when the step from tile in direction d is blocked.
using StepTest = std::function<bool(XYPair tile, int32_t d)>;

bool wall_blocks(XYPair tile, int32_t d) { return CHECK_WALL_EDGES(tile.x, tile.y, d, false, true, false); }

// The typed-vector heap's push and pop (util/array.cpp) on whole nodes: a
// push rises past the parents that come later; a pop sinks the last node from
// the top past the children that come before it, the right one on a tie.
void heap_push(std::vector<AStarNode>& heap, const AStarNode& node) {
  size_t i = heap.size();
  heap.push_back(node);
  for (; i > 0 && OPEN_NODE_COMPARE(heap[(i - 1) / 2], node) > 0; i = (i - 1) / 2) heap[i] = heap[(i - 1) / 2];
  heap[i] = node;
}
void heap_pop(std::vector<AStarNode>& heap) {
  const AStarNode last = heap.back();
  heap.pop_back();
  const size_t n = heap.size();
  if (n == 0) return;
  size_t hole = 0;
  for (size_t c = 1; c < n; c = 2 * hole + 1) {
    if (c + 1 < n && OPEN_NODE_COMPARE(heap[c + 1], heap[c]) <= 0) ++c;
    if (OPEN_NODE_COMPARE(last, heap[c]) <= 0) break;
    heap[hole] = heap[c];
    hole = c;
  }
  heap[hole] = last;
}

// The search written out plainly: whole node copies in a heap ordered by
// OPEN_NODE_COMPARE, each step tested by blocked (the wall map's
// CHECK_WALL_EDGES unless told otherwise), and every open node worked off
// until the destination or the end. Its tiles, then " partial" when the path
// ends short.
std::string plain_search(XYPair start, XYPair dest, int32_t budget, const StepTest& blocked = wall_blocks) {
  const XYPair size = state_game.mapsize;
  std::vector<AStarNode> grid(static_cast<size_t>(size.x) * size.y);
  auto node = [&](XYPair p) -> AStarNode& { return grid[static_cast<size_t>(p.x) * size.y + p.y]; };
  auto result = [&](XYPair tile) {
    std::vector<XYPair> path{tile};
    for (const AStarNode* n = &node(tile); n->has_parent && !(path.back() == start); n = &node(n->parent))
      path.push_back(n->parent);
    std::reverse(path.begin(), path.end());
    return tiles(path) + (tile == dest ? "" : " partial");
  };
  std::vector<AStarNode> open;
  XYPair cursor = start;
  node(start).pos = start;
  node(start).status = kAStarOpen;
  node(start).cost_after = XYPAIR_WRAPPED_DISTANCE(start, dest, node(start).dist_sq);
  AStarNode best = node(start);
  for (int32_t iterations = 0;;) {
    AStarNode& current = node(cursor);
    if (cursor == dest) return result(dest);
    for (int32_t d = 0; d < 4; ++d) {
      XYPair next = cursor;
      WRAPAHEADXY(next, d, 1, 1);
      if (next.x < 0 || next.y < 0 || next.x >= size.x || next.y >= size.y) continue;
      AStarNode& n = node(next);
      if (n.status != kAStarUnvisited) continue;
      if (budget > 0 && static_cast<int32_t>(open.size()) + iterations >= budget) continue;
      if (blocked(cursor, d)) continue;
      n.pos = next;
      n.parent = cursor;
      n.has_parent = 1;
      n.status = kAStarOpen;
      n.cost_before = current.cost_before + 1;
      n.cost_after = XYPAIR_WRAPPED_DISTANCE(next, dest, n.dist_sq);
      heap_push(open, n);
    }
    ++iterations;
    current.status = kAStarClosed;
    if (CLOSED_NODE_COMPARE(current, best) < 0) best = current;
    if (open.empty()) return result(best.pos);
    cursor = open.front().pos;
    heap_pop(open);
  }
}

// Random wall maps, wrapping or not, with wall-ignoring zones, destinations
// on and off the map and budgets from tiny to none: the search takes the
// plain search's tiles every time. Every other map is mirrored about its
// middle column, with the start and the destination on it: each tile then
// has a twin of the same key, so the heap's order among equal entries
// decides the path, also where the budget runs out.
TEST_F(AStarTest, TakesThePlainSearchsTilesOnRandomMaps) {
  std::mt19937 rng(78);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  auto mirrored = [](int32_t bits) { return (bits & 5) | (bits & 2) << 2 | (bits & 8) >> 2; };  // right <-> left
  for (int32_t trial = 0; trial < 2000; ++trial) {
    const bool mirror = trial % 2;
    const int32_t wide = mirror ? pick(1, 12) * 2 + 1 : pick(2, 24), high = pick(2, 24), axis = wide / 2;
    const int32_t walls = pick(0, 3);  // walls on none .. 5 tiles in 8
    std::vector<std::string> art(high, std::string(wide, '.'));
    for (std::string& row : art)
      for (int32_t x = 0; x < wide; ++x) {
        int32_t bits = pick(0, 7) < walls * 2 - 1 ? pick(1, 15) : 0;
        if (mirror && x == axis) bits |= mirrored(bits);
        if (mirror && x > axis) bits = mirrored(std::stoi(std::string(1, row[wide - 1 - x]), nullptr, 16));
        row[x] = "0123456789abcdef"[bits];
      }
    MapBuilder map(art);
    map.wraps(pick(0, 2) == 0);
    for (int32_t z = pick(0, 3); z > 0; --z) {
      const int32_t x = pick(0, wide - 1), y = pick(0, high - 1);
      map.zone(kIgnoreWallsZone, x, y, 1, 1);
      if (mirror) map.zone(kIgnoreWallsZone, wide - 1 - x, y, 1, 1);
    }
    map.install();
    const XYPair start{mirror ? axis : pick(0, wide - 1), pick(0, high - 1)};
    XYPair dest = pick(0, 5) ? XYPair{pick(0, wide - 1), pick(0, high - 1)} : XYPair{pick(-30, 60), pick(-30, 60)};
    if (mirror) dest.x = axis;
    const int32_t budget = std::vector<int32_t>{0, 1, pick(2, 20), pick(20, 200), kPathingMaxSearch}[pick(0, 4)];
    SCOPED_TRACE(testing::Message() << "trial " << trial << ": " << wide << "x" << high << " from " << start.x
                                    << "," << start.y << " to " << dest.x << "," << dest.y << " budget " << budget);
    const AStarPathfinder f = search(start, dest, budget);
    ASSERT_EQ(tiles(f.path) + (f.partial ? " partial" : ""), plain_search(start, dest, budget));
  }
}

// A wall map of another size than the map, or none, reads as
// CHECK_WALL_EDGES reads it: walls beyond its edge, open tiles it doesn't
// cover only when it is larger.
TEST_F(AStarTest, AWallMapOfAnotherSizeReadsAsTheWallTestReadsIt) {
  const struct {
    const char* name;
    XYPair walls;  // the wall map's size; {0, 0}: no tiles
    bool wraps;
    const char* tiles;
  } cases[] = {
      {"smaller", {4, 3}, false, "(1,1)(2,1)(3,1)(3,2) partial"},
      {"smaller, wrapping", {4, 3}, true, "(1,1)(1,2)(0,2) partial"},
      {"larger", {9, 6}, false, "(1,1)(2,1)(3,1)(4,1)(4,2)(5,2)(5,3)"},
      {"none", {0, 0}, false, "(1,1) partial"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MapBuilder(std::vector<std::string>(4, std::string(6, '.'))).wraps(c.wraps).install();
    CLEANTILEMAP(state_game.wallmap, c.walls.x, c.walls.y);
    if (c.walls.x > 1) WRITEBLOCK(state_game.wallmap, 1, 0, 4);  // a wall below (1,0)
    const XYPair start{1, 1}, dest{5, 3};
    const AStarPathfinder f = search(start, dest);
    const std::string found = tiles(f.path) + (f.partial ? " partial" : "");
    EXPECT_EQ(found, plain_search(start, dest, 0));
    EXPECT_EQ(found, c.tiles);
  }
}

// Random maps, wrapping or not, with walls, NPCs (obstructing and step-on),
// the leader and a zone the walking NPC avoids: an NPC's search (the leader
// an obstacle or not) and the leader's take the plain search's tiles with
// the walker's own step test, as NPC and hero pathing call them.
TEST_F(AStarTest, AWalkersSearchTakesThePlainSearchsTilesOnRandomMaps) {
  constexpr int32_t kAvoided = 7;
  NpcDefinition step_on, walker;
  step_on.activation = 2;
  walker.avoid_zone = kAvoided;
  std::mt19937 rng(80);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  for (int32_t trial = 0; trial < 300; ++trial) {
    const int32_t wide = pick(2, 16), high = pick(2, 16);
    std::vector<std::string> art(high, std::string(wide, '.'));
    for (std::string& row : art)
      for (char& c : row) c = pick(0, 5) == 0 ? "0123456789abcdef"[pick(1, 15)] : '.';
    auto tile = [&] { return XYPair{pick(0, wide - 1), pick(0, high - 1)}; };
    const XYPair start = tile(), dest = tile(), leader = tile();
    MapBuilder map(art);
    map.wraps(pick(0, 1) == 1).npc_def(NpcDefinition{}).npc_def(step_on).npc_def(walker);
    map.npc(2, start);  // npc[0], the walker of an NPC's search
    for (int32_t n = pick(0, 6); n > 0; --n) map.npc(pick(0, 1), tile());
    for (int32_t z = pick(0, 2); z > 0; --z) map.zone(kAvoided, pick(0, wide - 1), pick(0, high - 1), pick(1, 3), 1);
    map.install();
    GAMESTATE.party[0].id = 0;
    UPDATE_HEROW_ON_PARTY_CHANGE();
    INIT_WALKERS(leader.x * 20, leader.y * 20, 2);
    const int32_t budget = std::vector<int32_t>{0, pick(2, 30), kPathingMaxSearch}[pick(0, 2)];
    const int32_t kind_of_search = pick(0, 2);  // an NPC's, the leader not in its way or in it; the leader's
    const bool for_hero = kind_of_search == 2, hero_obstructs = kind_of_search == 1;
    SCOPED_TRACE(testing::Message() << "trial " << trial << ": " << wide << "x" << high << " from " << start.x << ","
                                    << start.y << " to " << dest.x << "," << dest.y << " search " << kind_of_search
                                    << " budget " << budget);
    NpcCollisionCache cache;
    POPULATE(cache, state_game.mapsize, for_hero ? nullptr : &state_play.npc[0], for_hero);
    const StepTest blocked = [&](XYPair at, int32_t d) {
      int32_t kind = kCollideNone;
      const bool hit = for_hero ? HERO_COLLISION_CHECK_AT(0, at, d, kind, &cache)
                                : NPC_COLLISION_CHECK_AT(state_play.npc[0], at, d, kind, &cache);
      return hit && !(kind == kCollideLeader && !hero_obstructs);
    };
    const std::string expected = plain_search(start, dest, budget, blocked);
    AStarPathfinder f(start, dest, budget);
    f.CALCULATE(for_hero ? nullptr : &state_play.npc[0], hero_obstructs, for_hero, true);
    ASSERT_EQ(tiles(f.path) + (f.partial ? " partial" : ""), expected);
  }
}

// ---- The collision cache and the walker's own tests

NpcInstance standing(int32_t def, XYPair tile) {
  NpcInstance n;
  n.id = def + 1;
  n.x = tile.x * 20;
  n.y = tile.y * 20;
  return n;
}

TEST_F(AStarTest, PopulateMarksTheTileEachObstructingNpcIsBoundFor) {
  NpcDefinition step_on;
  step_on.activation = 2;
  const struct {
    const char* name;
    NpcInstance inst;
    bool for_hero;
    XYPair marked;  // {-1, -1}: nothing marked
  } cases[] = {
      {"standing", standing(0, {3, 2}), false, {3, 2}},
      {"walking right", [] { NpcInstance n = standing(0, {3, 2}); n.x += 5; n.xgo = -15; return n; }(), false, {4, 2}},
      {"walking up", [] { NpcInstance n = standing(0, {3, 2}); n.y -= 5; n.ygo = 15; return n; }(), false, {3, 1}},
      {"remainder beyond a tile", [] { NpcInstance n = standing(0, {3, 2}); n.xgo = -60; return n; }(), false, {4, 2}},
      {"not an obstruction", [] { NpcInstance n = standing(0, {3, 2}); n.not_obstruction = true; return n; }(), false, {-1, -1}},
      {"disabled", [] { NpcInstance n = standing(0, {3, 2}); n.id = -1; return n; }(), false, {-1, -1}},
      {"step-on, for an NPC", standing(1, {3, 2}), false, {3, 2}},
      {"step-on, for the hero", standing(1, {3, 2}), true, {-1, -1}},
      {"beyond the right edge", standing(0, {6, 2}), false, {0, 2}},
      // A script can place an NPC at a negative pixel: kept inside the cache.
      {"left of the map", [] { NpcInstance n = standing(0, {0, 2}); n.x = -60; return n; }(), false, {0, 2}},
      {"above the map", [] { NpcInstance n = standing(0, {2, 0}); n.y = -45; return n; }(), false, {2, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MapBuilder map({"......", "......", "......", "......"});
    map.npc_def(NpcDefinition{}).npc_def(step_on).install();
    state_play.npc[7] = c.inst;
    NpcCollisionCache cache;
    POPULATE(cache, state_game.mapsize, nullptr, c.for_hero);
    ASSERT_EQ(cache.obstruct.size(), 24u);
    for (int32_t x = 0; x < 6; ++x)
      for (int32_t y = 0; y < 4; ++y)
        EXPECT_EQ(cache.cell(x, y) != 0, (c.marked == XYPair{x, y})) << x << "," << y;
    // The walker itself never counts.
    POPULATE(cache, state_game.mapsize, &state_play.npc[7], c.for_hero);
    for (int32_t v : cache.obstruct) EXPECT_EQ(v, 0);
  }
}

TEST_F(AStarTest, AnNpcWalkerPathsRoundNpcsAndTheLeaderAsItsRuleSays) {
  MapBuilder map({".....#", "......", ".....#"});
  map.npc_def(NpcDefinition{}).npc(0, {0, 1}).npc(0, {3, 1}).npc(0, {5, 1}).install();
  // npc[0] walks from (0,1) to the NPC on (5,1): its own tile blocks, so the
  // path ends on its one open neighbour.
  {
    INIT_WALKERS(-20, -20, 0);  // the leader off the map
    AStarPathfinder f({0, 1}, {5, 1}, kPathingMaxSearch);
    f.CALCULATE(&state_play.npc[0], false, false, true);
    expect_walkable(f.path, {0, 1});
    EXPECT_EQ(f.path.back(), (XYPair{4, 1})) << tiles(f.path);
    EXPECT_TRUE(f.partial);
    // Round the NPC on (3,1): 4 steps along, 2 round it.
    EXPECT_EQ(f.path.size(), 7u) << tiles(f.path);
    for (XYPair p : f.path) EXPECT_FALSE(p == (XYPair{3, 1})) << tiles(f.path);
  }
  // The leader on (1,1): an obstacle only when the NPC's rule says so.
  INIT_WALKERS(20, 20, 0);
  for (bool hero_obstructs : {false, true}) {
    SCOPED_TRACE(hero_obstructs);
    AStarPathfinder f({0, 1}, {2, 1}, kPathingMaxSearch);
    f.CALCULATE(&state_play.npc[0], hero_obstructs, false, true);
    expect_walkable(f.path, {0, 1});
    EXPECT_EQ(f.path.back(), (XYPair{2, 1}));
    EXPECT_EQ(f.path.size(), hero_obstructs ? 5u : 3u) << tiles(f.path);
  }
  // Rule 2 doesn't consider obstruction: NPCs and the leader are ignored.
  {
    AStarPathfinder f({0, 1}, {5, 1}, kPathingMaxSearch);
    f.CALCULATE(&state_play.npc[0], true, false, false);
    EXPECT_EQ(tiles(f.path), "(0,1)(1,1)(2,1)(3,1)(4,1)(5,1)");
    EXPECT_FALSE(f.partial);
  }
}

TEST_F(AStarTest, TheLeaderPathsRoundObstructingNpcsButOverStepOnOnes) {
  MapBuilder map({".....", ".....", "....."});
  NpcDefinition step_on;
  step_on.activation = 2;
  map.npc_def(NpcDefinition{}).npc_def(step_on).npc(0, {2, 1}).npc(1, {1, 0}).install();
  GAMESTATE.party[0].id = 0;
  UPDATE_HEROW_ON_PARTY_CHANGE();
  INIT_WALKERS(0, 20, 1);
  AStarPathfinder f({0, 1}, {4, 1}, kPathingMaxSearch);
  f.CALCULATE(nullptr, false, true, true);
  expect_walkable(f.path, {0, 1});
  EXPECT_EQ(f.path.back(), (XYPair{4, 1}));
  EXPECT_EQ(f.path.size(), 7u) << tiles(f.path);
  for (XYPair p : f.path) EXPECT_FALSE(p == (XYPair{2, 1})) << tiles(f.path);
  EXPECT_FALSE(f.partial);
  // The search leaves the leader where it stood.
  EXPECT_EQ(HEROPOS(0), (XYPair{0, 20}));
}

TEST_F(AStarTest, NodeHelpersFollowTheirParents) {
  MapBuilder({"....", "...."}).install();
  AStarPathfinder f({0, 0}, {3, 1}, 0);
  f.CALCULATE(nullptr, false, false, false);
  // COST_BEFORE_NODE of a visited node is its parent's + 1; without a parent
  // it is the largest cost.
  AStarNode& end = f.GETNODE({3, 1});
  EXPECT_EQ(f.COST_BEFORE_NODE(end), 4);
  AStarNode orphan;
  orphan.pos = {2, 0};
  EXPECT_EQ(f.COST_BEFORE_NODE(orphan), 2147483647);
  EXPECT_EQ(f.COST_BEFORE_NODE(f.GETNODE({0, 0})), 0);

  AStarNode a, b;
  a.cost_before = 2, a.cost_after = 3, a.dist_sq = 5;
  b.cost_before = 1, b.cost_after = 4, b.dist_sq = 9;
  EXPECT_EQ(OPEN_NODE_COMPARE(a, b), -1);
  EXPECT_EQ(OPEN_NODE_COMPARE(b, a), 1);
  b.dist_sq = 5;
  EXPECT_EQ(OPEN_NODE_COMPARE(a, b), 0);
  b.cost_after = 1;
  EXPECT_EQ(OPEN_NODE_COMPARE(a, b), 1);
  EXPECT_EQ(CLOSED_NODE_COMPARE(a, b), 0);
}

}  // namespace
