/*
 * Exercises doors from lookup to arrival: a tile gives a door, the door gives the first of the
 * map's links whose tags hold, and the link moves the leader to a door on the destination map. The
 * fixture writes a small game to disk and enters map 0 through PREPARE_MAP, so the tests work on
 * loaded data held in GAMESTATE. CHECKDOORS acts on the door under the leader and heeds suspension
 * and vehicles, whereas USEDOOR is handed a door and does not.
 */
#include "map/doors.h"

#include "../gamedata/gfxresourcetest.h"
#include "mapslicetest.h"
#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "map/herotick.h"
#include "map/mapentry.h"
#include "map/walkabouts.h"
#include "map/walkers.h"
#include "os/folders.h"
#include "os/workingdir.h"
#include "slices/slices.h"
#include "sprites/spritetypes.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamehooks.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/partyupdates.h"
#include "state/tags.h"
#include "state/vehiclestate.h"
#include "support/mapbuilder.h"
#include "util/report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

MapBuilder open_map() { return MapBuilder(std::vector<std::string>(10, std::string(16, '.'))); }

// A tag of 0 sets no condition, a positive one needs that tag on and a negative one needs it off.
DoorLink link(int32_t source, int32_t dest_door, int32_t dest_map, int32_t tag1 = 0, int32_t tag2 = 0) {
  DoorLink l;
  l.source_door = source;
  l.dest_door = dest_door;
  l.dest_map = dest_map;
  l.tag1 = tag1;
  l.tag2 = tag2;
  return l;
}

class DoorUseTest : public GfxResourceTest {
 protected:
  void SetUp() override {
    GfxResourceTest::SetUp();
    write_game(GameBuilder().add_lump("binsize.bin", current_binsize_lump()));
    std::filesystem::create_directories("tmp");
    tmpdir = std::filesystem::absolute("tmp").string() + "/";
    set_up_map_mode_slices();
    GAMESTATE.map.last_map = -1;
    GAMESTATE.party[0].id = 0;
    GAMESTATE.party[0].walkabout_slice = CREATE_HERO_SLICES(0);
    UPDATE_HEROW_ON_PARTY_CHANGE();
  }
  void TearDown() override {
    CLEANUP_GAME_SLICES();
    UNLOAD_MAP_DATA();
    GfxResourceTest::TearDown();
  }

  // Writes the maps and enters map 0 with the leader on tile (x, y).
  void start(const std::vector<MapBuilder>& maps, XYPair tile) {
    GameBuilder game;
    add_maps(game, archinym, maps);
    write_game(game);
    state_game.gmap.assign(static_cast<size_t>(DIMBINSIZE(binMAP)) + 1, 0);
    // PREPARE_MAP loads the map named by current_map, so that is set first. The leader is placed
    // afterwards, in pixels: tile (5, 5) is (100, 100).
    GAMESTATE.map.current_map = 0;
    PREPARE_MAP(false, false);
    SET_HEROPOS(0, {tile.x * 20, tile.y * 20});
  }
};

// Map 0: doors 0 and 1 both on tile (3, 2), door 2 at (5, 5); map 1 has its
// door 0 at (7, 4).
std::vector<MapBuilder> two_maps(std::vector<DoorLink> links) {
  MapBuilder home = open_map();
  home.door(3, 2).door(3, 2).door(5, 5);
  for (const DoorLink& l : links) home.door_link(l);
  MapBuilder house = open_map();
  house.door(7, 4);
  return {home, house};
}

