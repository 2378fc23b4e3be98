/*
 * Derives maxima from base stats plus worn items, and can run that sum backwards to recover the
 * base. Equipment bonuses are summed afresh from the item data on each call, so callers must
 * change the equipment first and recompute afterwards.
 */
#include "state/herostats.h"

#include "gamedata/gen.h"
#include "gamedata/item.h"

#include "util/limits.h"
#include "util/util.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int32_t kStatCapBase = 65;     // gen(65 + stat): that stat's cap when 1 or more
constexpr int32_t kBonusWordBase = 54;   // item words 54-65: a bonus per stat
constexpr int32_t kPrefMinStatsZero = 43;

bool valid_slot(int32_t slot) { return slot >= 0 && slot < kPartySlots; }

}  // namespace

void HERO_TOTAL_EQUIPMENT_BONUSES(int32_t slot, HeroStats& bonuses) {
  bonuses.fill(0);
  if (!valid_slot(slot)) return;
  std::vector<int32_t> buf;
  for (const EquipSlot& e : GAMESTATE.party[slot].equip) {
    if (e.id < 0) continue;
    LOADITEMDATA(buf, e.id);
    for (int32_t i = 0; i < kHeroStats; ++i) {
      const size_t word = static_cast<size_t>(kBonusWordBase + i);
      // An item record too short to hold this word adds nothing.
      if (word < buf.size()) bonuses[i] += buf[word];
    }
  }
}

void RECOMPUTE_HERO_MAX_STATS(int32_t slot) {
  if (!valid_slot(slot)) return;
  HeroState& hero = GAMESTATE.party[slot];
  HeroStats bonus;
  HERO_TOTAL_EQUIPMENT_BONUSES(slot, bonus);
  const bool floor_zero = PREFBIT(kPrefMinStatsZero);
  for (int32_t i = 0; i < kHeroStats; ++i) {
    hero.max[i] = clamp32(int64_t{hero.base[i]} + bonus[i]);
    const int32_t cap = gamedata_game.gen[kStatCapBase + i];
    // A base of 90 with a bonus of 20 and a cap of 99 gives 99; a cap of 0 or less means no limit.
    if (cap >= 1) hero.max[i] = std::min(hero.max[i], cap);
    if (floor_zero) {
      hero.max[i] = std::max(hero.max[i], 0);
      hero.cur[i] = std::max(hero.cur[i], 0);
    }
  }
}

void COMPUTE_HERO_BASE_STATS_FROM_MAX(int32_t slot) {
  if (!valid_slot(slot)) return;
  HeroState& hero = GAMESTATE.party[slot];
  HeroStats bonus;
  HERO_TOTAL_EQUIPMENT_BONUSES(slot, bonus);
  for (int32_t i = 0; i < kHeroStats; ++i) hero.base[i] = hero.max[i] - bonus[i];
}

void UPDATE_HERO_MAX_AND_CUR_STATS(int32_t slot) {
  if (!valid_slot(slot)) return;
  RECOMPUTE_HERO_MAX_STATS(slot);
  HeroState& hero = GAMESTATE.party[slot];
  for (int32_t i = 0; i < kHeroStats; ++i)
    hero.cur[i] = i <= 1 ? std::min(hero.cur[i], hero.max[i]) : hero.max[i];
}
