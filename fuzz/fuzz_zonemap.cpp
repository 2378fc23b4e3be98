// A zone-map document loaded over a small map: every tile keeps within its 15
// zones and the tile counts, and the map saves and loads back with the same
// zones on every tile (slot order, and so the bytes, may differ).
#include "fuzzsupport.h"

#include "gamedata/zonemap.h"
#include "os/filehelpers.h"
#include "os/filelayer.h"
#include "util/array.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in = fuzz::write_input("z.reld", data, size);
  const std::string out = fuzz::folder() + "out.reld";
  ZoneMap zmap;
  CLEANZONEMAP(zmap, 2, 2);
  LOADZONEMAP(zmap, in);
  std::vector<int64_t> counts(kMaxZoneID + 1, 0);
  std::vector<int32_t> ids;
  for (int32_t y = 0; y < zmap.high; ++y)
    for (int32_t x = 0; x < zmap.wide; ++x) {
      GETZONESATTILE(zmap, ids, x, y, kMaxZoneID);
      if (ids.size() > 15) fuzz::finding("a tile in more than 15 zones");
      for (int32_t id : ids) {
        if (!CHECKZONEATTILE(zmap, id, x, y)) fuzz::finding("listed zone not found by CHECKZONEATTILE");
        ++counts[id];
      }
    }
  for (const ZoneInfo& info : zmap.zoneinfo)
    if (info.id >= 1 && info.id <= kMaxZoneID && info.numtiles != counts[info.id] &&
        &info == GETZONEINFO(zmap, info.id))
      fuzz::finding("tile count of zone " + std::to_string(info.id));
  if (!SAVEZONEMAP(zmap, out)) return 0;
  close_lazily_closed_files();
  ZoneMap again;
  LOADZONEMAP(again, out);
  if (again.wide != zmap.wide || again.high != zmap.high) fuzz::finding("size changed by a save");
  for (int32_t y = 0; y < zmap.high; ++y)
    for (int32_t x = 0; x < zmap.wide; ++x) {
      int32_t* a = GETZONESATTILE(zmap, x, y, kMaxZoneID);
      int32_t* b = GETZONESATTILE(again, x, y, kMaxZoneID);
      if (!array_equal(a, b)) fuzz::finding("zones of a tile changed by a save");
      array_free(&a);
      array_free(&b);
    }
  for (const ZoneInfo& info : again.zoneinfo) {
    if (&info != GETZONEINFO(again, info.id)) continue;
    const ZoneInfo* old = GETZONEINFO(zmap, info.id);
    if (old->name != info.name || old->extra != info.extra) fuzz::finding("zone record changed by a save");
  }
  return 0;
}
