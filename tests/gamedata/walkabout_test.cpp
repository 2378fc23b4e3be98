/*
 * Checks how many ticks a walking frame lasts and which of two frames a counter value gives. Each
 * test writes two entries of the global gen array, the game's own tick setting and the tick
 * length, before calling the timing functions; a setting of zero lets the tick length decide.
 */
#include "gamedata/walkabout.h"

#include "gamedata/gen.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class WalkaboutTimingTest : public testing::Test {};

TEST_F(WalkaboutTimingTest, TicksFollowTheTickLengthRoundedHalvesToEven) {
  struct Case {
    int32_t tick_ms, ticks;
  };
  // 110/44 = 2.5 -> 2, 110/20 = 5.5 -> 6, 110/220 = 0.5 -> 0 -> 1; 0 ms is 55 ms.
  for (const Case& c : std::vector<Case>{
           {55, 2}, {44, 2}, {20, 6}, {16, 7}, {220, 1}, {1000, 1}, {0, 2}}) {
    SCOPED_TRACE(c.tick_ms);
    gamedata_game.gen[genWalkaboutFrameTicks] = 0;
    gamedata_game.gen[genTickMilliseconds] = c.tick_ms;
    EXPECT_EQ(WTOG_TICKS(), c.ticks);
    EXPECT_EQ(MAX_WTOG(), 2 * c.ticks - 1);
  }
}

TEST_F(WalkaboutTimingTest, CounterGivesFramesZeroThenOne) {
  gamedata_game.gen[genWalkaboutFrameTicks] = 0;
  gamedata_game.gen[genTickMilliseconds] = 55;
  EXPECT_EQ(MAX_WTOG(), 3);
  std::vector<int32_t> frames;
  for (int32_t w = 0; w <= 3; w++) frames.push_back(WTOG_TO_FRAME(w));
  EXPECT_EQ(frames, (std::vector<int32_t>{0, 0, 1, 1}));
  // A counter beyond the maximum of 3 stays on frame 1.
  EXPECT_EQ(WTOG_TO_FRAME(50), 1);

  // The game's own setting overrides the tick length.
  gamedata_game.gen[genWalkaboutFrameTicks] = 5;
  gamedata_game.gen[genTickMilliseconds] = 16;
  // 2 * 5 - 1 = 9; the 16 ms tick length alone would give 7 ticks and so 13.
  EXPECT_EQ(MAX_WTOG(), 9);
  EXPECT_EQ(WTOG_TO_FRAME(4), 0);
  EXPECT_EQ(WTOG_TO_FRAME(5), 1);
  EXPECT_EQ(WTOG_TO_FRAME(9), 1);
}

}  // namespace
