/*
 * Builds small tile maps, has map mode create or update its slices, and checks the resulting tree,
 * visibility and draw settings. A test installs a map first, which fills the shared game state,
 * and then calls the slice update that reads it; the slice table is the other state the checks
 * look at. The fixture builds a fresh slice tree before each test and cleans it up afterwards. The
 * last test needs no map: it sets the flash state by hand and reads a pixel back from a real page.
 */
#include "map/mapslices.h"

#include "gamedata/gen.h"
#include "gfx/allmodex.h"
#include "map/mapslicetest.h"
#include "slices/slicemap.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "support/mapbuilder.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The outer vector holds the 3 rows and each inner one the 4 columns, the same shape as the map
// art in layered_map.
std::vector<std::vector<uint8_t>> tiles(uint8_t t) { return std::vector<std::vector<uint8_t>>(3, std::vector<uint8_t>(4, t)); }

// A 4x3 map of n layers with one NPC.
MapBuilder layered_map(int32_t layers) {
  MapBuilder map({"....", "....", "...."});
  // Layer i is filled with tile number i, so the layers differ in content.
  for (int32_t i = 0; i < layers; ++i) map.layer(tiles(static_cast<uint8_t>(i)));
  map.npc_def(NpcDefinition{}).npc(0, {1, 1}).gmap(19, 0x7FFF);  // every layer shown
  return map;
}

class MapSlicesTest : public MapSliceTest {};

TEST_F(MapSlicesTest, DepthOrderFollowsTheWalkaboutLayerSettings) {
  struct Case {
    // Counts the map layers placed before the walkabout layer: 2 puts layers 0 and 1 before it and
    // layer 2 after it.
    int32_t layers_below;  // gmap(31)
    int32_t layering;      // gmap(16)
    const char* tree;
  };
  const Case cases[] = {
      {0, 0,  // before the settings update turns 0 into 2: one layer below
       "maproot\n"
       "  map layer0\n"
       "  walkabout layer\n"
       "    npc layer\n"
       "      Container [NPC ID 0 ref -1]\n"
       "    hero layer\n"
       "      Container [Hero rank 0/slot 0: ID 0 H0]\n"
       "  map layer1\n"
       "  map layer2\n"
       "  obsolete overhead\n"
       "  map overlay\n"},
      {2, 0,
       "maproot\n"
       "  map layer0\n"
       "  map layer1\n"
       "  walkabout layer\n"
       "    npc layer\n"
       "      Container [NPC ID 0 ref -1]\n"
       "    hero layer\n"
       "      Container [Hero rank 0/slot 0: ID 0 H0]\n"
       "  map layer2\n"
       "  obsolete overhead\n"
       "  map overlay\n"},
      {9, 0,  // clamped to the three layers
       "maproot\n"
       "  map layer0\n"
       "  map layer1\n"
       "  map layer2\n"
       "  walkabout layer\n"
       "    npc layer\n"
       "      Container [NPC ID 0 ref -1]\n"
       "    hero layer\n"
       "      Container [Hero rank 0/slot 0: ID 0 H0]\n"
       "  obsolete overhead\n"
       "  map overlay\n"},
      {2, 1,  // NPCs above heroes
       "maproot\n"
       "  map layer0\n"
       "  map layer1\n"
       "  walkabout layer\n"
       "    hero layer\n"
       "      Container [Hero rank 0/slot 0: ID 0 H0]\n"
       "    npc layer\n"
       "      Container [NPC ID 0 ref -1]\n"
       "  map layer2\n"
       "  obsolete overhead\n"
       "  map overlay\n"},
      {2, 2,  // one layer: no hero or NPC layer
       "maproot\n"
       "  map layer0\n"
       "  map layer1\n"
       "  walkabout layer\n"  // sorted by Y when drawn
       "    Container [NPC ID 0 ref -1]\n"
       "    Container [Hero rank 0/slot 0: ID 0 H0]\n"
       "  map layer2\n"
       "  obsolete overhead\n"
       "  map overlay\n"},
  };
  SETPREFBIT(27, true);  // only the map's own layers exist
  // One join serves all cases: the expected trees require the hero's container to survive each
  // rebuild and be attached again under whichever parent the layering setting calls for.
  join(0);
  for (const Case& c : cases) {
    SCOPED_TRACE("gmap(31) " + std::to_string(c.layers_below) + ", gmap(16) " + std::to_string(c.layering));
    // The two settings go in before install, since the rebuild below reads them from the installed
    // map.
    layered_map(3).gmap(31, c.layers_below).gmap(16, c.layering).install();
    RECREATE_MAP_SLICES();
    UPDATE_WALKABOUT_SLICES();
    EXPECT_EQ(dump(state_game.SliceTable.MapRoot), c.tree);
    // With gmap(16) at 2, heroes and NPCs share the walkabout slice, so the hero layer pointer
    // must be null. Sorting happens at draw time, which is why the dump still lists the NPC first.
    EXPECT_EQ(state_game.SliceTable.HeroLayer == nullptr, c.layering == 2);
    EXPECT_EQ(state_game.SliceTable.Walkabout->AutoSort, c.layering == 2 ? 2 : 0);
  }
}

