/*
 * Answers whether a hero's step is blocked and applies harm tiles when a step ends. The collision
 * overloads all end in the one taking xgo and ygo, which tests walls first and then NPCs, either
 * live from the NPC array or through a cache prepared for a path search. HERO_COLLISION_CHECK_AT
 * asks the same question for another tile by moving the hero there for the length of the call.
 * Harm works on the party's hit points and leaves the flash and the death check to flags in the
 * shared state.
 */
#include "map/harm.h"

#include "gamedata/gen.h"
#include "gamedata/npcs.h"
#include "map/mapgeometry.h"
#include "map/wallmap.h"
#include "sprites/tilemapdraw.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/vehiclestate.h"
#include "util/report.h"
#include "util/strings.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr int32_t kSuspendObstructionBit = 2;  // gen(44)
constexpr int32_t kSuspendHeroWallsBit = 3;
constexpr int32_t kPrefCaterpillarParty = 1;
constexpr int32_t kPrefHarmWholeParty = 28;
constexpr int32_t kPrefHarmCuresUpToMax = 46;
constexpr int32_t kActivationStepOn = 2;

bool valid_rank(int32_t rank, const char* who) {
  if (rank >= 0 && rank < kCaterpillarRanks) return true;
  showbug(std::string(who) + ": bad rank " + std::to_string(rank));
  return false;
}

}  // namespace

const NpcDefinition* live_npc_definition(const NpcInstance& inst) {
  if (inst.id < 1 || inst.pool < 0 || inst.pool > 1) return nullptr;
  const std::vector<NpcDefinition>& pool = state_game.npool[inst.pool];
  // Ids count from 1, so id 1 is element 0; an id past the end of the pool gives null.
  const size_t index = static_cast<size_t>(inst.id) - 1;
  return index < pool.size() ? &pool[index] : nullptr;
}

bool HERO_SHOULD_IGNORE_WALLS(int32_t rank) {
  if (GAMESTATE.walk_through_walls) return true;
  // Only a ride counts: a refused boarding leaves its definition loaded.
  if (!state_play.vstate.active) return false;
  if (state_play.vstate.definition.passes_walls) return true;
  // The rule depends on the tile the hero is on now, so HERO_COLLISION_CHECK_AT gets the answer
  // for its borrowed tile.
  const int32_t bits = READBLOCK(state_game.wallmap, HEROTX(rank), HEROTY(rank));
  return VEHPASS(state_play.vstate.definition.walls_ignored_on, bits, false);
}

bool WANT_TO_CHECK_FOR_WALLS(int32_t rank) {
  if (!valid_rank(rank, "want_to_check_for_walls")) return false;
  const HeroWalker& w = state_game.herow[rank];
  if (!MOVDIVIS(w.xgo) && !MOVDIVIS(w.ygo)) return false;
  return !HERO_SHOULD_IGNORE_WALLS(rank);
}

bool HERO_COLLISION_CHECK(int32_t rank, int32_t xgo, int32_t ygo, int32_t& kind, const NpcCollisionCache* cache) {
  kind = kCollideNone;
  if (!gen_suspend_bit(kSuspendHeroWallsBit)) {
    // A wall ends the check at once, so a step blocked by both a wall and an NPC reports the wall.
    if (WRAPPASS(HEROTX(rank), HEROTY(rank), xgo, ygo, false, false) && !HERO_SHOULD_IGNORE_WALLS(rank)) {
      kind = kCollideWall;
      return true;
    }
  }
  if (!gen_suspend_bit(kSuspendObstructionBit)) {
    const XYPair pos = HEROPOS(rank);
    if (!cache) {
      for (const NpcInstance& inst : state_play.npc) {
        if (inst.id < 1 || inst.not_obstruction) continue;
        const NpcDefinition* def = live_npc_definition(inst);
        // Step-on NPCs must be walked onto to be activated, so they don't block.
        if (!def || def->activation == kActivationStepOn) continue;
        if (WRAPCOLLISION({inst.x, inst.y}, {inst.xgo, inst.ygo}, pos, {xgo, ygo})) {
          kind = kCollideNpc;
          return true;
        }
      }
    } else {
      // xgo and ygo have the opposite sign to the movement, hence the subtraction: with 20-pixel
      // tiles, x = 100 and xgo = -20 give tile 6.
      XYPair dest{static_cast<int32_t>(std::nearbyint((pos.x - xgo) / double{kTileSize})),
                  static_cast<int32_t>(std::nearbyint((pos.y - ygo) / double{kTileSize}))};
      // The cache reads as free outside the map, so a step over a wrapping edge has to be brought
      // back onto the map before the lookup.
      WRAPXY(dest, 1);
      if (cache->cell(dest.x, dest.y)) {
        kind = kCollideNpc;
        return true;
      }
    }
  }
  return false;
}

