/*
 * Releases NPC slots and refills them from three kinds of source. All loaders pass through
 * CLEANNPCINST before writing a slot, because a slot holds a slice and a zones vector that plain
 * overwriting would lose. Slots the source doesn't fill stay empty.
 */
#include "state/npcinstances.h"

#include "formats/reload.h"
#include "gamedata/mapbytes.h"
#include "os/debug.h"
#include "slices/slices.h"
#include "util/array.h"

#include <algorithm>
#include <climits>

using namespace RELOAD;

namespace {

int32_t slot_count(size_t size) { return static_cast<int32_t>(std::min<size_t>(size, kMaxNpcInstances)); }

}  // namespace

void CLEANNPCINST(NpcInstance& npc) {
  array_free(&npc.zones);
  // Both resources must go before the record is reset, which wipes the pointers to them.
  if (npc.slice) DELETESLICE(npc.slice);
  npc = NpcInstance{};
}

void CLEANNPCL(std::span<NpcInstance> npcs) {
  for (NpcInstance& npc : npcs) CLEANNPCINST(npc);
}

void LOADNPCL(const std::string& filename, std::span<NpcInstance> npcs) {
  // Clearing comes before reading, so an unreadable file leaves empty slots.
  CLEANNPCL(npcs);
  std::string bytes;
  if (!read_lump_bytes(filename, bytes)) {
    DEBUG("LOADNPCL: couldn't read " + filename);
    return;
  }
  const int32_t n = slot_count(npcs.size());
  auto word = [&](int32_t block, int32_t slot) {
    // Blocks are always 300 words wide, however many slots are filled: block 2, slot 5 lies at
    // byte 7 + 605 * 2 = 1217.
    return lump_word(bytes, kNpcLumpHeader + static_cast<size_t>(block * kMaxNpcInstances + slot) * 2);
  };
  for (int32_t i = 0; i < n; ++i) {
    NpcInstance& npc = npcs[i];
    npc.x = word(0, i) * 20;
    // Tiles become pixels, and the stored y is one tile too large: 4 gives 60.
    npc.y = (word(1, i) - 1) * 20;
    npc.id = word(2, i);
    npc.dir = word(3, i);
    npc.wtog = word(4, i);
    npc.pool = word(5, i);
    if (npc.pool < 0 || npc.pool > 1) {
      DEBUG("Invalid pool_id " + std::to_string(npc.pool) + " for NPC instance " + std::to_string(i) +
            " in npc location file " + filename);
      // Id 0 marks an empty slot, so lookups pass over this instance.
      npc.id = 0;
    }
  }
}

void LOAD_NPC_INSTANCES(Node* node, std::span<NpcInstance> npcs) {
  if (NODENAME(node) != "npcs")
    DEBUG("WARNING: load_npc_instances expected a node named 'npcs' but found '" + NODENAME(node) + "' instead.");
  for (size_t i = 0; i < npcs.size(); ++i) {
    CLEANNPCINST(npcs[i]);
    // Matched by value, not position, so gaps in the document leave their slots empty.
    if (Node* n = GETCHILDBYCONTENT(node, static_cast<int64_t>(i), "npc")) LOAD_NPC_INSTANCE(n, npcs[i], XYPair{0, 0});
  }
}

void LOAD_NPC_INSTANCES(const std::string& filename, std::span<NpcInstance> npcs) {
  Doc* doc = LOADDOCUMENT(filename, kLoadAll);
  if (!doc) {
    REPORTERR("LOAD_NPC_INSTANCES: load failed", 5);
    // Unlike LOADNPCL, a failed load here returns before any slot is cleared.
    return;
  }
  LOAD_NPC_INSTANCES(DOCUMENTROOT(doc), npcs);
  FREEDOCUMENT(doc);
}

void DESERNPCL(std::span<NpcInstance> npcs, int32_t& index, std::span<const int32_t> buffer, int32_t count,
               int32_t xoffset, int32_t yoffset) {
  CLEANNPCL(npcs);
  if (count < 0 || count > static_cast<int64_t>(npcs.size())) {
    DEBUG("DESERNPCL: NPC count " + std::to_string(count) + " doesn't fit the " + std::to_string(npcs.size()) +
          " slots");
    // Keeps index from moving backwards.
    if (count < 0) count = 0;
  }
  const int32_t n = std::min<int32_t>(count, static_cast<int32_t>(npcs.size()));
  int32_t NpcInstance::*const fields[7] = {&NpcInstance::x,   &NpcInstance::y,   &NpcInstance::id, &NpcInstance::dir,
                                           &NpcInstance::wtog, &NpcInstance::xgo, &NpcInstance::ygo};
  int64_t at = index;
  // Steps by count, not n, to skip surplus values: with count 310 and 300 slots, y starts at index
  // + 310.
  for (int32_t f = 0; f < 7; ++f, at += count)
    for (int32_t i = 0; i < n; ++i) {
      const int64_t k = at + i;
      // Values beyond the buffer read as 0.
      const int32_t v = k >= 0 && k < static_cast<int64_t>(buffer.size()) ? buffer[k] : 0;
      npcs[i].*fields[f] = v + (f == 0 ? xoffset : f == 1 ? yoffset : 0);
    }
  index = static_cast<int32_t>(std::min<int64_t>(at, INT32_MAX));
}
