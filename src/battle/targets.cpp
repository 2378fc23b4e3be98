/*
 * Turns an attack's target class into a mask with one entry per combatant slot, then picks slots
 * out of that mask. AUTOTARGET is the full path: it builds the mask with GET_VALID_TARGS, lets
 * targ_set decide between one preferred slot, the first slot or every slot, and hands the list to
 * QUEUE_ATTACK when asked. ATTACK_CAN_HIT_DEAD repeats the class numbers of the mask's switch, so
 * a class whose rule for the dead changes has to be edited in both. No state is kept here between
 * calls; the results follow the sprites' current flags and, for some rules, RANDINT.
 */
#include "battle/targets.h"

#include "battle/attackqueue.h"
#include "slices/slices.h"
#include "state/gamestate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// The range test comes first, so a slot of -1 or one past the combatants answers false before
// bslot is indexed.
bool shown(const BattleSprites& bslot, int32_t slot) {
  return slot >= 0 && slot < kCombatants && bslot[slot].vis != 0;
}

// A hero slot whose party slot holds a hero (alive or dead).
bool holds_hero(int32_t slot) { return IS_HERO(slot) && GAMESTATE.party[slot].id >= 0; }

void mark_if_shown(TargetMask& mask, const BattleSprites& bslot, int32_t first, int32_t last) {
  for (int32_t i = first; i <= last; ++i)
    if (shown(bslot, i)) mask[i] = 1;
}

// Goes by the party record instead of vis, so a hero who is no longer shown can still be marked.
// With dead_only a held hero counts only while HP (stat 0) is below 1.
void mark_heroes_held(TargetMask& mask, bool dead_only, const BattleSprites& bslot) {
  for (int32_t i = 0; i < kFirstEnemySlot; ++i)
    if (holds_hero(i) && (!dead_only || bslot[i].stat.cur[0] < 1)) mask[i] = 1;
}

// With any set, a flagged slot is marked even when it is not shown.
void mark_flagged(TargetMask& mask, const TargetMask& flags, const BattleSprites& bslot, bool any) {
  for (int32_t i = 0; i < kCombatants; ++i)
    if (flags[i] != 0 && (any || shown(bslot, i))) mask[i] = 1;
}

// A slot of -1 leaves the mask as it was, so an attacker with nobody recorded ends up without a
// target.
void mark_one(TargetMask& mask, int32_t slot, const BattleSprites& bslot) {
  if (shown(bslot, slot)) mask[slot] = 1;
}

// The search doesn't wrap: starting at the first enemy slot, it returns -1 even if a hero is
// marked.
int32_t first_valid(const TargetMask& mask, int32_t from = 0) {
  for (int32_t i = from; i < kCombatants; ++i)
    if (mask[i] != 0) return i;
  return -1;
}

// The stat slot an attack's preferred target rule compares.
int32_t preferred_stat_slot(const AttackDefinition& attack) {
  // prefer_targ_stat counts from one, with 0 or less meaning the attack's own target_stat: 3
  // selects stat 2. The clamp keeps the result a legal index into the stat arrays whatever the
  // attack data holds.
  const int32_t s = attack.prefer_targ_stat > 0 ? attack.prefer_targ_stat - 1 : attack.target_stat;
  return std::clamp(s, 0, kBattleStats - 1);
}

// floor(cur * (10000 / max)) in floating point; false when max is 0 (no
// defined ratio: such a target ranks below every other).
bool stat_ratio(const BattleSprite& s, int32_t stat, double& ratio) {
  const int32_t max = s.stat.max[stat];
  if (max == 0) return false;
  // 50 of 200 gives 50 * 50 = 2500, and a stat at its maximum gives about 10000.
  ratio = std::floor(static_cast<double>(s.stat.cur[stat]) * (10000.0 / static_cast<double>(max)));
  return true;
}

// A sprite without a slice reads as position 0 and size 0, so distances can still be computed for
// it.
int32_t sprite_x(const BattleSprite& s) { return s.sl ? s.sl->X : 0; }
int32_t sprite_y(const BattleSprite& s) { return s.sl ? s.sl->Y : 0; }
int32_t sprite_w(const BattleSprite& s) { return s.sl ? s.sl->Width : 0; }
int32_t sprite_h(const BattleSprite& s) { return s.sl ? s.sl->Height : 0; }

}  // namespace

