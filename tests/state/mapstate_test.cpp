#include "state/mapstate.h"

#include "../gamedata/gamedatatest.h"
#include "gamedata/maplumps.h"
#include "os/folders.h"
#include "state/gamestate.h"
#include "state/lumpreload.h"
#include "state/npcinstances.h"
#include "support/maplumps.h"

#include "os/paths.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// An instance with the given fields set.
NpcInstance npc_with(std::initializer_list<std::pair<int32_t NpcInstance::*, int32_t>> fields) {
  NpcInstance npc;
  for (const auto& [field, value] : fields) npc.*field = value;
  return npc;
}

// The current map as the hooks show it, and what the hooks were asked to do.
struct FakeMap {
  std::vector<int32_t> gmap = std::vector<int32_t>(8);
  std::vector<NpcInstance> npcs = std::vector<NpcInstance>(kMaxNpcInstances);
  std::vector<NpcDefinition> defs = std::vector<NpcDefinition>(1);
  ZoneMap zmap;
  XYPair size{6, 4};
  std::map<std::string, XYPair> tilemap_files;  // what "tile-map files" hold
  XYPair tiles{0, 0};
  std::vector<std::string> calls;
  bool scripting = false;
  std::vector<std::string> script_errors;
};
FakeMap* fake;

void install_fake_hooks() {
  mapstate_hooks.gmap = [] { return std::span<int32_t>(fake->gmap); };
  mapstate_hooks.npc_instances = [] { return std::span<NpcInstance>(fake->npcs); };
  mapstate_hooks.npc_definitions = [] { return &fake->defs; };
  mapstate_hooks.zone_map = [] { return &fake->zmap; };
  mapstate_hooks.mapsize = [] { return fake->size; };
  mapstate_hooks.SAVETILEMAPS = [](const std::string& f) {
    write_file_bytes(f, "t");
    fake->tilemap_files[f] = fake->tiles;
    return true;
  };
  mapstate_hooks.LOADTILEMAPS = [](const std::string& f) {
    fake->calls.push_back("load tiles");
    fake->tiles = fake->tilemap_files[f];
    return true;
  };
  mapstate_hooks.SAVEPASSMAP = [](const std::string& f) {
    write_file_bytes(f, "p");
    fake->tilemap_files[f] = fake->tiles;
    return true;
  };
  mapstate_hooks.LOADPASSMAP = [](const std::string&) {
    fake->calls.push_back("load walls");
    return true;
  };
  mapstate_hooks.GETTILEMAPINFO = [](const std::string& f, XYPair& size) {
    auto it = fake->tilemap_files.find(f);
    if (it == fake->tilemap_files.end()) return false;
    size = it->second;
    return true;
  };
  mapstate_hooks.GMAP_UPDATES = [] { fake->calls.push_back("gmap updates"); };
  mapstate_hooks.VISNPC = [] { fake->calls.push_back("visnpc"); };
  mapstate_hooks.RESET_NPC_GRAPHICS = [] { fake->calls.push_back("npc graphics"); };
  mapstate_hooks.new_tilemap_loaded = [] { fake->calls.push_back("new tilemap"); };
  mapstate_hooks.LOADMAP = [](int32_t kind, int32_t map) {
    fake->calls.push_back("lump " + std::to_string(kind) + " of map " + std::to_string(map));
    if (kind == mapstateZonemap) CLEANZONEMAP(fake->zmap, fake->size.x, fake->size.y);
  };
  mapstate_hooks.CURRENT_COMMAND_NAME = [] { return std::string("loadmapstate"); };
  debug_hooks.interpreter_running = [] { return fake->scripting; };
  debug_hooks.SCRIPTERR = [](const std::string& msg, int level) {
    fake->script_errors.push_back(std::to_string(level) + ":" + msg);
  };
}

class MapStateTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    write_game(GameBuilder().add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38})));
    saved_tmpdir_ = tmpdir;
    tmpdir = std::filesystem::absolute("run").string() + "/";
    std::filesystem::create_directories(tmpdir);
    fake = &map_;
    install_fake_hooks();
    CLEANZONEMAP(map_.zmap, 6, 4);
  }
  void TearDown() override {
    CLEANNPCL(map_.npcs);
    mapstate_hooks = default_mapstate_hooks;
    tmpdir = saved_tmpdir_;
    GameDataTest::TearDown();
  }
  FakeMap map_;
  std::string saved_tmpdir_;
};

