#include "map/wallmap.h"

#include "state/currentmap.h"
#include "state/vehiclestate.h"
#include "support/mapbuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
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
    state_play.vstate.definition.blocked_on = 1;  // VEHPASS rule: bit A set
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

// Truncating tile numbers give tile 0 the pixels -19 to 19, so a box whose
// leading edge passes 0 moving right or down meets the same column (row)
// at two crossings in a row: a lap of the map takes one crossing more.
TEST(WallMapTest, MovesAroundAWrappingMapMeetTheTileAtZeroTwice) {
  const struct {
    const char* name;
    std::vector<std::string> art;
    XYPair start, size, move;
    int32_t hit;
    XYPair end;
    bool sizeless = false;  // no tile layers: the map's size is 0 and positions don't wrap
  } cases[] = {
      {"right from left of 0 to the last column's wall", {"...>", "...>", "...>"}, {-25, 0}, {10, 10}, {100, 0}, 2,
       {70, 0}},
      {"down from above 0 to the last row's wall", {"...", "...", "...", "vvv"}, {0, -25}, {10, 10}, {0, 100}, 4,
       {0, 70}},
      {"right from 0, a lap without the second visit", {"...>", "...>", "...>"}, {0, 0}, {10, 10}, {100, 0}, 2,
       {70, 0}},
      {"right from left of 0, short of the wall", {"...>", "...>", "...>"}, {-25, 0}, {10, 10}, {94, 0}, 0,
       {69, 0}},
      // Wider and taller than the map: row 1 twice, then row 0's up wall.
      {"a box larger than the map, down from above 0", {"^", "."}, {68, -61}, {82, 61}, {1, 384}, 4, {68, -21}},
      {"no tile layers, a wall past the first column", {"....<....."}, {0, 0}, {10, 10}, {200, 0}, 2, {70, 0}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MapBuilder map(c.art);
    map.wraps();
    map.install();
    if (c.sizeless) state_game.mapsize = {0, 0};
    XYPair end{-999, -999};
    EXPECT_EQ(CHECK_WALLMAP_COLLISION(c.start, end, c.size, c.move, false, true), c.hit);
    EXPECT_EQ(end.x, c.end.x);
    EXPECT_EQ(end.y, c.end.y);
    end = {-999, -999};
    EXPECT_EQ(SLIDING_WALLMAP_COLLISION(c.start, end, c.size, c.move, false, true, 100), c.hit);
    EXPECT_EQ(end.x, c.end.x);
    EXPECT_EQ(end.y, c.end.y);
  }
}

// ---- The box trace step by step --------------------------------------------------------
// Each crossing of a tile edge in turn, every tile the box's edge covers,
// no bounds on the scans and no early ends. Positions in 64 bits, as the
// trace keeps them; the ends are 32-bit as the caller gets them.

struct Traced {
  int32_t hit;
  XYPair end;
};

// Floor division's multiple of 20.
int64_t tile_floor(int64_t v) {
  int64_t q = v / 20;
  if (v % 20 < 0) --q;
  return q * 20;
}

XYPair end_at(int64_t x, int64_t y) { return {static_cast<int32_t>(x), static_cast<int32_t>(y)}; }

// Runs away only from a bad case: a cap on crossings keeps the test from hanging.
constexpr int64_t kMaxPlainCrossings = 400000;

Traced plain_trace(XYPair s, XYPair z, XYPair m, bool vehicle, bool edge_walls, bool& ran_away) {
  const int64_t sx = s.x, sy = s.y, zx = z.x, zy = z.y, mx = m.x, my = m.y;
  int64_t nx = mx > 0 ? tile_floor(sx + zx + 19) - zx : tile_floor(sx);
  int64_t ny = my > 0 ? tile_floor(sy + zy + 19) - zy : tile_floor(sy);
  auto blocks = [&](int64_t x, int64_t y, int32_t d) {
    return CHECK_WALL_EDGES(static_cast<int32_t>(x), static_cast<int32_t>(y), d, vehicle, edge_walls, false);
  };
  for (int64_t crossings = 0;; ++crossings) {
    if (crossings > kMaxPlainCrossings) {
      ran_away = true;
      return {-1, {}};
    }
    const int64_t dx = nx - sx, dy = ny - sy;
    if (std::llabs(dx) >= std::llabs(mx) && std::llabs(dy) >= std::llabs(my)) return {0, end_at(sx + mx, sy + my)};
    const double fx = mx != 0 ? static_cast<double>(dx) / static_cast<double>(mx) : 999.0;
    const double fy = my != 0 ? static_cast<double>(dy) / static_cast<double>(my) : 999.0;
    int64_t rx, ry;
    if (fx < fy) {
      rx = sx + dx;
      ry = sy + std::llrint(static_cast<double>(my) / static_cast<double>(mx) * static_cast<double>(dx));
    } else {
      ry = sy + dy;
      rx = sx + std::llrint(static_cast<double>(mx) / static_cast<double>(my) * static_cast<double>(dy));
    }
    const int64_t tlx = rx / 20, tly = ry / 20, brx = (rx + zx - 1) / 20, bry = (ry + zy - 1) / 20;
    int32_t h = 0;
    if (rx == nx && mx != 0) {
      const int32_t e = mx > 0 ? 1 : 3;
      const int64_t c = mx > 0 ? brx + 1 : tlx - 1;
      nx += mx > 0 ? 20 : -20;
      for (int64_t y = tly; y <= bry; ++y) {
        if (blocks(c, y, e ^ 2)) h |= 1 << e;
        if (y < bry && blocks(c, y, 2)) h |= 1 << e;
      }
    }
    if (ry == ny && my != 0) {
      const int32_t e = my > 0 ? 2 : 0;
      const int64_t w = my > 0 ? bry + 1 : tly - 1;
      ny += my > 0 ? 20 : -20;
      for (int64_t x = tlx; x <= brx; ++x) {
        if (blocks(x, w, e ^ 2)) h |= 1 << e;
        if (x < brx && blocks(x, w, 1)) h |= 1 << e;
      }
    }
    if (h != 0) return {h, end_at(rx, ry)};
    if (mx != 0 && my != 0 && (rx - nx) % 20 == 0 && (ry - ny) % 20 == 0) {
      const int64_t cx = mx < 0 ? tlx - 1 : brx + 1;
      const int64_t cy = my < 0 ? tly - 1 : bry + 1;
      const int32_t xd = mx < 0 ? 1 : 3;
      const int32_t yd = my < 0 ? 2 : 0;
      if (blocks(cx, cy, yd) || blocks(cx, cy, xd)) return {((1 << (xd ^ 2)) | (1 << (yd ^ 2))) << 24, end_at(rx, ry)};
    }
  }
}

Traced plain_slide(XYPair s, XYPair z, XYPair m, bool vehicle, bool edge_walls, int32_t friction, bool& ran_away) {
  for (;;) {
    const Traced t = plain_trace(s, z, m, vehicle, edge_walls, ran_away);
    if (ran_away || t.hit == 0 || friction > 99) return t;
    m = {m.x - (t.end.x - s.x), m.y - (t.end.y - s.y)};
    if ((t.hit & 15) == 0) {
      if (std::abs(m.x) <= std::abs(m.y)) m.x = 0;
      else m.y = 0;
    } else {
      if (t.hit & (2 | 8)) m.x = 0;
      if (t.hit & (1 | 4)) m.y = 0;
    }
    s = t.end;
    m.x = static_cast<int32_t>(int64_t{m.x} * (100 - int64_t{friction}) / 100);
    m.y = static_cast<int32_t>(int64_t{m.y} * (100 - int64_t{friction}) / 100);
    if (m.x == 0 && m.y == 0) return t;
  }
}

// Random wall maps of 1 to 7 by 1 to 6 tiles, wrapping or not, with vehicle
// bits and zone 10000; boxes of every size from negative to several tiles,
// from near the map, on tile edges and near the ends of the 32-bit range;
// moves of zero, along one axis, diagonal through corners and long enough
// for many laps (the longest only where a walled edge ends them).
TEST(WallMapTest, BoxTracesGiveWhatTheirStepsGiveOnRandomMaps) {
  std::mt19937 rng(141);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  auto chance = [&](int32_t percent) { return pick(1, 100) <= percent; };
  WallLegend legend;
  for (int32_t bits = 0; bits < 16; ++bits) legend[static_cast<char>('g' + bits)] = static_cast<uint8_t>(16 | bits);
  const char* const hex = "0123456789abcdef";
  state_play.vstate.definition.blocked_on = 1;  // vehicle bit A blocks
  int64_t cases = 0, differences = 0;
  for (int32_t round = 0; round < 300 && differences < 5; ++round) {
    const int32_t w = chance(15) ? 1 : pick(1, 7), h = chance(15) ? 1 : pick(1, 6);
    std::vector<std::string> art(h, std::string(w, '.'));
    const int32_t density = pick(5, 40);
    for (std::string& row : art)
      for (char& tile : row) {
        int32_t bits = 0;
        for (int32_t b = 0; b < 4; ++b)
          if (chance(density)) bits |= 1 << b;
        tile = chance(10) ? static_cast<char>('g' + bits) : hex[bits];
      }
    MapBuilder map(art, legend);
    const bool wraps = chance(50);
    map.wraps(wraps);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        if (chance(10)) map.zone(kIgnoreWallsZone, x, y, 1, 1);
    map.install();
    const XYPair pixels{w * 20, h * 20};
    for (int32_t k = 0; k < 200 && differences < 5; ++k) {
      auto size = [&](int32_t across) {
        switch (pick(0, 9)) {
          case 0: return pick(-25, 0);
          case 1: return 20 * pick(1, 3) + pick(-1, 1);
          case 2: case 3: return pick(across, across + 100);  // about as wide as the map, or wider
          default: return pick(1, 45);
        }
      };
      auto place = [&](int32_t across, int32_t z) {
        switch (pick(0, 9)) {
          case 0: return chance(50) ? INT32_MAX - pick(0, 120) : INT32_MIN + pick(0, 120);
          case 1: case 2: return 20 * pick(-3, 6) + (chance(50) ? 0 : -z);  // an edge on a tile edge
          case 3: return pick(-3 * across, 4 * across) + (chance(50) ? 0 : pick(-1000000, 1000000) * 20);
          default: return pick(-2 * across - 40, 3 * across + 40);
        }
      };
      const XYPair z{size(pixels.x), size(pixels.y)};
      const XYPair s{place(pixels.x, z.x), place(pixels.y, z.y)};
      const bool edge_walls = chance(70);
      const bool long_moves_end = !wraps && edge_walls && z.x > 0 && z.y > 0;
      auto component = [&]() {
        switch (pick(0, 19)) {
          case 0: case 1: case 2: return 0;
          case 3: return pick(-20000, 20000);
          case 4: return long_moves_end ? (chance(50) ? INT32_MAX : INT32_MIN) : pick(-3000, 3000);
          case 5: case 6: case 7: case 8: return pick(-400, 400);
          default: return pick(-70, 70);
        }
      };
      XYPair m{component(), component()};
      if (chance(15)) m.y = (chance(50) ? 1 : -1) * m.x;  // through tile corners
      const bool vehicle = chance(15);
      const int32_t friction = chance(20) ? 100 : chance(10) ? pick(-50, 200) : pick(0, 99);
      bool ran_away = false;
      const Traced want = plain_trace(s, z, m, vehicle, edge_walls, ran_away);
      const Traced want_slide = plain_slide(s, z, m, vehicle, edge_walls, friction, ran_away);
      ASSERT_FALSE(ran_away) << "round " << round << " case " << k;
      ++cases;
      XYPair got{}, got_slide{};
      const int32_t hit = CHECK_WALLMAP_COLLISION(s, got, z, m, vehicle, edge_walls);
      const int32_t hit_slide = SLIDING_WALLMAP_COLLISION(s, got_slide, z, m, vehicle, edge_walls, friction);
      if (hit != want.hit || got.x != want.end.x || got.y != want.end.y || hit_slide != want_slide.hit ||
          got_slide.x != want_slide.end.x || got_slide.y != want_slide.end.y) {
        ++differences;
        std::string rows;
        for (const std::string& row : art) rows += " " + row;
        ADD_FAILURE() << "seed 141, round " << round << " case " << k << ": map" << rows << (wraps ? " wrapping" : "")
                      << ", box " << z.x << "x" << z.y << " at (" << s.x << ", " << s.y << ") by (" << m.x << ", "
                      << m.y << ")" << (vehicle ? " vehicle" : "") << (edge_walls ? " edge walls" : "")
                      << " friction " << friction << ": trace " << hit << " (" << got.x << ", " << got.y
                      << "), steps " << want.hit << " (" << want.end.x << ", " << want.end.y << "); slide "
                      << hit_slide << " (" << got_slide.x << ", " << got_slide.y << "), steps " << want_slide.hit
                      << " (" << want_slide.end.x << ", " << want_slide.end.y << ")";
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << cases << " cases";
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
