// Entering the current map: the state of the map left behind remembered or
// dropped by its gmap(17)/(18), the new map's settings, tile layers, wall,
// zone and foe maps, NPCs and doors loaded, the map slices rebuilt, the party
// placed, the music queued and the autorun or after-battle script triggered.
// Also the per-part map loaders, unloading, and map mode's up-call wiring.
#pragma once

#include <cstdint>

// Enters GAMESTATE.map.current_map. After a battle the slices, NPCs and the
// caterpillar stay; after a load the trail isn't collapsed and the leader's
// pending step is dropped.
void PREPARE_MAP(bool afterbat, bool afterload);

// Reload parts of the map from the game's lumps (each kind's live-preview
// marks cleared, and under the editor its lump's hash kept); mask holds MapStateKind
// bits, loaded in the order gmap, NPC instances, NPC definitions, tile
// layers, wall map, zone map.
void LOADMAP_BITMASK(int32_t map, int32_t mask);
// Record map of the ".map" lump into gmap, then GMAP_UPDATES.
void LOADMAP_GMAP(int32_t map);
// After any change of the map settings: gmap(31) 0 becomes 2, the map slices,
// the layers' tilesets.
void GMAP_UPDATES();
// Tile layers; mapsize becomes layer 0's; the layer slices follow and the
// leader is kept on the map.
void LOADMAP_TILEMAP(int32_t map);
void LOADMAP_PASSMAP(int32_t map);
void LOADMAP_FOEMAP(int32_t map);
// No zone lump gives an empty zone map of mapsize.
void LOADMAP_ZONEMAP(int32_t map);
// NPC definitions into pool 0, then visibility and walkabout graphics.
void LOADMAP_NPCD(int32_t map);
// NPC instances, then visibility.
void LOADMAP_NPCL(int32_t map);

// The map's tilesets, tile layers, wall, foe and zone maps unloaded (the
// final clean-up of a game).
void UNLOAD_MAP_DATA();

// Map mode's entries in the tables that layers below it call up through:
// game_hooks (map slices, hero walkabouts), tag_hooks.VISNPC, mapstate_hooks
// (but CURRENT_COMMAND_NAME) and
// control_hooks.SET_WALKABOUT_FRAME.
void INSTALL_MAP_HOOKS();
