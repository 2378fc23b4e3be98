/*
 * Converts NPC definitions and placements between memory and their files. Definitions go through
 * one table of member pointers, so loading and saving share the same word order. Placements have
 * two forms: a fixed-size lump that holds whole tiles and few fields, and RELOAD nodes that keep
 * exact pixels, the step in progress, extras and flags. Both binary lumps begin with a 7-byte
 * header, which saving copies from the existing file.
 */
#include "gamedata/npcs.h"

#include "formats/reload.h"
#include "gamedata/binsize.h"
#include "gamedata/mapbytes.h"
#include "os/debug.h"
#include "os/paths.h"
#include "os/workingdir.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace RELOAD;

namespace {

// The order here is the word order in the lump: LOADNPCD and SAVENPCD go by index alone, so moving
// an entry changes what existing files mean. Index 3 must stay speed, which SAVENPCD treats
// specially.
int32_t NpcDefinition::*const kDefFields[kNpcDefFields] = {
    &NpcDefinition::picture,    &NpcDefinition::palette,       &NpcDefinition::movetype,
    &NpcDefinition::speed,      &NpcDefinition::textbox,       &NpcDefinition::facing,
    &NpcDefinition::item,       &NpcDefinition::push,          &NpcDefinition::activation,
    &NpcDefinition::tag1,       &NpcDefinition::tag2,          &NpcDefinition::onetime,
    &NpcDefinition::script,     &NpcDefinition::script_arg,    &NpcDefinition::vehicle,
    &NpcDefinition::restrict_zone, &NpcDefinition::avoid_zone, &NpcDefinition::edges_only,
    &NpcDefinition::pathfinding_rule};

// Six arrays of 300 words after the header: 7 + 6 * 300 * 2 = 3607 bytes.
constexpr size_t kPlacementBytes = kNpcLumpHeader + 6 * kMaxNpcInstances * 2;

// The first 7 bytes of an existing lump, else zeros.
std::string header_of(const std::string& filename) {
  std::string old;
  if (!read_lump_bytes(filename, old)) old.clear();
  // Cuts a longer lump to its header and pads a shorter one with zeros, so callers can append data
  // straight away.
  old.resize(kNpcLumpHeader, '\0');
  return old;
}

// Names and members are paired by position. The names are also the node names in saved documents,
// so renaming one loses that flag in existing files.
const char* const kFlagNames[4] = {"ignore_walls", "not_obstruction", "suspend_use", "suspend_move"};
bool NpcInstance::*const kFlags[4] = {&NpcInstance::ignore_walls, &NpcInstance::not_obstruction,
                                      &NpcInstance::suspend_use, &NpcInstance::suspend_move};

int32_t slot_count(size_t size) { return static_cast<int32_t>(std::min<size_t>(size, kMaxNpcInstances)); }

}  // namespace

int32_t GETNPCD(const NpcDefinition& npcdef, int32_t index) {
  if (index < 0 || index >= kNpcDefFields) {
    showbug("GetNPCD: " + std::to_string(index) + " is an invalid integer offset");
    return 0;
  }
  return npcdef.*kDefFields[index];
}

void SETNPCD(NpcDefinition& npcdef, int32_t index, int32_t value) {
  if (index < 0 || index >= kNpcDefFields) {
    showbug("SetNPCD: " + std::to_string(index) + " is an invalid integer offset");
    return;
  }
  npcdef.*kDefFields[index] = value;
}

// Leaves at least one definition in defs whatever happens, so index 0 exists after any failure.
void LOADNPCD(const std::string& filename, std::vector<NpcDefinition>& defs) {
  std::string bytes;
  if (!read_lump_bytes(filename, bytes)) {
    DEBUG("LOADNPCD: couldn't read " + filename);
    defs.assign(1, NpcDefinition{});
    return;
  }
  const int64_t recsize = GETBINSIZE(binN);
  const int64_t length = static_cast<int64_t>(bytes.size());
  // Leftover bytes are dropped: with 38-byte records, a lump of 100 bytes holds (100 - 7) / 38 = 2
  // definitions. A size below 1 skips the division and falls through to the record size error
  // further down.
  const int64_t count = recsize >= 1 ? (length - kNpcLumpHeader) / recsize : 0;
  if (recsize >= 1 && count < 1) {
    defs.assign(1, NpcDefinition{});
    VISIBLE_DEBUG("NPC data is corrupt or missing, " + TRIMPATH(filename) + " is length " + std::to_string(length));
    return;
  }
  // Records of any size but 19 words (0 and odd sizes included) can't be read.
  defs.assign(static_cast<size_t>(std::max<int64_t>(count, 1)), NpcDefinition{});
  // The record size is the game's (binsize.bin): one this program can't read
  // is an error in the game's data, not a bug.
  if (recsize != 2 * kNpcDefFields) {
    debugc(errError, "LOADNPCD: maxNPCDataField not updated");
    return;
  }
  for (int64_t d = 0; d < count; ++d) {
    // Field 3 of definition 1 is at byte 7 + 38 + 6 = 51.
    const size_t base = static_cast<size_t>(kNpcLumpHeader + d * recsize);
    for (int32_t f = 0; f < kNpcDefFields; ++f) SETNPCD(defs[d], f, lump_word(bytes, base + 2 * f));
    // SAVENPCD makes the opposite change, so 10 survives a round trip and a loaded definition
    // never has speed 3.
    if (defs[d].speed == 3) defs[d].speed = 10;
  }
}

