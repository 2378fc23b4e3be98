// What a refused boarding leaves behind: the vehicle's definition stays
// loaded, but none of its riding rules may apply to the party on foot.
#include "map/vehicles.h"

#include "gamedata/vehicle.h"
#include "map/harm.h"
#include "map/herotick.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/vehiclestate.h"
#include "support/gamebuilder.h"
#include "support/mapbuilder.h"
#include "support/recordlumps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class VehicleBoardingTest : public testing::Test {
 protected:
  void SetUp() override {
    workingdir = std::filesystem::absolute("game").string();
    archinym = "quest";
    lumpprefix = workingdir + "/" + archinym;
    std::filesystem::create_directories(workingdir);
    GAMESTATE.party[0].id = 0;
  }
  void TearDown() override { close_lazily_closed_files(); }
};

// An airship that passes walls boards only from a tile with vehicle bit B;
// the leader stands on plain ground on (1, 1) with a wall to the right.
TEST_F(VehicleBoardingTest, ARefusedBoardingLeavesTheWallsToThePartyOnFoot) {
  VehicleDefinition airship;
  airship.speed = 3;
  airship.passes_walls = true;
  airship.mount_from = 2;  // bit B set
  ASSERT_EQ(GameBuilder().add_lump("quest.veh", vehicle_lump({airship})).write_rpgdir(workingdir), "");
  NpcDefinition ship;
  ship.vehicle = 1;
  MapBuilder({"....", "..#.", "...."}).npc_def(ship).npc(0, {1, 2}).install();
  SET_HEROPOS(0, {20, 20});
  herow[0].speed = 4;
  RESETCATERPILLAR();

  TRY_MOUNT_VEHICLE(0, 0, false);
  ASSERT_EQ(vstate.active, 0);
  ASSERT_TRUE(vstate.definition.passes_walls) << "the definition stays loaded";
  EXPECT_FALSE(HERO_SHOULD_IGNORE_WALLS(0));
  // A step right runs into the wall.
  herow[0].xgo = -20;
  HERODIR(0) = 1;
  UPDATE_HEROES(false);
  EXPECT_EQ(HEROPOS(0), (XYPair{20, 20}));
  EXPECT_EQ(herow[0].xgo, 0);

  // Aboard (forced), the same airship does pass it.
  TRY_MOUNT_VEHICLE(0, 0, true);
  ASSERT_NE(vstate.active, 0);
  EXPECT_TRUE(HERO_SHOULD_IGNORE_WALLS(0));
  FORCEDISMOUNT();
}

}  // namespace
