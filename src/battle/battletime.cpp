/*
 * Moves a battle forward one call at a time in either of two modes. Both modes end in the same
 * step: BATTLE_CHECK_DELAYS takes a due entry from the shared queue battle_run.atkq and copies it
 * into bat, and while bat.atk.id holds it, time stands still for the rest of the queue. In active
 * mode, filling ready meters lead to hero_turn and enemy_turn. In turn mode, a choosing phase
 * hands out those turns slot by slot, then the queued delays, shifted by initiative, set the order
 * of the attacks.
 */
#include "battle/battletime.h"

#include "battle/attackqueue.h"
#include "battle/battlehooks.h"
#include "battle/deathcheck.h"
#include "battle/inflict.h"
#include "battle/targets.h"
#include "gamedata/attack.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/uilook.h"

#include <algorithm>
#include <array>
#include <climits>

namespace {

// One step of recovery towards the maximum.
void recover(BattleSprite& s, int32_t stat) {
  // A value already at or above its maximum is left as it is, so this never lowers one.
  if (s.stat.cur[stat] < s.stat.max[stat]) s.stat.cur[stat] += 1;
}

// The turn-based recovery, one step per round. Active mode has its own loop in BATTLE_METERS,
// because there a stunned slot must also give up its turn.
void recover_mute_and_stun(BattleSprites& bslot) {
  for (int32_t slot = 0; slot < kCombatants; ++slot) {
    recover(bslot[slot], STAT_MUTE);
    recover(bslot[slot], STAT_STUN);
  }
}

// The poison and regen accumulators grow by the larger of SPEED and 7; true
// when the accumulator reached 1500 (it is then 0). The sum is taken in 64
// bits, so a SPEED near the 32-bit limit acts at once instead of wrapping.
bool repeat_step(int32_t& repeat, const BattleSprite& s) {
  // With the accumulator at 1495 and SPEED 3, the sum is 1495 + 7 = 1502: the step acts, and the 2
  // above the limit are dropped.
  const int64_t sum = int64_t{repeat} + std::max(s.stat.cur[8], 7);
  repeat = sum >= kRepeatActs ? 0 : static_cast<int32_t>(sum);
  return sum >= kRepeatActs;
}

// Not acting, dissolving, stunned or already ready: the ready meter may grow
// unless a queued attack blocks it.
bool meter_free(const BattleSprite& s) {
  return s.attack == 0 && s.dissolve == 0 && !is_stunned(s) && s.ready != -1;
}

// Clearing ready alone would not last, since other code can set it again; no_turn keeps the slot
// out of HERO_OR_ENEMY_CAN_TAKE_A_TURN until READY_ALL_VALID_UNITS clears it for the next round.
void lose_turn(BattleSprite& s) {
  s.ready = 0;
  s.ready_meter = 0;
  s.no_turn = -1;
}

}  // namespace

// ---- Active-time ------------------------------------------------------------------------

void ACTIVE_MODE_STATE_MACHINE(BattleState& bat, BattleSprites& bslot, BattleFormation& formdata) {
  // Due attacks are looked for even while an open menu holds the meters. The death check runs
  // whether or not time passes, and before turns are handed out, so that these see its outcome.
  if (BATTLE_TIME_CAN_PASS(bat)) {
    if (BATTLE_METERS_CAN_ADVANCE(bat, bslot)) BATTLE_METERS(bat, bslot, formdata);
    BATTLE_CHECK_DELAYS(bat, bslot);
  }
  FULLDEATHCHECK(-1, bat, bslot, formdata);
  BATTLE_CHECK_FOR_HERO_TURNS(bat, bslot, formdata);
  BATTLE_CHECK_FOR_ENEMY_TURNS(bat, bslot, formdata);
}

// An attack keeps atk.id set while it plays, so meters and queue wait for it and a second attack
// cannot start on top of it.
bool BATTLE_TIME_CAN_PASS(const BattleState& bat) {
  if (bat.atk.id != -1 || bat.vic.state != 0) return false;
  if (PREFBIT(21) && bat.caption_time >= 1) return false;
  return true;
}

