// The vehicle ride state `vstate` and the tile rules that vehicles test on
// the wall map. The ride itself (mounting, the per-tick state machine,
// dismounting) is map mode's; walking, walls, harm tiles and saves read the
// record here. The record is a field of state_game (state/staterecords.h).
#pragma once

#include "gamedata/vehicle.h"

#include <cstdint>

// Booleans are -1 true, 0 false.
struct VehicleState {
  int32_t active = 0;  // the party is riding (set when mounting starts)
  int32_t id = -1;     // vehicle definition; -1 none
  VehicleDefinition definition;
  int32_t npc = 0;        // NPC instance slot of the vehicle
  int32_t old_speed = 0;  // the leader's speed before mounting
  int32_t mounting = 0;
  int32_t rising = 0;
  int32_t falling = 0;
  int32_t init_dismount = 0;
  int32_t trigger_cleanup = 0;
  int32_t ahead = 0;
  bool operator==(const VehicleState&) const = default;
};

// Rule 1 bit A (16) set, 2 bit B (32) set, 3 both, 4 either, 5 A clear, 6 B
// clear, 7 neither, 8 always; other rules give defaultval.
bool VEHPASS(int32_t rule, int32_t tile_bits, bool defaultval);
// Any of mounting, rising, falling, init_dismount, ahead, trigger_cleanup.
bool VEHICLE_IS_ANIMATING();

// vstate as constructed: no ride.
void reset_vehiclestate();

#include "state/staterecords.h"  // vstate: needs the types above
