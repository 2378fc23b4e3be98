/*
 * Tests how heroes walk by themselves to a tile (mode 2) or an NPC (mode 1), after a mouse click
 * or at a script's request. A request fills GAMESTATE.hero_pathing for the rank;
 * UPDATE_HERO_PATHFINDING, run while the hero stands on a tile, then either plans a step into the
 * walker's xgo and ygo or ends the path by setting the mode to 0. The walk helper takes the place
 * of the main loop: it carries out the step and counts still ticks, on which giving up depends.
 */
#include "map/heropathing.h"

#include "../ui/uitest.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "map/vehicles.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "slices/slicelookup.h"
#include "slices/slices.h"
#include "state/camera.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/vehiclestate.h"
#include "support/mapbuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using uitest::mouse;

constexpr int32_t kCaterpillarSuspended = 1 << 5;  // gen(44)
constexpr int32_t kPlayerSuspended = 1 << 1;

// 10x10, a wall column at x 6 with a gap at the bottom row; a villager
// (definition 0) on (5, 1) and a step-on mat (definition 1) on (1, 4). The
// leader stands on (1, 1) facing down; map 3 is the current map.
const std::vector<std::string> kArt = {
    "......#...", "......#...", "......#...", "......#...", "......#...",
    "......#...", "......#...", "......#...", "......#...", "..........",
};

class HeroPathingTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    workingdir = std::filesystem::absolute("game").string();
    std::filesystem::create_directories(workingdir);
    CLOSE_GENERAL_RELD();
    NpcDefinition villager;
    NpcDefinition mat;
    mat.activation = 2;
    MapBuilder(kArt).npc_def(villager).npc_def(mat).npc(0, {5, 1}).npc(1, {1, 4}).install();
    GAMESTATE.party[0].id = 0;
    GAMESTATE.map.current_map = 3;
    SET_HEROPOS(0, {20, 20});
    HERODIR(0) = 2;
    state_game.herow[0].speed = 4;
    RESETCATERPILLAR();
    state_play.camera = {0, 0};
  }
  void TearDown() override {
    close_lazily_closed_files();
    UiTest::TearDown();
  }
  // A left click on the map pixel (x, y), then the leader's pathing starts there.
  void click(int32_t x, int32_t y) {
    mouse.x = x;
    mouse.y = y;
    // The button is let go after SETKEYS has polled it, so that the press is seen. The old path is
    // then dropped, whoever started it, before the new one begins.
    uitest::mouse_down(1);
    SETKEYS(false);
    uitest::mouse_up(1);
    CANCEL_HERO_PATHFINDING(0, false);
    USER_TRIGGER_HERO_PATHFINDING();
  }
  // Ticks of the main loop for the rank: pathing when it stands on a tile,
  // then a whole tile of walking; the still-tick counter as UPDATE_HEROES keeps it.
  static int32_t walk(int32_t rank, int32_t max_ticks) {
    int32_t steps = 0;
    for (int32_t tick = 0; tick < max_ticks && GAMESTATE.hero_pathing[rank].mode != 0; ++tick) {
      // Pathing is updated before the still tick is counted, so a limit of 10 ends the path in the
      // update after the tenth idle tick.
      UPDATE_HERO_PATHFINDING(rank);
      HeroWalker& w = state_game.herow[rank];
      if (w.xgo == 0 && w.ygo == 0) {
        ++GAMESTATE.stillticks[rank];
        continue;
      }
      GAMESTATE.stillticks[rank] = 0;
      // The walker holds the distance to go with its sign reversed, hence the subtraction: an xgo
      // of -20 moves the hero right.
      SET_HEROPOS(rank, {HEROX(rank) - w.xgo, HEROY(rank) - w.ygo});
      w.xgo = w.ygo = 0;
      ++steps;
    }
    return steps;
  }
  static HeroPathing& leader() { return GAMESTATE.hero_pathing[0]; }
};

TEST_F(HeroPathingTest, AClickTargetsTheNpcOrTheTileUnderTheMouse) {
  // The tile right of the leader: turned toward it at once.
  GAMESTATE.stillticks[0] = 7;
  click(45, 25);
  EXPECT_EQ(leader().mode, 2);
  EXPECT_EQ(leader().dest, (XYPair{2, 1}));
  EXPECT_EQ(HERODIR(0), 1);
  EXPECT_NE(leader().by_user, 0);
  EXPECT_EQ(leader().stop_after_stillticks, 10);
  EXPECT_EQ(GAMESTATE.stillticks[0], 0);
  EXPECT_EQ(leader().on_map, 3);
  // Farther away: no turn. The camera and the foot offset count.
  state_play.camera = {20, 0};
  state_game.gmap[11] = 5;
  // With the camera at x 20, screen x 45 is map x 65, which is tile 3. The direction 1 is left
  // from the click before.
  click(45, 85);
  EXPECT_EQ(leader().dest, (XYPair{3, 4}));
  EXPECT_EQ(HERODIR(0), 1);
  // On the villager.
  state_play.camera = {0, 0};
  click(105, 25);
  EXPECT_EQ(leader().mode, 1);
  EXPECT_EQ(leader().dest_npc, 0);
  EXPECT_NE(leader().stop_when_npc_reached, 0);
}

