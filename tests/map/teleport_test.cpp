// The teleport tool over a demo-based game of three maps (0: 30 x 20, 1:
// 20 x 12 whose tile layers are missing, 2: 18 x 11) under recorded taps: the
// cursor's moves and their limits, cancelling, and the map choice that loads
// only the map left chosen for 8 ticks. The view and zoom for a large map.
#include "map/teleport.h"

#include "../ui/uitest.h"
#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "gamedata/maplumps.h"
#include "gamedata/minimap.h"
#include "gamedata/tilemaps.h"
#include "gamedata/tilesets.h"
#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "slices/slices.h"
#include "state/currentmap.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "support/demogame.h"
#include "support/mapbuilder.h"
#include "support/testutil.h"
#include "support/tilemaplumps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// An open map without walls, built as one string of dots for each row.
MapBuilder field(int32_t wide, int32_t high) {
  return MapBuilder(std::vector<std::string>(high, std::string(wide, '.')));
}

// Runs the tool over lumps written to disk and recorded key ticks. run() plays the keys and calls
// TELEPORTTOOL, and the outcome is read from the hero position, the current map and the collected
// error screens.
class TeleportTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    init_slices();
    record_error_screens();
    workingdir = std::filesystem::absolute("game").string();
    archinym = kDemoArchinym;
    lumpprefix = workingdir + "/" + archinym;
    DemoVariant variant;
    variant.maps = {field(30, 20), field(20, 12), field(18, 11)};
    ASSERT_EQ(demo_game(variant).write_rpgdir(workingdir), "");
    // Record sizes cached from another test's game would be applied to the lumps just written.
    CLEAR_BINSIZE_CACHE();
    // With map 1's tile lump gone, an attempt to load that map would leave an error screen, which
    // is how the tests notice a load that should not happen.
    std::filesystem::remove(MAPLUMPNAME(1, "t"));
    gamedata_game.gen[genHighestMap] = 2;
    // The tool starts from the layers and walls already loaded, so the globals are filled as if
    // map 0 were being played.
    TELEPORTTOOL_LOAD_MAP(0, state_game.maplayers, state_game.wallmap, gamedata_game.tilesets);  // map 0 is the current map
    state_game.mapsize = {30, 20};
    GAMESTATE.map.current_map = 0;
    SET_HEROPOS(0, {2 * 20, 3 * 20});
  }
  void TearDown() override {
    close_lazily_closed_files();
    UiTest::TearDown();
  }
  // Keys held from tick `from` to `to` (all down together).
  struct Chord {
    // A chord goes down on this tick and comes up on the next, so chords are set two ticks apart;
    // a closer pair would give two records for the same tick.
    int32_t tick;
    std::vector<int32_t> keys;
  };
  static std::vector<TwkkeysTick> chords(const std::vector<Chord>& list) {
    std::vector<TwkkeysTick> ticks;
    for (const Chord& c : list) {
      TwkkeysTick down{c.tick, 55}, up{c.tick + 1, 55};
      for (int32_t k : c.keys) {
        down.keys.push_back({static_cast<uint8_t>(k), 7});
        up.keys.push_back({static_cast<uint8_t>(k), 0});
      }
      ticks.push_back(down);
      ticks.push_back(up);
    }
    return ticks;
  }
  // The result tells the caller whether a map has to be entered: false after a cancel or a move
  // within the current map, true once another map was confirmed.
  bool run(const std::vector<Chord>& list) {
    play(chords(list));
    return TELEPORTTOOL();
  }
};

