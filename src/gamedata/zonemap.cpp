#include "gamedata/zonemap.h"

#include "formats/reload.h"
#include "formats/reloadext.h"
#include "os/debug.h"
#include "util/vector.h"

#include <algorithm>
#include <bit>
#include <cstdio>

using namespace RELOAD;

namespace {

constexpr uint16_t kCrowded = 0x8000;
constexpr uint16_t kSlotBits = 0x7FFF;
// Tiles that can't be set are logged one by one up to this many a load.
constexpr int32_t kMaxTileFailuresLogged = 100;

void delete_slot_list(void* list) { delete static_cast<ZoneSlotList*>(list); }

int32_t tile_key(int32_t x, int32_t y) {
  return static_cast<int32_t>(static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y));
}

bool valid_id(int32_t id) { return id >= 1 && id <= kMaxZoneID; }

bool inside(const ZoneMap& zmap, int32_t x, int32_t y) {
  return x >= 0 && x < zmap.wide && y >= 0 && y < zmap.high;
}

size_t tile_index(const ZoneMap& zmap, int32_t x, int32_t y) {
  return static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(zmap.wide);
}

// The index in blockids of the segment of (x, y), a tile of the map.
size_t block_index(const ZoneMap& zmap, int32_t x, int32_t y) {
  return static_cast<size_t>(static_cast<uint32_t>(x) / 4) +
         static_cast<size_t>(static_cast<uint32_t>(y) / 4) * static_cast<size_t>(zmap.wideblocks);
}

// The tile's slot list: its own when crowded, else its segment's. Null only for
// a crowded tile whose list went missing.
const ZoneSlotList* tile_list(const ZoneMap& zmap, uint16_t word, int32_t x, int32_t y) {
  if (word & kCrowded)
    return reinterpret_cast<const ZoneSlotList*>(zmap.extraids.GET(tile_key(x, y), 0));
  return &zmap.blockids[block_index(zmap, x, y)];
}

// Whether the tile of this word has zone id (1..kMaxZoneID) by this list: the
// first slot holding id names the bit to test, unless a never-used slot comes
// before it.
bool in_slot_of(const ZoneSlotList& list, int32_t id, uint16_t word) {
  for (int32_t i = 0; i < kZoneSlots; ++i) {
    if (list[i] == id) return word >> i & 1;
    if (list[i] == 0) return false;
  }
  return false;
}

// CHECKZONEATTILE's look-up in a crowded tile's own list (out of line: it
// calls the hash table).
[[gnu::noinline]] bool check_crowded_tile(const ZoneMap& zmap, int32_t id, uint16_t word, int32_t x,
                                          int32_t y) {
  const ZoneSlotList* list = tile_list(zmap, word, x, y);
  return list && in_slot_of(*list, id, word);
}

ZoneSlotList* tile_list(ZoneMap& zmap, uint16_t word, int32_t x, int32_t y) {
  return const_cast<ZoneSlotList*>(tile_list(static_cast<const ZoneMap&>(zmap), word, x, y));
}

// Puts id into a slot of list (the one holding it, else the first never-used,
// else the last freed one) and sets that slot's bit; false when none is free.
bool place_in_list(ZoneSlotList& list, uint16_t& word, int32_t id) {
  int32_t freed = -1;
  for (int32_t i = 0; i < kZoneSlots; ++i) {
    if (list[i] == id) {
      word |= 1u << i;
      return true;
    }
    if (list[i] == 0) {
      list[i] = static_cast<uint16_t>(id);
      word |= 1u << i;
      return true;
    }
    if (list[i] == kZoneSlotFreed) freed = i;
  }
  if (freed < 0) return false;
  list[freed] = static_cast<uint16_t>(id);
  word |= 1u << freed;
  return true;
}

// Tiles of (x, y)'s segment that use slot i of the shared list. Crowded tiles'
// bits refer to their own lists, so they don't count.
int32_t shared_slot_users(const ZoneMap& zmap, int32_t x, int32_t y, int32_t i) {
  const int32_t x0 = x - x % 4, y0 = y - y % 4;
  const int32_t x1 = std::min(x0 + 3, zmap.wide - 1), y1 = std::min(y0 + 3, zmap.high - 1);
  int32_t users = 0;
  for (int32_t ty = y0; ty <= y1; ++ty)
    for (int32_t tx = x0; tx <= x1; ++tx) {
      uint16_t w = zmap.bitmap[tile_index(zmap, tx, ty)];
      if (!(w & kCrowded) && (w >> i & 1)) ++users;
    }
  return users;
}

