// The teleport tool of the debug menu: any map of the game chosen by number
// (another map's data is loaded once the number has stayed for 8 ticks),
// its minimap shown with a flashing cursor on the chosen tile, zoomed with
// -/=, and the leader moved there.
#pragma once

#include "gamedata/tilesets.h"
#include "sprites/tilemapdraw.h"
#include "util/util.h"

#include <cstdint>
#include <vector>

struct Frame;

// Runs the tool modally. True when the leader was moved to another map (the
// caller then enters it, PREPARE_MAP(false, false)); a move within the
// current map, or leaving without a move, gives false.
bool TELEPORTTOOL();

// Rebuilds minimap (the old picture is freed) from the layers, wall map and
// tilesets at zoom (-1: the page fit, floor, in 4..20; written back);
// maxzoom becomes floor(fit x 2.5) in 4..20. Sets mapsize (layer 0's),
// the view origin and size on the page, and the scroll centred on pos
// (tiles) within the minimap.
void TELEPORTTOOL_GENERATE_MINIMAP(Frame*& minimap, std::vector<TileMap>& layers, TileMap& pass,
                                   std::vector<TilesetData*>& sets, int32_t& zoom, int32_t& maxzoom,
                                   XYPair& viewsize, XYPair& mapsize, XYPair& offset, XYPair& scroll,
                                   const XYPair& pos);

// Loads another map's tile layers ("t" lump), tilesets (from its general
// map record) and wall map ("p" lump) into the caller's storage, freeing
// what sets held before (the caller frees them with UNLOADMAPTILESETS).
void TELEPORTTOOL_LOAD_MAP(int32_t map, std::vector<TileMap>& layers, TileMap& pass,
                           std::vector<TilesetData*>& sets);
