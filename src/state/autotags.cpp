/*
 * Rebuilds the automatic tags in two passes: the first clears the tags of each cached definition,
 * the second walks the party or inventory and turns on those that apply. The hero and item
 * functions share no state except the tags themselves, and they read the caches without changing
 * them. The caches must therefore be built before either one runs.
 */
#include "state/autotags.h"

#include "gamedata/gen.h"
#include "gamedata/item.h"
#include "gamedata/tagnames.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/heroranks.h"
#include "state/tags.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int32_t kActiveSlots = 4;
constexpr int32_t kLevelCheck = 1;

// The last id both gen's highest id and the cache cover; -1 for none.
int32_t last_cached(int32_t highest, size_t cache_size) {
  // The size is made signed before 1 is taken off, so an empty cache gives -1 and the clearing
  // loops don't run; 10 records with a highest id of 59 give 9.
  return std::min<int64_t>(highest, static_cast<int64_t>(cache_size) - 1);
}

// Also rejects the -1 of an empty party slot, so callers need no separate check.
bool hero_cached(int32_t id) { return id >= 0 && static_cast<size_t>(id) < gamedata_game.herotags.size(); }
bool item_cached(int32_t id) { return id >= 0 && static_cast<size_t>(id) < gamedata_game.itemtags.size(); }

}  // namespace

void EVALHEROTAGS() {
  const int32_t leader = HEROBYRANK(0);
  const int32_t last = last_cached(gamedata_game.gen[genHighestHero], gamedata_game.herotags.size());
  // Clearing has to finish before any tag is set: if heroes 3 and 7 share a tag and only 3 is
  // present, clearing 7 after setting 3 would lose it.
  for (int32_t id = 0; id <= last; ++id) {
    const HeroTagsCache& t = gamedata_game.herotags[id];
    SETTAG(t.have_hero, 0);
    SETTAG(t.is_alive, 0);
    SETTAG(t.is_leader, 0);
    SETTAG(t.is_active, 0);
    for (const TagRangeCheck& check : t.checks) SETTAG(check.tag, 0);
  }
  for (int32_t slot = 0; slot < kPartySlots; ++slot) {
    const HeroState& hero = GAMESTATE.party[slot];
    if (!hero_cached(hero.id)) continue;
    const HeroTagsCache& t = gamedata_game.herotags[hero.id];
    SETTAG(t.have_hero, 1);
    if (hero.cur[0] > 0) SETTAG(t.is_alive, 1);
    // Compares hero ids, not slots, so a second copy of the leader's hero in the party also
    // qualifies.
    if (hero.id == leader) SETTAG(t.is_leader, 1);
    if (slot < kActiveSlots) SETTAG(t.is_active, 1);
    for (const TagRangeCheck& check : t.checks)
      if (check.kind == kLevelCheck && check.min <= hero.lev && hero.lev <= check.max) SETTAG(check.tag, 1);
  }
}

void EVALITEMTAGS() {
  const int32_t last = last_cached(gamedata_game.gen[genHighestItem], gamedata_game.itemtags.size());
  for (int32_t id = 0; id <= last; ++id) {
    const ItemTagsCache& t = gamedata_game.itemtags[id];
    SETTAG(t.have_tag, 0);
    SETTAG(t.in_inventory, 0);
    SETTAG(t.is_equipped, 0);
    SETTAG(t.is_actively_equipped, 0);
  }
  // The last slot is inclusive, hence <= in the loop.
  const int32_t last_slot = LAST_INV_SLOT();
  for (int32_t i = 0; i <= last_slot; ++i) {
    const InventorySlot& s = state_play.inventory[i];
    if (!s.used || !item_cached(s.id)) continue;
    SETTAG(gamedata_game.itemtags[s.id].have_tag, 1);
    SETTAG(gamedata_game.itemtags[s.id].in_inventory, 1);
  }
  // Equipment counts whoever (if anyone) is in the slot: a slot DELETEHERO
  // emptied keeps its items until it is reused.
  for (int32_t slot = 0; slot < kPartySlots; ++slot) {
    for (const EquipSlot& e : GAMESTATE.party[slot].equip) {
      if (!item_cached(e.id)) continue;
      const ItemTagsCache& t = gamedata_game.itemtags[e.id];
      SETTAG(t.have_tag, 1);
      SETTAG(t.is_equipped, 1);
      if (slot < kActiveSlots) SETTAG(t.is_actively_equipped, 1);
    }
  }
}
