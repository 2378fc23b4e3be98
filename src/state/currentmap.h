// The current map's data, loaded by map entry and read by all of map mode,
// saves and map-state snapshots: its size, tile layers, wall, foe and zone
// maps and the 300 NPC instance slots. Its tilesets are gamedata/tilesets.h's
// `tilesets`, its settings `gmap` and its NPC definitions `npool`[0]
// (state/gameglobals.h).
#pragma once

#include "gamedata/npcs.h"
#include "gamedata/zonemap.h"
#include "sprites/tilemapdraw.h"
#include "util/util.h"

#include <array>
#include <cstdint>
#include <vector>


extern XYPair mapsize;                // width and height in tiles (layer 0's); 0x0 without a map
extern std::vector<TileMap> maplayers;  // tile layers 0..
extern TileMap wallmap;                // one byte a tile: wall, vehicle, harm and overhead bits
extern TileMap foemap;                 // formation set a tile
extern ZoneMap zonemap;
// The NPC instance slots; slot i is NPC reference -1 - i.
extern std::array<NpcInstance, kMaxNpcInstances> npc;

// gmap(5) is 1: the map wraps around at its edges.
bool map_wraps();

// Every field as before a map is entered (no slices or zone lists are
// freed: they went with the slice tree and the instances' own clean-up).
void reset_currentmap();
