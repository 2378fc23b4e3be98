/*
 * Picks and queues the attack of the enemy whose turn it is. ENEMY_AI chooses a list from the
 * enemy's HP and the number of its companions, falls back when that list has nothing usable, then
 * draws entries at random until ATKALLOWED accepts one. Entries hold attack id + 1, so values
 * below 1 are blanks.
 */
#include "battle/enemyai.h"

#include "battle/attackcosts.h"
#include "battle/attackqueue.h"
#include "battle/chains.h"
#include "battle/enemyload.h"
#include "battle/targets.h"
#include "gamedata/attack.h"
#include "gamedata/gen.h"
#include "os/debug.h"
#include "util/util.h"

#include <array>

namespace {

constexpr int32_t kNormalList = 0;
constexpr int32_t kWeakList = 1;
constexpr int32_t kAloneList = 2;

const std::array<int32_t, 5>& ai_list(const EnemyDefinition& e, int32_t list) {
  switch (list) {
    case kWeakList: return e.ai_weak;
    case kAloneList: return e.ai_alone;
    default: return e.ai_regular;
  }
}

// Leaves the attack loaded in def even when refused; ENEMY_AI reads the MP cost from it.
bool allowed(int32_t attack_id, int32_t slot, BattleSprites& bslot, AttackDefinition& def) {
  LOADATTACKDATA(def, attack_id);
  return ATKALLOWED(def, slot, 0, 0, bslot);
}

// Also empties the ready meter. Paths that only clear bat.enemy_turn leave the enemy ready.
void end_turn(BattleState& bat, BattleSprite& s) {
  s.ready = 0;
  s.ready_meter = 0;
  bat.enemy_turn = -1;
}

}  // namespace

bool ENEMY_IS_WEAK(int32_t slot, const BattleSprites& bslot) {
  const BattleSprite& s = bslot[slot];
  // With a threshold of 20 and 150 maximum HP the limit is 30, so 29 HP is weak.
  return s.stat.cur[0] < gamedata_game.gen[genWeakEnemyThreshold] * double{1.0} * s.stat.max[0] * 0.01;
}

int32_t COUNT_ATTACKS_IN_AI_LIST(int32_t list, int32_t slot, BattleSprites& bslot) {
  int32_t n = 0;
  AttackDefinition def;
  for (int32_t entry : ai_list(bslot[slot].enemy, list))
    if (entry >= 1 && allowed(entry - 1, slot, bslot, def)) ++n;
  return n;
}

void ENEMY_AI(BattleState& bat, BattleSprites& bslot, BattleFormation& formdata) {
  const int32_t slot = bat.enemy_turn;
  if (!IS_ENEMY(slot)) {
    bat.enemy_turn = -1;
    return;
  }
  BattleSprite& s = bslot[slot];
  const bool weak = ENEMY_IS_WEAK(slot, bslot);
  int32_t list = kNormalList;
  if (weak) list = kWeakList;
  // Being alone overrides being weak.
  if (TARGENEMYCOUNT(bslot, true) < 2) list = kAloneList;

  // Reinforcements don't alter the list already chosen for this turn.
  if (list == kAloneList && s.enemy.spawn_when_alone > 0)
    spawn_enemies(s.enemy.spawn_when_alone - 1, s.enemy.spawn_count, bat, bslot, formdata);

  if (COUNT_ATTACKS_IN_AI_LIST(list, slot, bslot) == 0) {
    list = kNormalList;
    if (weak && COUNT_ATTACKS_IN_AI_LIST(kWeakList, slot, bslot) > 0) list = kWeakList;
  }
  if (COUNT_ATTACKS_IN_AI_LIST(list, slot, bslot) == 0) {
    bat.enemy_turn = -1;
    return;
  }

  // A copy: reinforcements above may not change what this turn draws from.
  const std::array<int32_t, 5> entries = ai_list(s.enemy, list);
  AttackDefinition def;
  for (int32_t tries = 0; tries < kAiTries; ++tries) {
    // An attack entered twice is twice as likely; blanks just cost a try.
    const int32_t entry = entries[RANDINT(5)];
    if (entry < 1) continue;
    if (allowed(entry - 1, slot, bslot, def)) {
      if (bat.turn.mode == turnACTIVE) UPDATE_TURN_DELAYS_IN_ATTACK_QUEUE(slot);
      AUTOTARGET(slot, entry - 1, bslot, true);
      end_turn(bat, s);
      return;
    }
    if (s.stat.cur[1] - def.mp_cost < 0 && s.pass_turn_if_no_mp) {
      end_turn(bat, s);
      return;
    }
  }
  DEBUG("Enemy AI safety Warning: enemy " + std::to_string(slot) + " gave up after " + std::to_string(kAiTries) +
        " tries");
  bat.enemy_turn = -1;
}
