// NPC definitions (a map's "n" lump and the global sets), the NPC instance
// record, writing placements (a map's "l" lump) and its RELOAD form ("npcs"
// documents and "npc" nodes). Loading instances into slots, which releases
// what the slots held, is state/npcinstances.h's.
#pragma once

#include "util/util.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct Slice;
namespace RELOAD {
struct Node;
}

inline constexpr int32_t kNpcDefFields = 19;
inline constexpr int32_t kMaxNpcInstances = 300;
inline constexpr int32_t kNpcLumpHeader = 7;

// 19 fields, stored in this order as signed 16-bit words.
struct NpcDefinition {
  int32_t picture = 0;   // walkabout sprite set
  int32_t palette = -1;  // -1 = the sprite's default
  int32_t movetype = 0;
  int32_t speed = 4;     // pixels a tick; 10 is stored as 3
  int32_t textbox = 0;   // 0 = none
  int32_t facing = 0;    // 2 = never turn
  int32_t item = 0;      // item + 1, 0 = none
  int32_t push = 0;
  int32_t activation = 0;  // 0 use key, 1 touch, 2 step on
  int32_t tag1 = 0, tag2 = 0;
  int32_t onetime = 0;   // one-time-use bit, 0 = none
  int32_t script = 0;
  int32_t script_arg = 0;
  int32_t vehicle = 0;   // vehicle + 1, 0 = none
  int32_t restrict_zone = 0;  // word 15; 0 = the map's default
  int32_t avoid_zone = 0;     // word 16; 0 = the map's default
  int32_t edges_only = 0;     // word 17
  int32_t pathfinding_rule = 0;  // 0 = the map's default
  bool operator==(const NpcDefinition&) const = default;
};

// Field index 0..18; another index reports a bug and reads 0 / changes nothing.
int32_t GETNPCD(const NpcDefinition& npcdef, int32_t index);
void SETNPCD(NpcDefinition& npcdef, int32_t index, int32_t value);

struct NpcMovementOverride {
  int32_t mode = 0;  // 0 none, 1 walk to an NPC, 2 walk to a tile
  int32_t cooldown = 0;
  XYPair dest{0, 0};  // mode 2's tile; (-1, -1) when cancelled
  int32_t dest_npc = 0;
  bool stop_when_npc_reached = false;
  int32_t stop_after_stillticks = 0;  // 0 = never
  bool operator==(const NpcMovementOverride&) const = default;
};

// One of the 300 NPC slots of the current map. Positions are map pixels (20 a
// tile); the step still to walk is (xgo, ygo), positive meaning left / up.
// The slice and the zones vector are owned: release them with CLEANNPCINST
// (state/npcinstances.h).
struct NpcInstance {
  Slice* slice = nullptr;  // walkabout container
  int32_t x = 0, y = 0, z = 0;
  int32_t id = 0;    // definition + 1; 0 = empty; negative = disabled, definition -id - 1
  int32_t pool = 0;  // 0 = the map's definitions, 1 = the global ones
  int32_t xgo = 0, ygo = 0;
  int32_t dir = 0;   // 0 up, 1 right, 2 down, 3 left
  int32_t wtog = 0;  // walk-animation counter
  int32_t extra[3] = {0, 0, 0};
  bool ignore_walls = false;
  bool not_obstruction = false;
  bool suspend_use = false;
  bool suspend_move = false;
  int32_t* zones = nullptr;  // integer vector: the zones stood in after the last update
  int32_t stillticks = 0;
  NpcMovementOverride movement_override;
  bool waiting_for_others = false;
  bool operator==(const NpcInstance&) const = default;
};

// ---- Definitions

// Replaces defs by the lump's definitions (file length - 7) \ GETBINSIZE(binN).
// Too short (or missing): one default definition and a visible message.
void LOADNPCD(const std::string& filename, std::vector<NpcDefinition>& defs);
// Writes every definition from byte 7 on (an existing header is kept, else 7
// zero bytes); false (shown) when the file wasn't written.
bool SAVENPCD(const std::string& filename, const std::vector<NpcDefinition>& defs);
// workingdir + "/globalnpcs" + n + ".n"
std::string GLOBAL_NPCDEF_FILENAME(int32_t n);

// ---- Instances

// The placement lump that LOADNPCL reads, positions rounded to tiles (an
// existing header is kept).
bool SAVENPCL(const std::string& filename, std::span<const NpcInstance> npcs);

// offset is in tiles (20 pixels each), added when loading, taken off when saving.
void LOAD_NPC_INSTANCE(RELOAD::Node* node, NpcInstance& npc, XYPair offset);
void SAVE_NPC_INSTANCE(RELOAD::Node* parent, int32_t slot, const NpcInstance& npc, XYPair offset);
void SAVE_NPC_INSTANCES(RELOAD::Node* parent, std::span<const NpcInstance> npcs);
bool SAVE_NPC_INSTANCES(const std::string& filename, std::span<const NpcInstance> npcs);