// The order of the tests matters: without a hero's turn, or with no enemy left to count, the
// meters run whatever the preference bits say. Bit 13 then holds them for the whole hero turn, bit
// 0 only in a submenu and bit 35 only while targets are picked.
bool BATTLE_METERS_CAN_ADVANCE(const BattleState& bat, const BattleSprites& bslot) {
  if (bat.hero_turn < 0) return true;
  if (TARGENEMYCOUNT(bslot, false) == 0) return true;
  if (PREFBIT(13)) return false;
  if (PREFBIT(0) && bat.menu_mode > 0) return false;
  if (PREFBIT(35) && bat.targ.mode > 0) return false;
  return true;
}

// The test for a single slot; BATTLE_METERS makes the same decision from a mask built once for all
// slots.
bool READY_METER_MAY_GROW(const BattleState& bat, const BattleSprites& bslot, int32_t slot) {
  return meter_free(bslot[slot]) && !BLOCKED_BY_ATTACK(bat, slot);
}

void BATTLE_METERS(BattleState& bat, BattleSprites& bslot, BattleFormation& formdata) {
  // A flight in progress freezes everything below: meters, poison, regen, recovery from stun and
  // mute, and the queue's delays.
  if (bat.flee >= 1) return;
  // Which meters the queue holds back, from one pass over it. Only a poison
  // or regen step (its death check drops and queues attacks) changes another
  // slot's entries, so the mask is taken again after one.
  uint32_t blocked = BLOCKED_COMBATANTS(bat);
  for (int32_t slot = 0; slot < kCombatants; ++slot) {
    BattleSprite& s = bslot[slot];
    // The accumulator moves only while the slot is poisoned; otherwise it keeps its value for the
    // next poisoning.
    if (is_poisoned(s) && repeat_step(s.poison_repeat, s)) {
      DO_POISON(slot, bat, bslot, formdata);
      blocked = BLOCKED_COMBATANTS(bat);
    }
    if (is_regenerating(s) && repeat_step(s.regen_repeat, s)) {
      DO_REGEN(slot, bat, bslot, formdata);
      blocked = BLOCKED_COMBATANTS(bat);
    }
    // Tested after poison and regen, so a slot that these have just set dissolving does not gain
    // on its meter.
    if (meter_free(s) && (blocked >> slot & 1) == 0) {
      // In 64 bits: a SPEED near the 32-bit limit fills the meter; a negative
      // one empties it no further than the 32-bit floor.
      const int64_t meter = std::min<int64_t>(kReadyMeterFull, int64_t{s.ready_meter} + s.stat.cur[8]);
      s.ready_meter = static_cast<int32_t>(std::max<int64_t>(meter, INT32_MIN));
      // While anim_wait is set, a full meter stays at 1000, since the sum is capped there, and is
      // tried again on the next call.
      if (s.ready_meter == kReadyMeterFull && bat.anim_wait == 0) {
        // For a slot held by a turn-delayed attack, a full meter counts as one turn gone by: the
        // delays are updated and the meter starts again from 0.
        if (HAS_BLOCKING_TURN_DELAYED_ATTACKS(slot)) {
          s.ready_meter = 0;
          UPDATE_TURN_DELAYS_IN_ATTACK_QUEUE(slot);
        } else {
          s.ready = -1;
        }
      }
    }
  }
  // Mute and stun recover once a second rather than once a call; second_tick remembers when that
  // last happened.
  if (bat.tick >= bat.second_tick + IDEAL_TICKS_PER_SECOND()) {
    for (int32_t slot = 0; slot < kCombatants; ++slot) {
      BattleSprite& s = bslot[slot];
      recover(s, STAT_MUTE);
      recover(s, STAT_STUN);
      // Stun also takes away a turn already handed out, so an open hero menu or a waiting enemy
      // does not act.
      if (is_stunned(s)) {
        s.ready = 0;
        if (bat.hero_turn == slot) bat.hero_turn = -1;
        if (bat.enemy_turn == slot) bat.enemy_turn = -1;
      }
    }
    bat.second_tick = bat.tick;
  }
  // Done here and not in BATTLE_CHECK_DELAYS, so queued delays stand still whenever the meters do.
  DECREMENT_ATTACK_QUEUE_DELAYS(bslot);
}

void BATTLE_CHECK_FOR_HERO_TURNS(BattleState& bat, BattleSprites& bslot, const BattleFormation&) {
  // The starting slot moves on with each call, even while a hero has the turn, so low slots get no
  // standing priority. Starting from 2, the search goes 2, 3, 0, 1.
  LOOPVAR(bat.next_hero, 0, 3, 1);
  if (bat.hero_turn >= 0) return;
  if (PREFBIT(23) && bat.atk.id >= 0) return;
  for (int32_t i = 0; i < 4; ++i)  // next_hero is within 0-3 from here
    if (BATTLE_CHECK_A_HERO_TURN(bat, bslot, (bat.next_hero + i) % 4)) return;
}

