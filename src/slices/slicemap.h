// Map slices: one tile layer of the current map drawn with its tileset so
// that the map's top-left corner lies at the slice's screen position. The
// layer, pass map and tileset are borrowed from the map loader.
#pragma once

#include <cstdint>

#include "gfx/frame.h"
#include "slices/slices.h"

struct TileMap;
struct TilesetData;

struct MapSliceData {
  int32_t transparent = 0;  // boolean
  DrawOptions drawopts = DrawOptions(1);
  int32_t overlay = 0;  // overhead mode 0..2
  TilesetData* tileset = nullptr;
  TileMap* tiles = nullptr;
  TileMap* pass = nullptr;
};

// The keep value of CHANGEMAPSLICE's tiles and pass.
TileMap* const kMapSliceKeep = reinterpret_cast<TileMap*>(1);

Slice* NEWMAPSLICE(Slice* parent, const MapSliceData& tmpl = {});
// kMapSliceKeep keeps tiles or pass; transparent below -1 and overlay outside
// 0..2 keep theirs. A new layer sizes the slice to the layer (20 pixels a
// tile); a null one to 0x0.
void CHANGEMAPSLICE(Slice* sl, TileMap* tiles = kMapSliceKeep, TileMap* pass = kMapSliceKeep,
                    int32_t transparent = -2, int32_t overlay = -1);
void CHANGEMAPSLICETILESET(Slice* sl, TilesetData* tileset);
MapSliceData* GETMAPSLICEDATA(Slice* sl);
void DRAWMAPSLICE(Slice* sl, int32_t page);
void DISPOSEMAPSLICE(Slice* sl);
void SAVEMAPSLICE(Slice* sl, RELOAD::Node* node);
void LOADMAPSLICE(Slice* sl, RELOAD::Node* node);
// Fills the Map entry of slice_type_table.
void install_map_slices();
