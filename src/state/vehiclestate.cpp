/*
 * Tests wall-map tile bits against a vehicle's pass rule, and reports on or resets the one ride
 * record.
 */
#include "state/vehiclestate.h"

bool VEHPASS(int32_t rule, int32_t tile_bits, bool defaultval) {
  const bool a = (tile_bits & 16) != 0;
  const bool b = (tile_bits & 32) != 0;
  // Tile bits of 16 alone, for example, pass rules 1, 4, 6 and 8.
  switch (rule) {
    case 1: return a;
    case 2: return b;
    case 3: return a && b;
    case 4: return a || b;
    case 5: return !a;
    case 6: return !b;
    case 7: return !a && !b;
    case 8: return true;
    default: return defaultval;
  }
}

bool VEHICLE_IS_ANIMATING() {
  const VehicleState& v = state_play.vstate;
  return v.mounting || v.rising || v.falling || v.init_dismount || v.ahead || v.trigger_cleanup;
}

void reset_vehiclestate() { state_play.vstate = VehicleState{}; }
