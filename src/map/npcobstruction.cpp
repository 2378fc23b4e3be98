/*
 * Decides whether an NPC's step is blocked and by what. The overloads of NPC_COLLISION_CHECK
 * narrow down to one that takes a step in pixels: it tests walls and zones first, then other NPCs
 * and the leader, and the first block sets kind. The filtered forms run that same full test and
 * judge by kind, so an earlier block hides a later one from them. Steps use the sign of xgo and
 * ygo, positive toward left and up, so a destination is the position minus the step.
 */
#include "map/npcobstruction.h"

#include "gamedata/gen.h"
#include "gamedata/npcs.h"
#include "gamedata/zonemap.h"
#include "map/mapgeometry.h"
#include "map/wallmap.h"
#include "sprites/tilemapdraw.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/herowalkers.h"
#include "util/array.h"
#include "util/report.h"
#include "util/strings.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr int32_t kSuspendObstructionBit = 2;  // gen(44)
constexpr int32_t kSuspendNpcWallsBit = 4;
constexpr int32_t kActivationStepOn = 2;

// Element |id| - 1 of the instance's pool; null when there is none.
const NpcDefinition* any_npc_definition(const NpcInstance& inst) {
  if (inst.id == 0 || inst.pool < 0 || inst.pool > 1) return nullptr;
  const std::vector<NpcDefinition>& pool = state_game.npool[inst.pool];
  // Ids count from 1 and a negative id shares the definition of its positive twin: 3 and -3 both
  // give index 2. Widening to 64 bits first keeps the absolute value of the lowest int32_t in
  // range.
  const size_t index = static_cast<size_t>(std::llabs(static_cast<int64_t>(inst.id)) - 1);
  return index < pool.size() ? &pool[index] : nullptr;
}

bool walls_or_zones_block(const NpcInstance& inst, const NpcDefinition& def, int32_t xgo, int32_t ygo,
                          int32_t& kind) {
  // Adding half a tile picks the nearest one: x 29 gives tile 1, x 30 gives tile 2.
  const XYPair tile{(inst.x + kTileSize / 2) / kTileSize, (inst.y + kTileSize / 2) / kTileSize};
  // WRAPPASS gets copies, so the zone tests below work with the step as it was asked.
  int32_t wx = xgo, wy = ygo;
  if (WRAPPASS(tile.x, tile.y, wx, wy, false, def.edges_only != 0)) {
    kind = kCollideWall;
    return true;
  }
  const XYPair pixel{tile.x * kTileSize, tile.y * kTileSize};
  // Zero in the definition means the map's default zone. A negative value isn't zero, so it
  // replaces the default and then fails the > 0 test: such an NPC has no restriction zone. The
  // avoidance zone works the same way.
  const int32_t restrict_zone = def.restrict_zone != 0 ? def.restrict_zone : gmap_word(32);
  if (restrict_zone > 0 && !WRAPZONECHECK(restrict_zone, pixel, {xgo, ygo})) {
    kind = kCollideRestrictZone;
    return true;
  }
  const int32_t avoid_zone = def.avoid_zone != 0 ? def.avoid_zone : gmap_word(33);
  if (avoid_zone > 0 && WRAPZONECHECK(avoid_zone, pixel, {xgo, ygo})) {
    kind = kCollideAvoidZone;
    return true;
  }
  return false;
}

bool walkers_block(const NpcInstance& inst, const NpcDefinition& def, int32_t xgo, int32_t ygo, int32_t& kind,
                   const NpcCollisionCache* cache) {
  const XYPair pos{inst.x, inst.y}, go{xgo, ygo};
  if (cache) {
    // The step is subtracted because positive means left or up: x 40 with xgo 20 leads to tile 1.
    XYPair dest{static_cast<int32_t>(std::nearbyint((inst.x - xgo) / double{kTileSize})),
                static_cast<int32_t>(std::nearbyint((inst.y - ygo) / double{kTileSize}))};
    WRAPXY(dest, 1);
    if (cache->cell(dest.x, dest.y)) {
      kind = kCollideNpc;
      return true;
    }
  } else {
    for (const NpcInstance& other : state_play.npc) {
      // The instance must skip its own slot, or it would block itself. Comparing addresses means
      // inst has to be the element of state_play.npc, not a copy.
      if (other.id < 1 || &other == &inst || other.not_obstruction) continue;
      if (WRAPCOLLISION({other.x, other.y}, {other.xgo, other.ygo}, pos, go)) {
        kind = kCollideNpc;
        return true;
      }
    }
  }
  // An NPC activated by stepping on it isn't blocked by the leader, so the two can share a tile.
  if (def.activation != kActivationStepOn &&
      WRAPCOLLISION(pos, go, HEROPOS(0), {state_game.herow[0].xgo, state_game.herow[0].ygo})) {
    kind = kCollideLeader;
    return true;
  }
  return false;
}

}  // namespace