TEST_F(MapSlicesTest, Gmap19HidesLayersAboveTheFirstOnly) {
  layered_map(3).gmap(19, 1).install();  // layer 1 shown, layer 2 not
  UPDATE_MAP_SLICES_FOR_NEW_TILEMAP();
  EXPECT_TRUE(SLICEISVISIBLE(state_game.SliceTable.MapLayer[0]));
  EXPECT_TRUE(SLICEISVISIBLE(state_game.SliceTable.MapLayer[1]));
  EXPECT_FALSE(SLICEISVISIBLE(state_game.SliceTable.MapLayer[2]));
  // Writing the setting directly does not touch the slices; the refresh applies it without a new
  // map install. Layer 0 stays visible even at 0.
  state_game.gmap[19] = 0;
  REFRESH_MAP_SLICE();
  EXPECT_TRUE(SLICEISVISIBLE(state_game.SliceTable.MapLayer[0]));
  EXPECT_FALSE(SLICEISVISIBLE(state_game.SliceTable.MapLayer[1]));
  // Each layer shows its own tile layer at the map's size.
  for (int32_t i = 0; i < 3; ++i) {
    // Compares addresses: the slice must point at the game's own layer, not at a copy. The size is
    // in pixels at 20 a tile, so 4 by 3 tiles give 80 by 60.
    EXPECT_EQ(GETMAPSLICEDATA(state_game.SliceTable.MapLayer[i])->tiles, &state_game.maplayers[i]);
    EXPECT_EQ(state_game.SliceTable.MapLayer[i]->Width, 80);
    EXPECT_EQ(state_game.SliceTable.MapLayer[i]->Height, 60);
  }
}

TEST_F(MapSlicesTest, FewerLayersHideOrDeleteTheSurplusByPreferenceBit27) {
  for (bool recreate : {false, true}) {
    SCOPED_TRACE(recreate ? "bit 27 set" : "bit 27 clear");
    SETPREFBIT(27, recreate);
    // Going from five layers to two leaves layers 2 to 4 as the surplus checked below.
    layered_map(5).install();
    UPDATE_MAP_SLICES_FOR_NEW_TILEMAP();
    layered_map(2).install();
    UPDATE_MAP_SLICES_FOR_NEW_TILEMAP();
    for (int32_t i = 2; i <= 4; ++i) {
      // Lookup codes count downward from layer 0, so layer 2 is SL_MAP_LAYER0 - 2.
      Slice* layer = LOOKUPSLICE(SL_MAP_LAYER0 - i, state_game.SliceTable.MapRoot);
      // The table and the tree must agree in both modes; after a deletion the table entry has to
      // be null too, or it would dangle.
      EXPECT_EQ(layer, state_game.SliceTable.MapLayer[i]);
      if (recreate) {
        EXPECT_EQ(layer, nullptr);
        continue;
      }
      ASSERT_NE(layer, nullptr);
      EXPECT_FALSE(SLICEISVISIBLE(layer));
      // A kept surplus slice must let go of its tiles, as the smaller map has no such layer to
      // point at.
      EXPECT_EQ(GETMAPSLICEDATA(layer)->tiles, nullptr);
      EXPECT_EQ(layer->Width, 0);
    }
    EXPECT_TRUE(SLICEISVISIBLE(state_game.SliceTable.MapLayer[1]));
  }
}

