/*
 * Carries one landed attack through a fixed sequence: tags for use, the hit roll by INFLICT, then
 * either miss or fail text or the side effects of a hit, then fading, spawning, counterattacks and
 * payment. It works on the shared battle state, the combatant records and the attack queue in
 * battle_run. It is called once per target, so whatever belongs to the attack as a whole is
 * guarded by bat.costs_paid. The remaining functions repair queued target lists and the player's
 * targeting after a death or a cancelled turn.
 */
#include "battle/resolution.h"

#include "battle/attackcosts.h"
#include "battle/attackqueue.h"
#include "battle/battleheroes.h"
#include "battle/battlehooks.h"
#include "battle/chains.h"
#include "battle/deathcheck.h"
#include "battle/enemyload.h"
#include "battle/heromenus.h"
#include "battle/inflict.h"
#include "battle/runaway.h"
#include "battle/targets.h"
#include "battle/victory.h"
#include "gamedata/names.h"
#include "state/autotags.h"
#include "state/inventory.h"
#include "state/tags.h"
#include "util/report.h"
#include "util/strings.h"

#include <string>
#include <utility>

namespace {

constexpr int32_t kTrue = -1;

// Tag conditions of an attack.
constexpr int32_t kWhenUsed = 1, kWhenHit = 2, kWhenMissed = 3, kWhenKilled = 4;

// The second condition is tested after the first has set its tag, so its tagcheck can depend on
// that result.
void check_tags(const AttackDefinition& attack, int32_t when) {
  CHECKTAGCOND(attack.tagset[0], when);
  CHECKTAGCOND(attack.tagset[1], when);
}

bool valid_slot(int32_t slot) { return slot >= 0 && slot < kBattleSlots; }

// The once-per-attack payment: costs and the used-up item.
void pay_attack_costs(const AttackDefinition& attack, int32_t attacker, BattleState& bat, BattleSprites& bslot) {
  SUBTRACT_ATTACK_COSTS(attack, attacker, bslot);
  BattleSprite& a = bslot[attacker];
  // A negative consume_item means no item is pending. It goes back to -1 whatever CONSUMEITEM
  // returns, so the next attack of this combatant does not use the item up again.
  if (a.consume_item >= 0) {
    if (CONSUMEITEM(a.consume_item)) {
      SETBIT(bat.item_usable.data(), static_cast<int32_t>(bat.item_usable.size()), 0, a.consume_item, 0);
      EVALITEMTAGS();
    }
    a.consume_item = -1;
  }
  bat.costs_paid = kTrue;
}

// The effects of an attack that took effect on target, up to theft.
void on_hit(int32_t target, int32_t attacker, AttackDefinition& attack, BattleState& bat, BattleSprites& bslot,
            BattleFormation& formdata) {
  BattleSprite& t = bslot[target];
  // The transformation comes first, so the reward erasure and the HP test below work on the record
  // as CHANGEFOE left it.
  if (attack.transmog_enemy >= 0 && IS_ENEMY(target))
    CHANGEFOE(bat, target - kFirstEnemySlot, transmog_settings(attack), formdata, bslot);
  BATTLE_ATTACK_CANCEL_TARGET_ATTACK(target, bat, bslot, attack);
  if (attack.erase_rewards) {
    t.enemy.gold_reward = 0;
    t.enemy.exp_reward = 0;
    t.enemy.item_rate = 0;
    t.enemy.rare_item_rate = 0;
  }
  // The three endings exclude one another, in this order. A flight blocked by a no_run enemy shows
  // the alert and does not fall through to force_victory or force_run.
  if (attack.cause_heroes_run) {
    if (CHECKNORUNBIT(bslot)) {
      bat.alert = bat.cannot_run_caption;
      bat.alert_ticks = kCannotRunTicks;
    } else {
      bat.flee = 1;
    }
  } else if (attack.force_victory) {
    TRIGGER_VICTORY(bat, bslot);
  } else if (attack.force_run) {
    // BATTLE_RUN_AWAY adds 1 and compares with 11, so this value finishes the flight on its next
    // call, while the 1 set above takes ten calls. The no-run rule is not asked here.
    bat.flee = 11;
  }
  check_tags(attack, kWhenHit);
  // The kill tags come on top of the hit tags, and they look only at the HP left, so hitting a
  // target that was already at 0 sets them too.
  if (t.stat.cur[0] <= 0) check_tags(attack, kWhenKilled);
  // TRYTHEFT must stay on the left of the condition, because the theft has to happen whether or
  // not a menu is open. The usable items are worked out again only while a hero has the turn.
  if (TRYTHEFT(bat, attacker, target, attack, bslot) && bat.hero_turn >= 0)
    CHECKITEMUSABILITY(bat.item_usable, bslot, bat.hero_turn);
}

}  // namespace

