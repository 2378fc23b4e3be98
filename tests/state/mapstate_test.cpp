/*
 * Checks the snapshots of a map's state: saving them as files in tmpdir, loading them back and
 * deleting them. A bit mask picks the kinds, with 1 for settings, 8 for tiles, 16 for walls, 32
 * for zones and 63 for all six. Loading tries the snapshot first and, unless told not to, falls
 * back to the map's own lump through the LOADMAP hook. The fixture swaps the hooks for recorders
 * that write to a HookLog, so a test reads from the recorded calls whether a fallback took place.
 */
#include "state/mapstate.h"

#include "../gamedata/gamedatatest.h"
#include "gamedata/maplumps.h"
#include "gamedata/tilemaps.h"
#include "os/folders.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/lumpreload.h"
#include "state/npcinstances.h"
#include "support/maplumps.h"

#include "os/paths.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// An instance with the given fields set.
NpcInstance npc_with(std::initializer_list<std::pair<int32_t NpcInstance::*, int32_t>> fields) {
  NpcInstance npc;
  for (const auto& [field, value] : fields) npc.*field = value;
  return npc;
}

// What the hooks were asked to do; the map's data is state's own.
struct HookLog {
  std::vector<std::string> calls;
  bool scripting = false;
  std::vector<std::string> script_errors;
};
// The hook lambdas capture nothing and reach the running test's log through this pointer, so it
// must be set before any hook is called.
HookLog* hooks_seen;

void install_hooks() {
  mapstate_hooks.GMAP_UPDATES = [] { hooks_seen->calls.push_back("gmap updates"); };
  mapstate_hooks.VISNPC = [] { hooks_seen->calls.push_back("visnpc"); };
  mapstate_hooks.RESET_NPC_GRAPHICS = [] { hooks_seen->calls.push_back("npc graphics"); };
  mapstate_hooks.new_tilemap_loaded = [] { hooks_seen->calls.push_back("new tilemap"); };
  mapstate_hooks.LOADMAP = [](int32_t kind, int32_t map) {
    hooks_seen->calls.push_back("lump " + std::to_string(kind) + " of map " + std::to_string(map));
    // Only the zone fallback changes state: it leaves an empty zone map of the map's size, which
    // the size checks after a rejected zone snapshot rely on.
    if (kind == mapstateZonemap) CLEANZONEMAP(state_game.zonemap, state_game.mapsize.x, state_game.mapsize.y);
  };
  mapstate_hooks.CURRENT_COMMAND_NAME = [] { return std::string("loadmapstate"); };
  // This flag decides where a load reports a size mismatch: to SCRIPTERR while a script runs,
  // otherwise to the log.
  debug_hooks.interpreter_running = [] { return hooks_seen->scripting; };
  debug_hooks.SCRIPTERR = [](const std::string& msg, int level) {
    hooks_seen->script_errors.push_back(std::to_string(level) + ":" + msg);
  };
}

// Tile layers and a wall map of the given size (16x10 at least), every
// tile of layer 0 and of the walls set to tile.
void make_tiles(XYPair size, int32_t tile) {
  CLEANTILEMAPS(state_game.maplayers, size.x, size.y, 1);
  CLEANTILEMAP(state_game.wallmap, size.x, size.y);
  std::fill(state_game.maplayers[0].data.begin(), state_game.maplayers[0].data.end(), static_cast<uint8_t>(tile));
  std::fill(state_game.wallmap.data.begin(), state_game.wallmap.data.end(), static_cast<uint8_t>(tile));
}

// Map map's own tile and wall lumps, of the given size.
void write_map_lumps(int32_t map, XYPair size) {
  std::vector<TileMap> layers;
  TileMap walls;
  CLEANTILEMAPS(layers, size.x, size.y, 1);
  CLEANTILEMAP(walls, size.x, size.y);
  ASSERT_TRUE(SAVETILEMAPS(layers, MAPLUMPNAME(map, "t")));
  ASSERT_TRUE(SAVETILEMAP(walls, MAPLUMPNAME(map, "p")));
  UNLOADTILEMAPS(layers);
  UNLOADTILEMAP(walls);
}

class MapStateTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    write_game(GameBuilder().add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38})));
    saved_tmpdir_ = tmpdir;
    // The closing slash is needed because file names are appended to tmpdir as plain text.
    tmpdir = std::filesystem::absolute("run").string() + "/";
    std::filesystem::create_directories(tmpdir);
    hooks_seen = &seen_;
    install_hooks();
    state_game.gmap.assign(8, 0);
    // Map 20 is the last one that has lumps, so 20 and 21 are the two sides of the limit in the
    // fallback test.
    gamedata_game.gen[genHighestMap] = 20;
    state_game.npool[0].assign(1, NpcDefinition{});
    // 6x4 is smaller than the tile maps in these tests, which shows that zones are checked against
    // mapsize and tiles against the map's lump.
    state_game.mapsize = {6, 4};
    CLEANZONEMAP(state_game.zonemap, 6, 4);
  }
  void TearDown() override {
    CLEANNPCL(state_play.npc);
    UNLOADTILEMAPS(state_game.maplayers);
    UNLOADTILEMAP(state_game.wallmap);
    // seen_ goes away with the fixture, so the recording hooks must not outlive the test.
    mapstate_hooks = default_mapstate_hooks;
    tmpdir = saved_tmpdir_;
    GameDataTest::TearDown();
  }
  HookLog seen_;
  std::string saved_tmpdir_;
};

TEST_F(MapStateTest, EveryKindRoundTrips) {
  EXPECT_EQ(MAPSTATETEMP(7, "state"), tmpdir + "state7");
  EXPECT_EQ(MAPSTATETEMP(-3, "map"), tmpdir + "map-3");
  // Negative values, 70000 and INT32_MIN show that settings are stored as full 32-bit words.
  state_game.gmap = {1, -2, 70000, INT32_MIN, 0, 5, 6, 7};
  state_play.npc[4] = npc_with({{&NpcInstance::x, 20}, {&NpcInstance::y, 40}, {&NpcInstance::id, 2}});
  state_game.npool[0] = {NpcDefinition{}, NpcDefinition{.picture = 8, .speed = 10}};
  SETZONETILE(state_game.zonemap, 3, 5, 3);
  make_tiles({16, 10}, 9);
  write_map_lumps(12, {16, 10});
  SAVEMAPSTATE_BITMASK(12, 63, "map");
  // The files must really be closed before their bytes are read back.
  close_lazily_closed_files();
  // The settings file starts straight with the words in little-endian order, without a header.
  EXPECT_EQ(read_file_bytes(tmpdir + "map12_map.tmp").substr(0, 12), le32(1) + le32(static_cast<uint32_t>(-2)) + le32(70000));
  for (const char* suffix : {"_l.reld.tmp", "_n.tmp", "_t.tmp", "_p.tmp", "_z.tmp"})
    EXPECT_TRUE(ISFILE(tmpdir + "map12" + suffix)) << suffix;

  // All of the state is wiped, so the values checked after the load can only come from the files.
  state_game.gmap.assign(8, 0);
  CLEANNPCL(state_play.npc);
  state_game.npool[0].clear();
  CLEANZONEMAP(state_game.zonemap, 6, 4);
  make_tiles({16, 10}, 0);
  // Changes of the game and the editor were pending on every kind.
  LumpReloadState* entries[] = {&state_run.lump_reloading.gmap,    &state_run.lump_reloading.maptiles, &state_run.lump_reloading.passmap,
                                &state_run.lump_reloading.zonemap, &state_run.lump_reloading.npcl,     &state_run.lump_reloading.npcd};
  // Every mark is set to -1 so that the end of the test can tell which kinds the load resets.
  for (LumpReloadState* state : entries) state->dirty = state->changed = -1;
  LOADMAPSTATE_BITMASK(12, 63, "map", false);
  EXPECT_EQ(state_game.gmap, (std::vector<int32_t>{1, -2, 70000, INT32_MIN, 0, 5, 6, 7}));
  EXPECT_EQ(state_play.npc[4].id, 2);
  EXPECT_EQ(state_play.npc[4].y, 40);
  ASSERT_EQ(state_game.npool[0].size(), 2u);
  EXPECT_EQ(state_game.npool[0][1].speed, 10);
  EXPECT_TRUE(CHECKZONEATTILE(state_game.zonemap, 3, 5, 3));
  // No "lump" entry appears, so all six kinds came from their snapshots.
  EXPECT_EQ(seen_.calls, (std::vector<std::string>{"gmap updates", "visnpc", "visnpc", "npc graphics", "new tilemap"}));
  ASSERT_EQ(state_game.maplayers.size(), 1u);
  EXPECT_EQ(state_game.maplayers[0].data[23], 9);
  EXPECT_EQ(state_game.wallmap.data[23], 9);
  // Settings, tiles, walls and zones loaded from a saved state carry no pending
  // change; NPCs keep their marks.
  for (size_t i = 0; i < std::size(entries); ++i) {
    // This depends on the order of entries: the two NPC kinds must stay last.
    const int32_t expected = i < 4 ? 0 : -1;
    EXPECT_EQ(entries[i]->dirty, expected) << i;
    EXPECT_EQ(entries[i]->changed, expected) << i;
  }
}

