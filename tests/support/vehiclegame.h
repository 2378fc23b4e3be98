// Small games around the demo's graphics for vehicles and hero pathing end to
// end: a flying vehicle that carries the party over water, and a scripted
// scene in which the heroes walk and path by themselves.
#pragma once

#include "support/gamebuilder.h"

#include "util/util.h"

#include <cstdint>

// Map 0, 16 x 10: land, a band of water (walled all round, vehicle bit A)
// from column kLakeFirstX to kLakeLastX, land again. The hero starts on
// kFlightStart; the airship (vehicle 0, a use-key NPC) stands on kAirshipTile.
// The airship flies at elevation 10 with speed 10 over walls, dismounts with
// the use key and lands only where bit A is clear; its riding tag shows a
// flag NPC on kFlagTile. Boarding runs script "boarded", landing "landed";
// each calls noop once.
GameBuilder flying_vehicle_game();
inline constexpr XYPair kFlightStart{2, 5};
inline constexpr XYPair kAirshipTile{4, 5};
inline constexpr XYPair kFlagTile{13, 1};
inline constexpr int32_t kLakeFirstX = 6, kLakeLastX = 9;
inline constexpr int32_t kAirshipElevation = 10;
inline constexpr int32_t kRidingTag = 12;

// No title and no load menu: the new-game script ("scene") brings Ash and
// Moss into the party (two text boxes whose actions add them), suspends the
// player and the caterpillar, walks the three heroes apart, paths Moss
// (rank 2) round the wall to kMossGoal, resumes the caterpillar, paths the
// leader to the elder (NPC definition 0 on kElderTile) and, once she stands
// next to him, calls noop once and uses him (his box). Then the player is let
// go. A 16 x 10 field with a wall from (kSceneWallX, 0) to (kSceneWallX, 6).
GameBuilder hero_scene_game();
inline constexpr XYPair kSceneLeaderStart{3, 7};
inline constexpr XYPair kMossGoal{9, 2};
inline constexpr XYPair kElderTile{13, 3};
inline constexpr int32_t kSceneWallColumn = 7;