void CHECKTAGCOND(const AttackTagCondition& cond, int32_t when) {
  if (cond.when != when) return;
  // A tagcheck of 0 means the tag is set without a further condition.
  if (cond.tagcheck != 0 && !ISTAG(cond.tagcheck, 0)) return;
  SETTAG(cond.tag, kTagSetBySign);
  TAG_UPDATES(false);
}

void BATTLE_ATTACK_DO_INFLICT(int32_t target, int32_t target_count, AttackDefinition& attack, BattleState& bat,
                              BattleSprites& bslot, BattleFormation& formdata) {
  const int32_t attacker = bat.acting;
  // The target must be a combatant, while the attacker may be any battle slot.
  if (target < 0 || target >= kCombatants || !valid_slot(attacker)) {
    showbug("BATTLE_ATTACK_DO_INFLICT: bad target " + std::to_string(target) + " or attacker " +
            std::to_string(attacker));
    return;
  }
  BattleSprite& t = bslot[target];

  check_tags(attack, kWhenUsed);
  // Both keep their 0 after a miss or fail, and BATTLE_COUNTERATTACKS receives them that way
  // together with the result.
  int32_t h = 0, targstat = 0;
  const int32_t result = INFLICT(h, targstat, attacker, target, bslot[attacker], t, attack, target_count);
  if (result != kInflictHit) {
    if (result == kInflictMissed && !attack.no_miss_text) t.harm.text = READGLOBALSTRING(120, "miss", 20);
    else if (result == kInflictFailed && !attack.no_fail_text) t.harm.text = READGLOBALSTRING(122, "fail", 20);
    // A failed attack counts as missed for the tags; only the text differs.
    check_tags(attack, kWhenMissed);
  } else {
    on_hit(target, attacker, attack, bat, bslot, formdata);
  }

  TRIGGERFADE(target, bslot);
  // A target with HP left is shown again and any dissolve is stopped, which also brings back one
  // that this attack revived. It has to follow TRIGGERFADE to have the last word.
  if (t.stat.cur[0] >= 1) {
    t.vis = kTrue;
    t.dissolve = 0;
  }
  if (IS_ENEMY(target) && !attack.no_spawn_on_hit) BATTLE_SPAWN_ON_HIT(target, bat, bslot, formdata);
  BATTLE_COUNTERATTACKS(bat, h, targstat, target, attack, bslot, result);
  // The first target processed pays and sets costs_paid, so an attack on three targets is charged
  // once.
  if (!bat.costs_paid) pay_attack_costs(attack, attacker, bat, bslot);
  if (LIVEHEROCOUNT(bslot) == 0) bat.atk.id = -1;
}

