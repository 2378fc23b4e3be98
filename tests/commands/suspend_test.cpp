/*
 * Runs the script commands that set, clear and read the bits of gen[genSuspendBits]. A table ties
 * command ids to their bit, and one loop takes every setter and clearer pair through the same
 * steps. Two more tests cover work done beyond the bit: resuming the caterpillar respaces its
 * trail, and resuming random enemies draws a new countdown.
 */
#include "commands/commandtest.h"
#include "gamedata/gen.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "util/util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace commandtest;

using SuspendCommandsTest = CommandTest;

// (bit, setters, clearers, reader) of each suspend bit.
struct BitCommands {
  int32_t bit;
  std::vector<int32_t> set, clear;
  int32_t read;
};
const BitCommands kBits[] = {
    {0, {5}, {7}, 632},          {1, {6}, {8}, 631},           {2, {47}, {48}, 633},
    {3, {49}, {51}, 634},        {4, {50}, {95}, 635},         {5, {57, 118}, {58, 119}, 636},
    {6, {62, 168}, {63, 169}, 638}, {7, {84}, {85}, 639},      {8, {27}, {65}, 640},
    {9, {256}, {257}, 641},      {10, {551}, {552}, 637},      {11, {415}, {416}, 642},
    {12, {685}, {686}, 687},
};

// Every spelling sets or clears its own bit and no other; the readers answer 1
// or 0.
TEST_F(SuspendCommandsTest, EachCommandActsOnItsBitOnly) {
  for (const BitCommands& b : kBits) {
    for (int32_t setter : b.set) {
      for (int32_t clearer : b.clear) {
        SCOPED_TRACE("bit " + std::to_string(b.bit) + ": " + std::to_string(setter) + " then " +
                     std::to_string(clearer));
        gamedata_game.gen[genSuspendBits] = 0x10000;  // a bit no command touches
        EXPECT_EQ(run_command(b.read, {}), 0);
        EXPECT_EQ(run_command(setter, {}), 0);
        // The shift binds tighter than the or: for bit 5 this is 0x10000 | 0x20, so the unrelated
        // bit must survive beside the new one.
        EXPECT_EQ(gamedata_game.gen[genSuspendBits], 0x10000 | 1 << b.bit);
        EXPECT_EQ(run_command(b.read, {}), 1);
        // Setting twice must change nothing, which rules out toggling or adding.
        run_command(setter, {});
        EXPECT_EQ(gamedata_game.gen[genSuspendBits], 0x10000 | 1 << b.bit);
        EXPECT_EQ(run_command(clearer, {}), 0);
        EXPECT_EQ(gamedata_game.gen[genSuspendBits], 0x10000);
        EXPECT_EQ(run_command(b.read, {}), 0);
        // A reader that only tested for nonzero would answer 1 here.
        gamedata_game.gen[genSuspendBits] = ~(1 << b.bit);  // every other bit set
        EXPECT_EQ(run_command(b.read, {}), 0);
        EXPECT_TRUE(reports.empty());
      }
    }
  }
}

TEST_F(SuspendCommandsTest, ResumingTheCaterpillarRespacesTheTrail) {
  state_game.herow[0].speed = 4;  // points 5 apart
  for (TrailPoint& p : state_play.cats) p.x = 999;
  // The 100 pixels from cats[0] to cats[5] split into five steps of 20.
  state_play.cats[0].x = 100;
  state_play.cats[5].x = 0;
  run_command(118, {});
  EXPECT_EQ(state_play.cats[2].x, 999);  // suspending moves nothing
  run_command(58, {});
  EXPECT_EQ((std::vector<int32_t>{state_play.cats[1].x, state_play.cats[2].x, state_play.cats[3].x, state_play.cats[4].x}),
            (std::vector<int32_t>{80, 60, 40, 20}));
}

TEST_F(SuspendCommandsTest, ResumingRandomEnemiesDrawsANewCountdown) {
  GAMESTATE.random_battle_countdown = 5;
  RESEED_PRNG(11);
  run_command(169, {});  // not suspended before: still draws
  const int32_t first = GAMESTATE.random_battle_countdown;
  RESEED_PRNG(11);
  // The same seed repeats the same draw, so the command's result can be matched against its
  // formula.
  const int32_t expected = RANGE(100, 60);
  EXPECT_EQ(first, expected);
  EXPECT_GE(first, 40);
  EXPECT_LT(first, 160);
  run_command(62, {});
  EXPECT_EQ(GAMESTATE.random_battle_countdown, first);  // suspending draws nothing
}

}  // namespace
