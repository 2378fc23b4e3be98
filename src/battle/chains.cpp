/*
 * Works out what follows an attack: counterattacks, chained attacks and spawned enemies.
 * SPAWN_CHAINED_ATTACK asks CHECK_ATTACK_CHAIN, which judges bat.acting and bat.anim_targets
 * through ChainCondition, and hands its outcome on in bat.atk.id: an attack id means start it at
 * once, -1 means it went to the queue. battle_instead_chains loops on that value. Spawns on hit
 * and on death both go through spawn_enemies and LOADFOE, which can come back here when the new
 * enemy is born dead; the budget in battle_run is shared by all those nested calls.
 */
#include "battle/chains.h"

#include "battle/attackqueue.h"
#include "battle/battlerecords.h"
#include "battle/enemyload.h"
#include "battle/inflict.h"
#include "battle/targets.h"
#include "gamedata/gen.h"
#include "gamedata/tagnames.h"
#include "os/debug.h"
#include "state/gamestate.h"
#include "state/tags.h"
#include "util/report.h"
#include "util/util.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr int32_t kTrue = -1;
constexpr int32_t kMenuAttack = 5, kMenuSpellList = 6;

// Guards each index into bslot; counterattacks test against kCombatants instead.
bool valid_slot(int32_t slot) { return slot >= 0 && slot < kBattleSlots; }

// ---- Chain conditions ----

// The chain's condition for attacker a over the animated attack's targets.
class ChainCondition {
 public:
  // Takes the attacker and targets as they are now and drops target entries outside bslot. bslot
  // itself is only referenced, so the object must not outlive it.
  ChainCondition(const BattleState& bat, const BattleSprites& bslot) : bslot_(bslot), a_(bat.acting) {
    for (int32_t t : bat.anim_targets)
      if (valid_slot(t)) targets_.push_back(t);
  }

  bool evaluate(int32_t mode, int32_t v1, int32_t v2) const {
    if (mode == 0) return true;
    if (mode == 1) return tags(v1, v2);
    // Keeps the mode inside the switch and the context table below. The false returned here is
    // still subject to invert_condition in CHECK_ATTACK_CHAIN.
    if (mode < 0 || mode > 19) {
      DEBUG("attack chain mode " + std::to_string(mode) + " unsupported");
      return false;
    }
    const char* context = context_of(mode);
    if (!VALID_STATNUM(v1, context)) return false;
    // In modes 14 to 16 v2 is a second stat number and becomes an array index; in the other modes
    // from 2 up it is an amount, a percentage or a divisor.
    if (mode >= 14 && mode <= 16 && !VALID_STATNUM(v2, context)) return false;
    if (mode >= 17 && v2 == 0) {
      // The ratio would divide by zero.
      REPORTERR("invalid divisor 0 for stat " + std::to_string(v1), 7, context);
      return false;
    }
    switch (mode) {
      case 2: return attacker_cur(v1) > v2;
      case 3: return attacker_cur(v1) < v2;
      case 4: return attacker_cur(v1) > share(attacker_max(v1), v2);
      case 5: return attacker_cur(v1) < share(attacker_max(v1), v2);
      case 6: return any([&](const BattleSprite& t) { return t.stat.cur[v1] > v2; });
      case 7: return any([&](const BattleSprite& t) { return t.stat.cur[v1] < v2; });
      case 8: return any([&](const BattleSprite& t) { return t.stat.cur[v1] > share(t.stat.max[v1], v2); });
      case 9: return any([&](const BattleSprite& t) { return t.stat.cur[v1] < share(t.stat.max[v1], v2); });
      case 10: return all([&](const BattleSprite& t) { return t.stat.cur[v1] > v2; });
      case 11: return all([&](const BattleSprite& t) { return t.stat.cur[v1] < v2; });
      case 12: return all([&](const BattleSprite& t) { return t.stat.cur[v1] > share(t.stat.max[v1], v2); });
      case 13: return all([&](const BattleSprite& t) { return t.stat.cur[v1] < share(t.stat.max[v1], v2); });
      // Modes 14 and 15 set each target's stat v1 against the attacker's stat v2, so the two may
      // be different stats.
      case 14: return all([&](const BattleSprite& t) { return t.stat.cur[v1] > attacker_cur(v2); });
      case 15: return all([&](const BattleSprite& t) { return t.stat.cur[v1] < attacker_cur(v2); });
      case 16: return attacker_cur(v1) < attacker_cur(v2);
      default: break;
    }
    // Rolled once for the whole condition, so every target is measured against the same number.
    // With a stat of 30 and v2 of 100 the ratio is 0.3, which passes for rolls below 0.3.
    const double r = RANDO();
    const auto ratio_above = [&](const BattleSprite& t) { return static_cast<double>(t.stat.cur[v1]) / v2 > r; };
    // bslot_ is indexed directly here, without the fallback to 0 that attacker_cur has, so the
    // slot must be tested first.
    if (mode == 17) return has_attacker() && ratio_above(bslot_[a_]);
    if (mode == 18) return any(ratio_above);
    return all(ratio_above);
  }