// The class marks slots first and the later passes only clear them, so an exclusion beats whatever
// the class allowed. An attacker outside the hero slots counts as the enemy side.
void GET_VALID_TARGS(TargetMask& mask, int32_t attacker, const AttackDefinition& attack, const BattleSprites& bslot) {
  mask.fill(0);
  const bool hero = IS_HERO(attacker);
  const int32_t own_first = hero ? 0 : kFirstEnemySlot;
  const int32_t own_last = hero ? kFirstEnemySlot - 1 : kCombatants - 1;
  const int32_t other_first = hero ? kFirstEnemySlot : 0;
  const int32_t other_last = hero ? kCombatants - 1 : kFirstEnemySlot - 1;
  // Null when the attacker has no battle slot; the classes that read its records then leave the
  // mask empty.
  const BattleSprite* me = attacker >= 0 && attacker < kBattleSlots ? &bslot[attacker] : nullptr;

  switch (attack.targ_class) {
    case 0: mark_if_shown(mask, bslot, other_first, other_last); break;
    case 1: mark_if_shown(mask, bslot, own_first, own_last); break;
    // The attacker is marked without asking vis, so it can target itself even while not shown.
    case 2:
      if (attacker >= 0 && attacker < kCombatants) mask[attacker] = 1;
      break;
    case 3: mark_if_shown(mask, bslot, 0, kCombatants - 1); break;
    // For a hero this takes in fallen party members; for an enemy it marks the same slots as class
    // 1.
    case 4:
      if (hero) mark_heroes_held(mask, false, bslot);
      else mark_if_shown(mask, bslot, kFirstEnemySlot, kCombatants - 1);
      break;
    case 5:
      mark_if_shown(mask, bslot, own_first, own_last);
      if (attacker >= 0 && attacker < kCombatants) mask[attacker] = 0;
      break;
    case 6:
      if (me) mark_one(mask, me->revenge, bslot);
      break;
    case 7:
      if (me) mark_flagged(mask, me->revengemask, bslot, false);
      break;
    case 8:
      if (me) mark_flagged(mask, me->last_targs, bslot, false);
      break;
    case 9:
      if (me) mark_flagged(mask, me->stored_targs, bslot, me->stored_targs_can_be_dead != 0);
      break;
    // Classes 10 and 15 are a pair: both mark dead heroes, 10 for a hero attacker and 15 for the
    // others. On the wrong side the mask stays empty.
    case 10:
      if (hero) mark_heroes_held(mask, true, bslot);
      break;
    case 11:
      if (me) mark_one(mask, me->thankvenge, bslot);
      break;
    case 12:
      if (me) mark_flagged(mask, me->thankvengemask, bslot, false);
      break;
    case 13:
      if (me) mark_one(mask, me->last_attacker, bslot);
      break;
    case 14:
      mark_heroes_held(mask, false, bslot);
      mark_if_shown(mask, bslot, kFirstEnemySlot, kCombatants - 1);
      break;
    case 15:
      if (!hero) mark_heroes_held(mask, true, bslot);
      break;
    case 16:
      if (hero) mark_if_shown(mask, bslot, kFirstEnemySlot, kCombatants - 1);
      else mark_heroes_held(mask, false, bslot);
      break;
    default: break;
  }

  // The exclusion arrays count from zero within their side, so entry 2 here clears slot
  // kFirstEnemySlot + 2.
  for (int32_t k = 0; k < 8; ++k)
    if (attack.cannot_target_enemy_slot[k]) mask[kFirstEnemySlot + k] = 0;
  for (int32_t k = 0; k < kFirstEnemySlot; ++k)
    if (attack.cannot_target_hero_slot[k]) mask[k] = 0;

  // A bequesting combatant is closed to everyone else but stays open to its own attacks.
  for (int32_t i = 0; i < kCombatants; ++i)
    if (i != attacker && bslot[i].bequesting != 0) mask[i] = 0;

  // Class 2 is exempt because an attacker flagged untargetable by its own side would otherwise
  // lose its only target.
  if (attack.targ_class != 2) {
    for (int32_t i = 0; i < kCombatants; ++i) {
      const bool untargetable = hero ? bslot[i].untargetable_by_heroes != 0 : bslot[i].untargetable_by_enemies != 0;
      if (untargetable) mask[i] = 0;
    }
  }
}

bool ATTACK_CAN_HIT_DEAD(int32_t attacker, const AttackDefinition& attack, bool stored_targs_can_be_dead) {
  const bool hero = IS_HERO(attacker);
  // The classes that reach mark_heroes_held in GET_VALID_TARGS answer true here for the same side
  // of attacker. Class 9 depends on the caller's flag instead, and only for heroes.
  switch (attack.targ_class) {
    case 4:
    case 10: return hero;
    case 9: return hero && stored_targs_can_be_dead;
    case 14: return true;
    case 15:
    case 16: return !hero;
    default: return false;
  }
}

