// Live preview's reload of the current map's lumps over built maps entered
// as map mode enters them under the editor: each kind's reload mode against
// the game's own changes, the base copies merges use, other maps' saved
// states, and the size check.
#include "map/mapreload.h"

#include "../gamedata/gamedatatest.h"
#include "mapslicetest.h"
#include "gamedata/binsize.h"
#include "gamedata/maplumps.h"
#include "map/mapentry.h"
#include "os/filehelpers.h"
#include "os/folders.h"
#include "os/paths.h"
#include "script/scriptmisc.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/lumpreload.h"
#include "state/mapstate.h"
#include "state/partyupdates.h"
#include "support/fakemusic.h"
#include "support/mapbuilder.h"
#include "support/maplumps.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> notifications;
int record_notification(const std::string& msg, int) {
  notifications.push_back(msg);
  return 0;
}

const std::string kSizeNotice =
    " because the map size has changed. The map must be reloaded. You can do so by pressing F5 to access the Live "
    "Preview Debug Menu and selecting 'Reload map'.";

// 16 x 10 open tiles; walls given as (x, y) tiles with all four sides.
MapBuilder open_map(const std::vector<XYPair>& walls = {}, int32_t wide = 16) {
  std::vector<std::string> art(10, std::string(static_cast<size_t>(wide), '.'));
  for (XYPair w : walls) art[static_cast<size_t>(w.y)][static_cast<size_t>(w.x)] = '#';
  return MapBuilder(art);
}

// Six NPCs of one definition in slots 0-5, NPC n on tile (n, 1), or where given.
MapBuilder with_npcs(MapBuilder map, const std::vector<std::pair<int32_t, XYPair>>& moved = {}) {
  map.npc_def(NpcDefinition{});
  for (int32_t n = 0; n < 6; ++n) {
    XYPair tile{n, 1};
    for (const auto& [slot, at] : moved)
      if (slot == n) tile = at;
    map.npc(0, tile);
  }
  return map;
}

class MapReloadTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    write_game(GameBuilder().add_lump("binsize.bin", current_binsize_lump()));
    state_game.gmap.assign(static_cast<size_t>(DIMBINSIZE(binMAP)) + 1, 0);
    fs::create_directories("tmp");
    tmpdir = fs::absolute("tmp").string() + "/";
    set_up_map_mode_slices();
    GAMESTATE.map.last_map = -1;
    GAMESTATE.party[0].id = 0;
    GAMESTATE.party[0].walkabout_slice = CREATE_HERO_SLICES(0);
    UPDATE_HEROW_ON_PARTY_CHANGE();
    state_run.spawned_by_editor = true;
    notifications.clear();
    debug_hooks.NOTIFICATION = &record_notification;
  }
  void TearDown() override {
    state_run.spawned_by_editor = false;
    CLEANUP_GAME_SLICES();
    UNLOAD_MAP_DATA();
    GameDataTest::TearDown();
  }

  // The game's maps as the editor last saved them (map n is maps[n]).
  void save_maps(const std::vector<MapBuilder>& maps) {
    GameBuilder game;
    add_maps(game, archinym, maps);
    write_game(game);
  }
  void enter(int32_t map) {
    GAMESTATE.map.current_map = map;
    PREPARE_MAP(false, false);
  }
  // What the map pass does with the lump (a file name of the working folder).
  bool reload(const std::string& lump) { return TRY_RELOAD_MAP_LUMP(TRIMEXTENSION(lump), JUSTEXTENSION(lump)); }

  static int32_t wall(int32_t x, int32_t y) { return READBLOCK(state_game.wallmap, x, y); }
};

