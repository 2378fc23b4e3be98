/*
 * Runs the script commands that read and change the current map: tiles, walls, foes, settings,
 * tilesets, tile animation and saved map state. The fixture writes a game with two maps to disk
 * and also installs map 0 in memory. Most commands work on the memory copy, while resets and
 * questions about another map go back to the game's data. Tests then check the map's arrays, the
 * dirty marks and the temporary files, and often reinstall the map to throw away earlier changes.
 */
#include "commands/commandtest.h"
#include "gamedata/gen.h"
#include "gamedata/gamedatatest.h"
#include "gamedata/tilesets.h"
#include "map/mapentry.h"
#include "map/mapslices.h"
#include "map/mapslicetest.h"
#include "os/paths.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "script/commandnames.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/lumpreload.h"
#include "state/mapstate.h"
#include "state/npcinstances.h"
#include "support/mapbuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace commandtest;

constexpr int32_t kShowbackdrop = 32, kShowmap = 33, kCurrentmap = 80, kReadmapblock = 97, kWritemapblock = 98,
                  kReadpassblock = 99, kWritepassblock = 100, kLoadtileset = 144, kReadgmap = 178, kWritegmap = 179,
                  kMapwidth = 180, kMapheight = 181, kSavemapstate = 245, kLoadmapstate = 246,
                  kResetmapstate = 247, kDeletemapstate = 248, kSettileanimationoffset = 253,
                  kGettileanimationoffset = 254, kAnimationstarttile = 255, kChangetileset = 305,
                  kLayertileset = 306, kReadfoemap = 711;

// Builds the expected text from the loaded command name. The size mismatch message of loadmapstate
// has no colon after the name, so that test puts it together itself.
std::string named(int32_t id, const std::string& msg) { return COMMANDNAME(id) + ": " + msg; }

using Rows = std::vector<std::vector<uint8_t>>;
// Tile (x, y) of the layer is base + 10 y + x.
Rows numbered(int32_t wide, int32_t high, int32_t base) {
  // Values are narrowed to a byte, so the base must leave room: on a 16x10 map base 100 reaches
  // 100 + 90 + 15 = 205. From column 10 on they repeat those of the next row, (13, 2) and (3, 3)
  // both giving 33, so a value alone doesn't name its tile.
  Rows rows(static_cast<size_t>(high), std::vector<uint8_t>(static_cast<size_t>(wide)));
  for (int32_t y = 0; y < high; y++)
    for (int32_t x = 0; x < wide; x++) rows[y][x] = static_cast<uint8_t>(base + 10 * y + x);
  return rows;
}
// A map without walls or numbered layers; the wrong-size test relies on its tiles reading 0.
MapBuilder open_map(int32_t wide, int32_t high) {
  return MapBuilder(std::vector<std::string>(static_cast<size_t>(high), std::string(static_cast<size_t>(wide), '.')));
}

// Map 0: 16x10, three layers, walls '#' at (1, 0), an NPC. Map 1: 20x12.
MapBuilder meadow() {
  MapBuilder map({".#..............", "................", "................", "................",
                  "................", "................", "................", "................",
                  "................", "................"});
  // Different bases show which layer or map a value came from: tile (3, 2) is 23 in layer 0, 123
  // in layer 1, 24 in layer 2 and 73 in the foe map.
  map.layer(numbered(16, 10, 0)).layer(numbered(16, 10, 100)).layer(numbered(16, 10, 1));
  map.foes(numbered(16, 10, 50)).npc_def(NpcDefinition{}).npc(0, {2, 1});
  return map;
}