 private:
  // The table ends at mode 13, hence the test before indexing. Its first two entries only fill
  // places, since evaluate returns for modes 0 and 1 before asking for a context.
  static const char* context_of(int32_t mode) {
    static const char* const kContexts[] = {
        "",
        "",
        "check_attack_chain() attacker [>n]",
        "check_attack_chain() attacker [<n]",
        "check_attack_chain() attacker [>n%]",
        "check_attack_chain() attacker [<n%]",
        "check_attack_chain() any target [>n]",
        "check_attack_chain() any target [<n]",
        "check_attack_chain() any target [>n%]",
        "check_attack_chain() any target [<n%]",
        "check_attack_chain() all target [>n]",
        "check_attack_chain() all target [<n]",
        "check_attack_chain() all target [>n%]",
        "check_attack_chain() all target [<n%]",
    };
    return mode < 14 ? kContexts[mode] : "check_attack_chain()";
  }

  // Both tag checks must hold. The magnitudes are taken in 64 bits because the absolute value of
  // the lowest int32 doesn't fit in 32.
  static bool tags(int32_t v1, int32_t v2) {
    const int64_t m = MAX_TAG();
    if (std::llabs(v1) > m || std::llabs(v2) > m) {
      DEBUG("chain: invalid tag check " + std::to_string(v1) + " " + std::to_string(v2));
      return false;
    }
    return ISTAG(v1, kTrue) != 0 && ISTAG(v2, kTrue) != 0;
  }

  // Worked in double, so the product can't overflow and fractions count: 25 percent of 50 is 12.5,
  // which 13 is above and 12 is below.
  static double share(int32_t max, int32_t percent) { return static_cast<double>(max) * percent / 100.0; }

  bool has_attacker() const { return valid_slot(a_); }
  // An attacker slot outside bslot reads as 0.
  int32_t attacker_cur(int32_t n) const { return has_attacker() ? bslot_[a_].stat.cur[n] : 0; }
  int32_t attacker_max(int32_t n) const { return has_attacker() ? bslot_[a_].stat.max[n] : 0; }

  // False when there are no targets.
  template <typename Pred>
  bool any(Pred pred) const {
    return std::any_of(targets_.begin(), targets_.end(), [&](int32_t t) { return pred(bslot_[t]); });
  }
  template <typename Pred>
  bool all(Pred pred) const {
    // std::all_of is true for an empty range; without the first test a chain with no valid target
    // would pass every "all targets" mode.
    return !targets_.empty() &&
           std::all_of(targets_.begin(), targets_.end(), [&](int32_t t) { return pred(bslot_[t]); });
  }

  const BattleSprites& bslot_;
  int32_t a_;
  // Holds only slots that passed valid_slot, which lets any and all index bslot_ unchecked.
  std::vector<int32_t> targets_;
};

// ---- Spawning ----

