/*
 * Runs the commands for zones, doors, wall checks and vehicles against a small two-map game. The
 * fixture writes both maps to a game directory and installs map 0 as the current one, so door
 * queries on map 1 have to be answered from the written game. Error cases compare the exact
 * reports, with the command's name in front where the message carries it. The slice test sets up
 * and cleans up its own map slices, since the fixture doesn't.
 */
#include "commands/commandtest.h"
#include "../map/mapslicetest.h"
#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/zonemap.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "script/commandnames.h"
#include "slices/plotslices.h"
#include "slices/slices.h"
#include "state/camera.h"
#include "state/currentmap.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/lumpreload.h"
#include "state/plotstr.h"
#include "state/tags.h"
#include "state/vehiclestate.h"
#include "support/gamebuilder.h"
#include "support/gamedatalumps.h"
#include "support/mapbuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace commandtest;

constexpr int32_t kDismountvehicle = 34, kCheckherowall = 258, kReadzone = 480, kWritezone = 481,
                  kZoneatspot = 482, kZonenumtiles = 483, kGetzonename = 487, kGetzoneextra = 488,
                  kSetzoneextra = 489, kDoorx = 521, kDoory = 522, kDoordestinationid = 523,
                  kDoordestinationmap = 524, kDoorexists = 525, kDooratspot = 550, kCheckwallcollisionx = 623,
                  kCheckwallcollisiony = 624, kMoveslicewithwallchecking = 625, kMountvehicle = 665, kDismountvehiclegracefully = 710;

// The message as reported: the command's name (from the game's command
// names, else "cmd" + id) in front.
std::string named(int32_t id, const std::string& text) { return COMMANDNAME(id) + ": " + text; }

// Makes a link from a door on the map that holds the link to a door on dest_map. A tag1 of 0 sets
// no condition.
DoorLink link(int32_t source, int32_t dest_door, int32_t dest_map, int32_t tag1 = 0) {
  DoorLink l;
  l.source_door = source;
  l.dest_door = dest_door;
  l.dest_map = dest_map;
  l.tag1 = tag1;
  return l;
}

// Map 0 (16x10, cropped): zones 1 and 2 on (3, 4), zone 1 named "Marsh" over
// a 2x2 square; doors 12 and 40 on (2, 2), door 3 on (5, 1) whose only link
// needs tag 30; a wall on the right of (1, 1). Map 1: door 0 on (7, 4), linked
// to map 0's door 3.
class ZoneCommandsTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    workingdir = std::filesystem::absolute("game").string();
    archinym = "quest";
    lumpprefix = workingdir + "/" + archinym;
    std::filesystem::create_directories(workingdir);
    MapBuilder second(std::vector<std::string>(10, std::string(16, '.')));
    second.door(7, 4).door_link(link(0, 3, 0));
    maps_ = {doors_map(), second};
    GameBuilder game;
    game.add_lump("binsize.bin", current_binsize_lump());
    add_maps(game, archinym, maps_);
    // Runs before the lumps are written, so that no file kept open from an earlier test stands in
    // the way of the new ones.
    close_lazily_closed_files();
    ASSERT_EQ(game.write_rpgdir(workingdir), "");
    // Comes after the write, so record sizes cached earlier give way to those of the new
    // binsize.bin.
    CLEAR_BINSIZE_CACHE();
    // Makes 0 and 1 the valid map numbers, which is why map 9 is refused in the door tests.
    gamedata_game.gen[genHighestMap] = 1;
    // Only map 0 goes into the current map state.
    maps_[0].install();
    GAMESTATE.map.current_map = 0;
    GAMESTATE.party[0].id = 0;
    state_game.herow[0].speed = 4;
  }
  void TearDown() override {
    // Files of the game directory are closed before the base class tears down.
    close_lazily_closed_files();
    CommandTest::TearDown();
  }
  static MapBuilder doors_map() {
    std::vector<std::string> art(10, std::string(16, '.'));
    // Tiles are 20 pixels wide, so this wall stands at x = 40 beside pixels y = 20 to 39. The wall
    // tests take their distances from it.
    art[1][1] = '>';
    MapBuilder map(art);
    map.zone(1, 3, 4, 2, 2, "Marsh").zone(2, 3, 4, 1, 1);
    // Doors are numbered in the order added: 0..2 on (0, 9), 3 on (5, 1),
    // 4..11 on (0, 9), 12 on (2, 2), 13..39 on (0, 9), 40 on (2, 2).
    for (int32_t d = 0; d <= 40; ++d) {
      if (d == 3) map.door(5, 1);
      else if (d == 12 || d == 40) map.door(2, 2);
      else map.door(0, 9);
    }
    map.door_link(link(3, 0, 1, 30));
    return map;
  }
  std::vector<MapBuilder> maps_;
};