void BATTLE_CHECK_FOR_ENEMY_TURNS(BattleState& bat, BattleSprites& bslot, const BattleFormation&) {
  // The same rotation over the eight enemy slots: with next_enemy at 10 the search goes 10, 11,
  // then 4 + (6 + 2) % 8 = 4.
  LOOPVAR(bat.next_enemy, 4, 11, 1);
  if (bat.enemy_turn >= 0) return;
  for (int32_t i = 0; i < 8; ++i)  // next_enemy is within 4-11 from here
    if (BATTLE_CHECK_AN_ENEMY_TURN(bat, bslot, 4 + (bat.next_enemy - 4 + i) % 8)) return;
}

// ---- Shared -----------------------------------------------------------------------------

bool HERO_OR_ENEMY_CAN_TAKE_A_TURN(int32_t slot, const BattleState& bat, const BattleSprites& bslot) {
  // A non-zero ready is not enough: the slot may have died, lost its turn or queued a blocking
  // attack since it became ready.
  const BattleSprite& s = bslot[slot];
  return s.ready != 0 && is_alive(bslot, slot) && bat.death_mode == 0 && !HAS_BLOCKING_TURN_DELAYED_ATTACKS(slot) &&
         s.no_turn == 0;
}

bool BATTLE_CHECK_A_HERO_TURN(BattleState& bat, BattleSprites& bslot, int32_t slot) {
  if (!HERO_OR_ENEMY_CAN_TAKE_A_TURN(slot, bat, bslot)) return false;
  bat.hero_turn = slot;
  // The menu opens at its first entry and on the main level, not where this hero left it last
  // time.
  bslot[slot].menust.pt = bslot[slot].menust.first;
  bat.menu_mode = 0;
  return true;
}

bool BATTLE_CHECK_AN_ENEMY_TURN(BattleState& bat, BattleSprites& bslot, int32_t slot) {
  if (!HERO_OR_ENEMY_CAN_TAKE_A_TURN(slot, bat, bslot)) return false;
  bat.enemy_turn = slot;
  return true;
}

void BATTLE_CHECK_DELAYS(BattleState& bat, BattleSprites& bslot) {
  for (int32_t i = 0; i < static_cast<int32_t>(battle_run.atkq.size()); ++i) {
    QueuedAttack& entry = battle_run.atkq[i];
    // Entries that are not yet due are passed over, not waited for, so a later one with no delay
    // left can start first.
    if (!ATKQ_ATTACK_ACTIVE(entry, bslot) || entry.delay > 0) continue;
    const int32_t first = entry.t[0];
    // Without a valid first target there is nothing to start; the entry is dropped and the search
    // goes on.
    if (first < 0 || first >= kCombatants) {
      CLEAR_ATTACK_QUEUE_SLOT(i);
      continue;
    }
    const int32_t attacker = entry.attacker;
    if (!is_alive(bslot, first)) {
      AttackDefinition def;
      LOADATTACKDATA(def, entry.attack);
      const BattleSprite& a = bslot[attacker];
      // A dying attacker's bequest aimed at itself is let through, although its target no longer
      // counts as alive.
      const bool self_bequest = first == attacker && a.bequesting;
      if (!ATTACK_CAN_HIT_DEAD(attacker, def, a.stored_targs_can_be_dead != 0) && !self_bequest) {
        // An entry that may not pick new targets is lost with its dead one. The return ends the
        // search, so other due entries wait for the next call.
        if (entry.dont_retarget) {
          CLEAR_ATTACK_QUEUE_SLOT(i);
          bat.atk.id = -1;
          bat.acting = -1;
          bat.anim_targets.fill(-1);
          bat.anim_blocking = -1;
          bat.anim_ready = 0;
          return;
        }
        AUTOTARGET(attacker, def, bslot, entry.t, false);
      }
    }
    // The entry is a reference into the queue, so its fields are copied out before the slot is
    // cleared. With anim_ready at 0, battle_tick builds the attack's script next.
    bat.atk.id = entry.attack;
    bat.acting = attacker;
    bat.anim_targets = entry.t;
    bat.anim_blocking = entry.blocking;
    bat.anim_ready = 0;
    CLEAR_ATTACK_QUEUE_SLOT(i);
    return;
  }
}

