// Tile-map fixtures: layers with a pattern of tiles, tile-map files (any
// layer count, exact or damaged lengths, a header with real bytes), ".tap"
// pattern records and small tile strips with one distinct colour per tile.
#pragma once

#include "sprites/tilemapdraw.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct Frame;

// A wide x high layer whose tile (x, y) is (x + y * 3 + seed) % modulo.
TileMap pattern_layer(int32_t wide, int32_t high, int32_t layernum, int32_t seed = 0,
                      int32_t modulo = 160);
// A layer from rows of tiles (all rows the same length).
TileMap layer_from_rows(const std::vector<std::vector<uint8_t>>& rows, int32_t layernum = 0);
// count pattern layers, layer i with seed i * 7.
std::vector<TileMap> pattern_layers(int32_t wide, int32_t high, int32_t count);

// A tile-map file: header bytes 0..6, width and height words, every layer's
// tiles (as many bytes as wide x high, from each layer's data).
std::string tilemap_file(const std::vector<TileMap>& layers,
                         const std::string& header7 = std::string(7, '\0'));
// The same layout with stored width and height as given and `tiles` bytes of
// pattern after the header (for sizes and lengths the readers must clamp).
std::string tilemap_file_raw(int16_t wide, int16_t high, size_t tiles);

// One pattern of a ".tap" record: first tile, stop tag, up to nine (op, value).
using TileAnimOps = std::vector<std::pair<int32_t, int32_t>>;
std::array<int32_t, 20> tile_anim_pattern(int32_t first, int32_t stoptag, const TileAnimOps& ops);
std::array<int32_t, 40> tile_anim_record(const std::array<int32_t, 20>& a,
                                         const std::array<int32_t, 20>& b);
// A ".tap" lump of these records (tileset n is record n).
std::string tap_lump(const std::vector<std::array<int32_t, 40>>& records);

// The colour of tile t in tile_strip: distinct for every tile 0..159, never 0.
inline uint8_t tile_colour(int32_t t) { return static_cast<uint8_t>(t + 1); }
// A 20 x 20*ntiles 8-bit tile strip, tile t solid tile_colour(t) except, with
// holes, its top-left 5x5 corner, which is 0 (transparent).
Frame* tile_strip(int32_t ntiles = 160, bool holes = false);
