/*
 * Enters small built maps through PREPARE_MAP and checks what each kind of entry loads afresh,
 * keeps or queues. The fixture sets up a one-hero party and the slices; a test then writes its
 * maps as lumps, enters one, alters the live state with marker values, and enters again to see
 * which markers survive. Almost everything under test is global state, so the maps must be written
 * before the first entry, and loops must put back whatever an earlier pass changed.
 */
#include "map/mapentry.h"

#include "../gamedata/gamedatatest.h"
#include "mapslicetest.h"
#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "map/walkabouts.h"
#include "os/folders.h"
#include "script/triggers.h"
#include "slices/plotslices.h"
#include "slices/slices.h"
#include "sprites/spritetypes.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamehooks.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/mapstate.h"
#include "state/partyupdates.h"
#include "state/vehiclestate.h"
#include "support/mapbuilder.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Refilled by every enter(): the script log's text first, if the entry wrote one, then the queued
// scripts in queue order.
std::vector<std::string> calls;

// Outer index y, inner index x, each cell the same tile, so one cell is enough to tell which layer
// was loaded.
std::vector<std::vector<uint8_t>> rows(int32_t wide, int32_t high, uint8_t tile) {
  return std::vector<std::vector<uint8_t>>(static_cast<size_t>(high), std::vector<uint8_t>(static_cast<size_t>(wide), tile));
}

// Map 0: 16x10 (the smallest size), two layers, a villager at (2, 1), a
// door, named "Meadow", autorun script 5 with argument 9, music 3 (song 2),
// after-battle script 6. Map 1: 20x12, one layer, nothing on it.
MapBuilder open_map(int32_t wide, int32_t high) {
  return MapBuilder(std::vector<std::string>(static_cast<size_t>(high), std::string(static_cast<size_t>(wide), '.')));
}
// Returned by value, so a test can chain one more gmap() onto it to override a setting without
// touching the other tests' map.
MapBuilder meadow() {
  MapBuilder map = open_map(16, 10);
  map.layer(rows(16, 10, 1)).layer(rows(16, 10, 2)).npc_def(NpcDefinition{}).npc(0, {2, 1}).door(4, 3).name("Meadow");
  // The music setting is the song number plus one: 3 plays song 2. The 30 comes back as
  // map_name_ticks.
  map.gmap(1, 3).gmap(4, 30).gmap(7, 5).gmap(8, 9).gmap(12, 6);
  return map;
}
MapBuilder field() {
  MapBuilder map = open_map(20, 12);
  map.name("Field");
  return map;
}

class MapEntryTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    calls.clear();
    write_game(GameBuilder().add_lump("binsize.bin", current_binsize_lump()));
    std::filesystem::create_directories("tmp");
    // Ends in a slash because file names are appended to it directly.
    tmpdir = std::filesystem::absolute("tmp").string() + "/";
    set_up_map_mode_slices();
    GAMESTATE.script_log.enabled = -1;
    GAMESTATE.script_log.filename = tmpdir + "script_log.txt";
    // Matches no map number, so the first entry to map 0 can't look like a return to the map just
    // left.
    GAMESTATE.map.last_map = -1;
    // The song expected after a battle on a map whose music setting is -1.
    GAMESTATE.music_before_battle = 7;
    // Wren in slot 0 at (1, 1).
    GAMESTATE.party[0].id = 0;
    GAMESTATE.party[0].walkabout_slice = CREATE_HERO_SLICES(0);
    // The walker ranks are rebuilt from the party slots, so the hero has to be in its slot before
    // this, and is positioned by rank after it.
    UPDATE_HEROW_ON_PARTY_CHANGE();
    SET_HEROPOS(0, {20, 20});
  }
  void TearDown() override {
    CLEANUP_GAME_SLICES();
    UNLOAD_MAP_DATA();
    GameDataTest::TearDown();
  }

  // The maps' lumps, map n being maps[n]; gmap sized as the game's.
  void write_maps(const std::vector<MapBuilder>& maps, bool zone_lumps = true) {
    GameBuilder game;
    add_maps(game, archinym, maps);
    write_game(game);
    // Removed after writing, to leave a map that has its other lumps but no zones. The name
    // pattern fits map numbers below 10.
    if (!zone_lumps)
      for (size_t m = 0; m < maps.size(); ++m) std::filesystem::remove(game_file(archinym + ".z0" + std::to_string(m)));
    // Zeroed as well as sized, so no setting from an earlier pass is left over.
    state_game.gmap.assign(static_cast<size_t>(DIMBINSIZE(binMAP)) + 1, 0);
    gamedata_game.gen[genHighestMap] = static_cast<int32_t>(maps.size()) - 1;  // as a loaded game has it
  }
  // Enters map; calls holds what it did, then what it queued.
  void enter(int32_t map, bool afterbat = false, bool afterload = false) {
    calls.clear();
    script_play.script_queue.clear();
    GAMESTATE.map.current_map = map;
    // The log is deleted first so that the text read back belongs to this entry alone; removing a
    // file that isn't there is harmless.
    std::filesystem::remove(GAMESTATE.script_log.filename);
    PREPARE_MAP(afterbat, afterload);
    if (std::filesystem::exists(GAMESTATE.script_log.filename))
      calls.push_back("log" + read_file_bytes(GAMESTATE.script_log.filename));
    for (const auto& f : script_play.script_queue) {
      std::string line = "queued " + std::to_string(f->script_id) + " " + f->trigger_type + " '" + f->trigger_loc +
                         "'" + (f->double_trigger_check ? " checked" : "") + " p" + std::to_string(f->priority) +
                         " args";
      for (int32_t i = 0; i < f->argc; i++) line += " " + std::to_string(f->args[i]);
      calls.push_back(line);
    }
  }
};

