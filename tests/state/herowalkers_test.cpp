/*
 * Checks the trail of points that the walking heroes follow, where a hero's rank times the spacing
 * gives its index in state_play.cats. The spacing is a fixed 5, or depends on the leader's speed
 * when preference bit 41 is set. Tests number the points so that each is recognisable, then shift,
 * collapse, place or respace the trail and look at which points moved and which of their fields
 * were kept.
 */
#include "state/herowalkers.h"

#include "gamedata/gen.h"
#include "state/gamestate.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Trail point i at (i * 10, i) facing i % 4, with height 100 + i.
void number_the_trail() {
  for (int32_t i = 0; i < kTrailPoints; ++i) state_play.cats[i] = {i * 10, i, 100 + i, i % 4};
}

TEST(CaterpillarTest, SpacingByLeaderSpeedAndPreferenceBit41) {
  const struct {
    bool keep_length;
    int32_t speed;
    int32_t rank1, rank3;
  } cases[] = {
      {false, 10, 5, 15}, {false, 1, 5, 15},  {true, 4, 5, 15},  {true, 10, 2, 6},
      {true, 3, 7, 21},   {true, 0, 20, 60},  {true, -5, 20, 60}, {true, 1, 20, 60},
      {true, 20, 1, 3},   {true, 99, 1, 3},   {true, 6, 4, 12},
  };
  // With bit 41 the expected spacing is 20 / speed rounded up: speed 3 gives 7 and speed 6 gives
  // 4. Speeds below 1 count as 1, and speeds above 20 still leave a spacing of 1, so ranks never
  // share a point.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.speed) + (c.keep_length ? " with bit 41" : ""));
    SETPREFBIT(41, c.keep_length);
    state_game.herow[0].speed = c.speed;
    EXPECT_EQ(CATINDEX(0), 0);
    EXPECT_EQ(CATINDEX(1), c.rank1);
    EXPECT_EQ(CATINDEX(3), c.rank3);
  }
}

TEST(CaterpillarTest, AccessorsReadAndWriteTheRanksTrailPoint) {
  state_game.herow[0].speed = 4;
  number_the_trail();
  // Speed 4 puts rank 2 at point 10, whose numbered x is 100.
  EXPECT_EQ(HEROX(2), 100);
  // The accessors return references into the trail, so assigning to one changes the point itself.
  HEROY(2) = -1;
  HERODIR(1) = 3;
  SET_HEROPOS(0, {39, 41});
  EXPECT_EQ(state_play.cats[10].y, -1);
  EXPECT_EQ(state_play.cats[5].dir, 3);
  // Tiles are 20 pixels wide, so pixel 39 is in tile 1 and pixel 41 in tile 2.
  EXPECT_EQ(HEROTX(0), 1);
  EXPECT_EQ(HEROTY(0), 2);
  EXPECT_EQ(HEROTX(2), 5);
  EXPECT_EQ(HEROTY(2), 0);  // pixel -1 is tile 0
  EXPECT_EQ(HEROTPOS(0).x, 1);
  // A rank outside the trail reports and leaves it alone.
  LogWatch log;
  state_game.herow[0].speed = 1;
  SETPREFBIT(41, true);
  HEROX(4) = 12345;
  EXPECT_TRUE(log.has("cats() index out of bounds: 80 (rank 4)"));
  // The write to rank 4 must still have somewhere to go, but no trail point may receive it.
  for (const TrailPoint& p : state_play.cats) EXPECT_NE(p.x, 12345);
}

TEST(CaterpillarTest, ShiftKeepsHeightsAndCollapseZeroesThem) {
  number_the_trail();
  UPDATECATERPILLARHISTORY();
  EXPECT_EQ(state_play.cats[0], (TrailPoint{0, 0, 100, 0}));
  // Point 1 takes position and facing from point 0 but keeps its own height of 101. Point 60
  // likewise takes 590, 59 and facing 3 from point 59 and keeps 160.
  EXPECT_EQ(state_play.cats[1], (TrailPoint{0, 0, 101, 0}));
  EXPECT_EQ(state_play.cats[60], (TrailPoint{590, 59, 160, 3}));

  number_the_trail();
  state_play.cats[0] = {40, 60, 7, 2};
  RESETCATERPILLAR();
  EXPECT_EQ(state_play.cats[0], (TrailPoint{40, 60, 7, 2}));
  for (int32_t i = 1; i < kTrailPoints; ++i) EXPECT_EQ(state_play.cats[i], (TrailPoint{40, 60, 0, 2})) << i;
}