// Each test starts on map 0 with its three layers and their tilesets loaded. Script messages are
// collected in reports instead of being shown.
class MapCommandsTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    std::filesystem::create_directories("tmp");
    // File names are appended directly to tmpdir, so it has to end in a slash. The saved map
    // states are written there.
    tmpdir = std::filesystem::absolute("tmp").string() + "/";
    set_up_map_mode_slices();
    GameBuilder game;
    game.add_lump("binsize.bin", current_binsize_lump());
    // A map's place in this list is its number, so the meadow is map 0 both here and in memory.
    add_maps(game, archinym, {meadow(), open_map(20, 12)});
    write_game(game);
    INSTALL_SCRIPT_HOOKS();
    INSTALL_SCRIPT_COMMANDS();
    gamedata_game.gen[genDebugMode] = 1;
    // Map 2 and tileset 6 become the first numbers past the end, which the tests use as refused
    // values.
    gamedata_game.gen[genHighestMap] = 1;
    gamedata_game.gen[genHighestTileset] = 5;
    // The message and its level arrive in the opposite order to the members of Report. TearDown
    // removes this hook again so that it doesn't outlive the test.
    scripterr_dialog_seam = [](const std::string& msg, int32_t level) { reports.push_back({level, msg}); };
    GAMESTATE.map.current_map = 0;
    meadow().install();
    // Comes after the install because the tilesets to load are named in the installed map's
    // settings.
    LOADMAPTILESETS(gamedata_game.tilesets, state_game.gmap, true);
  }
  void TearDown() override {
    scripterr_dialog_seam = nullptr;
    // Instances can point at slices, so they are cleared while the slice tree still exists.
    for (NpcInstance& n : state_play.npc) CLEANNPCINST(n);
    CLEANUP_GAME_SLICES();
    UNLOAD_MAP_DATA();
    GameDataTest::TearDown();
  }
};

TEST_F(MapCommandsTest, TilesWallsAndFoes) {
  struct Case {
    const char* what;
    int32_t cmd;
    std::vector<int32_t> args;
    int32_t result;
  };
  // These reads expect the untouched map, so they run before the writes below. Coordinates are
  // clamped to the map: (99, 99) becomes (15, 9), hence 205 in layer 1, and (20, 1) reads the foe
  // map at (15, 1). A layer out of range isn't clamped but gives 0. The wall tile has all four
  // sides set, 15.
  const Case reads[] = {
      {"layer 0", kReadmapblock, {3, 2}, 23},
      {"layer 1", kReadmapblock, {3, 2, 1}, 123},
      {"x clamped", kReadmapblock, {-5, 3}, 30},
      {"both clamped", kReadmapblock, {99, 99, 1}, 205},
      {"layer 99", kReadmapblock, {1, 1, 99}, 0},
      {"layer -1", kReadmapblock, {1, 1, -1}, 0},
      {"walls", kReadpassblock, {1, 0}, 15},
      {"walls clamped", kReadpassblock, {1, -9}, 15},
      {"foes", kReadfoemap, {20, 1}, 50 + 10 + 15},
      {"current map", kCurrentmap, {}, 0},
      {"width", kMapwidth, {}, 16},
      {"height", kMapheight, {}, 10},
      {"width by number", kMapwidth, {0}, 16},
      {"another map's width", kMapwidth, {1}, 20},
      {"another map's height", kMapheight, {1}, 12},
  };
  for (const Case& c : reads) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run_command(c.cmd, c.args), c.result);
    EXPECT_TRUE(reports.empty());
  }
  EXPECT_EQ(run_command(kMapwidth, {2}), 0);
  // The list holds the messages of the latest run alone, which is why later checks can expect it
  // to be empty again.
  EXPECT_EQ(reports, (std::vector<Report>{{5, named(kMapwidth, "invalid map number 2")}}));

  run_command(kWritemapblock, {-5, 3, 7});
  // Tiles are stored row by row, 16 to a row; x was clamped from -5 to 0, so this is the first
  // tile of row 3.
  EXPECT_EQ(state_game.maplayers[0].data[3 * 16], 7);
  EXPECT_EQ(state_run.lump_reloading.maptiles.dirty, -1);
  run_command(kWritemapblock, {2, 2, 9, 2});
  EXPECT_EQ(state_game.maplayers[2].data[2 * 16 + 2], 9);
  // A tile value outside 0 to 255 or a layer that doesn't exist is refused, not clamped. The copy
  // of every layer shows that such a write lands nowhere else either.
  const std::vector<TileMap> before = state_game.maplayers;
  for (const std::vector<int32_t>& refused : {std::vector<int32_t>{1, 1, 256}, {1, 1, -1}, {1, 1, 5, 3}}) {
    run_command(kWritemapblock, refused);
    for (size_t l = 0; l < before.size(); l++) EXPECT_EQ(state_game.maplayers[l].data, before[l].data);
  }

  // Unlike tiles, wall values are clamped: 300 is stored as 255 and -1 as 0. Row 20 becomes row 9,
  // the last one.
  run_command(kWritepassblock, {4, 20, 300});
  EXPECT_EQ(state_game.wallmap.data[9 * 16 + 4], 255);
  run_command(kWritepassblock, {4, 20, -1});
  EXPECT_EQ(state_game.wallmap.data[9 * 16 + 4], 0);
  EXPECT_EQ(state_run.lump_reloading.passmap.dirty, -1);
  EXPECT_TRUE(reports.empty());
}

