#include "map/mapgeometry.h"

#include "gamedata/npcs.h"
#include "state/currentmap.h"
#include "state/herowalkers.h"
#include "support/mapbuilder.h"
#include "util/report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A blank map of w x h tiles, wrapping or cropped.
void blank_map(int32_t w, int32_t h, bool wraps) {
  MapBuilder(std::vector<std::string>(h, std::string(w, '.'))).wraps(wraps).install();
}

TEST(MapGeometryTest, WrapxyWrapsWhateverTheEdgeMode) {
  const struct {
    bool wraps;
    XYPair in, unit_out20;
  } cases[] = {
      {false, {-1, 0}, {199, 0}},   {false, {200, 0}, {0, 0}},    {true, {-1, -1}, {199, 99}},
      {true, {399, 100}, {199, 0}}, {true, {-201, 50}, {199, 50}}, {true, {10, 20}, {10, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.in.x) + "," + std::to_string(c.in.y) + (c.wraps ? " wrapping" : " crop"));
    blank_map(10, 5, c.wraps);
    XYPair p = c.in;
    WRAPXY(p, 20);
    EXPECT_EQ(p.x, c.unit_out20.x);
    EXPECT_EQ(p.y, c.unit_out20.y);
  }
  // Tiles: unit 1.
  int32_t x = -1, y = 5;
  WRAPXY(x, y, 1);
  EXPECT_EQ(x, 9);
  EXPECT_EQ(y, 0);
}

TEST(MapGeometryTest, WithoutAMapNothingIsWrappedOrCropped) {
  XYPair p{-7, 900}, go{20, 0};
  WRAPXY(p, 20);
  EXPECT_FALSE(CROPMOVEMENT(p, go));
  int32_t x = -7, y = 900;
  CROPPOSITION(x, y, 20);
  EXPECT_EQ(p.x, -7);
  EXPECT_EQ(p.y, 900);
  EXPECT_EQ(x, -7);
  EXPECT_EQ(go.x, 20);
}

TEST(MapGeometryTest, AheadMovesByDirectionAndIgnoresOthers) {
  blank_map(10, 10, true);
  const struct {
    int32_t dir;
    XYPair ahead;
    XYPair go;  // the step to walk toward it: positive is left or up
  } cases[] = {
      {0, {40, 15}, {0, 20}}, {1, {45, 20}, {-20, 0}}, {2, {40, 25}, {0, -20}},
      {3, {35, 20}, {20, 0}}, {4, {40, 20}, {0, 0}},   {-1, {40, 20}, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    XYPair p{40, 20};
    AHEADXY(p, c.dir, 5);
    EXPECT_EQ(p.x, c.ahead.x);
    EXPECT_EQ(p.y, c.ahead.y);
    XYPair go{7, 7};
    EXPECT_EQ(tile_step_go(c.dir, go.x, go.y), c.dir >= 0 && c.dir <= 3);
    EXPECT_EQ(go, c.go);
  }
  // Over the seam a wrapping map wraps; unit 1 counts tiles.
  XYPair t{0, 9};
  WRAPAHEADXY(t, 3, 1, 1);
  EXPECT_EQ(t.x, 9);
  WRAPAHEADXY(t, 2, 1, 1);
  EXPECT_EQ(t.y, 0);
  blank_map(10, 10, false);
  XYPair c{0, 0};
  WRAPAHEADXY(c, 3, 1, 1);
  EXPECT_EQ(c.x, -1);
}

TEST(MapGeometryTest, CropKeepsWalkersOnTheMap) {
  blank_map(10, 8, false);
  const struct {
    XYPair pos, go, pos_out, go_out;
    bool cropped;
  } cases[] = {
      {{-5, 30}, {20, 0}, {0, 30}, {0, 0}, true},
      {{40, 40}, {20, -20}, {40, 40}, {20, -20}, false},
      {{185, 145}, {-20, -20}, {180, 140}, {0, 0}, true},
      {{50, -1}, {20, 20}, {50, 0}, {20, 0}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.pos.x) + "," + std::to_string(c.pos.y));
    XYPair p = c.pos, go = c.go;
    EXPECT_EQ(CROPMOVEMENT(p, go), c.cropped);
    EXPECT_EQ(p.x, c.pos_out.x);
    EXPECT_EQ(p.y, c.pos_out.y);
    EXPECT_EQ(go.x, c.go_out.x);
    EXPECT_EQ(go.y, c.go_out.y);
  }
  int32_t x = 12, y = -3;
  CROPPOSITION(x, y, 1);
  EXPECT_EQ(x, 9);
  EXPECT_EQ(y, 0);

  // A wrapping map wraps instead and keeps the step.
  blank_map(10, 8, true);
  XYPair p{-5, 30}, go{20, 0};
  EXPECT_FALSE(CROPMOVEMENT(p, go));
  EXPECT_EQ(p.x, 195);
  EXPECT_EQ(go.x, 20);
}

TEST(MapGeometryTest, SmallHelpers) {
  EXPECT_EQ(WALKROTATE(0, -1, 1), 3);
  EXPECT_EQ(WALKROTATE(3, 1, 1), 0);
  EXPECT_EQ(WALKROTATE(1, 1, 6), 3);
  EXPECT_EQ(WALKROTATE(2, -1, 7), 3);
  EXPECT_FALSE(MOVDIVIS(0));
  EXPECT_TRUE(MOVDIVIS(20));
  EXPECT_TRUE(MOVDIVIS(-40));
  EXPECT_FALSE(MOVDIVIS(15));
  EXPECT_FALSE(MOVDIVIS(-22));
}

