#include "state/currentmap.h"

#include "util/array.h"

bool map_wraps() { return gmap.size() > 5 && gmap[5] == 1; }

void release_currentmap() {
  DELETEZONEMAP(zonemap);
  for (NpcInstance& inst : npc) array_free(&inst.zones);
}

void reset_currentmap() {
  release_currentmap();
  mapsize = {0, 0};
  maplayers.clear();
  wallmap = TileMap{};
  foemap = TileMap{};
  npc = {};
}
