#include "map/npcmove.h"

#include "../gamedata/gamedatatest.h"
#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "gamedata/npcs.h"
#include "gamedata/walkabout.h"
#include "map/mapentry.h"
#include "map/npcobstruction.h"
#include "map/textbox.h"
#include "map/walkers.h"
#include "slices/slices.h"
#include "state/controls.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamehooks.h"
#include "state/herowalkers.h"
#include "state/mapstate.h"
#include "state/npcinstances.h"
#include "state/vehiclestate.h"
#include "support/gamedatalumps.h"
#include "support/mapbuilder.h"
#include "support/testutil.h"
#include "util/array.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

constexpr int32_t kUp = 0, kRight = 1, kDown = 2, kLeft = 3;
constexpr int32_t kNoStep = -1;

NpcDefinition mover(int32_t movetype, int32_t speed = 4) {
  NpcDefinition d;
  d.movetype = movetype;
  d.speed = speed;
  return d;
}

// The direction of the step the instance has set up, kNoStep without one.
int32_t step_dir(const NpcInstance& n) {
  if (n.xgo == 0 && n.ygo == 0) return kNoStep;
  if (n.ygo == 20 && n.xgo == 0) return kUp;
  if (n.ygo == -20 && n.xgo == 0) return kDown;
  if (n.xgo == 20 && n.ygo == 0) return kLeft;
  if (n.xgo == -20 && n.ygo == 0) return kRight;
  ADD_FAILURE() << "not a one-tile step: " << n.xgo << ", " << n.ygo;
  return -2;
}

class NpcMoveTest : public testing::Test {
 protected:
  void SetUp() override {
    init_slices();  // text boxes are built of slices
    RESEED_PRNG(4471);
  }
  void TearDown() override {
    CLEANUP_TEXT_BOX();
    CLEANNPCL(state_play.npc);
  }

  // def as slot 0's on tile, facing dir, on the map drawn by art; the leader on leader.
  static void place(const std::vector<std::string>& art, const NpcDefinition& def, XYPair tile, int32_t dir,
                    XYPair leader) {
    CLEANNPCL(state_play.npc);
    MapBuilder(art).npc_def(def).npc(0, tile, dir).install();
    INIT_WALKERS(leader.x * 20, leader.y * 20, kDown);
  }
  static void pick() { PICK_NPC_ACTION(state_play.npc[0], state_game.npool[0][0]); }
  static void tick(int32_t n = 1) {
    for (int32_t i = 0; i < n; ++i) UPDATE_NPCS();
  }

};

const std::vector<std::string> kRoom(7, ".......");
// A corridor along row 1 of a 7x3 map, closed at both ends.
const std::vector<std::string> kCorridor{"vvvvvvv", "<.....>", "^^^^^^^"};

