/*
 * Loads enemies from definitions written by the test into combatant sprites, swaps them for others
 * in mid battle, and builds the short text that names a formation. The tests write enemy records
 * first, then make a formation whose slots refer to them by id; LOADFOE and CHANGEFOE turn
 * formation slot n into bslot[4 + n]. Both calls may write to the formation as well as to the
 * sprite, so many tests check the two side by side. The fixture's slice tree and sprites are
 * shared by the calls within one test.
 */
#include "battle/battleslices.h"
#include "battle/enemyload.h"

#include "battletest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using battletest::enemy;

// GoogleTest makes a new fixture object for each test, so bat and bslot start fresh and no foe
// carries over from one test to the next.
class EnemyLoadTest : public battletest::BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    // The slice tree must stand before the first LOADFOE, which gives a loaded foe its slice.
    SETUP_BATTLE_SLICES(bat);
    gamedata_game.gen[genNumElements] = 8;
    // This is the game-wide dissolve, used by an enemy whose own dissolve is 0. The value 4
    // differs from the 2 that Wisp gets from its own setting, so the two sources can't be
    // confused.
    gamedata_game.gen[genEnemyDeathFade] = 4;
  }
  void TearDown() override {
    // The tree is deleted while the base fixture is still set up; BattleTest::TearDown comes after
    // it.
    DELETESLICE(bat.root);
    BattleTest::TearDown();
  }
  BattleState bat;
  BattleSprites bslot;
};

// Several fields change form on the way from definition to sprite. dissolve and appear are stored
// one too high: dissolve 3 gives death_style 2, appear 2 gives appear_style 1 and appear 0 gives
// -1. The cursor offset has its x negated, so {5, 7} becomes {-5, 7}. Rat checks the fallback: its
// dissolve of 0 takes the general data value 4 as it stands, without taking one off.
TEST_F(EnemyLoadTest, LoadfoeCopiesTheDefinition) {
  EnemyDefinition e = enemy("Wisp", 30, 12, 3);
  e.stat[1] = 8;
  e.dissolve = 3;
  e.dissolve_time = 9;
  e.appear = 0;
  e.death_sound = -1;
  e.cursor_offset = {5, 7};
  e.elemental_damage[2] = -0.5f;
  e.elemental_counter[1] = 4;
  e.non_elemental_counter = 6;
  e.stat_counter[11] = 2;
  EnemyDefinition plain = enemy("Rat", 5, 1);
  plain.dissolve = 0;
  plain.appear = 2;
  write_enemies({e, plain});
  BattleFormation f = formation_of({0, 1});
  // The slot's position is set by hand so that both the sprite's pos and its slice can be compared
  // with 120, 64.
  f.slots[0] = {0, 120, 64};
  LOADFOE(0, f, bat, bslot, true);
  LOADFOE(1, f, bat, bslot, true);
  LOADFOE(2, f, bat, bslot, true);  // empty
  const BattleSprite& s = bslot[4];
  EXPECT_EQ(s.name, "Wisp");
  EXPECT_EQ(s.vis, -1);
  EXPECT_EQ(s.appear_tick, -1);
  EXPECT_EQ(s.death_style, 2);
  EXPECT_EQ(s.death_ticks, 9);
  EXPECT_EQ(s.appear_style, -1);
  EXPECT_EQ(s.death_sfx, -1);
  EXPECT_EQ(s.cursor_offset, (XYPair{-5, 7}));
  EXPECT_EQ(s.pos, (XYPair{120, 64}));
  ASSERT_NE(s.sl, nullptr);
  EXPECT_EQ(s.sl->X, 120);
  EXPECT_EQ(s.sl->Y, 64);
  // The second argument of enemy() arrives as stat 0 and the third as stat 8. Current and maximum
  // values are both filled from the definition.
  EXPECT_EQ(s.stat.cur[0], 30);
  EXPECT_EQ(s.stat.max[1], 8);
  EXPECT_EQ(s.stat.cur[8], 12);
  EXPECT_FLOAT_EQ(s.element_damage[2], -0.5f);
  EXPECT_EQ(s.elemental_counterattacks[1], 4);
  EXPECT_EQ(s.non_elemental_counterattack, 6);
  EXPECT_EQ(s.stat_counterattacks[11], 2);
  EXPECT_EQ(s.revenge, -1);
  EXPECT_EQ(s.last_attacker, -1);
  EXPECT_EQ(bslot[5].death_style, 4);  // the game's default dissolve
  EXPECT_EQ(bslot[5].appear_style, 1);
  // An empty slot gives an invisible sprite with no slice, so code that walks the foes has to
  // allow for a null sl.
  EXPECT_EQ(bslot[6].vis, 0);
  EXPECT_EQ(bslot[6].sl, nullptr);
}