TEST_F(ZoneCommandsTest, ZonesAreReadWrittenAndCountedWithTheirErrors) {
  // The 2x2 square starting at (3, 4) ends at (4, 5), so this is its far corner. Zone 2 covers
  // only (3, 4).
  EXPECT_EQ(run_command(kReadzone, {1, 4, 5}), 1);
  EXPECT_EQ(run_command(kReadzone, {2, 4, 5}), 0);
  EXPECT_EQ(run_command(kZonenumtiles, {1}), 4);
  EXPECT_EQ(run_command(kReadzone, {0, 4, 5}), 0);
  EXPECT_EQ(reports, (std::vector<Report>{{5, named(kReadzone, "invalid zone ID 0")}}));
  // Columns run from 0 to 15, so 16 is the first one off the map.
  EXPECT_EQ(run_command(kReadzone, {1, 16, 0}), 0);
  EXPECT_EQ(reports, (std::vector<Report>{{5, named(kReadzone, "invalid map position 16,0 -- map is 16*10 tiles")}}));

  // The result 1 says that the edit was accepted, not that the tile changed. The tile counts that
  // follow tell the two apart.
  EXPECT_EQ(run_command(kWritezone, {1, 3, 4, 1}), 1);  // already there
  EXPECT_EQ(run_command(kWritezone, {9, 0, 0, 0}), 1);  // removing what isn't there
  EXPECT_EQ(run_command(kZonenumtiles, {1}), 4);
  EXPECT_EQ(run_command(kWritezone, {1, 0, 0, 1}), 1);
  EXPECT_EQ(run_command(kZonenumtiles, {1}), 5);
  EXPECT_EQ(run_command(kWritezone, {1, 0, 0, 0}), 1);
  EXPECT_EQ(run_command(kZonenumtiles, {1}), 4);
  EXPECT_TRUE(reports.empty());

  // Fifteen zones fill tile (3, 4); a sixteenth is refused.
  for (int32_t id = 3; id <= 15; ++id) ASSERT_EQ(run_command(kWritezone, {id, 3, 4, 1}), 1) << id;
  // Zones 1 and 2 were on the tile already and the loop added thirteen more.
  EXPECT_EQ(run_command(kZoneatspot, {3, 4, -1}), 15);
  EXPECT_EQ(run_command(kWritezone, {16, 3, 4, 1}), 0);
  EXPECT_EQ(reports, (std::vector<Report>{
                         {5, "writezone: the maximum number of zones, 15, already overlap at 3,4; attempt to add "
                             "another failed"}}));
  // The refused zone pushed nothing out: the last index still holds zone 15.
  EXPECT_EQ(run_command(kZoneatspot, {3, 4, 14}), 15);
  EXPECT_EQ(run_command(kReadzone, {16, 3, 4}), 0);
}

TEST_F(ZoneCommandsTest, ZoneatspotCountsOrIndexes) {
  // A count of -1 asks how many zones are on the tile, here 2. From 0 up it is an index in order
  // of zone number, so 0 gives zone 1 and 1 gives zone 2. An index past the end gives 0 quietly,
  // while anything below -1 is reported.
  const struct {
    int32_t x, y, count, result;
    std::vector<Report> reports;
  } cases[] = {
      {0, 0, -1, 0, {}},
      {3, 4, -1, 2, {}},
      {3, 4, 0, 1, {}},
      {3, 4, 1, 2, {}},
      {3, 4, 5, 0, {}},
      {3, 4, -2, 0, {{5, "zone at spot: bad 'count' argument -2"}}},
      {-1, 4, 0, 0, {{5, named(kZoneatspot, "invalid map position -1,4 -- map is 16*10 tiles")}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.count));
    EXPECT_EQ(run_command(kZoneatspot, {c.x, c.y, c.count}), c.result);
    EXPECT_EQ(reports, c.reports);
  }
}

