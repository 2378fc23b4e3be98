// Hero pathing: a caterpillar rank walks by itself to a tile or an NPC,
// one A* step each tick it stands on a tile, until it arrives, gives up or is
// cancelled. The leader's pathing by mouse clicks, with its destination
// marker. The per-rank records are GAMESTATE.hero_pathing.
#pragma once

#include "util/util.h"

#include <cstdint>

// The map pixel under the mouse (the camera added). A wrapping map wraps it
// into the map; on any other map it stays as it is, which lies outside the
// map beside one smaller than the screen or on its shown edge tiles, so that
// a click there finds nothing on the far side.
XYPair mouse_map_pixel();

// Ranks outside 0..3 are ignored by every procedure here.
void PATH_HERO_TO_NPC(int32_t rank, int32_t npcnum, bool stop_when_npc_reached, int32_t stop_after_stillticks);
void PATH_HERO_TO_TILE(int32_t rank, XYPair tile, int32_t stop_after_stillticks);
// The leader toward the map position under the mouse (an NPC there, else its tile).
void USER_TRIGGER_HERO_PATHFINDING();
// One tick for a rank standing on a tile.
void UPDATE_HERO_PATHFINDING(int32_t rank);
// The marker for mouse pathing of the leader with "/mouse/move_hero/display_dest".
void UPDATE_HERO_PATHFINDING_DISPLAY(XYPair goal, int32_t rank);
// The main-menu request while the leader paths: queued, and mouse pathing cancelled.
void UPDATE_HERO_PATHFINDING_MENU_QUEUE();
// With mouse_only, only pathing started by a click is cancelled.
void CANCEL_HERO_PATHFINDING(int32_t rank, bool mouse_only);
void CLEAR_HERO_PATHFINDING_DISPLAY(int32_t rank);
// Ranks 1..3 path only while the caterpillar is suspended.
bool HERO_IS_PATHFINDING(int32_t rank);
// Cancels every rank's pathing started on another map.
void CHECK_PATHFINDING_FOR_MAP_CHANGE();