TEST(MapGeometryTest, ClosestWrappedPosPicksTheNearerCopy) {
  const struct {
    int32_t c, s, m, expected;
  } cases[] = {
      {390, 320, 400, -10},  // just left of the seam: the screen's left edge
      {100, 320, 400, 100},  // on screen
      {-30, 320, 400, -30},  // a little left of the screen stays there
      {360, 320, 400, -40},  // centre 30 before the start beats 50 past the end
      {350, 320, 400, -50},  // 40 before and 40 past: a tie goes left
      {-1200, 320, 400, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.c);
    EXPECT_EQ(CLOSESTWRAPPEDPOS(c.c, c.s, c.m), c.expected);
  }
}

TEST(MapGeometryTest, DirectionToGoesRoundAWrappingMapWhenShorter) {
  const struct {
    bool wraps;
    XYPair to;
    int32_t expected;
  } cases[] = {
      {false, {0, 0}, 7}, {false, {3, 3}, 7},  {false, {-1, 0}, 3}, {false, {1, 0}, 1},
      {false, {0, -2}, 0}, {false, {1, 4}, 2}, {true, {-6, 0}, 1},  {true, {-5, 0}, 3},
      {true, {6, 1}, 3},  {true, {0, 6}, 0},   {false, {-6, 0}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.to.x) + "," + std::to_string(c.to.y) + (c.wraps ? " wrapping" : ""));
    blank_map(10, 10, c.wraps);
    EXPECT_EQ(XYPAIR_DIRECTION_TO({0, 0}, c.to, 7), c.expected);
  }
}

TEST(MapGeometryTest, WraptouchMeasuresRoundTheMap) {
  const struct {
    int32_t wide;
    bool wraps;
    XYPair p, q;
    bool touch;
  } cases[] = {
      {20, true, {0, 0}, {390, 0}, true},  {20, true, {0, 0}, {360, 0}, false},
      {20, true, {0, 0}, {20, 20}, true},  {20, false, {0, 0}, {390, 0}, false},
      {20, false, {0, 0}, {20, 20}, true}, {20, false, {0, 0}, {21, 0}, false},
      // One tile wide: every x is within a tile (the remainder would be by zero).
      {1, true, {0, 0}, {0, 20}, true},    {1, true, {0, 0}, {0, 60}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.q.x) + "," + std::to_string(c.q.y) + " on " + std::to_string(c.wide) + " wide");
    blank_map(c.wide, 10, c.wraps);
    EXPECT_EQ(WRAPTOUCH(c.p, c.q, 20), c.touch);
  }
}

TEST(MapGeometryTest, WrapcollisionComparesDestinationTiles) {
  const struct {
    bool wraps;
    XYPair p1, go1, p2, go2;
    bool collide;
  } cases[] = {
      // Adjacent walkers stepping toward each other swap targets: no collision.
      {false, {40, 40}, {-20, 0}, {60, 40}, {20, 0}, false},
      // Both heading into tile (3, 2).
      {false, {40, 40}, {-20, 0}, {80, 40}, {20, 0}, true},
      // A step remainder beyond a tile counts as one tile.
      {false, {40, 40}, {-60, 0}, {60, 40}, {0, 0}, true},
      // Mid-step (x 50 heading left to 40): still tile 2.
      {false, {50, 40}, {10, 0}, {40, 40}, {0, 0}, true},
      // Across the seam of a 10-wide wrapping map: tile -1 is tile 9.
      {true, {0, 0}, {20, 0}, {180, 0}, {0, 0}, true},
      {false, {0, 0}, {20, 0}, {180, 0}, {0, 0}, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(i);
    blank_map(10, 10, c.wraps);
    EXPECT_EQ(WRAPCOLLISION(c.p1, c.go1, c.p2, c.go2), c.collide);
  }
}

TEST(MapGeometryTest, WrapzonecheckTestsTheTileBeingEntered) {
  MapBuilder(std::vector<std::string>(4, std::string(5, '.'))).zone(3, 4, 0, 1, 1).install();
  EXPECT_TRUE(WRAPZONECHECK(3, {60, 0}, {-20, 0}));
  EXPECT_FALSE(WRAPZONECHECK(3, {80, 0}, {20, 0}));
  // Heading off the left edge wraps to the last column even on a crop map.
  EXPECT_TRUE(WRAPZONECHECK(3, {0, 0}, {20, 0}));
}

TEST(MapGeometryTest, CancelWalkKeepsOnlyThePartTileLeft) {
  state_game.herow[1].xgo = 47;
  state_game.herow[1].ygo = -40;
  CANCEL_HERO_WALK(1);
  EXPECT_EQ(state_game.herow[1].xgo, 7);
  EXPECT_EQ(state_game.herow[1].ygo, 0);
  NpcInstance n;
  n.xgo = -33;
  n.ygo = 20;
  CANCEL_NPC_WALK(n);
  EXPECT_EQ(n.xgo, -13);
  EXPECT_EQ(n.ygo, 0);
}

}  // namespace
