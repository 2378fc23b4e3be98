#include "map/vehicles.h"

#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "input/input.h"
#include "input/keys.h"
#include "map/harm.h"
#include "map/heropathing.h"
#include "map/mapgeometry.h"
#include "map/menustack.h"
#include "map/textbox.h"
#include "map/walkabouts.h"
#include "os/workingdir.h"
#include "script/triggers.h"
#include "sprites/tilemapdraw.h"
#include "state/camera.h"
#include "state/controls.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/party.h"
#include "state/tags.h"
#include "state/vehiclestate.h"
#include "ui/menusounds.h"
#include "util/util.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr int32_t kButtonMainMenu = -1;
constexpr int32_t kButtonDismount = 0;

int32_t sign(int32_t v) { return (v > 0) - (v < 0); }

int32_t riding_speed(int32_t speed) { return speed == 3 ? 10 : speed; }

NpcInstance* vehicle_npc() {
  if (state_play.vstate.npc < 0 || state_play.vstate.npc >= kMaxNpcInstances) return nullptr;
  return &state_play.npc[state_play.vstate.npc];
}

void load_definition() { LOADVEHICLE(lumpprefix + ".veh", state_play.vstate.definition, state_play.vstate.id); }

int32_t wall_bits(XYPair tile) { return READBLOCK(state_game.wallmap, tile.x, tile.y, 0); }

// n > 0 shows text box n, n < 0 runs script -n.
void run_vehicle_action(int32_t action, const char* kind) {
  if (action < 0) {
    TRIGGER_SCRIPT(-action, 0, true, kind, "", script_play.script_queue, 0);
  } else if (action > 0) {
    LOADSAY(action);
  }
}

// An ordinary one-tile step of the leader in its facing.
void leader_step_ahead() {
  switch (HERODIR(0)) {
    case dirUp: state_game.herow[0].ygo = kTileSize; break;
    case dirRight: state_game.herow[0].xgo = -kTileSize; break;
    case dirDown: state_game.herow[0].ygo = -kTileSize; break;
    case dirLeft: state_game.herow[0].xgo = kTileSize; break;
    default: break;
  }
}

// The riding tag shows and hides NPCs and menu items as any tag change does.
void set_riding_tag(bool on) {
  const int32_t tag = state_play.vstate.definition.riding_tag;
  SETTAG(tag, on ? -1 : 0);
  if (tag < -1 || tag > 1) TAG_UPDATES(true);
}

bool steps_off_ahead() {
  const VehicleDefinition& d = state_play.vstate.definition;
  return d.dismount_ahead && !d.dismount_glides;
}

// What both ways of ending a ride share, after the dismount action.
void finish_ride() {
  set_riding_tag(false);
  CHANGE_HERO_SPEED(0, state_play.vstate.old_speed);
}

void after_ride() {
  RESET_VEHICLE();
  RESETCATERPILLAR();
  GAMESTATE.random_battle_countdown = RANGE(100, 60);
}

void arrive_on_vehicle() {
  run_vehicle_action(state_play.vstate.definition.on_mount, "vehicle on-mount");
  CHANGE_HERO_SPEED(0, riding_speed(state_play.vstate.definition.speed));
  for (int32_t rank = 0; rank < kCaterpillarRanks; ++rank) {
    state_game.herow[rank].xgo = 0;
    state_game.herow[rank].ygo = 0;
  }
}

// One height step toward elevation: fast far from it, slow near it.
int32_t height_step(int32_t z) { return std::clamp((state_play.vstate.definition.elevation - z + 1) / 2, 1, 4); }

void rise_tick() {
  bool done = true;
  for (int32_t rank = 0; rank < kCaterpillarRanks; ++rank) {
    int32_t& z = HEROZ(rank);
    if (z < state_play.vstate.definition.elevation) {
      z += height_step(z);
      done = false;
    }
  }
  if (done) state_play.vstate.rising = 0;
}

void fall_tick() {
  bool done = true;
  for (int32_t rank = 0; rank < kCaterpillarRanks; ++rank) {
    int32_t& z = HEROZ(rank);
    if (z > 0) {
      z -= height_step(z);
      done = false;
    }
  }
  if (!done) return;
  for (int32_t rank = 0; rank < kCaterpillarRanks; ++rank) HEROZ(rank) = 0;
  state_play.vstate.falling = 0;
  state_play.vstate.init_dismount = -1;
}

