/*
 * Works out what one attack does to one target and applies it to both battle sprites. INFLICT
 * tests for a hit, then for failure by state or element, builds the amount from an attack and a
 * defence side, and writes stats, revenge records and the floating text. Positive amounts harm and
 * negative ones cure. Poison, regen, stun and mute are stats too, and rest at their maximum when
 * inactive. QUICKINFLICT changes HP without those tests, and CHANGE_FOE_STAT fits a stat to a new
 * maximum.
 */
#include "battle/inflict.h"

#include "battle/targets.h"
#include "gamedata/gen.h"
#include "gamedata/heroes.h"
#include "gamedata/texthelpers.h"
#include "gamedata/uilook.h"
#include "os/debug.h"
#include "slices/slices.h"
#include "script/embedtext.h"

#include "util/limits.h"
#include "util/util.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// The value of a set flag in the sprites' integer fields and masks; 0 is a cleared one.
constexpr int32_t kTrue = -1;

constexpr int32_t kPrefOldFailVsResist = 25;  // comparisons 3 and 4 test the magnitude
constexpr int32_t kPrefImmuneZero = 26;       // immunity to an attack element gives 0

// An element factor nearer to 0 than this counts as immunity. It is also the tolerance when
// factors are compared with a fail condition's value.
constexpr double kImmune = 0.000005;

// Nearest integer, halves to even, clamped into the 32-bit range; NaN is 0.
int32_t round_int(double v) {
  // The clamp below would let NaN through, and converting NaN or an out-of-range double to an
  // integer is undefined.
  if (std::isnan(v)) return 0;
  v = std::clamp(v, -2147483648.0, 2147483647.0);
  return static_cast<int32_t>(std::nearbyint(v));
}

// A value stored as a 32-bit float, then rounded. Values beyond the 32-bit
// range (or NaN) skip the float, which couldn't hold them all.
int32_t round_single(double v) {
  // Written as a negated comparison because NaN compares false with everything and so takes this
  // branch too.
  if (!(std::fabs(v) < 4294967296.0)) return round_int(v);
  return round_int(static_cast<double>(static_cast<float>(v)));
}


// Takes 64 bits so that negating the lowest 32-bit value can't overflow.
std::string magnitude_text(int64_t v) { return std::to_string(v < 0 ? -v : v); }

// Relies on the four register stats having consecutive numbers.
bool is_register(int32_t t) { return t >= STAT_POISON && t <= STAT_MUTE; }

// The attacker-side (base_acc_stat) or defender-side (base_dog_stat) value of
// a configurable aim math; false for a code it doesn't know.
bool aim_stat_code(int32_t code, const BattleSprite& attacker, const BattleSprite& target, bool acc, int32_t& value,
                   bool& per_target) {
  per_target = false;
  if (code == aimStatOne) {
    value = 1;
  } else if (code >= aimStatAttacker && code < aimStatAttacker + kHeroStats) {
    value = attacker.stat.cur[code - aimStatAttacker];
  } else if (code >= aimStatTarget && code < aimStatTarget + kHeroStats) {
    value = target.stat.cur[code - aimStatTarget];
  } else if (acc && code >= aimStatPerTarget && code < aimStatPerTarget + kHeroStats) {
    value = attacker.stat.cur[code - aimStatPerTarget];
    // Tells the caller to divide the aim factor by the number of targets; only the attacker side
    // can ask for this.
    per_target = true;
  } else {
    return false;
  }
  return true;
}

// The default comparison: AIM against a share of DODGE, both spread by 75%.
bool default_comparison(int32_t a, int32_t d, float dodge_factor) {
  const int32_t aim = RANGE(a, 75);
  // A dodge of 80 with the normal factor 0.25 counts as 20 before the spread is applied.
  const int32_t dodge = RANGE(round_single(static_cast<double>(d) * dodge_factor), 75);
  return aim >= dodge;
}

