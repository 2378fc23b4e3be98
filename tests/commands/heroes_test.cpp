/*
 * Checks the commands that move, place, turn and path the walking heroes, addressed by caterpillar
 * rank. The fixture installs a small open map with one NPC, and the tests then run commands and
 * read the walker, position and pathing state back, directly or through the matching get command.
 * Most commands refuse a bad rank with a report, but setheroz clamps it silently. Whether
 * followers count as moving on their own depends on the bit that suspends the caterpillar.
 */
#include "commands/commandtest.h"
#include "gamedata/gen.h"
#include "gamedata/walkabout.h"
#include "script/commandnames.h"
#include "state/currentmap.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "support/mapbuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace commandtest;

constexpr int32_t kWalkhero = 10, kSetheroframe = 25, kRankincaterpillar = 31, kHerox = 43, kHeroy = 44,
                  kSetherodirection = 53, kSetherospeed = 81, kSetheroposition = 87, kSetheroz = 96,
                  kHerodirection = 102, kHeroiswalking = 116, kPuthero = 135, kHeropixelx = 138, kHeropixely = 139,
                  kHeroframe = 191, kGetherospeed = 321, kGetheroz = 544, kPathherototile = 668,
                  kPathherotonpc = 669, kStopherowalking = 670, kHeropathingtarget = 705;
// Tested in gen[genSuspendBits]. While it is set, followers no longer trail the leader, so their
// own steps and pathing count.
constexpr int32_t kCaterpillarSuspended = 1 << 5;

// Ten rows of ten open tiles. At 20 pixels a tile the last tile starts at pixel 180, which is the
// highest position after cropping.
const std::vector<std::string> kOpen10(10, "..........");

class HeroCommandsTest : public CommandTest {
 protected:
  // The base set-up comes first so that its state is in place before the map is installed over it.
  // The map number is 2 so that a pathing record's on_map can't match by being left at zero.
  void SetUp() override {
    CommandTest::SetUp();
    MapBuilder(kOpen10).npc_def(NpcDefinition{}).npc(0, {5, 5}).install();
    GAMESTATE.map.current_map = 2;
    for (int32_t rank = 0; rank < kCaterpillarRanks; ++rank) state_game.herow[rank].speed = 4;
  }
  // The command's name as reported (from the game's command names, else "cmd" + id).
  static std::string rank_error(int32_t id, int32_t rank) {
    return COMMANDNAME(id) + ": invalid hero caterpillar party rank " + std::to_string(rank);
  }
};

// Each command runs with -1 and 4, the values just outside ranks 0 to 3. pathherotonpc is left to
// the pathing test, because its NPC reference is checked as well.
TEST_F(HeroCommandsTest, EveryRankCheckedCommandRefusesABadRank) {
  const struct {
    int32_t id;
    const char* name;
    std::vector<int32_t> extra;
  } cases[] = {
      {kWalkhero, "walkhero", {1, 1}},           {kSetheroframe, "setheroframe", {1}},
      {kHerox, "herox", {}},                     {kHeroy, "heroy", {}},
      {kSetherodirection, "setherodirection", {1}}, {kSetherospeed, "setherospeed", {5}},
      {kSetheroposition, "setheroposition", {1, 1}}, {kHerodirection, "herodirection", {}},
      {kHeroiswalking, "heroiswalking", {}},     {kPuthero, "puthero", {1, 1}},
      {kHeropixelx, "heropixelx", {}},           {kHeropixely, "heropixely", {}},
      {kHeroframe, "heroframe", {}},             {kGetherospeed, "getherospeed", {}},
      {kGetheroz, "getheroz", {}},               {kPathherototile, "pathherototile", {1, 1, 0}},
      {kStopherowalking, "stopherowalking", {}}, {kHeropathingtarget, "heropathingtarget", {}},
  };
  state_game.herow[0].xgo = 20;  // heroiswalking would answer 1
  for (const auto& c : cases) {
    for (int32_t rank : {-1, 4}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(rank));
      std::vector<int32_t> args{rank};
      args.insert(args.end(), c.extra.begin(), c.extra.end());
      EXPECT_EQ(run_command(c.id, args), 0);
      EXPECT_EQ(reports, (std::vector<Report>{{4, rank_error(c.id, rank)}}));
    }
  }
  // Had rank -1 been clamped to the leader, walkhero would have changed this to -20 and
  // stopherowalking to 0.
  EXPECT_EQ(state_game.herow[0].xgo, 20);
  EXPECT_EQ(GAMESTATE.hero_pathing[0].mode, 0);
}

