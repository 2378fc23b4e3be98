// Small games around the demo's graphics whose random encounters are fought by
// the binary: the hero starts on a 16 x 10 map facing two foe tiles.
#pragma once

#include "support/gamebuilder.h"

#include <cstdint>

// Map 0: the hero on tile (5, 5); tile (6, 5) is formation set 1 (formation 0:
// one enemy with no HP and no rewards, victory tag kVictoryTag), tile (7, 5)
// set 2 (formation 1: one enemy with no HP that leaves kRewardGold gold,
// kRewardExp experience and the Herb, item 0, for sure). Every step onto a foe
// tile starts a battle. An NPC on (9, 2) shows while the victory tag is on.
// The map's after-battle script "afterbattle" calls noop once when its
// "wonbattle" argument is 1.
GameBuilder victory_game();
inline constexpr int32_t kVictoryTag = 10;
inline constexpr int32_t kRewardGold = 30;
inline constexpr int32_t kRewardExp = 500;
