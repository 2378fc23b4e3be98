// The pathing rule: movement type 15 and script-set errands.
#include "gamedata/npcs.h"
#include "map/astar.h"
#include "map/mapgeometry.h"
#include "map/npcmove.h"
#include "map/npcobstruction.h"
#include "os/debug.h"
#include "state/currentmap.h"
#include "state/herowalkers.h"

namespace {

constexpr int32_t kFailedSearchCooldown = 10;  // ticks before searching again

}  // namespace

// Each call makes one decision: end the errand, wait out a pause, or run a new search and take
// only the first step of its path. Searching again from the current tile lets the NPC follow a
// target that moves.
void NPCMOVE_PATHFINDING_CHASE(NpcInstance& inst, const NpcDefinition& def) {
  NpcMovementOverride& errand = inst.movement_override;
  if (errand.stop_after_stillticks > 0 && inst.stillticks >= errand.stop_after_stillticks) {
    if (def.speed == 0)
      DEBUGINFO("warning: gave up NPC pathfinding because NPC has zero speed and stop_after_stillticks specified");
    CANCEL_NPC_MOVEMENT_OVERRIDE(inst);
    return;
  }
  // With a cooldown of 10, ten calls return here and the eleventh searches.
  if (errand.cooldown > 0) {
    --errand.cooldown;
    return;
  }
  const XYPair start = NPC_TILE(inst);
  XYPair dest{0, 0};
  bool leader_obstructs = true;
  switch (errand.mode) {
    case 0:
      dest = HEROTPOS(0);
      // The leader stands on the destination tile, so he must not count as an obstacle there.
      leader_obstructs = false;
      break;
    case 1: {
      const int32_t target = errand.dest_npc;
      // The target slot may have been emptied or disabled since the errand was set.
      if (target < 0 || target >= kMaxNpcInstances || state_play.npc[target].id <= 0) {
        CANCEL_NPC_MOVEMENT_OVERRIDE(inst);
        return;
      }
      dest = NPC_TILE(state_play.npc[target]);
      int32_t squared = 0;
      if (errand.stop_when_npc_reached && XYPAIR_WRAPPED_DISTANCE(start, dest, squared) <= 1) {
        CANCEL_NPC_MOVEMENT_OVERRIDE(inst);
        return;
      }
      break;
    }
    default:
      dest = errand.dest;
      if (start == dest) {
        CANCEL_NPC_MOVEMENT_OVERRIDE(inst);
        return;
      }
      break;
  }
  const bool npcs_obstruct = NPC_PATHFINDING_COLLISION_RULE(inst) != 2;
  AStarPathfinder pathfinder(start, dest, kPathingMaxSearch);
  pathfinder.CALCULATE(&inst, leader_obstructs, false, npcs_obstruct);
  // path[0] is the start tile and path[1] the first step, so a shorter path gives no direction to
  // walk in.
  if (pathfinder.path.size() >= 2) {
    NPCMOVE_CHANGE_DIR_AND_WALK_AHEAD(inst, XYPAIR_DIRECTION_TO(pathfinder.path[0], pathfinder.path[1], inst.dir));
  } else if (errand.stop_after_stillticks == 0) {
    errand.cooldown = kFailedSearchCooldown;
  }
}
