/*
 * Follows tilesets from the map's settings to drawn pixels: which tileset a layer uses, how its
 * tile animations advance, what lies outside the map, and how layers stack on one tile. The
 * minimap tests build on that: they draw tiles singly with DRAW_LAYERS_AT_TILE, count the colours
 * with a plain reference routine, and demand the same pixels from the generator. Strips from
 * tile_strip have a distinct colour per tile, so one pixel tells which tile was drawn. Random
 * tests use fixed seeds, so a failing case comes up again on the next run.
 */
#include "gamedata/tilesets.h"

#include <gtest/gtest.h>

#include <random>

#include "gamedata/gamedatatest.h"
#include "gamedata/minimap.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "support/tilemaplumps.h"

namespace {

class TilesetTest : public GameDataTest {
 protected:
  void TearDown() override {
    for (TilesetData* ts : own) delete ts;
    GameDataTest::TearDown();
  }
  // A tileset whose strip has a distinct colour per tile.
  TilesetData* made(const std::array<int32_t, 40>& pats = {}) {
    // The fixture keeps ownership: TearDown deletes everything in own, so a test may use the
    // pointer but must not free it.
    TilesetData* ts = new TilesetData{};
    ts->sheet.reset(tile_strip());
    std::copy(pats.begin(), pats.end(), ts->patterns);
    own.push_back(ts);
    return ts;
  }
  std::vector<TilesetData*> own;
};

TEST_F(TilesetTest, LayerTilesetSettings) {
  std::vector<int32_t> gmap(400, 0);
  gmap[0] = 7;
  // A layer's own word holds its tileset number plus one, and 0 there means the map's general
  // tileset in word 0. So layer 3 gets 7 at first, and 4 once its word is 5.
  EXPECT_EQ(GET_LAYER_TILESET(3, gmap), 7);
  gmap[LAYER_TILESET_INDEX(3)] = 5;
  EXPECT_EQ(GET_LAYER_TILESET(3, gmap), 4);
  // The words are not contiguous: layer 2 is at 24 but layer 3 at 26, and layer 8 jumps to 370.
  const int32_t idx[][2] = {{0, 22}, {2, 24}, {3, 26}, {7, 30}, {8, 370}, {15, 377}};
  for (const auto& c : idx) EXPECT_EQ(LAYER_TILESET_INDEX(c[0]), c[1]) << c[0];
  LogWatch log;
  EXPECT_EQ(LAYER_TILESET_INDEX(16), 0);
  EXPECT_TRUE(log.has("layer_tileset_index: Bad map layer 16"));
  // A negative general tileset is repaired in the map itself: layer 9 falls back on it, gets 0,
  // and word 0 is overwritten with 0.
  gmap[0] = -4;
  gmap[LAYER_TILESET_INDEX(9)] = 0;
  EXPECT_EQ(GET_LAYER_TILESET(9, gmap), 0);
  EXPECT_TRUE(log.has("Map corruption: a layer tileset set to -4"));
  EXPECT_EQ(gmap[0], 0);
  for (int32_t i : {0, 19, 22, 31, 370, 377}) EXPECT_TRUE(GMAP_INDEX_AFFECTS_TILES(i)) << i;
  for (int32_t i : {1, 25, 32, 369, 378}) EXPECT_FALSE(GMAP_INDEX_AFFECTS_TILES(i)) << i;
}

struct CycleCase {
  const char* name;
  // Pairs of an operation and its argument. As the cases show, 0 ends the pattern, 1 and 2 move up
  // and down in rows of 16 tiles, 3 and 4 move right and left, 5 waits and 6 tests a tag.
  TileAnimOps ops;
  std::vector<int32_t> offsets;  // after each tick
};

// A tag lookup for which all tags are off.
bool no_tag_on(int32_t) { return false; }

// A tick runs operations until it meets a wait or has done ten. Nine rights give 9, then the
// pattern wraps round for a tenth, so the offset is 10 and after the next tick 20. An end sets the
// offset back to 0 and the same tick carries on from the first operation: left 3, wait 1 therefore
// reads -3 twice, not -3 and then 0. An end as the very first operation has to stop the tick.
TEST_F(TilesetTest, CycletileRunsPatternsTickByTick) {
  const CycleCase cases[] = {
      {"right, wait 2, end", {{3, 1}, {5, 2}, {0, 0}}, {1, 1, 1, 1}},
      {"first op end never moves", {{0, 0}, {3, 5}}, {0, 0}},
      {"nine rights run ten ops a tick", TileAnimOps(9, {3, 1}), {10, 20}},
      {"up and down in rows", {{2, 2}, {5, 1}, {1, 1}, {5, 1}}, {32, 16, 32}},
      {"left below zero, end resets", {{4, 3}, {5, 1}}, {-3, -3}},
      {"if tag off restarts at 0", {{3, 1}, {6, 99}, {3, 50}}, {0, 0}},
  };
  for (const CycleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The second pattern has no operations, so its offset must stay 0 whatever the first one does.
    const auto rec = tile_anim_record(tile_anim_pattern(0, 0, c.ops), tile_anim_pattern(0, 0, {}));
    TileAnimState st[2];
    for (int32_t want : c.offsets) {
      CYCLETILE(st, rec, &no_tag_on);
      EXPECT_EQ(st[0].offset, want);
      EXPECT_EQ(st[1].offset, 0);
    }
  }
}

TEST_F(TilesetTest, StopTagFreezesThePattern) {
  const auto rec = tile_anim_record(tile_anim_pattern(0, 4, {{3, 1}, {5, 3}}),
                                    tile_anim_pattern(0, 0, {{3, 1}, {5, 3}}));
  TileAnimState st[2];
  // The state is given as offset, step and remaining wait. While tag 4 is on, the first pattern
  // keeps all three, so even its wait doesn't run down; the second has no such tag and moves on.
  st[0] = {5, 1, 2};
  CYCLETILE(st, rec, [](int32_t tag) { return tag == 4; });
  EXPECT_EQ(st[0].offset, 5);
  EXPECT_EQ(st[0].step, 1);
  EXPECT_EQ(st[0].wait_ticks, 2);
  EXPECT_EQ(st[1].offset, 1);
}

TEST_F(TilesetTest, SharedTilesetsAnimateInLockstep) {
  std::vector<std::array<int32_t, 40>> recs(3);
  // Without a wait, nine rights move 10 tiles a tick, so the offset counts the ticks: 20 after
  // two, 30 after three.
  recs[2] = tile_anim_record(tile_anim_pattern(10, 0, TileAnimOps(9, {3, 1})), {});
  close_lazily_closed_files();
  write_file_bytes(lumpprefix + ".tap", tap_lump(recs));
  std::vector<TilesetData*> sets(16, nullptr);
  LOADTILESETDATA(sets, 0, 2);
  ANIMATETILESETS(sets, &no_tag_on);
  ANIMATETILESETS(sets, &no_tag_on);
  // Slot 4 loads tileset 2 two ticks late. It must join slot 0 at offset 20 instead of starting
  // from 0, or the same tile would look different on two layers.
  LOADTILESETDATA(sets, 4, 2);
  EXPECT_EQ(sets[4]->anim_state[0].offset, sets[0]->anim_state[0].offset);
  EXPECT_EQ(sets[4]->patterns[0], 10);
  ANIMATETILESETS(sets, &no_tag_on);
  EXPECT_EQ(sets[4]->anim_state[0].offset, 30);
  EXPECT_EQ(sets[0]->anim_state[0].offset, 30);
  const int32_t before = sets[4]->anim_state[0].offset;
  // Slot 0 changes to another tileset while slot 4 still uses tileset 2, whose animation must not
  // be reset by that.
  LOADTILESETDATA(sets, 0, 1);
  EXPECT_EQ(sets[4]->anim_state[0].offset, before);
  // A record shared by two entries advances once a tick.
  sets[5] = sets[4];
  ANIMATETILESETS(sets, &no_tag_on);
  EXPECT_EQ(sets[4]->anim_state[0].offset, 40);
  // This entry is only a second pointer to slot 4's record and was not loaded on its own, so it is
  // cleared first; otherwise unloading would give up the same record twice.
  sets[5] = nullptr;
  UNLOADMAPTILESETS(sets);
  for (TilesetData* ts : sets) EXPECT_EQ(ts, nullptr);
}

TEST_F(TilesetTest, EdgeModes) {
  std::vector<int32_t> gmap(400, 0);
  gmap[6] = 9;
  struct Case {
    int32_t mode;
    bool wrap_crop;
    int32_t want;
  } cases[] = {{0, false, 9}, {0, true, -1}, {1, false, -1}, {2, true, 9}, {5, false, 123}};
  for (const Case& c : cases) {
    // Starting from 123 shows whether the call sets the tile at all: the unknown mode 5 leaves it
    // alone. Mode 2 takes word 6 of the map, here 9, mode 1 gives -1, and mode 0 depends on the
    // flag.
    SETOUTSIDE(123);
    gmap[5] = c.mode;
    SET_MAP_EDGE_DRAW_MODE(gmap, c.wrap_crop);
    EXPECT_EQ(outside_tile, c.want) << c.mode << " " << c.wrap_crop;
  }
}

TEST_F(TilesetTest, LayersAtTileStopAboveOverheadGround) {
  auto rec = tile_anim_record(tile_anim_pattern(40, 0, {}), {});
  TilesetData* a = made(rec);
  a->anim_state[0].offset = 2;
  TileMap ground = layer_from_rows({{160, 1}});
  TileMap upper = layer_from_rows({{5, 0}}, 1);
  // 128 marks the tile at x 1 as overhead. Drawing stops there after layer 0, although the upper
  // layer is given a tile at that place further down.
  TileMap pass = layer_from_rows({{0, 128}});
  Frame* tile = FRAME_NEW(20, 20, 1, true);
  std::vector<TileMap*> layers = {&ground, &upper};
  std::vector<TilesetData*> sets = {a, a};
  DRAW_LAYERS_AT_TILE(tile, layers, sets, 0, 0, &pass);
  EXPECT_EQ(READPIXEL(tile, 0, 0), tile_colour(5));
  EXPECT_EQ(READPIXEL(tile, 19, 19), tile_colour(5));
  // Tile 0 on an upper layer leaves the ground visible.
  upper.data[0] = 0;
  DRAW_LAYERS_AT_TILE(tile, layers, sets, 0, 0, &pass);
  EXPECT_EQ(READPIXEL(tile, 0, 0), tile_colour(42));  // animated 160 = 40 + 2
  upper.data[1] = 6;
  DRAW_LAYERS_AT_TILE(tile, layers, sets, 1, 0, &pass);
  EXPECT_EQ(READPIXEL(tile, 0, 0), tile_colour(1));  // overhead: layer 1 not drawn
  LogWatch log;
  // Two layers but one tileset: the lists must have the same length, and a mismatch is logged.
  DRAW_LAYERS_AT_TILE(tile, layers, {a}, 0, 0, nullptr);
  EXPECT_TRUE(log.has("DRAW_LAYERS_AT_TILE: mismatched vectors"));
  FRAME_UNLOAD(&tile);
}

TEST_F(TilesetTest, PointerElementTypes) {
  TileMap m1, m2;
  TileMap* p1 = &m1;
  TileMap* p2 = &m2;
  // The copy is a new cell holding the same pointer, so deleting the cell must not touch m1, which
  // lives on the stack. Comparison goes by address: m1 and m2 have equal contents and still
  // differ. Deleting null is allowed.
  void* cell = TILEMAP_PTR_COPY(&p1);
  EXPECT_EQ(*static_cast<TileMap**>(cell), &m1);
  EXPECT_EQ(TILEMAP_PTR_COMPARE_FUNC(cell, &p1), 0);
  EXPECT_NE(TILEMAP_PTR_COMPARE_FUNC(&p1, &p2), 0);
  TILEMAP_PTR_DELETE(cell);
  TILEMAP_PTR_DELETE(nullptr);
  EXPECT_STREQ(type_table_TilesetData_ptr.name, "TilesetData ptr");
}

// ---- Minimap

class MinimapTest : public TilesetTest {
 protected:
  void SetUp() override {
    TilesetTest::SetUp();
    VPAGES_INIT();
    // UI colour 0 is the background under a map whose first layer is an upper one; 250 is the
    // value that UpperFirstLayerStartsFromTheBackground looks for.
    gamedata_run.uilook[0] = 250;
  }
  void TearDown() override {
    VPAGES_QUIT();
    TilesetTest::TearDown();
  }
};

// The three-slot count as first written, one part of the tile at a time:
// what the generator's output must equal bit for bit.
uint8_t reference_reservoir(int32_t px, int32_t py, int32_t zoom, const Frame* tile) {
  // A part ends one pixel before the next begins, so parts neither overlap nor leave gaps when
  // zoom doesn't divide 20: at zoom 7 the first two are columns 0..1 and 2..4. Above zoom 20 some
  // parts would be empty.
  const int32_t x0 = px * 20 / zoom, x1 = (px + 1) * 20 / zoom - 1;
  const int32_t y0 = py * 20 / zoom, y1 = (py + 1) * 20 / zoom - 1;
  // The slots start as colour 0 with no count, so a leading pixel of colour 0 matches the first
  // slot at once.
  uint8_t colour[3] = {0, 0, 0};
  int32_t count[3] = {0, 0, 0};
  int32_t r = 0;
  // Columns are the outer loop. The order matters, because which colour gets pushed out depends on
  // when each pixel is seen.
  for (int32_t x = x0; x <= x1; ++x)
    for (int32_t y = y0; y <= y1; ++y) {
      const uint8_t c = tile->image[y * tile->pitch + x];
      int32_t slot = 0;
      while (slot < 3 && colour[slot] != c) ++slot;
      if (slot < 3) {
        ++count[slot];
        continue;
      }
      // A colour in none of the slots takes one off the slot whose turn it is, and moves in when
      // that leaves less than 1. A slot with count 3 thus withstands two such pixels, going to 2
      // and then 1, and gives way to the third. The turn passes on even if the newcomer was kept
      // out, but not when a pixel matched.
      if (--count[r] < 1) {
        colour[r] = c;
        count[r] = 1;
      }
      r = (r + 1) % 3;
    }
  int32_t best = 0;
  // Only a larger count wins, so on a tie the lower slot stays. The generator has to settle ties
  // the same way, as the tests compare exact pixels.
  for (int32_t i = 1; i < 3; ++i)
    if (count[i] > count[best]) best = i;
  return colour[best];
}

// A strip of ntiles tiles of random pixels from a few colours (0 among them,
// transparent on upper layers); some tiles repeat an earlier one.
Frame* random_strip(std::mt19937& rng, int32_t ntiles, int32_t ncolours) {
  // The caller owns the strip, either unloading it or handing it to a sheet.
  Frame* fr = FRAME_NEW(20, 20 * ntiles, 1, true);
  for (int32_t t = 0; t < ntiles; ++t) {
    // About one tile in four copies an earlier one. The test of t has to come first, since rng() %
    // 0 is undefined.
    const int32_t like = t > 0 && rng() % 4 == 0 ? static_cast<int32_t>(rng() % t) : -1;
    // Colours are multiples of 37 including 0, and up to seven of them fit a byte (6 * 37 = 222).
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 20; ++x)
        fr->image[(t * 20 + y) * fr->pitch + x] =
            like >= 0 ? fr->image[(like * 20 + y) * fr->pitch + x]
                      : static_cast<uint8_t>(rng() % ncolours * 37);
  }
  return fr;
}

