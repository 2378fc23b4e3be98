/*
 * Walks heroes toward a tile or an NPC, as asked by a script or by the mouse. The PATH_HERO and
 * USER_TRIGGER functions just record a goal in the rank's HeroPathing; UPDATE_HERO_PATHFINDING
 * then checks whether the goal still stands, searches a path afresh and sets off along its first
 * step. Since the search is repeated, a moving NPC or a new obstacle is taken into account on the
 * way. Every ending goes through CANCEL_HERO_PATHFINDING, which also removes the marker of a mouse
 * goal.
 */
#include "map/heropathing.h"

#include "gamedata/general.h"
#include "gamedata/uilook.h"
#include "input/input.h"
#include "map/astar.h"
#include "map/harm.h"
#include "map/herotick.h"
#include "map/mapgeometry.h"
#include "map/menustack.h"
#include "map/npcuse.h"
#include "map/vehicles.h"
#include "map/walkabouts.h"
#include "os/debug.h"
#include "slices/sliceellipse.h"
#include "slices/slicelookup.h"
#include "slices/slices.h"
#include "sprites/tilemapdraw.h"
#include "state/camera.h"
#include "state/controls.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/vehiclestate.h"

#include <cstdlib>
#include <string>

namespace {

// The mode alone tells whether a rank is pathing; dest and dest_npc keep old values after a cancel
// and mean nothing in kModeNone.
constexpr int32_t kModeNone = 0, kModeNpc = 1, kModeTile = 2;
constexpr int32_t kActivationStepOn = 2;
constexpr int32_t kMouseStillTicks = 10;

bool valid_rank(int32_t rank) { return rank >= 0 && rank < kCaterpillarRanks; }

HeroPathing& pathing(int32_t rank) { return GAMESTATE.hero_pathing[static_cast<size_t>(rank)]; }

int32_t current_map() { return GAMESTATE.map.current_map; }

void start_pathing(int32_t rank, int32_t stop_after_stillticks) {
  HeroPathing& p = pathing(rank);
  p.stop_after_stillticks = stop_after_stillticks;
  // Ticks the hero stood still before this request would otherwise count against the new limit and
  // could cancel the pathing at once. A limit of 0 means no limit, so the count is left alone.
  if (stop_after_stillticks != 0) GAMESTATE.stillticks[static_cast<size_t>(rank)] = 0;
  p.by_user = 0;
  p.on_map = current_map();
}

void cancel(int32_t rank) { CANCEL_HERO_PATHFINDING(rank, false); }

// A pixel's tile, also left of or above the map.
int32_t floor_div20(int32_t v) { return v >= 0 ? v / kTileSize : -((-v + (kTileSize - 1)) / kTileSize); }

// The tile pathing heads for in mode 1 (the NPC's) or 2.
XYPair goal_tile(const HeroPathing& p) {
  if (p.mode == kModeNpc && p.dest_npc >= 0 && p.dest_npc < kMaxNpcInstances) {
    const NpcInstance& inst = state_play.npc[p.dest_npc];
    return XYPair{inst.x / kTileSize, inst.y / kTileSize};
  }
  return p.dest;
}

// A riding leader whose vehicle leaves ahead gets off once stuck, facing the goal.
void dismount_when_stuck(const HeroPathing& p) {
  if (!state_play.vstate.active || !state_play.vstate.definition.dismount_ahead) return;
  // More than 4 still ticks are needed, so a short halt doesn't make the leader get off.
  if (GAMESTATE.stillticks[0] <= 4 || VEHICLE_IS_ANIMATING()) return;
  // The vehicle is left ahead, so the leader has to face the goal before the dismount starts.
  HERODIR(0) = XYPAIR_DIRECTION_TO(HEROTPOS(0), goal_tile(p), HERODIR(0));
  VEHICLE_GRACEFUL_DISMOUNT();
}

}  // namespace

XYPair mouse_map_pixel() {
  const MouseState& mouse = READMOUSE();
  XYPair pos{state_play.camera.x + mouse.x, state_play.camera.y + mouse.y};
  if (map_wraps()) WRAPXY(pos, kTileSize);
  return pos;
}

void PATH_HERO_TO_NPC(int32_t rank, int32_t npcnum, bool stop_when_npc_reached, int32_t stop_after_stillticks) {
  if (!valid_rank(rank)) return;
  HeroPathing& p = pathing(rank);
  p.mode = kModeNpc;
  p.dest_npc = npcnum;
  p.stop_when_npc_reached = stop_when_npc_reached ? -1 : 0;
  start_pathing(rank, stop_after_stillticks);
}

void PATH_HERO_TO_TILE(int32_t rank, XYPair tile, int32_t stop_after_stillticks) {
  if (!valid_rank(rank)) return;
  HeroPathing& p = pathing(rank);
  p.mode = kModeTile;
  p.dest = tile;
  start_pathing(rank, stop_after_stillticks);
}