TEST_F(EnemyLoadTest, BehaviourBitsBecomeCombatantFlags) {
  using Field = int32_t BattleSprite::*;
  // Pointers to members let one loop check the whole set of flags. Their order must match the
  // order in which enemies[0] to enemies[10] get their flags below, since index k ties the two
  // together.
  const Field fields[] = {&BattleSprite::harmed_by_cure,          &BattleSprite::pass_turn_if_no_mp,
                          &BattleSprite::boss,                    &BattleSprite::no_run,
                          &BattleSprite::die_without_boss,        &BattleSprite::flee_instead_of_dying,
                          &BattleSprite::untargetable_by_enemies, &BattleSprite::untargetable_by_heroes,
                          &BattleSprite::ignored_for_victory,     &BattleSprite::no_flinch,
                          &BattleSprite::ignore_for_alone};
  std::vector<EnemyDefinition> enemies(11, enemy("E", 10, 1));
  enemies[0].harmed_by_cure = true;
  enemies[1].lose_turn_without_mp = true;
  enemies[2].is_boss = true;
  enemies[3].unescapable = true;
  enemies[4].die_without_boss = true;
  enemies[5].flee_instead_of_die = true;
  enemies[6].untargetable_by_enemies = true;
  enemies[7].untargetable_by_heroes = true;
  enemies[8].not_needed_to_win = true;
  enemies[9].never_flinch = true;
  enemies[10].ignore_for_alone = true;
  write_enemies(enemies);
  for (int32_t k = 0; k < 11; ++k) {
    SCOPED_TRACE("bit " + std::to_string(54 + k));
    BattleFormation f = formation_of({k});
    // The same slot is loaded again each round, so a flag left over from the round before would
    // show up as -1 where 0 is wanted. Comparing all eleven fields also catches two flags that
    // were swapped.
    LOADFOE(0, f, bat, bslot, true);
    for (int32_t j = 0; j < 11; ++j) EXPECT_EQ(bslot[4].*fields[j], j == k ? -1 : 0) << j;
  }
}

// The last argument of LOADFOE tells the start of the battle from a later arrival. With false, a
// foe with no HP, or one that needs a boss while none is alive, dies as it arrives: its formation
// slot goes back to -1 and its sprite has no slice.
TEST_F(EnemyLoadTest, LaterEnemiesWithoutHpOrBossDieOnArrival) {
  EnemyDefinition minion = enemy("Minion", 10, 1);
  minion.die_without_boss = true;
  EnemyDefinition boss = enemy("Boss", 50, 1);
  boss.is_boss = true;
  write_enemies({enemy("Husk", 0, 1), minion, boss});
  BattleFormation f = formation_of({0, 1, 2});
  LOADFOE(0, f, bat, bslot, true);  // at the start even no HP is loaded
  EXPECT_NE(bslot[4].sl, nullptr);
  EXPECT_EQ(f.slots[0].id, 0);
  LOADFOE(0, f, bat, bslot, false);
  LOADFOE(1, f, bat, bslot, false);  // no boss yet
  EXPECT_EQ(f.slots[0].id, -1);      // dead at once: the slots are free again
  EXPECT_EQ(f.slots[1].id, -1);
  EXPECT_EQ(bslot[5].sl, nullptr);
  // The order matters: the boss has to be in place before the minion is tried again, or the minion
  // would die as it did above.
  LOADFOE(2, f, bat, bslot, false);
  // The minion's death wrote -1 here, so the id is put back before the slot can be loaded again.
  f.slots[1].id = 1;
  LOADFOE(1, f, bat, bslot, false);  // a boss lives now
  EXPECT_EQ(f.slots[1].id, 1);
  EXPECT_NE(bslot[5].sl, nullptr);
  EXPECT_EQ(bslot[5].stat.cur[0], 10);
}

// The new picture stands where the old one stood. From 32x20 to 64x40 at (100, 50), x is 100 + 16
// - 32 = 84 and y is 50 + 20 - 40 = 30. Odd widths leave a half: 31 to 64 gives 83.5 and 64 to 33
// gives 115.5, which end as 84 and 116, so halves go to the even neighbour.
TEST_F(EnemyLoadTest, ChangefoeKeepsCentreLineAndBottomEdge) {
  struct Case {
    int32_t w0, h0, w1, h1;
    XYPair pos;
  };
  for (Case c : {Case{32, 20, 64, 40, {84, 30}}, Case{31, 40, 64, 20, {84, 70}}, Case{64, 40, 33, 40, {116, 50}}}) {
    SCOPED_TRACE(std::to_string(c.w0) + " to " + std::to_string(c.w1));
    // The map goes from picture number to size; the last argument of enemy() below picks the
    // entry.
    battletest::picture_sizes = {{1, {c.w0, c.h0}}, {2, {c.w1, c.h1}}};
    write_enemies({enemy("Small", 10, 1, 1), enemy("Big", 10, 1, 2)});
    BattleFormation f = formation_of({0});
    f.slots[0] = {0, 100, 50};
    LOADFOE(0, f, bat, bslot, true);
    CHANGEFOE(bat, 0, {.enemy = 1}, f, bslot);
    EXPECT_EQ(f.slots[0].id, 1);
    EXPECT_EQ(bslot[4].name, "Big");
    EXPECT_EQ(bslot[4].pos, c.pos);
    EXPECT_EQ(bslot[4].sl->X, c.pos.x);
    EXPECT_EQ(bslot[4].sl->Y, c.pos.y);
  }
}

