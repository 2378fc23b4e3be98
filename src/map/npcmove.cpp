/*
 * Moves the map's NPCs tick by tick in steps of one tile. UPDATE_NPCS asks PICK_NPC_ACTION for a
 * new step only when an instance has none left, and PERFORM_NPC_MOVE starts walking it in the same
 * tick. The movement rules here leave the position alone: they set the facing, the walk counter or
 * the remainder in xgo and ygo, which runs down to zero as the pixels are walked. A rule may pick
 * a blocked step; PERFORM_NPC_MOVE then drops it and NPCHITWALL may turn the instance or make it
 * wait, which the next pick takes into account.
 */
#include "map/npcmove.h"

#include "gamedata/gen.h"
#include "gamedata/npcs.h"
#include "gamedata/walkabout.h"
#include "map/harm.h"
#include "map/mapgeometry.h"
#include "map/npcobstruction.h"
#include "map/npcuse.h"
#include "sprites/tilemapdraw.h"
#include "state/controls.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamehooks.h"
#include "state/herowalkers.h"
#include "state/textboxstate.h"
#include "state/vehiclestate.h"
#include "util/report.h"
#include "util/strings.h"
#include "util/util.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr int32_t kSuspendNpcsBit = 0;  // gen(44)
constexpr int32_t kActivationTouch = 1;

bool npcs_suspended() { return READBIT(&gamedata_game.gen[genSuspendBits], 1, 0, kSuspendNpcsBit) != 0; }

// The remainder keeps the sign of d in C++, so 4 is added before the second one: -1 stays -1, then
// becomes 3, while 5 becomes 1.
int32_t wrap_dir(int32_t d) { return ((d % 4) + 4) % 4; }

// Stands on a tile boundary on both axes.
bool on_tile(const NpcInstance& inst) { return inst.xgo % kTileSize == 0 && inst.ygo % kTileSize == 0; }

// The step still to walk after a tick of at most speed pixels on each axis.
void walk_axis(int32_t& pos, int32_t& go, int32_t speed) {
  // pos - go is the target and stays the same from tick to tick. The minimum keeps the last part
  // from overshooting: 20 pixels at speed 3 take six ticks of 3 and one of 2.
  const int32_t step = std::min(speed, std::abs(go));
  if (go > 0) {
    go -= step;
    pos -= step;
  } else if (go < 0) {
    go += step;
    pos += step;
  }
}

// The step tests the wall followers ask: from the instance's own position
// and as if it stood on a tile.
struct StepTests {
  bool (*here)(NpcInstance& npc, int32_t dir);
  bool (*at)(NpcInstance& npc, XYPair tile, int32_t dir);
};

bool any_block_here(NpcInstance& inst, int32_t dir) {
  int32_t kind = 0;
  return NPC_COLLISION_CHECK(inst, dir, kind);
}

bool any_block_at(NpcInstance& inst, XYPair tile, int32_t dir) {
  int32_t kind = 0;
  return NPC_COLLISION_CHECK_AT(inst, tile, dir, kind);
}

// Take an instance facing up with its wall on the right, so s is right. If right is open, p is the
// tile there; a block below p is the wall just passed, and the instance steps right, round its
// end. If that is open too, p moves down one, and a block to its left leads to the same step
// right. When neither holds, it goes on ahead or turns from a wall in front.
void follow_walls(NpcInstance& inst, int32_t side, const StepTests& blocked) {
  const auto turn = [side](int32_t d) { return WALKROTATE(d, side, 1); };
  const auto turn_back = [side](int32_t d) { return WALKROTATE(d, -side, 1); };
  const int32_t s = turn(inst.dir);
  if (!blocked.here(inst, s)) {
    XYPair p = NPC_TILE(inst);
    XYPAIR_MOVE(p, s, 1);
    if (blocked.at(inst, p, turn(s))) {
      // The wall bends away: follow it round the corner.
      NPCMOVE_CHANGE_DIR_AND_WALK_AHEAD(inst, s);
      return;
    }
    const int32_t s2 = turn(s);
    XYPAIR_MOVE(p, s2, 1);
    if (blocked.at(inst, p, turn(s2))) {
      NPCMOVE_CHANGE_DIR_AND_WALK_AHEAD(inst, turn_back(s2));
      return;
    }
  }
  // Only one quarter turn is made, and the new way isn't tested. In a dead end PERFORM_NPC_MOVE
  // drops that step and the next pick turns once more.
  if (blocked.here(inst, inst.dir)) inst.dir = turn_back(inst.dir);
  NPCMOVE_WALK_AHEAD(inst);
}

