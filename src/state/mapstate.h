// Map-state snapshots: the current map's settings, NPC instances and
// definitions (pool 0), tile layers, wall map and zone map (state's
// globals) saved into files of the run's temporary folder (tmpdir + prefix + number + a suffix a kind) and
// loaded back, falling back to the map's own lumps.
#pragma once

#include <cstdint>
#include <string>

// Kinds, as bits of a mask, in the order they are saved, loaded and deleted.
enum MapStateKind : int32_t {
  mapstateGmap = 1,     // "_map.tmp": gmap as 32-bit little-endian integers
  mapstateNpcl = 2,     // "_l.reld.tmp": the "npcs" document
  mapstateNpcd = 4,     // "_n.tmp": pool 0 in the NPC-definition lump format
  mapstateTilemap = 8,  // "_t.tmp": all tile layers
  mapstatePassmap = 16, // "_p.tmp": the wall map
  mapstateZonemap = 32, // "_z.tmp": the zone-map document
};

// What snapshots need of map mode and the script interpreter, installed by
// them; the data itself is state's (the current map's globals). The defaults
// do nothing.
struct MapStateHooks {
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