// Appends the ids of the slots whose bits are set (lowest first), those above
// maxid left out. Out of line, so that the look-up of a tile without zones
// saves no registers.
[[gnu::noinline]] void append_zones(const ZoneSlotList& list, uint32_t bits, int32_t maxid,
                                    std::vector<int32_t>& zones) {
  for (; bits; bits &= bits - 1) {
    const int32_t id = list[std::countr_zero(bits)];
    if (id <= maxid) zones.push_back(id);
  }
}

// The same for a crowded tile's own list (out of line: it calls the hash table).
[[gnu::noinline]] void append_crowded_zones(const ZoneMap& zmap, uint16_t word, int32_t x, int32_t y,
                                            int32_t maxid, std::vector<int32_t>& zones) {
  if (const ZoneSlotList* list = tile_list(zmap, word, x, y))
    append_zones(*list, word & kSlotBits, maxid, zones);
}

}  // namespace

ZoneMap::~ZoneMap() { DELETEZONEMAP(*this); }

void CLEANZONEMAP(ZoneMap& zmap, int32_t wide, int32_t high) {
  DELETEZONEMAP(zmap);
  zmap.wide = std::max(wide, 0);
  zmap.high = std::max(high, 0);
  zmap.wideblocks = (zmap.wide + 3) / 4;
  zmap.highblocks = (zmap.high + 3) / 4;
  zmap.bitmap.assign(static_cast<size_t>(zmap.wide) * static_cast<size_t>(zmap.high), 0);
  zmap.blockids.assign(static_cast<size_t>(zmap.wideblocks) * static_cast<size_t>(zmap.highblocks), ZoneSlotList{});
  zmap.extraids.CONSTRUCT(64);
  zmap.extraids.value_delete = delete_slot_list;
}

void DELETEZONEMAP(ZoneMap& zmap) {
  zmap.zoneinfo.clear();
  zmap.zoneinfo.shrink_to_fit();
  zmap.numzoneinfo = 0;
  zmap.extraids.DESTRUCT();
  zmap.bitmap.clear();
  zmap.bitmap.shrink_to_fit();
  zmap.blockids.clear();
  zmap.blockids.shrink_to_fit();
  zmap.wide = zmap.high = zmap.wideblocks = zmap.highblocks = 0;
}

ZoneInfo* ZONEMAPADDZONEINFO(ZoneMap& zmap) {
  zmap.zoneinfo.emplace_back();
  zmap.numzoneinfo = static_cast<int32_t>(zmap.zoneinfo.size());
  return &zmap.zoneinfo.back();
}

ZoneInfo* GETZONEINFO(ZoneMap& zmap, int32_t id) {
  for (ZoneInfo& info : zmap.zoneinfo)
    if (info.id == id) return &info;
  ZoneInfo* info = ZONEMAPADDZONEINFO(zmap);
  info->id = id;
  return info;
}

void ZONEINFOBOOKKEEPING(ZoneMap& zmap, int32_t id, int32_t delta) { GETZONEINFO(zmap, id)->numtiles += delta; }

ZoneSlotList* ZONEMAPADDEXTRASEGMENT(ZoneMap& zmap, int32_t x, int32_t y) {
  auto* list = new ZoneSlotList{};
  zmap.extraids.ADD(tile_key(x, y), reinterpret_cast<intptr_t>(list));
  return list;
}

int32_t ZONEBITMASKFROMIDMAP(const ZoneSlotList& list, int32_t id) {
  for (int32_t i = 0; i < kZoneSlots; ++i)
    if (list[i] == id) return 1 << i;
  return 0;
}

bool CHECKZONEATTILE(const ZoneMap& zmap, int32_t id, int32_t x, int32_t y) {
  if (!inside(zmap, x, y) || !valid_id(id)) return false;
  const uint16_t word = zmap.bitmap[tile_index(zmap, x, y)];
  if (!(word & kSlotBits)) return false;
  if (word & kCrowded) return check_crowded_tile(zmap, id, word, x, y);
  return in_slot_of(zmap.blockids[block_index(zmap, x, y)], id, word);
}