// Decides whether the attack connects. tcount must be at least 1, as INFLICT ensures, because it
// can become a divisor.
bool hit_test(const BattleSprite& attacker, const BattleSprite& target, const AttackDefinition& attack,
              int32_t tcount) {
  const int32_t math = attack.aim_math;
  int32_t a = attacker.stat.cur[statAIM];
  int32_t d = target.stat.cur[statDODGE];
  float aim_factor = 1.0f;
  float dodge_factor = 0.25f;
  if (math == aimPoor) dodge_factor = 0.5f;
  if (math == aimBad) dodge_factor = 1.0f;
  if (math == aimMagic) dodge_factor = 1.25f;
  if (math == aimMagic || math == aimMagicPercent || math == aimMagicPercentNoWill) {
    a = attacker.stat.cur[statMAGIC];
    d = target.stat.cur[statWILL];
  }
  if (math >= aimCustomRange) {
    aim_factor = attack.acc_mult;
    dodge_factor = attack.dog_mult;
    int32_t value = 0;
    bool per_target = false;
    if (aim_stat_code(attack.base_acc_stat, attacker, target, true, value, per_target)) {
      a = value;
      // With three targets, a stat of 60 and a factor of 1 give an effective aim of 20.
      if (per_target) aim_factor = aim_factor / static_cast<float>(tcount);
    } else {
      // An unknown code keeps the plain AIM set above; the defender side likewise keeps DODGE.
      DEBUG("Invalid Base ACC stat");
    }
    if (aim_stat_code(attack.base_dog_stat, attacker, target, false, value, per_target)) d = value;
    else DEBUG("Invalid Base DOG stat");
  }

  // Runs for every aim math, even those that ignore the result, so moving it would change how many
  // random draws come before the ones in the switch.
  const bool hit = default_comparison(a, d, dodge_factor);
  const double fa = a, fd = d, af = aim_factor, df = dodge_factor, bonus = attack.acc_addend;
  switch (math) {
    case aimNeverMisses: return true;
    case aimPercent:
    // An aim of 80 against a dodge of 25 gives 75 * 80 / 100, a 60% chance.
    case aimMagicPercent: return RANDINT(100) < static_cast<double>((100 - d) * a) / 100.0;
    case aimPercentNoDodge:
    case aimMagicPercentNoWill: return RANDINT(100) < a;
    case aimCustomRange: {
      const int32_t aim = RANGE(round_single(fa * af + bonus), 75);
      const int32_t dodge = RANGE(round_single(fd * df), 75);
      return aim >= dodge;
    }
    // The bonus is added after the dodge share is taken off, whereas the product form below adds
    // it before. With aim 50, bonus 20 and a dodge share of 20, this gives 60% and the product
    // 56%.
    case aimCustomPercent: return RANDINT(100) < bonus + fa * af * (100.0 - fd * df) / 100.0;
    // Maps the difference onto 0 to 1 along an S curve; equal sides give one half.
    case aimCustomErf: return RANDO() < (std::erf(fa * af + bonus - fd * df) + 1.0) / 2.0;
    case aimCustomProduct: return RANDINT(100) < (fa * af + bonus) * (100.0 - fd * df) / 100.0;
    default: return hit;
  }
}

bool state_failure(const BattleSprite& target, const AttackDefinition& attack) {
  return (attack.fail_vs_poison && is_poisoned(target)) || (attack.fail_vs_regen && is_regenerating(target)) ||
         (attack.fail_vs_stun && is_stunned(target)) || (attack.fail_vs_mute && is_muted(target));
}

