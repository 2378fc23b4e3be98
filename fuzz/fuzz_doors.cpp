// A ".dox" lump read map by map and door by door, written back and read
// again unchanged; then the same input as a door-link lump.
#include "fuzzsupport.h"

#include "gamedata/doors.h"
#include "gamedata/gen.h"
#include "os/filelayer.h"
#include "os/workingdir.h"

#include <vector>

namespace {

// Two doors count as equal when position and existence match; no other field is looked at.
bool same(const DoorRecord& a, const DoorRecord& b) { return a.x == b.x && a.y == b.y && a.exists == b.exists; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // READ_ONE_DOOR gets no path, so this prefix has to match the x.dox written next.
  lumpprefix = fuzz::folder() + "x";
  const std::string dox = fuzz::write_input("x.dox", data, size);
  gamedata_game.gen[genHighestMap] = 3;
  // With the highest map set to 3, -1 and 4 try the numbers just outside the range.
  for (int32_t map = -1; map <= 4; ++map) {
    std::vector<DoorRecord> doors(kDoorsPerMap);
    DESERDOORS(dox, doors, map);
    for (int32_t i = 0; i < kDoorsPerMap; i += 33) {
      DoorRecord one;
      if (READ_ONE_DOOR(one, map, i) && !same(one, doors[i])) fuzz::finding("READ_ONE_DOOR differs");
    }
    // Map -1 is only read, never saved. Saves go into the same file, so later maps are read from a
    // lump that earlier rounds may have rewritten.
    if (map < 0 || !SERDOORS(dox, doors, map)) continue;
    close_lazily_closed_files();
    std::vector<DoorRecord> back(kDoorsPerMap);
    DESERDOORS(dox, back, map);
    for (int32_t i = 0; i < kDoorsPerMap; ++i)
      if (!same(back[i], doors[i])) fuzz::finding("door changed by a save");
  }

  const std::string d = fuzz::write_input("x.d00", data, size);
  std::vector<DoorLink> links(kDoorLinksPerMap), back(kDoorLinksPerMap);
  DESERDOORLINKS(d, links);
  // The round trip is checked only when the save reports success, and only on source_door and
  // tag2.
  if (SERDOORLINKS(d, links)) {
    close_lazily_closed_files();
    DESERDOORLINKS(d, back);
    for (int32_t i = 0; i < kDoorLinksPerMap; ++i)
      if (back[i].source_door != links[i].source_door || back[i].tag2 != links[i].tag2)
        fuzz::finding("link changed by a save");
  }
  close_lazily_closed_files();
  return 0;
}