// Direct chase (avoid false) or avoidance of the leader.
void direct_move(NpcInstance& inst, const NpcDefinition& def, bool avoid) {
  const XYPair npc_tile = NPC_TILE(inst);
  const XYPair leader = HEROTPOS(0);
  const XYPair diff{leader.x - npc_tile.x, leader.y - npc_tile.y};
  const XYPair toward = avoid ? XYPair{-diff.x, -diff.y} : diff;
  int32_t axis = 0;  // 0 x, 1 y
  if (diff.x == 0) {
    axis = 1;
  } else if (diff.y == 0) {
    axis = 0;
  } else {
    const int32_t ax = std::abs(diff.x), ay = std::abs(diff.y);
    // With the leader 5 tiles across and 2 down, a chase picks y and avoidance picks x. Equal
    // distances give x for both.
    axis = avoid ? (ay > ax ? 1 : 0) : (ay < ax ? 1 : 0);
    int32_t kind = 0;
    const bool x_blocked = NPC_COLLISION_CHECK(inst, def, XYPAIR_DIRECTION(toward, 0, inst.dir), kind);
    const bool y_blocked = NPC_COLLISION_CHECK(inst, def, XYPAIR_DIRECTION(toward, 1, inst.dir), kind);
    // The other axis is taken even if it is blocked as well; PERFORM_NPC_MOVE then drops the step.
    if (axis == 0 ? x_blocked : y_blocked) axis = 1 - axis;
  }
  inst.dir = XYPAIR_DIRECTION(toward, axis, inst.dir);
  NPCMOVE_WALK_AHEAD(inst);
}

}  // namespace

XYPair NPC_TILE(const NpcInstance& inst) {
  return {static_cast<int32_t>(std::nearbyint(inst.x / double{kTileSize})),
          static_cast<int32_t>(std::nearbyint(inst.y / double{kTileSize}))};
}

void UPDATE_NPCS() {
  for (int32_t i = 0; i < kMaxNpcInstances; ++i) {
    NpcInstance& inst = state_play.npc[i];
    if (inst.id < 1) continue;
    const NpcDefinition* def = live_npc_definition(inst);
    if (!def) {
      showbug("update_npcs: npc " + std::to_string(i) + " has no definition " + std::to_string(inst.id) +
              " in pool " + std::to_string(inst.pool));
      continue;
    }
    if (state_play.vstate.active && state_play.vstate.npc == i) {
      // In these phases the vehicle keeps its own position and remainder, so a step of its own can
      // be walked below.
      if (!state_play.vstate.mounting && !state_play.vstate.trigger_cleanup && !state_play.vstate.ahead) {
        inst.x = HEROX(0);
        inst.y = HEROY(0);
        inst.z = HEROZ(0);
        inst.dir = HERODIR(0);
        inst.wtog = state_game.herow[0].wtog;
      }
    } else {
      // A touch use earlier in the loop may have made a new speaker.
      const bool rules_run = i != state_play.text_box_display.speaker_npc && !npcs_suspended() && !inst.suspend_move;
      // An errand gets past the speaker, suspend and suspend_move tests. Those tests hold back new
      // steps only: a step already begun is still walked to its end below.
      if ((rules_run || inst.movement_override.mode != 0) && inst.xgo == 0 && inst.ygo == 0)
        PICK_NPC_ACTION(inst, *def);
    }
    // Taken after the vehicle's copy above, so only a change of position during PERFORM_NPC_MOVE
    // sets stillticks back to 0.
    const int32_t x = inst.x, y = inst.y;
    if (inst.xgo != 0 || inst.ygo != 0) PERFORM_NPC_MOVE(i, inst, *def);
    inst.stillticks = inst.x == x && inst.y == y ? inst.stillticks + 1 : 0;
    UPDATE_NPC_ZONES(i);
  }
}