TEST_F(MapStateTest, MissingSnapshotsFallBackUnlessTold) {
  state_game.gmap.assign(8, 4);
  // The final true forbids the fallback, so with no files there is no hook call and gmap keeps its
  // 4s.
  LOADMAPSTATE_BITMASK(3, 63, "state", true);
  EXPECT_TRUE(seen_.calls.empty());
  EXPECT_EQ(state_game.gmap[0], 4);
  LOADMAPSTATE_BITMASK(3, 1 + 8 + 32, "map", false);
  EXPECT_EQ(seen_.calls, (std::vector<std::string>{"lump 1 of map 3", "lump 8 of map 3", "lump 32 of map 3"}));
  // A settings file of the wrong length is not used either.
  write_file_bytes(tmpdir + "map3_map.tmp", le32(1));
  seen_.calls.clear();
  LOADMAPSTATE_GMAP(3, "map", false);
  EXPECT_EQ(seen_.calls, std::vector<std::string>{"lump 1 of map 3"});
  EXPECT_EQ(state_game.gmap[0], 4);
}

TEST_F(MapStateTest, NoFallBackToAMapTheGameHasNot) {
  // A hostile game or script names the map; its lump would be read at that record.
  for (int32_t map : {-26215, -1, 21}) {
    seen_.calls.clear();
    LogWatch log;
    LOADMAPSTATE_BITMASK(map, 63, "map", false);
    EXPECT_TRUE(seen_.calls.empty()) << map;
    EXPECT_TRUE(log.has("loadmapstate: map " + std::to_string(map) +
                        " doesn't exist (the last map is 20); nothing loaded from its lumps"))
        << map;
  }
  // Nor after a zone snapshot of the wrong size, which leaves an empty zone
  // map of the map's size.
  CLEANZONEMAP(state_game.zonemap, 9, 9);
  // Saving works even for a map number above the last one; only the fallback to lumps is refused.
  SAVEMAPSTATE_ZONEMAP(21, "map");
  seen_.calls.clear();
  LOADMAPSTATE_ZONEMAP(21, "map", false);
  EXPECT_TRUE(seen_.calls.empty());
  EXPECT_EQ(state_game.zonemap.wide, 6);
  EXPECT_EQ(state_game.zonemap.high, 4);
  seen_.calls.clear();
  LOADMAPSTATE_GMAP(20, "map", false);
  EXPECT_EQ(seen_.calls, std::vector<std::string>{"lump 1 of map 20"});
}

