#include "battle/battlerecords.h"

#include "state/gamestate.h"

BattleRun battle_run;

// Slot 6, for example, reads formation slot 2; slots outside 0-11 give false, effect sprites
// included.
bool is_present(const BattleFormation& formdata, int32_t slot) {
  if (slot >= 0 && slot < kFirstEnemySlot) return GAMESTATE.party[slot].id >= 0;
  if (slot >= kFirstEnemySlot && slot < kCombatants) return formdata.slots[slot - kFirstEnemySlot].id >= 0;
  return false;
}

void reset_battle_run() { battle_run = BattleRun{}; }
