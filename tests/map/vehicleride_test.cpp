// What riding changes beyond the ride itself: the riding tag, seen by
// whatever tags show, and (after a refused boarding, which leaves the
// definition loaded) none of the vehicle's rules for the party on foot.
#include "map/vehicles.h"

#include "gamedata/vehicle.h"
#include "map/harm.h"
#include "map/herotick.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/tags.h"
#include "state/vehiclestate.h"
#include "support/gamebuilder.h"
#include "support/mapbuilder.h"
#include "support/recordlumps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRidingTag = 20;

// The riding tag as each refresh of the NPCs' visibility saw it.
std::vector<bool> refreshes_saw;

class VehicleRideTest : public testing::Test {
 protected:
  void SetUp() override {
    workingdir = std::filesystem::absolute("game").string();
    archinym = "quest";
    lumpprefix = workingdir + "/" + archinym;
    std::filesystem::create_directories(workingdir);
    GAMESTATE.party[0].id = 0;
  }
  void TearDown() override { close_lazily_closed_files(); }
  // Vehicle 0 as given; the leader on (1, 1) and the vehicle NPC (instance 0) on (1, 2).
  void vehicle(const VehicleDefinition& def, const std::vector<std::string>& art = {"....", "....", "...."}) {
    ASSERT_EQ(GameBuilder().add_lump("quest.veh", vehicle_lump({def})).write_rpgdir(workingdir), "");
    NpcDefinition ship;
    ship.vehicle = 1;
    MapBuilder(art).npc_def(ship).npc(0, {1, 2}).install();
    SET_HEROPOS(0, {20, 20});
    state_game.herow[0].speed = 4;
    RESETCATERPILLAR();
  }
};

TEST_F(VehicleRideTest, TheRidingTagIsSeenByWhatTagsShowAsItChanges) {
  refreshes_saw.clear();
  tag_hooks.VISNPC = [] { refreshes_saw.push_back(ISTAG(kRidingTag, 0) != 0); };
  VehicleDefinition def;
  def.speed = 3;
  def.riding_tag = kRidingTag;
  vehicle(def);
  // A script's boarding (no NPC use refreshes the NPCs after it), a landing,
  // then a forced dismount.
  FORCEMOUNTVEHICLE(0);
  EXPECT_EQ(refreshes_saw, (std::vector<bool>{true}));
  for (int32_t tick = 0; tick < 4; ++tick) UPDATE_VEHICLE_STATE();
  VEHICLE_GRACEFUL_DISMOUNT();
  for (int32_t tick = 0; tick < 4 && state_play.vstate.active; ++tick) UPDATE_VEHICLE_STATE();
  ASSERT_EQ(state_play.vstate.active, 0);
  EXPECT_EQ(refreshes_saw, (std::vector<bool>{true, false}));
  FORCEMOUNTVEHICLE(0);
  FORCEDISMOUNT();
  EXPECT_EQ(refreshes_saw, (std::vector<bool>{true, false, true, false}));
}

// An airship that passes walls boards only from a tile with vehicle bit B;
// the leader stands on plain ground on (1, 1) with a wall to the right.
TEST_F(VehicleRideTest, ARefusedBoardingLeavesTheWallsToThePartyOnFoot) {
  VehicleDefinition airship;
  airship.speed = 3;
  airship.passes_walls = true;
  airship.mount_from = 2;  // bit B set
  vehicle(airship, {"....", "..#.", "...."});

  TRY_MOUNT_VEHICLE(0, 0, false);
  ASSERT_EQ(state_play.vstate.active, 0);
  ASSERT_TRUE(state_play.vstate.definition.passes_walls) << "the definition stays loaded";
  EXPECT_FALSE(HERO_SHOULD_IGNORE_WALLS(0));
  // A step right runs into the wall.
  state_game.herow[0].xgo = -20;
  HERODIR(0) = 1;
  UPDATE_HEROES(false);
  EXPECT_EQ(HEROPOS(0), (XYPair{20, 20}));
  EXPECT_EQ(state_game.herow[0].xgo, 0);

  // Aboard (forced), the same airship does pass it.
  TRY_MOUNT_VEHICLE(0, 0, true);
  ASSERT_NE(state_play.vstate.active, 0);
  EXPECT_TRUE(HERO_SHOULD_IGNORE_WALLS(0));
  FORCEDISMOUNT();
}

}  // namespace