TEST_F(NpcMoveTest, EachTypePicksItsStep) {
  // One decision from idle, for the types whose rule draws nothing.
  const struct {
    const char* where;
    int32_t type;
    const std::vector<std::string>* art;
    XYPair tile;
    int32_t dir;
    XYPair leader;
    int32_t step;
  } cases[] = {
      // Open room, the leader two right and one up of (3, 3).
      {"room", 0, &kRoom, {3, 3}, kUp, {5, 2}, kNoStep},
      {"room", 2, &kRoom, {3, 3}, kUp, {5, 2}, kUp},
      {"room", 3, &kRoom, {3, 3}, kLeft, {5, 2}, kLeft},
      {"room", 4, &kRoom, {3, 3}, kDown, {5, 2}, kDown},
      {"room", 5, &kRoom, {3, 3}, kRight, {5, 2}, kRight},
      {"room", 8, &kRoom, {3, 3}, kUp, {5, 2}, kNoStep},
      {"room", 9, &kRoom, {3, 3}, kDown, {5, 2}, kUp},     // the shorter axis first
      {"room", 10, &kRoom, {3, 3}, kDown, {5, 2}, kLeft},  // the longer axis, away
      {"room", 9, &kRoom, {3, 3}, kDown, {5, 1}, kRight},  // equal: x
      {"room", 10, &kRoom, {3, 3}, kDown, {5, 1}, kLeft},
      {"room", 11, &kRoom, {3, 3}, kUp, {5, 2}, kUp},      // nothing around: straight on
      {"room", 12, &kRoom, {3, 3}, kUp, {5, 2}, kUp},
      {"room", 99, &kRoom, {3, 3}, kUp, {5, 2}, kNoStep},  // unknown types stand
      // Corridor: walls above and below, the leader at its east end.
      {"corridor", 9, &kCorridor, {2, 1}, kUp, {5, 1}, kRight},
      {"corridor", 10, &kCorridor, {2, 1}, kUp, {5, 1}, kLeft},
      {"corridor", 11, &kCorridor, {2, 1}, kRight, {0, 0}, kRight},  // wall on its right: on along it
      {"corridor", 12, &kCorridor, {2, 1}, kLeft, {0, 0}, kLeft},
      {"corridor", 11, &kCorridor, {6, 1}, kRight, {0, 0}, kUp},     // the end: turns back from the wall, into the next
      {"corridor", 12, &kCorridor, {0, 1}, kLeft, {0, 0}, kUp},
      {"corridor", 13, &kCorridor, {2, 1}, kRight, {3, 1}, kRight},  // the leader ahead doesn't steer it
      // Next to the leader.
      {"next to the leader", 9, &kRoom, {3, 3}, kLeft, {3, 3}, kLeft},  // on its tile: straight on
      {"next to the leader", 9, &kRoom, {3, 3}, kLeft, {3, 2}, kUp},
      {"next to the leader", 10, &kRoom, {3, 3}, kLeft, {3, 2}, kDown},
      {"next to the leader", 11, &kRoom, {3, 3}, kUp, {3, 2}, kLeft},   // blocked ahead by the leader: turns
      {"next to the leader", 13, &kRoom, {3, 3}, kUp, {3, 2}, kUp},    // routes by walls only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.where) + ": type " + std::to_string(c.type) + " facing " + std::to_string(c.dir));
    place(*c.art, mover(c.type), c.tile, c.dir, c.leader);
    pick();
    EXPECT_EQ(step_dir(state_play.npc[0]), c.step);
    if (c.step >= 0) {
      EXPECT_EQ(state_play.npc[0].dir, c.step);
    }
  }
}

TEST_F(NpcMoveTest, WallFollowersTakeCornersAndTurnFromWallsAhead) {
  const struct {
    const char* name;
    std::vector<std::string> art;
    int32_t type, dir, step;
  } cases[] = {
      // The follower on (2, 2) facing up.
      {"right: only ahead blocked turns left", {".....", ".....", "..^..", ".....", "....."}, 11, kUp, kLeft},
      {"left: only ahead blocked turns right", {".....", ".....", "..^..", ".....", "....."}, 12, kUp, kRight},
      // The wall on (2, 3)'s right ends under it: round the corner to the right.
      {"right: round a corner", {".....", ".....", ".....", "..>..", "....."}, 11, kUp, kRight},
      {"left: round a corner", {".....", ".....", ".....", "..<..", "....."}, 12, kUp, kLeft},
      {"right: wall on the right, none ahead", {".....", ".....", "..>..", ".....", "....."}, 11, kUp, kUp},
      {"right: walls right and ahead turn it left", {".....", ".....", "..3..", ".....", "....."}, 11, kUp, kLeft},
      {"left: walls left and ahead turn it right, into a wall too", {".....", ".....", "..b..", ".....", "....."},
       12, kUp, kRight},
      {"stop-for-others follows the same walls", {".....", ".....", ".....", "..>..", "....."}, 13, kUp, kRight},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MapBuilder(c.art).npc_def(mover(c.type)).npc(0, {2, 2}, c.dir).install();
    INIT_WALKERS(80, 80, kDown);
    pick();
    EXPECT_EQ(step_dir(state_play.npc[0]), c.step);
  }
}

TEST_F(NpcMoveTest, DirectChaserTakesTheOtherAxisWhenItsOwnIsBlocked) {
  // Leader two right, one up: the shorter axis is y (up).
  const struct {
    std::vector<std::string> art;
    int32_t type, step;
  } cases[] = {
      {{".....", ".....", "..^..", ".....", "....."}, 9, kRight},   // up is walled: right
      {{".....", ".....", "..3..", ".....", "....."}, 9, kRight},   // both walled: right all the same
      {{".....", ".....", "..8..", ".....", "....."}, 10, kDown},   // away: left walled, so down
  };
  for (const auto& c : cases) {
    place(c.art, mover(c.type), {2, 2}, kDown, {4, 1});
    pick();
    EXPECT_EQ(step_dir(state_play.npc[0]), c.step) << c.type << " " << c.art[2];
  }
}