// The attack side A of the damage formula; value 1 also changes d.
int32_t base_attack_value(const BattleSprite& attacker, const BattleSprite& target, const AttackDefinition& attack,
                          int32_t tcount, int32_t& d) {
  const auto& ac = attacker.stat.cur;
  const auto& am = attacker.stat.max;
  const auto& tc = target.stat.cur;
  const auto& tm = target.stat.max;
  const int32_t v = attack.base_atk_stat;
  // The codes must rise in the order tested below: the range tests check only the upper bound and
  // count on lower codes having returned already.
  if (v < 0) return ac[statATK];
  if (v == baseAtkATK) return ac[statATK];
  if (v == baseAtkMagic) {
    // Magic is met by WILL instead of DEF, unless the attack names its own defence stat, which
    // INFLICT applies afterwards.
    d = tc[statWILL];
    return ac[statMAGIC];
  }
  if (v == baseAtkHP) return ac[statHP];
  if (v == baseAtkLostHP) return am[statHP] - ac[statHP];
  if (v == baseAtkRandom) return RANDINT(1000);
  if (v == baseAtk100) return 100;
  if (v < baseAtkStat + kHeroStats) return ac[v - baseAtkStat];
  if (v == baseAtkRepeatHarm) return attacker.repeat_harm;
  if (v == baseAtkRevengeHarm) return attacker.revenge_harm;
  if (v == baseAtkTargetRevengeHarm) return target.revenge_harm;
  if (v == baseAtkThankvenge) return attacker.thankvenge_cure;
  if (v == baseAtkTargetThankvenge) return target.thankvenge_cure;
  if (v < baseAtkTargetStat + kHeroStats) return tc[v - baseAtkTargetStat];
  if (v < baseAtkMaxStat + kHeroStats) return am[v - baseAtkMaxStat];
  if (v < baseAtkTargetMaxStat + kHeroStats) return tm[v - baseAtkTargetMaxStat];
  if (v == baseAtkTargetCount) return 100 * tcount;
  if (v == baseAtkLostMP) return am[statMP] - ac[statMP];
  if (v == baseAtkTargetLostMP) return tm[statMP] - tc[statMP];
  if (v == baseAtkTargetLostHP) return tm[statHP] - tc[statHP];
  DEBUG("Unknown base stat " + std::to_string(v) + " for attack " + std::to_string(attack.id));
  return ac[statATK];
}

// For an attack of 100 and a defence of 40, normal gives 80, weak 76 and strong 90. The percentage
// maths fall to the default and start from 0, since INFLICT computes their amount separately.
void damage_factors(const AttackDefinition& attack, double& a, double& d) {
  switch (attack.damage_math) {
    case damageNormal: a = 1.0, d = 0.5; break;
    case damageWeak: a = 0.8, d = 0.1; break;
    case damageStrong: a = 1.3, d = 1.0; break;
    case damageNoDefense: a = 1.0, d = 0.0; break;
    case damageCustom: a = attack.atk_mult, d = attack.def_mult; break;
    default: a = 0.0, d = 0.0; break;
  }
}

// Whether element i's fail condition holds against the target; miss tells
// which result it gives.
bool elemental_failure(const AttackElementCondition& cond, float factor, bool& miss) {
  // The low four bits pick the comparison; 16 ignores the factor's sign, 32 reports a miss instead
  // of a failure, and 64 scales the factor by a random share. A type of 35 therefore means "less
  // than, as a miss".
  const int32_t comparison = cond.type & 15;
  miss = (cond.type & 32) != 0;
  double v = factor;
  if (cond.type & 16) v = std::fabs(v);
  if (cond.type & 64) v *= RANDO();
  if ((comparison == 3 || comparison == 4) && PREFBIT(kPrefOldFailVsResist)) v = std::fabs(v);
  const double c = cond.value;
  switch (comparison) {
    case 3: return v < c - kImmune;
    case 4: return v <= c + kImmune;
    case 5: return v > c + kImmune;
    case 6: return v >= c - kImmune;
    // Any other comparison means the element has no fail condition.
    default: return false;
  }
}

void start_damage_text(BattleSprite& s, int32_t colour) {
  s.harm.ticks = gamedata_game.gen[genDamageShowTicks];
  s.harm.col = colour;
  // The position is taken once here and doesn't follow the sprite if it moves later.
  s.harm.pos = battle_sprite_centre(s);
}

}  // namespace

XYPair battle_sprite_centre(const BattleSprite& s) {
  if (!s.sl) return XYPair{0, 0};
  return XYPair{round_int(s.sl->X + s.sl->Width * 0.5), round_int(s.sl->Y + s.sl->Height * 0.5)};
}

int32_t SAFESUBTRACT(int32_t a, int32_t b) {
  // Subtracts in 64 bits, then limits the result to the signed 16-bit range.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} - b, -32768, 32767));
}