TEST_F(MapEntryTest, ANewMapIsLoadedWholeAndItsAutorunTriggered) {
  write_maps({meadow(), field()}, false);
  // A mouse pathing and a ride end on entry.
  GAMESTATE.hero_pathing[0].mode = 2;
  GAMESTATE.hero_pathing[0].by_user = -1;
  state_play.vstate.active = -1;
  state_play.vstate.old_speed = 4;
  enter(0);
  EXPECT_EQ(GAMESTATE.hero_pathing[0].mode, 0);
  EXPECT_EQ(state_play.vstate.active, 0);
  EXPECT_EQ(state_game.mapsize, (XYPair{16, 10}));
  ASSERT_EQ(state_game.maplayers.size(), 2u);
  EXPECT_EQ(state_game.maplayers[1].data[0], 2);
  EXPECT_EQ(state_game.wallmap.wide, 16);
  EXPECT_EQ(state_game.foemap.wide, 16);
  // No zone lump: an empty zone map of the map's size.
  EXPECT_EQ(state_game.zonemap.wide, 16);
  EXPECT_EQ(state_game.zonemap.high, 10);
  EXPECT_EQ(state_play.npc[0].id, 1);
  EXPECT_NE(state_play.npc[0].slice, nullptr);
  // Tile 2 at 20 pixels a tile.
  EXPECT_EQ(state_play.npc[0].x, 40);
  EXPECT_TRUE(GAMESTATE.map.door[0].exists);
  EXPECT_EQ(GAMESTATE.map.map_name, "Meadow");
  EXPECT_EQ(GAMESTATE.map_name_display, "Meadow");
  EXPECT_EQ(GAMESTATE.map_name_ticks, 30);
  EXPECT_EQ(state_game.gmap[31], 2);  // the settings update's default
  EXPECT_EQ(GAMESTATE.music_change_song, 2);
  EXPECT_EQ(GAMESTATE.map.last_map, 0);
  EXPECT_NE(state_game.SliceTable.MapLayer[1], nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"log\r\nLoading map 0",
                                             "queued 5 map autorun 'map 0' checked p0 args 9"}));
  // The leader is kept on a smaller map.
  SET_HEROPOS(0, {300, 300});
  enter(1);
  EXPECT_EQ(state_game.mapsize, (XYPair{20, 12}));
  // The map is 400 by 240 pixels, so the last row starts at 11 * 20 = 220. Only y is pulled in; x
  // = 300 still fits below 380.
  EXPECT_EQ(HEROPOS(0), (XYPair{300, 220}));
  EXPECT_EQ(state_play.npc[0].id, 0);
  EXPECT_EQ(GAMESTATE.map.map_name, "Field");
}