TEST_F(MapCommandsTest, BackdropAndSettings) {
  // Ten backdrops have the ids 0 to 9. The stored value is the id plus one, kept within 0 to 10,
  // so 4 gives 5 and 1000 gives 10. INT32_MAX checks that adding the one doesn't overflow.
  gamedata_game.gen[genNumBackdrops] = 10;
  struct Case {
    int32_t backdrop, shown;
  };
  for (const Case& c : {Case{-1, 0}, Case{1000, 10}, Case{0, 1}, Case{-7, 0}, Case{4, 5}, Case{INT32_MAX, 10}}) {
    run_command(kShowbackdrop, {c.backdrop});
    EXPECT_EQ(gamedata_game.gen[genScriptBackdrop], c.shown) << c.backdrop;
  }
  // The last case left 10 behind, so the 0 here comes from showmap: it means that no backdrop is
  // shown.
  run_command(kShowmap, {});
  EXPECT_EQ(gamedata_game.gen[genScriptBackdrop], 0);

  state_game.gmap[20] = 44;
  state_game.gmap[378] = 3;
  // Index 20 holds 44, yet scripts read 0 and can't write it, while 378 is open to them. The
  // refused write comes first, as it must leave the dirty mark at 0.
  EXPECT_EQ(run_command(kReadgmap, {20}), 0);
  EXPECT_EQ(run_command(kReadgmap, {378}), 3);
  run_command(kWritegmap, {20, 9});
  EXPECT_EQ(state_game.gmap[20], 44);
  EXPECT_EQ(state_run.lump_reloading.gmap.dirty, 0);
  run_command(kWritegmap, {378, 2});
  EXPECT_EQ(state_game.gmap[378], 2);
  EXPECT_EQ(state_run.lump_reloading.gmap.dirty, -1);

  GAMESTATE.map_name_ticks = 30;
  run_command(kWritegmap, {4, 60});
  // Changing this setting also ends the map name's countdown, set to 30 just before.
  EXPECT_EQ(state_game.gmap[4], 60);
  EXPECT_EQ(GAMESTATE.map_name_ticks, 0);
  // The layers' visibility bits take effect at once.
  ASSERT_NE(state_game.SliceTable.MapLayer[2], nullptr);
  run_command(kWritegmap, {19, -1});
  EXPECT_TRUE(state_game.SliceTable.MapLayer[2]->Visible);
  // Bit 1, value 2, belongs to layer 2; ~2 clears that bit and keeps the others set.
  run_command(kWritegmap, {19, ~2});
  EXPECT_FALSE(state_game.SliceTable.MapLayer[2]->Visible);
  EXPECT_TRUE(reports.empty());
}

