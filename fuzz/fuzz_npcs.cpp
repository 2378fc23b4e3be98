// The input as an NPC-definition lump, a placement lump and an "npcs"
// document (the first byte picks which); each loads, saves and loads back
// unchanged.
#include "fuzzsupport.h"

#include "gamedata/binsize.h"
#include "gamedata/npcs.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "state/npcinstances.h"

#include <filesystem>
#include <vector>

namespace {

// Two placements match only if these fields agree one by one; the save loops below compare slot i
// with slot i, so a save must also keep each instance in its slot.
bool same(const NpcInstance& a, const NpcInstance& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.id == b.id && a.pool == b.pool && a.xgo == b.xgo &&
         a.ygo == b.ygo && a.dir == b.dir && a.wtog == b.wtog && a.extra[0] == b.extra[0] &&
         a.extra[1] == b.extra[1] && a.extra[2] == b.extra[2] && a.ignore_walls == b.ignore_walls &&
         a.not_obstruction == b.not_obstruction && a.suspend_use == b.suspend_use && a.suspend_move == b.suspend_move;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  workingdir = fuzz::folder() + "game";
  std::filesystem::create_directory(workingdir);
  CLEAR_BINSIZE_CACHE();
  // The picking byte also sets the definition record size: 0x85 gives 38 and, as 133 % 3 is 1, the
  // placement case; 0x14 gives a size of 20 and the document case.
  SETBINSIZE(binN, data[0] & 0x80 ? 38 : data[0] & 0x7F);
  const std::string file = fuzz::write_input("game/x", data + 1, size - 1);
  std::vector<NpcInstance> npcs(kMaxNpcInstances), back(kMaxNpcInstances);
  switch (data[0] % 3) {
    case 0: {
      std::vector<NpcDefinition> defs, again;
      LOADNPCD(file, defs);
      // Even a file of no bytes, from an input of one byte, must leave at least one definition.
      if (defs.empty()) fuzz::finding("no definitions");
      if (!SAVENPCD(file, defs)) break;
      close_lazily_closed_files();
      LOADNPCD(file, again);
      if (again != defs) fuzz::finding("definitions changed by a save");
      break;
    }
    case 1:
      LOADNPCL(file, npcs);
      // Positions are cut to multiples of 20 before the save, so the comparison covers whole steps
      // only: 47 becomes 40, and -25 becomes -20, as % keeps the sign.
      for (NpcInstance& npc : npcs) npc.x -= npc.x % 20, npc.y -= npc.y % 20;
      if (!SAVENPCL(file, npcs)) break;
      close_lazily_closed_files();
      LOADNPCL(file, back);
      // A slot whose y / 20 + 1 doesn't fit a signed 16-bit word is let off: y 655320 gives 32767
      // and is compared, 655340 gives 32768 and isn't.
      for (int32_t i = 0; i < kMaxNpcInstances; ++i)
        if (!same(npcs[i], back[i]) && !(npcs[i].y / 20 + 1 > 32767 || npcs[i].y / 20 + 1 < -32768))
          fuzz::finding("placement changed by a save");
      break;
    default:
      LOAD_NPC_INSTANCES(file, npcs);
      for (NpcInstance& npc : npcs)
        if (npc.id < 0) fuzz::finding("a loaded instance is disabled");
      if (!SAVE_NPC_INSTANCES(file, npcs)) break;
      close_lazily_closed_files();
      LOAD_NPC_INSTANCES(file, back);
      for (int32_t i = 0; i < kMaxNpcInstances; ++i)
        if (!same(npcs[i], back[i]) && npcs[i].id != INT32_MIN) fuzz::finding("instance changed by a save");
  }
  close_lazily_closed_files();
  return 0;
}