TEST_F(MinimapTest, ReservoirMatchesTheReferenceOnRandomTiles) {
  std::mt19937 rng(20240611);
  Frame* tile = FRAME_NEW(20, 20, 1, true);
  for (int32_t round = 0; round < 200; ++round) {
    // Between two and seven colours, so that rounds fall on both sides of the three slots.
    const int32_t ncolours = 2 + round % 6;
    for (int32_t i = 0; i < 400; ++i)
      tile->image[i / 20 * tile->pitch + i % 20] = static_cast<uint8_t>(rng() % ncolours);
    // 3, 6, 7 and 13 don't divide 20, which gives parts of unequal size; at 20 each part is a
    // single pixel, and at 1 the whole tile is counted.
    for (int32_t zoom : {1, 2, 3, 6, 7, 13, 20}) {
      for (int32_t px = 0; px < zoom; ++px)
        for (int32_t py = 0; py < zoom; ++py)
          ASSERT_EQ(MINIMAP_PIXEL_RESERVOIR(px, py, zoom, tile),
                    reference_reservoir(px, py, zoom, tile))
              << "round " << round << " zoom " << zoom << " part " << px << "," << py;
    }
  }
  FRAME_UNLOAD(&tile);
}

// Whole minimaps of random layered maps (overlays, tiles past the strip's end,
// a pass map stopping at layer 0, an upper first layer, more distinct tiles
// than the generator keeps) against each tile drawn and counted on its own.
TEST_F(MinimapTest, ReservoirMinimapMatchesTheReferenceOnRandomMaps) {
  std::mt19937 rng(77);
  struct Case {
    const char* name;
    int32_t wide, high, nlayers, first_layernum, ncolours, ntiles;
    bool pass;
  };
  const Case cases[] = {{"one layer", 11, 9, 1, 0, 3, 12, false},
                        {"three layers and a pass map", 11, 9, 3, 0, 4, 12, true},
                        {"upper layers only", 11, 9, 2, 1, 5, 12, false},
                        {"over 4096 distinct tiles", 100, 64, 3, 0, 4, 40, false}};
  for (const Case& c : cases) {
    std::vector<TilesetData*> sets;
    std::vector<TileMap> layers;
    for (int32_t i = 0; i < c.nlayers; ++i) {
      TilesetData* ts = made();
      // Replaces the regular strip from made with a random one; the tileset itself stays with the
      // fixture.
      ts->sheet.reset(random_strip(rng, c.ntiles, c.ncolours));
      sets.push_back(ts);
      // The last two tile numbers lie past the strip: nothing is drawn for them.
      std::vector<std::vector<uint8_t>> rows(c.high, std::vector<uint8_t>(c.wide));
      for (auto& row : rows)
        for (uint8_t& t : row) t = static_cast<uint8_t>(rng() % (c.ntiles + 2));
      layers.push_back(layer_from_rows(rows, c.first_layernum + i));
    }
    TileMap pass = pattern_layer(c.wide, c.high, 0);
    // About a third of the tiles are overhead, where only layer 0 may be drawn.
    for (uint8_t& p : pass.data) p = rng() % 3 == 0 ? 128 : 0;
    // The pointers are taken only now that layers has stopped growing, because push_back can move
    // its elements.
    std::vector<TileMap*> ptrs;
    for (TileMap& l : layers) ptrs.push_back(&l);
    for (int32_t zoom : {1, 2, 3, 7, 20}) {
      SCOPED_TRACE(testing::Message() << c.name << ", zoom " << zoom);
      // The generator takes the zoom by reference and may change it, so it gets a copy.
      int32_t z = zoom;
      Frame* pic = CREATEMINIMAP(layers, sets, c.pass ? &pass : nullptr, z, 2);
      ASSERT_TRUE(pic);
      Frame* tile = FRAME_NEW(20, 20, 1, true);
      for (int32_t ty = 0; ty < c.high; ++ty)
        for (int32_t tx = 0; tx < c.wide; ++tx) {
          // Where upper layers are see-through the background has to show. Without this clear, the
          // tile drawn before would still be there.
          if (c.first_layernum != 0) FRAME_CLEAR(tile, gamedata_run.uilook[0]);
          DRAW_LAYERS_AT_TILE(tile, ptrs, sets, tx, ty, c.pass ? &pass : nullptr);
          for (int32_t py = 0; py < zoom; ++py)
            for (int32_t px = 0; px < zoom; ++px)
              ASSERT_EQ(READPIXEL(pic, zoom * tx + px, zoom * ty + py),
                        reference_reservoir(px, py, zoom, tile))
                  << "tile " << tx << "," << ty << " part " << px << "," << py;
        }
      FRAME_UNLOAD(&tile);
      FRAME_UNLOAD(&pic);
    }
  }
}