TEST_F(MapStateTest, SizeMismatchesAreReported) {
  GAMESTATE.map.current_map = 1;  // a store is checked against the current map
  make_tiles({20, 15}, 3);
  // The snapshots are 20x15, and the map's lumps are then written as 21x15 so that both kinds
  // mismatch.
  SAVEMAPSTATE_BITMASK(1, 8 + 16, "state");
  write_map_lumps(1, {21, 15});
  seen_.scripting = true;
  // With the fallback forbidden, the mismatch is reported and nothing else is loaded.
  LOADMAPSTATE_TILEMAP(1, "state", true);
  EXPECT_EQ(seen_.script_errors, std::vector<std::string>{"4:loadmapstate Tried to load saved tilemap state which is "
                                                         "size 20*15, while the map is size 21*15"});
  EXPECT_TRUE(seen_.calls.empty());
  seen_.scripting = false;
  LogWatch log;
  // Here the fallback is allowed, so after the report the wall lump (kind 16) is asked for.
  LOADMAPSTATE_PASSMAP(1, "state", false);
  EXPECT_TRUE(log.has("loadmapstate_passmap(" + tmpdir + "state1_p.tmp): tried to load saved passmap state which "
                      "is size 20*15, while the map is size 21*15"));
  EXPECT_EQ(seen_.calls, std::vector<std::string>{"lump 16 of map 1"});

  // A zone snapshot of another size is loaded and then replaced.
  CLEANZONEMAP(state_game.zonemap, 9, 9);
  // A tile set in zone 2 puts zone data into the snapshot, so a count of 0 after the load proves
  // it was discarded and not just resized.
  SETZONETILE(state_game.zonemap, 2, 8, 8);
  SAVEMAPSTATE_ZONEMAP(1, "state");
  LOADMAPSTATE_ZONEMAP(1, "state", true);
  EXPECT_EQ(state_game.zonemap.wide, 6);
  EXPECT_EQ(state_game.zonemap.high, 4);
  EXPECT_EQ(state_game.zonemap.numzoneinfo, 0);
  EXPECT_TRUE(log.has("loadmapstate_zonemap(" + tmpdir + "state1_z.tmp): tried to load saved zonemap state which "
                      "is size 9*9, while the map is size 6*4"));
}

TEST_F(MapStateTest, DeleteRemovesTheChosenKinds) {
  SAVEMAPSTATE_BITMASK(5, 63, "map");
  DELETEMAPSTATE(5, 8 + 16, "map");
  EXPECT_FALSE(ISFILE(tmpdir + "map5_t.tmp"));
  EXPECT_FALSE(ISFILE(tmpdir + "map5_p.tmp"));
  EXPECT_TRUE(ISFILE(tmpdir + "map5_map.tmp"));
  EXPECT_TRUE(ISFILE(tmpdir + "map5_z.tmp"));
  // -1 has every bit set, so this removes the kinds that are left, and the empty folder shows that
  // no file of any kind stays behind.
  DELETEMAPSTATE(5, -1, "map");
  EXPECT_TRUE(std::filesystem::is_empty(tmpdir));
}

TEST_F(MapStateTest, AFailedWriteKeepsTheOldSnapshot) {
  state_game.gmap.assign(8, 1);
  SAVEMAPSTATE_GMAP(2, "map");
  const std::string old = read_file_bytes(tmpdir + "map2_map.tmp");
  // A save writes to the final name plus ".tmp" first. A folder of that name blocks this step, so
  // the save fails before it touches the old snapshot.
  std::filesystem::create_directory(tmpdir + "map2_map.tmp.tmp");  // the temporary file can't be made
  state_game.gmap.assign(8, 2);
  SAVEMAPSTATE_GMAP(2, "map");
  EXPECT_EQ(read_file_bytes(tmpdir + "map2_map.tmp"), old);
  EXPECT_GE(log_count("Couldn't save " + tmpdir + "map2_map.tmp"), 1);
}

}  // namespace