TEST(CaterpillarTest, PlacingOneRankSetsItsStretchOfTheTrail) {
  number_the_trail();
  state_game.herow[0].speed = 4;
  RESETCATERPILLAR_FOR_ONE_HERO(1, 200, 300);
  // At spacing 5, rank 1's stretch is points 5 to 9. They get the new position but keep height and
  // facing, and the neighbours 4 and 10 stay put.
  for (int32_t i = 5; i < 10; ++i) EXPECT_EQ(state_play.cats[i], (TrailPoint{200, 300, 100 + i, i % 4})) << i;
  EXPECT_EQ(state_play.cats[4].x, 40);
  EXPECT_EQ(state_play.cats[10].x, 100);
  // Spacing 20 (bit 41, speed 1): rank 3's stretch is capped at point 60.
  SETPREFBIT(41, true);
  state_game.herow[0].speed = 1;
  RESETCATERPILLAR_FOR_ONE_HERO(3, 1, 2);
  EXPECT_EQ(state_play.cats[60].x, 1);
  EXPECT_EQ(state_play.cats[59].x, 590);
}

TEST(CaterpillarTest, SpeedChangeWithoutBit41KeepsRankPointsAndSmoothsBetween) {
  number_the_trail();
  // An x of 100 at point 5 and 0 at point 0 makes the smoothing step a round 20.
  state_play.cats[5] = {100, 0, 0, 1};
  state_game.herow[0].speed = 4;
  CHANGE_HERO_SPEED(0, 10);
  EXPECT_EQ(state_game.herow[0].speed, 10);
  EXPECT_EQ(state_play.cats[5], (TrailPoint{100, 0, 0, 1}));
  EXPECT_EQ(state_play.cats[10].x, 100);
  // Points 1-4 run from point 0 to point 5 in equal steps of 20, facing point 0's way.
  for (int32_t j = 1; j < 5; ++j) EXPECT_EQ(state_play.cats[j], (TrailPoint{20 * j, 0, 100 + j, 0})) << j;
  // A follower's speed moves nothing.
  number_the_trail();
  CHANGE_HERO_SPEED(2, 7);
  EXPECT_EQ(state_game.herow[2].speed, 7);
  EXPECT_EQ(state_play.cats[3].x, 30);
}

TEST(CaterpillarTest, SpeedChangeWithBit41MovesRankPointsToTheNewSpacing) {
  SETPREFBIT(41, true);
  state_game.herow[0].speed = 4;
  number_the_trail();
  // The four rank points get values unlike the numbered ones, so they can be recognised at their
  // new indexes.
  for (int32_t r = 0; r < 4; ++r) state_play.cats[r * 5] = {r * 1000, r * 100, r, r};
  CHANGE_HERO_SPEED(0, 10);  // spacing 5 -> 2
  for (int32_t r = 0; r < 4; ++r) {
    EXPECT_EQ(state_play.cats[r * 2].x, r * 1000) << r;
    EXPECT_EQ(state_play.cats[r * 2].dir, r) << r;
  }
  // Between rank points: halfway, rounding halves to even.
  EXPECT_EQ(state_play.cats[1].x, 500);
  EXPECT_EQ(state_play.cats[1].y, 50);
  // Point 3 lies between rank 1 at point 2 and rank 2 at point 4; its facing is copied from the
  // point nearer the leader, not averaged.
  EXPECT_EQ(state_play.cats[3].dir, 1);
  // Past rank 3 the trail is smoothed toward the even points it holds.
  EXPECT_EQ(state_play.cats[7].x, (state_play.cats[6].x + state_play.cats[8].x) / 2);

  // Back from speed 10 to 4: the points at 0, 2, 4, 6 go to 0, 5, 10, 15.
  CHANGE_HERO_SPEED(0, 4);
  for (int32_t r = 0; r < 4; ++r) EXPECT_EQ(state_play.cats[r * 5].x, r * 1000) << r;
  // Rank 1 is back at point 5 with x 1000, so one step from point 0 is 1000 / 5 = 200.
  EXPECT_EQ(state_play.cats[1].x, 200);
}

TEST(CaterpillarTest, InterpolationReportsAnOldSpeedOutsideTheTrail) {
  SETPREFBIT(41, true);
  state_game.herow[0].speed = 4;
  number_the_trail();
  LogWatch log;
  // The argument is multiplied by the rank to find the old points, so rank 2 would read index 2 *
  // -3 = -6.
  INTERPOLATECAT(-3);
  EXPECT_TRUE(log.has("interpolatecat: cats() array access out of bounds (-6)")) << log.text();
  // The leader's point is still copied; the skipped ranks' copies are zero.
  EXPECT_EQ(state_play.cats[0].x, 0);
  // Rank 1's old index, -3, was skipped too, and its zeroed copy is written to its new place at
  // point 5.
  EXPECT_EQ(state_play.cats[5], (TrailPoint{}));
}

TEST(CaterpillarTest, SizeAndSuspension) {
  // All four party slots are filled, so the size of 1 below comes from preference bit 1 being off.
  for (int32_t s = 0; s < 4; ++s) GAMESTATE.party[s].id = s;
  EXPECT_EQ(CATERPILLAR_SIZE(), 1);
  SETPREFBIT(1, true);
  EXPECT_EQ(CATERPILLAR_SIZE(), 4);
  EXPECT_FALSE(CATERPILLAR_IS_SUSPENDED());
  gamedata_game.gen[genSuspendBits] = 1 << 5;
  EXPECT_TRUE(CATERPILLAR_IS_SUSPENDED());
}

}  // namespace