bool ATTACK_CAN_HIT_DEAD(int32_t attacker, int32_t attack_id, bool stored_targs_can_be_dead) {
  AttackDefinition attack;
  LOADATTACKDATA(attack, attack_id);
  return ATTACK_CAN_HIT_DEAD(attacker, attack, stored_targs_can_be_dead);
}

bool CHECK_FOR_UNHITTABLE_INVISIBLE_FOE(int32_t attacker, int32_t target, const AttackDefinition& attack,
                                        const BattleSprites& bslot) {
  if (target < 0 || target >= kBattleSlots) return true;
  if (bslot[target].vis != 0) return false;
  const bool can_be_dead = attacker >= 0 && attacker < kBattleSlots && bslot[attacker].stored_targs_can_be_dead != 0;
  if (ATTACK_CAN_HIT_DEAD(attacker, attack, can_be_dead)) return false;
  // bslot[attacker] needs no range test of its own: it is read only when attacker equals target,
  // which was checked above.
  return !(target == attacker && bslot[attacker].self_bequesting != 0);
}

int32_t TARGETMASKCOUNT(const TargetMask& mask) {
  return static_cast<int32_t>(std::count_if(mask.begin(), mask.end(), [](int32_t v) { return v != 0; }));
}

int32_t TARGENEMYCOUNT(const BattleSprites& bslot, bool alone_check) {
  int32_t count = 0;
  for (int32_t i = kFirstEnemySlot; i < kCombatants; ++i) {
    const BattleSprite& s = bslot[i];
    if (s.vis == 0 || s.stat.cur[0] <= 0) continue;
    if (alone_check && s.ignore_for_alone != 0) continue;
    ++count;
  }
  return count;
}

int32_t QUICK_BATTLE_DISTANCE(int32_t a, int32_t b, const BattleSprites& bslot) {
  const BattleSprite& sa = bslot[a];
  const BattleSprite& sb = bslot[b];
  // Sums and squares are done in 64 bits and capped only at the end, so far-off sprites can't wrap
  // to a small distance. Bottom middles at (26, 60) and (56, 100) give 30 * 30 + 40 * 40 = 2500.
  const int64_t dx = std::abs(int64_t{sprite_x(sa)} + sprite_w(sa) / 2 - (int64_t{sprite_x(sb)} + sprite_w(sb) / 2));
  const int64_t dy = std::abs(int64_t{sprite_y(sa)} + sprite_h(sa) - (int64_t{sprite_y(sb)} + sprite_h(sb)));
  const int64_t d = dx * dx + dy * dy;
  return static_cast<int32_t>(std::min<int64_t>(d, std::numeric_limits<int32_t>::max()));
}

int32_t FIND_PREFERRED_TARGET(const TargetMask& mask, int32_t attacker, const AttackDefinition& attack,
                              const BattleSprites& bslot) {
  const bool hero = IS_HERO(attacker);
  int32_t rule = attack.prefer_targ;
  // Rule 0 means the default: the first valid slot for a hero, but a random one when targ_set is
  // 3, and a random one for enemies.
  if (rule == 0) rule = hero ? (attack.targ_set == 3 ? 4 : 1) : 4;
  const int32_t s = preferred_stat_slot(attack);
  int32_t found = -1;

  switch (rule) {
    case 1:
      // For classes that cover both sides, a hero's cursor starts among the enemies. If none is
      // valid, the fallback at the end picks the first marked hero.
      if (hero && (attack.targ_class == 3 || attack.targ_class == 14)) found = first_valid(mask, kFirstEnemySlot);
      else found = first_valid(mask);
      break;
    case 2:
    case 3: {
      // Rule 2 seeks the nearest and rule 3 the farthest. Under rule 2 a squared distance must be
      // below 200000 to win, so a gap of 400 by 200 is left to the fallback.
      int32_t best = rule == 2 ? 200000 : -1;
      for (int32_t i = 0; i < kCombatants; ++i) {
        if (mask[i] == 0) continue;
        // The attacker is used directly as an index, so these two rules need it to be a real
        // battle slot.
        const int32_t d = QUICK_BATTLE_DISTANCE(attacker, i, bslot);
        // The comparison is strict, so on a tie the lower slot stays chosen.
        if (rule == 2 ? d < best : d > best) {
          best = d;
          found = i;
        }
      }
      break;
    }
    case 4:
      // Drawing again until a marked slot comes up gives each marked slot the same chance. The cap
      // ends the loop when the mask is empty.
      for (int32_t tries = 0; tries < 1000; ++tries) {
        const int32_t i = RANDINT(kCombatants);
        if (mask[i] != 0) {
          found = i;
          break;
        }
      }
      break;
    case 5:
    case 6: {
      // Rule 5 looks for the lowest current value and rule 6 for the highest.
      int32_t best = rule == 5 ? 32767 : -1;
      for (int32_t i = 0; i < kCombatants; ++i) {
        if (mask[i] == 0) continue;
        const int32_t v = bslot[i].stat.cur[s];
        if (rule == 5 ? v < best : v > best) {
          best = v;
          found = i;
        }
      }
      break;
    }
    case 7:
    case 8: {
      // Rule 7 wants the lowest share of the maximum and rule 8 the highest. The start of 10001
      // lies just above a full ratio, so a target at its maximum can still win rule 7.
      double best = rule == 7 ? 10001.0 : -1.0;
      for (int32_t i = 0; i < kCombatants; ++i) {
        double ratio = 0;
        if (mask[i] == 0 || !stat_ratio(bslot[i], s, ratio)) continue;
        if (rule == 7 ? ratio < best : ratio > best) {
          best = ratio;
          found = i;
        }
      }
      break;
    }
    default: break;
  }
  return found >= 0 ? found : first_valid(mask);
}

