/*
 * Checks which slots an attack may aim at and which of them are picked without a player.
 * GET_VALID_TARGS turns attacker, attack and sprites into a mask, FIND_PREFERRED_TARGET picks one
 * slot from such a mask, and AUTOTARGET joins both into a target list and can queue the attack.
 * The tests set HP, visibility, flags and the memory of past hits directly on the sprites, then
 * compare masks as text or lists as a whole. The last test loads flags from enemy records instead,
 * to show that they arrive at the same rules.
 */
#include "battle/targets.h"

#include "battle/attackqueue.h"
#include "battle/enemyload.h"
#include "gamedata/enemy.h"
#include "combatants.h"

#include <gtest/gtest.h>

namespace {

// The defaults give a plain attack with target setting 0 and preference 0, so a test names only
// what it varies.
AttackDefinition attack_of(int32_t targ_class, int32_t targ_set = 0, int32_t prefer = 0) {
  AttackDefinition a;
  a.targ_class = targ_class;
  a.targ_set = targ_set;
  a.prefer_targ = prefer;
  return a;
}

// Heroes in party slots 0-2 (1 dead), slot 3 empty; enemies 4-6 shown, 7 dead.
class TargetsTest : public CombatantsTest {
 protected:
  // Hero 0 gets a history of past hits and targets for the classes that look back. Most of its
  // masks pair a living slot with a dead one, such as 5 with 7, so a class that forgets to leave
  // out the dead gives a second slot.
  void SetUp() override {
    CombatantsTest::SetUp();
    hero(0, 50);
    hero(1, 0);
    hero(2, 20);
    for (int32_t e = 4; e <= 6; ++e) combatant(e, 10);
    combatant(7, 0);
    BattleSprite& h = bs()[0];
    h.revenge = 5;
    h.revengemask[5] = h.revengemask[7] = -1;
    h.last_targs[4] = h.last_targs[1] = -1;
    h.stored_targs[1] = h.stored_targs[6] = -1;
    h.thankvenge = 2;
    h.thankvengemask[1] = h.thankvengemask[2] = -1;
    h.last_attacker = 6;
  }
  std::string valid(int32_t attacker, const AttackDefinition& a) {
    TargetMask mask;
    // Filled with a value that isn't zero, so a slot that GET_VALID_TARGS fails to write would
    // show up as valid.
    mask.fill(7);
    GET_VALID_TARGS(mask, attacker, a, bs());
    return slots_text(mask);
  }
};

TEST_F(TargetsTest, TargetClasses) {
  struct Case {
    int32_t attacker, targ_class;
    const char* valid;
  };
  // The text has four places for the heroes, then eight for the enemies. Class 8 for hero 0 shows
  // the filter: the last targets were 4 and 1, but 1 is dead, so only 4 remains. Classes 17 and -1
  // are outside the known range and give an empty mask.
  const Case cases[] = {
      {0, 0, "0000 11100000"},  {0, 1, "1010 00000000"},  {0, 2, "1000 00000000"},  {0, 3, "1010 11100000"},
      {0, 4, "1110 00000000"},  {0, 5, "0010 00000000"},  {0, 6, "0000 01000000"},  {0, 7, "0000 01000000"},
      {0, 8, "0000 10000000"},  {0, 9, "0000 00100000"},  {0, 10, "0100 00000000"}, {0, 11, "0010 00000000"},
      {0, 12, "0010 00000000"}, {0, 13, "0000 00100000"}, {0, 14, "1110 11100000"}, {0, 15, "0000 00000000"},
      {0, 16, "0000 11100000"}, {0, 17, "0000 00000000"}, {0, -1, "0000 00000000"},
      // An enemy attacker: its own side is the enemies; class 4 sees only shown ones.
      {5, 0, "1010 00000000"},  {5, 1, "0000 11100000"},  {5, 2, "0000 01000000"},  {5, 4, "0000 11100000"},
      {5, 5, "0000 10100000"},  {5, 6, "0000 00000000"},  {5, 10, "0000 00000000"}, {5, 14, "1110 11100000"},
      {5, 15, "0100 00000000"}, {5, 16, "1110 00000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "attacker " << c.attacker << " class " << c.targ_class);
    EXPECT_EQ(valid(c.attacker, attack_of(c.targ_class)), c.valid);
  }
  // With this flag the stored targets keep their dead: slot 1, left out above, joins slot 6.
  bs()[0].stored_targs_can_be_dead = -1;
  EXPECT_EQ(valid(0, attack_of(9)), "0100 00100000");
}

TEST_F(TargetsTest, ExclusionsBequestingAndUntargetable) {
  // Class 2 reaches an untargetable user, but the attack's own exclusion of its slot wins.
  bs()[0].untargetable_by_heroes = -1;
  EXPECT_EQ(valid(0, attack_of(2)), "1000 00000000");
  AttackDefinition self = attack_of(2);
  // Slot exclusions belong to the attack and count within a side: hero slot 0 is battle slot 0.
  self.cannot_target_hero_slot[0] = true;
  EXPECT_EQ(valid(0, self), "0000 00000000");
  bs()[0].untargetable_by_heroes = 0;

  AttackDefinition excluding = attack_of(3);
  // Enemy slot 1 is battle slot 5, as the enemies start at 4. Of class 3's heroes 0 and 2 and
  // enemies 4 to 6, the two exclusions leave 0, 4 and 6.
  excluding.cannot_target_enemy_slot[1] = true;
  excluding.cannot_target_hero_slot[2] = true;
  EXPECT_EQ(valid(0, excluding), "1000 10100000");

  bs()[5].bequesting = -1;  // only enemy 5 itself may target it
  EXPECT_EQ(valid(0, attack_of(0)), "0000 10100000");
  EXPECT_EQ(valid(4, attack_of(1)), "0000 10100000");
  EXPECT_EQ(valid(5, attack_of(1)), "0000 11100000");
  bs()[5].bequesting = 0;

  bs()[6].untargetable_by_heroes = -1;
  // The two flags go by the side of the attacker, not of the target: enemy 6 is closed to heroes
  // but still open to enemy 4, while hero 2 is closed to enemy 4.
  bs()[2].untargetable_by_enemies = -1;
  EXPECT_EQ(valid(0, attack_of(0)), "0000 11000000");
  EXPECT_EQ(valid(4, attack_of(1)), "0000 11100000");
  EXPECT_EQ(valid(4, attack_of(0)), "1000 00000000");
}

TEST_F(TargetsTest, DeadAndGoneTargets) {
  // Classes 0..16 that may hit the dead, by attacker and stored-targets flag.
  struct Case {
    int32_t attacker;
    bool flag;
    const char* classes;
  };
  const Case cases[] = {{0, false, "00001000001000100"}, {0, true, "00001000011000100"}, {4, true, "00000000000000111"}};
  for (const Case& c : cases) {
    std::string got;
    // Character k of the text is the answer for class k. For a hero these are 4, 10 and 14, and
    // the flag adds 9, the stored targets; for an enemy they are 14, 15 and 16.
    for (int32_t k = 0; k <= 16; ++k) got += ATTACK_CAN_HIT_DEAD(c.attacker, attack_of(k), c.flag) ? '1' : '0';
    EXPECT_EQ(got, c.classes) << "attacker " << c.attacker << " flag " << c.flag;
  }

  EXPECT_TRUE(CHECK_FOR_UNHITTABLE_INVISIBLE_FOE(0, 1, attack_of(0), bs()));   // dead hero
  EXPECT_FALSE(CHECK_FOR_UNHITTABLE_INVISIBLE_FOE(0, 1, attack_of(4), bs()));  // the dead may be hit
  EXPECT_FALSE(CHECK_FOR_UNHITTABLE_INVISIBLE_FOE(0, 4, attack_of(0), bs()));  // shown
  // Slot 7 is dead and aims at itself, which fails until it is marked as self-bequesting.
  EXPECT_TRUE(CHECK_FOR_UNHITTABLE_INVISIBLE_FOE(7, 7, attack_of(2), bs()));
  bs()[7].self_bequesting = -1;
  EXPECT_FALSE(CHECK_FOR_UNHITTABLE_INVISIBLE_FOE(7, 7, attack_of(2), bs()));
}

TEST_F(TargetsTest, EnemyCount) {
  EXPECT_EQ(TARGENEMYCOUNT(bs(), false), 3);
  // The second argument decides whether such enemies are left out. With 6 out of HP, enemies 4 and
  // 5 count when it is false, and only 4 when it is true.
  bs()[5].ignore_for_alone = -1;
  bs()[6].stat.cur[0] = 0;  // shown, but no HP
  EXPECT_EQ(TARGENEMYCOUNT(bs(), false), 2);
  EXPECT_EQ(TARGENEMYCOUNT(bs(), true), 1);
  TargetMask mask{};
  // Two marks, one on each side, show that the whole mask is counted.
  mask[3] = mask[9] = -1;
  EXPECT_EQ(TARGETMASKCOUNT(mask), 2);
}

TEST_F(TargetsTest, PreferredTargets) {
  // Bottom middles: hero 0 (210, 140); enemy 4 (60, 140), 5 (110, 100) and 6 (110, 180),
  // so 5 and 6 are equally close.
  place(0, 200, 100, 20, 40);
  // The bottom middle is x plus half the width and y plus the height: 50 + 10 and 100 + 40 here.
  // Enemy 4 is at the hero's height but 150 away, and 150 * 150 = 22500 beats the 11600 of the
  // other two, so it is the farthest.
  place(4, 50, 100, 20, 40);
  place(5, 100, 60, 20, 40);
  place(6, 100, 130, 20, 50);
  EXPECT_EQ(QUICK_BATTLE_DISTANCE(0, 5, bs()), 100 * 100 + 40 * 40);
  EXPECT_EQ(QUICK_BATTLE_DISTANCE(0, 6, bs()), QUICK_BATTLE_DISTANCE(0, 5, bs()));
  // HP and ratio rank the enemies differently: 6 has the fewest HP but is full, 10 * 10000 / 10 =
  // 10000, while 4 has the most HP and the lowest ratio. A rule that mixed up the two would pick
  // the wrong slot.
  bs()[4].stat.cur[0] = 30;  // ratio 3000
  bs()[5].stat.cur[0] = 20;
  bs()[5].stat.max[0] = 40;  // 5000
  bs()[6].stat.cur[0] = 10;
  bs()[6].stat.max[0] = 10;  // 10000
  bs()[4].stat.cur[2] = 5, bs()[5].stat.cur[2] = 9, bs()[6].stat.cur[2] = 7;

  // A preferred stat of 0 means HP and higher values are one above the stat slot, so 3 selects
  // slot 2, where enemy 5 leads with 9.
  struct Case {
    const char* what;
    int32_t attacker, targ_class, prefer, prefer_stat;
    int32_t want;
  };
  const Case cases[] = {
      {"first", 0, 0, 1, 0, 4},
      {"first of a class-3 attack by a hero is an enemy", 0, 3, 1, 0, 4},
      {"first of class 1", 0, 1, 1, 0, 0},
      {"closest: a tie goes to the lower slot", 0, 0, 2, 0, 5},
      {"farthest", 0, 0, 3, 0, 4},
      {"weakest HP", 0, 0, 5, 0, 6},
      {"strongest HP", 0, 0, 6, 0, 4},
      {"strongest of stat slot 2", 0, 0, 6, 3, 5},
      {"weakest by ratio", 0, 0, 7, 0, 4},
      {"strongest by ratio", 0, 0, 8, 0, 6},
      {"a rule outside 0-8 takes the first valid", 0, 0, 9, 0, 4},
      {"nothing valid", 0, 15, 1, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AttackDefinition a = attack_of(c.targ_class, 0, c.prefer);
    a.prefer_targ_stat = c.prefer_stat;
    // The mask comes from the same attack, so each case covers the class and the preference
    // together. In the class-3 case heroes 0 and 2 are valid too, yet a hero's attack takes enemy
    // 4 first.
    TargetMask mask;
    GET_VALID_TARGS(mask, c.attacker, a, bs());
    EXPECT_EQ(FIND_PREFERRED_TARGET(mask, c.attacker, a, bs()), c.want);
  }

  // Random (also the default of enemies, and of heroes with target setting 3)
  // finds the one valid slot.
  TargetMask lone{};
  lone[9] = -1;
  // With a single candidate even a random choice has a fixed result, so no seed is needed.
  for (int32_t prefer : {4, 0}) EXPECT_EQ(FIND_PREFERRED_TARGET(lone, 4, attack_of(0, 0, prefer), bs()), 9);
  EXPECT_EQ(FIND_PREFERRED_TARGET(lone, 0, attack_of(0, 3, 0), bs()), 9);
}

TEST_F(TargetsTest, RatioOfAZeroMaximumRanksLast) {
  // 10000 / 0 would be infinite (or NaN): such a target is never preferred over another.
  bs()[4].stat.cur[0] = 5;
  // Enemy 4 has HP but a maximum of 0. Hiding 6 leaves just 4 and 5 to compare.
  bs()[4].stat.max[0] = 0;
  bs()[5].stat.cur[0] = 50;
  bs()[6].vis = 0;
  TargetMask mask;
  GET_VALID_TARGS(mask, 0, attack_of(0), bs());
  EXPECT_EQ(FIND_PREFERRED_TARGET(mask, 0, attack_of(0, 0, 8), bs()), 5);
  // Negative HP over 0 would give minus infinity and win as the weakest, so the low end needs the
  // same guard. The mask is deliberately the one from before: 4 is still a candidate in it.
  bs()[4].stat.cur[0] = -5;
  EXPECT_EQ(FIND_PREFERRED_TARGET(mask, 0, attack_of(0, 0, 7), bs()), 5);
  bs()[5].stat.max[0] = 0;  // no ratio anywhere: the first valid slot
  EXPECT_EQ(FIND_PREFERRED_TARGET(mask, 0, attack_of(0, 0, 8), bs()), 4);
}

TEST_F(TargetsTest, AutomaticTargeting) {
  struct Case {
    const char* what;
    int32_t targ_class, targ_set;
    bool found;
    TargetList want;
  };
  const Case cases[] = {
      {"focus", 0, 0, true, {6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {"spread", 0, 1, true, {4, 5, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {"focus by setting 3", 0, 3, true, {6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {"first", 0, 4, true, {4, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {"an unknown setting", 0, 5, false, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {"no valid target", 15, 0, false, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {"no valid target, first", 15, 4, false, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
  };
  bs()[6].stat.cur[0] = 3;  // the weakest
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TargetList t;
    // Starts from a value that is neither a slot nor -1, so the unused places and the failed cases
    // must be written by AUTOTARGET itself.
    t.fill(9);
    // Preference 5 picks the weakest by HP, which is 6 here. Settings 0 and 3 therefore give 6,
    // while setting 4 ignores the preference and gives 4.
    EXPECT_EQ(AUTOTARGET(0, attack_of(c.targ_class, c.targ_set, 5), bs(), t, false), c.found);
    EXPECT_EQ(t, c.want);
  }
  // The last argument was false in each call, so targets were found without anything being queued.
  EXPECT_FALSE(battle_run.atkq[0].used);

  // Setting 2 spreads on about a third of the draws, else focuses.
  int32_t spreads = 0;
  for (int32_t i = 0; i < 600; ++i) {
    TargetList t;
    ASSERT_TRUE(AUTOTARGET(0, attack_of(0, 2, 5), bs(), t, false));
    // A focused attack fills only the first place, so a second target means that it was spread.
    if (t[1] >= 0) ++spreads;
    else EXPECT_EQ(t[0], 6);
  }
  // About 200 of 600 are expected, with a standard deviation of about 11.5, so these bounds leave
  // more than four deviations on each side.
  EXPECT_GT(spreads, 150);
  EXPECT_LT(spreads, 250);
}

TEST_F(TargetsTest, QueueingAndLoadedAttacks) {
  AttackDefinition spread = attack_of(0, 1);
  spread.attack_delay = 3;
  // From here attacks are named by id and read from these records: attack 0 has class 15, which
  // gives a hero no target, and attack 1 spreads.
  write_attacks({attack_of(15), spread});

  // Queued even when nothing could be targeted; the caller's blocking and dont_retarget go along.
  EXPECT_FALSE(AUTOTARGET(2, 0, bs(), true, 0, true));
  EXPECT_TRUE(battle_run.atkq[0].used);
  EXPECT_EQ(battle_run.atkq[0].attack, 0);
  EXPECT_EQ(battle_run.atkq[0].attacker, 2);
  // The entry exists but holds no target, so whoever takes it from the queue has to cope with an
  // empty list.
  EXPECT_EQ(battle_run.atkq[0].t[0], -1);
  EXPECT_EQ(battle_run.atkq[0].blocking, 0);
  EXPECT_TRUE(battle_run.atkq[0].dont_retarget);

  TargetList t;
  // This form also hands the targets back to the caller. Delay and blocking come from the attack's
  // record, and the entry goes behind the one queued above.
  EXPECT_TRUE(AUTOTARGET(0, 1, bs(), t, true));
  EXPECT_EQ(t, (TargetList{4, 5, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(battle_run.atkq[1].t, t);
  EXPECT_EQ(battle_run.atkq[1].delay, 3);
  EXPECT_NE(battle_run.atkq[1].blocking, 0);  // the attack's own setting: blocking
  EXPECT_FALSE(battle_run.atkq[1].dont_retarget);
  EXPECT_FALSE(ATTACK_CAN_HIT_DEAD(0, 0, false));  // class 15 by a hero
  EXPECT_TRUE(ATTACK_CAN_HIT_DEAD(4, 0, false));
}

TEST_F(TargetsTest, EnemyBehaviourBitsFromTheRecord) {
  // Bits 60, 61 and 64 of the enemy record reach the rules through the loaded sprite.
  EnemyDefinition shy, hidden, loner;
  shy.untargetable_by_enemies = true;
  hidden.untargetable_by_heroes = true;
  loner.ignore_for_alone = true;
  write_game(GameBuilder()
                 .add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, 480}))
                 .add_lump("quest.dt1", dt1_lump({shy, hidden, loner})));
  // This is the highest id, not the number of enemies: three records give 2.
  gamedata_game.gen[genHighestEnemy] = 2;
  for (int32_t id = 0; id < 3; ++id) {
    BattleSprite& s = bs()[4 + id];
    LOADENEMYDATA(s.enemy, id, false);
    // The order matters: the record is loaded into s.enemy first, and only this step brings its
    // flags to the sprite fields that the targeting rules read. HP and visibility stay as SetUp
    // left them.
    TRANSFER_ENEMY_BITS(s);
  }
  // Slots 4, 5 and 6 hold shy, hidden and loner. The hero can't reach hidden in 5, an enemy can't
  // reach shy in 4, and loner in 6 drops out of the count only when such enemies are to be
  // ignored.
  EXPECT_EQ(valid(0, attack_of(0)), "0000 10100000");
  EXPECT_EQ(valid(6, attack_of(1)), "0000 01100000");
  EXPECT_EQ(TARGENEMYCOUNT(bs(), true), 2);
  EXPECT_EQ(TARGENEMYCOUNT(bs(), false), 3);
}

}  // namespace
