// The vehicle ride: boarding a vehicle NPC, the per-tick state machine
// (mounting, rising, riding with its buttons, falling, the landing test,
// gliding off), dismounting gracefully or at once, and re-reading the ridden
// vehicle after the game data changes. The record is state/vehiclestate.h's.
#pragma once

#include "map/maprecords.h"
#include "util/util.h"

#include <cstdint>

// The glide target (pixels) of the `ahead` phase is dismount_target
// (maprecords.h).

// vstate as constructed.
void RESET_VEHICLE();
// A ride is active.
bool VEHICLE_RIDDEN();
// Boards vehicle (definition id) standing as NPC instance npcslot. Refused
// (no ride; the definition stays loaded) when not forced and the leader's
// tile fails the vehicle's mount_from rule.
void TRY_MOUNT_VEHICLE(int32_t vehicle, int32_t npcslot, bool forced);
// A script's boarding: a shown NPC whose definition names a vehicle, after
// ending any ride.
void FORCEMOUNTVEHICLE(int32_t npcslot);
// One tick of the ride; the main loop calls it only while riding.
void UPDATE_VEHICLE_STATE();
// Stops the leader's step and starts the descent (falling when elevated,
// else the landing test). Does nothing unless a ride is active.
void VEHICLE_GRACEFUL_DISMOUNT();
// Ends the ride at once; nothing when not riding.
void FORCEDISMOUNT();
// Moves the active party one tick toward target (pixels); true when every
// active rank stands on it. The short way round on a wrapping map.
bool VEHSCRAMBLE(XYPair target);
// After the game data was reloaded during play: the ridden vehicle again.
void RELOAD_VEHICLE();
// The use control newly pressed, or with "/mouse/move_hero" a left release
// over the leader.
bool USER_TRIGGERED_VEHICLE_USE_ACTION();