void BATTLE_ATTACK_CANCEL_TARGET_ATTACK(int32_t target, BattleState& bat, BattleSprites& bslot,
                                        const AttackDefinition& attack) {
  if (!valid_slot(target)) return;
  if (attack.cancel_targ_attack) {
    for (int32_t i = 0; i < static_cast<int32_t>(battle_run.atkq.size()); ++i) {
      if (!battle_run.atkq[i].used || battle_run.atkq[i].attacker != target) continue;
      AttackDefinition queued;
      // The queue entry holds just an attack id, so the definition is loaded to learn whether it
      // may be cancelled.
      LOADATTACKDATA(queued, battle_run.atkq[i].attack);
      if (!queued.not_cancellable) CLEAR_ATTACK_QUEUE_SLOT(i);
    }
  }
  const BattleSprite& t = bslot[target];
  // The stun stat below its maximum means stunned, for instance 8 of 10. INFLICT has already run,
  // so a stun from this very hit counts. Stun alone closes the menu but leaves the queued attacks
  // in place.
  const bool stunned = t.stat.cur[STAT_STUN] < t.stat.max[STAT_STUN];
  if ((attack.cancel_targ_attack || stunned) && target == bat.hero_turn) {
    bat.targ.mode = 0;
    bat.hero_turn = -1;
    bslot[target].attack = 0;
  }
}

void BATTLE_REEVALUATE_DEAD_TARGETS(int32_t dead, BattleState& bat, BattleSprites& bslot) {
  for (int32_t i = 0; i < static_cast<int32_t>(battle_run.atkq.size()); ++i) {
    QueuedAttack& entry = battle_run.atkq[i];
    if (!entry.used) continue;
    AttackDefinition attack;
    LOADATTACKDATA(attack, entry.attack);
    // The attacker's index is checked before use, since the entry may name a slot outside bslot.
    const bool stored_dead = valid_slot(entry.attacker) && bslot[entry.attacker].stored_targs_can_be_dead;
    if (!ATTACK_CAN_HIT_DEAD(entry.attacker, attack, stored_dead)) BATTLE_SORT_AWAY_DEAD_T_TARGET(dead, entry.t);
    // Live targets stay packed at the front, so -1 in the first place means the list is empty.
    if (entry.t[0] != -1) continue;
    if (entry.dont_retarget) CLEAR_ATTACK_QUEUE_SLOT(i);
    else if (valid_slot(entry.attacker)) AUTOTARGET(entry.attacker, attack, bslot, entry.t, false);
  }
  // Targeting that may pick the dead keeps this slot. The queue has been dealt with by now, so
  // returning here skips the player's part alone.
  if (bat.targ.hit_dead || dead < 0 || dead >= kCombatants) return;
  bat.targ.mask[dead] = 0;
  bat.targ.selected[dead] = 0;
  if (bat.targ.pointer != dead) return;
  // The cursor stood on the dead slot, so it moves to the lowest slot still in the mask. If there
  // is none, targeting closes and the pointer returns to 0 to remain a usable index.
  bat.targ.pointer = 0;
  while (bat.targ.pointer < kCombatants && !bat.targ.mask[bat.targ.pointer]) ++bat.targ.pointer;
  if (bat.targ.pointer == kCombatants) {
    bat.targ.pointer = 0;
    bat.targ.mode = 0;
  }
}

void BATTLE_SORT_AWAY_DEAD_T_TARGET(int32_t dead, TargetList& targets) {
  // Each swap puts dead at i + 1, where the next step finds it again and carries it on. With dead
  // 3, the list 3, 5, -1 becomes 5, 3, -1, then 5, -1, 3, and the last line turns the final 3 into
  // -1.
  for (size_t i = 0; i + 1 < targets.size(); ++i)
    if (targets[i] == dead) std::swap(targets[i], targets[i + 1]);
  if (targets.back() == dead) targets.back() = -1;
}

bool CHECK_HAS_REMAINING_TARGETS(const BattleState& bat, const BattleSprites& bslot, const TargetList& targets) {
  // An attack able to hit the dead passes without a look at the list.
  if (ATTACK_CAN_HIT_DEAD(bat.acting, bat.atk.id, true)) return true;
  // A target at 0 HP still counts while it is visible.
  for (int32_t t : targets)
    if (valid_slot(t) && (bslot[t].stat.cur[0] >= 1 || bslot[t].vis)) return true;
  return false;
}

bool IS_AMONG_TARGETS(int32_t slot, const TargetList& targets) {
  // Unused entries are -1, and the test for t >= 0 keeps a slot of -1 from matching them.
  for (int32_t t : targets)
    if (t >= 0 && t == slot) return true;
  return false;
}