void USER_TRIGGER_HERO_PATHFINDING() {
  HeroPathing& p = pathing(0);
  XYPair pos = mouse_map_pixel();
  // NPCs are tested with the pixel as it is; the vertical offset comes off below, for the tile
  // alone.
  const int32_t hit = NPC_AT_PIXEL(pos);
  if (hit >= 0) {
    p.mode = kModeNpc;
    p.dest_npc = hit;
    p.stop_when_npc_reached = -1;
  } else {
    pos.y -= gmap_word(11);
    XYPair tile{pos.x / kTileSize, pos.y / kTileSize};
    if (!map_wraps()) {
      // Off the map: its nearest tile.
      tile = {floor_div20(pos.x), floor_div20(pos.y)};
      // A click above or left of the map gives a negative tile, which this brings to the edge;
      // plain division would round toward zero instead.
      CROPPOSITION(tile.x, tile.y, 1);
    }
    const XYPair leader = HEROTPOS(0);
    // Clicking a neighbouring tile turns the leader at once, so it faces the tile even if the step
    // there is blocked.
    if (std::abs(tile.x - leader.x) + std::abs(tile.y - leader.y) == 1) {
      HERODIR(0) = XYPAIR_DIRECTION_TO(leader, tile, HERODIR(0));
    }
    p.mode = kModeTile;
    p.dest = tile;
  }
  p.stop_after_stillticks = kMouseStillTicks;
  // As in start_pathing, the count starts again, so a click on a leader that has long stood still
  // isn't cancelled straight away.
  GAMESTATE.stillticks[0] = 0;
  p.by_user = -1;
  p.on_map = current_map();
}

void UPDATE_HERO_PATHFINDING(int32_t rank) {
  if (!valid_rank(rank)) return;
  HeroPathing& p = pathing(rank);
  if (p.mode == kModeNone) return CLEAR_HERO_PATHFINDING_DISPLAY(rank);
  // Suspending the player ends pathing begun with the mouse; pathing begun by a script goes on.
  if (p.by_user && PLAYER_IS_SUSPENDED()) return CANCEL_HERO_PATHFINDING(rank, true);
  if (rank == 0) dismount_when_stuck(p);
  const int32_t stillticks = GAMESTATE.stillticks[static_cast<size_t>(rank)];
  if (p.stop_after_stillticks > 0 && stillticks >= p.stop_after_stillticks) return cancel(rank);
  // Ranks behind the leader can path just while the caterpillar is suspended; otherwise their goal
  // is dropped.
  if (rank > 0 && !CATERPILLAR_IS_SUSPENDED()) return cancel(rank);
  if (p.on_map != current_map()) {
    DEBUG("Cancelled pathing for rank " + std::to_string(rank) + " because of changing from map " +
          std::to_string(p.on_map) + " to map " + std::to_string(current_map()));
    return cancel(rank);
  }

  const XYPair start = HEROTPOS(rank);
  XYPair goal = p.dest;
  if (p.mode == kModeTile) {
    if (start == goal) return cancel(rank);
  } else {
    if (p.dest_npc < 0 || p.dest_npc >= kMaxNpcInstances || state_play.npc[p.dest_npc].id <= 0) return cancel(rank);
    const NpcInstance& target = state_play.npc[p.dest_npc];
    goal = XYPair{target.x / kTileSize, target.y / kTileSize};
    // The leader uses the NPC from the next tile, as with the use key. This comes before the
    // arrival test below, which would cancel first and leave the NPC unused.
    if (rank == 0 && p.by_user && std::abs(start.x - goal.x) + std::abs(start.y - goal.y) == 1) {
      HERODIR(0) = XYPAIR_DIRECTION_TO(start, goal, HERODIR(0));
      USENPC(kUseByKey, FIND_USEABLE_NPC());
      // target refers to the live slot, so this sees what using the NPC did to its id.
      if (target.id < 0) return cancel(rank);
    }
    const NpcDefinition* def = live_npc_definition(target);
    int32_t squared = 0;
    // A step-on NPC is no reason to stop one tile short: the hero has to enter its tile. For
    // others, a distance of 1 or 0 counts as reached, also across a wrapping edge.
    if (p.stop_when_npc_reached && !(def && def->activation == kActivationStepOn) &&
        XYPAIR_WRAPPED_DISTANCE(start, goal, squared) <= 1) {
      return cancel(rank);
    }
  }

  AStarPathfinder finder(start, goal, kPathingMaxSearch);
  // No walker NPC is given and the hero flag is set, so step-on NPCs are left out of the
  // obstacles.
  finder.CALCULATE(nullptr, false, true, true);
  const int32_t limit = p.by_user ? GET_GEN_INT("/mouse/move_hero/max_path_length", 0) : 0;
  // The path includes the starting tile: 4 tiles are 3 steps, and a path of the start alone gives
  // 0.
  const int32_t steps = static_cast<int32_t>(finder.path.size()) - 1;
  // A path with no step, or one over the user's limit, moves nobody but keeps the goal, so a later
  // update may still find a way. The still-ticks limit, if set, is what ends the waiting.
  if (steps > 0 && (limit == 0 || steps <= limit)) {
    HERODIR(rank) = XYPAIR_DIRECTION_TO(finder.path[0], finder.path[1], HERODIR(rank));
    HEROMOVE_WALK_AHEAD(rank);
    UPDATE_HERO_PATHFINDING_DISPLAY(goal, rank);
  }
}

