// Doors (the game-wide ".dox" lump, 600 bytes a map) and door links (a map's
// "d" lump, 2007 bytes), read and written.
#pragma once

#include <cstdint>
#include <span>
#include <string>

inline constexpr int32_t kDoorsPerMap = 100;
inline constexpr int32_t kDoorLinksPerMap = 200;
inline constexpr int32_t kDoorBlockBytes = 600;
inline constexpr int32_t kDoorLinkLumpBytes = 2007;

// ".dox" block of map n at n * 600: x of doors 0..99, then y + 1, then a flag
// word (bit 0 = exists), all signed 16-bit.
struct DoorRecord {
  int32_t x = 0;  // tile column
  int32_t y = 0;  // tile row
  bool exists = false;
  bool operator==(const DoorRecord&) const = default;
};

// "d" lump: a 7-byte header (253, 39321, 0, 2000), then the 200 source_door
// words, 200 dest_door, 200 dest_map, 200 tag1 and 200 tag2.
struct DoorLink {
  int32_t source_door = -1;  // door 0..99 of this map; -1 = no link
  int32_t dest_door = 0;
  int32_t dest_map = 0;
  int32_t tag1 = 0, tag2 = 0;  // both must hold; 0 always holds
};

// Arrays are read and written up to their size or the 100 doors / 200 links,
// whichever is less. A missing or short lump leaves the array as it was (logged).
// The unknown-bits error of DESERDOORS shows once a run.
void DESERDOORS(const std::string& filename, std::span<DoorRecord> doors, int32_t map);
// One door of any map from lumpprefix + ".dox"; false for a door outside 0..99,
// a map outside 0..gen(genHighestMap) or a missing block.
bool READ_ONE_DOOR(DoorRecord& door, int32_t map, int32_t doornum);
// Writes map's block, keeping the other maps' blocks; false ("Couldn't save "
// + filename shown) on failure.
bool SERDOORS(const std::string& filename, std::span<const DoorRecord> doors, int32_t map);
void CLEANDOORS(std::span<DoorRecord> doors);
void DESERDOORLINKS(const std::string& filename, std::span<DoorLink> links);
// Without the header the 1000 words start at byte 0. False ("Couldn't save "
// + filename shown) on failure.
bool SERDOORLINKS(const std::string& filename, std::span<const DoorLink> links, bool with_header = true);
void CLEANDOORLINKS(std::span<DoorLink> links);
