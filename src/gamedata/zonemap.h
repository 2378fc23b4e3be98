// Zone maps: numbered, named sets of map tiles (a tile may be in up to 15
// zones), stored compactly per 4x4 segment, and their RELOAD document
// ("zonemap"), read and written.
#pragma once

#include "util/hashtable.h"
#include "util/util.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace RELOAD {
struct Node;
}

// Zone ids are 1..kMaxZoneID; slot value 0 = never used (nor any later slot),
// kZoneSlotFreed = freed (later slots may be in use).
inline constexpr int32_t kMaxZoneID = 65534;
inline constexpr uint16_t kZoneSlotFreed = 65535;
inline constexpr int32_t kZoneSlots = 15;
// Widths and heights above this are refused, and so are maps of more tiles
// than kMaxZoneMapTiles (the tile words alone would take 32 MB).
inline constexpr int32_t kMaxZoneMapSide = 32678;
inline constexpr int64_t kMaxZoneMapTiles = int64_t{1} << 24;

using ZoneSlotList = std::array<uint16_t, kZoneSlots>;

struct ZoneInfo {
  int32_t id = 0;
  std::string name;
  int32_t numtiles = 0;  // tiles that have the zone now
  std::array<int32_t, 3> extra{};
  bool operator==(const ZoneInfo&) const = default;
};

// Tile word (one per tile, at x + y * wide): bit i (0..14) set means the zone
// in slot i of the tile's list covers it; bit 15 set means the tile is crowded
// and its list is its own one in extraids (key x shl 16 or y), else the list
// of its segment in blockids (at x \ 4 + (y \ 4) * wideblocks).
struct ZoneMap {
  int32_t numzoneinfo = 0;  // always zoneinfo.size()
  std::vector<ZoneInfo> zoneinfo;  // in order of creation
  int32_t wide = 0, high = 0;
  int32_t wideblocks = 0, highblocks = 0;  // (wide + 3) \ 4, (high + 3) \ 4
  std::vector<uint16_t> bitmap;
  std::vector<ZoneSlotList> blockids;
  HashTable extraids;  // integer key -> owned ZoneSlotList*

  ZoneMap() = default;
  ZoneMap(const ZoneMap&) = delete;
  ZoneMap& operator=(const ZoneMap&) = delete;
  // A move takes the lists; the target's own are freed first.
  ZoneMap(ZoneMap&&) noexcept = default;
  ZoneMap& operator=(ZoneMap&&) noexcept = default;
  ~ZoneMap();
  bool operator==(const ZoneMap&) const = default;
};

// ---- Creation and zone records

// An empty map of the given size (sizes below 0 count as 0; the caller checks
// the limits above).
void CLEANZONEMAP(ZoneMap& zmap, int32_t wide, int32_t high);
void DELETEZONEMAP(ZoneMap& zmap);
// The zone's record, appended (zeroed, id set) when it has none; valid until
// the next record is appended.
ZoneInfo* GETZONEINFO(ZoneMap& zmap, int32_t id);
ZoneInfo* ZONEMAPADDZONEINFO(ZoneMap& zmap);
void ZONEINFOBOOKKEEPING(ZoneMap& zmap, int32_t id, int32_t delta);
// A zero-filled private list for tile (x, y), stored in extraids.
ZoneSlotList* ZONEMAPADDEXTRASEGMENT(ZoneMap& zmap, int32_t x, int32_t y);
// 1 shl the first slot holding id, or 0.
int32_t ZONEBITMASKFROMIDMAP(const ZoneSlotList& list, int32_t id);

// ---- Tiles (positions outside the map: false, nothing, an empty list)

bool CHECKZONEATTILE(const ZoneMap& zmap, int32_t id, int32_t x, int32_t y);
// False outside the map, for an id outside 1..kMaxZoneID, or when the tile is
// in 15 zones already ("SetZoneTile: tile too full").
bool SETZONETILE(ZoneMap& zmap, int32_t id, int32_t x, int32_t y);
void UNSETZONETILE(ZoneMap& zmap, int32_t id, int32_t x, int32_t y);
bool WRITEZONETILE(ZoneMap& zmap, int32_t id, int32_t x, int32_t y, bool value);
// The tile's zones in slot order, ids above maxid left out.
void GETZONESATTILE(const ZoneMap& zmap, std::vector<int32_t>& zones, int32_t x, int32_t y,
                    int32_t maxid);
// The same sorted ascending, as a new integer vector owned by the caller.
int32_t* GETZONESATTILE(const ZoneMap& zmap, int32_t x, int32_t y, int32_t maxid);

// ---- The zone-map document

// Appends one run length to a span string: while n >= 256, the bytes 255, 0
// and n -= 255; then the byte n. pos advances past what was appended.
void APPENDSPAN(std::string& spans, int32_t& pos, int32_t n);
// Replaces zmap by the document's map; a missing or bad file leaves it (see
// the log), except that a bad zone id stops after the map was made.
void LOADZONEMAP(ZoneMap& zmap, const std::string& filename);
void DESERIALIZEZONETILES(ZoneMap& zmap, RELOAD::Node* root);
// Writes the map (or only rect, moved to 0,0); false (reported) when the file
// wasn't written.
bool SAVEZONEMAP(ZoneMap& zmap, const std::string& filename,
                 std::optional<RectType> rect = std::nullopt);
void SERIALIZEZONETILES(const ZoneMap& zmap, RELOAD::Node* parent, RectType rect);
