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

// The map of victory_game with one foe tile, (6, 5): formation set 1, whose
// formation 0 is two of the demo's Slimes (kDuelSlimeHp HP each, so one of
// Wren's strikes fells one) at (40, 100) and (110, 80) on the demo's battle
// backdrop, victory tag kVictoryTag; Wren (the demo's battle hero) fights them
// with the demo's Strike, and so do they. The NPC and "afterbattle" as in
// victory_game.
GameBuilder duel_game();
inline constexpr int32_t kDuelSlimeHp = 10;