TEST_F(ZoneCommandsTest, ZoneNamesAndExtraData) {
  // The string register comes first and the zone second.
  run_command(kGetzonename, {3, 1});
  EXPECT_EQ(state_play.plotstr[3].str, "Marsh");
  run_command(kSetzoneextra, {1, 2, -77});
  EXPECT_EQ(run_command(kGetzoneextra, {1, 2}), -77);
  // A zone never used reads 0 and gets an empty record.
  const size_t before = state_game.zonemap.zoneinfo.size();
  EXPECT_EQ(run_command(kGetzoneextra, {600, 0}), 0);
  EXPECT_EQ(state_game.zonemap.zoneinfo.size(), before + 1);
  // Both checks report.
  EXPECT_EQ(run_command(kGetzoneextra, {0, 3}), 0);
  EXPECT_EQ(reports, (std::vector<Report>{{5, named(kGetzoneextra, "invalid zone ID 0")},
                                          {5, named(kGetzoneextra, "invalid extra data number 3")}}));
  run_command(kSetzoneextra, {1, -1, 5});
  EXPECT_EQ(reports, (std::vector<Report>{{5, named(kSetzoneextra, "invalid extra data number -1")}}));
  // A bad string register is reported at level 4 and a bad zone at level 5.
  run_command(kGetzonename, {100, 0});
  EXPECT_EQ(reports, (std::vector<Report>{{4, named(kGetzonename, "invalid string ID 100")},
                                          {5, named(kGetzonename, "invalid zone ID 0")}}));
}

