// Makers of the map lumps (zone maps, doors, door links, NPC definitions and
// placements), written through the game-data modules' own writers, for
// GameBuilder::add_lump.
#pragma once

#include "gamedata/doors.h"
#include "gamedata/npcs.h"
#include "gamedata/zonemap.h"
#include "support/gamebuilder.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A zone of a zone map: its id, name and (index, value) extras; and one map
// row's (zone id, span bytes) pairs.
struct ZoneSpec {
  int64_t id;
  std::string name;
  std::vector<std::pair<int64_t, int64_t>> extras;
};
struct ZoneRow {
  int64_t y;
  std::vector<std::pair<int64_t, std::string>> spans;
};
// A "zonemap" document as a tree, laid out as the reader expects, for
// damaging by hand; zonemap_lump writes it.
Tree zonemap_tree(int64_t wide, int64_t high, const std::vector<ZoneSpec>& zones, const std::vector<ZoneRow>& rows);
std::string zonemap_lump(int64_t wide, int64_t high, const std::vector<ZoneSpec>& zones,
                         const std::vector<ZoneRow>& rows);
// The zone map as SAVEZONEMAP writes it.
std::string zonemap_lump(ZoneMap& zmap);

// ".dox": maps[n] is map n's doors (up to 100; the rest absent).
std::string doors_lump(const std::vector<std::vector<DoorRecord>>& maps);
// "d": the links (up to 200; the rest empty), with the header.
std::string door_links_lump(const std::vector<DoorLink>& links);
// "n": the definitions, 38 bytes each (speed 10 stored as 3), whatever the
// game's record size.
std::string npcd_lump(const std::vector<NpcDefinition>& defs);
// "l": the instances in slots 0.. (up to 300; the rest empty).
std::string npcl_lump(const std::vector<NpcInstance>& npcs);