void DO_POISON(int32_t slot, BattleState& bat, BattleSprites& bslot, BattleFormation& formdata) {
  const BattleSprite& s = bslot[slot];
  // The harm grows with the distance below the maximum: 70 of 100 gives a base of 30, which RANGE
  // then varies.
  const int32_t harm = RANGE(s.stat.max[STAT_POISON] - s.stat.cur[STAT_POISON], 20);
  QUICKINFLICT(harm, slot, bslot, gamedata_run.uilook[uiBattlePoison]);
  TRIGGERFADE(slot, bslot);
  FULLDEATHCHECK(-1, bat, bslot, formdata);
}

void DO_REGEN(int32_t slot, BattleState& bat, BattleSprites& bslot, BattleFormation& formdata) {
  const BattleSprite& s = bslot[slot];
  // The operands are the other way round than for poison, so 70 of 100 gives -30, a harm of the
  // opposite sign.
  const int32_t harm = RANGE(s.stat.cur[STAT_REGEN] - s.stat.max[STAT_REGEN], 20);
  QUICKINFLICT(harm, slot, bslot, gamedata_run.uilook[uiBattleRegen]);
  TRIGGERFADE(slot, bslot);
  FULLDEATHCHECK(-1, bat, bslot, formdata);
}

// ---- Turn-based -------------------------------------------------------------------------

void TURN_MODE_STATE_MACHINE(BattleState& bat, BattleSprites& bslot, BattleFormation& formdata) {
  // Nothing moves on while an attack runs or somebody is still choosing; the callers of later
  // ticks come back here until both are over.
  if (bat.vic.state != 0 || bat.death_mode != 0 || bat.atk.id >= 0) return;
  if (bat.hero_turn >= 0 || bat.enemy_turn >= 0) return;
  if (bat.turn.choosing) {
    // Going back steps down at least one slot, then on past heroes who are dead or lost their
    // turn. The hero found has the blocking attacks cancelled and is made ready again, or the
    // check below would refuse the turn.
    if (bat.turn.go_back) {
      bool found = false;
      do {
        bat.next_hero = std::max(0, bat.next_hero - 1);
        if (is_alive(bslot, bat.next_hero) && bslot[bat.next_hero].no_turn == 0) found = true;
      } while (!found && bat.next_hero > 0);
      if (found) {
        CANCEL_BLOCKING_ATTACKS_FOR_HERO_OR_ENEMY(bat.next_hero);
        bslot[bat.next_hero].ready = -1;
        bslot[bat.next_hero].ready_meter = kReadyMeterFull;
      }
      bat.turn.go_back = 0;
    }
    // The index moves on before the return, so the next call continues with the following slot.
    // Enemies choose once all four hero slots are done.
    while (bat.next_hero < 4) {
      const bool given = BATTLE_CHECK_A_HERO_TURN(bat, bslot, bat.next_hero);
      bat.next_hero += 1;
      if (given) return;
    }
    while (bat.next_enemy < kCombatants) {
      const bool given = BATTLE_CHECK_AN_ENEMY_TURN(bat, bslot, bat.next_enemy);
      bat.next_enemy += 1;
      if (given) return;
    }
    recover_mute_and_stun(bslot);
    // Has to wait until everyone has chosen, because it shifts entries already in the queue.
    // Clearing choosing keeps it to once a round.
    APPLY_INITIATIVE_ORDER(bslot);
    bat.turn.choosing = 0;
  }
  if (PENDING_ATTACKS_FOR_THIS_TURN(bat, bslot)) TURN_MODE_TIME_PASSAGE(bat, bslot);
  else START_NEXT_TURN(bat, bslot, formdata);
}