void landing_test() {
  state_play.vstate.init_dismount = 0;
  const VehicleDefinition& def = state_play.vstate.definition;
  XYPair tile = HEROTPOS(0);
  if (def.dismount_ahead && def.dismount_glides) {
    AHEADXY(tile, HERODIR(0), 1);
    CROPPOSITION(tile.x, tile.y, 1);
  }
  if (VEHPASS(def.dismount_to, wall_bits(tile), true)) {
    RESETCATERPILLAR();
    if (def.dismount_ahead) {
      state_play.vstate.ahead = -1;
      map_game.dismount_target = XYPair{tile.x * kTileSize, tile.y * kTileSize};
    } else {
      state_play.vstate.trigger_cleanup = -1;
    }
  } else if (def.elevation > 0) {
    state_play.vstate.rising = -1;
  }
}

void cleanup_ride() {
  run_vehicle_action(state_play.vstate.definition.on_dismount, "vehicle dismount");
  if (steps_off_ahead()) leader_step_ahead();
  finish_ride();
  if (NpcInstance* inst = vehicle_npc()) {
    inst->xgo = 0;
    inst->ygo = 0;
    inst->z = 0;
    if (inst->slice) DELETE_WALKABOUT_SHADOW(inst->slice);
  }
  after_ride();
}

void press_button(int32_t button, int32_t setting) {
  if (setting == kButtonMainMenu) {
    if (gmap_word(379) > 0) return;
    ADD_MENU(0, false);
    MENUSOUND(gamedata_game.gen[genAcceptSound]);
  } else if (setting == kButtonDismount) {
    VEHICLE_GRACEFUL_DISMOUNT();
  } else if (setting > 0) {
    TRIGGER_SCRIPT(setting, 0, true, "vehicle button " + std::to_string(button), "", script_play.script_queue, 0);
  }
  // -2 (and anything below): the button does nothing.
}

void buttons_tick() {
  if (state_play.vstate.active != -1 || NORMAL_CONTROLS_DISABLED()) return;
  if (state_game.herow[0].xgo != 0 || state_game.herow[0].ygo != 0) return;
  const int32_t use_button = state_play.vstate.definition.use_button;
  const int32_t menu_button = state_play.vstate.definition.menu_button;
  if (USER_TRIGGERED_VEHICLE_USE_ACTION()) press_button(0, use_button);
  // The use action may have ended the ride.
  if (state_play.vstate.active != -1) return;
  if (USER_TRIGGERED_MAIN_MENU()) press_button(1, menu_button);
}

// Close enough to the target on an axis: snap to it and stop the step.
void snap_axis(int32_t& pos, int32_t target, int32_t step, HeroWalker& walker) {
  if (std::abs(pos - target) >= step) return;
  pos = target;
  walker.xgo = 0;
  walker.ygo = 0;
}

// A fresh step toward the target, the short way round a wrapping map.
// Only a fresh step is turned: turning one under way would undo it every
// other tick.
void start_axis_step(int32_t pos, int32_t& go, int32_t target, int32_t map_len) {
  if (pos == target || go != 0) return;
  go = kTileSize * sign(pos - target);
  if (map_wraps() && std::abs(pos - target) > map_len * kTileSize / 2) go = -go;
}

}  // namespace

void RESET_VEHICLE() { reset_vehiclestate(); }

bool VEHICLE_RIDDEN() { return state_play.vstate.active != 0; }

void TRY_MOUNT_VEHICLE(int32_t vehicle, int32_t npcslot, bool forced) {
  RESET_VEHICLE();
  state_play.vstate.id = vehicle;
  load_definition();
  if (!forced && !VEHPASS(state_play.vstate.definition.mount_from, wall_bits(HEROTPOS(0)), true)) return;
  state_play.vstate.active = -1;
  state_play.vstate.npc = npcslot;
  state_play.vstate.old_speed = state_game.herow[0].speed;
  CHANGE_HERO_SPEED(0, 10);
  state_play.vstate.mounting = -1;
  set_riding_tag(true);
  if (NpcInstance* inst = vehicle_npc(); inst && inst->slice) CREATE_WALKABOUT_SHADOW(inst->slice);
}