// Zone edits mark the zone map as changed in game, so a live-preview reload
// that keeps in-game changes doesn't discard them; refused edits and reads don't.
TEST_F(ZoneCommandsTest, ZoneEditsMarkTheZoneMapChanged) {
  // A dirty value of -1 means changed. The mark follows from the edit being accepted, so removing
  // a zone from a tile that lacks it counts as well.
  const struct {
    const char* what;
    int32_t id;
    std::vector<int32_t> args;
    int32_t dirty;
  } cases[] = {
      {"adding a tile", kWritezone, {1, 0, 0, 1}, -1},
      {"removing a zone the tile lacks", kWritezone, {9, 0, 0, 0}, -1},
      {"an off-map tile", kWritezone, {1, 16, 0, 1}, 0},
      {"an extra value", kSetzoneextra, {1, 0, 5}, -1},
      {"a bad extra number", kSetzoneextra, {1, 3, 5}, 0},
      {"reading an extra value", kGetzoneextra, {1, 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for every row, or the mark left by an earlier edit would hide a missing or wrong
    // one.
    state_run.lump_reloading.zonemap.dirty = 0;
    run_command(c.id, c.args);
    EXPECT_EQ(state_run.lump_reloading.zonemap.dirty, c.dirty);
  }
}

TEST_F(ZoneCommandsTest, DoorsOfThisMapAndAnother) {
  // The second argument is the map, with -1 for the current one. Door 150 answers -1 without a
  // report, while door 70, a valid number that no door uses, answers -1 with one. Doorexists
  // answers 0 for the same door and reports nothing. Of doors 12 and 40 on (2, 2), the lower
  // number is returned.
  const struct {
    const char* what;
    int32_t id;
    std::vector<int32_t> args;
    int32_t result;
    std::vector<Report> reports;
  } cases[] = {
      {"doorx", kDoorx, {3, -1}, 5, {}},
      {"doory of the current map by number", kDoory, {3, 0}, 1, {}},
      {"door 150", kDoorx, {150, -1}, -1, {}},
      {"an unused door", kDoorx, {70, -1}, -1, {{5, named(kDoorx, "invalid (non-existent) door object id 70")}}},
      {"doorexists", kDoorexists, {40, -1}, 1, {}},
      {"doorexists, unused", kDoorexists, {70, -1}, 0, {}},
      {"another map's door", kDoorx, {0, 1}, 7, {}},
      {"another map's door y", kDoory, {0, 1}, 4, {}},
      {"a bad map", kDoorx, {0, 9}, -1, {{5, named(kDoorx, "invalid map number 9")}}},
      {"a link needing an unset tag", kDoordestinationmap, {3, -1}, -1, {}},
      {"another map's link", kDoordestinationid, {0, 1}, 3, {}},
      {"another map's link's map", kDoordestinationmap, {0, 1}, 0, {}},
      {"dooratspot: the lowest door", kDooratspot, {2, 2}, 12, {}},
      {"dooratspot: none", kDooratspot, {9, 9}, -1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run_command(c.id, c.args), c.result);
    EXPECT_EQ(reports, c.reports);
  }
  // The link itself hasn't changed. With its tag on, the query that answered -1 in the table now
  // finds map 1.
  SETTAG(30, 1);
  EXPECT_EQ(run_command(kDoordestinationmap, {3, -1}), 1);
  EXPECT_EQ(run_command(kDoordestinationid, {3, -1}), 0);
}

TEST_F(ZoneCommandsTest, WallTestsForAHeroAndABox) {
  // Pixel (20, 20) is the corner of tile (1, 1), the one with the wall on its right.
  SET_HEROPOS(1, {20, 20});
  // Only direction 1, towards the wall, is blocked. The value 4 lies past the four directions and
  // answers 0.
  const struct {
    int32_t dir, blocked;
  } dirs[] = {{1, 1}, {0, 0}, {3, 0}, {4, 0}};
  for (const auto& d : dirs) EXPECT_EQ(run_command(kCheckherowall, {1, d.dir}), d.blocked) << d.dir;
  SET_HEROPOS(1, {0, 0});
  EXPECT_EQ(run_command(kCheckherowall, {1, 0}), 1);  // the map's edge

  // A 10x10 box at (20, 20) moving right hits the wall on the right of (1, 1).
  EXPECT_EQ(run_command(kCheckwallcollisionx, {20, 20, 10, 10, 0, 0, 100}), 0);
  // The arguments are position, size, movement and friction. The box's right edge is at 30 and the
  // wall at 40, so only 10 of the 30 pixels are allowed.
  EXPECT_EQ(run_command(kCheckwallcollisionx, {20, 20, 10, 10, 30, 0, 100}), 10);
  // Diagonally into the wall: friction 100 stops, 0 slides on down it.
  EXPECT_EQ(run_command(kCheckwallcollisiony, {20, 20, 10, 10, 30, 30, 100}), 10);
  EXPECT_EQ(run_command(kCheckwallcollisiony, {20, 20, 10, 10, 30, 30, 0}), 30);
  // A negative size is refused with a report, and the answer is 0 rather than the 5 asked for.
  EXPECT_EQ(run_command(kCheckwallcollisionx, {20, 20, -1, 10, 5, 5, 100}), 0);
  EXPECT_EQ(reports, (std::vector<Report>{{5, named(kCheckwallcollisionx, "negative width or height not allowed")}}));
}

// A slice moves by what the walls let its box move, in map pixels (its
// screen position plus the camera); the result is the last step's walls.
TEST_F(ZoneCommandsTest, MoveslicewithwallcheckingSlidesTheSlice) {
  // Creates the root slice that the new slice is attached to on the next line.
  set_up_map_mode_slices();
  Slice* sl = NEWSLICE(state_game.SliceTable.Root);
  sl->Width = sl->Height = 10;
  const int32_t handle = FIND_PLOTSLICE_HANDLE(sl);
  // With the camera 10 pixels to the right, a slice at screen x 10 is at map pixel 20. Leaving the
  // camera out would put it 20 pixels from the wall instead of 10.
  state_play.camera = {10, 0};
  const struct {
    const char* what;
    std::vector<int32_t> args;
    int32_t result;
    XYPair pos;
  } cases[] = {
      {"into the wall: stopped there", {handle, 30, 0}, 2, {20, 20}},
      {"diagonally, friction 100: stopped", {handle, 30, 30, 100}, 2, {20, 30}},
      {"diagonally, friction 0: slides on, the last step free", {handle, 30, 30, 0}, 0, {20, 50}},
      {"no wall", {handle, -5, 5}, 0, {5, 25}},
  };
  // The command moves the slice for real, so each row puts it back first. From x = 10 the wall
  // allows 10 pixels, giving 20. With friction 100 the diagonal move also stops at 10 down, giving
  // y = 30; with friction 0 it goes the full 30 down, giving 50.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sl->X = 10;  // map pixel 20 with the camera
    sl->Y = 20;
    EXPECT_EQ(run_command(kMoveslicewithwallchecking, c.args), c.result);
    EXPECT_EQ((XYPair{sl->X, sl->Y}), c.pos);
    EXPECT_TRUE(reports.empty());
  }
  // The next handle belongs to no slice, so the command reports once and answers 0.
  EXPECT_EQ(run_command(kMoveslicewithwallchecking, {handle + 1, 5, 5}), 0);
  EXPECT_EQ(reports.size(), 1u);
  // The test's slice hangs under the root, so it goes with the rest and needs no delete of its
  // own.
  CLEANUP_GAME_SLICES();
}

TEST_F(ZoneCommandsTest, DismountingWithoutARideDoesNothing) {
  // A step in progress gives the dismount commands something to disturb: without a ride they must
  // leave it at 12.
  state_game.herow[0].xgo = 12;
  run_command(kDismountvehiclegracefully, {});
  run_command(kDismountvehicle, {});
  EXPECT_EQ(state_game.herow[0].xgo, 12);
  EXPECT_FALSE(VEHICLE_IS_ANIMATING());
  EXPECT_EQ(state_play.vstate.active, 0);
  // By the -1 minus instance rule, -301 would be instance 300. The command reports the bad
  // reference and the hero is still not riding.
  run_command(kMountvehicle, {-301});
  EXPECT_EQ(reports, (std::vector<Report>{{5, named(kMountvehicle, "invalid NPC reference -301")}}));
  EXPECT_EQ(state_play.vstate.active, 0);
}

}  // namespace
