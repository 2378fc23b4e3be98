/*
 * Frees and resets the state of the current map.
 */
#include "state/currentmap.h"

#include "util/array.h"

bool map_wraps() { return state_game.gmap.size() > 5 && state_game.gmap[5] == 1; }

void release_currentmap() {
  DELETEZONEMAP(state_game.zonemap);
  for (NpcInstance& inst : state_play.npc) array_free(&inst.zones);
}

void reset_currentmap() {
  // Must come first: overwriting the NPC array would lose the pointers to its zone lists.
  release_currentmap();
  state_game.mapsize = {0, 0};
  state_game.maplayers.clear();
  state_game.wallmap = TileMap{};
  state_game.foemap = TileMap{};
  state_play.npc = {};
}