TEST_F(NpcMoveTest, WandererMovesAQuarterOfTheTimeAndRarelyNextToTheLeader) {
  const struct {
    const char* where;
    const std::vector<std::string>* art;
    XYPair leader;
    int32_t low, high;  // steps in 2000 idle decisions
  } cases[] = {
      {"room", &kRoom, {0, 0}, 420, 580},
      {"corridor", &kCorridor, {0, 0}, 420, 580},
      {"next to the leader", &kRoom, {3, 2}, 60, 140},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    place(*c.art, mover(1), {3, 1}, kUp, c.leader);
    if (c.art == &kRoom) state_play.npc[0].y = 60;
    int32_t steps = 0;
    std::set<int32_t> dirs;
    for (int32_t i = 0; i < 2000; ++i) {
      state_play.npc[0].xgo = state_play.npc[0].ygo = 0;
      pick();
      if (step_dir(state_play.npc[0]) != kNoStep) {
        ++steps;
        dirs.insert(step_dir(state_play.npc[0]));
        EXPECT_EQ(state_play.npc[0].dir, step_dir(state_play.npc[0]));
      }
    }
    EXPECT_GE(steps, c.low);
    EXPECT_LE(steps, c.high);
    EXPECT_EQ(dirs, (std::set<int32_t>{kUp, kRight, kDown, kLeft}));
  }
  // The same seed, the same walk.
  std::vector<int32_t> first, second;
  for (auto* out : {&first, &second}) {
    RESEED_PRNG(12);
    place(kRoom, mover(1), {3, 3}, kUp, {0, 0});
    for (int32_t t = 0; t < 200; ++t) {
      tick();
      out->push_back(state_play.npc[0].x * 1000 + state_play.npc[0].y);
    }
  }
  EXPECT_EQ(first, second);
  EXPECT_NE(first.front(), first.back());
}

TEST_F(NpcMoveTest, MeanderersHalveBetweenTheAxesTowardOrAwayRoundTheEdge) {
  const struct {
    const char* name;
    int32_t type;
    bool wraps;
    XYPair leader;
    std::set<int32_t> dirs;
  } cases[] = {
      // The meanderer on (1, 3) of 10x10; the leader at (8, 5).
      {"chase", 6, false, {8, 5}, {kRight, kDown}},
      {"avoid", 7, false, {8, 5}, {kLeft, kUp}},
      {"chase round the edge", 6, true, {8, 5}, {kLeft, kDown}},
      {"avoid round the edge", 7, true, {8, 5}, {kRight, kUp}},
      {"level on y: any way vertically", 6, false, {8, 3}, {kUp, kRight, kDown, kLeft}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MapBuilder map(std::vector<std::string>(10, ".........."));
    if (c.wraps) map.wraps();
    map.npc_def(mover(c.type)).npc(0, {1, 3}).install();
    INIT_WALKERS(c.leader.x * 20, c.leader.y * 20, kDown);
    std::set<int32_t> dirs;
    for (int32_t i = 0; i < 200; ++i) {
      state_play.npc[0].xgo = state_play.npc[0].ygo = 0;
      pick();
      dirs.insert(step_dir(state_play.npc[0]));
    }
    EXPECT_EQ(dirs, c.dirs);
  }
}

TEST_F(NpcMoveTest, InstancesWalkAtTheirSpeed) {
  const struct {
    int32_t type, speed;
    std::vector<int32_t> xs;  // x after each tick
    int32_t advances_in_3;  // of the walk counter
  } cases[] = {
      {2, 4, {44, 48, 52, 56, 60, 64}, 3},  // pacing right: on into the next tile
      {2, 7, {47, 54, 60, 67, 74, 80}, 3},  // each step ends on its tile
      {2, 20, {60, 80, 100, 100, 80, 60}, 3},  // the map's edge turns it back
      {8, 0, {40, 40, 40, 40, 40, 40}, 3},  // walks in place
      {2, 0, {40, 40, 40, 40, 40, 40}, 0},  // stands
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " at " + std::to_string(c.speed));
    place({"......"}, mover(c.type, c.speed), {2, 0}, kRight, {0, 0});
    std::vector<int32_t> xs;
    for (int32_t t = 0; t < 6; ++t) {
      tick();
      xs.push_back(state_play.npc[0].x);
      if (t == 2) {
        EXPECT_EQ(state_play.npc[0].wtog, c.advances_in_3 % (MAX_WTOG() + 1));
      }
    }
    EXPECT_EQ(xs, c.xs);
  }
}

