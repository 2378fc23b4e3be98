#include "state/equip.h"

#include "os/debug.h"
#include "state/autotags.h"
#include "state/gamestate.h"
#include "state/herostats.h"
#include "state/inventory.h"
#include "state/tags.h"
#include "util/report.h"

#include <string>

namespace {

constexpr int32_t kEquipSlots = 5;

bool valid(const char* what, int32_t who, int32_t slot) {
  if (who >= 0 && who < kPartySlots && slot >= 0 && slot < kEquipSlots) return true;
  debugc(errBug, std::string(what) + ": invalid party slot " + std::to_string(who) + " or equipment slot " +
                     std::to_string(slot));
  return false;
}

// The default weapon is only itself in the weapon slot.
bool is_default_weapon(const HeroState& hero, int32_t slot, int32_t item) {
  return slot == 0 && item == hero.def_wep - 1;
}

void retag() {
  EVALITEMTAGS();
  EVALHEROTAGS();
  TAG_UPDATES(true);
}

}  // namespace

void DOEQUIP(int32_t item, int32_t who, int32_t slot) {
  if (!valid("DOEQUIP", who, slot)) return;
  HeroState& hero = GAMESTATE.party[who];
  // The old item goes back before the new one leaves the inventory, so it can
  // take the stack or slot the new one frees only afterwards.
  if (hero.equip[slot].id >= 0) UNEQUIP(who, slot, false);
  hero.equip[slot].id = item;
  UPDATE_HERO_MAX_AND_CUR_STATS(who);
  if (item >= 0 && !is_default_weapon(hero, slot, item)) DELITEM(item, 1);
  retag();
}

void UNEQUIP(int32_t who, int32_t slot, bool reequip) {
  if (!valid("UNEQUIP", who, slot)) return;
  HeroState& hero = GAMESTATE.party[who];
  const int32_t item = hero.equip[slot].id;
  if (item < 0) return;
  if (!is_default_weapon(hero, slot, item)) GETITEM(item, 1);
  hero.equip[slot].id = -1;
  UPDATE_HERO_MAX_AND_CUR_STATS(who);
  if (slot == 0 && reequip) DOEQUIP(hero.def_wep - 1, who, 0);
  retag();
}