namespace {

enum class TileSet { failed, already, added };

// SETZONETILE without the zone's tile count.
TileSet set_zone_tile(ZoneMap& zmap, int32_t id, int32_t x, int32_t y) {
  if (!inside(zmap, x, y) || !valid_id(id)) return TileSet::failed;
  if (CHECKZONEATTILE(zmap, id, x, y)) return TileSet::already;
  uint16_t& word = zmap.bitmap[tile_index(zmap, x, y)];
  if ((word & kSlotBits) == kSlotBits) {
    DEBUG("SetZoneTile: tile too full");
    return TileSet::failed;
  }
  ZoneSlotList* list = tile_list(zmap, word, x, y);
  if (!list) list = ZONEMAPADDEXTRASEGMENT(zmap, x, y);
  if (!place_in_list(*list, word, id)) {
    // Only a tile on its segment's full shared list gets here: it takes a list
    // of its own holding the zones it had, and the shared slots that no other
    // tile uses any more are freed.
    const uint16_t old = word;
    ZoneSlotList& shared = *list;
    ZoneSlotList* own = ZONEMAPADDEXTRASEGMENT(zmap, x, y);
    word = kCrowded;
    int32_t n = 0;
    for (int32_t i = 0; i < kZoneSlots; ++i)
      if (old >> i & 1) {
        (*own)[n] = shared[i];
        word |= 1u << n++;
      }
    for (int32_t i = 0; i < kZoneSlots; ++i)
      if ((old >> i & 1) && shared_slot_users(zmap, x, y, i) == 0) shared[i] = kZoneSlotFreed;
    place_in_list(*own, word, id);
  }
  return TileSet::added;
}

}  // namespace

bool SETZONETILE(ZoneMap& zmap, int32_t id, int32_t x, int32_t y) {
  const TileSet result = set_zone_tile(zmap, id, x, y);
  if (result == TileSet::added) ZONEINFOBOOKKEEPING(zmap, id, 1);
  return result != TileSet::failed;
}

void UNSETZONETILE(ZoneMap& zmap, int32_t id, int32_t x, int32_t y) {
  if (!inside(zmap, x, y) || !valid_id(id)) return;
  uint16_t& word = zmap.bitmap[tile_index(zmap, x, y)];
  ZoneSlotList* list = tile_list(zmap, word, x, y);
  if (!list) return;
  int32_t i = 0;
  while (i < kZoneSlots && (*list)[i] != id) ++i;
  if (i == kZoneSlots || !(word >> i & 1)) return;
  ZONEINFOBOOKKEEPING(zmap, id, -1);
  const bool crowded = word & kCrowded;
  if (crowded || shared_slot_users(zmap, x, y, i) == 1) (*list)[i] = kZoneSlotFreed;
  word &= ~(1u << i);
  // A crowded tile left without zones goes back to the shared list.
  if (crowded && !(word & kSlotBits)) {
    zmap.extraids.REMOVE(tile_key(x, y));
    word = 0;
  }
}

bool WRITEZONETILE(ZoneMap& zmap, int32_t id, int32_t x, int32_t y, bool value) {
  if (value) return SETZONETILE(zmap, id, x, y);
  UNSETZONETILE(zmap, id, x, y);
  return true;
}

void GETZONESATTILE(const ZoneMap& zmap, std::vector<int32_t>& zones, int32_t x, int32_t y, int32_t maxid) {
  zones.clear();
  if (!inside(zmap, x, y)) return;
  const uint16_t word = zmap.bitmap[tile_index(zmap, x, y)];
  const uint32_t bits = word & kSlotBits;
  if (!bits) return;
  if (word & kCrowded)
    append_crowded_zones(zmap, word, x, y, maxid, zones);
  else
    append_zones(zmap.blockids[block_index(zmap, x, y)], bits, maxid, zones);
}

int32_t* GETZONESATTILE(const ZoneMap& zmap, int32_t x, int32_t y, int32_t maxid) {
  std::vector<int32_t> zones;
  GETZONESATTILE(zmap, zones, x, y, maxid);
  std::sort(zones.begin(), zones.end());
  int32_t* vec = nullptr;
  ARRAY_TO_VECTOR(vec, zones);
  return vec;
}

// ---- The document

void APPENDSPAN(std::string& spans, int32_t& pos, int32_t n) {
  spans.resize(static_cast<size_t>(pos));
  while (n >= 256) {
    spans.push_back(static_cast<char>(255));
    spans.push_back(0);
    n -= 255;
  }
  spans.push_back(static_cast<char>(n));
  pos = static_cast<int32_t>(spans.size());
}