TEST_F(EnemyLoadTest, ChangefoeCarriesStatsByItsRules) {
  EnemyDefinition old_one = enemy("Egg", 30, 5);
  old_one.stat[1] = 10;
  old_one.exp_reward = 7;
  EnemyDefinition new_one = enemy("Drake", 100, 9);
  new_one.stat[1] = 20;
  write_enemies({old_one, new_one, enemy("Imp", 20, 1)});
  BattleFormation f = formation_of({0, 0});
  LOADFOE(0, f, bat, bslot, true);
  LOADFOE(1, f, bat, bslot, true);
  bslot[4].stat.cur[0] = 15;
  bslot[4].stat.cur[1] = 3;
  bslot[4].stat.cur[STAT_POISON] = 700;
  // Rule 2 for HP keeps the proportion: 15 of 30 becomes 50 of 100. Rule 1 for the other stats
  // fills them to the new maximum, so the 3 left of stat 1 becomes 20.
  CHANGEFOE(bat, 0, {.enemy = 1, .hp = 2, .stats = 1, .rewards = 1}, f, bslot);
  EXPECT_EQ(bslot[4].stat.cur[0], 50);  // half of the new HP
  EXPECT_EQ(bslot[4].stat.max[0], 100);
  EXPECT_EQ(bslot[4].stat.cur[1], 20);
  EXPECT_EQ(bslot[4].stat.cur[8], 9);
  EXPECT_EQ(bslot[4].stat.cur[STAT_POISON], 700);  // registers stay
  EXPECT_EQ(bat.rewards.exper, 7);  // the egg's rewards were won
  bslot[5].stat.cur[0] = 25;
  // Without the rewards setting the second egg pays nothing; the total would otherwise rise from 7
  // to 14.
  CHANGEFOE(bat, 1, {.enemy = 2, .hp = 0}, f, bslot);
  EXPECT_EQ(bslot[5].stat.cur[0], 25);  // kept above the new maximum
  EXPECT_EQ(bslot[5].stat.max[0], 20);
  EXPECT_EQ(bat.rewards.exper, 7);
}

TEST_F(EnemyLoadTest, ChangefoeRefusesEmptyAndUnloadedSlots) {
  write_enemies({enemy("Egg", 30, 5), enemy("Drake", 100, 9)});
  BattleFormation f = formation_of({0, 0});
  CHANGEFOE(bat, 3, {.enemy = 1}, f, bslot);
  ASSERT_EQ(error_screens.size(), 1u);
  EXPECT_NE(error_screens[0].find("changefoe doesn't work on empty slot 3 (enemy 1)"), std::string::npos);
  EXPECT_EQ(f.slots[3].id, -1);
  CHANGEFOE(bat, 1, {.enemy = 1}, f, bslot);  // never loaded: no sprite
  ASSERT_EQ(error_screens.size(), 2u);
  EXPECT_NE(error_screens[1].find("CHANGEFOE: foe not loaded"), std::string::npos);
  // The formation slot takes the new id even though the sprite was not there to change, while the
  // sprite keeps its blank name.
  EXPECT_EQ(f.slots[1].id, 1);
  EXPECT_EQ(bslot[5].name, "");
}

TEST_F(EnemyLoadTest, FormationDescriptions) {
  std::vector<EnemyDefinition> enemies(8, enemy("", 1, 1));
  enemies[0].name = "Slime";
  enemies[1].name = "Big Bat";
  enemies[7].name = "   ";
  write_enemies(enemies);
  // Equal ids are counted together wherever they stand: the Slime in slot 4 joins the two at the
  // front, and the -1 between them adds nothing. Names come in order of first appearance, with
  // their spaces removed.
  BattleFormation f = formation_of({0, 0, -1, 1, 0});
  EXPECT_EQ(DESCRIBE_FORMATION(f), "Slime*3 BigBat");
  // A name that is blank once its spaces are gone is replaced by Enemy and the id.
  EXPECT_EQ(DESCRIBE_FORMATION(formation_of({7, 2})), "Enemy7 Enemy2");
  EXPECT_EQ(DESCRIBE_FORMATION(formation_of({})), "");
  // By id from the game's own lump, not the altered copy.
  write_formations({formation_of({1, 1})});
  // The temporary copy holds a Slime formation, so reading the wrong source would give "Slime"
  // instead of "BigBat*2".
  write_file_bytes(tmpdir + "for.tmp", formation_lump({formation_of({0})}));
  EXPECT_EQ(DESCRIBE_FORMATION_BY_ID(0), "BigBat*2");
}

}  // namespace
