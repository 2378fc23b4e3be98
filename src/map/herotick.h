// One tick of the caterpillar party: walls and NPCs stop fresh steps, pushable
// NPCs are pushed and touch NPCs used, the trail shifts, every rank walks by
// its speed, the walk animation advances, zones are updated, and heroes that
// finish a tile meet harm tiles; the leader's arrival uses step-on NPCs and
// doors, counts down to a random battle and triggers the each-step script.
#pragma once

#include <cstdint>

// force_arrival: the leader's arrival runs when it stands on a whole tile
// even though it didn't move (no doors then).
void UPDATE_HEROES(bool force_arrival);
// A one-tile step in the rank's facing (the other axis is left alone).
void HEROMOVE_WALK_AHEAD(int32_t rank);