void PICK_NPC_ACTION(NpcInstance& inst, const NpcDefinition& def) {
  if (inst.movement_override.mode != 0) {
    NPCMOVE_PATHFINDING_CHASE(inst, def);
    return;
  }
  // Walking in place is let through because it needs no speed: it only advances wtog.
  if (def.movetype != npcmoveWalkInPlace && def.speed == 0) return;
  switch (def.movetype) {
    case npcmoveWander: NPCMOVE_RANDOM_WANDER(inst); break;
    case npcmovePace:
    case npcmoveRightTurns:
    case npcmoveLeftTurns:
    case npcmoveRandomTurns: NPCMOVE_WALK_AHEAD(inst); break;
    case npcmoveChaseMeandering: NPCMOVE_MEANDERING_CHASE(inst, false); break;
    case npcmoveAvoidMeandering: NPCMOVE_MEANDERING_AVOID(inst); break;
    case npcmoveWalkInPlace: NPCMOVE_WALK_IN_PLACE(inst); break;
    case npcmoveChaseDirect: NPCMOVE_DIRECT_CHASE(inst, def); break;
    case npcmoveAvoidDirect: NPCMOVE_DIRECT_AVOID(inst, def); break;
    case npcmoveFollowWallsRight: NPCMOVE_FOLLOW_WALLS(inst, def, 1); break;
    case npcmoveFollowWallsLeft: NPCMOVE_FOLLOW_WALLS(inst, def, -1); break;
    case npcmoveFollowWallsRightStop: NPCMOVE_FOLLOW_WALLS_STOP_FOR_OTHERS(inst, def, 1); break;
    case npcmoveFollowWallsLeftStop: NPCMOVE_FOLLOW_WALLS_STOP_FOR_OTHERS(inst, def, -1); break;
    case npcmoveChasePathfinding: NPCMOVE_PATHFINDING_CHASE(inst, def); break;
    default: break;
  }
}

bool PERFORM_NPC_MOVE(int32_t npcnum, NpcInstance& inst, const NpcDefinition& def) {
  bool arrived = false;
  LOOPVAR(inst.wtog, 0, MAX_WTOG(), 1);
  bool hit = false;
  // Obstructions are tested where a tile begins, not on every tick, so a step under way isn't
  // stopped by something that moves into its path.
  if (MOVDIVIS(inst.xgo) || MOVDIVIS(inst.ygo)) {
    int32_t kind = 0;
    if (NPC_COLLISION_CHECK(inst, def, inst.xgo, inst.ygo, kind)) {
      inst.xgo = inst.ygo = 0;
      // A blocked instance is idle again and can retry on the next tick, with wtog advancing each
      // time. Against the leader most types react only when wtog is at its maximum, so a pacing
      // NPC may stand for up to a walk cycle before it turns. The two stopping wall followers
      // react at once.
      if (kind != kCollideLeader || inst.wtog == MAX_WTOG() || def.movetype == npcmoveFollowWallsRightStop ||
          def.movetype == npcmoveFollowWallsLeftStop) {
        NPCHITWALL(inst, def, kind);
        hit = true;
      }
    }
  }
  // After a block by the leader without a reaction, hit is still false, but the remainder is zero
  // and no pixels are walked.
  if (!hit) {
    if (def.speed != 0) {
      if (inst.xgo != 0 || inst.ygo != 0) {
        walk_axis(inst.x, inst.xgo, def.speed);
        walk_axis(inst.y, inst.ygo, def.speed);
        arrived = on_tile(inst);
      }
    } else {
      // At speed 0 a step could never finish, so it is dropped together with the errand that may
      // have asked for it.
      inst.xgo = inst.ygo = 0;
      CANCEL_NPC_MOVEMENT_OVERRIDE(inst);
    }
    if (CROPMOVEMENT(inst.x, inst.y, inst.xgo, inst.ygo)) NPCHITWALL(inst, def, kCollideWall);
  }
  // This is reached after a blocked step too, so a chaser stopped by the leader can still be used
  // by touch. The walking for this tick is over by then.
  if (def.activation == kActivationTouch && !TEXTBOX_SHOWING() &&
      WRAPTOUCH({inst.x, inst.y}, HEROPOS(0), kTileSize)) {
    USENPC(kUseByTouch, npcnum);
  }
  return arrived;
}

void NPCHITWALL(NpcInstance& inst, const NpcDefinition& def, int32_t collision) {
  if (inst.suspend_move || inst.movement_override.mode != 0) return;
  switch (def.movetype) {
    case npcmovePace: inst.dir = wrap_dir(inst.dir + 2); break;
    case npcmoveRightTurns: inst.dir = wrap_dir(inst.dir + 1); break;
    case npcmoveLeftTurns: inst.dir = wrap_dir(inst.dir - 1); break;
    // The draw can give the old direction again; the next step that way is then tested afresh.
    case npcmoveRandomTurns: inst.dir = RANDINT(4); break;
    case npcmoveFollowWallsRightStop:
    case npcmoveFollowWallsLeftStop:
      if (collision == kCollideNpc || collision == kCollideLeader) inst.waiting_for_others = true;
      break;
    default: break;
  }
}

