// Hero zone lists and random encounters: the countdown lowered by the
// formation set under the leader, a formation picked from the set, then a
// battle or the map's instead-of-battle script.
#pragma once

#include "map/maprecords.h"

#include <cstdint>

// The caterpillar rank's zone list from the tile it stands on (ascending).
void UPDATE_HERO_ZONES(int32_t rank);

// A formation from set (advancing the run's formation cursor), or -1 when
// the set has no used slot.
int32_t RANDOM_FORMATION(int32_t set);

// The random-encounter step of a finished leader step.
void RANDOM_ENCOUNTER_STEP();

// randomformationcursor (maprecords.h): where RANDOM_FORMATION stands among a
// set's 20 slots; kept for the whole run.
