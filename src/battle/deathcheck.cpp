/*
 * Settles who is dead and what comes of it. FULLDEATHCHECK first kills enemies left without a
 * boss, then runs CHECK_DEATH on each combatant, then judges the outcome of the battle from what
 * remains. CHECK_DEATH sends a dying enemy either into a last attack, marked by bequesting and
 * finished on a later check, or on to DEAD_ENEMY. That frees the formation slot, so slot_present
 * turns later checks away and the rewards are given once.
 */
#include "battle/deathcheck.h"

#include "audio/music.h"
#include "battle/attackqueue.h"
#include "battle/battleheroes.h"
#include "battle/chains.h"
#include "battle/resolution.h"
#include "battle/targets.h"
#include "gamedata/gen.h"
#include "gfx/dissolve.h"
#include "os/debug.h"
#include "slices/slices.h"
#include "state/autotags.h"
#include "state/gamestate.h"
#include "util/util.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

int32_t slice_x(const BattleSprite& s) { return s.sl ? s.sl->X : 0; }
int32_t slice_w(const BattleSprite& s) { return s.sl ? s.sl->Width : 0; }
int32_t slice_h(const BattleSprite& s) { return s.sl ? s.sl->Height : 0; }

// The enemy's own death dissolve length, else the style's default for its size.
int32_t death_time(const BattleSprite& s) {
  if (s.death_ticks >= 1) return s.death_ticks;
  return DEFAULT_DISSOLVE_TIME(s.death_style, std::max(slice_w(s), slice_h(s)));
}

bool slot_present(int32_t slot, const BattleFormation& formdata) {
  if (IS_HERO(slot)) return GAMESTATE.party[slot].id >= 0;
  return formdata.slots[slot - kFirstEnemySlot].id >= 0;
}

void drop_queued_attacks(int32_t slot) {
  for (size_t i = 0; i < battle_run.atkq.size(); ++i)
    if (battle_run.atkq[i].used && battle_run.atkq[i].attacker == slot)
      CLEAR_ATTACK_QUEUE_SLOT(static_cast<int32_t>(i));
}

// A dead combatant stops acting: hidden, not ready, statuses cured, its queued
// attacks and its turn dropped.
void stop_acting(int32_t slot, BattleState& bat, BattleSprite& s) {
  s.vis = 0;
  s.ready = 0;
  s.attack = 0;
  s.mirror = 0;
  // The maximum of these registers is their cured value.
  for (int32_t reg = STAT_POISON; reg <= STAT_MUTE; ++reg) s.stat.cur[reg] = s.stat.max[reg];
  drop_queued_attacks(slot);
  if (bat.hero_turn == slot) {
    bat.hero_turn = -1;
    bat.menu_mode = 0;
    bat.targ.mode = 0;
  }
  if (bat.enemy_turn == slot) bat.enemy_turn = -1;
}

}  // namespace

void FULLDEATHCHECK(int32_t killing_attack, BattleState& bat, BattleSprites& bslot, BattleFormation& formdata) {
  // Done before the loop below, because TRIGGERFADE ignores enemies that are not visible and
  // CHECK_DEATH hides the dead. The HP test keeps enemies already dead out of it.
  for (int32_t slot = kFirstEnemySlot; slot < kCombatants; ++slot)
    if (bslot[slot].stat.cur[0] >= 1 && DIEWOBOSS(slot, bslot)) TRIGGERFADE(slot, bslot);
  for (int32_t slot = 0; slot < kCombatants; ++slot) CHECK_DEATH(slot, killing_attack, bat, bslot, formdata);

  int32_t gone = 0;
  for (int32_t slot = kFirstEnemySlot; slot < kCombatants; ++slot) {
    const BattleSprite& s = bslot[slot];
    // Living enemies count as gone if heroes can't target them or victory ignores them. One still
    // carrying out its death attack does not.
    if (s.untargetable_by_heroes || s.ignored_for_victory ||
        (s.stat.cur[0] <= 0 && !s.bequesting && !s.self_bequesting))
      ++gone;
  }
  if (gone == kCombatants - kFirstEnemySlot) bat.death_mode = 1;
  bool party_dead = true;
  for (int32_t slot = 0; slot < kFirstEnemySlot; ++slot) party_dead = party_dead && bslot[slot].stat.cur[0] <= 0;
  if (party_dead) bat.death_mode = 2;

  EXPORT_BATTLE_HERO_STATS(bslot);
  EVALHEROTAGS();
}