void UPDATE_HERO_PATHFINDING_DISPLAY(XYPair goal, int32_t rank) {
  if (rank != 0) return;
  HeroPathing& p = pathing(0);
  if (!p.by_user || !GET_GEN_BOOL("/mouse/move_hero/display_dest", false)) return;
  // The marker is made once and afterwards just moved, so it follows a walking NPC.
  if (!p.dest_marker) {
    Slice* parent = state_game.SliceTable.MapOverlay;
    if (!parent) return DEBUG("UPDATE_HERO_PATHFINDING_DISPLAY: no map overlay layer");
    Slice* marker = NEWELLIPSESLICE(parent);
    marker->Lookup = SL_PATHFIND_DEST_DISPLAY;
    marker->Width = 25;
    marker->Height = 25;
    marker->AnchorHoriz = 1;
    marker->AnchorVert = 1;
    CHANGEELLIPSESLICE(marker, gamedata_run.uilook[uiHighlightA]);
    p.dest_marker = marker;
  }
  // On an NPC with a walkabout, its centre (it may be mid-step); else the
  // goal tile's. Either is framed as the walkabouts are, so on a wrapping
  // map the marker sits on the copy nearest the screen.
  const NpcInstance* target =
      p.mode == kModeNpc && p.dest_npc >= 0 && p.dest_npc < kMaxNpcInstances ? &state_play.npc[p.dest_npc] : nullptr;
  const int32_t half = kTileSize / 2;
  const XYPair centre = target && target->slice ? XYPair{target->x + half, target->y + half}
                                                : XYPair{goal.x * kTileSize + half, goal.y * kTileSize + half};
  XYPair screen{0, 0};
  FRAMEWALKABOUT(centre, screen, XYPair{state_game.mapsize.x * kTileSize, state_game.mapsize.y * kTileSize},
                 gmap_word(5), -1);
  // FRAMEWALKABOUT's result is relative to the screen; adding the camera makes it a map position,
  // and gmap(11) puts back the offset that was taken off the click.
  p.dest_marker->X = screen.x + state_play.camera.x;
  p.dest_marker->Y = screen.y + state_play.camera.y + gmap_word(11);
}

void UPDATE_HERO_PATHFINDING_MENU_QUEUE() {
  if (!HERO_IS_PATHFINDING(0)) return;
  if (!USER_TRIGGERED_MAIN_MENU()) return;
  if (!GET_GEN_BOOL("/mouse/move_hero/cancel_on_menu", true)) return;
  // The cancel below leaves queued_menu alone, so the request outlives the pathing it ends.
  pathing(0).queued_menu = -1;
  CANCEL_HERO_PATHFINDING(0, true);
}

void CANCEL_HERO_PATHFINDING(int32_t rank, bool mouse_only) {
  if (!valid_rank(rank)) return;
  HeroPathing& p = pathing(rank);
  // With mouse_only set, pathing begun by a script is left running.
  if (mouse_only && !p.by_user) return;
  p.mode = kModeNone;
  p.by_user = 0;
  p.on_map = -1;
  p.stop_when_npc_reached = 0;
  p.stop_after_stillticks = 0;
  CLEAR_HERO_PATHFINDING_DISPLAY(rank);
}

void CLEAR_HERO_PATHFINDING_DISPLAY(int32_t rank) {
  if (!valid_rank(rank)) return;
  HeroPathing& p = pathing(rank);
  if (p.dest_marker) DELETESLICE(p.dest_marker);
}

bool HERO_IS_PATHFINDING(int32_t rank) {
  if (!valid_rank(rank)) return false;
  // A follower's stored goal doesn't count while the caterpillar is active, though its mode may
  // still be set until the next update cancels it.
  if (rank > 0 && !CATERPILLAR_IS_SUSPENDED()) return false;
  return pathing(rank).mode != kModeNone;
}

void CHECK_PATHFINDING_FOR_MAP_CHANGE() {
  for (int32_t rank = 0; rank < kCaterpillarRanks; ++rank) {
    // Followers skipped by HERO_IS_PATHFINDING keep their old goal here; UPDATE_HERO_PATHFINDING
    // has its own map test for them.
    if (HERO_IS_PATHFINDING(rank) && pathing(rank).on_map != current_map()) cancel(rank);
  }
}