TEST_F(HeroPathingTest, TheLeaderWalksRoundTheWallToTheTileAndStops) {
  click(7 * 20 + 5, 1 * 20 + 5);  // behind the wall: down the map and back up
  const int32_t steps = walk(0, 100);
  EXPECT_EQ(leader().mode, 0);
  EXPECT_EQ(HEROTPOS(0), (XYPair{7, 1}));
  // 6 tiles across, 8 down to the gap in row 9 and 8 back up: 22 steps, the shortest way round.
  EXPECT_EQ(steps, 6 + 8 + 8);
  EXPECT_EQ(leader().on_map, -1);
}

TEST_F(HeroPathingTest, AMousePathLongerThanTheLimitTakesNoStepAndGivesUp) {
  SET_GEN_INT("/mouse/move_hero/max_path_length", 5);
  click(1 * 20 + 5, 7 * 20 + 5);  // 6 steps down
  EXPECT_EQ(walk(0, 9), 0);
  EXPECT_EQ(leader().mode, 2);
  // The first of these updates sees 9 still ticks and keeps the path; the second sees 10 and ends
  // it.
  EXPECT_EQ(walk(0, 2), 0);
  EXPECT_EQ(leader().mode, 0);  // 10 still ticks
  // 5 steps is allowed; a script's path has no limit.
  click(1 * 20 + 5, 6 * 20 + 5);
  EXPECT_EQ(walk(0, 20), 5);
  PATH_HERO_TO_TILE(0, {1, 0}, 0);
  EXPECT_EQ(walk(0, 20), 6);
}

TEST_F(HeroPathingTest, AClickedNpcIsUsedFromTheNextTileAndAStepOnNpcIsWalkedOnto) {
  click(105, 25);
  // The villager can't be walked onto, so the path ends on (4, 1), the tile to its left, and the
  // leader faces right to use it.
  walk(0, 20);
  EXPECT_EQ(leader().mode, 0);
  EXPECT_EQ(HEROTPOS(0), (XYPair{4, 1}));
  EXPECT_EQ(HERODIR(0), 1);
  EXPECT_EQ(state_play.npc[0].dir, 3);  // used: it turned to face the leader

  SET_HEROPOS(0, {20, 20});
  click(25, 85);  // the mat on (1, 4)
  walk(0, 20);
  EXPECT_EQ(HEROTPOS(0), (XYPair{1, 4}));
}

TEST_F(HeroPathingTest, EveryCancelPath) {
  const struct {
    const char* what;
    bool by_user;
    int32_t rank;
    std::function<void()> act;
  } cases[] = {
      {"a mouse-only cancel spares a script's path", false, 0, [] { CANCEL_HERO_PATHFINDING(0, true); }},
      {"a mouse-only cancel ends the player's", true, 0, [] { CANCEL_HERO_PATHFINDING(0, true); }},
      {"still ticks", false, 0, [] { GAMESTATE.stillticks[0] = 3; }},
      {"a follower while the caterpillar walks", false, 2, [] {}},
      {"a follower while it is suspended", false, 2, [] { gamedata_game.gen[genSuspendBits] |= kCaterpillarSuspended; }},
      {"the map changed", false, 0, [] { GAMESTATE.map.current_map = 4; }},
      {"the player suspended, a script's path", false, 0, [] { gamedata_game.gen[genSuspendBits] |= kPlayerSuspended; }},
      {"the player suspended, the player's", true, 0, [] { gamedata_game.gen[genSuspendBits] |= kPlayerSuspended; }},
      {"the map-change check", false, 0, [] {
         GAMESTATE.map.current_map = 4;
         CHECK_PATHFINDING_FOR_MAP_CHANGE();
       }},
  };
  // Matched to the cases by index, so a new case needs its entry at the same place here. A
  // follower can path while the caterpillar is suspended, and suspending the player ends the
  // player's own path but not a script's.
  const bool survives[] = {true, false, false, false, true, false, true, false, false};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    gamedata_game.gen[genSuspendBits] = 0;
    GAMESTATE.map.current_map = 3;
    GAMESTATE.stillticks = {};
    SET_HEROPOS(c.rank, {20, 20});
    // The map is set back to 3 before this, since the path records the map it began on and ends
    // when the current one differs. The target lies two tiles to the right, so a step taken shows
    // in xgo. The last argument is the still-tick limit, which the third case reaches.
    PATH_HERO_TO_TILE(c.rank, {3, 1}, 3);
    GAMESTATE.hero_pathing[c.rank].by_user = c.by_user ? -1 : 0;
    c.act();
    UPDATE_HERO_PATHFINDING(c.rank);
    const HeroPathing& p = GAMESTATE.hero_pathing[c.rank];
    EXPECT_EQ(p.mode != 0, survives[i]);
    // A cancelled pathing takes no step in that tick.
    EXPECT_EQ(state_game.herow[c.rank].xgo != 0, survives[i]);
    if (!survives[i]) {
      EXPECT_EQ(p.on_map, -1);
    }
    // A planned step left here could make the next case look as if it had moved.
    state_game.herow[c.rank].xgo = 0;
    CANCEL_HERO_PATHFINDING(c.rank, false);
  }
}