TEST_F(MapCommandsTest, TilesetsForNowAndInTheSettings) {
  // Layer 1 has its own tileset 2; layers 0 and 2 the default 0.
  state_game.gmap[LAYER_TILESET_INDEX(1)] = 3;
  // A layer's setting holds its tileset plus one, and 0 stands for the map's default, so the 3
  // above loads tileset 2. The change takes effect through this reload.
  LOADMAPTILESETS(gamedata_game.tilesets, state_game.gmap, true);
  // Asks for the tilesets in use at the moment, which can differ from those in the settings.
  auto loaded = [] {
    return std::vector<int32_t>{run_command(kLayertileset, {0}), run_command(kLayertileset, {1}),
                                run_command(kLayertileset, {2})};
  };
  EXPECT_EQ(loaded(), (std::vector<int32_t>{0, 2, 0}));
  // loadtileset changes what is loaded but not the settings; this copy is what they are compared
  // with.
  const std::vector<int32_t> settings = state_game.gmap;

  // Without a layer argument the command reaches the layers on the default tileset, 0 and 2, and
  // passes over layer 1, which has its own.
  run_command(kLoadtileset, {3});
  EXPECT_EQ(loaded(), (std::vector<int32_t>{3, 2, 3}));
  EXPECT_EQ(state_game.gmap, settings);
  run_command(kLoadtileset, {6});  // past gen(33)
  EXPECT_EQ(loaded(), (std::vector<int32_t>{3, 2, 3}));
  // -1 goes back to the tileset named in the settings.
  run_command(kLoadtileset, {-1});
  EXPECT_EQ(loaded(), (std::vector<int32_t>{0, 2, 0}));
  run_command(kLoadtileset, {4, 1});
  EXPECT_EQ(loaded(), (std::vector<int32_t>{0, 4, 0}));
  EXPECT_EQ(state_run.lump_reloading.maptiles.dirty, 0);
  EXPECT_TRUE(reports.empty());
  run_command(kLoadtileset, {4, 3});
  EXPECT_EQ(reports, (std::vector<Report>{{2, named(kLoadtileset, "invalid map layer 3 -- last map layer is 2")}}));

  // Layer -1 means the map's default. changetileset writes the settings and loads from them, so
  // the temporary tileset 4 of layer 1 gives way to its own 2.
  run_command(kChangetileset, {5, -1});
  EXPECT_EQ(state_game.gmap[0], 5);
  EXPECT_EQ(loaded(), (std::vector<int32_t>{5, 2, 5}));
  EXPECT_EQ(state_run.lump_reloading.maptiles.dirty, -1);
  run_command(kChangetileset, {1, 2});
  EXPECT_EQ(state_game.gmap[LAYER_TILESET_INDEX(2)], 2);
  // Tileset -1 stores 0, which puts layer 1 back on the default, now 5.
  run_command(kChangetileset, {-1, 1});
  EXPECT_EQ(state_game.gmap[LAYER_TILESET_INDEX(1)], 0);
  EXPECT_EQ(loaded(), (std::vector<int32_t>{5, 5, 1}));
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(run_command(kLayertileset, {3}), 0);
  EXPECT_EQ(reports, (std::vector<Report>{{4, named(kLayertileset, "invalid map layer 3 -- last map layer is 2")}}));
}