int32_t INFLICT(int32_t& h, int32_t& targstat, int32_t attacker, int32_t target, BattleSprite& attacker_sprite,
                BattleSprite& target_sprite, const AttackDefinition& attack, int32_t tcount) {
  BattleSprite& as = attacker_sprite;
  BattleSprite& ts = target_sprite;
  // Guards the divisions by the number of targets here and in hit_test.
  tcount = std::max(tcount, 1);
  const bool target_slot_ok = target >= 0 && target < kCombatants;
  const bool attacker_slot_ok = attacker >= 0 && attacker < kCombatants;

  as.attack_succeeded = 0;
  // Recorded before the hit test, so a missed target counts as a last target too.
  if (target_slot_ok) as.last_targs[target] = kTrue;
  if (attack.store_targ) {
    if (target_slot_ok) as.stored_targs[target] = kTrue;
    as.stored_targs_can_be_dead = ATTACK_CAN_HIT_DEAD(attacker, attack, false) ? kTrue : 0;
  }
  // Comes after storing, so an attack with both flags ends with no stored targets.
  if (attack.delete_stored_targ) {
    as.stored_targs.fill(0);
    as.stored_targs_can_be_dead = 0;
  }

  if (attack.damage_math != damageNone) {
    // Cleared before the tests, so a miss or failure leaves no old damage text on the target.
    ts.harm.text.clear();
    start_damage_text(ts, gamedata_run.uilook[uiBattleDamage]);

    int32_t t = std::clamp(attack.target_stat, 0, kBattleStats - 1);
    if (attack.hp_to_mp && t == statHP) t = statMP;
    // Set even when the attack then misses, while h is written only once the harm is final.
    targstat = t;

    if (!hit_test(as, ts, attack, tcount)) return kInflictMissed;
    if (state_failure(ts, attack)) return kInflictFailed;

    int32_t d_side = ts.stat.cur[statDEF];
    const int32_t a_side = base_attack_value(as, ts, attack, tcount, d_side);
    // The setting is a stat number plus one; 0 keeps the defence side chosen so far.
    if (attack.base_def_stat >= 1 && attack.base_def_stat <= kBattleStats)
      d_side = ts.stat.cur[attack.base_def_stat - 1];

    double fa = 0, fd = 0;
    damage_factors(attack, fa, fd);
    double base = fa * a_side - fd * d_side;

    bool immune = false, absorbs = false;
    const int32_t elements = element_count();
    for (int32_t i = 0; i < elements; ++i) {
      const float factor = ts.element_damage[i];
      if (attack.elements[i]) {
        // The sign is dropped here and kept in absorbs, so two absorbing elements don't cancel
        // each other out.
        base *= std::fabs(static_cast<double>(factor));
        if (std::fabs(factor) < kImmune) immune = true;
        else if (factor < 0) absorbs = true;
      }
      bool miss = false;
      // Tested for every element, including those the attack doesn't carry.
      if (elemental_failure(attack.elemental_fail[i], factor, miss)) return miss ? kInflictMissed : kInflictFailed;
    }

    base = base * (1.0 + attack.extra_damage / 100.0);
    int32_t amount = round_int(base);
    amount = RANGE(amount, attack.damage_variance);
    // Applied after the spread: 100 shared by three targets is 33 each.
    if (attack.divide_damage) amount = round_int(static_cast<double>(amount) / tcount);

    // An immune target brings the amount to 0, which the next line would raise to 1 unless zero
    // damage is allowed; the preference bit prevents that.
    if (immune && PREFBIT(kPrefImmuneZero)) amount = 0;
    else if (amount <= 0) amount = attack.allow_zero_damage ? 0 : 1;

    int32_t& tv = ts.stat.cur[t];
    int32_t& sv = as.stat.cur[t];
    // Must come before t0 is read, so that harm and the revenge records are measured from the
    // refilled value.
    if (attack.reset_targ_stat_before_hit && !attack.show_damage_without_inflicting) tv = ts.stat.max[t];
    const int32_t t0 = tv, s0 = sv, tmax = ts.stat.max[t], smax = as.stat.max[t];

    const bool percent_math = attack.damage_math == damagePercentMax || attack.damage_math == damagePercentCur;
    const int32_t extra = attack.extra_damage;
    if (percent_math && attack.percent_as_damage) {
      const int32_t of = attack.damage_math == damagePercentMax ? tmax : t0;
      // With 200 as the base and an extra damage of -75, the harm is 50.
      amount = round_int(of + static_cast<double>(extra * of) / 100.0);
      absorbs = false;
    }
    if (amount < 0) DEBUG("inflict: negative h!");

    // An absorbing element and a cure each reverse the sign, so a cure harms a
    // target that absorbs one of the attack's elements.
    if (absorbs) amount = -amount;
    if (attack.cure_instead && ts.harmed_by_cure == 0) amount = -amount;

    // An exact amount is chosen to bring the stat to a set share, so both caps below leave it
    // alone. For a share of the maximum, with 150 of 200 and an extra damage of -50, the amount is
    // 50 and the stat lands on 100.
    bool exact = false;
    if (percent_math && !attack.percent_as_damage) {
      if (attack.damage_math == damagePercentMax)
        amount = round_int(static_cast<double>(t0) - tmax - static_cast<double>(extra * tmax) / 100.0);
      else
        amount = round_int(-static_cast<double>(extra * t0) / 100.0);
      exact = true;
    }

    if (attack.cap_to_stat && !exact) {
      // Harm of 50 against a stat of 30 becomes 30; a cure of 50 at 90 of 100 becomes 10. A stat
      // already above its maximum leaves the cure uncapped.
      if (amount > 0) amount = std::min(amount, t0);
      else if (amount < 0 && int64_t{tmax} - t0 >= 0) amount = clamp32(std::max<int64_t>(amount, int64_t{t0} - tmax));
    }

    if (!attack.show_damage_without_inflicting) {
      const int32_t cap = gamedata_game.gen[genDamageCap];
      if (cap > 0 && !exact) amount = std::clamp(amount, -cap, cap);
      tv = SAFESUBTRACT(tv, amount);

      if (attack.absorb_damage) {
        // Follows the sign of the amount, so an attacker absorbing from a target that was cured
        // loses the stat instead.
        const int32_t g = round_single(static_cast<double>(amount) * attack.absorb_rate);
        sv = clamp32(int64_t{sv} + g);
        if (!attack.do_not_display_damage) as.harm.text = (amount > 0 ? "+" : "") + magnitude_text(g);
        start_damage_text(as, gamedata_run.uilook[uiBattleAbsorb]);
      }

      if (attack.poison_regen_overflow && (t == STAT_POISON || t == STAT_REGEN)) {
        // Whatever rises above the maximum of one register is taken from the other. With both at
        // 100 of 100, a poison cure of 30 leaves poison at 100 and regen at 70.
        const int32_t other = t == STAT_POISON ? STAT_REGEN : STAT_POISON;
        for (BattleSprite* s : {&as, &ts}) {
          const int64_t over = int64_t{s->stat.cur[t]} - s->stat.max[t];
          if (over > 0) {
            s->stat.cur[other] = clamp32(s->stat.cur[other] - over);
            s->stat.cur[t] = s->stat.max[t];
          }
        }
      }

      tv = std::max(tv, 0);
      sv = std::max(sv, 0);
      if (!(attack.allow_exceed_max && !is_register(t))) {
        // The old value also serves as a limit, so a stat that stood at 120 of 100 isn't cut down
        // to its maximum by being hit or cured.
        tv = std::min(tv, std::max(tmax, t0));
        sv = std::min(sv, std::max(smax, s0));
      }

      // Uses the change that really happened after all limits: harm of 50 against 30 HP records
      // 30. It applies to whichever stat was targeted, not only HP.
      if (tv < t0) {
        if (attacker_slot_ok) ts.revengemask[attacker] = kTrue;
        ts.revenge = attacker;
        ts.revenge_harm = t0 - tv;
        as.repeat_harm = t0 - tv;
      }
      if (tv > t0) {
        if (attacker_slot_ok) ts.thankvengemask[attacker] = kTrue;
        ts.thankvenge = attacker;
        ts.thankvenge_cure = tv - t0;
      }
    }

    if (!attack.do_not_display_damage) {
      ts.harm.text = magnitude_text(amount);
      if (amount < 0) {
        ts.harm.text = "+" + ts.harm.text;
        ts.harm.col = gamedata_run.uilook[uiBattleHealing];
      }
      // The setting is a colour number plus one; 0 keeps the harm or healing colour.
      if (attack.damage_color > 0) ts.harm.col = attack.damage_color - 1;
    }
    h = amount;
  }

  ts.last_attacker = attacker;
  if (attack.show_name) {
    if (!ts.harm.text.empty()) ts.harm.text += " ";
    ts.harm.text += attack.name;
  }
  // Filling a register to its maximum ends its effect. These cures come after the damage, so they
  // override any change it made to the same register, and they also run for attacks without
  // damage.
  if (attack.cure_poison) ts.stat.cur[STAT_POISON] = ts.stat.max[STAT_POISON];
  if (attack.cure_regen) ts.stat.cur[STAT_REGEN] = ts.stat.max[STAT_REGEN];
  if (attack.cure_stun) ts.stat.cur[STAT_STUN] = ts.stat.max[STAT_STUN];
  if (attack.cure_mute) ts.stat.cur[STAT_MUTE] = ts.stat.max[STAT_MUTE];
  as.attack_succeeded = kTrue;
  return kInflictHit;
}