namespace {

// One death or hit starts a chain of spawns, and a spawn born dead spawns in
// turn from inside it. The chain shares one budget of loads, so that enemies
// that spawn each other through both death lists can't multiply into millions.
class SpawnChain {
 public:
  // Only the outermost guard fills the budget. One made deeper in the same call chain finds the
  // depth above 0 and goes on with what is left.
  SpawnChain() {
    if (battle_run.spawn_chain_depth++ == 0) battle_run.spawn_chain_left = kSpawnsPerChain;
  }
  // The 256th load brings the budget to 0, which is still within the limit; a further take makes
  // it -1, and that is what gets logged, once, as the outermost guard ends.
  ~SpawnChain() {
    if (--battle_run.spawn_chain_depth == 0 && battle_run.spawn_chain_left < 0)
      DEBUG("Enemy spawning stopped after " + std::to_string(kSpawnsPerChain) + " spawns in one chain");
  }
  // A copy would lower the depth on destruction without having raised it.
  SpawnChain(const SpawnChain&) = delete;
  SpawnChain& operator=(const SpawnChain&) = delete;
  // One more load, when the budget has it; a refusal is remembered for the log.
  bool take() const { return --battle_run.spawn_chain_left >= 0; }

 private:
  static constexpr int32_t kSpawnsPerChain = 256;
};

}  // namespace

// count enemies of id into free formation slots; those without room are skipped.
bool in_list(std::span<const int32_t> list, int32_t attack_id) {
  // The lists store attack id + 1: attack 4 is sought as 5, and an entry of 0 matches no id from 0
  // up.
  return std::find(list.begin(), list.end(), attack_id + 1) != list.end();
}

}  // namespace

// ---- Counterattacks ----

void BATTLE_COUNTERATTACKS(BattleState& bat, int32_t h, int32_t targstat, int32_t target,
                           const AttackDefinition& attack, BattleSprites& bslot, int32_t result) {
  if (target < 0 || target >= kCombatants) return;
  // A provoke value of 0 defers to the game-wide rule. A number outside 1 to 8 from either source
  // is reported and the counterattack still goes ahead.
  int32_t provoke = attack.counterattack_provoke;
  if (provoke == 0) provoke = gamedata_game.gen[genCounterattackRule];
  bool go_on = true;
  switch (provoke) {
    case 1: break;
    case 2: go_on = false; break;
    // Rules 3 to 5 ask for one particular result and 6 to 8 exclude that same one: rule 6 answers
    // a fail or a miss but not a hit.
    case 3: go_on = result == 2; break;
    case 4: go_on = result == 0; break;
    case 5: go_on = result == 1; break;
    case 6: go_on = result != 2; break;
    case 7: go_on = result != 0; break;
    case 8: go_on = result != 1; break;
    default:
      showbug("Invalid counterattack_provoke " + std::to_string(provoke) + ", def: " +
              std::to_string(gamedata_game.gen[genCounterattackRule]));
      break;
  }
  if (!go_on) return;

  const int32_t blocking = bat.turn.mode == turnTURN ? kTrue : 0;
  const BattleSprite& t = bslot[target];
  // Takes the stored form, attack id + 1, which is why callers test for 1 or more.
  const auto counter = [&](int32_t attack_plus_one) {
    AUTOTARGET(target, attack_plus_one - 1, bslot, true, blocking, false);
  };
  // Elements are tried in index order and the first match returns from the whole function. If the
  // attack has elements 1 and 3 and the target counters both, only 1 is answered. The flag blocks
  // this step alone; the two below still apply.
  if (!attack.no_elemental_counterattacks) {
    const int32_t count = element_count();
    for (int32_t i = 0; i < count; ++i)
      if (attack.elements[i] && t.elemental_counterattacks[i] >= 1) return counter(t.elemental_counterattacks[i]);
  }
  if (bat.atk.non_elemental && t.non_elemental_counterattack >= 1) return counter(t.non_elemental_counterattack);
  // An amount of 0 or less provokes nothing here, and the range test protects the index into the
  // stat table.
  if (h >= 1 && targstat >= 0 && targstat < 12 && t.stat_counterattacks[targstat] >= 1)
    counter(t.stat_counterattacks[targstat]);
}

// ---- Chains ----