bool SAVENPCD(const std::string& filename, const std::vector<NpcDefinition>& defs) {
  // Checked before anything is written: LOADNPCD steps by the game's record size, so 38-byte
  // records under another size would be read at the wrong places. The existing file stays as it
  // was.
  if (GETBINSIZE(binN) != 2 * kNpcDefFields) {
    debugc(errError, "SAVENPCD: maxNPCDataField not updated");
    return false;
  }
  std::string bytes = header_of(filename);
  for (const NpcDefinition& def : defs)
    for (int32_t f = 0; f < kNpcDefFields; ++f) append_word(bytes, f == 3 && def.speed == 10 ? 3 : GETNPCD(def, f));
  return save_lump_bytes(filename, bytes);
}

std::string GLOBAL_NPCDEF_FILENAME(int32_t n) { return workingdir + SLASH + "globalnpcs" + std::to_string(n) + ".n"; }

// The lump is stored by field, not by NPC: 300 x values, 300 y values, then id, dir, wtog and
// pool. Slots past the end of npcs are filled in to keep the size fixed, and NPCs beyond 300 are
// left out. Ids keep their sign here, so a disabled NPC stays disabled.
bool SAVENPCL(const std::string& filename, std::span<const NpcInstance> npcs) {
  std::string bytes = header_of(filename);
  bytes.reserve(kPlacementBytes);
  const int32_t n = slot_count(npcs.size());
  int32_t NpcInstance::*const fields[4] = {&NpcInstance::id, &NpcInstance::dir, &NpcInstance::wtog, &NpcInstance::pool};
  // Rounds to the nearest tile, so an NPC in mid-step moves onto a tile: x 51 becomes 3. An exact
  // half goes to the even tile in the default rounding mode, so 50 becomes 2.
  for (int32_t i = 0; i < kMaxNpcInstances; ++i)
    append_word(bytes, i < n ? static_cast<int32_t>(std::lrint(npcs[i].x / 20.0)) : 0);
  // y is stored one tile higher than it is, so y 60 is written as 4. Empty slots get the 1 as
  // well.
  for (int32_t i = 0; i < kMaxNpcInstances; ++i)
    append_word(bytes, (i < n ? static_cast<int32_t>(std::lrint(npcs[i].y / 20.0)) : 0) + 1);
  for (auto field : fields)
    for (int32_t i = 0; i < kMaxNpcInstances; ++i) append_word(bytes, i < n ? npcs[i].*field : 0);
  return save_lump_bytes(filename, bytes);
}

