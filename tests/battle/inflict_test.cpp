/*
 * Resolves single attacks of one combatant on another and checks the amount, the target's stats,
 * the texts shown and the notes kept for later attacks. A test takes an attack from sure(),
 * changes the fields it is about and calls hit(), which runs INFLICT from slot 0 on slot 4 and
 * leaves the amount in h and the stat number in targstat. A positive amount is harm, a negative
 * one is healing. Stats, general data and preference bits stay as the last hit left them, so the
 * loops set what they rely on before every case. The final test covers the small helpers for
 * direct damage, stat changes and captions.
 */
#include "battle/inflict.h"

#include "combatants.h"
#include "gamedata/uilook.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Indices into stat.cur and stat.max. Three more plain stats follow SPEED without a name here;
// SetUp fills all twelve.
enum { HP, MP, ATK, AIM, DEF, DODGE, MAGIC, WILL, SPEED };

// Lies outside the results the tests expect, so a value that was left alone can be told from a
// real 0.
constexpr int32_t kUnset = -777;

// Attacker bslot 0, target bslot 4. Attacks hit for sure (aim math 3), roll no
// spread and have a zero minimum unless a test says otherwise.
class InflictTest : public CombatantsTest {
 protected:
  void SetUp() override {
    CombatantsTest::SetUp();
    gamedata_game.gen[genNumElements] = 3;
    // Text colours: 138 is used for damage, 139 for healing and 140 for what an attacker absorbs.
    gamedata_run.uilook[38] = 138, gamedata_run.uilook[39] = 139, gamedata_run.uilook[40] = 140;
    for (int32_t i = 0; i < 12; ++i) {
      // The four series don't overlap, so a result shows both whose stat was read and whether it
      // was the current or the maximum value. The target's current MP is 301, for example, and the
      // attacker's maximum ATK is 256.
      attacker().stat.cur[i] = 100 + i, attacker().stat.max[i] = 250 + 3 * i;
      target().stat.cur[i] = 300 + i, target().stat.max[i] = 500 + 2 * i;
    }
    // A factor of 1 leaves damage unchanged, so elements matter just in the tests that set other
    // factors.
    for (BattleSprite* s : {&attacker(), &target()}) s->element_damage = {1.0f, 1.0f, 1.0f};
  }
  BattleSprite& attacker() { return bs()[0]; }
  BattleSprite& target() { return bs()[4]; }
  static AttackDefinition sure(int32_t damage_math = 3) {
    AttackDefinition a;
    a.aim_math = 3;
    a.damage_math = damage_math;
    a.allow_zero_damage = true;
    a.name = "Fire";
    return a;
  }
  // The result; h and targstat start at kUnset.
  int32_t hit(const AttackDefinition& a, int32_t tcount = 1) {
    h = targstat = kUnset;
    return INFLICT(h, targstat, 0, 4, attacker(), target(), a, tcount);
  }
  // How often of n tries the attack lands.
  int32_t landed(const AttackDefinition& a, int32_t n, int32_t tcount = 1) {
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) count += hit(a, tcount) == kInflictHit;
    return count;
  }
  int32_t h = kUnset, targstat = kUnset;
};

TEST_F(InflictTest, BaseAttackStats) {
  BattleSprite& a = attacker();
  BattleSprite& t = target();
  // The value each base stat code gives (damage math 3: the amount is A itself).
  std::function<int32_t(int32_t)> want = [&](int32_t v) -> int32_t {
    if (v >= 6 && v <= 17) return 100 + v - 6;   // attacker's current stat
    if (v >= 23 && v <= 34) return 300 + v - 23;  // target's current stat
    if (v >= 35 && v <= 46) return 250 + 3 * (v - 35);
    if (v >= 47 && v <= 58) return 500 + 2 * (v - 47);
    switch (v) {
      case 1: return 106;              // MAGIC
      case 2: return 100;              // HP
      case 3: return 250 - 100;        // lost HP
      case 5: return 100;
      case 18: return 11;
      case 19: return 12;
      case 20: return 14;
      case 21: return 13;
      case 22: return 15;
      case 59: return 300;             // three targets
      case 60: return 253 - 101;       // attacker's lost MP
      case 61: return 502 - 301;       // target's lost MP
      case 62: return 500 - 300;       // target's lost HP
      default: return 102;             // ATK: 0, below 0, above 62
    }
  };
  // The range goes past both ends to show that codes outside the known ones fall back to ATK, 102.
  for (int32_t v = -2; v <= 64; ++v) {
    if (v == 4) continue;  // random
    SCOPED_TRACE(testing::Message() << "base stat " << v);
    // The hit of the round before lowered HP, which codes 23 and 62 read.
    t.stat.cur[HP] = 300;
    a.repeat_harm = 11, a.revenge_harm = 12, a.thankvenge_cure = 13;  // each hit writes these
    t.revenge_harm = 14, t.thankvenge_cure = 15;
    AttackDefinition atk = sure();
    atk.base_atk_stat = v;
    ASSERT_EQ(hit(atk, 3), kInflictHit);
    EXPECT_EQ(h, want(v));
  }
  AttackDefinition random = sure();
  random.base_atk_stat = 4;
  // Code 4 is random, so just its range can be tested: 0 to 999.
  for (int32_t i = 0; i < 50; ++i) {
    hit(random);
    EXPECT_GE(h, 0);
    EXPECT_LT(h, 1000);
  }
  LogWatch log;
  AttackDefinition unknown = sure();
  // The id is there to be found again in the log message.
  unknown.id = 31;
  unknown.base_atk_stat = 63;
  hit(unknown);
  EXPECT_TRUE(log.has("Unknown base stat 63 for attack 31"));
}

