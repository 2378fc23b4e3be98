// The current map's data, loaded by map entry and read by all of map mode,
// saves and map-state snapshots: its size (`mapsize`), tile layers
// (`maplayers`), wall, foe and zone maps (`wallmap`, `foemap`, `zonemap`) and
// the 300 NPC instance slots (`npc`), fields of state_game
// (state/staterecords.h). Its tilesets are gamedata/tilesets.h's `tilesets`,
// its settings `gmap` and its NPC definitions `npool`[0].
#pragma once

#include "state/staterecords.h"

// gmap(5) is 1: the map wraps around at its edges.
bool map_wraps();

// Frees the zone map's lists and every NPC instance's zone list (the
// instances' slices go with the slice tree).
void release_currentmap();
// release_currentmap, then every field as before a map is entered.
void reset_currentmap();