void CONFIRM_AUTO_FIRST(const TargetMask& mask, TargetList& targets) {
  const int32_t first = first_valid(mask);
  if (first >= 0) targets[0] = first;
}

void CONFIRM_AUTO_FOCUS(int32_t attacker, const TargetMask& mask, const AttackDefinition& attack,
                        const BattleSprites& bslot, TargetList& targets) {
  // Unlike CONFIRM_AUTO_FIRST, this writes -1 over the first entry when the mask is empty.
  targets[0] = FIND_PREFERRED_TARGET(mask, attacker, attack, bslot);
}

void CONFIRM_AUTO_SPREAD(const TargetMask& mask, TargetList& targets) {
  // Entries after the last valid slot are not touched, so the caller must have filled the list
  // with -1 beforehand.
  size_t next = 0;
  for (int32_t i = 0; i < kCombatants; ++i)
    if (mask[i] != 0) targets[next++] = i;
}

bool AUTOTARGET(int32_t attacker, const AttackDefinition& attack, BattleSprites& bslot, TargetList& targets,
                bool queue, int32_t blocking, bool dont_retarget) {
  TargetMask mask;
  GET_VALID_TARGS(mask, attacker, attack, bslot);
  targets.fill(-1);

  switch (attack.targ_set) {
    case 0:
    case 3: CONFIRM_AUTO_FOCUS(attacker, mask, attack, bslot, targets); break;
    case 1: CONFIRM_AUTO_SPREAD(mask, targets); break;
    case 2:
      // Spreads in 33 of 100 draws and otherwise focuses on one target.
      if (RANDINT(100) < 33) CONFIRM_AUTO_SPREAD(mask, targets);
      else CONFIRM_AUTO_FOCUS(attacker, mask, attack, bslot, targets);
      break;
    case 4: CONFIRM_AUTO_FIRST(mask, targets); break;
    default: break;
  }

  const bool found = std::any_of(targets.begin(), targets.end(), [](int32_t t) { return t >= 0; });
  // The queue receives attack.id rather than the record, so a caller that passes its own
  // definition must have its id set.
  if (queue) QUEUE_ATTACK(attack.id, attacker, targets, blocking, dont_retarget);
  return found;
}

bool AUTOTARGET(int32_t attacker, const AttackDefinition& attack, BattleSprites& bslot, bool queue, int32_t blocking,
                bool dont_retarget) {
  TargetList targets;
  return AUTOTARGET(attacker, attack, bslot, targets, queue, blocking, dont_retarget);
}

bool AUTOTARGET(int32_t attacker, int32_t attack_id, BattleSprites& bslot, TargetList& targets, bool queue,
                int32_t blocking, bool dont_retarget) {
  AttackDefinition attack;
  LOADATTACKDATA(attack, attack_id);
  return AUTOTARGET(attacker, attack, bslot, targets, queue, blocking, dont_retarget);
}

bool AUTOTARGET(int32_t attacker, int32_t attack_id, BattleSprites& bslot, bool queue, int32_t blocking,
                bool dont_retarget) {
  TargetList targets;
  return AUTOTARGET(attacker, attack_id, bslot, targets, queue, blocking, dont_retarget);
}
