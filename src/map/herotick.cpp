/*
 * Moves the party one tick, then sets off what the leader's arrival on a tile causes. A walker's
 * xgo and ygo hold the pixels still to go with the sign reversed: positive means left or up, and
 * they shrink to 0 as the position advances. UPDATE_HEROES first lets walls and NPCs cut these
 * values, then moves the ranks, and only then deals with zones, harm tiles, step-on NPCs, doors,
 * battles and the each-step script. The didgo and finished flags filled during the move decide
 * which arrival steps run.
 */
#include "map/herotick.h"

#include "gamedata/gen.h"
#include "gamedata/npcs.h"
#include "gamedata/scripttables.h"
#include "gamedata/walkabout.h"
#include "map/doors.h"
#include "map/encounters.h"
#include "map/harm.h"
#include "map/mapgeometry.h"
#include "map/npcobstruction.h"
#include "map/npcuse.h"
#include "map/wallmap.h"
#include "script/triggers.h"
#include "sprites/tilemapdraw.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/vehiclestate.h"
#include "util/strings.h"
#include "util/util.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace {

constexpr int32_t kSuspendObstructionBit = 2;  // gen(44)
constexpr int32_t kSuspendHeroWallsBit = 3;
constexpr int32_t kSuspendCaterpillarBit = 5;
constexpr int32_t kPrefPushableObstructionBug = 16;
constexpr int32_t kPrefWalkInPlace = 42;
constexpr int32_t kActivationTouch = 1;
constexpr int32_t kActivationStepOn = 2;

bool pushable(int32_t push, std::initializer_list<int32_t> kinds) {
  return std::find(kinds.begin(), kinds.end(), push) != kinds.end();
}

// A standing NPC with a pushability, pushed one tile by a hero facing dir,
// and stopped again when that step is blocked.
void push_npc(NpcInstance& inst, const NpcDefinition& def, int32_t dir) {
  // An NPC already under way is left alone, so a push can't replace a step it has begun.
  if (def.push <= 0 || inst.xgo != 0 || inst.ygo != 0) return;
  // Push kind 1 gives way in all four directions, 2 only vertically, 3 only horizontally, and 4,
  // 5, 6 and 7 only up, right, down and left.
  if (dir == dirUp && pushable(def.push, {1, 2, 4})) inst.ygo = kTileSize;
  else if (dir == dirDown && pushable(def.push, {1, 2, 6})) inst.ygo = -kTileSize;
  else if (dir == dirLeft && pushable(def.push, {1, 3, 7})) inst.xgo = kTileSize;
  else if (dir == dirRight && pushable(def.push, {1, 3, 5})) inst.xgo = -kTileSize;
  else return;
  // With this preference on, the push stands even where the collision check below would have
  // undone it.
  if (PREFBIT(kPrefPushableObstructionBug)) return;
  int32_t kind = 0;
  if (NPC_COLLISION_CHECK(inst, def, inst.xgo, inst.ygo, kind)) inst.xgo = inst.ygo = 0;
}

// Step 1 for one rank: walls cut the fresh step, obstructing NPCs cancel it
// (and may be pushed), touch NPCs reached by the leader are used.
void stop_blocked_step(int32_t rank, bool riding) {
  HeroWalker& w = state_game.herow[rank];
  if (!gen_suspend_bit(kSuspendHeroWallsBit)) WRAPPASS(HEROTX(rank), HEROTY(rank), w.xgo, w.ygo, riding, false);
  // This bit also turns off use by touch, since both happen in the loop below.
  if (gen_suspend_bit(kSuspendObstructionBit)) return;
  for (int32_t i = 0; i < kMaxNpcInstances; ++i) {
    NpcInstance& inst = state_play.npc[i];
    if (inst.id < 1) continue;
    const NpcDefinition* def = live_npc_definition(inst);
    if (!def || def->activation == kActivationStepOn) continue;
    // Compares the tiles both are heading for. Once an NPC has cancelled the step, the NPCs after
    // it are compared with the tile the hero stays on.
    if (!WRAPCOLLISION({inst.x, inst.y}, {inst.xgo, inst.ygo}, HEROPOS(rank), {w.xgo, w.ygo})) continue;
    if (!inst.not_obstruction) {
      w.xgo = w.ygo = 0;
      push_npc(inst, *def, HERODIR(rank));
    }
    // Tested apart from obstruction, so a touch NPC that doesn't obstruct is used too. WRAPTOUCH
    // measures present positions, before this tick's move.
    if (def->activation == kActivationTouch && rank == 0 && WRAPTOUCH({inst.x, inst.y}, HEROPOS(0), kTileSize)) {
      USENPC(kUseByTouch, i);
    }
  }
}

// Step 7a: step-on NPCs exactly under the leader.
void use_step_on_npcs() {
  const XYPair leader = HEROPOS(0);
  for (int32_t i = 0; i < kMaxNpcInstances; ++i) {
    const NpcInstance& inst = state_play.npc[i];
    // Pixel for pixel, so an NPC halfway between two tiles isn't stepped on.
    if (inst.id < 1 || inst.x != leader.x || inst.y != leader.y) continue;
    const NpcDefinition* def = live_npc_definition(inst);
    if (!def || def->activation != kActivationStepOn) continue;
    const VehicleState& ride = state_play.vstate;
    // The ridden vehicle may share the leader's position and must not be used again by each step;
    // other NPCs count only if the vehicle's definition allows it.
    if (ride.active && (i == ride.npc || !ride.definition.step_on_npcs)) continue;
    USENPC(kUseByTouch, i);
  }
}

