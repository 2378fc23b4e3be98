/*
 * Boards, rides and leaves a vehicle on tiny maps and checks what this does to the party, the
 * vehicle NPC, the riding tag and the script queue. A test hands a VehicleDefinition to ride_on,
 * which writes and places it, boards, then calls UPDATE_VEHICLE_STATE once per tick. Where the
 * ride leaves the leader a distance to cover, walk() covers it between ticks. Ride, queue and
 * menus are globals, so tests that loop over cases end a ride before the next one.
 */
#include "map/vehicles.h"

#include "../ui/uitest.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "map/mapgeometry.h"
#include "map/menustack.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "script/triggers.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/menustack.h"
#include "state/tags.h"
#include "state/vehiclestate.h"
#include "support/gamebuilder.h"
#include "support/mapbuilder.h"
#include "support/recordlumps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRidingTag = 20;

// A 6x4 map: 'A' tiles carry vehicle bit A. The leader stands on (2, 1)
// facing right, the vehicle NPC (definition 0, vehicle 0) on (2, 1) too
// unless moved.
const std::vector<std::string> kArt = {
    "......",
    "..AA..",
    "......",
    "......",
};

class VehiclesTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    workingdir = std::filesystem::absolute("game").string();
    archinym = "quest";
    lumpprefix = workingdir + "/" + archinym;
    std::filesystem::create_directories(workingdir);
    gamedata_game.gen[genAcceptSound] = 0;
    script_play.script_queue.clear();
    GAMESTATE.party[0].id = 0;
  }
  void TearDown() override {
    close_lazily_closed_files();
    UiTest::TearDown();
  }
  // Writes vehicle 0, builds the map and puts the leader and the vehicle on (2, 1).
  void ride_on(const VehicleDefinition& def, const std::vector<std::string>& art = kArt, bool wrap = false) {
    close_lazily_closed_files();
    ASSERT_EQ(GameBuilder().add_lump("quest.veh", vehicle_lump({def})).write_rpgdir(workingdir), "");
    NpcDefinition boat;
    // Stored as the vehicle's number plus one: 1 means vehicle 0, the id that vstate reports after
    // boarding.
    boat.vehicle = 1;
    MapBuilder(art).wraps(wrap).npc_def(boat).npc(0, {2, 1}).install();
    SET_HEROPOS(0, {40, 20});
    HERODIR(0) = 1;
    state_game.herow[0].speed = 4;
    RESETCATERPILLAR();
  }
  static VehicleDefinition base() {
    VehicleDefinition def;
    def.speed = 3;
    def.riding_tag = kRidingTag;
    def.use_button = 0;
    def.menu_button = -2;
    return def;
  }
  // What the scripts the ride queued were, by trigger type.
  static std::vector<std::string> queued() {
    std::vector<std::string> out;
    for (const auto& f : script_play.script_queue) out.push_back(f->trigger_type + " " + std::to_string(f->script_id));
    return out;
  }
  // UPDATE_HEROES' walking, for the active party: each rank moves by its speed.
  static void walk() {
    for (int32_t rank = 0; rank < 1; ++rank) {
      HeroWalker& w = state_game.herow[rank];
      // The remainders run against the position: a positive xgo means pixels still to go left.
      // With speed 4 and xgo -20, dx is -4, so x grows by 4 and xgo becomes -16. The min keeps the
      // last step from overshooting.
      const int32_t dx = std::min(w.speed, std::abs(w.xgo)) * ((w.xgo > 0) - (w.xgo < 0));
      const int32_t dy = std::min(w.speed, std::abs(w.ygo)) * ((w.ygo > 0) - (w.ygo < 0));
      XYPair p{HEROX(rank) - dx, HEROY(rank) - dy};
      w.xgo -= dx;
      w.ygo -= dy;
      // Stepping off the left edge gives a negative x, which has to come back in on the right: on
      // a 10 tile map -20 becomes 180.
      if (map_wraps()) WRAPXY(p, 20);
      HEROX(rank) = p.x;
      HEROY(rank) = p.y;
    }
  }
};

