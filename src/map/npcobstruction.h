// What stops an NPC instance's step: walls and the map edge, its restriction
// and avoidance zones, other NPCs and the leader, tested in that order so the
// first block decides the collision kind. The filtered forms the movement
// rules ask, the per-NPC rule of the path search, and the zone list an
// instance keeps of the tile it stands on. Reads npc, npool, wallmap,
// zonemap, gmap(32), gmap(33), gmap(378), gen(44) and the leader's walker.
#pragma once

#include "map/harm.h"
#include "util/util.h"

#include <cstdint>

struct NpcDefinition;
struct NpcInstance;

// Collision kinds beyond harm.h's none (0), wall (1) and NPC (4).
inline constexpr int32_t kCollideRestrictZone = 2;  // the step leaves the restriction zone
inline constexpr int32_t kCollideAvoidZone = 3;     // the step enters the avoidance zone
inline constexpr int32_t kCollideLeader = 5;        // the leader is on or entering the tile

// The step (xgo, ygo) from the instance's position is blocked; kind is set (0
// when free). With a cache, NPCs are looked up in it instead of the slots.
bool NPC_COLLISION_CHECK(NpcInstance& npc, const NpcDefinition& def, int32_t xgo, int32_t ygo, int32_t& kind,
                         const NpcCollisionCache* cache = nullptr);
// A one-tile step in direction (0..3).
bool NPC_COLLISION_CHECK(NpcInstance& npc, const NpcDefinition& def, int32_t direction, int32_t& kind,
                         const NpcCollisionCache* cache = nullptr);
// The same with the instance's own definition, |id| - 1 of its pool, so that
// disabled instances are served too. A definition outside the loaded pools
// is reported as a bug and counts as blocked (kind 0).
bool NPC_COLLISION_CHECK(NpcInstance& npc, int32_t direction, int32_t& kind,
                         const NpcCollisionCache* cache = nullptr);
// As if the instance stood still on tile; its position and step are restored.
bool NPC_COLLISION_CHECK_AT(NpcInstance& npc, XYPair tile, int32_t direction, int32_t& kind,
                            const NpcCollisionCache* cache = nullptr);
// Only an NPC or the leader blocks the step (kind 4 or 5): a wall in front
// of one hides it.
bool NPC_COLLISION_CHECK_NPCS_AND_HEROES(NpcInstance& npc, int32_t direction);
// Only walls and zones count (kinds 1-3).
bool NPC_COLLISION_CHECK_WALLS_AND_ZONES(NpcInstance& npc, int32_t direction);
bool NPC_COLLISION_CHECK_AT_WALLS_AND_ZONES(NpcInstance& npc, XYPair tile, int32_t direction);

// The path search's obstruction rule: definition word 18, else gmap(378),
// else 1. 2 means other NPCs don't count.
int32_t NPC_PATHFINDING_COLLISION_RULE(const NpcInstance& npc);

// The instance's zones become those of the tile of its top-left pixel. A slot
// outside 0..299 is reported as a bug.
void UPDATE_NPC_ZONES(int32_t npcnum);