TEST_F(NpcMoveTest, BlockedStepsGiveTheTypesReaction) {
  // Pacing and turning NPCs on (1, 1) facing right into a wall, or into the
  // leader on (2, 1).
  const struct {
    const char* name;
    int32_t type;
    bool leader_ahead;
    int32_t wtog;  // before the tick
    int32_t dir_after;
    bool waiting;
  } cases[] = {
      {"pace: turns around", 2, false, 0, kLeft, false},
      {"right turns", 3, false, 0, kDown, false},
      {"left turns", 4, false, 0, kUp, false},
      {"pace, the leader: only on the last walk frame", 2, true, 0, kRight, false},
      {"pace, the leader, last walk frame", 2, true, -1, kLeft, false},
      {"follower 13, the leader: waits", 13, true, 0, kRight, true},
      {"follower 14, a wall: no wait", 14, false, 0, kRight, false},
      {"follower 11, the leader: nothing", 11, true, -1, kRight, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    place({"....", ".>..", "...."}, mover(c.type), {1, 1}, kRight, c.leader_ahead ? XYPair{2, 1} : XYPair{3, 2});
    if (c.leader_ahead) state_game.wallmap.data[1 * 4 + 1] = 0;
    state_play.npc[0].xgo = -20;
    // wtog advances before the test: -1 means it reaches MAX_WTOG then.
    state_play.npc[0].wtog = c.wtog == -1 ? MAX_WTOG() - 1 : c.wtog;
    tick();
    EXPECT_EQ(state_play.npc[0].x, 20);
    EXPECT_EQ(state_play.npc[0].xgo, 0);
    EXPECT_EQ(state_play.npc[0].dir, c.dir_after);
    EXPECT_EQ(state_play.npc[0].waiting_for_others, c.waiting);
  }
}

TEST_F(NpcMoveTest, AWaitingFollowerResumesStraightOnWhenTheWayIsClear) {
  // A left-wall follower (type 14) in a corridor facing right; another NPC stands ahead.
  MapBuilder(kCorridor).npc_def(mover(14)).npc_def(mover(0)).npc(0, {1, 1}, kRight).npc(1, {2, 1}).install();
  INIT_WALKERS(0, 0, kDown);
  tick();  // starts a step right, blocked by npc 1
  tick();
  EXPECT_TRUE(state_play.npc[0].waiting_for_others);
  EXPECT_EQ(state_play.npc[0].x, 20);
  const int32_t still = state_play.npc[0].stillticks;
  EXPECT_GE(still, 2);
  tick(3);
  EXPECT_EQ(state_play.npc[0].stillticks, still + 3) << "waiting counts as still";
  EXPECT_TRUE(state_play.npc[0].waiting_for_others);
  // Clear the way, and stand a wall ahead of where it now goes: the resumed
  // step is straight on, not by the wall rule.
  state_play.npc[1].x = 100;
  state_play.npc[0].dir = kUp;
  tick();
  EXPECT_FALSE(state_play.npc[0].waiting_for_others);
  EXPECT_EQ(state_play.npc[0].dir, kUp) << "the wall rule would have turned it left";
  // Walled off above, it now follows its wall again: left, along the wall below.
  tick();
  EXPECT_EQ(state_play.npc[0].dir, kLeft);
  EXPECT_EQ(state_play.npc[0].x, 16);
}

TEST_F(NpcMoveTest, TheSpeakerFinishesItsStepButStartsNoOther) {
  place(kRoom, mover(2), {1, 1}, kRight, {6, 6});
  state_play.text_box_display.speaker_npc = 0;
  state_play.npc[0].xgo = -20;
  tick(5);
  EXPECT_EQ(state_play.npc[0].x, 40);
  tick(5);
  EXPECT_EQ(state_play.npc[0].x, 40);
  EXPECT_EQ(state_play.npc[0].stillticks, 5);
  state_play.text_box_display.speaker_npc = -1;
  tick();
  EXPECT_EQ(state_play.npc[0].x, 44);
  // gen(44) bit 0 suspends the rules the same way; suspend_move too.
  for (bool by_bit : {true, false}) {
    place(kRoom, mover(2), {1, 1}, kRight, {6, 6});
    gamedata_game.gen[genSuspendBits] = by_bit ? 1 : 0;
    state_play.npc[0].suspend_move = !by_bit;
    tick(3);
    EXPECT_EQ(state_play.npc[0].x, 20);
  }
}

TEST_F(NpcMoveTest, TouchActivationOnEveryMovingTickUnlessABoxShows) {
  NpcDefinition toucher = mover(2);
  toucher.activation = 1;
  toucher.textbox = 1;
  place(kRoom, toucher, {1, 1}, kRight, {2, 1});  // the leader blocks its step
  state_play.npc[0].xgo = -20;
  tick();
  // The use shows the NPC's box, spoken by it.
  EXPECT_EQ(state_play.text_box_display.box_id, 1);
  EXPECT_EQ(state_play.text_box_display.speaker_npc, 0);
  // While that box shows, touching uses nothing.
  state_play.text_box_display.box_id = -1;
  state_play.npc[0].xgo = -20;
  tick();
  EXPECT_EQ(state_play.text_box_display.box_id, -1);
  // A standing toucher is used by the hero tick, not here.
  CLEANUP_TEXT_BOX();
  state_play.npc[0].xgo = state_play.npc[0].ygo = 0;
  state_game.npool[0][0].speed = 0;
  tick();
  EXPECT_FALSE(TEXTBOX_SHOWING());
}

TEST_F(NpcMoveTest, TheRiddenVehicleCopiesTheLeader) {
  MapBuilder(kRoom).npc_def(mover(0)).npc_def(mover(1)).npc(0, {1, 1}).npc(1, {5, 5}).zone(2, 4, 4, 1, 1).install();
  INIT_WALKERS(80, 80, kDown);
  state_play.vstate.active = -1;
  state_play.vstate.npc = 1;
  HERODIR(0) = kLeft;
  HEROZ(0) = 3;
  state_game.herow[0].wtog = 2;
  tick();
  EXPECT_EQ(state_play.npc[1].x, 80);
  EXPECT_EQ(state_play.npc[1].y, 80);
  EXPECT_EQ(state_play.npc[1].z, 3);
  EXPECT_EQ(state_play.npc[1].dir, kLeft);
  EXPECT_EQ(state_play.npc[1].wtog, 2);
  ASSERT_EQ(array_length(state_play.npc[1].zones), 1);
  EXPECT_EQ(state_play.npc[1].zones[0], 2);
  // While it mounts it stays where it is.
  state_play.vstate.mounting = -1;
  HEROX(0) = 0;
  tick();
  EXPECT_EQ(state_play.npc[1].x, 80);
}

TEST_F(NpcMoveTest, ZeroSpeedLosesItsErrandAtItsFirstUnblockedStep) {
  place(kRoom, mover(2, 0), {1, 1}, kRight, {6, 6});
  state_play.npc[0].movement_override.mode = 2;
  state_play.npc[0].movement_override.dest = {4, 1};
  state_play.npc[0].ygo = 20;
  state_play.npc[0].xgo = 0;
  state_game.wallmap.data[1 * 7 + 1] = 1;  // a wall above: this step is blocked
  tick();
  EXPECT_EQ(state_play.npc[0].movement_override.mode, 2);
  state_play.npc[0].xgo = -20;
  tick();
  EXPECT_EQ(state_play.npc[0].movement_override.mode, 0);
  EXPECT_EQ(state_play.npc[0].movement_override.dest, (XYPair{-1, -1}));
  EXPECT_EQ(state_play.npc[0].x, 20);
}

TEST_F(NpcMoveTest, CroppedAtTheEdgeCountsAsAWall) {
  // Walls ignored, so only cropping stops it at the east edge.
  place({"...."}, mover(2, 5), {3, 0}, kRight, {0, 0});
  state_play.npc[0].ignore_walls = true;
  state_play.npc[0].xgo = -20;
  tick();
  EXPECT_EQ(state_play.npc[0].x, 60);
  EXPECT_EQ(state_play.npc[0].dir, kLeft);
}

// A maze whose direct way is walled: the only way from (0, 0) to (6, 4)
// runs down, up column 2, along the top and down the right.
const std::vector<std::string> kMaze{
    ".#.....",
    ".#.###.",
    ".#.#...",
    ".#.#.##",
    "...#...",
};

TEST_F(NpcMoveTest, APathfindingChaserCatchesTheLeaderInAMaze) {
  for (int32_t type : {15, 9}) {
    SCOPED_TRACE(type);
    place(kMaze, mover(type, 5), {0, 0}, kRight, {6, 4});
    XYPair last = NPC_TILE(state_play.npc[0]);
    int32_t steps = 0;
    for (int32_t t = 0; t < 400; ++t) {
      tick();
      const XYPair now = NPC_TILE(state_play.npc[0]);
      if (now != last) {
        EXPECT_EQ(std::abs(now.x - last.x) + std::abs(now.y - last.y), 1);
        EXPECT_NE(state_game.wallmap.data[now.y * 7 + now.x], 15) << now;
        ++steps;
        last = now;
      }
    }
    const XYPair end = NPC_TILE(state_play.npc[0]);
    const int32_t left = std::abs(end.x - 6) + std::abs(end.y - 4);
    if (type == 15) {
      EXPECT_EQ(left, 1) << "stops next to the leader, who blocks the last step";
      EXPECT_EQ(steps, 21) << "the shortest way round";
    } else {
      EXPECT_GT(left, 1) << "the direct chaser gets stuck";
    }
  }
}

TEST_F(NpcMoveTest, AFailedSearchWaitsTenTicksUnlessAStillTickLimitIsSet) {
  // The chaser stands boxed in on (1, 1): no path of two tiles.
  place({"...", ".#.", "..."}, mover(15), {1, 1}, kUp, {2, 2});
  state_game.wallmap.data[4] = 0;  // its own tile open, the walls round it on the neighbours
  for (XYPair p : {XYPair{1, 0}, XYPair{0, 1}, XYPair{2, 1}, XYPair{1, 2}}) state_game.wallmap.data[p.y * 3 + p.x] = 15;
  pick();
  EXPECT_EQ(step_dir(state_play.npc[0]), kNoStep);
  EXPECT_EQ(state_play.npc[0].movement_override.cooldown, 10);
  for (int32_t t = 0; t < 10; ++t) pick();
  EXPECT_EQ(state_play.npc[0].movement_override.cooldown, 0);
  // Opened below: the next decision searches again and steps.
  state_game.wallmap.data[7] = 0;
  pick();
  EXPECT_EQ(step_dir(state_play.npc[0]), kDown);
  // With a still-tick limit the errand isn't cooled down; at the limit it ends.
  state_game.wallmap.data[7] = 15;
  state_play.npc[0].xgo = state_play.npc[0].ygo = 0;
  state_play.npc[0].movement_override.mode = 2;
  state_play.npc[0].movement_override.dest = {0, 0};
  state_play.npc[0].movement_override.stop_after_stillticks = 3;
  tick(2);
  EXPECT_EQ(state_play.npc[0].movement_override.cooldown, 0);
  EXPECT_EQ(state_play.npc[0].movement_override.mode, 2);
  tick(2);
  EXPECT_EQ(state_play.npc[0].stillticks, 4);
  EXPECT_EQ(state_play.npc[0].movement_override.mode, 0);
  EXPECT_EQ(state_play.npc[0].movement_override.dest, (XYPair{-1, -1}));
}

TEST_F(NpcMoveTest, ErrandsEndAtTheirTargets) {
  // The walker on (0, 0) of an open 6x6 room; another NPC on (4, 0).
  const auto set_up = [](int32_t mode, XYPair dest, int32_t dest_npc, bool stop_when_reached) {
    CLEANNPCL(state_play.npc);
    MapBuilder(std::vector<std::string>(6, "......")).npc_def(mover(0, 5)).npc(0, {0, 0}).npc(0, {4, 0}).install();
    INIT_WALKERS(100, 100, kDown);
    NpcMovementOverride& o = state_play.npc[0].movement_override;
    o.mode = mode;
    o.dest = dest;
    o.dest_npc = dest_npc;
    o.stop_when_npc_reached = stop_when_reached;
  };
  // To a tile: walks there, then the errand ends.
  set_up(2, {2, 3}, 0, false);
  tick(40);
  EXPECT_EQ(NPC_TILE(state_play.npc[0]), (XYPair{2, 3}));
  EXPECT_EQ(state_play.npc[0].movement_override.mode, 0);
  EXPECT_EQ(state_play.npc[0].movement_override.dest, (XYPair{-1, -1}));
  // To an NPC, stopping next to it.
  set_up(1, {-1, -1}, 1, true);
  tick(40);
  EXPECT_EQ(NPC_TILE(state_play.npc[0]), (XYPair{3, 0}));
  EXPECT_EQ(state_play.npc[0].movement_override.mode, 0);
  // Without stop_when_npc_reached it keeps at it, blocked by its target.
  set_up(1, {-1, -1}, 1, false);
  tick(40);
  EXPECT_EQ(NPC_TILE(state_play.npc[0]), (XYPair{3, 0}));
  EXPECT_EQ(state_play.npc[0].movement_override.mode, 1);
  // A disabled target (or no target at all) ends the errand at the next decision.
  for (int32_t target : {1, 2, 300, -1}) {
    SCOPED_TRACE(target);
    set_up(1, {-1, -1}, target, false);
    state_play.npc[1].id = -1;
    tick();
    EXPECT_EQ(state_play.npc[0].movement_override.mode, 0);
    EXPECT_EQ(state_play.npc[0].x, 0);
  }
}

TEST_F(NpcMoveTest, AnErrandOverridesSuspensionsAndTheSpeakerRule) {
  for (int32_t how : {0, 1, 2}) {
    SCOPED_TRACE(how);
    place(kRoom, mover(0), {1, 1}, kUp, {6, 6});
    if (how == 0) state_play.text_box_display.speaker_npc = 0;
    if (how == 1) gamedata_game.gen[genSuspendBits] = 1;
    if (how == 2) state_play.npc[0].suspend_move = true;
    state_play.npc[0].movement_override.mode = 2;
    state_play.npc[0].movement_override.dest = {4, 1};
    tick(15);
    EXPECT_EQ(state_play.npc[0].x, 80);
    state_play.text_box_display.speaker_npc = -1;
    gamedata_game.gen[genSuspendBits] = 0;
  }
}

TEST_F(NpcMoveTest, AZeroSpeedErrandEndsAtItsStillTickLimitWithAWarning) {
  place(kRoom, mover(2, 0), {1, 1}, kUp, {6, 6});
  state_play.npc[0].movement_override.mode = 2;
  state_play.npc[0].movement_override.dest = {1, 4};
  state_play.npc[0].movement_override.stop_after_stillticks = 1;
  state_play.npc[0].stillticks = 1;
  LogWatch log;
  tick();
  EXPECT_EQ(state_play.npc[0].movement_override.mode, 0);
  EXPECT_TRUE(log.has("warning: gave up NPC pathfinding because NPC has zero speed and stop_after_stillticks specified"))
      << log.text();
}

class NpcLumpsTest : public GameDataTest {
 protected:
  void TearDown() override {
    CLEANNPCL(state_play.npc);
    GameDataTest::TearDown();
  }
};

TEST_F(NpcLumpsTest, DefinitionsReadFromTheMapsLumpsDriveTheTick) {
  // A pacer at speed 5 on (3, 2) facing right, a wall on the right of (5, 2).
  GameBuilder game;
  std::vector<int32_t> sizes;
  for (int32_t e = 0; e < kBinsizeEntries; e++) sizes.push_back(CURBINSIZE(e));
  game.add_lump("binsize.bin", binsize_lump(sizes));
  std::vector<std::string> art(10, std::string(16, '.'));
  art[2][5] = '>';
  MapBuilder map(art);
  map.npc_def(NpcDefinition{}).npc_def(mover(2, 5)).npc(1, {3, 2}, kRight);
  add_maps(game, archinym, {map});
  write_game(game);
  state_game.gmap.assign(static_cast<size_t>(DIMBINSIZE(binMAP)) + 1, 0);
  // The definitions, walls and zones from the lumps (gmap and the instances
  // are map entry's, with the slices); the instance as placed.
  LOADMAP_BITMASK(0, mapstateNpcd | mapstatePassmap | mapstateZonemap);
  ASSERT_EQ(state_game.npool[0].size(), 2u);
  state_game.mapsize = map.size();
  state_play.npc[0].id = 2;
  state_play.npc[0].x = 60;
  state_play.npc[0].y = 40;
  state_play.npc[0].dir = kRight;
  INIT_WALKERS(0, 180, kUp);
  std::vector<int32_t> xs;
  for (int32_t t = 0; t < 10; ++t) {
    UPDATE_NPCS();
    xs.push_back(state_play.npc[0].x);
  }
  EXPECT_EQ(xs, (std::vector<int32_t>{65, 70, 75, 80, 85, 90, 95, 100, 100, 95}));
  EXPECT_EQ(state_play.npc[0].dir, kLeft);
}

}  // namespace
