// Tile-map files: the per-map tile layers ("t" lump) and the single-layer
// files of the same layout (pass and foe maps, map-state snapshots), their
// reader and writer, size queries, empty layers, copies and the three-way
// merge of the live-preview reload.
//
// Layout: 7 header bytes (written as zeros, never read), width at byte 7 and
// height at byte 9 (signed 16-bit), then each layer's width x height tile bytes.
// The layer count follows from the file's length.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sprites/tilemapdraw.h"

inline constexpr int32_t kMaxMapLayers = 16;

struct TilemapInfo {
  int32_t wide = 0;  // as stored, not clamped
  int32_t high = 0;
  int32_t layers = 0;  // whole layers the file holds
  std::string err;     // empty after a good query, else the reason
};

// Replaces tmap with the file's first layer (size clamped to 16..32678 by
// 10..32678; bytes past a short file are 0; layernum 0). A file that can't be
// opened or whose size the file can't back leaves the layer empty, logged.
void LOADTILEMAP(TileMap& tmap, const std::string& filename);
// Frees the layers, then loads every layer of the file. Without verify a count
// outside 1..16 or a length that doesn't fit is clamped to 1..16 layers; with
// it such a file is refused. False (layers empty) when the file can't be
// opened (shown) or is refused.
bool LOADTILEMAPS(std::vector<TileMap>& layers, const std::string& filename, bool verify = false);
// Stores msg in info.err and logs "<filename>: <msg>" as a plain line.
void SETERR(TilemapInfo& info, const std::string& filename, const std::string& msg);
// The stored size and layer count, without loading tiles; false with info.err
// set (and logged with the file name) for a bad size, length or layer count.
bool GETTILEMAPINFO(const std::string& filename, TilemapInfo& info);

void CLEANTILEMAP(TileMap& tmap, int32_t wide, int32_t high, int32_t layernum = 0);
void CLEANTILEMAPS(std::vector<TileMap>& layers, int32_t wide, int32_t high, int32_t count);
// dest gets src's size and tiles; its layernum stays.
void COPYTILEMAP(TileMap& dest, const TileMap& src);

// Live tiles take the author's changes (new differs from base) and keep the
// game's own elsewhere. Mismatched sizes (or layer counts) are logged and
// change nothing.
void MERGETILEMAPDATA(TileMap& tmap, const TileMap& newmap, const TileMap& basemap);
// True when merged; files of another size (or layer count) change nothing.
bool MERGETILEMAP(TileMap& tmap, const std::string& filename, const std::string& basefile);
bool MERGETILEMAPS(std::vector<TileMap>& layers, const std::string& filename,
                   const std::string& basefile);

// Single-layer and multi-layer writers (size from layer 0), through
// filename + ".tmp"; a failed open or write is reported and keeps the old file.
// False on failure.
bool SAVETILEMAP(const TileMap& tmap, const std::string& filename);
bool SAVETILEMAPS(const std::vector<TileMap>& layers, const std::string& filename);

// Frees the tiles; size and layernum stay, so drawing finds no tiles.
void UNLOADTILEMAP(TileMap& tmap);
void UNLOADTILEMAPS(std::vector<TileMap>& layers);

// Name of map layer 0..15 from the map's settings (word 34 + layer * 21).
std::string READ_MAP_LAYER_NAME(std::span<const int32_t> gmap, int32_t layer);