TEST_F(MapReloadTest, MapEntryTakesBaseCopiesAndHashesAndClearsTheMarks) {
  save_maps({with_npcs(open_map({{2, 2}}))});
  state_run.lump_reloading.passmap.dirty = state_run.lump_reloading.passmap.changed = -1;
  state_run.lump_reloading.npcl.dirty = state_run.lump_reloading.npcl.changed = -1;
  enter(0);
  for (const char* kind : {"t", "p", "l"})
    EXPECT_EQ(read_file_bytes(tmpdir + "mapbackup." + kind), read_file_bytes(MAPLUMPNAME(0, kind))) << kind;
  EXPECT_EQ(read_file_bytes(tmpdir + "mapbackup.map"), read_file_bytes(lumpprefix + ".map"));
  EXPECT_EQ(state_run.lump_reloading.passmap.hash, FILE_HASH64(MAPLUMPNAME(0, "p")));
  EXPECT_NE(state_run.lump_reloading.passmap.hash, 0);
  EXPECT_EQ(state_run.lump_reloading.passmap.dirty, 0);
  EXPECT_EQ(state_run.lump_reloading.passmap.changed, 0);
  // The NPC-location loader leaves the game's mark alone.
  EXPECT_EQ(state_run.lump_reloading.npcl.dirty, -1);
  EXPECT_EQ(state_run.lump_reloading.npcl.changed, 0);

  // The editor saves the walls again unchanged: nothing is reloaded or marked.
  state_game.wallmap.data[0] = 15;
  EXPECT_TRUE(reload(archinym + ".p00"));
  EXPECT_EQ(wall(0, 0), 15);
  EXPECT_EQ(state_run.lump_reloading.passmap.changed, 0);
}