bool CHECK_ATTACK_CHAIN(const AttackChain& chain, const BattleState& bat, const BattleSprites& bslot) {
  // RANDINT(100) gives 0 to 99, so a rate of 30 passes on 0 to 29, 100 passes every time and 0
  // never.
  if (RANDINT(100) >= chain.rate) return false;
  if (chain.must_know && !KNOWS_ATTACK(bat.acting, chain.attack - 1, bslot)) return false;
  const bool condition = ChainCondition(bat, bslot).evaluate(chain.mode, chain.val1, chain.val2);
  // Inverts the condition alone. A failed rate roll or an unknown attack has already returned
  // false and can't be turned into a pass.
  return condition != chain.invert_condition;
}

bool SPAWN_CHAINED_ATTACK(const AttackChain& chain, bool instead, const AttackDefinition& attack, BattleState& bat,
                          BattleSprites& bslot) {
  const int32_t a = bat.acting;
  // chain.attack holds the attack id + 1, with 0 for no chain. An attacker without HP starts
  // nothing.
  if (chain.attack == 0 || !valid_slot(a) || bslot[a].stat.cur[0] <= 0) return false;
  // Not asked of instead-chains: they run before the attack does, so there is no result of it to
  // look at.
  if (!instead && attack.chain_only_on_hit && !bslot[a].attack_succeeded) return false;
  if (!CHECK_ATTACK_CHAIN(chain, bat, bslot)) return false;

  bat.anim_wait = 0;
  bat.anim_ready = 0;
  AttackDefinition next;
  LOADATTACKDATA(next, chain.attack - 1);
  const bool delayed = (next.attack_delay > 0 || next.turn_delay > 0) && !chain.ignore_delay;
  // Tells the caller what to do next: a delayed attack must wait in the queue, so no id is left to
  // start now.
  bat.atk.id = delayed ? -1 : next.id;
  // The follow-up blocks only if the current attack does and neither the chain nor the next attack
  // opts out.
  const bool blocking = bat.anim_blocking && !chain.nonblocking && !next.nonblocking;
  const int32_t blocking_flag = blocking ? kTrue : 0;
  // The current targets are reused only when both attacks target alike; targ_set 3 or a preferred
  // target forces a fresh choice even then.
  const bool new_targets = next.targ_set != attack.targ_set || next.targ_class != attack.targ_class ||
                           next.targ_set == 3 || next.prefer_targ > 0;
  // Fresh targets mean AUTOTARGET queues the attack, so the id is cleared even without a delay. If
  // neither branch runs, bat.atk.id stays set and the attack goes straight on against
  // bat.anim_targets.
  if (new_targets) {
    AUTOTARGET(a, next, bslot, true, blocking_flag, chain.dont_retarget);
    bat.atk.id = -1;
  } else if (delayed) {
    QUEUE_ATTACK(next.id, a, bat.anim_targets, blocking_flag, chain.dont_retarget);
  }
  return true;
}

bool battle_instead_chains(AttackDefinition& attack, BattleState& bat, BattleSprites& bslot) {
  int32_t replacements = 0;
  // attack is reloaded in each round, so the next test uses the replacement's own instead-chain: A
  // can lead to B and B to C.
  while (SPAWN_CHAINED_ATTACK(attack.instead_chain, true, attack, bat, bslot)) {
    // When blocked, bat.atk.id keeps the replacement's id; when queued it is -1.
    if (bat.atk.id == -1 || BLOCKED_BY_ATTACK(bat, bat.acting)) return false;
    LOADATTACKDATA(attack, bat.atk.id);
    // The 100th replacement is still accepted and the 101st ends the loop.
    if (++replacements > kMaxInsteadChains) {
      DEBUG("Endless instead-chain loop detected for " + attack.name);
      bat.atk.id = -1;
      return false;
    }
  }
  return true;
}