TEST_F(MinimapTest, ReservoirOfAnUnloadedLayerIsTheClearedTile) {
  std::vector<TileMap> layers = {pattern_layer(16, 10, 0)};
  layers[0].data.clear();  // as UNLOADTILEMAP leaves it: the size stays
  std::vector<TilesetData*> sets = {made()};
  int32_t zoom = 1;
  Frame* pic = CREATEMINIMAP(layers, sets, nullptr, zoom, 2);
  ASSERT_TRUE(pic);
  // One pixel a tile, 160 in all; the index is split into row and column because the pitch may be
  // wider than the picture. The result is 0 and not the background 250, since the layer given is
  // layer 0.
  for (int32_t i = 0; i < 160; ++i) EXPECT_EQ(pic->image[i / 16 * pic->pitch + i % 16], 0);
  FRAME_UNLOAD(&pic);
}

TEST_F(MinimapTest, ZoomFitsThePage) {
  // The largest whole zoom at which both directions fit a 320 x 200 page: 320 / 16 and 200 / 10
  // both give 20. For 300 x 300 the height gives 200 / 300 = 0, which is raised to 1.
  EXPECT_EQ(MINIMAP_ZOOM_AMOUNT(pattern_layer(16, 10, 0), {0, 0}), 20);
  EXPECT_EQ(MINIMAP_ZOOM_AMOUNT(pattern_layer(300, 300, 0), {0, 0}), 1);
  EXPECT_EQ(MINIMAP_ZOOM_AMOUNT(pattern_layer(32, 20, 0), {0, 0}), 10);
}