void FORCEMOUNTVEHICLE(int32_t npcslot) {
  if (npcslot < 0 || npcslot >= kMaxNpcInstances) return;
  const NpcInstance& inst = state_play.npc[npcslot];
  if (inst.id <= 0) return;
  const NpcDefinition* def = live_npc_definition(inst);
  if (!def || def->vehicle - 1 < 0) return;
  const int32_t vehicle = def->vehicle - 1;
  FORCEDISMOUNT();
  TRY_MOUNT_VEHICLE(vehicle, npcslot, true);
}

bool VEHSCRAMBLE(XYPair target) {
  bool all_there = true;
  const int32_t size = std::clamp(ACTIVE_PARTY_SIZE(), 0, kCaterpillarRanks);
  for (int32_t rank = 0; rank < size; ++rank) {
    HeroWalker& walker = state_game.herow[rank];
    const int32_t step = std::max(walker.speed, 4);
    int32_t x = HEROX(rank), y = HEROY(rank);
    snap_axis(x, target.x, step, walker);
    snap_axis(y, target.y, step, walker);
    start_axis_step(x, walker.xgo, target.x, state_game.mapsize.x);
    start_axis_step(y, walker.ygo, target.y, state_game.mapsize.y);
    HEROX(rank) = x;
    HEROY(rank) = y;
    if (x != target.x || y != target.y) all_there = false;
  }
  return all_there;
}

void UPDATE_VEHICLE_STATE() {
  if (state_play.vstate.mounting) {
    const NpcInstance* inst = vehicle_npc();
    if (inst && inst->xgo == 0 && inst->ygo == 0 && VEHSCRAMBLE(XYPair{inst->x, inst->y})) {
      arrive_on_vehicle();
      state_play.vstate.mounting = 0;
      if (state_play.vstate.definition.elevation > 0) state_play.vstate.rising = -1;
    }
  }
  if (state_play.vstate.rising) rise_tick();
  if (state_play.vstate.falling) fall_tick();
  if (state_play.vstate.init_dismount) landing_test();
  if (state_play.vstate.trigger_cleanup) cleanup_ride();
  if (state_play.vstate.ahead && VEHSCRAMBLE(map_game.dismount_target)) {
    state_play.vstate.ahead = 0;
    state_play.vstate.trigger_cleanup = -1;
  }
  buttons_tick();
  if (state_play.vstate.active) {
    if (NpcInstance* inst = vehicle_npc()) inst->z = HEROZ(0);
  }
}

void VEHICLE_GRACEFUL_DISMOUNT() {
  // Without a ride the phases would act on whatever vehicle 0 holds.
  if (!state_play.vstate.active) return;
  state_game.herow[0].xgo = 0;
  state_game.herow[0].ygo = 0;
  if (state_play.vstate.definition.elevation > 0) {
    state_play.vstate.falling = -1;
  } else {
    state_play.vstate.init_dismount = -1;
  }
}

void FORCEDISMOUNT() {
  if (!state_play.vstate.active) return;
  if (steps_off_ahead()) leader_step_ahead();
  run_vehicle_action(state_play.vstate.definition.on_dismount, "vehicle dismount");
  finish_ride();
  after_ride();
}

void RELOAD_VEHICLE() {
  if (!state_play.vstate.active) return;
  SETTAG(state_play.vstate.definition.riding_tag, 0);
  load_definition();
  SETTAG(state_play.vstate.definition.riding_tag, -1);
  TAG_UPDATES(true);
  const VehicleState& ride = state_play.vstate;
  if (!ride.mounting && !ride.ahead) CHANGE_HERO_SPEED(0, riding_speed(ride.definition.speed));
  if (!VEHICLE_IS_ANIMATING()) {
    for (int32_t rank = 0; rank < kCaterpillarRanks; ++rank) HEROZ(rank) = state_play.vstate.definition.elevation;
  }
}

bool USER_TRIGGERED_VEHICLE_USE_ACTION() {
  if (KEYVAL(CC_USE) > 1) return true;
  if (!GET_GEN_BOOL("/mouse/move_hero", false)) return false;
  if (!(READMOUSE().release & 1)) return false;
  return HERO_AT_PIXEL(mouse_map_pixel()) == 0;
}