bool KNOWS_ATTACK(int32_t who, int32_t attack_id, const BattleSprites& bslot) {
  if (IS_HERO(who)) {
    const HeroState& hero = GAMESTATE.party[who];
    for (const MenuDefItem* item : bslot[who].menu.items) {
      if (!item) continue;
      if (item->type == kMenuAttack && item->subtype == attack_id) return true;
      // subtype picks one of the hero's spell lists here, so it is checked before it serves as an
      // index.
      if (item->type == kMenuSpellList && item->subtype >= 0 && item->subtype < kSpellLists &&
          in_list(hero.spells[item->subtype], attack_id))
        return true;
    }
    return false;
  }
  if (IS_ENEMY(who)) {
    const EnemyDefinition& e = bslot[who].enemy;
    // Searches all three lists, whichever one the enemy is drawing from at the moment.
    return in_list(e.ai_regular, attack_id) || in_list(e.ai_weak, attack_id) || in_list(e.ai_alone, attack_id);
  }
  return false;
}

// ---- Spawning ----

void BATTLE_SPAWN_ON_HIT(int32_t target, BattleState& bat, BattleSprites& bslot, BattleFormation& formdata) {
  if (!IS_ENEMY(target)) return;
  const SpawnChain chain;
  const EnemyDefinition e = bslot[target].enemy;  // spawning may load over other sprites
  const int32_t n = e.spawn_count;
  if (e.spawn_on_nonelemental_hit >= 1 && bat.atk.non_elemental)
    spawn_enemies(e.spawn_on_nonelemental_hit - 1, n, bat, bslot, formdata);
  const int32_t count = element_count();
  // Without spawn_all_elements the first matching element ends the loop; with it, each match
  // brings another n enemies. Both come on top of a non-elemental spawn above.
  for (int32_t i = 0; i < count; ++i) {
    if (e.spawn_on_element_hit[i] < 1 || !bat.atk.elemental[i]) continue;
    spawn_enemies(e.spawn_on_element_hit[i] - 1, n, bat, bslot, formdata);
    if (!e.spawn_all_elements) break;
  }
}

void SPAWN_ON_DEATH(int32_t dead, int32_t killing_attack, BattleState& bat, BattleFormation& formdata,
                    BattleSprites& bslot) {
  if (!IS_ENEMY(dead)) return;
  const SpawnChain chain;
  if (killing_attack >= 0) {
    AttackDefinition killer;
    LOADATTACKDATA(killer, killing_attack);
    if (killer.no_spawn_on_kill) return;
  }
  // The dead enemy still holds its formation slot here, as DEAD_ENEMY frees it afterwards. New
  // enemies therefore can't load over bslot[dead] while it is being read.
  const int32_t n = bslot[dead].enemy.spawn_count;
  const int32_t non_elemental = bslot[dead].enemy.spawn_on_nonelemental_death;
  if (non_elemental >= 1 && bat.atk.non_elemental) {
    spawn_enemies(non_elemental - 1, n, bat, bslot, formdata);
    bslot[dead].enemy.spawn_on_nonelemental_death = 0;
  }
  const int32_t on_death = bslot[dead].enemy.spawn_on_death;
  if (on_death >= 1) {
    spawn_enemies(on_death - 1, n, bat, bslot, formdata);
    bslot[dead].enemy.spawn_on_death = 0;
  }
}

void spawn_enemies(int32_t id, int32_t count, BattleState& bat, BattleSprites& bslot, BattleFormation& formdata) {
  const SpawnChain chain;
  const int32_t free_slots =
      static_cast<int32_t>(std::count_if(formdata.slots.begin(), formdata.slots.end(),
                                         [](const FormationSlot& s) { return s.id == -1; }));
  // With a count of 5 and 3 free slots there are 3 tries; a count of 0 or less gives none.
  const int32_t tries = std::min(count, free_slots);
  for (int32_t i = 0; i < tries && chain.take(); ++i) {
    const int32_t p = FIND_EMPTY_ENEMY_SLOT(formdata);
    // Spawns set off by an earlier pass of this loop may have filled the remaining slots.
    if (p < 0) continue;
    // Must come before LOADFOE, which reads the enemy to load from the formation slot.
    formdata.slots[p].id = id;
    LOADFOE(p, formdata, bat, bslot, false);
  }
}

int32_t FIND_EMPTY_ENEMY_SLOT(const BattleFormation& formdata) {
  for (int32_t p = 0; p < static_cast<int32_t>(formdata.slots.size()); ++p)
    if (formdata.slots[p].id == -1) return p;
  return -1;
}