// A script opened the wall at (2, 2) (unless the case says the game changed
// nothing); the editor then closed (5, 5).
TEST_F(MapReloadTest, WallsByModeAgainstTheGamesOwnChange) {
  struct Case {
    const char* name;
    int32_t mode;
    bool scripted;
    int32_t at_2_2, at_5_5;  // afterwards
  };
  const Case cases[] = {
      {"merge", reloadMerge, true, 0, 15},
      {"always", reloadAlways, true, 15, 15},
      {"if no in-game changes", reloadIfUnchanged, true, 0, 0},
      {"never", reloadNever, true, 0, 0},
      {"if no in-game changes, none made", reloadIfUnchanged, false, 15, 15},
      {"merge, none made", reloadMerge, false, 15, 15},
      {"never, none made", reloadNever, false, 15, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    save_maps({open_map({{2, 2}})});
    enter(0);
    state_run.lump_reloading.passmap.mode = c.mode;
    if (c.scripted) {
      WRITEBLOCK(state_game.wallmap, 2, 2, 0);
      state_run.lump_reloading.passmap.dirty = -1;
    }
    save_maps({open_map({{2, 2}, {5, 5}})});
    EXPECT_TRUE(reload(archinym + ".p00"));
    EXPECT_EQ(wall(2, 2), c.at_2_2);
    EXPECT_EQ(wall(5, 5), c.at_5_5);
    EXPECT_EQ(state_run.lump_reloading.passmap.changed, -1);
    EXPECT_EQ(state_run.lump_reloading.passmap.dirty, c.scripted ? -1 : 0);  // a reload leaves the marks
    const bool reloaded = c.at_5_5 == 15;
    EXPECT_EQ(state_run.lump_reloading.passmap.hash == FILE_HASH64(MAPLUMPNAME(0, "p")), reloaded);
    // A reload moves the base copy on to the lump.
    EXPECT_EQ(read_file_bytes(tmpdir + "mapbackup.p") == read_file_bytes(MAPLUMPNAME(0, "p")), reloaded);
  }
}

// The base copy follows each merge, so a later merge takes only what the
// editor changed since: a wall the script opened after the first merge stays open.
TEST_F(MapReloadTest, ASecondMergeKeepsWhatTheGameChangedAfterTheFirst) {
  save_maps({open_map()});
  enter(0);
  state_run.lump_reloading.passmap.mode = reloadMerge;
  state_run.lump_reloading.passmap.dirty = -1;
  save_maps({open_map({{5, 5}})});
  reload(archinym + ".p00");
  ASSERT_EQ(wall(5, 5), 15);
  WRITEBLOCK(state_game.wallmap, 5, 5, 0);  // the script opens what the editor closed
  save_maps({open_map({{5, 5}, {7, 7}})});
  reload(archinym + ".p00");
  EXPECT_EQ(wall(5, 5), 0);
  EXPECT_EQ(wall(7, 7), 15);
}

TEST_F(MapReloadTest, TilesMergeOrReloadAndASizeChangeIsRefused) {
  save_maps({open_map().layer(std::vector<std::vector<uint8_t>>(10, std::vector<uint8_t>(16, 1)))});
  enter(0);
  state_run.lump_reloading.maptiles.mode = reloadMerge;
  auto saved_layer = [](uint8_t fill, uint8_t at_3_3, int32_t wide = 16) {
    std::vector<std::vector<uint8_t>> rows(10, std::vector<uint8_t>(static_cast<size_t>(wide), fill));
    rows[3][3] = at_3_3;
    return open_map({}, wide).layer(rows);
  };

  // Merge with nothing changed by the game: the whole lump, and a new base copy.
  state_game.maplayers[0].data[0] = 9;  // not marked dirty: taken for a change of no script
  save_maps({saved_layer(1, 4)});
  EXPECT_TRUE(reload(archinym + ".t00"));
  EXPECT_EQ(READBLOCK(state_game.maplayers[0], 0, 0), 1);
  EXPECT_EQ(READBLOCK(state_game.maplayers[0], 3, 3), 4);
  EXPECT_EQ(read_file_bytes(tmpdir + "mapbackup.t"), read_file_bytes(MAPLUMPNAME(0, "t")));

  // A script's tile and the editor's meet in a merge.
  WRITEBLOCK(state_game.maplayers[0], 0, 0, 9);
  state_run.lump_reloading.maptiles.dirty = -1;
  save_maps({saved_layer(1, 6)});
  reload(archinym + ".t00");
  EXPECT_EQ(READBLOCK(state_game.maplayers[0], 0, 0), 9);
  EXPECT_EQ(READBLOCK(state_game.maplayers[0], 3, 3), 6);

  // A column more: the notification, and the tiles in play stay.
  save_maps({saved_layer(2, 7, 17)});
  EXPECT_TRUE(reload(archinym + ".t00"));
  EXPECT_EQ(notifications, std::vector<std::string>{"Could not reload tilemaps" + kSizeNotice});
  EXPECT_EQ(state_game.mapsize, (XYPair{16, 10}));
  EXPECT_EQ(READBLOCK(state_game.maplayers[0], 3, 3), 6);
  EXPECT_EQ(state_run.lump_reloading.maptiles.changed, -1);

  notifications.clear();
  state_run.lump_reloading.passmap.mode = reloadAlways;
  reload(archinym + ".p00");
  EXPECT_EQ(notifications, std::vector<std::string>{"Could not reload wallmap" + kSizeNotice});
  EXPECT_EQ(state_game.wallmap.wide, 16);
}

// The editor moved NPC 3 and removed NPC 4; the game moved NPC 5 and put
// another NPC into slot 4 (and one into slot 7, which the editor left alone).
TEST_F(MapReloadTest, NpcLocationsMergeTheEditorsMovesIntoTheGames) {
  for (int32_t mode : {reloadMerge, reloadAlways, reloadNever}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    save_maps({with_npcs(open_map()).npc_def(NpcDefinition{})});
    enter(0);
    state_run.lump_reloading.npcl.mode = mode;
    state_play.npc[5].x = 200;
    state_play.npc[4].id = 2;
    state_play.npc[7].id = 2;
    state_play.npc[7].x = 140;
    // The editor's placements: NPC 3 on tile (9, 8), slot 4 empty.
    std::vector<NpcInstance> placed(6);
    for (int32_t n = 0; n < 6; ++n) {
      if (n == 4) continue;
      placed[n].x = (n == 3 ? 9 : n) * 20;
      placed[n].y = (n == 3 ? 8 : 1) * 20;
      placed[n].id = 1;
      placed[n].dir = 2;  // as the map builder places them
    }
    write_file_bytes(MAPLUMPNAME(0, "l"), npcl_lump(placed));
    close_lazily_closed_files();

    EXPECT_TRUE(reload(archinym + ".l00"));
    EXPECT_EQ(state_run.lump_reloading.npcl.changed, -1);
    const bool merged = mode == reloadMerge, full = mode == reloadAlways;
    EXPECT_EQ(state_play.npc[3].x, mode == reloadNever ? 60 : 180);
    EXPECT_EQ(state_play.npc[3].y, mode == reloadNever ? 20 : 160);
    EXPECT_EQ(state_play.npc[5].x, full ? 100 : 200);
    EXPECT_EQ(state_play.npc[4].id, full ? 0 : 2);
    EXPECT_EQ(state_play.npc[7].id, full ? 0 : 2);
    if (merged) {
      EXPECT_NE(state_play.npc[3].slice, nullptr);
    }
  }
}

TEST_F(MapReloadTest, OtherMapsLoseTheirSavedStateOfTheKindUnlessNever) {
  struct Case {
    const char* lump;
    LumpReloadState* entry;
    int32_t mode;
    const char* state_file;  // under tmpdir
    bool dropped;
  };
  const Case cases[] = {
      {"quest.z07", &state_run.lump_reloading.zonemap, reloadAlways, "map7_z.tmp", true},
      {"quest.z07", &state_run.lump_reloading.zonemap, reloadNever, "map7_z.tmp", false},
      {"150.p", &state_run.lump_reloading.passmap, reloadIfUnchanged, "map150_p.tmp", true},
      {"quest.l12", &state_run.lump_reloading.npcl, reloadMerge, "map12_l.reld.tmp", true},
      {"quest.n99", &state_run.lump_reloading.npcd, reloadAlways, "map99_n.tmp", true},
      {"120.t", &state_run.lump_reloading.maptiles, reloadAlways, "map120_t.tmp", true},
  };
  save_maps({open_map(), open_map(), open_map()});
  enter(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lump) + " mode " + std::to_string(c.mode));
    write_file_bytes(tmpdir + c.state_file, "saved");
    c.entry->mode = c.mode;
    EXPECT_TRUE(reload(c.lump));
    EXPECT_EQ(!fs::exists(tmpdir + c.state_file), c.dropped);
    EXPECT_EQ(c.entry->changed, 0);  // marks are the current map's
    c.entry->mode = LumpReloadState{}.mode;
  }
  // Not per-map lumps of a kind: doors, general data, door links, a base
  // number below 100 without a map in the extension.
  for (const char* lump : {"quest.dox", "quest.gen", "quest.d05", "quest.d02", "7.t", "quest.til", "quest.tap"})
    EXPECT_FALSE(reload(lump)) << lump;
}

