// What stops a hero's step (walls and NPCs), the side-effect-free step test
// the path search asks, and harm tiles: a hero finishing a step on a tile
// whose wall-map byte has bit 64 loses gmap(9) hit points (negative heals),
// with a flash of colour gmap(10) and a party-death check.
#pragma once

#include "util/util.h"

#include <cstdint>
#include <vector>

struct HeroState;
struct NpcDefinition;
struct NpcInstance;

// Collision kinds.
inline constexpr int32_t kCollideNone = 0, kCollideWall = 1, kCollideNpc = 4;

// The path search's NPC grid over the map's tiles: a non-zero cell is a tile
// an obstructing NPC stands on or steps into. Filled for one search.
struct NpcCollisionCache {
  int32_t wide = 0, high = 0;
  std::vector<int32_t> obstruct;  // x first: cell (x, y) at x * high + y
  int32_t cell(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= wide || y >= high) return 0;
    return obstruct[static_cast<size_t>(x) * high + y];
  }
};

// The instance's definition, element id - 1 of pool `pool` of npool, for a
// live instance (id above 0); null for other slots or a definition missing.
const NpcDefinition* live_npc_definition(const NpcInstance& inst);

// The walk-through-walls debug flag, a vehicle that passes walls, or the
// ridden vehicle's wall rule on the rank's tile.
bool HERO_SHOULD_IGNORE_WALLS(int32_t rank);
// A fresh whole-tile step is pending (MOVDIVIS) and the hero doesn't pass walls.
bool WANT_TO_CHECK_FOR_WALLS(int32_t rank);

// The one-tile step (xgo, ygo) from the rank's position is blocked by a wall
// (kind 1) or an obstructing NPC (kind 4); kind 0 and false otherwise. With a
// cache the NPCs are looked up in it. Changes nothing but kind.
bool HERO_COLLISION_CHECK(int32_t rank, int32_t xgo, int32_t ygo, int32_t& kind,
                          const NpcCollisionCache* cache = nullptr);
// The same for a one-tile step in direction (0..3).
bool HERO_COLLISION_CHECK(int32_t rank, int32_t direction, int32_t& kind, const NpcCollisionCache* cache = nullptr);
// As if the hero stood still on tile; its position and step are kept.
bool HERO_COLLISION_CHECK_AT(int32_t rank, XYPair tile, int32_t direction, int32_t& kind,
                             const NpcCollisionCache* cache = nullptr);

// False while riding a vehicle that turns harm tiles off.
bool HARMTILES_ENABLED();
// One step of harm: hit points - gmap(9), not below 0; with preference bit 46
// not above the maximum either.
void APPLY_HARMTILE_TO(HeroState& hero);
// The harm-tile rule for the rank that just finished a step: the hero (or,
// for the leader without the caterpillar and with preference bit 28, every
// active hero) is hurt, harm_tile_flash is raised when gmap(10) is set, and
// check_for_death always.
void HARM_TILE_ARRIVAL(int32_t rank);