bool NPC_COLLISION_CHECK(NpcInstance& inst, const NpcDefinition& def, int32_t xgo, int32_t ygo, int32_t& kind,
                         const NpcCollisionCache* cache) {
  kind = kCollideNone;
  // ignore_walls and this suspend bit turn off the zones along with the walls. In the same way,
  // not_obstruction below frees the instance from both NPCs and the leader.
  if (!gen_suspend_bit(kSuspendNpcWallsBit) && !inst.ignore_walls && walls_or_zones_block(inst, def, xgo, ygo, kind))
    return true;
  if (!gen_suspend_bit(kSuspendObstructionBit) && !inst.not_obstruction &&
      walkers_block(inst, def, xgo, ygo, kind, cache))
    return true;
  return false;
}

bool NPC_COLLISION_CHECK(NpcInstance& inst, const NpcDefinition& def, int32_t direction, int32_t& kind,
                         const NpcCollisionCache* cache) {
  XYPair step{0, 0};
  XYPAIR_MOVE(step, direction, kTileSize);
  // XYPAIR_MOVE works in map coordinates, so the signs are turned: a step right is (20, 0) there
  // and xgo -20 here.
  return NPC_COLLISION_CHECK(inst, def, -step.x, -step.y, kind, cache);
}

bool NPC_COLLISION_CHECK(NpcInstance& inst, int32_t direction, int32_t& kind, const NpcCollisionCache* cache) {
  const NpcDefinition* def = any_npc_definition(inst);
  if (!def) {
    showbug("npc_collision_check: no definition " + std::to_string(inst.id) + " in pool " +
            std::to_string(inst.pool));
    kind = kCollideNone;
    // Blocked with kind 0 reads differently in the filtered forms: the walls and zones ones report
    // a block, the NPCs and heroes one doesn't.
    return true;
  }
  return NPC_COLLISION_CHECK(inst, *def, direction, kind, cache);
}

bool NPC_COLLISION_CHECK_AT(NpcInstance& inst, XYPair tile, int32_t direction, int32_t& kind,
                            const NpcCollisionCache* cache) {
  // The instance is moved in place and put back, since a moved copy would collide with its own
  // slot in walkers_block. Only the four fields changed here are restored.
  const NpcInstance saved = inst;
  inst.x = tile.x * kTileSize;
  inst.y = tile.y * kTileSize;
  inst.xgo = inst.ygo = 0;
  const bool blocked = NPC_COLLISION_CHECK(inst, direction, kind, cache);
  inst.x = saved.x;
  inst.y = saved.y;
  inst.xgo = saved.xgo;
  inst.ygo = saved.ygo;
  return blocked;
}

bool NPC_COLLISION_CHECK_NPCS_AND_HEROES(NpcInstance& inst, int32_t direction) {
  int32_t kind = 0;
  // The result is ignored because kind alone tells what blocked the step.
  NPC_COLLISION_CHECK(inst, direction, kind);
  return kind == kCollideNpc || kind == kCollideLeader;
}

bool NPC_COLLISION_CHECK_WALLS_AND_ZONES(NpcInstance& inst, int32_t direction) {
  int32_t kind = 0;
  const bool blocked = NPC_COLLISION_CHECK(inst, direction, kind);
  return blocked && kind != kCollideNpc && kind != kCollideLeader;
}

bool NPC_COLLISION_CHECK_AT_WALLS_AND_ZONES(NpcInstance& inst, XYPair tile, int32_t direction) {
  int32_t kind = 0;
  const bool blocked = NPC_COLLISION_CHECK_AT(inst, tile, direction, kind);
  return blocked && kind != kCollideNpc && kind != kCollideLeader;
}

int32_t NPC_PATHFINDING_COLLISION_RULE(const NpcInstance& inst) {
  const NpcDefinition* def = any_npc_definition(inst);
  if (def && def->pathfinding_rule != 0) return def->pathfinding_rule;
  const int32_t map_rule = gmap_word(378);
  return map_rule != 0 ? map_rule : 1;
}

void UPDATE_NPC_ZONES(int32_t npcnum) {
  if (npcnum < 0 || npcnum >= kMaxNpcInstances) {
    showbug("update_npc_zones: bad npc " + std::to_string(npcnum));
    return;
  }
  NpcInstance& inst = state_play.npc[npcnum];
  // Plain division keeps the tile of the top-left pixel: x 39 is still tile 1, where the wall test
  // would round to 2.
  int32_t* zones = GETZONESATTILE(state_game.zonemap, inst.x / kTileSize, inst.y / kTileSize, kMaxZoneID);
  // The instance owns its zone list, so the old one is freed before the pointer is replaced.
  array_free(&inst.zones);
  inst.zones = zones;
}