// Fills only the stored fields. The slice, zones, stillticks, movement override and
// waiting_for_others keep their old values, so the caller must have reset the slot. When the id is
// missing or invalid, only npc.id is changed. A node with another name is logged but still loaded.
void LOAD_NPC_INSTANCE(Node* node, NpcInstance& npc, XYPair offset) {
  if (NODENAME(node) != "npc")
    DEBUG("load_npc_instance: loading npc data into a node misnamed \"" + NODENAME(node) + "\"");
  Node* id = GETCHILDBYNAME(node, "id");
  if (!id) {
    npc.id = 0;
    return;
  }
  // A definition id from 0 to INT32_MAX - 1, so that id + 1 and its negation
  // (a hidden instance) fit; anything else leaves the slot empty.
  const int64_t stored = GETINTEGER(id);
  if (stored < 0 || stored >= INT32_MAX) {
    DEBUG("WARNING: load_npc_instance: invalid npc id " + std::to_string(stored) + "; the slot is left empty");
    npc.id = 0;
    return;
  }
  auto get = [node](const char* name) { return static_cast<int32_t>(GETCHILDNODEINT(node, name)); };
  npc.id = static_cast<int32_t>(stored) + 1;
  npc.pool = get("pool");
  npc.x = get("x") + offset.x * 20;
  npc.y = get("y") + offset.y * 20;
  npc.z = get("z");
  npc.dir = get("d");
  npc.wtog = get("fr");
  npc.xgo = get("xgo");
  npc.ygo = get("ygo");
  // Zero extras are not written by SAVE_NPC_INSTANCE, so without this the slot's former values
  // would show through.
  std::fill(std::begin(npc.extra), std::end(npc.extra), 0);
  for (Node* extra = FIRSTCHILD(node, "extra"); extra; extra = NEXTSIBLING(extra, "extra")) {
    // The node's own value is the index and its "int" child holds the number. The check keeps a
    // bad index from writing outside the three extras.
    const int64_t k = GETINTEGER(extra);
    if (k < 0 || k > 2) {
      DEBUG("bad npc extra " + std::to_string(k));
      continue;
    }
    npc.extra[k] = static_cast<int32_t>(GETCHILDNODEINT(extra, "int"));
  }
  // A flag is on when its node exists, whatever the node holds. An absent node turns the flag off,
  // so nothing is left from the slot's former NPC.
  for (int f = 0; f < 4; ++f) npc.*kFlags[f] = GETCHILDNODEEXISTS(node, kFlagNames[f]);
}

void SAVE_NPC_INSTANCE(Node* parent, int32_t slot, const NpcInstance& npc, XYPair offset) {
  Node* node = APPENDCHILDNODE(parent, "npc", int64_t{slot});
  // Stores the bare definition number, so the sign is lost: ids 3 and -3 are both written as 2 and
  // load as 3. An empty slot would be written as -1, so callers should skip it.
  APPENDCHILDNODE(node, "id", int64_t{std::abs(npc.id)} - 1);
  APPENDCHILDNODE(node, "pool", int64_t{npc.pool});
  // Widened before subtracting so that a large offset can't overflow 32 bits.
  APPENDCHILDNODE(node, "x", int64_t{npc.x} - int64_t{offset.x} * 20);
  APPENDCHILDNODE(node, "y", int64_t{npc.y} - int64_t{offset.y} * 20);
  APPENDCHILDNODE(node, "z", int64_t{npc.z});
  APPENDCHILDNODE(node, "d", int64_t{npc.dir});
  APPENDCHILDNODE(node, "fr", int64_t{npc.wtog});
  if (npc.xgo) APPENDCHILDNODE(node, "xgo", int64_t{npc.xgo});
  if (npc.ygo) APPENDCHILDNODE(node, "ygo", int64_t{npc.ygo});
  for (int64_t k = 0; k < 3; ++k)
    if (npc.extra[k]) APPENDCHILDNODE(APPENDCHILDNODE(node, "extra", k), "int", int64_t{npc.extra[k]});
  for (int f = 0; f < 4; ++f)
    if (npc.*kFlags[f]) APPENDCHILDNODE(node, kFlagNames[f]);
  APPENDCHILDNODE(node, "edit", int64_t{0});
}

void SAVE_NPC_INSTANCES(Node* parent, std::span<const NpcInstance> npcs) {
  if (const int32_t n = NUMCHILDREN(parent))
    DEBUG("WARNING: saving NPC instances to a Reload node that already has " + std::to_string(n) + " children!");
  // The slot number goes into the node, so gaps left by skipped empty slots don't renumber the
  // NPCs after them. Children already in the parent stay, and the new ones are added to them.
  for (size_t i = 0; i < npcs.size(); ++i)
    if (npcs[i].id != 0) SAVE_NPC_INSTANCE(parent, static_cast<int32_t>(i), npcs[i], XYPair{0, 0});
}

bool SAVE_NPC_INSTANCES(const std::string& filename, std::span<const NpcInstance> npcs) {
  Doc* doc = CREATEDOCUMENT();
  if (!doc) return false;
  Node* root = CREATENODE(doc, "npcs");
  SETROOTNODE(doc, root);
  SAVE_NPC_INSTANCES(root, npcs);
  // The result is kept in ok so that the document is freed whether or not the write succeeded.
  const bool ok = SERIALIZEBIN(filename, doc);
  FREEDOCUMENT(doc);
  return ok;
}
