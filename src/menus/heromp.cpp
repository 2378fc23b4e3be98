/*
 * Answers from the party records and the hero definition whether a hero has an MP pool, and
 * whether a battle menu entry leads to a level-MP spell list.
 */
#include "menus/heromp.h"

#include "formats/reload.h"
#include "gamedata/heroes.h"
#include "os/debug.h"
#include "state/gamestate.h"

#include <string>

bool HERO_HAS_MP(int32_t slot) {
  if (slot < 0 || slot >= kPartySlots) return false;
  return GAMESTATE.party[static_cast<size_t>(slot)].max[1] > 0;
}

bool HERO_USES_LMP(int32_t slot) {
  // The range is tested first, so the party array is never indexed with a bad slot.
  if (slot < 0 || slot >= kPartySlots || GAMESTATE.party[static_cast<size_t>(slot)].id < 0) {
    DEBUG("hero_uses_lmp: empty hero slot " + std::to_string(slot));
    return false;
  }
  HeroDefinition hero;
  LOADHERODATA(hero, GAMESTATE.party[static_cast<size_t>(slot)].id);
  return HERO_USES_LMP(hero);
}

bool HERO_USES_LMP(const HeroDefinition& hero) {
  RELOAD::Node* menus = RELOAD::GETCHILDBYNAME(hero.reld, "battle_menus");
  if (!menus) return false;
  for (RELOAD::Node* ch = RELOAD::FIRSTCHILD(menus); ch; ch = RELOAD::NEXTSIBLING(ch)) {
    if (RELOAD::NODENAME(ch) != "menu") {
      DEBUG("in hero_uses_lmp: unexpected node hero_node:/battle_menus/" + RELOAD::NODENAME(ch));
      continue;
    }
    RELOAD::Node* spells = RELOAD::GETCHILDBYNAME(RELOAD::GETCHILDBYNAME(ch, "kind"), "spells");
    // Menu entries of another kind have no "spells" node and are passed over.
    if (!spells) continue;
    const int64_t list = RELOAD::GETINTEGER(spells);
    // The list number comes from data, so it is checked before it indexes both arrays.
    if (list < 0 || list >= kSpellLists) continue;
    if (!hero.list_names[static_cast<size_t>(list)].empty() && hero.list_types[static_cast<size_t>(list)] == 1)
      return true;
  }
  return false;
}