void START_NEXT_TURN(BattleState& bat, BattleSprites& bslot, BattleFormation& formdata) {
  bat.turn.choosing = -1;
  bat.next_hero = 0;
  bat.next_enemy = kFirstEnemySlot;
  // Comes before the loop, since it clears no_turn, which lose_turn then sets for stunned or
  // blocked slots.
  READY_ALL_VALID_UNITS(bslot, formdata);
  for (int32_t slot = 0; slot < kCombatants; ++slot) {
    if (is_poisoned(bslot[slot])) DO_POISON(slot, bat, bslot, formdata);
    if (is_regenerating(bslot[slot])) DO_REGEN(slot, bat, bslot, formdata);
    if (is_stunned(bslot[slot])) lose_turn(bslot[slot]);
    if (HAS_BLOCKING_TURN_DELAYED_ATTACKS(slot)) lose_turn(bslot[slot]);
  }
  // Follows poison and regen, so a slot they killed gets no rank. The turn delays are updated
  // last: the loop above must see them as they stood when the round began.
  CALC_INITIATIVE_ORDER(bslot, formdata);
  for (int32_t slot = 0; slot < kCombatants; ++slot) UPDATE_TURN_DELAYS_IN_ATTACK_QUEUE(slot);
}

void READY_ALL_VALID_UNITS(BattleSprites& bslot, const BattleFormation& formdata) {
  for (int32_t slot = 0; slot < kCombatants; ++slot) {
    bslot[slot].no_turn = 0;
    if (is_present(formdata, slot) && is_alive(bslot, slot)) {
      bslot[slot].ready = -1;
      bslot[slot].ready_meter = kReadyMeterFull;
    }
  }
}

void CALC_INITIATIVE_ORDER(BattleSprites& bslot, const BattleFormation& formdata) {
  struct Key {
    int32_t slot;
    int64_t key;  // SPEED x 100 + a tie-break fits only in 64 bits
  };
  std::array<Key, kCombatants> keys;
  const bool no_random = PREFBIT(51);
  for (int32_t slot = 0; slot < kCombatants; ++slot) {
    bslot[slot].initiative_order = 0;
    int64_t key = -1;
    if (is_present(formdata, slot) && is_alive(bslot, slot)) {
      const int64_t speed = bslot[slot].stat.cur[8];
      // Chance decides only between equal speeds: SPEED 12 gives keys from 1200 to 1299, and SPEED
      // 13 starts at 1300.
      key = no_random ? speed : speed * 100 + RANDINT(100);
    }
    keys[slot] = {slot, key};
  }
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.key < b.key; });
  int32_t rank = 0;
  // Read from the back, so the fastest gets rank 0, and the slots left at -1 are not reached.
  // Without the random part, the higher of two tied slots goes first.
  for (auto it = keys.rbegin(); it != keys.rend() && it->key != -1; ++it) bslot[it->slot].initiative_order = rank++;
}

// Ranks lie 1000 apart, so an attack's own delay below 1000 only orders attacks of the same
// attacker: rank 2 with delay 5 becomes 2005. Attacks still held for later turns are left alone.
void APPLY_INITIATIVE_ORDER(const BattleSprites& bslot) {
  for (QueuedAttack& entry : battle_run.atkq) {
    if (!entry.used || entry.turn_delay != 0) continue;
    if (entry.attacker >= 0 && entry.attacker < kBattleSlots)
      entry.delay += bslot[entry.attacker].initiative_order * 1000;
  }
}

void TURN_MODE_TIME_PASSAGE(BattleState& bat, BattleSprites& bslot) {
  if (bat.atk.id >= 0 || bat.caption_time >= 1 || bat.flee >= 1) return;
  const bool no_menu = bat.menu_mode == 0 && bat.hero_turn < 0;
  // An open menu stops time unless no enemy is left to count.
  if (TARGENEMYCOUNT(bslot, false) != 0 && !no_menu) return;
  TURN_MODE_DECREMENT_ATTACK_QUEUE_DELAYS(bslot);
  BATTLE_CHECK_DELAYS(bat, bslot);
}

// Jumps straight to the next due attack instead of counting down: delays of 5, 1005 and 2010
// become 0, 1000 and 2005. The smallest must be known before anything is subtracted, hence two
// passes; inactive entries neither count nor change.
void TURN_MODE_DECREMENT_ATTACK_QUEUE_DELAYS(const BattleSprites& bslot) {
  bool any = false;
  int32_t smallest = 0;
  for (const QueuedAttack& entry : battle_run.atkq) {
    if (!ATKQ_ATTACK_ACTIVE(entry, bslot)) continue;
    if (!any || entry.delay < smallest) smallest = entry.delay;
    any = true;
  }
  if (!any) return;
  for (QueuedAttack& entry : battle_run.atkq)
    if (ATKQ_ATTACK_ACTIVE(entry, bslot)) entry.delay -= smallest;
}