TEST_F(InflictTest, DamageMaths) {
  // Round numbers for the table below: ATK 100 against DEF 40, MAGIC 60 against WILL 20.
  attacker().stat.cur[ATK] = 100;
  attacker().stat.cur[MAGIC] = 60;
  target().stat.cur[DEF] = 40;
  target().stat.cur[WILL] = 20;
  target().stat.cur[DODGE] = 7;
  struct Case {
    const char* what;
    int32_t damage_math, base_atk, base_def, extra;
    float atk_mult, def_mult;
    int32_t h;
  };
  // A is the attack stat and D the defence stat. Math 7 takes both factors from the attack: 100 x
  // 2 - 40 x 0.25 = 190. Base stat 1 switches both sides, 60 - 20 / 2 = 50, while defence stat 6
  // changes the defender's side alone: 130 - 7 = 123. Extra damage is a percentage on top, so 50
  // gives 150 and -150 would give -50, which is held at 0.
  const Case cases[] = {
      {"0: A - D / 2", 0, 0, 0, 0, 0, 0, 80},
      {"1: 0.8 A - 0.1 D", 1, 0, 0, 0, 0, 0, 76},
      {"2: 1.3 A - D", 2, 0, 0, 0, 0, 0, 90},
      {"3: defence ignored", 3, 0, 0, 0, 0, 0, 100},
      {"7: configured factors", 7, 0, 0, 0, 2.0f, 0.25f, 190},
      {"an unknown math is zero", 8, 0, 0, 0, 0, 0, 0},
      {"base stat 1: MAGIC against WILL", 0, 1, 0, 0, 0, 0, 50},
      {"defence stat 6 is DODGE", 2, 0, 6, 0, 0, 0, 123},
      {"extra damage percent", 3, 0, 0, 50, 0, 0, 150},
      {"negative extra damage", 3, 0, 0, -150, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Restored because the last check of the loop compares with 300 minus the amount.
    target().stat.cur[HP] = 300;
    AttackDefinition atk = sure(c.damage_math);
    atk.base_atk_stat = c.base_atk;
    atk.base_def_stat = c.base_def;
    atk.extra_damage = c.extra;
    atk.atk_mult = c.atk_mult;
    atk.def_mult = c.def_mult;
    ASSERT_EQ(hit(atk), kInflictHit);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(targstat, HP);
    EXPECT_EQ(target().stat.cur[HP], 300 - c.h);
  }
}

TEST_F(InflictTest, RoundingAndMinimum) {
  // Halves go to the even neighbour: A - D / 2 with D odd.
  struct Case {
    int32_t atk, def;
    bool zero_min;
    int32_t divide_by;
    int32_t h;
  };
  // 99.5 becomes 100 and 98.5 becomes 98, so plain rounding up would fail the second case. 10 - 40
  // / 2 is -10, raised to 0 or to 1 depending on allow_zero_damage. Dividing among eight targets
  // gives 100 / 8 = 12.5, which ends as 12.
  const Case cases[] = {
      {100, 1, true, 0, 100},  // 99.5
      {100, 3, true, 0, 98},   // 98.5
      {10, 40, true, 0, 0},    // below 0: the zero minimum
      {10, 40, false, 0, 1},   // else 1
      {100, 0, true, 8, 12},   // 12.5 spread over eight targets
      {100, 0, true, 3, 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.atk << " - " << c.def << " / 2");
    attacker().stat.cur[ATK] = c.atk;
    target().stat.cur[DEF] = c.def;
    AttackDefinition atk = sure(0);
    atk.allow_zero_damage = c.zero_min;
    atk.divide_damage = c.divide_by > 0;
    // A divide_by of 0 means no sharing; INFLICT is still given one target.
    hit(atk, std::max(c.divide_by, 1));
    EXPECT_EQ(h, c.h);
  }
}

TEST_F(InflictTest, AimMaths) {
  BattleSprite& a = attacker();
  BattleSprite& t = target();
  struct Case {
    const char* what;
    int32_t aim_math, aim, dodge, magic, will;
    int32_t acc_stat, dog_stat;
    float acc_mult, dog_mult, bonus;
    int32_t tcount;
    int32_t lo, hi;  // hits of 400
  };
  // lo and hi bound the hits out of 400. Even odds mean about 200 with a standard deviation of 10,
  // so 160 to 240 leaves four deviations on either side and chance hardly ever fails the test.
  // Stat codes of 256 and up read the target, 512 and up share the attacker's value among the
  // targets, and -1 means no stat. Shared by 100 targets, 100 x 0.1 / 100 - 5 is far below 0 and
  // misses; for one target, 10 - 5 is far above it and hits.
  const Case cases[] = {
      {"3 always hits", 3, 0, 10000, 0, 0, 0, 0, 0, 0, 0, 1, 400, 400},
      {"0: a quarter of DODGE", 0, 100, 100, 0, 0, 0, 0, 0, 0, 0, 1, 340, 400},
      {"1: half of DODGE", 1, 100, 100, 0, 0, 0, 0, 0, 0, 0, 1, 250, 350},
      {"2: all of DODGE", 2, 100, 100, 0, 0, 0, 0, 0, 0, 0, 1, 160, 240},
      {"4: MAGIC against 1.25 WILL", 4, 0, 10000, 100, 80, 0, 0, 0, 0, 0, 1, 160, 240},
      {"4 with no WILL", 4, 0, 10000, 0, 0, 0, 0, 0, 0, 0, 1, 400, 400},
      {"5: (100 - D) x A / 100", 5, 100, 0, 0, 0, 0, 0, 0, 0, 0, 1, 400, 400},
      {"5 at half", 5, 100, 50, 0, 0, 0, 0, 0, 0, 0, 1, 160, 240},
      {"5 at none", 5, 100, 100, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0},
      {"6: AIM percent", 6, 0, 0, 100, 0, 0, 0, 0, 0, 0, 1, 0, 0},
      {"6 at 100", 6, 100, 0, 0, 0, 0, 0, 0, 0, 0, 1, 400, 400},
      {"7: MAGIC and WILL", 7, 100, 0, 100, 100, 0, 0, 0, 0, 0, 1, 0, 0},
      {"8: MAGIC percent", 8, 100, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0},
      {"9: bonus far above the target's DODGE", 9, 0, 100, 0, 0, -1, 256 + DODGE, 0, 1, 1000, 1, 400, 400},
      {"9: nothing against DODGE", 9, 0, 100, 0, 0, -1, 256 + DODGE, 0, 1, 0, 1, 0, 0},
      {"10: the bonus alone", 10, 0, 0, 0, 0, -1, -1, 0, 0, 100, 1, 400, 400},
      {"10: no bonus, no aim", 10, 0, 0, 0, 0, -1, -1, 0, 0, 0, 1, 0, 0},
      {"11: erf far above", 11, 0, 0, 0, 0, -1, -1, 10, 0, 0, 1, 400, 400},
      {"11: erf far below", 11, 0, 0, 0, 0, -1, -1, 0, 0, -10, 1, 0, 0},
      {"11: erf at 0 is even odds", 11, 0, 0, 0, 0, -1, -1, 0, 0, 0, 1, 160, 240},
      {"11: the aim factor shared by 100 targets", 11, 100, 0, 0, 0, 512 + AIM, -1, 0.1f, 0, -5, 100, 0, 0},
      {"11: ... by one", 11, 100, 0, 0, 0, 512 + AIM, -1, 0.1f, 0, -5, 1, 400, 400},
      {"12: sure", 12, 100, 0, 0, 0, AIM, -1, 1, 0, 0, 1, 400, 400},
      {"12: the target's DODGE at 100", 12, 100, 100, 0, 0, AIM, 256 + DODGE, 1, 1, 0, 1, 0, 0},
      {"12: an unknown ACC code is AIM", 12, 100, 0, 0, 0, 999, -1, 1, 0, 0, 1, 400, 400},
      {"13: default comparison, no dodge factor", 13, 0, 100, 0, 0, -1, 256 + DODGE, 0, 0, 0, 1, 400, 400},
      {"13 with the dodge factor", 13, 0, 100, 0, 0, -1, 256 + DODGE, 0, 1, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fields are set for every case, as the table leaves unused ones at 0 and older values
    // would otherwise show through.
    a.stat.cur[AIM] = c.aim;
    a.stat.cur[MAGIC] = c.magic;
    t.stat.cur[DODGE] = c.dodge;
    t.stat.cur[WILL] = c.will;
    AttackDefinition atk = sure();
    atk.aim_math = c.aim_math;
    atk.base_acc_stat = c.acc_stat;
    atk.base_dog_stat = c.dog_stat;
    atk.acc_mult = c.acc_mult;
    atk.dog_mult = c.dog_mult;
    atk.acc_addend = c.bonus;
    const int32_t n = landed(atk, 400, c.tcount);
    EXPECT_GE(n, c.lo);
    EXPECT_LE(n, c.hi);
  }
  LogWatch log;
  AttackDefinition odd = sure();
  odd.aim_math = 10;
  // 270 would be stat 14 of the target, past the twelve plain stats.
  odd.base_acc_stat = 270;
  odd.base_dog_stat = 512;  // the per-target form is for ACC only
  hit(odd);
  EXPECT_TRUE(log.has("Invalid Base ACC stat"));
  EXPECT_TRUE(log.has("Invalid Base DOG stat"));
}

// Two outcomes without damage are kept apart: a miss comes from the aim roll, a failure from a
// condition of the attack on the target's registers. Either way h stays as the caller set it, so
// callers must look at the result before using it.
TEST_F(InflictTest, MissAndFailLeaveTheAmount) {
  AttackDefinition never = sure();
  never.aim_math = 6;
  // Aim math 6 uses AIM as a percentage, so 0 is a sure miss.
  attacker().stat.cur[AIM] = 0;
  EXPECT_EQ(hit(never), kInflictMissed);
  EXPECT_EQ(h, kUnset);
  EXPECT_EQ(targstat, HP);  // chosen before the hit test
  // The target is noted as attacked even though the attack missed; attack_succeeded is what tells
  // the two apart.
  EXPECT_NE(attacker().last_targs[4], 0);
  EXPECT_EQ(attacker().attack_succeeded, 0);

  struct Case {
    const char* what;
    std::function<void(AttackDefinition&)> attack;
    int32_t reg, cur;  // target register set to cur (max 1000)
    int32_t result;
  };
  // A register at its maximum of 1000 is at rest, and one point less already counts as poisoned.
  // For stun, 1001 counts too, so the test there is for a difference and not for a lower value.
  // The second case lowers regen while the attack asks about poison, which shows that the
  // registers aren't mixed up.
  const Case cases[] = {
      {"poisoned", [](AttackDefinition& a) { a.fail_vs_poison = true; }, STAT_POISON, 999, kInflictFailed},
      {"not poisoned", [](AttackDefinition& a) { a.fail_vs_poison = true; }, STAT_REGEN, 999, kInflictHit},
      {"regenerating", [](AttackDefinition& a) { a.fail_vs_regen = true; }, STAT_REGEN, 10, kInflictFailed},
      {"stunned above its rest", [](AttackDefinition& a) { a.fail_vs_stun = true; }, STAT_STUN, 1001, kInflictFailed},
      {"muted", [](AttackDefinition& a) { a.fail_vs_mute = true; }, STAT_MUTE, 3, kInflictFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All four are put at rest first, so the register of the case before can't cause a failure.
    for (int32_t r = STAT_POISON; r <= STAT_MUTE; ++r) target().stat.cur[r] = 1000;
    target().stat.cur[c.reg] = c.cur;
    AttackDefinition atk = sure();
    c.attack(atk);
    EXPECT_EQ(hit(atk), c.result);
    if (c.result != kInflictHit) {
      EXPECT_EQ(h, kUnset);
    }
  }
}

TEST_F(InflictTest, Elements) {
  attacker().stat.cur[ATK] = 40;
  // Element 0 is normal, element 1 immune and element 2 absorbing at half strength.
  target().element_damage = {1.0f, 0.0f, -0.5f};
  struct Case {
    const char* what;
    int32_t element;
    bool cure, harmed_by_cure, zero_min, immune_zero;
    int32_t h;
  };
  // The sign is the product of attack and factor: 40 x -0.5 = -20 heals, and a cure turns it
  // round, -40 x -0.5 = 20, into harm. Being harmed by cures turns a cure of -40 into 40. Immunity
  // makes the amount 0, which the usual minimum raises to 1 unless the attack allows zero or
  // preference bit 26 is on.
  const Case cases[] = {
      {"normal", 0, false, false, true, false, 40},
      {"immune: the minimum 1", 1, false, false, false, false, 1},
      {"immune with the zero minimum", 1, false, false, true, false, 0},
      {"immune with preference bit 26", 1, false, false, false, true, 0},
      {"absorbs: a harmful attack heals", 2, false, false, true, false, -20},
      {"absorbs: a cure attack harms", 2, true, false, true, false, 20},
      {"a cure heals", 0, true, false, true, false, -40},
      {"a cure harms a harmed-by-cure target", 0, true, true, true, false, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    target().stat.cur[HP] = 300;
    target().harmed_by_cure = c.harmed_by_cure ? -1 : 0;
    SETPREFBIT(26, c.immune_zero);
    AttackDefinition atk = sure();
    atk.elements[c.element] = true;
    atk.cure_instead = c.cure;
    atk.allow_zero_damage = c.zero_min;
    atk.allow_exceed_max = true;
    ASSERT_EQ(hit(atk), kInflictHit);
    EXPECT_EQ(h, c.h);
    // Holds for both signs, since taking away a negative amount adds to HP.
    EXPECT_EQ(target().stat.cur[HP], 300 - c.h);
  }
}

// An attack can fail on how the target takes an element, even when the attack itself has no
// element. A condition is a comparison code from 3 to 6, a value to compare with, and optional
// flags added to the code.
TEST_F(InflictTest, ElementalFailConditions) {
  target().element_damage = {1.0f, -0.5f, 0.0f};
  struct Case {
    const char* what;
    int32_t element, type;
    float value;
    bool old_resist;  // preference bit 25
    int32_t result;
  };
  // With a factor of -0.5, comparison 3 against 0 fails the attack, as -0.5 is below 0. On the
  // magnitude, 0.5 is not below 0 and the attack hits. Preference bit 25 has the same effect as
  // flag 16, but not for comparison 6: there 0.5 would be at least 0 and fail, so the hit shows
  // that -0.5 was used. With flag 64 the factor of 1 ends below the value 1, so comparison 6
  // doesn't hold.
  const Case cases[] = {
      {"3: factor below the value", 0, 3, 2.0f, false, kInflictFailed},
      {"3 with flag 32 is a miss", 0, 3 | 32, 2.0f, false, kInflictMissed},
      {"3: not below", 0, 3, 1.0f, false, kInflictHit},
      {"4: at most the value", 0, 4, 1.0f, false, kInflictFailed},
      {"5: above the value", 0, 5, 0.5f, false, kInflictFailed},
      {"5: not above", 0, 5, 1.0f, false, kInflictHit},
      {"6: at least the value", 0, 6, 1.0f, false, kInflictFailed},
      {"3 on a negative factor", 1, 3, 0.0f, false, kInflictFailed},
      {"3 on its magnitude (flag 16)", 1, 3 | 16, 0.0f, false, kInflictHit},
      {"3 on its magnitude (preference bit 25)", 1, 3, 0.0f, true, kInflictHit},
      {"6 ignores preference bit 25", 1, 6, 0.0f, true, kInflictHit},
      {"an unknown comparison never fails", 0, 7, 0.0f, false, kInflictHit},
      {"flag 64 scales by a fraction below 1", 0, 6 | 64, 1.0f, false, kInflictHit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SETPREFBIT(25, c.old_resist);
    AttackDefinition atk = sure();  // the attack has none of the elements
    atk.elemental_fail[c.element] = AttackElementCondition{c.type, c.value};
    EXPECT_EQ(hit(atk), c.result);
  }
  // Conditions past the game's element count are not looked at.
  AttackDefinition beyond = sure();
  // The game has 3 elements, numbered 0 to 2, so this condition on element 3 has no effect.
  beyond.elemental_fail[3] = AttackElementCondition{6, 0.0f};
  EXPECT_EQ(hit(beyond), kInflictHit);
}

// Damage maths 5 and 6 take a percentage of the maximum and of the current value; extra_damage is
// added to 100, so -50 means half. As a rule the result becomes the new value of the stat. With
// percent_as_damage it is taken off instead.
TEST_F(InflictTest, PercentMaths) {
  struct Case {
    const char* what;
    int32_t damage_math, extra;
    bool percent_as_damage, cure;
    int32_t cap;
    int32_t hp_after;  // from 80 of 100
  };
  // From 80 of 100, math 5 sets 50, but as damage it takes 50 off and leaves 30. Math 6 gives 40
  // both ways, as half of 80 is both what is set and what is taken. A cap of 10 matters for
  // damage, 80 - 10 = 70, but not for a value that is set. A cap of 0 means there is none.
  const Case cases[] = {
      {"5 sets half the maximum", 5, -50, false, false, 0, 50},
      {"5 ignores the damage cap", 5, -50, false, false, 10, 50},
      {"5 is not turned into a cure", 5, -50, false, true, 0, 50},
      {"5 may raise the stat", 5, 0, false, false, 0, 100},
      {"6 sets half the value", 6, -50, false, false, 0, 40},
      {"5 as damage: half the maximum", 5, -50, true, false, 0, 30},
      {"6 as damage: half the value", 6, -50, true, false, 0, 40},
      {"6 as damage, capped", 6, -50, true, false, 10, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    target().stat.cur[HP] = 80;
    target().stat.max[HP] = 100;
    gamedata_game.gen[genDamageCap] = c.cap;
    AttackDefinition atk = sure(c.damage_math);
    atk.extra_damage = c.extra;
    atk.percent_as_damage = c.percent_as_damage;
    atk.cure_instead = c.cure;
    ASSERT_EQ(hit(atk), kInflictHit);
    EXPECT_EQ(target().stat.cur[HP], c.hp_after);
  }
}

TEST_F(InflictTest, LimitsOfTheTargetStat) {
  struct Case {
    const char* what;
    int32_t amount, hp, max;
    bool cure, limit, above_max, reset, show_only;
    int32_t cap;
    int32_t h, hp_after;
  };
  // h can be larger than the change it causes: 100 damage on 30 HP reports 100, or 30 with
  // cap_to_stat. A cure of 100 at 480 of 500 reports -100, or -20 with it. HP already above the
  // maximum isn't pulled down by a cure. With reset, HP goes to 100 first and ends at 90. The
  // display-only case skips both the reset and the cap of 5. In the last case 30000 + 40000 =
  // 70000 is held at 32767.
  const Case cases[] = {
      {"a cap cuts damage", 100, 300, 500, false, false, false, false, false, 30, 30, 270},
      {"a cap cuts a cure", 100, 300, 500, true, false, false, false, false, 30, -30, 330},
      {"damage below 0 stops at 0", 100, 30, 500, false, false, false, false, false, 0, 100, 0},
      {"limit to stat: damage", 100, 30, 500, false, true, false, false, false, 0, 30, 0},
      {"limit to stat: a cure fills the room", 100, 480, 500, true, true, false, false, false, 0, -20, 500},
      {"a cure stops at the maximum", 100, 480, 500, true, false, false, false, false, 0, -100, 500},
      {"above the maximum stays, not higher", 10, 120, 100, true, false, false, false, false, 0, -10, 120},
      {"allowed above the maximum", 10, 120, 100, true, false, true, false, false, 0, -10, 130},
      {"reset before the hit", 10, 30, 100, false, false, false, true, false, 0, 10, 90},
      {"shown only", 10, 30, 100, false, false, false, true, true, 5, 10, 30},
      {"the 16-bit clamp", 40000, 30000, 32767, true, false, true, false, false, 0, -40000, 32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    attacker().stat.cur[ATK] = c.amount;
    target().stat.cur[HP] = c.hp;
    target().stat.max[HP] = c.max;
    gamedata_game.gen[genDamageCap] = c.cap;
    AttackDefinition atk = sure();
    atk.cure_instead = c.cure;
    atk.cap_to_stat = c.limit;
    atk.allow_exceed_max = c.above_max;
    atk.reset_targ_stat_before_hit = c.reset;
    atk.show_damage_without_inflicting = c.show_only;
    ASSERT_EQ(hit(atk), kInflictHit);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(target().stat.cur[HP], c.hp_after);
    // The text shows the amount without its minus sign; healing is marked with a plus.
    EXPECT_EQ(target().harm.text, (c.h < 0 ? "+" : "") + std::to_string(std::abs(c.h)));
  }
}

TEST_F(InflictTest, AbsorbAndTexts) {
  // place takes x, y, width and height; the damage text is put at the centre, so the odd size 5 by
  // 7 yields two halves, one rounded down and one up.
  place(4, 10, 20, 5, 7);    // centre (12.5, 23.5): halves to even
  place(0, 100, 50, 20, 30);  // centre (110, 65)
  attacker().stat.cur[ATK] = 10;
  attacker().stat.cur[HP] = 100;
  attacker().stat.max[HP] = 200;
  gamedata_game.gen[genDamageShowTicks] = 17;
  AttackDefinition drain = sure();
  drain.absorb_damage = true;
  // Half of the 10 damage goes to the attacker, who rises from 100 to 105 and gets a text in the
  // absorb colour.
  drain.absorb_rate = 0.5f;
  ASSERT_EQ(hit(drain), kInflictHit);
  EXPECT_EQ(attacker().stat.cur[HP], 105);
  EXPECT_EQ(attacker().harm.text, "+5");
  EXPECT_EQ(attacker().harm.col, 140);
  EXPECT_EQ(attacker().harm.pos, (XYPair{110, 65}));
  EXPECT_EQ(target().harm.text, "10");
  EXPECT_EQ(target().harm.col, 138);
  EXPECT_EQ(target().harm.pos, (XYPair{12, 24}));
  EXPECT_EQ(target().harm.ticks, 17);

  // The absorbed share is rounded as a single-precision value: 25 x 0.1f is 2.5 there, so 2
  // (3 in double precision).
  attacker().stat.cur[ATK] = 25;
  attacker().stat.cur[HP] = 100;
  drain.absorb_rate = 0.1f;
  hit(drain);
  EXPECT_EQ(attacker().stat.cur[HP], 102);

  // Healing text, a colour of the attack's own, the name, hidden numbers.
  AttackDefinition cure = sure();
  cure.cure_instead = true;
  cure.show_name = true;
  hit(cure);
  EXPECT_EQ(target().harm.text, "+25 Fire");
  EXPECT_EQ(target().harm.col, 139);
  // The attack stores its colour plus one, since 0 means the default: 5 gives colour 4, in place
  // of the healing colour.
  cure.damage_color = 5;
  hit(cure);
  EXPECT_EQ(target().harm.col, 4);
  // With the number hidden the name stands alone, without a leading space.
  cure.do_not_display_damage = true;
  hit(cure);
  EXPECT_EQ(target().harm.text, "Fire");
}

// The attacker has room for 2147483647 - 2147483000 = 647 more HP and absorbs 30000. The sum
// doesn't fit in 32 bits, so it has to be limited before it is stored.
TEST_F(InflictTest, AbsorbedAmountsClampInsteadOfWrapping) {
  attacker().stat.cur[ATK] = 30000;
  attacker().stat.cur[HP] = 2147483000;
  attacker().stat.max[HP] = 2147483647;
  AttackDefinition drain = sure();
  drain.absorb_damage = true;
  drain.absorb_rate = 1.0f;
  target().stat.cur[HP] = 32767;
  hit(drain);
  EXPECT_EQ(attacker().stat.cur[HP], 2147483647);
}

// A hit leaves notes that later attacks use for their targets and amounts. Harm is recorded under
// revenge, healing under thankvenge, each with the attacker's slot and the amount, here 102 from
// the fixture's ATK. The second attack also clears the stored targets and the flag that lets them
// be dead.
TEST_F(InflictTest, Bookkeeping) {
  AttackDefinition atk = sure();
  atk.store_targ = true;
  atk.targ_class = 4;
  hit(atk);
  EXPECT_NE(attacker().stored_targs[4], 0);
  EXPECT_NE(attacker().stored_targs_can_be_dead, 0);  // class 4 by a hero
  EXPECT_NE(target().revengemask[0], 0);
  EXPECT_EQ(target().revenge, 0);
  EXPECT_EQ(target().revenge_harm, 102);
  EXPECT_EQ(attacker().repeat_harm, 102);
  EXPECT_EQ(target().last_attacker, 0);
  EXPECT_NE(attacker().attack_succeeded, 0);

  AttackDefinition cure = sure();
  cure.cure_instead = true;
  cure.delete_stored_targ = true;
  hit(cure);
  EXPECT_EQ(slots_text(attacker().stored_targs), "0000 00000000");
  EXPECT_EQ(attacker().stored_targs_can_be_dead, 0);
  EXPECT_NE(target().thankvengemask[0], 0);
  EXPECT_EQ(target().thankvenge, 0);
  EXPECT_EQ(target().thankvenge_cure, 102);
}

TEST_F(InflictTest, NoDamageMathAndRegisters) {
  target().harm.text = "old";
  for (int32_t r = STAT_POISON; r <= STAT_MUTE; ++r) target().stat.cur[r] = 5;
  // Damage math 4 deals no damage: both outputs stay unset and HP stays at 300, but the result is
  // a hit and the attack's other effects still happen.
  AttackDefinition atk = sure(4);
  atk.aim_math = 6;  // would always miss: math 4 rolls nothing
  attacker().stat.cur[AIM] = 0;
  atk.cure_poison = atk.cure_stun = true;
  atk.show_name = true;
  EXPECT_EQ(hit(atk), kInflictHit);
  EXPECT_EQ(h, kUnset);
  EXPECT_EQ(targstat, kUnset);
  // With no number to show, the name is added to the text that was already there.
  EXPECT_EQ(target().harm.text, "old Fire");
  EXPECT_EQ(target().stat.cur[HP], 300);
  // Curing puts a register back to its maximum. Regen was at 5 like the others, and stays there
  // because the attack doesn't name it.
  EXPECT_EQ(target().stat.cur[STAT_POISON], 1000);
  EXPECT_EQ(target().stat.cur[STAT_REGEN], 5);
  EXPECT_EQ(target().stat.cur[STAT_STUN], 1000);

  // Poison and regen spill into each other: -30 on a poison register 10 below its maximum.
  for (int32_t r = STAT_POISON; r <= STAT_MUTE; ++r) target().stat.cur[r] = 1000;
  // 10 of the 30 points bring poison from 990 to its maximum of 1000; the other 20 come off regen,
  // 1000 - 20 = 980. h still reports the full -30.
  target().stat.cur[STAT_POISON] = 990;
  attacker().stat.cur[ATK] = 30;
  AttackDefinition offset = sure();
  offset.target_stat = STAT_POISON;
  offset.cure_instead = true;
  offset.poison_regen_overflow = true;
  hit(offset);
  EXPECT_EQ(h, -30);
  EXPECT_EQ(target().stat.cur[STAT_POISON], 1000);
  EXPECT_EQ(target().stat.cur[STAT_REGEN], 980);

  // HP as MP; a target stat outside 0-15 is clamped.
  AttackDefinition mp = sure();
  // The attack targets HP by default, and this flag turns that into MP.
  mp.hp_to_mp = true;
  hit(mp);
  EXPECT_EQ(targstat, MP);
  // 40 is brought down to 15, the last register.
  mp.target_stat = 40;
  hit(mp);
  EXPECT_EQ(targstat, STAT_MUTE);
}

TEST_F(InflictTest, Helpers) {
  gamedata_game.gen[genDamageCap] = 10;
  place(4, 0, 0, 4, 4);
  target().stat.cur[HP] = 100;
  target().stat.max[HP] = 100;
  target().harm.col = 55;
  // The cap of 10 cuts the 50 damage, so HP goes from 100 to 90.
  QUICKINFLICT(50, 4, bs(), -1);
  EXPECT_EQ(target().stat.cur[HP], 90);
  EXPECT_EQ(target().harm.text, "10");
  EXPECT_EQ(target().harm.col, 55);  // a positive amount keeps the colour
  EXPECT_EQ(target().harm.pos, (XYPair{2, 2}));
  // 90 + 50 would be 140, but HP stops at 100 while the text still shows the full 50. A colour of
  // -1 means the default for healing, 139.
  QUICKINFLICT(-50, 4, bs(), -1);  // healing isn't capped, nor taken above the maximum
  EXPECT_EQ(target().stat.cur[HP], 100);
  EXPECT_EQ(target().harm.text, "+50");
  EXPECT_EQ(target().harm.col, 139);
  // HP above the maximum survives a heal unchanged, and harm is taken from the higher value: 120 -
  // 10 = 110.
  target().stat.cur[HP] = 120;
  QUICKINFLICT(-5, 4, bs(), 7);
  EXPECT_EQ(target().stat.cur[HP], 120);
  EXPECT_EQ(target().harm.col, 7);
  QUICKINFLICT(500, 4, bs(), -1);
  EXPECT_EQ(target().stat.cur[HP], 110);

  // The result is held within 16-bit range, although the arguments and the return value are wider:
  // 0 - 40000 stops at -32768 and 30000 + 10000 at 32767.
  EXPECT_EQ(SAFESUBTRACT(0, 40000), -32768);
  EXPECT_EQ(SAFESUBTRACT(30000, -10000), 32767);
  EXPECT_EQ(SAFESUBTRACT(-5, 7), -12);

  struct Case {
    int32_t rule, cur, old_max, new_max, want;
  };
  // Rule 0 keeps the value, rule 1 fills it to the new maximum, rule 2 keeps the proportion and
  // rule 3 keeps the value but not above the new maximum. Under rule 2, 1 of 4 on a maximum of 2
  // is 0.5 and becomes 0, while 3 of 4 is 1.5 and becomes 2: halves go to the even number. An old
  // maximum of 0 has no proportion, so the new maximum is used instead of dividing by it.
  const Case cases[] = {{0, 50, 100, 200, 50}, {1, 50, 100, 200, 200}, {2, 50, 100, 200, 100}, {2, 1, 4, 2, 0},
                        {2, 3, 4, 2, 2},       {2, 7, 0, 30, 30},     {3, 50, 100, 40, 40},   {3, 30, 100, 40, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rule " << c.rule << " " << c.cur << "/" << c.old_max << " -> " << c.new_max);
    BattleSprite& s = bs()[5];
    s.stat.cur[SPEED] = c.cur;
    s.stat.max[SPEED] = c.old_max;
    CHANGE_FOE_STAT(s, SPEED, c.new_max, c.rule);
    EXPECT_EQ(s.stat.cur[SPEED], c.want);
    EXPECT_EQ(s.stat.max[SPEED], c.new_max);
  }

  EXPECT_TRUE(VALID_STATNUM(15, "chain"));
  LogWatch log;
  // 15 is the last valid stat number, so 16 is the first one to be refused and logged.
  EXPECT_FALSE(VALID_STATNUM(16, "chain"));
  EXPECT_TRUE(log.has("invalid stat number 16"));

  BattleState bat;
  SETBATCAP(bat, "Ouch", 20, 3);
  EXPECT_EQ(bat.caption, "Ouch");
  EXPECT_EQ(bat.caption_time, 20);
  EXPECT_EQ(bat.caption_delay, 3);
}

}  // namespace