void LOADZONEMAP(ZoneMap& zmap, const std::string& filename) {
  Doc* doc = LOADDOCUMENT(filename, 0);
  if (!doc) return;
  Node* root = DOCUMENTROOT(doc);
  if (NODENAME(root) != "zonemap") {
    DEBUG(filename + " does not appear to be a zonemap: root is named " + NODENAME(root));
    FREEDOCUMENT(doc);
    return;
  }
  LOADNODE(root, false);
  const int64_t w = GETCHILDNODEINT(root, "w"), h = GETCHILDNODEINT(root, "h");
  if (w < 1 || h < 1 || w > kMaxZoneMapSide || h > kMaxZoneMapSide || w * h > kMaxZoneMapTiles) {
    DEBUG("LoadZoneMap: " + filename + " - bad size " + std::to_string(w) + "*" + std::to_string(h));
    FREEDOCUMENT(doc);
    return;
  }
  Node* zones = GETCHILDBYNAME(root, "zones");
  if (!zones) {
    DEBUG("LoadZoneMap: 'zones' missing");
    FREEDOCUMENT(doc);
    return;
  }
  CLEANZONEMAP(zmap, static_cast<int32_t>(w), static_cast<int32_t>(h));
  LOADNODE(zones, false);
  for (Node* zone = FIRSTCHILD(zones, "zone"); zone; zone = NEXTSIBLING(zone, "zone")) {
    ZoneInfo* info = ZONEMAPADDZONEINFO(zmap);
    const int64_t id = GETINTEGER(zone);
    info->id = static_cast<int32_t>(id);
    if (id < 1 || id > kMaxZoneID) {
      DEBUG("LoadZoneMap: " + filename + " - bad zone id");
      FREEDOCUMENT(doc);
      return;
    }
    LOADNODE(zone, false);
    info->name = GETCHILDNODESTR(zone, "name");
    for (Node* extra = FIRSTCHILD(zone, "extra"); extra; extra = NEXTSIBLING(extra, "extra")) {
      const int64_t k = GETINTEGER(extra);
      if (k < 0 || k > 2) {
        DEBUG("LoadZoneMap: " + filename + " - unprocessed extra num " + std::to_string(k));
        continue;
      }
      LOADNODE(extra, false);
      info->extra[k] = static_cast<int32_t>(GETCHILDNODEINT(extra, "int"));
    }
  }
  DESERIALIZEZONETILES(zmap, root);
  FREEDOCUMENT(doc);
}

void DESERIALIZEZONETILES(ZoneMap& zmap, Node* root) {
  LOADNODE(root, false);
  Node* rows = GETCHILDBYNAME(root, "rows");
  if (!rows) {
    DEBUG("DeserializeZoneTiles: No 'rows' node!");
    return;
  }
  // Every row is read below: the whole subtree in one piece, not a read per node.
  LOADNODE(rows, true);
  int32_t failures = 0;
  for (Node* row = FIRSTCHILD(rows, "y"); row; row = NEXTSIBLING(row, "y")) {
    const int64_t y = GETINTEGER(row);
    LOADNODE(row, false);
    for (Node* zone = FIRSTCHILD(row, "zone"); zone; zone = NEXTSIBLING(zone, "zone")) {
      const int64_t id = GETINTEGER(zone);
      if (id < 1 || id > kMaxZoneID) {
        DEBUG("DeserializeZoneTiles: bad zone id " + std::to_string(id));
        continue;
      }
      LOADNODE(zone, false);
      const std::string spans = GETCHILDNODESTR(zone, "spans");
      int64_t x = 0;
      for (size_t p = 0; p + 1 < spans.size(); p += 2) {
        x += static_cast<uint8_t>(spans[p]);
        const int32_t run = static_cast<uint8_t>(spans[p + 1]);
        // A run at a time: the zone's tile count is kept once per run.
        int32_t added = 0;
        for (int32_t k = 0; k < run; ++k, ++x) {
          const bool in_range = x < zmap.wide && y >= 0 && y < zmap.high;
          const TileSet result = in_range ? set_zone_tile(zmap, static_cast<int32_t>(id), static_cast<int32_t>(x),
                                                          static_cast<int32_t>(y))
                                          : TileSet::failed;
          if (result == TileSet::added) ++added;
          if (result != TileSet::failed) continue;
          if (failures++ < kMaxTileFailuresLogged) {
            char msg[96];
            std::snprintf(msg, sizeof msg, "DeserializeZoneTiles: Couldn't set zone %lld at %lld,%lld",
                          static_cast<long long>(id), static_cast<long long>(x), static_cast<long long>(y));
            DEBUG(msg);
          }
        }
        if (added) ZONEINFOBOOKKEEPING(zmap, static_cast<int32_t>(id), added);
      }
    }
  }
  if (failures > kMaxTileFailuresLogged)
    DEBUG("DeserializeZoneTiles: " + std::to_string(failures - kMaxTileFailuresLogged) + " more tiles couldn't be set");
  if (failures)
    debug_hooks.NOTIFICATION("Zone data seems corrupt, there was an error loading it (see error log with Ctrl-F8)", 0);
}