TEST_F(MapCommandsTest, TileAnimation) {
  struct Set {
    int32_t pattern, offset, stored;
  };
  // The offset is reduced by whole rounds of 160 and keeps its sign: 325 - 2 * 160 = 5, and -170
  // leaves -10, not 150.
  for (const Set& s : {Set{0, 325, 5}, Set{0, 165, 5}, Set{1, 160, 0}, Set{1, -5, -5}, Set{0, -170, -10}}) {
    run_command(kSettileanimationoffset, {s.pattern, s.offset});
    EXPECT_EQ(gamedata_game.tilesets[0]->anim_state[s.pattern].offset, s.stored) << s.offset;
    EXPECT_EQ(run_command(kGettileanimationoffset, {s.pattern}), s.stored);
  }
  // Pattern 2 is ignored without a message and reads as 0. A bad layer is reported even with that
  // same pattern, as the next call shows.
  run_command(kSettileanimationoffset, {2, 7});
  EXPECT_EQ(run_command(kGettileanimationoffset, {2}), 0);
  EXPECT_TRUE(reports.empty());
  run_command(kSettileanimationoffset, {2, 7, 9});
  EXPECT_EQ(reports, (std::vector<Report>{
                         {4, named(kSettileanimationoffset, "invalid map layer 9 -- last map layer is 2")}}));

  // Gives the two patterns of tileset 1 different first tiles, 40 and 100; the second pattern's
  // data begins 20 entries after the first's.
  gamedata_game.tilesets[1]->patterns[0] = 40;
  gamedata_game.tilesets[1]->patterns[20] = 100;
  struct Start {
    int32_t tile, result;
  };
  // Tile 100 is returned as it is. Numbers from 160 count from the first pattern's start, 165
  // giving 40 + 5, and those from 208 count from the second's, 255 giving 100 + 47. Numbers
  // outside 0 to 255 give 0.
  for (const Start& s : {Start{100, 100}, Start{165, 45}, Start{160, 40}, Start{208, 100}, Start{255, 147},
                         Start{256, 0}, Start{-1, 0}}) {
    EXPECT_EQ(run_command(kAnimationstarttile, {s.tile, 1}), s.result) << s.tile;
  }
  EXPECT_TRUE(reports.empty());
}

std::string store_file(int32_t number, const std::string& prefix, const char* suffix) {
  return MAPSTATETEMP(number, prefix) + suffix;
}

TEST_F(MapCommandsTest, MapStateRoundTripsThroughTheScriptStores) {
  struct Case {
    int32_t where;
    std::string prefix;
    int32_t number;
  };
  // Numbers 0 to 31 pick stores shared by all maps. 255 picks the store of the current map, whose
  // files carry the map's number, here 0, and another prefix.
  for (const Case& c : {Case{0, "state", 0}, Case{31, "state", 31}, Case{255, "map", 0}}) {
    SCOPED_TRACE(c.where);
    meadow().install();
    run_command(kWritemapblock, {3, 3, 200});
    run_command(kWritepassblock, {5, 5, 4});
    run_command(kWritegmap, {7, 66});
    // Bit 8 selects the tiles, 16 the walls and 1 the settings. Each part goes to a file of its
    // own, and a part not asked for gets none.
    run_command(kSavemapstate, {8 | 16 | 1, c.where});
    for (const char* suffix : {"_t.tmp", "_p.tmp", "_map.tmp"})
      EXPECT_TRUE(ISFILE(store_file(c.number, c.prefix, suffix))) << suffix;
    EXPECT_FALSE(ISFILE(store_file(c.number, c.prefix, "_n.tmp")));

    // Throws the changes away, so the values found below can only come from the store.
    meadow().install();
    EXPECT_EQ(run_command(kReadmapblock, {3, 3}), 33);
    run_command(kLoadmapstate, {8, c.where});
    EXPECT_EQ(run_command(kReadmapblock, {3, 3}), 200);
    EXPECT_EQ(run_command(kReadpassblock, {5, 5}), 0);  // not asked for
    run_command(kLoadmapstate, {16 | 1, c.where});
    EXPECT_EQ(run_command(kReadpassblock, {5, 5}), 4);
    EXPECT_EQ(state_game.gmap[7], 66);
    EXPECT_TRUE(reports.empty());
  }
  // Nothing in store 4: the tiles stay as they are. Nothing remembered for
  // map 0: 255 falls back to the map's own data.
  run_command(kDeletemapstate, {-1});
  // -1 stands for the current map. Its remembered state goes, while script store 0 keeps its files
  // although it has the same number.
  EXPECT_FALSE(ISFILE(store_file(0, "map", "_t.tmp")));
  EXPECT_TRUE(ISFILE(store_file(0, "state", "_t.tmp")));
  run_command(kWritemapblock, {3, 3, 201});
  run_command(kLoadmapstate, {8, 4});
  EXPECT_EQ(run_command(kReadmapblock, {3, 3}), 201);
  // SetUp wrote the same meadow to disk, so the tile returns to 10 * 3 + 3 = 33.
  run_command(kLoadmapstate, {8, 255});
  EXPECT_EQ(run_command(kReadmapblock, {3, 3}), 33);
  // Other store numbers do nothing.
  run_command(kWritemapblock, {3, 3, 202});
  // 31 is the last numbered store, so 32 and -1 neither write a file nor report anything.
  run_command(kSavemapstate, {8, 32});
  run_command(kSavemapstate, {8, -1});
  EXPECT_FALSE(ISFILE(store_file(32, "state", "_t.tmp")));
  run_command(kLoadmapstate, {8, 32});
  EXPECT_EQ(run_command(kReadmapblock, {3, 3}), 202);

  // resetmapstate reloads the chosen parts from the game's data.
  run_command(kWritepassblock, {5, 5, 4});
  run_command(kResetmapstate, {8});
  EXPECT_EQ(run_command(kReadmapblock, {3, 3}), 33);
  EXPECT_EQ(run_command(kReadpassblock, {5, 5}), 4);
  run_command(kResetmapstate, {16});
  EXPECT_EQ(run_command(kReadpassblock, {5, 5}), 0);
  EXPECT_TRUE(reports.empty());
}