TEST_F(MapStateTest, EveryKindRoundTrips) {
  EXPECT_EQ(MAPSTATETEMP(7, "state"), tmpdir + "state7");
  EXPECT_EQ(MAPSTATETEMP(-3, "map"), tmpdir + "map-3");
  map_.gmap = {1, -2, 70000, INT32_MIN, 0, 5, 6, 7};
  map_.npcs[4] = npc_with({{&NpcInstance::x, 20}, {&NpcInstance::y, 40}, {&NpcInstance::id, 2}});
  map_.defs = {NpcDefinition{}, NpcDefinition{.picture = 8, .speed = 10}};
  SETZONETILE(map_.zmap, 3, 5, 3);
  map_.tiles = {6, 4};
  map_.tilemap_files[MAPLUMPNAME(12, "t")] = {6, 4};
  map_.tilemap_files[MAPLUMPNAME(12, "p")] = {6, 4};
  SAVEMAPSTATE_BITMASK(12, 63, "map");
  close_lazily_closed_files();
  EXPECT_EQ(read_file_bytes(tmpdir + "map12_map.tmp").substr(0, 12), le32(1) + le32(static_cast<uint32_t>(-2)) + le32(70000));
  for (const char* suffix : {"_l.reld.tmp", "_n.tmp", "_t.tmp", "_p.tmp", "_z.tmp"})
    EXPECT_TRUE(ISFILE(tmpdir + "map12" + suffix)) << suffix;

  map_.gmap.assign(8, 0);
  CLEANNPCL(map_.npcs);
  map_.defs.clear();
  CLEANZONEMAP(map_.zmap, 6, 4);
  // Changes of the game and the editor were pending on every kind.
  LumpReloadState* entries[] = {&lump_reloading.gmap,    &lump_reloading.maptiles, &lump_reloading.passmap,
                                &lump_reloading.zonemap, &lump_reloading.npcl,     &lump_reloading.npcd};
  for (LumpReloadState* state : entries) state->dirty = state->changed = -1;
  LOADMAPSTATE_BITMASK(12, 63, "map", false);
  EXPECT_EQ(map_.gmap, (std::vector<int32_t>{1, -2, 70000, INT32_MIN, 0, 5, 6, 7}));
  EXPECT_EQ(map_.npcs[4].id, 2);
  EXPECT_EQ(map_.npcs[4].y, 40);
  ASSERT_EQ(map_.defs.size(), 2u);
  EXPECT_EQ(map_.defs[1].speed, 10);
  EXPECT_TRUE(CHECKZONEATTILE(map_.zmap, 3, 5, 3));
  EXPECT_EQ(map_.calls, (std::vector<std::string>{"gmap updates", "visnpc", "visnpc", "npc graphics", "load tiles",
                                                  "new tilemap", "load walls"}));
  // Settings, tiles, walls and zones loaded from a saved state carry no pending
  // change; NPCs keep their marks.
  for (size_t i = 0; i < std::size(entries); ++i) {
    const int32_t expected = i < 4 ? 0 : -1;
    EXPECT_EQ(entries[i]->dirty, expected) << i;
    EXPECT_EQ(entries[i]->changed, expected) << i;
  }
}

TEST_F(MapStateTest, MissingSnapshotsFallBackUnlessTold) {
  map_.gmap.assign(8, 4);
  LOADMAPSTATE_BITMASK(3, 63, "state", true);
  EXPECT_TRUE(map_.calls.empty());
  EXPECT_EQ(map_.gmap[0], 4);
  LOADMAPSTATE_BITMASK(3, 1 + 8 + 32, "map", false);
  EXPECT_EQ(map_.calls, (std::vector<std::string>{"lump 1 of map 3", "lump 8 of map 3", "lump 32 of map 3"}));
  // A settings file of the wrong length is not used either.
  write_file_bytes(tmpdir + "map3_map.tmp", le32(1));
  map_.calls.clear();
  LOADMAPSTATE_GMAP(3, "map", false);
  EXPECT_EQ(map_.calls, std::vector<std::string>{"lump 1 of map 3"});
  EXPECT_EQ(map_.gmap[0], 4);
}

TEST_F(MapStateTest, SizeMismatchesAreReported) {
  GAMESTATE.map.current_map = 1;  // a store is checked against the current map
  map_.tiles = {20, 15};
  SAVEMAPSTATE_BITMASK(1, 8 + 16, "state");
  map_.tilemap_files[MAPLUMPNAME(1, "t")] = {21, 15};
  map_.tilemap_files[MAPLUMPNAME(1, "p")] = {21, 15};
  map_.scripting = true;
  LOADMAPSTATE_TILEMAP(1, "state", true);
  EXPECT_EQ(map_.script_errors, std::vector<std::string>{"4:loadmapstate Tried to load saved tilemap state which is "
                                                         "size 20*15, while the map is size 21*15"});
  EXPECT_TRUE(map_.calls.empty());
  map_.scripting = false;
  LogWatch log;
  LOADMAPSTATE_PASSMAP(1, "state", false);
  EXPECT_TRUE(log.has("loadmapstate_passmap(" + tmpdir + "state1_p.tmp): tried to load saved passmap state which "
                      "is size 20*15, while the map is size 21*15"));
  EXPECT_EQ(map_.calls, std::vector<std::string>{"lump 16 of map 1"});

  // A zone snapshot of another size is loaded and then replaced.
  CLEANZONEMAP(map_.zmap, 9, 9);
  SETZONETILE(map_.zmap, 2, 8, 8);
  SAVEMAPSTATE_ZONEMAP(1, "state");
  LOADMAPSTATE_ZONEMAP(1, "state", true);
  EXPECT_EQ(map_.zmap.wide, 6);
  EXPECT_EQ(map_.zmap.high, 4);
  EXPECT_EQ(map_.zmap.numzoneinfo, 0);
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
  DELETEMAPSTATE(5, -1, "map");
  EXPECT_TRUE(std::filesystem::is_empty(tmpdir));
}

TEST_F(MapStateTest, AFailedWriteKeepsTheOldSnapshot) {
  map_.gmap.assign(8, 1);
  SAVEMAPSTATE_GMAP(2, "map");
  const std::string old = read_file_bytes(tmpdir + "map2_map.tmp");
  std::filesystem::create_directory(tmpdir + "map2_map.tmp.tmp");  // the temporary file can't be made
  map_.gmap.assign(8, 2);
  SAVEMAPSTATE_GMAP(2, "map");
  EXPECT_EQ(read_file_bytes(tmpdir + "map2_map.tmp"), old);
  EXPECT_GE(log_count("Couldn't save " + tmpdir + "map2_map.tmp"), 1);
}

}  // namespace