bool SAVEZONEMAP(ZoneMap& zmap, const std::string& filename, std::optional<RectType> rect) {
  const RectType area = rect.value_or(RectType{0, 0, zmap.wide, zmap.high});
  Doc* doc = CREATEDOCUMENT();
  if (!doc) return false;
  Node* root = CREATENODE(doc, "zonemap");
  SETROOTNODE(doc, root);
  APPENDCHILDNODE(root, "w", int64_t{area.wide});
  APPENDCHILDNODE(root, "h", int64_t{area.high});
  Node* zones = APPENDCHILDNODE(root, "zones");
  for (const ZoneInfo& info : zmap.zoneinfo) {
    Node* zone = APPENDCHILDNODE(zones, "zone", int64_t{info.id});
    if (info.numtiles == 0) MARKPROVISIONAL(zone);
    if (!info.name.empty()) APPENDCHILDNODE(zone, "name", info.name);
    for (int32_t k = 0; k < 3; ++k)
      if (info.extra[k]) EXT::SETKEYVALUENODE(zone, "extra", k, info.extra[k], "int");
  }
  SERIALIZEZONETILES(zmap, root, area);
  const bool ok = SERIALIZEBIN(filename, doc);
  FREEDOCUMENT(doc);
  return ok;
}

void SERIALIZEZONETILES(const ZoneMap& zmap, Node* parent, RectType rect) {
  Node* rows = APPENDCHILDNODE(parent, "rows");
  // One entry per zone met in the row, in order of first appearance: its span
  // string so far and where the current stretch (inside or outside) began.
  struct Entry {
    int32_t id;
    bool in;
    int32_t from;
    int32_t pos;
    std::string spans;
  };
  std::vector<Entry> entries;
  std::vector<int32_t> here;
  const int64_t y_end = std::min<int64_t>(zmap.high, int64_t{rect.y} + rect.high);
  const int32_t x0 = std::max(0, rect.x);
  const int32_t x_end = static_cast<int32_t>(std::min<int64_t>(zmap.wide, int64_t{rect.x} + rect.wide));
  for (int32_t y = std::max(0, rect.y); y < y_end; ++y) {
    Node* row = APPENDCHILDNODE(rows, "y", int64_t{y} - rect.y);
    entries.clear();
    uint32_t last_word = 0;
    const ZoneSlotList* last_list = nullptr;
    for (int32_t x = x0; x < x_end; ++x) {
      const uint16_t word = zmap.bitmap[tile_index(zmap, x, y)];
      const ZoneSlotList* list = (word & kSlotBits) ? tile_list(zmap, word, x, y) : nullptr;
      if (x > x0 && word == last_word && list == last_list && !(word & kCrowded)) continue;
      last_word = word;
      last_list = list;
      here.clear();
      if (list)
        for (int32_t j = 0; j < kZoneSlots; ++j)
          if ((word >> j & 1) && (*list)[j] <= kMaxZoneID) here.push_back((*list)[j]);
      for (Entry& e : entries)
        if (e.in && std::find(here.begin(), here.end(), e.id) == here.end()) {
          APPENDSPAN(e.spans, e.pos, x - e.from);
          e.in = false;
          e.from = x;
        }
      for (int32_t id : here) {
        auto it = std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; });
        if (it == entries.end()) it = entries.insert(entries.end(), Entry{id, false, rect.x, 0, {}});
        if (it->in) continue;
        APPENDSPAN(it->spans, it->pos, x - it->from);
        it->in = true;
        it->from = x;
      }
    }
    for (Entry& e : entries) {
      if (e.in && x_end - e.from) APPENDSPAN(e.spans, e.pos, x_end - e.from);
      Node* zone = APPENDCHILDNODE(row, "zone", int64_t{e.id});
      APPENDCHILDNODE(zone, "spans", e.spans);
    }
  }
}