// With no map loaded the wall map has no data: saving it writes an empty
// map and reads no memory (the sanitizer build checks the copy).
TEST_F(MapCommandsTest, SavingTheStateOfNoMap) {
  // TearDown unloads the map once more, so unloading has to cope with a map that is already gone.
  UNLOAD_MAP_DATA();
  run_command(kSavemapstate, {16 | 8, 2});
  EXPECT_TRUE(ISFILE(store_file(2, "state", "_p.tmp")));
  EXPECT_TRUE(reports.empty());
}

// A store is filled on one map and loaded on another: tiles of another size
// are refused against the current map's size.
TEST_F(MapCommandsTest, AStoreOfTheWrongSizeIsRefused) {
  run_command(kWritemapblock, {3, 3, 200});
  run_command(kSavemapstate, {8, 1});
  GAMESTATE.map.current_map = 1;
  LOADMAP_BITMASK(1, 8 | 16 | 32);
  // The rest of the test means nothing unless the sizes differ, so it stops here if the second map
  // didn't load.
  ASSERT_EQ(state_game.mapsize, (XYPair{20, 12}));
  run_command(kLoadmapstate, {8, 1});
  EXPECT_EQ(reports,
            (std::vector<Report>{{4, COMMANDNAME(kLoadmapstate) + " Tried to load saved tilemap state which is size 16*10, "
                                                           "while the map is size 20*12"}}));
  EXPECT_EQ(state_game.mapsize, (XYPair{20, 12}));
  // Map 1 has tile 0 here; a 200 would show that part of the refused store had been copied.
  EXPECT_EQ(run_command(kReadmapblock, {3, 3}), 0);

  // Back on map 0, store 1 fits whatever map number 1's size is.
  GAMESTATE.map.current_map = 0;
  LOADMAP_BITMASK(0, 8 | 16 | 32);
  // The refusal left the store intact, and it loads as soon as the sizes match.
  run_command(kLoadmapstate, {8, 1});
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(run_command(kReadmapblock, {3, 3}), 200);
}

}  // namespace