TEST_F(MapReloadTest, TheFoeMapIsOnlyMarkedUnderNeverAndTheZonesReloadWithoutASizeCheck) {
  save_maps({open_map().zone(3, 0, 0, 2, 2)});
  enter(0);
  state_run.lump_reloading.foemap.mode = reloadNever;
  save_maps({open_map().foes(std::vector<std::vector<uint8_t>>(10, std::vector<uint8_t>(16, 4))).zone(5, 4, 4, 1, 1)});
  EXPECT_TRUE(reload(archinym + ".e00"));
  EXPECT_EQ(READBLOCK(state_game.foemap, 1, 1), 0);
  EXPECT_EQ(state_run.lump_reloading.foemap.changed, -1);
  state_run.lump_reloading.foemap.mode = reloadAlways;
  EXPECT_TRUE(reload(archinym + ".e00"));
  EXPECT_EQ(READBLOCK(state_game.foemap, 1, 1), 4);

  write_file_bytes(tmpdir + "map0_z.tmp", "saved");
  EXPECT_TRUE(reload(archinym + ".z00"));
  EXPECT_TRUE(CHECKZONEATTILE(state_game.zonemap, 5, 4, 4));
  EXPECT_FALSE(CHECKZONEATTILE(state_game.zonemap, 3, 0, 0));
  EXPECT_FALSE(fs::exists(tmpdir + "map0_z.tmp"));
  // The zone lump gone: an empty zone map of the map's size.
  fs::remove(MAPLUMPNAME(0, "z"));
  RELOADMAP_ZONEMAP();
  EXPECT_EQ(state_game.zonemap.wide, 16);
  EXPECT_FALSE(CHECKZONEATTILE(state_game.zonemap, 5, 4, 4));
}

