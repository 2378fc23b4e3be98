/*
 * Checks the live preview menu at three levels: the rows that LPM_UPDATE builds from the reload
 * state, the keys that step a reload mode, and the effect of a chosen row on a map in play. Row
 * tests build the menu without opening it, while key tests queue taps by tick and then run
 * LIVE_PREVIEW_MENU until a tap closes it. The map tests change the wallmap in memory and the lump
 * on disk separately, so the result shows which of the two a reload used. state_run is global, and
 * row positions depend on its spawned_by_editor, so tests that turn it on turn it off again.
 */
#include "game/livepreviewmenu.h"

#include "../map/mapslicetest.h"
#include "../ui/uitest.h"
#include "gamedata/fixbits.h"
#include "gamedata/general.h"
#include "gamedata/heroes.h"
#include "gamedata/menudef.h"
#include "gamedata/tilemaps.h"
#include "map/mapentry.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "os/workingdir.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/lumpreload.h"
#include "state/mapstate.h"
#include "support/mapbuilder.h"
#include "support/testutil.h"
#include "ui/menus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// One item as the menu shows it.
struct Row {
  std::string caption;
  // The item's data number, which tells rows apart whatever their position: 2 is "Reload map", 101
  // "Force reload of tiles".
  int32_t value;
  std::string tooltip;
  bool disabled;
  bool operator==(const Row&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Row's namespace;
// without it a failed comparison would not print the row in this readable form.
void PrintTo(const Row& row, std::ostream* os) {
  *os << "{\"" << row.caption << "\", " << row.value << ", \"" << row.tooltip << "\"" << (row.disabled ? ", disabled" : "")
      << "}";
}

class LivePreviewMenuTest : public uitest::UiTest {
 protected:
  static std::vector<Row> rows() {
    MenuDef menu;
    MenuState state;
    std::vector<std::string> tooltips;
    LPM_UPDATE(menu, state, tooltips);
    // A function that returns a value can't use ASSERT_EQ, so a mismatch is reported but the loop
    // below still runs.
    EXPECT_EQ(tooltips.size(), menu.items.size());
    std::vector<Row> out;
    for (size_t i = 0; i < menu.items.size(); ++i)
      out.push_back({menu.items[i]->caption, menu.items[i]->data, tooltips[i], menu.items[i]->disabled});
    return out;
  }
  static std::vector<std::string> captions() {
    std::vector<std::string> out;
    for (const Row& row : rows()) out.push_back(row.caption);
    return out;
  }
};

// Kept in menu order, since the tests compare whole caption lists; the first one has data 100 and
// the last 106.
const std::vector<std::string> kForcedReloads = {
    "Force reload of general map data", "Force reload of tiles", "Force reload of wallmap",
    "Force reload of foemap",           "Force reload of zones", "Force reload of npc instances",
    "Force reload of npc definitions"};

TEST_F(LivePreviewMenuTest, WithoutTheEditorOnlyExitReloadMapAndTheForcedReloads) {
  state_run.spawned_by_editor = false;
  std::vector<std::string> expected = {"Exit", "Reload map"};
  expected.insert(expected.end(), kForcedReloads.begin(), kForcedReloads.end());
  EXPECT_EQ(captions(), expected);
  const std::vector<Row> all = rows();
  EXPECT_EQ(all[0], (Row{"Exit", 1, "", false}));
  EXPECT_EQ(all[1], (Row{"Reload map", 2, "", false}));
  EXPECT_EQ(all[2], (Row{"Force reload of general map data", 100, "No changes", true}));
  EXPECT_EQ(all[8], (Row{"Force reload of npc definitions", 106, "No changes", true}));
}

TEST_F(LivePreviewMenuTest, WithTheEditorTheModesAndTheScriptsToo) {
  state_run.spawned_by_editor = true;
  // Two modes are set away from the rest so that their captions stand out: 2 shows as "If no
  // in-game changes" on the wallmap row and 0 as "Never" on the scripts row.
  state_run.lump_reloading.passmap.mode = 2;
  state_run.lump_reloading.scripts.mode = 0;
  std::vector<std::string> expected = {"Exit",
                                       "Reload map",
                                       "Reload gen. map data: Always",
                                       "Reload tilemap: Always",
                                       "Reload wallmap: If no in-game changes",
                                       "Reload foemap: Always",
                                       "Reload zonemap: Always",
                                       "Reload npc instances: Merge in-game changes",
                                       "Reload npc defs.: Always",
                                       "Reload scripts: Never"};
  // The eight mode rows take positions 2 to 9 with data 10 to 17, and push the forced reloads down
  // to 10 to 16. The scripts row comes last, with data 110 rather than 107.
  expected.insert(expected.end(), kForcedReloads.begin(), kForcedReloads.end());
  expected.push_back("Force reload of scripts");
  EXPECT_EQ(captions(), expected);
  const std::vector<Row> all = rows();
  EXPECT_EQ(all[2], (Row{"Reload gen. map data: Always", 10, "", false}));
  EXPECT_EQ(all[9], (Row{"Reload scripts: Never", 17, " (Read Help file!)", false}));
  EXPECT_EQ(all.back(), (Row{"Force reload of scripts", 110, "No changes (Read Help file!)", true}));
  state_run.spawned_by_editor = false;
}

// Who changed the data; the NPC instances never show the game's own changes.
TEST_F(LivePreviewMenuTest, ForcedReloadTooltipsSayWhoChangedTheData) {
  struct Case {
    // Flags with -1 for true: dirty stands for a change made in the game, changed for one made by
    // the editor.
    int32_t dirty, changed;
    std::string tiles, npcs;
    bool disabled;
  };
  const Case cases[] = {
      {0, 0, "No changes", "No changes", true},
      {-1, 0, "Modified by scripts", "No changes", false},
      {-1, -1, "Modified by scripts, by Scrivet", "Modified by Scrivet", false},
      {0, -1, "Modified by Scrivet", "Modified by Scrivet", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dirty " << c.dirty << " changed " << c.changed);
    // Tiles and NPC instances get the same flags, so any difference between their tooltips comes
    // from the menu: with dirty alone, tiles read "Modified by scripts" and the instances "No
    // changes".
    state_run.lump_reloading.maptiles.dirty = state_run.lump_reloading.npcl.dirty = c.dirty;
    state_run.lump_reloading.maptiles.changed = state_run.lump_reloading.npcl.changed = c.changed;
    const std::vector<Row> all = rows();
    // Positions 3 and 7 hold for the menu without the editor; the mode rows would move these two
    // to 11 and 15.
    EXPECT_EQ(all[3], (Row{"Force reload of tiles", 101, c.tiles, c.disabled}));
    EXPECT_EQ(all[7].tooltip, c.npcs);
  }
}

TEST_F(LivePreviewMenuTest, ModeCaptions) {
  const std::pair<int32_t, std::string> cases[] = {
      {0, "Never"}, {1, "Always"}, {2, "If no in-game changes"}, {-1, "Merge in-game changes"}, {3, ""}, {-2, ""}};
  // Values outside -1 to 2 give an empty caption.
  for (const auto& [mode, caption] : cases) EXPECT_EQ(LUMP_RELOAD_MODE_TO_STRING(mode), caption) << mode;
}

// Left and right step a mode with wrap-around inside its item's range; the
// modes chosen stay after cancel.
TEST_F(LivePreviewMenuTest, LeftAndRightStepTheModesWithinTheirRanges) {
  // An editor that sends nothing: the menu's reload pass finds no message.
  EditorChannel editor;
  ASSERT_NE(editor.channel, nullptr);
  state_run.master_channel = editor.channel;
  state_run.spawned_by_editor = true;
  // Rows: 0 Exit, 1 Reload map, 2 gen. map data, 3 tilemap, 4 wallmap, 5 foemap.
  play(uitest::taps({{1, SC_DOWN}, {3, SC_DOWN}, {5, SC_DOWN}, {7, SC_RIGHT}, {9, SC_RIGHT},  // tilemap 1 -> 2 -> -1
                     {11, SC_DOWN}, {13, SC_DOWN}, {15, SC_RIGHT},                              // foemap 1 -> 0
                     {17, SC_ESC},
                     {20, SC_DOWN}, {22, SC_DOWN}, {24, SC_DOWN}, {26, SC_LEFT},  // second opening: tilemap
                     {28, SC_ESC}}));
  LIVE_PREVIEW_MENU();
  EXPECT_EQ(state_run.lump_reloading.maptiles.mode, -1);
  EXPECT_EQ(state_run.lump_reloading.foemap.mode, 0);
  // The queued taps run on into the second opening, where one Left at tick 26 takes the tilemap
  // from 0 to -1. The foemap is not touched there and must still be 0.
  state_run.lump_reloading.maptiles.mode = 0;
  LIVE_PREVIEW_MENU();
  EXPECT_EQ(state_run.lump_reloading.maptiles.mode, -1);
  EXPECT_EQ(state_run.lump_reloading.foemap.mode, 0);
  state_run.spawned_by_editor = false;
  // The channel belongs to the local editor object, so the global pointer must not outlast this
  // test.
  state_run.master_channel = nullptr;
}

TEST_F(LivePreviewMenuTest, ExitLeavesTheMenu) {
  play(uitest::taps({{2, SC_ENTER}}));
  LIVE_PREVIEW_MENU();
  // No cancel is queued, so only Enter on the first row can end the menu this early.
  EXPECT_LE(uitest::ticks_seen, 4);
}

// The menu over a built map entered as map mode enters it: 16 x 10 open
// tiles with a wall at (2, 2).
class LivePreviewMapTest : public uitest::UiTest {
 protected:
  // save_map needs the folder and archinym set before it, and PREPARE_MAP comes last because it
  // reads the lumps and needs the slices and the hero in place.
  void SetUp() override {
    UiTest::SetUp();
    record_error_screens();
    workingdir = std::filesystem::absolute("game").string();
    archinym = "quest";
    lumpprefix = workingdir + "/" + archinym;
    std::filesystem::create_directories(workingdir);
    std::filesystem::create_directories("tmp");
    tmpdir = std::filesystem::absolute("tmp").string() + "/";
    save_map({{2, 2}});
    state_game.gmap.assign(static_cast<size_t>(DIMBINSIZE(binMAP)) + 1, 0);
    set_up_map_mode_slices();
    GAMESTATE.map.last_map = -1;
    GAMESTATE.party[0].id = 0;
    GAMESTATE.party[0].walkabout_slice = CREATE_HERO_SLICES(0);
    UPDATE_HEROW_ON_PARTY_CHANGE();
    GAMESTATE.map.current_map = 0;
    PREPARE_MAP(false, false);
  }
  void TearDown() override {
    CLEANUP_GAME_SLICES();
    UNLOAD_MAP_DATA();
    UiTest::TearDown();
  }
  // The map as the editor saved it last, walls given as tiles.
  void save_map(const std::vector<XYPair>& walls) {
    std::vector<std::string> art(10, std::string(16, '.'));
    // The art is indexed row first, so a wall must have y from 0 to 9 and x from 0 to 15.
    for (XYPair w : walls) art[static_cast<size_t>(w.y)][static_cast<size_t>(w.x)] = '#';
    GameBuilder game;
    game.add_lump("binsize.bin", current_binsize_lump());
    add_maps(game, archinym, {MapBuilder(art)});
    close_lazily_closed_files();
    ASSERT_EQ(game.write_rpgdir(workingdir), "");
    // Drops what was cached from an earlier save, so that later reads see the lumps just written.
    // The wallmap in memory is left alone, which lets a test make it differ from the disk.
    CLOSE_GENERAL_RELD();
    CLOSE_HEROES_RELD();
    CLEAR_BINSIZE_CACHE();
    CLEAR_FIXBITS_CACHE();
  }
  static int32_t wall(int32_t x, int32_t y) { return READBLOCK(state_game.wallmap, x, y); }
  // Down n times from "Exit", then Enter, then cancel.
  void choose_row(int32_t n) {
    std::vector<uitest::Tap> taps;
    int32_t t = 1;
    // For n = 4 the Downs fall on ticks 1, 3, 5 and 7, Enter on 9 and cancel on 12.
    for (int32_t i = 0; i < n; ++i, t += 2) taps.push_back({t, SC_DOWN});
    taps.push_back({t, SC_ENTER});
    taps.push_back({t + 3, SC_ESC});
    play(uitest::taps(taps));
    LIVE_PREVIEW_MENU();
  }
};

// A script opened (2, 2), the editor closed (5, 5): the forced reload takes
// the lump as it is, the game's change gone.
TEST_F(LivePreviewMapTest, ForcedWallReloadTakesTheLumpWhole) {
  ASSERT_EQ(wall(2, 2), 15);
  WRITEBLOCK(state_game.wallmap, 2, 2, 0);
  // A forced reload row is disabled while neither flag is set, so the game's change has to be
  // marked for Enter to work on it.
  state_run.lump_reloading.passmap.dirty = -1;
  save_map({{2, 2}, {5, 5}});
  choose_row(4);  // Exit, Reload map, general map data, tiles, wallmap
  // A reload that merged would keep the game's 0 here; 15 shows that the lump's value replaced it.
  EXPECT_EQ(wall(2, 2), 15);
  EXPECT_EQ(wall(5, 5), 15);
}

// "Reload map" drops the map's saved state and enters it again from its lumps.
TEST_F(LivePreviewMapTest, ReloadMapDiscardsTheGamesChanges) {
  WRITEBLOCK(state_game.wallmap, 2, 2, 0);
  // Stores the opened wall as map 0's saved state. If the reload took that state up again, (2, 2)
  // would read 0 instead of 15.
  SAVEMAPSTATE_PASSMAP(0, "map");
  choose_row(1);
  EXPECT_EQ(wall(2, 2), 15);
}

}  // namespace
