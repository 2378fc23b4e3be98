/*
 * Checks map slices: how a layer sets their size, where its tiles land on a page, and what saving,
 * cloning and deleting do with map data the slice merely points at. The fixture holds a tileset
 * whose sheet is a strip of test tiles, and the drawing and saving cases attach it with
 * CHANGEMAPSLICETILESET. Layers are locals of the test bodies, so they outlive the calls that use
 * them.
 */
#include "slices/slicemap.h"

#include <gtest/gtest.h>

#include "formats/reload.h"
#include "gamedata/tilesets.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "slices/slicetest.h"
#include "support/testutil.h"
#include "support/tilemaplumps.h"

namespace {

class MapSliceTest : public SliceDrawTest {
 protected:
  void SetUp() override {
    SliceDrawTest::SetUp();
    ts.sheet.reset(tile_strip());
  }
  void TearDown() override {
    ts.sheet = nullptr;
    SliceDrawTest::TearDown();
  }
  TilesetData ts;
};

TEST_F(MapSliceTest, LayerSetsTheSizeAndKeepValuesKeep) {
  Slice* sl = root(slMap);
  EXPECT_TRUE(sl->Protect);
  TileMap layer = pattern_layer(32, 20, 0);
  TileMap pass = pattern_layer(32, 20, 0);
  CHANGEMAPSLICE(sl, &layer, &pass, 5, 2);
  MapSliceData* d = GETMAPSLICEDATA(sl);
  // The size follows the layer at 20 pixels a tile: 32 x 20 = 640 and 20 x 20 = 400.
  EXPECT_EQ(sl->Width, 640);
  EXPECT_EQ(sl->Height, 400);
  EXPECT_EQ(d->transparent, -1);
  EXPECT_EQ(d->overlay, 2);
  // Overlay 3 and overlay -1 both leave the stored 2 alone, as -2 does for transparent.
  CHANGEMAPSLICE(sl, kMapSliceKeep, kMapSliceKeep, -2, 3);
  CHANGEMAPSLICE(sl, kMapSliceKeep, kMapSliceKeep, -2, -1);
  EXPECT_EQ(d->tiles, &layer);
  EXPECT_EQ(d->pass, &pass);
  EXPECT_EQ(d->transparent, -1);
  EXPECT_EQ(d->overlay, 2);
  CHANGEMAPSLICE(sl, nullptr, nullptr, 0);
  EXPECT_EQ(sl->Width, 0);
  EXPECT_EQ(sl->Height, 0);
  EXPECT_EQ(d->transparent, 0);

  Slice* other = root(slContainer);
  LogWatch log;
  CHANGEMAPSLICE(other, &layer, &pass);
  EXPECT_EQ(other->Width, 0);
  CHANGEMAPSLICE(nullptr);
  CHANGEMAPSLICETILESET(nullptr, &ts);
  EXPECT_TRUE(log.has("ChangeMapSlice null ptr"));
  EXPECT_TRUE(log.has("ChangeMapSliceTileset null ptr"));
}

TEST_F(MapSliceTest, DrawsItsLayerAtItsScreenPosition) {
  FRAME_CLEAR(VPAGE_FRAME(page), 250);
  Slice* sl = root(slMap);
  // 4 by 3 tiles at (30, 10) cover x 30 to 109 and y 10 to 69, so x 29 and x 110 are the nearest
  // columns outside.
  TileMap layer = pattern_layer(4, 3, 1, 1);
  CHANGEMAPSLICE(sl, &layer, nullptr, 0, 0);
  sl->X = 30;
  sl->Y = 10;
  DRAWSLICE(sl, page);  // no tileset yet
  EXPECT_EQ(READPIXEL(VPAGE_FRAME(page), 30, 10), 250);
  CHANGEMAPSLICETILESET(sl, &ts);
  DRAWSLICE(sl, page);
  EXPECT_EQ(READPIXEL(VPAGE_FRAME(page), 29, 10), 250);
  EXPECT_EQ(READPIXEL(VPAGE_FRAME(page), 30, 10), tile_colour(layer.data[0]));
  EXPECT_EQ(READPIXEL(VPAGE_FRAME(page), 50, 30), tile_colour(layer.data[4 + 1]));
  EXPECT_EQ(READPIXEL(VPAGE_FRAME(page), 110, 10), 250);  // upper layer: nothing outside
}

TEST_F(MapSliceTest, SavingKeepsNoMapDataAndClonesLeaveItOut) {
  Slice* parent = root();
  Slice* sl = NEWSLICEOFTYPE(slMap, parent);
  NEWSLICEOFTYPE(slContainer, sl);
  TileMap layer = pattern_layer(4, 3, 0);
  CHANGEMAPSLICE(sl, &layer, &layer, -1, 1);
  CHANGEMAPSLICETILESET(sl, &ts);
  sl->X = 7;
  RELOAD::Doc* doc = RELOAD::CREATEDOCUMENT();
  RELOAD::Node* node = RELOAD::CREATENODE(doc, "root");
  SLICESAVETONODE(sl, node);
  Slice* back = root(slContainer);
  SLICELOADFROMNODE(back, node);
  EXPECT_EQ(back->SliceType, slMap);
  EXPECT_EQ(back->X, 7);
  // 4 tiles x 20 = 80: the width is saved with the slice although the layer that gave it is not.
  EXPECT_EQ(back->Width, 80);
  MapSliceData* d = GETMAPSLICEDATA(back);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->tiles, nullptr);
  EXPECT_EQ(d->tileset, nullptr);
  EXPECT_EQ(d->overlay, 0);
  EXPECT_EQ(d->transparent, 0);
  RELOAD::FREEDOCUMENT(doc);

  Slice* copy = CLONESLICETREE(parent);
  ASSERT_TRUE(copy);
  // The map slice is skipped together with its own child, so the copied parent has no children.
  EXPECT_EQ(copy->NumChildren, 0);
  DELETESLICE(copy);
  DELETESLICE(sl);
  EXPECT_EQ(layer.data.size(), 12u);  // the layer is the loader's
}

}  // namespace