// Tag 5 is off here, so a link asking for 5 in either tag is passed over while one asking for -5
// holds. The last case has a link for door 9 but no such door, and that alone makes the lookup
// fail.
TEST_F(DoorUseTest, TheFirstLinkWhoseTagsHoldIsTaken) {
  const struct {
    const char* what;
    std::vector<DoorLink> links;
    int32_t door;
    int32_t found;  // link index, -1 none
  } cases[] = {
      {"first link", {link(0, 0, 1), link(0, 0, 0)}, 0, 0},
      {"tag off skips the first", {link(0, 0, 1, 5), link(0, 0, 0)}, 0, 1},
      {"second tag too", {link(0, 0, 1, 0, 5), link(0, 0, 0, -5)}, 0, 1},
      {"other door only", {link(1, 0, 1)}, 0, -1},
      {"no door record", {link(9, 0, 1)}, 9, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start(two_maps(c.links), {0, 0});
    // The same links are searched twice: handed over as an array, where the answer is an index,
    // and through the loaded map, where the answer is the link itself.
    std::array<DoorLink, kDoorLinksPerMap> links{};
    for (size_t i = 0; i < c.links.size(); ++i) links[i] = c.links[i];
    EXPECT_EQ(FIND_DOORLINK_ID(c.door, GAMESTATE.map.door[c.door], links), c.found);
    DoorLink out;
    EXPECT_EQ(FIND_DOORLINK(out, c.door), c.found >= 0);
    if (c.found >= 0) {
      EXPECT_EQ(out.dest_map, c.links[c.found].dest_map);
    }
  }
}

TEST_F(DoorUseTest, TwoDoorsOnATileGiveTheLowerAndBadDoorsNone) {
  // Map 0 has a link for its door 0, but asking for door 0 of map 1 must fail, because that map
  // has the door and no links.
  start(two_maps({link(0, 0, 1), link(3, 100, 1), link(2, -1, 1)}), {0, 0});
  EXPECT_EQ(FIND_DOOR({3, 2}), 0);
  EXPECT_EQ(FIND_DOOR({4, 2}), -1);
  DoorLink out;
  EXPECT_FALSE(FIND_DOORLINK(out, 100));
  EXPECT_FALSE(FIND_DOORLINK(out, -1));
  // A link into a door beyond the door array is still the door's link.
  EXPECT_TRUE(FIND_DOORLINK(out, 2));
  EXPECT_EQ(out.dest_door, -1);
  // Another map's door is read from its data.
  EXPECT_FALSE(FIND_DOORLINK(out, 0, 1));
}

// Kept at namespace scope so that the hook's lambda can reach it without a capture.
std::vector<std::string> reports;

// A link into a door outside the array is found as it stands; taking it is an
// error that changes nothing.
TEST_F(DoorUseTest, UsingALinkToAnOutOfRangeDoorReportsItAndStays) {
  report_hooks.DEBUGC_INTERNAL = [](CallSite, errorlevel level, const char* msg) {
    if (level >= errError) reports.push_back(msg);
  };
  for (int32_t bad : {150, -1, 100}) {
    SCOPED_TRACE(bad);
    reports.clear();
    start(two_maps({link(2, bad, 1)}), {5, 5});
    DoorLink out;
    ASSERT_TRUE(FIND_DOORLINK(out, 2));
    EXPECT_EQ(out.dest_door, bad);
    EXPECT_EQ(out.dest_map, 1);
    // Cleared so that a value found after CHECKDOORS can't be left over from entering the map.
    GAMESTATE.fade_in_queued = 0;
    CHECKDOORS();
    EXPECT_EQ(GAMESTATE.map.current_map, 0);
    EXPECT_EQ(HEROPOS(0), (XYPair{100, 100}));
    EXPECT_EQ(GAMESTATE.fade_in_queued, 0);
    EXPECT_EQ(reports, std::vector<std::string>{"Door 2 on map 0 links to out-of-range door " + std::to_string(bad)});
  }
}

TEST_F(DoorUseTest, ArrivingOnADoorEntersTheDestinationAtItsDoor) {
  // The link that needs tag 5 is passed over; the second leads to door 0 of map 1 on tile (7, 4),
  // which is pixel (140, 80).
  start(two_maps({link(0, 0, 1, 5), link(0, 0, 1)}), {3, 2});
  GAMESTATE.random_battle_countdown = -5;
  CHECKDOORS();
  EXPECT_EQ(GAMESTATE.map.current_map, 1);
  EXPECT_EQ(HEROPOS(0), (XYPair{140, 80}));
  EXPECT_TRUE(GAMESTATE.map.door[0].exists);
  EXPECT_EQ(GAMESTATE.map.door[0].x, 7);
  EXPECT_NE(GAMESTATE.fade_in_queued, 0);
  EXPECT_EQ(GAMESTATE.fade_in_delay, 1);
  EXPECT_GE(GAMESTATE.random_battle_countdown, 40);
  EXPECT_LE(GAMESTATE.random_battle_countdown, 159);
}

// A door is taken only by a step that ends on it, not by an arrival forced
// while the leader stands there.
TEST_F(DoorUseTest, OnlyAStepOntoTheDoorTileTakesTheDoor) {
  start(two_maps({link(0, 0, 1)}), {3, 2});
  UPDATE_HEROES(true);
  EXPECT_EQ(GAMESTATE.map.current_map, 0);

  SET_HEROPOS(0, {2 * 20, 2 * 20});
  state_game.herow[0].speed = 4;
  // An x distance of -20 is a step right, from (2, 2) onto the door tile (3, 2). At speed 4 that
  // is 5 ticks, and the limit of 30 keeps a failure from looping for good.
  SET_LEADER_STEP(false, -20, 1);
  for (int32_t t = 0; t < 30 && GAMESTATE.map.current_map == 0; ++t) UPDATE_HEROES(false);
  EXPECT_EQ(GAMESTATE.map.current_map, 1);
  EXPECT_EQ(HEROPOS(0), (XYPair{140, 80}));
}

TEST_F(DoorUseTest, SuspendedDoorsAndDoorlessVehiclesLeaveDoorTilesInert) {
  for (int32_t variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    // Variant 0 suspends doors, 1 puts the leader on a vehicle whose definition is left at its
    // defaults, and 2 blocks nothing. Door 2 leads to door 0 of the same map, so a door taken
    // shows as a move from (100, 100) to (60, 40).
    start(two_maps({link(2, 0, 0)}), {5, 5});
    state_play.vstate = VehicleState{};
    if (variant == 0) gamedata_game.gen[genSuspendBits] |= 1 << 10;
    if (variant == 1) state_play.vstate.active = -1;
    CHECKDOORS();
    if (variant < 2) {
      EXPECT_EQ(HEROPOS(0), (XYPair{100, 100}));
      // A script or box can still use the door.
      USEDOOR(2, 0);
    }  // else the door was taken, into the same map
    EXPECT_EQ(GAMESTATE.map.current_map, 0);
    EXPECT_EQ(HEROPOS(0), (XYPair{60, 40}));
    EXPECT_EQ(GAMESTATE.fade_in_queued, variant == 2 ? -1 : 0);
    // These globals outlive the pass; a suspend bit left set would block the next variant's door
    // for the wrong reason.
    gamedata_game.gen[genSuspendBits] = 0;
    state_play.vstate = VehicleState{};
    GAMESTATE.fade_in_queued = 0;
  }
}

}  // namespace
