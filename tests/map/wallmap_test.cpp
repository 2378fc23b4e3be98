#include "map/wallmap.h"

#include "state/currentmap.h"
#include "state/vehiclestate.h"
#include "support/mapbuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Mark {
  int32_t x, y;
  char c;
};

// A w x h map of open tiles but the marks.
MapBuilder map_with(std::vector<Mark> marks, int32_t w = 6, int32_t h = 6) {
  std::vector<std::string> art(h, std::string(w, '.'));
  for (const Mark& m : marks) art[m.y][m.x] = m.c;
  return MapBuilder(art);
}

TEST(WallMapTest, CheckWallEdges) {
  const struct {
    const char* name;
    std::vector<Mark> marks;
    bool wraps, zone10000_on_start, vehicle, edge_walls, edges_only;
    int32_t x, y, dir;
    bool blocked;
  } cases[] = {
      {"own right wall", {{3, 4, '>'}}, false, false, false, true, false, 3, 4, 1, true},
      {"next tile's left wall", {{4, 4, '<'}}, false, false, false, true, false, 3, 4, 1, true},
      {"walls elsewhere", {{3, 4, '<'}, {4, 4, '>'}}, false, false, false, true, false, 3, 4, 1, false},
      {"zone 10000 ignores its own wall", {{3, 4, '>'}}, false, true, false, true, false, 3, 4, 1, false},
      {"zone 10000 keeps the next tile's", {{4, 4, '<'}}, false, true, false, true, false, 3, 4, 1, true},
      {"up into a down wall", {{2, 1, 'v'}}, false, false, false, true, false, 2, 2, 0, true},
      {"off the crop edge with edge walls", {}, false, false, false, true, false, 5, 4, 1, true},
      {"off the crop edge without", {}, false, false, false, false, false, 5, 4, 1, false},
      {"off the crop edge, edges only", {}, false, false, false, false, true, 5, 4, 1, true},
      {"edges only ignores walls", {{3, 4, '>'}}, false, false, false, true, true, 3, 4, 1, false},
      {"wrapping: last column to the first", {{0, 4, '<'}}, true, false, false, true, false, 5, 4, 1, true},
      {"wrapping: open seam", {}, true, false, false, true, false, 5, 4, 1, false},
      {"wrapping: from outside the map", {{0, 4, '<'}}, true, false, false, true, false, -1, 4, 1, true},
      {"vehicle blocked on bit A", {{4, 4, 'A'}}, false, false, true, true, false, 3, 4, 1, true},
      {"vehicle bits while walking", {{4, 4, 'A'}}, false, false, false, true, false, 3, 4, 1, false},
      {"vehicle rule even with edges only", {{4, 4, 'A'}}, false, false, true, true, true, 3, 4, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MapBuilder map = map_with(c.marks);
    map.wraps(c.wraps);
    if (c.zone10000_on_start) map.zone(kIgnoreWallsZone, 3, 4, 1, 1);
    map.install();
    vstate.definition.blocked_on = 1;  // VEHPASS rule: bit A set
    EXPECT_EQ(CHECK_WALL_EDGES(c.x, c.y, c.dir, c.vehicle, c.edge_walls, c.edges_only), c.blocked);
  }
}

TEST(WallMapTest, WrappassCutsBlockedComponentsAtTheStartOfATileOnly) {
  const struct {
    const char* name;
    int32_t xgo, ygo;
    int32_t xgo_out, ygo_out;
    bool blocked;
  } cases[] = {
      {"up blocked, right open", -20, 20, -20, 0, true},
      {"mid-step tests nothing", 0, 10, 0, 10, false},
      {"left blocked", 20, 0, 0, 0, true},
      {"both blocked", 20, 20, 0, 0, true},
      {"down and right open", -20, -20, -20, -20, false},
      {"two tiles up", 0, 40, 0, 0, true},
  };
  // Tile (2, 2) has walls above and on its left.
  map_with({{2, 2, '9'}}).install();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t xgo = c.xgo, ygo = c.ygo;
    EXPECT_EQ(WRAPPASS(2, 2, xgo, ygo, false, false), c.blocked);
    EXPECT_EQ(xgo, c.xgo_out);
    EXPECT_EQ(ygo, c.ygo_out);
  }
  // The map's edge is a wall to walkers; edges only still stops there.
  int32_t xgo = 20, ygo = 0;
  EXPECT_TRUE(WRAPPASS(0, 3, xgo, ygo, false, true));
  EXPECT_EQ(xgo, 0);
}