TEST_F(HeroPathingTest, AGoneOrDisabledNpcTargetEndsThePathing) {
  // 0 is a slot without an NPC and -1 a disabled one; both end the path at the next update.
  for (int32_t id : {0, -1}) {
    SCOPED_TRACE(id);
    PATH_HERO_TO_NPC(0, 0, true, 0);
    state_play.npc[0].id = id;
    UPDATE_HERO_PATHFINDING(0);
    EXPECT_EQ(leader().mode, 0);
  }
}

TEST_F(HeroPathingTest, FollowersPathOnlyWhileTheCaterpillarIsSuspended) {
  PATH_HERO_TO_TILE(2, {4, 4}, 0);
  // The path is stored, yet it doesn't count while the followers trail the leader. Rank 4, checked
  // last, was given no path.
  EXPECT_FALSE(HERO_IS_PATHFINDING(2));
  gamedata_game.gen[genSuspendBits] |= kCaterpillarSuspended;
  EXPECT_TRUE(HERO_IS_PATHFINDING(2));
  EXPECT_FALSE(HERO_IS_PATHFINDING(4));
}

TEST_F(HeroPathingTest, TheMarkerFollowsMousePathingAndGoesWithIt) {
  init_slices();
  // Made without a parent, so the test has to delete it itself at the end. The marker is looked up
  // beneath it.
  state_game.SliceTable.MapOverlay = NEWSLICE(nullptr);
  SET_GEN_BOOL("/mouse/move_hero/display_dest", true);
  PATH_HERO_TO_TILE(0, {4, 1}, 0);
  UPDATE_HERO_PATHFINDING(0);
  EXPECT_EQ(leader().dest_marker, nullptr) << "a script's pathing shows no marker";
  // The script's planned step is dropped, so the hero is standing still when the clicked path is
  // updated.
  state_game.herow[0].xgo = 0;
  click(4 * 20 + 5, 25);
  UPDATE_HERO_PATHFINDING(0);
  ASSERT_NE(leader().dest_marker, nullptr);
  EXPECT_EQ(leader().dest_marker->Lookup, SL_PATHFIND_DEST_DISPLAY);
  EXPECT_EQ(leader().dest_marker->Width, 25);
  EXPECT_EQ(LOOKUPSLICE(SL_PATHFIND_DEST_DISPLAY, state_game.SliceTable.MapOverlay), leader().dest_marker);
  // Tile (4, 1) starts at (80, 20), and the marker is placed at its centre, 10 further on both
  // axes.
  EXPECT_EQ((XYPair{leader().dest_marker->X, leader().dest_marker->Y}), (XYPair{90, 30}));
  // The mouse-only cancel works because a click began this path. It has to clear the pointer as
  // well as remove the slice, or dest_marker would dangle.
  CANCEL_HERO_PATHFINDING(0, true);
  EXPECT_EQ(leader().dest_marker, nullptr);
  EXPECT_EQ(LOOKUPSLICE(SL_PATHFIND_DEST_DISPLAY, state_game.SliceTable.MapOverlay), nullptr);
  DELETESLICE(state_game.SliceTable.MapOverlay);
}

TEST_F(HeroPathingTest, AStuckRiderOfADismountAheadVehicleGetsOffFacingTheGoal) {
  // Walled in on (1, 1): no step is ever taken.
  MapBuilder({"....", ".#..", "...."}).install();
  state_play.vstate.active = -1;
  state_play.vstate.id = 0;
  state_play.vstate.definition.dismount_ahead = true;
  PATH_HERO_TO_TILE(0, {3, 1}, 0);
  // Getting off waits for 5 still ticks: at 4 nothing happens and the leader still faces down; at
  // 5 the dismount begins and he is turned right, toward (3, 1).
  GAMESTATE.stillticks[0] = 4;
  UPDATE_HERO_PATHFINDING(0);
  EXPECT_EQ(state_play.vstate.init_dismount, 0);
  EXPECT_EQ(HERODIR(0), 2);
  GAMESTATE.stillticks[0] = 5;
  UPDATE_HERO_PATHFINDING(0);
  EXPECT_NE(state_play.vstate.init_dismount, 0);
  EXPECT_EQ(HERODIR(0), 1);
}

}  // namespace