// The go values are the pixels still to walk, with the sign reversed: right 2 tiles gives xgo =
// -40 and down 1 gives ygo = -20. A negative distance walks backwards, so left by -1 gives xgo =
// -20 while the hero still faces left.
TEST_F(HeroCommandsTest, WalkheroSetsOneComponentAndTheFacing) {
  const struct {
    const char* what;
    int32_t dir, distance;
    XYPair go;
    int32_t facing;
  } cases[] = {
      {"right 2", 1, 2, {-40, 7}, 1},   {"up 0 stops the vertical step", 0, 0, {3, 0}, 0},
      {"down 1", 2, 1, {3, -20}, 2},     {"left backwards", 3, -1, {-20, 7}, 3},
      {"direction 4 changes nothing", 4, 2, {3, 7}, 2}, {"direction -1 neither", -1, 2, {3, 7}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Nonzero values in both components show which one the command left alone. They are set again
    // for each row, since the previous one changed them.
    state_game.herow[1].xgo = 3;
    state_game.herow[1].ygo = 7;
    HERODIR(1) = 2;
    run_command(kWalkhero, {1, c.dir, c.distance});
    EXPECT_EQ((XYPair{state_game.herow[1].xgo, state_game.herow[1].ygo}), c.go);
    EXPECT_EQ(HERODIR(1), c.facing);
  }
}

// setheroposition takes tiles and puthero takes pixels, but both end inside the map. Cropped, tile
// (15, -3) becomes (9, 0), which is pixel (180, 0).
TEST_F(HeroCommandsTest, PlacingCropsOrWrapsAndFacingAndHeightsAreSilentlyFixed) {
  run_command(kSetheroposition, {0, 15, -3});
  EXPECT_EQ(HEROPOS(0), (XYPair{180, 0}));
  EXPECT_EQ(state_play.cats[4].x, 180);  // the leader's whole stretch of the trail
  run_command(kPuthero, {1, -5, 30});
  EXPECT_EQ(HEROPOS(1), (XYPair{0, 30}));
  run_command(kPuthero, {1, 500, 0});
  EXPECT_EQ(HEROPOS(1), (XYPair{180, 0}));
  EXPECT_EQ(run_command(kHerox, {1}), 9);
  EXPECT_EQ(run_command(kHeropixely, {1}), 0);

  // On a wrapping map the same tile is taken modulo 10 instead, so 15 gives 5 and -3 gives 7.
  MapBuilder(kOpen10).wraps().install();
  run_command(kSetheroposition, {2, 15, -3});
  EXPECT_EQ(run_command(kHerox, {2}), 5);
  EXPECT_EQ(run_command(kHeroy, {2}), 7);

  // The facing is the value modulo 4 with its sign dropped: 6 gives 2, and -1 gives 1, not the 3
  // that wrapping round would give.
  for (const auto& [given, facing] : std::vector<std::pair<int32_t, int32_t>>{{-1, 1}, {6, 2}, {-4, 0}}) {
    run_command(kSetherodirection, {0, given});
    EXPECT_EQ(run_command(kHerodirection, {0}), facing) << given;
  }
  // Rank 7 becomes 3 and rank -2 becomes 0, so the heights are read back from those ranks. The
  // height itself isn't limited and may be negative.
  run_command(kSetheroz, {7, 11});
  run_command(kSetheroz, {-2, -6});
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(run_command(kGetheroz, {3}), 11);
  EXPECT_EQ(run_command(kGetheroz, {0}), -6);
}

TEST_F(HeroCommandsTest, SpeedAndFrameAreClamped) {
  const struct {
    int32_t given, speed;
  } speeds[] = {{25, 20}, {-1, 0}, {7, 7}};
  for (const auto& s : speeds) {
    run_command(kSetherospeed, {2, s.given});
    EXPECT_EQ(run_command(kGetherospeed, {2}), s.speed) << s.given;
  }
  // The frame isn't stored by itself but follows from the step counter wtog. Frame 1 sets the
  // counter to WTOG_TICKS() and frame 0 sets it to 0; heroframe works back from there.
  run_command(kSetheroframe, {1, 5});
  EXPECT_EQ(state_game.herow[1].wtog, WTOG_TICKS());
  EXPECT_EQ(run_command(kHeroframe, {1}), 1);
  run_command(kSetheroframe, {1, -3});
  EXPECT_EQ(state_game.herow[1].wtog, 0);
  EXPECT_EQ(run_command(kHeroframe, {1}), 0);
}

// Rank 2 stands still at first, so the answer 1 comes from the leader's movement. With the
// caterpillar suspended only the hero's own state counts, and a remaining step on either axis is
// enough.
TEST_F(HeroCommandsTest, HeroiswalkingCountsTheLeaderUnlessTheCaterpillarIsSuspended) {
  state_game.herow[0].xgo = 20;
  EXPECT_EQ(run_command(kHeroiswalking, {2}), 1);
  gamedata_game.gen[genSuspendBits] |= kCaterpillarSuspended;
  EXPECT_EQ(run_command(kHeroiswalking, {2}), 0);
  state_game.herow[2].ygo = -4;
  EXPECT_EQ(run_command(kHeroiswalking, {2}), 1);
  state_game.herow[2].ygo = 0;
  // Both of rank 2's steps are 0 now, so active pathing alone must count as walking.
  run_command(kPathherototile, {2, 3, 3, 0});
  EXPECT_EQ(run_command(kHeroiswalking, {2}), 1);
}

// The rank is the number of occupied slots before the hero's. Hero 3 is in slots 1 and 3, and the
// answer 2 belongs to the later one: slots 0 and 1 come before it and the empty slot 2 isn't
// counted. Stopping at the first match would give 1.
TEST_F(HeroCommandsTest, RankincaterpillarCountsOccupiedActiveSlots) {
  GAMESTATE.party[0].id = 8;
  GAMESTATE.party[1].id = 3;
  GAMESTATE.party[3].id = 3;
  GAMESTATE.party[5].id = 6;
  EXPECT_EQ(run_command(kRankincaterpillar, {3}), 2);  // slot 3, after an empty slot 2
  EXPECT_EQ(run_command(kRankincaterpillar, {8}), 0);
  EXPECT_EQ(run_command(kRankincaterpillar, {6}), -1);  // in reserve
  EXPECT_TRUE(reports.empty());
}

TEST_F(HeroCommandsTest, PathingCommandsStartFreshAndStop) {
  // Leftovers of an earlier pathing, which a new command has to clear; otherwise the hero could
  // stop too early or be treated as moved by the player.
  GAMESTATE.hero_pathing[1].by_user = -1;
  GAMESTATE.hero_pathing[1].stop_when_npc_reached = -1;
  GAMESTATE.stillticks[1] = 9;
  run_command(kPathherototile, {1, 40, -2, 6});
  // Stays bound to rank 1's record, so the checks further down see each later command's changes.
  const HeroPathing& p = GAMESTATE.hero_pathing[1];
  EXPECT_EQ(p.mode, 2);
  EXPECT_EQ(p.dest, (XYPair{40, -2}));  // not cropped
  EXPECT_EQ(p.stop_after_stillticks, 6);
  EXPECT_EQ(p.stop_when_npc_reached, 0);
  EXPECT_EQ(p.by_user, 0);
  EXPECT_EQ(p.on_map, 2);
  EXPECT_EQ(GAMESTATE.stillticks[1], 0);
  EXPECT_EQ(run_command(kHeropathingtarget, {0}), 0);
  gamedata_game.gen[genSuspendBits] |= kCaterpillarSuspended;
  EXPECT_EQ(run_command(kHeropathingtarget, {1}), 0);  // a tile

  // Reference -1 names the NPC at index 0, hence dest_npc 0. heropathingtarget turns the index
  // back into the reference -1, so a plain 0 is free to mean no NPC target.
  run_command(kPathherotonpc, {1, -1, 5, 0});
  EXPECT_EQ(p.mode, 1);
  EXPECT_EQ(p.dest_npc, 0);
  EXPECT_EQ(p.stop_when_npc_reached, -1);
  EXPECT_EQ(run_command(kHeropathingtarget, {1}), -1);
  gamedata_game.gen[genSuspendBits] = 0;
  EXPECT_EQ(run_command(kHeropathingtarget, {1}), 0);  // followers only trail then

  // A bad reference leaves the pathing running; both checks report.
  run_command(kPathherotonpc, {6, -301, 0, 0});
  EXPECT_EQ(reports, (std::vector<Report>{{5, COMMANDNAME(kPathherotonpc) + ": invalid NPC reference -301"},
                                          {4, rank_error(kPathherotonpc, 6)}}));
  EXPECT_EQ(p.mode, 1);

  // Stopping drops whole tiles and keeps the rest of the current step, so the hero ends on a tile
  // boundary: 47 leaves 7, -47 leaves -7, and 40 leaves 0. The same command also ends the pathing.
  const struct {
    int32_t xgo, left;
  } walks[] = {{47, 7}, {-47, -7}, {40, 0}};
  for (const auto& w : walks) {
    state_game.herow[1].xgo = w.xgo;
    run_command(kStopherowalking, {1});
    EXPECT_EQ(state_game.herow[1].xgo, w.left) << w.xgo;
  }
  EXPECT_EQ(p.mode, 0);
}

}  // namespace
