#include "game/loadgame.h"

#include "gamedata/gen.h"
#include "map/mapentry.h"
#include "map/vehicles.h"
#include "map/walkabouts.h"
#include "os/debug.h"
#include "save/savegame.h"
#include "script/triggers.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/partyupdates.h"
#include "state/vehiclestate.h"

namespace {

bool vehicle_exists(int32_t id) { return id >= 0 && id <= gamedata_game.gen[genHighestVehicle]; }

// A ride the save can't back (an NPC slot or vehicle out of range) is dropped:
// the instance table is indexed with it below. An old save keeps no vehicle
// id (-1): the NPC's definition names it, and it is checked once known.
bool saved_ride_in_range() {
  const VehicleState& ride = state_play.vstate;
  if (ride.npc >= 0 && ride.npc < kMaxNpcInstances && (vehicle_exists(ride.id) || ride.id == -1)) return true;
  DEBUG("Vehicle ride in save state (NPC ref " + std::to_string(ride.npc) + ", vehicle " + std::to_string(ride.id) +
        ") is out of range; the ride is reset");
  reset_vehiclestate();
  return false;
}

// A ride whose NPC is gone or hidden ends as the player would end it.
void check_saved_ride() {
  if (!state_play.vstate.active || !saved_ride_in_range()) return;
  NpcInstance& inst = state_play.npc[state_play.vstate.npc];
  const std::string ref = "Vehicle NPC ref " + std::to_string(state_play.vstate.npc - 1);
  const auto& pool = state_game.npool[inst.pool == 1 ? 1 : 0];
  if (inst.id == 0 || (inst.id > 0 && static_cast<size_t>(inst.id - 1) >= pool.size())) {
    DEBUG(ref + " in save state does not exist in game anymore");
    VEHICLE_GRACEFUL_DISMOUNT();
    return;
  }
  if (inst.id < 0) {
    DEBUG(ref + " in save state is now disabled by tags");
    VEHICLE_GRACEFUL_DISMOUNT();
    return;
  }
  state_play.vstate.id = pool[inst.id - 1].vehicle - 1;
  if (!vehicle_exists(state_play.vstate.id)) {
    DEBUG(ref + " in save state is not a vehicle (" + std::to_string(state_play.vstate.id) + "); the ride is reset");
    reset_vehiclestate();
    return;
  }
  CREATE_WALKABOUT_SHADOW(inst.slice);
}

}  // namespace

void DOLOADGAME(int32_t slot, const std::string& prefix) {
  LOADGAME(slot, prefix);
  INTERPOLATECAT(-1);
  GameRequests& want = GAMESTATE.want;
  if (gamedata_game.gen[genLoadGameScript] >= 1) {
    TRIGGER_SCRIPT(gamedata_game.gen[genLoadGameScript], 1 + static_cast<int32_t>(want.script_args.size()), true,
                   "loadgame", "", script_play.script_queue, 0);
    TRIGGER_SCRIPT_ARG(0, prefix == "quick" ? -1 : slot, "slot");
    for (size_t i = 0; i < want.script_args.size(); i++)
      TRIGGER_SCRIPT_ARG(static_cast<int32_t>(i + 1), want.script_args[i], "custom arg");
    want.script_args.clear();
  }
  GAMESTATE.map.same_map = -1;
  PREPARE_MAP(false, true);
  check_saved_ride();
  PARTY_CHANGE_UPDATES();
}