TEST_F(MapReloadTest, MapSettingsTakeTheMusicButLeaveTilesetsForTheTileReload) {
  fakemusic::FakeMusic music;
  write_file_bytes(workingdir + "/song4.ogg", "");
  save_maps({open_map().gmap(1, 3), open_map()});
  enter(0);
  script_run.current_song = 2;
  write_file_bytes(tmpdir + "map0_map.tmp", "saved");
  write_file_bytes(tmpdir + "map1_map.tmp", "saved");

  // Only the music changed: song 4 starts; no layer change is noted.
  save_maps({open_map().gmap(1, 5), open_map()});
  {
    LogWatch log;
    RELOAD_MAP_LUMP();
    EXPECT_FALSE(log.has("layers changed"));
    EXPECT_TRUE(log.has("RELOADMAP_GMAP_NO_TILESETS gmap.dirty=0 gmap.changed=-1 gmap.mode=1"));
  }
  EXPECT_EQ(state_game.gmap[1], 5);
  EXPECT_EQ(fakemusic::calls, std::vector<std::string>{"play song4.ogg"});
  EXPECT_EQ(state_run.lump_reloading.gmap.changed, -1);
  EXPECT_EQ(state_run.lump_reloading.maptiles.changed, 0);
  EXPECT_FALSE(fs::exists(tmpdir + "map0_map.tmp"));
  EXPECT_TRUE(fs::exists(tmpdir + "map1_map.tmp"));  // map 1's record is as it was

  // Music 0 stops it. A script changed the settings: under "If no in-game
  // changes" they stay, yet map 1's changed record drops its saved settings.
  save_maps({open_map().gmap(1, 0), open_map().gmap(4, 9)});
  state_run.lump_reloading.gmap.dirty = -1;
  state_run.lump_reloading.gmap.mode = reloadIfUnchanged;
  RELOAD_MAP_LUMP();
  EXPECT_EQ(state_game.gmap[1], 5);
  EXPECT_FALSE(fs::exists(tmpdir + "map1_map.tmp"));
  state_run.lump_reloading.gmap.mode = reloadAlways;
  RELOAD_MAP_LUMP();
  EXPECT_EQ(state_game.gmap[1], 0);
  EXPECT_EQ(fakemusic::calls.back(), "stop");

  // A layer's tileset: noted for the tile reload, gmap keeps the old one.
  save_maps({open_map().gmap(1, 0).gmap(22, 3), open_map().gmap(4, 9)});
  LogWatch log;
  RELOAD_MAP_LUMP();
  EXPECT_TRUE(log.has("reload_MAP_lump: layers changed"));
  EXPECT_EQ(state_run.lump_reloading.maptiles.changed, -1);
  EXPECT_EQ(state_game.gmap[22], 0);
  RELOADMAP_TILEMAP_AND_TILESETS(false);
  EXPECT_EQ(state_game.gmap[22], 3);
  EXPECT_EQ(state_game.gmap[31], 2);  // as the settings update leaves it

  fs::remove(tmpdir + "mapbackup.map");
  LogWatch failed;
  RELOAD_MAP_LUMP();
  EXPECT_TRUE(failed.has("reload_MAP_lump: couldn't compare!"));
}

}  // namespace