TEST_F(MinimapTest, ReservoirPartsAndColours) {
  Frame* tile = FRAME_NEW(20, 20, 1, true);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) tile->image[y * tile->pitch + x] = static_cast<uint8_t>(x + 1);
  // Each column has its own colour, x + 1, and at zoom 20 a part is one pixel, so the result names
  // the column that was read.
  for (int32_t px = 0; px < 20; ++px) EXPECT_EQ(MINIMAP_PIXEL_RESERVOIR(px, 3, 20, tile), px + 1);
  // Zoom 3: px 0 covers columns 0..5, px 1 6..12, px 2 13..19.
  for (int32_t y = 0; y < 20; ++y) {
    for (int32_t x = 0; x < 20; ++x) tile->image[y * tile->pitch + x] = x <= 5 ? 1 : x <= 12 ? 2 : 3;
  }
  EXPECT_EQ(MINIMAP_PIXEL_RESERVOIR(0, 0, 3, tile), 1);
  EXPECT_EQ(MINIMAP_PIXEL_RESERVOIR(1, 0, 3, tile), 2);
  EXPECT_EQ(MINIMAP_PIXEL_RESERVOIR(2, 0, 3, tile), 3);
  FRAME_CLEAR(tile, 9);
  EXPECT_EQ(MINIMAP_PIXEL_RESERVOIR(0, 0, 1, tile), 9);
  FRAME_UNLOAD(&tile);
}