void QUICKINFLICT(int32_t harm, int32_t target, BattleSprites& bslot, int32_t col) {
  if (target < 0 || target >= kBattleSlots) return;
  BattleSprite& s = bslot[target];
  const int32_t cap = gamedata_game.gen[genDamageCap];
  // Only harm is limited; a cure, being negative, passes through unchanged.
  if (cap >= 1) harm = std::min(harm, cap);
  s.harm.ticks = gamedata_game.gen[genDamageShowTicks];
  s.harm.pos = battle_sprite_centre(s);
  if (harm >= 0) {
    s.harm.text = std::to_string(harm);
  } else {
    s.harm.text = "+" + magnitude_text(harm);
    s.harm.col = gamedata_run.uilook[uiBattleHealing];
  }
  // A colour of 0 or more overrides the healing colour; a negative one leaves the colour as it is.
  if (col >= 0) s.harm.col = col;
  const int64_t hp = s.stat.cur[statHP];
  // HP stays between 0 and the larger of its old value and its maximum, so HP already above the
  // maximum isn't cut by a cure.
  s.stat.cur[statHP] = clamp32(std::clamp<int64_t>(hp - harm, 0, std::max<int64_t>(hp, s.stat.max[statHP])));
}

void SETBATCAP(BattleState& bat, const std::string& text, int32_t show_ticks, int32_t delay_ticks) {
  bat.caption = text;
  // Works on the stored copy, so the caller's text stays unchanged.
  EMBEDTEXT(bat.caption);
  bat.caption_time = show_ticks;
  bat.caption_delay = delay_ticks;
}

void CHANGE_FOE_STAT(BattleSprite& s, int32_t stat, int32_t new_max, int32_t rule) {
  if (stat < 0 || stat >= kBattleStats) return;
  int32_t& cur = s.stat.cur[stat];
  // Read before the maximum is replaced, since rule 2 needs the old proportion.
  const int32_t old_max = s.stat.max[stat];
  switch (rule) {
    case 1: cur = new_max; break;
    case 2:
      // Keeps the proportion: 30 of 60 becomes 100 of 200. An old maximum below 1 has no usable
      // proportion, so the stat is filled instead.
      cur = old_max < 1 ? new_max
                        : round_int(static_cast<double>(new_max) / static_cast<double>(old_max) * cur);
      break;
    case 3: cur = std::min(cur, new_max); break;
    // Any other rule keeps the current value, even if it is above the new maximum.
    default: break;
  }
  s.stat.max[stat] = new_max;
}

bool VALID_STATNUM(int32_t n, const char* context) {
  return BOUND_ARG(n, 0, kBattleStats - 1, "stat number", context, 7);
}
