// The minimap: every tile of a map shrunk to zoom x zoom pixels (zoom 1..20)
// from all its layers with their tilesets' current animation, by smooth
// scaling (modes 0 and 3), scatter sampling (1) or the most frequent colour
// (reservoir, 2 and others). Built row by row of tiles within a time limit.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gamedata/tilesets.h"
#include "util/util.h"

struct Frame;
struct ReservoirMemo;

class MINIMAPGENERATOR {
 public:
  // zoom -1: the largest that fits the current page. Fewer tilesets than
  // layers is a shown bug and leaves the generator empty (RUN gives null).
  MINIMAPGENERATOR(std::vector<TileMap>& layers, const std::vector<TilesetData*>& sets,
                   TileMap* pass_map, int32_t zoom, int32_t mode);
  ~MINIMAPGENERATOR();
  MINIMAPGENERATOR(const MINIMAPGENERATOR&) = delete;
  MINIMAPGENERATOR& operator=(const MINIMAPGENERATOR&) = delete;

  // Draws rows from next_row until the limit (seconds) has passed, checked
  // after each row; at least one row. The picture stays the generator's.
  Frame* RUN(double time_limit);

  int32_t zoom = 0;
  Frame* minimap = nullptr;
  int32_t mode = 0;
  TileMap* pass_map = nullptr;
  std::vector<TileMap*> layers;  // borrowed
  std::vector<TilesetData*> tilesets;  // borrowed
  uint32_t scatter_state = 0;
  Frame* tile = nullptr;
  int32_t next_row = 0;

 private:
  // The reservoir block (zoom x zoom, row by row) of the drawn tile; scratch
  // holds 2 x 400 bytes, the tile's packed pixels and then a new block.
  // hint_key: the first layer's tile number there.
  const uint8_t* reservoir_block(uint8_t* scratch, uint8_t hint_key);
  // Reservoir blocks already worked out, by the tile's pixels: a map repeats
  // few distinct tiles, and the block depends on nothing else.
  std::unique_ptr<ReservoirMemo> memo;
};

// A generator run once for 5 seconds; zoom gets the zoom used. The caller owns
// the returned reference (null when nothing could be built).
Frame* CREATEMINIMAP(std::vector<TileMap>& layers, const std::vector<TilesetData*>& sets,
                     TileMap* pass_map, int32_t& zoom, int32_t mode);
// The page size less margin over the map size in tiles, the smaller, in 1..20.
int32_t MINIMAP_ZOOM_AMOUNT(const TileMap& map, XYPair margin);
// A new zoom x zoom Frame of the tile scaled smoothly: 32-bit, or mapped back
// to the master palette with to_8bit.
Frame* MINIMAP_TILE_SCALED(Frame* tile, int32_t zoom, bool to_8bit);
// The most frequent colour (three counting slots) of the part of the tile that
// pixel (px, py) covers.
uint8_t MINIMAP_PIXEL_RESERVOIR(int32_t px, int32_t py, int32_t zoom, Frame* tile);
// One pixel of the covered part picked by SIMPLE_RAND (x drawn first); the
// sample never leaves the tile.
uint8_t MINIMAP_PIXEL_SCATTER(int32_t px, int32_t py, float fraction, uint32_t& state, Frame* tile);
