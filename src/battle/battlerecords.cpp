#include "battle/battlerecords.h"

#include "state/gamestate.h"

BattleRun battle_run;

bool is_present(const BattleFormation& formdata, int32_t slot) {
  if (slot >= 0 && slot < kFirstEnemySlot) return GAMESTATE.party[slot].id >= 0;
  if (slot >= kFirstEnemySlot && slot < kCombatants) return formdata.slots[slot - kFirstEnemySlot].id >= 0;
  return false;
}

bool is_alive(const BattleSprites& bslot, int32_t slot) {
  return slot >= 0 && slot < kCombatants && bslot[slot].stat.cur[0] >= 1;
}

bool is_poisoned(const BattleSprite& s) { return s.stat.cur[STAT_POISON] < s.stat.max[STAT_POISON]; }
bool is_regenerating(const BattleSprite& s) { return s.stat.cur[STAT_REGEN] < s.stat.max[STAT_REGEN]; }
bool is_stunned(const BattleSprite& s) { return s.stat.cur[STAT_STUN] != s.stat.max[STAT_STUN]; }
bool is_muted(const BattleSprite& s) { return s.stat.cur[STAT_MUTE] != s.stat.max[STAT_MUTE]; }

void reset_battle_run() { battle_run = BattleRun{}; }
