// Live preview's reload of map lumps: the current map's settings, tiles,
// walls, foe map, zones, NPC instances and definitions taken from their lumps
// by each kind's reload mode (lump_reloading, state/lumpreload.h), checked
// against the base copies tmpdir + "mapbackup.*" made at map entry; other
// maps' saved state of a changed kind dropped.
#pragma once

#include <string>

// True when base.extension is a per-map lump of one of the six kinds
// ("t", "p", "e", "z", "l", "n"), whatever was done with it.
bool TRY_RELOAD_MAP_LUMP(const std::string& base, const std::string& extension);
// The map-settings lump changed: compared with "mapbackup.map" record by record.
void RELOAD_MAP_LUMP();

// One kind of the current map reloaded from its lump. merge takes only the
// editor's changes against the base copy onto the game's data.
void RELOADMAP_GMAP_NO_TILESETS();
void RELOADMAP_TILEMAP_AND_TILESETS(bool merge);
void RELOADMAP_PASSMAP(bool merge);
void RELOADMAP_FOEMAP();
void RELOADMAP_ZONEMAP();
void RELOADMAP_NPCL(bool merge);
void RELOADMAP_NPCD();

// True when the current map's lump of the kind letter has the map's size;
// otherwise the "Could not reload <description> ..." notification and false.
bool TILEMAP_IS_SAME_SIZE(const std::string& letter, const std::string& description);

// Map entry under the editor: the current map's "t", "p", "l" lumps and the
// ".map" lump copied to tmpdir + "mapbackup.t", ".p", ".l", ".map".
void MAKE_MAP_BACKUPS();
