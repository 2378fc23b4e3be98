// The game shell's calls on the hero walkers: new-game and reset positions,
// whether a rank stands on a tile, and the leader's step from the arrows.
#pragma once

#include <cstdint>

// Every walker's speed 4; the leader at (x, y) pixels facing dir; RESETCATERPILLAR.
void INIT_WALKERS(int32_t x, int32_t y, int32_t dir);
// The rank's walker has no step left on either axis.
bool WALKER_ON_TILE(int32_t rank);
// The leader's step: ygo (vertical) or xgo := go pixels, facing dir.
void SET_LEADER_STEP(bool vertical, int32_t go, int32_t dir);