TEST_F(TeleportTest, TheCursorMovesByTilesOrByShiftStepsWithinTheMap) {
  struct Case {
    const char* name;
    XYPair from;
    std::vector<Chord> keys;  // between Enter at tick 1 (to the position) and the confirming Enter
    XYPair want;
  };
  // A Shift step is cut off at the edge: from (27, 17) it would reach 35 and 22, and stops at 29
  // and 19 on the 30 x 20 map.
  const Case cases[] = {
      {"one tile right and up", {2, 3}, {{3, {SC_RIGHT}}, {5, {SC_UP}}}, {3, 2}},
      {"Shift: 8 sideways, 5 down", {2, 3}, {{3, {SC_LEFT_SHIFT, SC_SHIFT, SC_RIGHT}}, {5, {SC_LEFT_SHIFT, SC_SHIFT, SC_DOWN}}}, {10, 8}},
      {"Shift never past the edges", {27, 17}, {{3, {SC_LEFT_SHIFT, SC_SHIFT, SC_RIGHT}}, {5, {SC_LEFT_SHIFT, SC_SHIFT, SC_DOWN}}}, {29, 19}},
      {"nor past the top left", {1, 1}, {{3, {SC_LEFT}}, {5, {SC_LEFT}}, {7, {SC_UP}}, {9, {SC_UP}}}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SET_HEROPOS(0, {c.from.x * 20, c.from.y * 20});
    std::vector<Chord> keys = {{1, {SC_ENTER}}};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    // The last chord in the table is at tick 9, so the confirming Enter comes after every move.
    keys.push_back({12, {SC_ENTER}});
    EXPECT_FALSE(run(keys)) << "a move on the current map needs no map entry";
    EXPECT_EQ(HEROPOS(0), (XYPair{c.want.x * 20, c.want.y * 20}));
    EXPECT_EQ(GAMESTATE.map.current_map, 0);
  }
}

TEST_F(TeleportTest, CancelGoesBackToTheMapChoiceThenLeavesWithoutAMove) {
  // Enter goes on to the position and Right moves the cursor there. The first Esc returns to the
  // map choice, where Right now changes the map, and the second Esc leaves.
  EXPECT_FALSE(run({{1, {SC_ENTER}}, {3, {SC_RIGHT}}, {5, {SC_ESC}}, {7, {SC_RIGHT}}, {9, {SC_ESC}}}));
  EXPECT_EQ(HEROPOS(0), (XYPair{40, 60}));
  EXPECT_EQ(GAMESTATE.map.current_map, 0) << "Right on the map choice picked map 1, but nothing was confirmed";
  EXPECT_EQ(vpages_bitdepth, 8) << "back to the game's depth";
}

TEST_F(TeleportTest, OnlyTheMapLeftChosenForEightTicksIsLoaded) {
  // Maps 1 and 2 chosen at ticks 1 and 3; map 2 loads at tick 11. The
  // position then moves within map 2's 18 x 11 tiles.
  EXPECT_TRUE(run({{1, {SC_RIGHT}},
                   {3, {SC_RIGHT}},
                   {14, {SC_ENTER}},
                   {16, {SC_LEFT_SHIFT, SC_SHIFT, SC_RIGHT}},
                   {18, {SC_LEFT_SHIFT, SC_SHIFT, SC_RIGHT}},
                   {20, {SC_LEFT_SHIFT, SC_SHIFT, SC_DOWN}},
                   {22, {SC_LEFT_SHIFT, SC_SHIFT, SC_DOWN}},
                   {24, {SC_ENTER}}}));
  EXPECT_EQ(GAMESTATE.map.current_map, 2);
  // From (2, 3), two Shift steps each way would reach 18 and 13; the loaded map's size holds them
  // at 17 and 10.
  EXPECT_EQ(HEROPOS(0), (XYPair{17 * 20, 10 * 20})) << "map 2's last tile, inside map 0";
  EXPECT_EQ(error_screens, std::vector<std::string>{}) << "map 1's missing layers were never read";

  // Confirmed before the load: the position is kept within the shown map.
  GAMESTATE.map.current_map = 0;
  SET_HEROPOS(0, {40, 60});
  // Enter at tick 3 comes before map 1 has been chosen for 8 ticks, so map 0 stays on show while
  // the cursor goes from column 2 to 3. Map 1 is still the one entered.
  EXPECT_TRUE(run({{1, {SC_RIGHT}}, {3, {SC_ENTER}}, {5, {SC_RIGHT}}, {7, {SC_ENTER}}}));
  EXPECT_EQ(GAMESTATE.map.current_map, 1);
  EXPECT_EQ(HEROPOS(0), (XYPair{60, 60}));
  EXPECT_EQ(error_screens, std::vector<std::string>{});
}

TEST_F(TeleportTest, ZoomAndViewOfALargeMap) {
  std::vector<TileMap> layers = {pattern_layer(100, 100, 0, 0, 4)};
  TileMap pass = pattern_layer(100, 100, 0, 0, 1);
  TilesetData ts;
  ts.sheet.reset(tile_strip(4));
  // One entry per possible layer; the single layer here uses the first, and the rest stay null.
  std::vector<TilesetData*> sets(16, nullptr);
  sets[0] = &ts;
  Frame* minimap = nullptr;
  // -1 asks for a zoom to be worked out. A zoom already set, such as the 1 further down, is kept.
  int32_t zoom = -1, maxzoom = 0;
  XYPair view{}, size{}, offset{}, scroll{};
  TELEPORTTOOL_GENERATE_MINIMAP(minimap, layers, pass, sets, zoom, maxzoom, view, size, offset, scroll, {50, 50});
  // The whole map would fit a 320 x 200 page at 200 / 100 = 2 pixels a tile.
  EXPECT_EQ(zoom, 4) << "fit 2 is raised to the least zoom";
  EXPECT_EQ(maxzoom, 5);
  EXPECT_EQ(size, (XYPair{100, 100}));
  ASSERT_NE(minimap, nullptr);
  EXPECT_EQ(minimap->w, 400);
  EXPECT_EQ(offset, (XYPair{0, 0}));
  EXPECT_EQ(view, (XYPair{320, 200}));
  // Tile 50 begins at 50 * 4 = 200, less half the view: 200 - 160 = 40 and 200 - 100 = 100.
  EXPECT_EQ(scroll, (XYPair{40, 100})) << "the chosen tile centred";

  zoom = 1;  // what the minus key reaches
  TELEPORTTOOL_GENERATE_MINIMAP(minimap, layers, pass, sets, zoom, maxzoom, view, size, offset, scroll, {99, 99});
  EXPECT_EQ(zoom, 1);
  // At one pixel a tile the map is 100 x 100 and sits in the middle of the page: (320 - 100) / 2 =
  // 110 and (200 - 100) / 2 = 50.
  EXPECT_EQ(offset, (XYPair{110, 50}));
  EXPECT_EQ(view, (XYPair{100, 100}));
  EXPECT_EQ(scroll, (XYPair{0, 0})) << "a map that fits the view does not scroll";
  FRAME_UNLOAD(&minimap);
}

}  // namespace