TEST_F(MinimapTest, ScatterIsRepeatableAndStaysInTheTile) {
  Frame* tile = FRAME_NEW(20, 20, 1, true);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) tile->image[y * tile->pitch + x] = static_cast<uint8_t>(x + 20 * (y % 5));
  // A state whose next draw is 1.0 would sample column 20 unchecked.
  for (float fraction : {20.0f, 1.0f}) {
    // Each call advances the state it is given. Two states that start equal must therefore pick
    // the same pixel at every one of the 50 steps.
    uint32_t state = 0, again = 0;
    for (int i = 0; i < 50; ++i)
      EXPECT_EQ(MINIMAP_PIXEL_SCATTER(0, 0, fraction, state, tile),
                MINIMAP_PIXEL_SCATTER(0, 0, fraction, again, tile));
  }
  FRAME_UNLOAD(&tile);
}

TEST_F(MinimapTest, GeneratorModes) {
  TilesetData* ts = made();
  std::vector<TileMap> layers = {pattern_layer(16, 10, 0)};
  std::vector<TilesetData*> sets = {ts};
  for (int32_t mode : {2, 1, 0, 3}) {
    SCOPED_TRACE(mode);
    // -1 leaves the choice to the generator, which writes back the zoom it used: 20, making 16
    // tiles 320 pixels wide.
    int32_t zoom = -1;
    Frame* pic = CREATEMINIMAP(layers, sets, nullptr, zoom, mode);
    ASSERT_TRUE(pic);
    EXPECT_EQ(zoom, 20);
    EXPECT_EQ(pic->w, 320);
    EXPECT_EQ(pic->surface, nullptr);  // 8-bit pages: mode 0 is made the mode 3 way
    // At zoom 20 a tile keeps its full size, so pixel 25,5 lies in tile 1 and 319,199 in the last
    // tile, 159.
    if (mode == 2 || mode == 1) {
      EXPECT_EQ(READPIXEL(pic, 25, 5), tile_colour(layers[0].data[1]));
      EXPECT_EQ(READPIXEL(pic, 319, 199), tile_colour(layers[0].data[159]));
    }
    FRAME_UNLOAD(&pic);
  }
  // At one pixel a tile, the scatter mode has to choose which part of the tile to show, and two
  // pictures of the same map must still agree.
  int32_t zoom = 1;
  Frame* scatter1 = CREATEMINIMAP(layers, sets, nullptr, zoom, 1);
  Frame* scatter2 = CREATEMINIMAP(layers, sets, nullptr, zoom, 1);
  EXPECT_EQ(0, memcmp(scatter1->image, scatter2->image, 16 * 10));
  FRAME_UNLOAD(&scatter1);
  FRAME_UNLOAD(&scatter2);
  LogWatch log;
  std::vector<TileMap> two = {layers[0], layers[0]};
  // Two layers with one tileset are refused with null, so there is no picture to unload.
  EXPECT_EQ(CREATEMINIMAP(two, sets, nullptr, zoom, 2), nullptr);
  EXPECT_TRUE(log.has("MINIMAPGENERATOR.constructor: tilesets array short"));
}

TEST_F(MinimapTest, UpperFirstLayerStartsFromTheBackground) {
  TilesetData* ts = made();
  std::vector<TileMap> layers = {layer_from_rows(std::vector<std::vector<uint8_t>>(10, std::vector<uint8_t>(16, 0)), 1)};
  layers[0].data[0] = 3;
  std::vector<TilesetData*> sets = {ts};
  int32_t zoom = 2;
  Frame* pic = CREATEMINIMAP(layers, sets, nullptr, zoom, 2);
  // At zoom 2 the first tile covers columns 0 and 1. Column 2 belongs to the next one, whose
  // number 0 draws nothing on an upper layer, so the background shows.
  EXPECT_EQ(READPIXEL(pic, 0, 0), tile_colour(3));
  EXPECT_EQ(READPIXEL(pic, 2, 0), 250);
  FRAME_UNLOAD(&pic);
}

}  // namespace