TEST(WallMapTest, BoxTraceStopsAtEdgesAndCorners) {
  const struct {
    const char* name;
    std::vector<Mark> marks;
    XYPair start, size, move;
    int32_t hit;
    XYPair end;
  } cases[] = {
      {"wall between tiles 0 and 1", {{0, 0, '>'}}, {0, 0}, {20, 20}, {5, 0}, 2, {0, 0}},
      {"no wall", {}, {0, 0}, {20, 20}, {5, 0}, 0, {5, 0}},
      {"left into the wall", {{1, 0, '<'}}, {25, 0}, {20, 20}, {-10, 0}, 8, {20, 0}},
      {"down through two tiles to a wall", {{1, 3, '^'}}, {20, 0}, {20, 20}, {0, 100}, 4, {20, 40}},
      {"the lower row of a tall box", {{2, 1, '<'}}, {10, 0}, {20, 40}, {30, 0}, 2, {20, 0}},
      {"wall across the column entered", {{2, 0, 'v'}}, {10, 0}, {20, 40}, {30, 0}, 2, {20, 0}},
      {"diagonal to a corner wall", {{1, 1, '^'}}, {5, 5}, {10, 10}, {30, 30}, (2 | 4) << 24, {10, 10}},
      {"diagonal past it", {}, {5, 5}, {10, 10}, {30, 30}, 0, {35, 35}},
      {"off the crop edge", {}, {80, 0}, {20, 20}, {30, 0}, 2, {100, 0}},
      {"negative positions round down", {}, {-5, 0}, {20, 20}, {-30, 0}, 8, {-20, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    map_with(c.marks).install();
    XYPair end{-999, -999};
    EXPECT_EQ(CHECK_WALLMAP_COLLISION(c.start, end, c.size, c.move, false, true), c.hit);
    EXPECT_EQ(end.x, c.end.x);
    EXPECT_EQ(end.y, c.end.y);
  }
}

// Boxes far larger than the map, and the longest straight moves around a
// wrapping map, meet the walls the map has, off a crop map (walled or open)
// and around a wrapping one, with work bounded by the map's size (before,
// each such call walked a hundred million tiles or crossings).
TEST(WallMapTest, HugeBoxesMeetTheMapsWalls) {
  constexpr int32_t kHuge = 2000000000;
  const struct {
    const char* name;
    std::vector<Mark> marks;
    bool wraps, edge_walls;
    XYPair start, size, move;
    int32_t hit;
    XYPair end;
  } cases[] = {
      {"tall box into the walled outside", {}, false, true, {20, 20}, {10, kHuge}, {30, 0}, 2, {30, 20}},
      {"wide box from far off the map", {}, false, true, {-kHuge / 2, 20}, {kHuge, 10}, {0, 30}, 4, {-kHuge / 2, 30}},
      {"wide box over an open outside, a wall inside", {{2, 2, '^'}}, false, false, {-kHuge / 2, 20},
       {kHuge, 10}, {0, 30}, 4, {-kHuge / 2, 30}},
      {"the first column's left wall, seen from outside", {{0, 2, '<'}}, false, false, {-kHuge / 2, 20},
       {kHuge, 10}, {0, 30}, 4, {-kHuge / 2, 30}},
      {"wide box over an open outside, no wall", {}, false, false, {-kHuge / 2, 20}, {kHuge, 10}, {0, 30}, 0,
       {-kHuge / 2, 50}},
      {"wrapping: a wall in one column", {{3, 2, '^'}}, true, true, {0, 20}, {kHuge, 10}, {0, 30}, 4, {0, 30}},
      {"wrapping: a wall between two rows", {{2, 3, 'v'}}, true, true, {15, 0}, {20, kHuge}, {10, 0}, 2,
       {20, 0}},
      {"wrapping: no wall", {}, true, true, {0, 20}, {kHuge, kHuge}, {25, 30}, 0, {25, 50}},
      {"wrapping: the longest move right, no wall", {}, true, true, {0, 20}, {10, 10}, {INT32_MAX, 0}, 0,
       {INT32_MAX, 20}},
      {"wrapping: the longest move up, to a wall at the lap's last row", {{1, 4, '^'}}, true, true, {20, 300},
       {10, 10}, {0, INT32_MIN}, 1, {20, 200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MapBuilder map = map_with(c.marks);
    map.wraps(c.wraps);
    map.install();
    XYPair end{-999, -999};
    EXPECT_EQ(CHECK_WALLMAP_COLLISION(c.start, end, c.size, c.move, false, c.edge_walls), c.hit);
    EXPECT_EQ(end.x, c.end.x);
    EXPECT_EQ(end.y, c.end.y);
  }
}

// A lap of walls (rows of wall art, the tiles of zone 10000) repeated reps
// times each way.
MapBuilder laps_of(const std::vector<std::string>& lap, const std::vector<XYPair>& one_way, int32_t reps) {
  std::vector<std::string> art;
  for (int32_t r = 0; r < reps; ++r)
    for (const std::string& row : lap) {
      std::string line;
      for (int32_t i = 0; i < reps; ++i) line += row;
      art.push_back(line);
    }
  MapBuilder map(art);
  const int32_t w = static_cast<int32_t>(lap[0].size()), h = static_cast<int32_t>(lap.size());
  for (int32_t ry = 0; ry < reps; ++ry)
    for (int32_t rx = 0; rx < reps; ++rx)
      for (const XYPair& t : one_way) map.zone(kIgnoreWallsZone, rx * w + t.x, ry * h + t.y, 1, 1);
  return map;
}

// Laps of 3 x 2 tiles whose one-way walls (their own walls, in zone 10000)
// let a box leave up and left only; the second adds a wall between
// columns 2 and 0.
const std::vector<XYPair> kOneWay = {{0, 0}, {2, 0}, {1, 1}};
const std::vector<std::string> kOneWayLap = {">.6", ".v."};
const std::vector<std::string> kWalledLap = {">.6", "<v."};

// Diagonal moves of boxes wider and taller than a wrapping map give what
// the same moves give over a crop map that repeats the lap (where the trace
// walks every crossing), also boxes a pixel short of that.
TEST(WallMapTest, DiagonalMovesAroundAWrappingMapAsOverItsRepeats) {
  for (const auto* lap : {&kOneWayLap, &kWalledLap}) {
    MapBuilder wrapping = laps_of(*lap, kOneWay, 1);
    wrapping.wraps();
    const MapBuilder repeats = laps_of(*lap, kOneWay, 15);  // 45 x 30 tiles
    for (const XYPair size : {XYPair{81, 61}, XYPair{80, 60}, XYPair{100, 90}})
      for (const XYPair start : {XYPair{300, 250}, XYPair{307, 243}})
        for (int32_t mx = -150; mx <= 150; mx += 13)
          for (int32_t my = -150; my <= 150; my += 11) {
            SCOPED_TRACE(testing::Message() << (*lap)[1] << " box " << size.x << "x" << size.y << " from ("
                                            << start.x << ", " << start.y << ") by (" << mx << ", " << my << ")");
            XYPair want{}, got{};
            repeats.install();
            const int32_t want_hit = CHECK_WALLMAP_COLLISION(start, want, size, {mx, my}, false, true);
            wrapping.install();
            EXPECT_EQ(CHECK_WALLMAP_COLLISION(start, got, size, {mx, my}, false, true), want_hit);
            EXPECT_EQ(got.x, want.x);
            EXPECT_EQ(got.y, want.y);
          }
  }
}

// The longest diagonal moves of a box larger than a wrapping map end after a
// lap of crossings each way (before, such a move walked a hundred million).
TEST(WallMapTest, HugeDiagonalMovesAroundAWrappingMap) {
  constexpr int32_t kHuge = 2000000000;
  const struct {
    const char* name;
    const std::vector<std::string>* lap;
    XYPair start, size, move;
    int32_t hit;
    XYPair end;
  } cases[] = {
      {"up and left through the one-way walls", &kOneWayLap, {7, 13}, {kHuge, kHuge}, {-kHuge, -kHuge + 7}, 0,
       {7 - kHuge, 20 - kHuge}},
      {"far left, a row up at once", &kOneWayLap, {7, 20}, {kHuge, kHuge}, {-kHuge, -15}, 0, {7 - kHuge, 5}},
      {"a column left at once, far up", &kOneWayLap, {0, 13}, {81, kHuge}, {-15, -kHuge}, 0, {-15, 13 - kHuge}},
      // The first crossing is the row below (13 + 7 = 20, x 7 + 7): row 1 of
      // the lap, below tile (2, 0)'s down wall.
      {"down and right into the first row's wall", &kOneWayLap, {7, 13}, {kHuge, kHuge}, {kHuge, kHuge - 7}, 4,
       {14, 20}},
      // The first crossing is the column on the left (x 0, y 13 - 7 * 0.75
      // rounded): lap column 2, whose tile (2, 1) meets the wall on the left
      // of (0, 1).
      {"up and left into the wall between laps", &kWalledLap, {7, 13}, {kHuge, kHuge}, {-kHuge, -1500000000}, 8,
       {0, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MapBuilder map = laps_of(*c.lap, kOneWay, 1);
    map.wraps();
    map.install();
    XYPair end{-999, -999};
    EXPECT_EQ(CHECK_WALLMAP_COLLISION(c.start, end, c.size, c.move, false, true), c.hit);
    EXPECT_EQ(end.x, c.end.x);
    EXPECT_EQ(end.y, c.end.y);
  }
}

TEST(WallMapTest, SlidingAlongAWallByFriction) {
  const struct {
    int32_t friction;
    int32_t hit;
    XYPair end;
  } cases[] = {
      {0, 0, {0, 10}},    // x dropped, the rest of y walked with no wall met
      {50, 0, {0, 5}},
      {100, 2, {0, 0}},   // stops at the first wall
      {250, 2, {0, 0}},
  };
  // A wall down the right side of column 0.
  MapBuilder map = map_with({{0, 0, '>'}, {0, 1, '>'}, {0, 2, '>'}});
  map.install();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.friction);
    XYPair end{-999, -999};
    EXPECT_EQ(SLIDING_WALLMAP_COLLISION({0, 0}, end, {20, 20}, {10, 10}, false, true, c.friction), c.hit);
    EXPECT_EQ(end.x, c.end.x);
    EXPECT_EQ(end.y, c.end.y);
  }
  // A corner hit keeps the larger component; on a tie y. The box then runs
  // free, so the last step met no wall: 0. Without sliding the corner's bits.
  map_with({{1, 1, '^'}}).install();
  XYPair end{};
  EXPECT_EQ(SLIDING_WALLMAP_COLLISION({5, 5}, end, {10, 10}, {30, 30}, false, true, 0), 0);
  EXPECT_EQ(end.x, 10);
  EXPECT_EQ(end.y, 35);
  EXPECT_EQ(SLIDING_WALLMAP_COLLISION({5, 5}, end, {10, 10}, {30, 30}, false, true, 100), (2 | 4) << 24);
  EXPECT_EQ(end.x, 10);
  EXPECT_EQ(end.y, 10);
  // Free movement reports nothing.
  EXPECT_EQ(SLIDING_WALLMAP_COLLISION({5, 5}, end, {10, 10}, {3, 3}, false, true, 0), 0);
}

}  // namespace
