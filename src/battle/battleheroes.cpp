/*
 * Copies HP and MP by slot index between the party and the battle sprites, and counts the living;
 * slots without a hero are skipped, so their old values stay.
 */
#include "battle/battleheroes.h"

#include "state/gamestate.h"

void EXPORT_BATTLE_HERO_STATS(const BattleSprites& bslot) {
  for (int32_t i = 0; i < kFirstEnemySlot; ++i) {
    HeroState& hero = GAMESTATE.party[i];
    if (hero.id < 0) continue;
    hero.cur[0] = bslot[i].stat.cur[0];
    hero.cur[1] = bslot[i].stat.cur[1];
  }
}

void IMPORT_BATTLE_HERO_STATS(BattleSprites& bslot) {
  for (int32_t i = 0; i < kFirstEnemySlot; ++i) {
    const HeroState& hero = GAMESTATE.party[i];
    if (hero.id < 0) continue;
    bslot[i].stat.cur[0] = hero.cur[0];
    bslot[i].stat.cur[1] = hero.cur[1];
  }
}

// The party id is tested as well as HP, so a leftover HP in a slot without a hero adds nothing.
int32_t LIVEHEROCOUNT(const BattleSprites& bslot) {
  int32_t count = 0;
  for (int32_t i = 0; i < kFirstEnemySlot; ++i)
    if (GAMESTATE.party[i].id >= 0 && bslot[i].stat.cur[0] > 0) ++count;
  return count;
}
