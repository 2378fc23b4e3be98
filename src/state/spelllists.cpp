/*
 * Counts a party slot's known spells by scanning one list, where a value above 0 marks a filled
 * entry.
 */
#include "state/spelllists.h"

#include "state/gamestate.h"

int32_t COUNT_AVAILABLE_SPELLS(int32_t hero, int32_t list) {
  if (hero < 0 || hero >= static_cast<int32_t>(GAMESTATE.party.size())) return 0;
  if (list < 0 || list >= kSpellLists) return 0;
  int32_t count = 0;
  for (int32_t entry : GAMESTATE.party[hero].spells[list])
    if (entry > 0) ++count;
  return count;
}
