#include "state/currentmap.h"

#include "state/gameglobals.h"
#include "util/array.h"

XYPair mapsize{0, 0};
std::vector<TileMap> maplayers;
TileMap wallmap;
TileMap foemap;
ZoneMap zonemap;
std::array<NpcInstance, kMaxNpcInstances> npc{};

bool map_wraps() { return gmap.size() > 5 && gmap[5] == 1; }

void reset_currentmap() {
  mapsize = {0, 0};
  maplayers.clear();
  wallmap = TileMap{};
  foemap = TileMap{};
  DELETEZONEMAP(zonemap);
  for (NpcInstance& inst : npc) {
    array_free(&inst.zones);
    inst = NpcInstance{};
  }
}