void CANCEL_NPC_MOVEMENT_OVERRIDE(NpcInstance& inst) {
  NpcMovementOverride& o = inst.movement_override;
  o.mode = 0;
  o.dest = {-1, -1};
  o.dest_npc = 0;
  o.stop_when_npc_reached = false;
  o.stop_after_stillticks = 0;
  o.cooldown = 0;
}

void NPCMOVE_WALK_AHEAD(NpcInstance& inst) {
  // Only the axis of dir is written, so the other must be zero already, as it is when UPDATE_NPCS
  // picks an action; otherwise the step would be diagonal. Up and left are positive because
  // walk_axis subtracts the step from the position.
  switch (inst.dir) {
    case dirUp: inst.ygo = kTileSize; break;
    case dirDown: inst.ygo = -kTileSize; break;
    case dirLeft: inst.xgo = kTileSize; break;
    case dirRight: inst.xgo = -kTileSize; break;
    default: break;
  }
}

void NPCMOVE_CHANGE_DIR_AND_WALK_AHEAD(NpcInstance& inst, int32_t dir) {
  inst.dir = dir;
  NPCMOVE_WALK_AHEAD(inst);
}

void NPCMOVE_WALK_IN_PLACE(NpcInstance& inst) { LOOPVAR(inst.wtog, 0, MAX_WTOG(), 1); }

void NPCMOVE_RANDOM_WANDER(NpcInstance& inst) {
  // The roll is made on each idle tick: 25 percent gives a step after about four rolls on average,
  // 5 percent after about twenty, so an NPC next to the leader mostly stays put.
  const int32_t chance = WRAPTOUCH({inst.x, inst.y}, HEROPOS(0), kTileSize) ? 5 : 25;
  if (RANDINT(100) >= chance) return;
  NPCMOVE_CHANGE_DIR_AND_WALK_AHEAD(inst, RANDINT(4));
}

void NPCMOVE_MEANDERING_CHASE(NpcInstance& inst, bool avoid) {
  int32_t d = 0;
  const bool wraps = map_wraps();
  const XYPair leader = HEROPOS(0);
  // One axis: toward lower (less) or higher coordinates, the shorter way round.
  const auto decide = [&](int32_t them, int32_t me, int32_t tiles, int32_t less, int32_t more) {
    if (them == me) return RANDINT(4);
    int32_t dir = them < me ? less : more;
    if (wraps) {
      // This is half the map in pixels, 300 for 30 tiles. With the leader at 580 and the instance
      // at 20, right is chosen first, but 580 - 300 > 20 changes it to left: 40 pixels across the
      // edge instead of 560.
      const int64_t half = static_cast<int64_t>(tiles) * (kTileSize / 2);
      if (them - half > me) dir = less;
      if (them + half < me) dir = more;
    }
    return dir;
  };
  if (RANDINT(100) <= 49) d = decide(leader.y, inst.y, state_game.mapsize.y, dirUp, dirDown);
  else d = decide(leader.x, inst.x, state_game.mapsize.x, dirLeft, dirRight);
  // A random direction turned round is still random, so being level with the leader needs no case
  // of its own.
  if (avoid) d = wrap_dir(d + 2);
  NPCMOVE_CHANGE_DIR_AND_WALK_AHEAD(inst, d);
}

void NPCMOVE_MEANDERING_AVOID(NpcInstance& inst) { NPCMOVE_MEANDERING_CHASE(inst, true); }

void NPCMOVE_DIRECT_CHASE(NpcInstance& inst, const NpcDefinition& def) { direct_move(inst, def, false); }

void NPCMOVE_DIRECT_AVOID(NpcInstance& inst, const NpcDefinition& def) { direct_move(inst, def, true); }

void NPCMOVE_FOLLOW_WALLS(NpcInstance& inst, const NpcDefinition&, int32_t side) {
  follow_walls(inst, side, {&any_block_here, &any_block_at});
}

void NPCMOVE_FOLLOW_WALLS_STOP_FOR_OTHERS(NpcInstance& inst, const NpcDefinition&, int32_t side) {
  // follow_walls below leaves walkers out, so it can pick a step that an NPC or the leader blocks;
  // NPCHITWALL then sets this flag. The facing is kept while waiting, and the route resumes where
  // it stopped.
  if (inst.waiting_for_others) {
    if (!NPC_COLLISION_CHECK_NPCS_AND_HEROES(inst, inst.dir)) {
      NPCMOVE_WALK_AHEAD(inst);
      inst.waiting_for_others = false;
    }
    return;
  }
  follow_walls(inst, side, {&NPC_COLLISION_CHECK_WALLS_AND_ZONES, &NPC_COLLISION_CHECK_AT_WALLS_AND_ZONES});
}