void CHECK_DEATH(int32_t slot, int32_t killing_attack, BattleState& bat, BattleSprites& bslot,
                 BattleFormation& formdata) {
  if (slot < 0 || slot >= kCombatants || !slot_present(slot, formdata)) return;
  BattleSprite& s = bslot[slot];
  bool after_death_attack = false;
  // Second visit, after the death attack was queued: wait until it has left the queue, then fade.
  // If it brought its owner back to 1 HP or more, TRIGGERFADE does nothing and the test below lets
  // the enemy live on.
  if (s.bequesting) {
    if (HAS_QUEUED_ATTACKS(slot)) return;
    s.bequesting = 0;
    after_death_attack = true;
    TRIGGERFADE(slot, bslot);
  }
  if (s.self_bequesting || s.stat.cur[0] >= 1) return;

  stop_acting(slot, bat, s);
  if (IS_ENEMY(slot)) {
    // The flag stops an enemy that has just finished its death attack from starting another.
    if (s.enemy.death_attack >= 1 && !after_death_attack) {
      TargetList targets;
      if (AUTOTARGET(slot, s.enemy.death_attack - 1, bslot, targets, true)) {
        s.bequesting = -1;
        s.self_bequesting = IS_AMONG_TARGETS(slot, targets) ? -1 : 0;
        // Takes back the hiding done by stop_acting and any fade or flight under way, so the enemy
        // is visible for its last attack.
        s.vis = -1;
        s.dissolve = 0;
        s.fleeing = 0;
        return;
      }
      // Nothing to hit: the death attack was queued without targets. Drop it
      // and let the enemy finish dying now, or it would stay half dead, its
      // slot taken and its rewards never given.
      drop_queued_attacks(slot);
    }
    ENEMY_DEATH_SFX(s);
    DEAD_ENEMY(slot, killing_attack, bat, bslot, formdata);
  }
  BATTLE_REEVALUATE_DEAD_TARGETS(slot, bat, bslot);
}

void DEAD_ENEMY(int32_t slot, int32_t killing_attack, BattleState& bat, BattleSprites& bslot,
                BattleFormation& formdata) {
  if (!IS_ENEMY(slot)) return;
  // Spawning comes first, while the slot is still taken: a new enemy loaded into it would replace
  // the definition the rewards are read from.
  SPAWN_ON_DEATH(slot, killing_attack, bat, formdata, bslot);
  ENEMY_DEATH_REWARDS(bat, bslot[slot]);
  formdata.slots[slot - kFirstEnemySlot].id = -1;
}

bool DIEWOBOSS(int32_t slot, BattleSprites& bslot) {
  // The slot itself is included, so a living boss keeps itself alive.
  for (int32_t e = kFirstEnemySlot; e < kCombatants; ++e)
    if (bslot[e].boss && bslot[e].stat.cur[0] >= 1) return false;
  BattleSprite& s = bslot[slot];
  if (!s.die_without_boss) return false;
  s.stat.cur[0] = 0;
  return true;
}

void TRIGGERFADE(int32_t slot, BattleSprites& bslot) {
  if (slot < 0 || slot >= kCombatants) return;
  BattleSprite& s = bslot[slot];
  if (s.stat.cur[0] >= 1) return;
  if (IS_HERO(slot)) {
    s.dissolve = 1;
    return;
  }
  // A fade already running is not started over.
  if (s.dissolve > 0 || !s.vis) return;
  if (s.flee_instead_of_dying) {
    s.fleeing = -1;
    // The length follows from the right edge: x 100 and width 50 give 15 ticks.
    s.dissolve = static_cast<int32_t>(std::nearbyint((slice_w(s) + slice_x(s)) / 10.0));
  } else {
    s.dissolve = death_time(s);
  }
}

void ENEMY_DEATH_SFX(const BattleSprite& s) {
  // Sounds are stored as number + 1; 0 takes the game's default and a negative value is silent.
  if (s.death_sfx == 0) {
    if (gamedata_game.gen[genEnemyDeathSound] >= 1) PLAYSFX(gamedata_game.gen[genEnemyDeathSound] - 1, 0, 1.0f);
  } else if (s.death_sfx >= 1) {
    PLAYSFX(s.death_sfx - 1, 0, 1.0f);
  }
}

void ENEMY_DEATH_REWARDS(BattleState& bat, const BattleSprite& s) {
  const EnemyDefinition& e = s.enemy;
  const int64_t gold = int64_t{bat.rewards.gold} + e.gold_reward;  // kept from wrapping
  bat.rewards.gold = static_cast<int32_t>(std::clamp<int64_t>(gold, INT32_MIN, INT32_MAX));
  const int64_t exper = int64_t{bat.rewards.exper} + e.exp_reward;
  bat.rewards.exper = static_cast<int32_t>(std::min<int64_t>(exper, kMaxBattleExperience));
  // The rare item is rolled only when the common one fails: with rates of 30 and 10 it drops in
  // 70% of 10%, or 7% of cases.
  if (RANDINT(100) < e.item_rate) ADD_ITEM(bat.rewards, e.item, 1);
  else if (RANDINT(100) < e.rare_item_rate) ADD_ITEM(bat.rewards, e.rare_item, 1);
}

void ADD_ITEM(RewardsState& rewards, int32_t id, int32_t count) {
  for (RewardItem& entry : rewards.found) {
    // An unused entry takes the id and so matches the next test. Entries fill from the front, so
    // an item already listed is met before a free entry.
    if (entry.num == 0) entry.id = id;
    if (entry.id == id) {
      entry.num += count;
      return;
    }
  }
  DEBUG("Found items array full!");
}

int32_t COUNT_DISSOLVING_ENEMIES(const BattleSprites& bslot) {
  int32_t n = 0;
  for (int32_t slot = kFirstEnemySlot; slot < kCombatants; ++slot)
    n += bslot[slot].dissolve >= 1 || bslot[slot].bequesting;
  return n;
}