// In words, rule 1 wants bit A (16), 2 bit B (32), 3 both, 4 either, 5 no A, 6 no B, 7 neither,
// and 8 takes any tile. Later tests pick mount_from and dismount_to by these numbers.
TEST_F(VehiclesTest, VehpassRulesOnTheVehicleBits) {
  // Bits: none, A, B, both (and a wall bit that never counts).
  const int32_t bits[] = {0 | 1, 16, 32, 48};
  const struct {
    int32_t rule;
    bool none, a, b, both;
  } cases[] = {
      {1, false, true, false, true},  {2, false, false, true, true}, {3, false, false, false, true},
      {4, false, true, true, true},   {5, true, false, true, false}, {6, true, true, false, false},
      {7, true, false, false, false}, {8, true, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(VEHPASS(c.rule, bits[0], false), c.none);
    EXPECT_EQ(VEHPASS(c.rule, bits[1], false), c.a);
    EXPECT_EQ(VEHPASS(c.rule, bits[2], false), c.b);
    EXPECT_EQ(VEHPASS(c.rule, bits[3], false), c.both);
  }
  // Outside 1 to 8 the bits don't count and the third argument is the answer.
  for (int32_t rule : {0, 9, -1}) {
    EXPECT_TRUE(VEHPASS(rule, 0, true));
    EXPECT_FALSE(VEHPASS(rule, 48, false));
  }
}

// Climbing to 10, the steps shrink: 4, 3, 2, 1. Falling, they grow: three of 1, then 2, 3 and 4,
// which overshoots to -2; the next tick sets the height to 0 and lands. The negative numbers in
// on_mount and on_dismount come out as scripts 5 and 6.
TEST_F(VehiclesTest, AnElevatedRideRisesByTheCurveAndFallsBackToTheGround) {
  VehicleDefinition def = base();
  def.elevation = 10;
  def.on_mount = -5;
  def.on_dismount = -6;
  ride_on(def);
  TRY_MOUNT_VEHICLE(0, 0, false);
  ASSERT_EQ(state_play.vstate.active, -1);
  EXPECT_EQ(state_play.vstate.old_speed, 4);
  EXPECT_EQ(state_game.herow[0].speed, 10);
  EXPECT_NE(ISTAG(kRidingTag, 0), 0);
  EXPECT_TRUE(VEHICLE_IS_ANIMATING());

  std::vector<int32_t> heights;
  for (int32_t tick = 0; tick < 5; ++tick) {
    UPDATE_VEHICLE_STATE();
    heights.push_back(HEROZ(0));
    EXPECT_EQ(HEROZ(3), HEROZ(0));
  }
  // Aboard on the first tick (the party stood on it): the mount script, speed 3 gives 10.
  EXPECT_EQ(heights, (std::vector<int32_t>{4, 7, 9, 10, 10}));
  EXPECT_EQ(queued(), (std::vector<std::string>{"vehicle on-mount 5"}));
  EXPECT_EQ(state_game.herow[0].speed, 10);
  EXPECT_FALSE(VEHICLE_IS_ANIMATING());
  EXPECT_EQ(state_play.npc[0].z, 10);  // the vehicle flies with the party

  VEHICLE_GRACEFUL_DISMOUNT();
  heights.clear();
  for (int32_t tick = 0; tick < 7; ++tick) {
    UPDATE_VEHICLE_STATE();
    heights.push_back(HEROZ(0));
  }
  EXPECT_EQ(heights, (std::vector<int32_t>{9, 8, 7, 5, 2, -2, 0}));
  // Down and landed in that last tick: the ride is over.
  EXPECT_EQ(state_play.vstate.active, 0);
  EXPECT_EQ(state_play.vstate.id, -1);
  EXPECT_EQ(queued(), (std::vector<std::string>{"vehicle on-mount 5", "vehicle dismount 6"}));
  EXPECT_EQ(ISTAG(kRidingTag, 0), 0);
  EXPECT_EQ(state_game.herow[0].speed, 4);
  EXPECT_EQ(state_play.npc[0].z, 0);
  EXPECT_GE(GAMESTATE.random_battle_countdown, 40);
  EXPECT_LE(GAMESTATE.random_battle_countdown, 160);
}

// The leader stands on an A tile, so mount_from 1 or 0 lets the party board and 2 refuses;
// dismount_to 8 lets it land and 5, no A, refuses. After a refused landing a ground vehicle rides
// on, while an elevated one climbs again.
TEST_F(VehiclesTest, BoardingAndLandingFollowTheTileRules) {
  const struct {
    const char* what;
    int32_t elevation, mount_from, dismount_to;
    bool boards, lands, rises_again;
  } cases[] = {
      {"a ground vehicle rides at once and lands", 0, 1, 8, true, true, false},
      {"boarding refused off bit A", 0, 2, 8, false, false, false},
      {"forced past nothing: landing refused keeps riding", 0, 0, 5, true, false, false},
      {"an elevated vehicle refused a landing goes back up", 6, 0, 5, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VehicleDefinition def = base();
    def.elevation = c.elevation;
    def.mount_from = c.mount_from;
    def.dismount_to = c.dismount_to;
    ride_on(def);
    TRY_MOUNT_VEHICLE(0, 0, false);
    EXPECT_EQ(state_play.vstate.active != 0, c.boards);
    EXPECT_EQ(state_play.vstate.id, 0);  // loaded either way
    if (!c.boards) continue;
    for (int32_t tick = 0; tick < 8; ++tick) UPDATE_VEHICLE_STATE();
    EXPECT_FALSE(VEHICLE_IS_ANIMATING());
    EXPECT_EQ(HEROZ(0), c.elevation);
    VEHICLE_GRACEFUL_DISMOUNT();
    // Waits only while the vehicle descends or the dismount is pending. Running all 8 ticks
    // regardless would let a refused vehicle finish its climb back to 6, and rising would already
    // read 0 below.
    for (int32_t tick = 0; tick < 8 && (state_play.vstate.falling || state_play.vstate.init_dismount); ++tick) UPDATE_VEHICLE_STATE();
    EXPECT_EQ(state_play.vstate.active == 0, c.lands);
    EXPECT_EQ(state_play.vstate.rising != 0, c.rises_again);
    FORCEDISMOUNT();
  }
}

// With gliding, the tile ahead is tested and the party crosses the 20 pixels to it before the ride
// ends. Without it the leader's own tile is tested, the ride ends there, and an ordinary step
// ahead is left over: facing down, ygo -20.
TEST_F(VehiclesTest, DismountingAheadGlidesOrStepsOff) {
  // Facing right from (2, 1): (3, 1) is an 'A' tile, (2, 2) below is not.
  const struct {
    const char* what;
    bool glides;
    int32_t dir, dismount_to;
    bool lands;
    XYPair ends_at;
    XYPair step;  // the leader's step remainder after the ride
  } cases[] = {
      {"glides onto the tile ahead", true, 1, 1, true, {60, 20}, {0, 0}},
      {"a refused tile ahead keeps the party aboard", true, 2, 1, false, {40, 20}, {0, 0}},
      {"without gliding only the leader's tile counts, then a step", false, 2, 1, true, {40, 20}, {0, -20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VehicleDefinition def = base();
    def.dismount_ahead = true;
    def.dismount_glides = c.glides;
    def.dismount_to = c.dismount_to;
    ride_on(def);
    TRY_MOUNT_VEHICLE(0, 0, true);
    UPDATE_VEHICLE_STATE();
    HERODIR(0) = c.dir;
    VEHICLE_GRACEFUL_DISMOUNT();
    for (int32_t tick = 0; tick < 10 && state_play.vstate.active; ++tick) {
      UPDATE_VEHICLE_STATE();
      // Once the ride is over, another walk() would start to use up the step that the last
      // expectation reads. After a refusal the loop ends as soon as nothing is animating.
      if (!state_play.vstate.active || (!c.lands && !VEHICLE_IS_ANIMATING())) break;
      walk();
    }
    EXPECT_EQ(state_play.vstate.active == 0, c.lands);
    EXPECT_EQ(HEROPOS(0), c.ends_at);
    EXPECT_EQ((XYPair{state_game.herow[0].xgo, state_game.herow[0].ygo}), c.step);
    FORCEDISMOUNT();
  }
}

// For these buttons a positive number is a script, 0 dismounts, -1 opens the main menu unless map
// setting 379 is set, and -2 or less does nothing. The trigger name carries 0 for use and 1 for
// menu, ahead of the script id.
TEST_F(VehiclesTest, UseAndMenuButtonsWhileRiding) {
  const struct {
    const char* what;
    int32_t scancode, use_button, menu_button, setting379;
    bool dismounts, menu;
    std::vector<std::string> scripts;
  } cases[] = {
      {"use: dismount", SC_ENTER, 0, -2, 0, true, false, {}},
      {"use: nothing", SC_ENTER, -2, 0, 0, false, false, {}},
      {"use: a script", SC_ENTER, 9, -2, 0, false, false, {"vehicle button 0 9"}},
      {"menu: a script", SC_ESC, -2, 12, 0, false, false, {"vehicle button 1 12"}},
      {"menu: the main menu", SC_ESC, -2, -1, 0, false, true, {}},
      {"menu: the map keeps the main menu shut", SC_ESC, -2, -1, 1, false, false, {}},
      {"below -2 does nothing", SC_ESC, -2, -3, 0, false, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VehicleDefinition def = base();
    def.use_button = c.use_button;
    def.menu_button = c.menu_button;
    ride_on(def);
    state_game.gmap.assign(400, 0);
    state_game.gmap[379] = c.setting379;
    TRY_MOUNT_VEHICLE(0, 0, true);
    UPDATE_VEHICLE_STATE();
    ASSERT_FALSE(VEHICLE_IS_ANIMATING());
    // The cases share one queue and one menu stack. A script or an open main menu from the case
    // before would otherwise be counted as this one's.
    script_play.script_queue.clear();
    CLOSE_ALL_MENUS();
    press_now({c.scancode});
    UPDATE_VEHICLE_STATE();
    EXPECT_EQ(state_play.vstate.init_dismount != 0 || !state_play.vstate.active, c.dismounts);
    EXPECT_EQ(state_play.top_menu >= 0, c.menu);
    EXPECT_EQ(queued(), c.scripts);
    FORCEDISMOUNT();
  }
}

// base() sets the use button to dismount, so only the 10 pixels left in the step keep the key
// press from ending the ride. The step itself must stay untouched.
TEST_F(VehiclesTest, ButtonsWaitForTheLeaderToStandOnATile) {
  ride_on(base());
  TRY_MOUNT_VEHICLE(0, 0, true);
  UPDATE_VEHICLE_STATE();
  state_game.herow[0].xgo = 10;
  press_now({SC_ENTER});
  UPDATE_VEHICLE_STATE();
  EXPECT_EQ(state_play.vstate.init_dismount, 0);
  EXPECT_EQ(state_game.herow[0].xgo, 10);
}

TEST_F(VehiclesTest, GracefulDismountWithoutARideDoesNothing) {
  ride_on(base());
  state_game.herow[0].xgo = 12;
  VEHICLE_GRACEFUL_DISMOUNT();
  EXPECT_FALSE(VEHICLE_IS_ANIMATING());
  EXPECT_EQ(state_game.herow[0].xgo, 12);
  UPDATE_VEHICLE_STATE();
  EXPECT_TRUE(script_play.script_queue.empty());
}

// There is no descent and no tile test: the vehicle stays at height 10, where a graceful dismount
// brings it to 0. The dismount script, the old speed, the tag and the step ahead are still dealt
// with.
TEST_F(VehiclesTest, ForcedDismountEndsTheRideAtOnceAndLeavesTheVehicleAsItIs) {
  VehicleDefinition def = base();
  def.elevation = 10;
  def.on_dismount = -6;
  def.dismount_ahead = true;
  def.dismount_to = 2;  // never on this map: not tested
  ride_on(def);
  FORCEDISMOUNT();  // not riding: nothing
  EXPECT_TRUE(script_play.script_queue.empty());
  TRY_MOUNT_VEHICLE(0, 0, true);
  for (int32_t tick = 0; tick < 6; ++tick) UPDATE_VEHICLE_STATE();
  ASSERT_EQ(state_play.npc[0].z, 10);
  FORCEDISMOUNT();
  EXPECT_EQ(state_play.vstate.active, 0);
  EXPECT_EQ(queued(), (std::vector<std::string>{"vehicle dismount 6"}));
  EXPECT_EQ(state_game.herow[0].xgo, -20);  // an ordinary step to the right
  EXPECT_EQ(state_game.herow[0].speed, 4);
  EXPECT_EQ(ISTAG(kRidingTag, 0), 0);
  EXPECT_EQ(state_play.npc[0].z, 10);
}

// An NPC's id is its definition number plus one, negated while hidden. For definition 0 that is 1
// shown and -1 hidden.
TEST_F(VehiclesTest, AScriptBoardsOnlyAShownVehicleNpc) {
  ride_on(base());
  FORCEMOUNTVEHICLE(1);  // an empty slot
  EXPECT_EQ(state_play.vstate.active, 0);
  state_play.npc[0].id = -1;  // hidden
  FORCEMOUNTVEHICLE(0);
  EXPECT_EQ(state_play.vstate.active, 0);
  state_play.npc[0].id = 1;
  FORCEMOUNTVEHICLE(0);
  EXPECT_EQ(state_play.vstate.active, -1);
  EXPECT_EQ(state_play.vstate.npc, 0);
}

TEST_F(VehiclesTest, OnAWrappingMapThePartyWalksTheShortWayRound) {
  // 10 tiles wide: from x 40 the vehicle at x 180 is 60 pixels away round the
  // left edge (and two tiles down, so both axes step at once).
  ride_on(base(), {"..........", "..........", "..........", ".........."}, true);
  state_play.npc[0].x = 180;
  state_play.npc[0].y = 60;
  TRY_MOUNT_VEHICLE(0, 0, true);
  // The way left is 60 pixels, the way right 140. At the ride's speed of 10 the short way takes 6
  // ticks, within the limit of 8; at the walking speed of 4 it would take 15. The cap of 40 keeps
  // a ride that doesn't arrive from hanging the test.
  int32_t ticks = 0;
  for (; ticks < 40 && state_play.vstate.mounting; ++ticks) {
    UPDATE_VEHICLE_STATE();
    EXPECT_GE(state_game.herow[0].xgo, 0) << "never heads right, the long way";
    walk();
  }
  EXPECT_EQ(state_play.vstate.mounting, 0);
  EXPECT_EQ(HEROPOS(0), (XYPair{180, 60}));
  EXPECT_LE(ticks, 8);
}

}  // namespace
