// Map-state snapshots: the current map's settings, NPC instances and
// definitions, tile layers, wall map and zone map saved into files of the
// run's temporary folder (tmpdir + prefix + number + a suffix a kind) and
// loaded back, falling back to the map's own lumps.
#pragma once

#include "gamedata/npcs.h"
#include "gamedata/zonemap.h"
#include "util/util.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Kinds, as bits of a mask, in the order they are saved, loaded and deleted.
enum MapStateKind : int32_t {
  mapstateGmap = 1,     // "_map.tmp": gmap as 32-bit little-endian integers
  mapstateNpcl = 2,     // "_l.reld.tmp": the "npcs" document
  mapstateNpcd = 4,     // "_n.tmp": pool 0 in the NPC-definition lump format
  mapstateTilemap = 8,  // "_t.tmp": all tile layers
  mapstatePassmap = 16, // "_p.tmp": the wall map
  mapstateZonemap = 32, // "_z.tmp": the zone-map document
};

// What snapshots need of map mode, the tile maps and the script interpreter,
// installed by them. The defaults have no data: a kind without its data is
// neither saved nor loaded, and nothing else happens.
struct MapStateHooks {
  // The current map's data in memory (null or empty: none).
  std::span<int32_t> (*gmap)();
  std::span<NpcInstance> (*npc_instances)();
  std::vector<NpcDefinition>* (*npc_definitions)();  // pool 0
  ZoneMap* (*zone_map)();
  // The map's size in tiles; the default is the zone map's size before loading.
  XYPair (*mapsize)();
  // Tile layers and the wall map: write and read a tile-map file (false when
  // not done); a file's width and height (false when it can't be read).
  bool (*SAVETILEMAPS)(const std::string& file);
  bool (*LOADTILEMAPS)(const std::string& file);
  bool (*SAVEPASSMAP)(const std::string& file);
  bool (*LOADPASSMAP)(const std::string& file);
  bool (*GETTILEMAPINFO)(const std::string& file, XYPair& size);
  // After loading: settings applied; NPC visibility; NPC graphics; the map
  // slices and the leader's position after new tile layers.
  void (*GMAP_UPDATES)();
  void (*VISNPC)();
  void (*RESET_NPC_GRAPHICS)();
  void (*new_tilemap_loaded)();
  // Loads one kind from map number map's own lumps (the fallback).
  void (*LOADMAP)(int32_t kind, int32_t map);
  // Name of the script command being run, for size-mismatch script errors.
  std::string (*CURRENT_COMMAND_NAME)();
};
extern MapStateHooks mapstate_hooks;
extern const MapStateHooks default_mapstate_hooks;
void reset_mapstate_hooks();

// tmpdir + prefix + number ("-" for negatives).
std::string MAPSTATETEMP(int32_t number, const std::string& prefix);

void SAVEMAPSTATE_GMAP(int32_t number, const std::string& prefix);
void SAVEMAPSTATE_NPCL(int32_t number, const std::string& prefix);
void SAVEMAPSTATE_NPCD(int32_t number, const std::string& prefix);
void SAVEMAPSTATE_TILEMAP(int32_t number, const std::string& prefix);
void SAVEMAPSTATE_PASSMAP(int32_t number, const std::string& prefix);
void SAVEMAPSTATE_ZONEMAP(int32_t number, const std::string& prefix);
void SAVEMAPSTATE_BITMASK(int32_t number, int32_t mask, const std::string& prefix);

// A missing or unusable snapshot loads the map's own lump unless nofallback
// (then the data stays, except that a zone snapshot of the wrong size leaves an
// empty zone map of the map's size).
void LOADMAPSTATE_GMAP(int32_t number, const std::string& prefix, bool nofallback);
void LOADMAPSTATE_NPCL(int32_t number, const std::string& prefix, bool nofallback);
void LOADMAPSTATE_NPCD(int32_t number, const std::string& prefix, bool nofallback);
void LOADMAPSTATE_TILEMAP(int32_t number, const std::string& prefix, bool nofallback);
void LOADMAPSTATE_PASSMAP(int32_t number, const std::string& prefix, bool nofallback);
void LOADMAPSTATE_ZONEMAP(int32_t number, const std::string& prefix, bool nofallback);
void LOADMAPSTATE_BITMASK(int32_t number, int32_t mask, const std::string& prefix, bool nofallback);

// Removes the chosen kinds' files (-1: every kind).
void DELETEMAPSTATE(int32_t number, int32_t mask, const std::string& prefix);