TEST_F(MapSlicesTest, OverheadTilesGoAboveTheWalkaboutsUnlessTheOverlayIsSuspended) {
  layered_map(2).install();
  UPDATE_MAP_SLICES_FOR_NEW_TILEMAP();
  PREPARE_MAP_DRAW();
  EXPECT_EQ(GETMAPSLICEDATA(state_game.SliceTable.MapLayer[0])->overlay, 1);  // layer 0 leaves its overhead tiles out
  EXPECT_TRUE(SLICEISVISIBLE(state_game.SliceTable.ObsoleteOverhead));
  EXPECT_EQ(GETMAPSLICEDATA(state_game.SliceTable.ObsoleteOverhead)->overlay, 2);
  EXPECT_EQ(GETMAPSLICEDATA(state_game.SliceTable.ObsoleteOverhead)->tiles, &state_game.maplayers[0]);
  EXPECT_EQ(GETMAPSLICEDATA(state_game.SliceTable.ObsoleteOverhead)->pass, &state_game.wallmap);
  // Sets bit 8 alone and leaves the other suspend bits as they are. The next prepare call picks it
  // up without a new slice update.
  gamedata_game.gen[genSuspendBits] |= 1 << 8;
  PREPARE_MAP_DRAW();
  EXPECT_EQ(GETMAPSLICEDATA(state_game.SliceTable.MapLayer[0])->overlay, 0);
  EXPECT_FALSE(SLICEISVISIBLE(state_game.SliceTable.ObsoleteOverhead));
  EXPECT_EQ(GETMAPSLICEDATA(state_game.SliceTable.MapLayer[0])->tiles, &state_game.maplayers[0]);  // the rest is kept
}

// The harm-tile flash fills the page with the map's flash colour once; a
// setting that isn't a palette index (a script may change it after the step)
// is logged and flashes nothing, even on a 32-bit page.
TEST_F(MapSlicesTest, HarmFlashFillsThePageWithAPaletteIndexOnly) {
  const int32_t page = ALLOCATEPAGE(8, 4, 32);
  ASSERT_NE(vpages[page]->surface, nullptr);
  // Points at the page's first pixel and is reused in every round, so it relies on the surface
  // keeping its buffer until the page is freed.
  const uint32_t* px = &vpages[page]->surface->pixels32[0].col;
  struct Case {
    int32_t colour;
    bool fills;
  };
  for (Case c : {Case{7, true}, Case{300, false}, Case{-5, false}}) {
    SCOPED_TRACE(c.colour);
    CLEARPAGE(page, 0);
    state_game.gmap.assign(20, 0);
    state_game.gmap[10] = c.colour;
    // Raised again each round because the draw step lowers it, even when the colour is refused.
    state_game.harm_tile_flash = true;
    LogWatch log;
    AFTER_MAP_DRAW(page);
    EXPECT_FALSE(state_game.harm_tile_flash);
    // A refused colour leaves what CLEARPAGE wrote, palette entry 0.
    EXPECT_EQ(*px, c.fills ? masterpal[7].col : masterpal[0].col);
    EXPECT_FALSE(log.has("bad colour"));
    EXPECT_EQ(log.has("harm-tile flash colour " + std::to_string(c.colour) + " is not a palette index"), !c.fills);
  }
  FREEPAGE(page);
}

}  // namespace