TEST_F(MapEntryTest, MusicByTheMapSettingTheBattleAndSuspendBit9) {
  struct Case {
    int32_t music;  // gmap(1)
    bool afterbat, suspended;
    int32_t queued;  // -2: nothing queued
  };
  // A setting of 0 queues -1, which is a real change, while a setting of -1 queues nothing unless
  // a battle has just ended. Suspend bit 9 wins over both.
  const Case cases[] = {
      {3, false, false, 2}, {0, false, false, -1}, {-1, false, false, -2},
      {-1, true, false, 7},  // the music from before the battle
      {3, false, true, -2}, {-1, true, true, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("music " + std::to_string(c.music) + (c.afterbat ? " after a battle" : "") +
                 (c.suspended ? " suspended" : ""));
    write_maps({meadow().gmap(1, c.music)});
    gamedata_game.gen[genSuspendBits] = c.suspended ? 1 << 9 : 0;
    GAMESTATE.music_change_delay = 0;
    // A value no case queues, so an untouched song can be told from the -1 that setting 0 gives.
    GAMESTATE.music_change_song = -2;
    enter(0, c.afterbat);
    EXPECT_EQ(GAMESTATE.music_change_song, c.queued);
    EXPECT_EQ(GAMESTATE.music_change_delay, c.queued == -2 ? 0 : 2);
  }
}

TEST_F(MapEntryTest, NpcsAreRememberedOnlyWhenTheMapAsksForIt) {
  for (int32_t setting : {1, 2}) {
    SCOPED_TRACE("gmap(17) " + std::to_string(setting));
    write_maps({meadow().gmap(17, setting), field()});
    // Drops what the previous pass saved for map 0; otherwise setting 2 would start with setting
    // 1's remembered NPCs.
    DELETEMAPSTATE(0, -1, "map");
    enter(0);
    state_play.npc[0].x = 100;
    if (setting == 2) SAVEMAPSTATE_NPCL(0, "map");  // a snapshot that must be ignored
    enter(1);
    EXPECT_EQ(state_play.npc[0].id, 0);
    enter(0);
    // 100 is the moved position, remembered on leaving; 40 is tile 2 from the map's own lump.
    EXPECT_EQ(state_play.npc[0].x, setting == 1 ? 100 : 40);
    EXPECT_NE(state_play.npc[0].slice, nullptr);
  }
}

TEST_F(MapEntryTest, TileLayersAreRememberedByGmap18) {
  write_maps({meadow().gmap(18, 1), field()});
  enter(0);
  state_game.maplayers[0].data[0] = 9;
  // The wall map is remembered together with the tiles under the one setting.
  state_game.wallmap.data[0] = 15;
  enter(1);
  enter(0);
  EXPECT_EQ(state_game.maplayers[0].data[0], 9);
  EXPECT_EQ(state_game.wallmap.data[0], 15);
}

TEST_F(MapEntryTest, AfterABattleTheNpcsSlicesAndTrailStayAndTheScriptHearsTheResult) {
  for (int32_t won : {-1, 0}) {
    SCOPED_TRACE(won ? "won" : "lost");
    write_maps({meadow()});
    enter(0);
    // The pointers are compared later: the same slices must still be in use, not equal ones built
    // anew.
    Slice* walkabout = state_play.npc[0].slice;
    Slice* layer = state_game.SliceTable.MapLayer[0];
    state_play.npc[0].x = 100;
    state_play.cats[5] = {1, 2, 0, 3};
    state_game.maplayers[0].data[0] = 9;
    GAMESTATE.won_last_battle = won;
    GAMESTATE.hero_pathing[0].mode = 2;
    GAMESTATE.hero_pathing[0].by_user = -1;
    enter(0, true);
    EXPECT_EQ(GAMESTATE.hero_pathing[0].mode, 0);  // cancel_on_battle is on by default
    EXPECT_EQ(state_play.npc[0].slice, walkabout);
    EXPECT_EQ(state_play.npc[0].x, 100);
    EXPECT_EQ(state_game.SliceTable.MapLayer[0], layer);
    EXPECT_EQ(state_play.cats[5], (TrailPoint{1, 2, 0, 3}));
    EXPECT_EQ(state_game.maplayers[0].data[0], 1);  // the tiles are loaded again
    // The map's after-battle script 6 is queued in place of autorun script 5. Its argument is 1 or
    // 0, although the won flag itself is -1 or 0.
    EXPECT_EQ(calls, (std::vector<std::string>{"log\r\nLoading map 0 (reloading after a battle)",
                                               std::string("queued 6 afterbattle '' p0 args ") + (won ? "1" : "0")}));
  }
}

TEST_F(MapEntryTest, ALoadedGameKeepsTheTrailAndDropsTheLeadersStep) {
  write_maps({meadow()});
  state_play.cats[5] = {1, 2, 0, 3};
  // A half-finished step of 12 pixels at speed 10; the load must clear the step and return the
  // speed to 4.
  state_game.herow[0].xgo = 12;
  state_game.herow[0].speed = 10;
  enter(0, false, true);
  EXPECT_EQ(state_play.cats[5], (TrailPoint{1, 2, 0, 3}));
  EXPECT_EQ(state_game.herow[0].xgo, 0);
  EXPECT_EQ(state_game.herow[0].speed, 4);
  // A new entry collapses the trail onto the leader.
  enter(0);
  EXPECT_EQ(state_play.cats[5].x, HEROX(0));
  EXPECT_EQ(state_play.cats[5].y, HEROY(0));
}

TEST_F(MapEntryTest, ADoorWithinTheMapWhileRidingKeepsTheVehiclesHeightAndSpeed) {
  write_maps({meadow()});
  enter(0);
  state_play.vstate.active = -1;
  state_play.vstate.npc = 0;
  state_play.vstate.definition.elevation = 6;
  state_play.vstate.definition.speed = 3;
  // Marks the entry as a door within the map. Without it the ride would end, as in the first test;
  // the entry uses the flag up and sets it back to 0.
  GAMESTATE.map.same_map = -1;
  enter(0);
  EXPECT_NE(state_play.vstate.active, 0);
  for (int32_t rank = 0; rank < kCaterpillarRanks; ++rank) EXPECT_EQ(HEROZ(rank), 6);
  EXPECT_EQ(state_play.npc[0].z, 6);
  // The vehicle's speed setting 3 gives a walking speed of 10, not 3.
  EXPECT_EQ(state_game.herow[0].speed, 10);
  EXPECT_EQ(GAMESTATE.map.same_map, 0);
}

TEST_F(MapEntryTest, BitmaskReloadsOnlyTheNamedParts) {
  write_maps({meadow()});
  enter(0);
  state_game.maplayers[0].data[0] = 9;
  state_play.npc[0].x = 100;
  state_game.gmap[4] = 77;
  SETZONETILE(state_game.zonemap, 3, 0, 0);
  // Just these two bits: tile 9 goes back to 1 and zone 3 is cleared, while the moved NPC and the
  // changed setting 4 stay.
  LOADMAP_BITMASK(0, mapstateTilemap | mapstateZonemap);
  EXPECT_EQ(state_game.maplayers[0].data[0], 1);
  EXPECT_FALSE(CHECKZONEATTILE(state_game.zonemap, 3, 0, 0));
  EXPECT_EQ(state_play.npc[0].x, 100);
  EXPECT_EQ(state_game.gmap[4], 77);
}

TEST_F(MapEntryTest, AFollowedSliceThatIsGoneStopsTheCamera) {
  write_maps({meadow()});
  gamedata_game.gen[genCameraMode] = 4;
  // The handle of the slice to follow; nothing has been stored under 3 yet, so both mode and
  // argument are reset.
  gamedata_game.gen[genCameraArg1] = 3;
  enter(0);
  EXPECT_EQ(gamedata_game.gen[genCameraMode], 0);
  EXPECT_EQ(gamedata_game.gen[genCameraArg1], 0);
  SET_PLOTSLICE_HANDLE(NEWSLICEOFTYPE(slContainer, state_game.SliceTable.ScriptLayer), 3);
  // Set again because the first entry zeroed both. Handle 3 now has a live slice, so the mode
  // survives.
  gamedata_game.gen[genCameraMode] = 4;
  gamedata_game.gen[genCameraArg1] = 3;
  enter(0);
  EXPECT_EQ(gamedata_game.gen[genCameraMode], 4);
}

}  // namespace
