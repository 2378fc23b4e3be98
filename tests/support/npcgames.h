// Small games around the demo's graphics for NPCs, doors and encounters end
// to end: each starts its hero on a 16 x 10 map with no opening box.
#pragma once

#include "support/gamebuilder.h"

#include "util/util.h"

#include <cstdint>

// Map 0: the hero on tile (5, 5) facing east at the one-time NPC on (6, 5),
// which gives item 1 (the Stick, whose have-tag is tag 5); an NPC on (9, 2)
// shows while tag 5 is on.
GameBuilder onetime_npc_game();
inline constexpr int32_t kStickTag = 5;

// Map 0: the hero on tile (5, 5), door 0 on (7, 5); a pacer on (4, 2) walking
// east and west. Map 1: door 0 on (8, 5). The doors lead to each other. Map
// 0's NPC setting, gmap(17), is npc_state (1 remembers the NPCs on leaving,
// 2 loads them afresh on entering).
GameBuilder door_there_and_back_game(int32_t npc_state);

// Map 0: grass from column 0 to 7, then foe tiles of formation set 1 (frequency
// 200, formations 2, 4, 5 and 7) to the east; the hero starts on (1, 5).
// Instead of each battle the map's script runs, calling noop formation + 1
// times.
GameBuilder encounter_game();

// Map 0: a serpentine of four walls; the hero stands in its south-east corner,
// a touch-activated NPC that chases by pathfinding starts in its north-west
// corner. Catching
// the hero runs the NPC's script, which calls noop once.
GameBuilder chase_game();

// No title and no load menu: the new-game script plays a scene with the
// player suspended. An NPC of definition kSceneWalker appears on tile
// (10, 2), walks two tiles right, turns down, paths to (12, 6) and goes; a
// tile under the party changes and a wall on (kSceneWallX, 8) is put, saved
// into map-state store 3, cleared and restored; the camera pans 2 tiles down
// and focuses on tile (20, 20), then follows the leader again; then the
// player is let go. The party starts
// on kSceneStart on a 40 x 30 field.
GameBuilder npc_scene_game();
inline constexpr int32_t kSceneWalker = 1;
inline constexpr XYPair kSceneStart{4, 8};
inline constexpr int32_t kSceneWallX = 7;