void trigger_each_step_script() {
  const int32_t script = TRIGGER_OR_DEFAULT(gmap_word(14), gamedata_game.gen[216]);
  if (script == 0) return;
  TRIGGER_SCRIPT(script, 3, true, "eachstep", "map " + std::to_string(GAMESTATE.map.current_map),
                 script_play.script_queue, 0);
  TRIGGER_SCRIPT_ARG(0, HEROTX(0), "tile x");
  TRIGGER_SCRIPT_ARG(1, HEROTY(0), "tile y");
  TRIGGER_SCRIPT_ARG(2, HERODIR(0), "direction");
}

}  // namespace

void UPDATE_HEROES(bool force_arrival) {
  // Both flags are read before any NPC is used, so a use in step 1 that changes them doesn't
  // switch rules halfway through the tick.
  const bool riding = state_play.vstate.active != 0;
  const bool caterpillar_suspended = gen_suspend_bit(kSuspendCaterpillarBit);

  // 1. Walls and obstruction stop fresh steps.
  for (int32_t rank = 0; rank < kCaterpillarRanks; ++rank) {
    HeroWalker& w = state_game.herow[rank];
    // A speed of 0 freezes the walker; so does a negative one, which would
    // otherwise walk its step backwards for ever.
    if (w.speed <= 0) w.xgo = w.ygo = 0;
    if (!WANT_TO_CHECK_FOR_WALLS(rank) || VEHICLE_IS_ANIMATING()) continue;
    stop_blocked_step(rank, riding);
  }

  // 2. The trail moves before anyone does.
  if (!caterpillar_suspended && (state_game.herow[0].xgo != 0 || state_game.herow[0].ygo != 0))
    UPDATECATERPILLARHISTORY();

  // 3. Every rank walks by its speed.
  std::array<bool, kCaterpillarRanks> didgo{}, finished{};
  for (int32_t rank = 0; rank < kCaterpillarRanks; ++rank) {
    HeroWalker& w = state_game.herow[rank];
    const XYPair before = HEROPOS(rank);
    XYPair pos = before;
    didgo[rank] = w.xgo != 0 || w.ygo != 0;
    // Capped by what is left, so a step ends exactly on its target: speed 4 with xgo 10 moves 4,
    // 4, then 2.
    const int32_t xmove = std::min(w.speed, std::abs(w.xgo));
    const int32_t ymove = std::min(w.speed, std::abs(w.ygo));
    if (w.xgo > 0) {
      w.xgo -= xmove;
      pos.x -= xmove;
    } else if (w.xgo < 0) {
      w.xgo += xmove;
      pos.x += xmove;
    }
    if (w.ygo > 0) {
      w.ygo -= ymove;
      pos.y -= ymove;
    } else if (w.ygo < 0) {
      w.ygo += ymove;
      pos.y += ymove;
    }
    // Must follow the move: it wraps the new position or, at the edge of a map that doesn't wrap,
    // clamps it and drops the rest of the step on that axis.
    CROPMOVEMENT(pos.x, pos.y, w.xgo, w.ygo);
    SET_HEROPOS(rank, pos);
    // Also true for a walker that stands still with nothing to go, which is why arrivals test
    // didgo as well.
    finished[rank] = w.xgo % kTileSize == 0 && w.ygo % kTileSize == 0;
    // Followers take the leader's flags while the caterpillar is active. Rank 0 comes first in the
    // loop, so its flags are already set.
    if (!caterpillar_suspended) {
      didgo[rank] = didgo[0];
      finished[rank] = finished[0];
    }
    // Counts by real position: a hero pressed against the map edge had a step, yet its still count
    // goes on rising.
    int32_t& still = GAMESTATE.stillticks[rank];
    still = pos.x == before.x && pos.y == before.y ? still + 1 : 0;
  }

  // 4. Walk animation.
  const bool walk_in_place = PREFBIT(kPrefWalkInPlace);
  for (int32_t rank = 0; rank < kCaterpillarRanks; ++rank) {
    if (didgo[rank] || walk_in_place) LOOPVAR(state_game.herow[rank].wtog, 0, MAX_WTOG(), 1);
  }

  // 5. Zones, moving or not; 6. harm tiles for every hero that arrived.
  const int32_t size = std::clamp(CATERPILLAR_SIZE(), 0, kCaterpillarRanks);
  for (int32_t rank = 0; rank < size; ++rank) UPDATE_HERO_ZONES(rank);
  for (int32_t rank = 0; rank < size; ++rank) {
    if (didgo[rank] && finished[rank]) HARM_TILE_ARRIVAL(rank);
  }

  // 7. The leader's arrival.
  if (!finished[0] || !(didgo[0] || force_arrival)) return;
  if (!gen_suspend_bit(kSuspendObstructionBit)) use_step_on_npcs();
  // A forced arrival skips only the doors; the encounter step and the script below still run.
  if (didgo[0]) CHECKDOORS();
  RANDOM_ENCOUNTER_STEP();
  trigger_each_step_script();
}

void HEROMOVE_WALK_AHEAD(int32_t rank) {
  if (rank < 0 || rank >= kCaterpillarRanks) return;
  HeroWalker& w = state_game.herow[rank];
  switch (HERODIR(rank)) {
    case dirUp: w.ygo = kTileSize; break;
    case dirDown: w.ygo = -kTileSize; break;
    case dirLeft: w.xgo = kTileSize; break;
    case dirRight: w.xgo = -kTileSize; break;
    default: break;
  }
}