bool HERO_COLLISION_CHECK(int32_t rank, int32_t direction, int32_t& kind, const NpcCollisionCache* cache) {
  XYPair step{0, 0};
  AHEADXY(step, direction, kTileSize);
  // AHEADXY gives the forward offset; the minus signs turn it into the xgo and ygo convention.
  return HERO_COLLISION_CHECK(rank, -step.x, -step.y, kind, cache);
}

bool HERO_COLLISION_CHECK_AT(int32_t rank, XYPair tile, int32_t direction, int32_t& kind,
                             const NpcCollisionCache* cache) {
  kind = kCollideNone;
  if (!valid_rank(rank, "hero_collision_check_at")) return false;
  HeroWalker& w = state_game.herow[rank];
  const XYPair pos = HEROPOS(rank);
  const int32_t xgo = w.xgo, ygo = w.ygo;
  // The real hero is moved for the test, so there must be no return between here and the restoring
  // lines below, or it would be left on the tested tile.
  SET_HEROPOS(rank, {tile.x * kTileSize, tile.y * kTileSize});
  w.xgo = w.ygo = 0;
  const bool blocked = HERO_COLLISION_CHECK(rank, direction, kind, cache);
  SET_HEROPOS(rank, pos);
  w.xgo = xgo;
  w.ygo = ygo;
  return blocked;
}

// The vehicle's harm_tiles_on bit turns harm tiles off while it is ridden.
bool HARMTILES_ENABLED() { return !(state_play.vstate.active && state_play.vstate.definition.harm_tiles_on); }

void APPLY_HARMTILE_TO(HeroState& hero) {
  int32_t& hp = hero.cur[0];
  // With 5 hit points, a harm of 8 leaves 0. A harm of -10 takes 95 to 105, which the preference
  // below cuts back to a maximum of 100.
  hp = std::max(hp - gmap_word(9), 0);
  if (PREFBIT(kPrefHarmCuresUpToMax)) hp = std::min(hp, hero.max[0]);
}

void HARM_TILE_ARRIVAL(int32_t rank) {
  if (!valid_rank(rank, "harm_tile_arrival")) return;
  const int32_t bits = READBLOCK(state_game.wallmap, HEROTX(rank), HEROTY(rank), 0);
  if (!HARMTILES_ENABLED() || !(bits & kHarmTileBit)) return;
  // Without the caterpillar the leader stands for the whole party, so its step can hurt all four
  // active slots.
  if (rank == 0 && !PREFBIT(kPrefCaterpillarParty) && PREFBIT(kPrefHarmWholeParty)) {
    for (int32_t slot = 0; slot < 4; ++slot) {
      if (GAMESTATE.party[slot].id >= 0) APPLY_HARMTILE_TO(GAMESTATE.party[slot]);
    }
  } else {
    const int32_t slot = state_game.herow[rank].party_slot;
    // A rank without a valid party slot hurts nobody, but the flash and the death check below
    // still follow.
    if (slot >= 0 && slot < kPartySlots && GAMESTATE.party[slot].id >= 0) APPLY_HARMTILE_TO(GAMESTATE.party[slot]);
  }
  if (gmap_word(10) > 0) state_game.harm_tile_flash = true;
  state_game.check_for_death = true;
}
