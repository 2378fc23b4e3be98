/*
 * Lets enemies and heroes die by hand in an entered battle and checks what the death check makes
 * of it: battle outcome, rewards, sounds, death attacks, spawns and fades. A test writes its
 * records through start(), which also enters the battle, sets hit points to zero and calls
 * check(), then reads the sprites, the formation slots, the attack queue and the rewards. The
 * enemy in formation slot p is the sprite at 4 + p. A few tests call one helper directly on a bare
 * sprite or rewards record, with no battle entered. Tests that run several battles leave each one
 * before replacing it.
 */
#include "battle/deathcheck.h"

#include "audio/musicbackend.h"
#include "battle/attackqueue.h"
#include "battletest.h"
#include "gamedata/gen.h"
#include "util/util.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using battletest::enemy;

// At namespace scope so that the sound hook, a lambda without captures, can reach it. It outlives
// each test, hence the clearing in SetUp and start().
std::vector<int32_t> sounds;  // sound ids asked for, in order

// An attack with a target class (0 foes, 2 self, 6 the last one who hurt).
std::vector<int32_t> targeting_attack(const std::string& name, int32_t targ_class) {
  AttackDefinition a;
  a.name = name;
  a.targ_class = targ_class;
  std::vector<int32_t> buf(attack_buffer_size());
  pack_attack_data(a, buf);
  return buf;
}

// Entries not in use are skipped, whatever attacker they still hold.
int32_t queued_by(int32_t slot) {
  int32_t n = 0;
  for (const QueuedAttack& e : battle_run.atkq) n += e.used && e.attacker == slot;
  return n;
}

class DeathCheckTest : public battletest::BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    sounds.clear();
    // Records the request and answers -1, as the load hook below does, so a test sees which sound
    // was wanted without one being loaded.
    music_backend.SOUND_SLOT_WITH_ID = [](int32_t num) {
      sounds.push_back(num);
      return -1;
    };
    music_backend.SOUND_LOAD = [](const std::string&, int32_t) { return -1; };
    // Attack 0 hits the heroes, 1 the dying enemy itself, 2 nobody (no one hurt
    // it); a kill by 3 spawns nothing.
    AttackDefinition def;
    def.name = "Quiet";
    def.no_spawn_on_kill = true;
    std::vector<int32_t> quiet(attack_buffer_size());
    pack_attack_data(def, quiet);
    // The position in this list is the attack id. An enemy's death_attack holds id + 1, so 1 means
    // Hit, 2 Burst and 3 Spite, while the killing attack given to FULLDEATHCHECK is the plain id:
    // 3 is Quiet.
    write_attacks({targeting_attack("Hit", 0), targeting_attack("Burst", 2), targeting_attack("Spite", 6), quiet});
    put_hero(0, "Ann", 40, 10);
    SETPREFBIT(22, true);
  }
  void TearDown() override {
    // Some tests never enter a battle and the looping ones have already left theirs, so the flag
    // keeps battle_exit to a battle that is still open. The hooks stay in place until that is
    // done.
    if (entered_) battle_exit(*b, 0);
    reset_music_backend();
    BattleTest::TearDown();
  }
  // Positions in enemies become the enemy record ids, and ids lists those records by formation
  // slot. Records must be written before battle_enter reads them. Sounds are emptied last, so that
  // only what follows the entry counts.
  void start(const std::vector<EnemyDefinition>& enemies, const std::vector<int32_t>& ids) {
    write_enemies(enemies);
    write_formations({formation_of(ids)});
    battle_enter(*b, 0);
    entered_ = true;
    sounds.clear();
  }
  // Only the hit points change; the consequences wait for the next check().
  void kill(int32_t slot) { b->bslot[slot].stat.cur[0] = 0; }
  // The -1 stands for no killing attack, so no attack can forbid spawns here.
  void check() { FULLDEATHCHECK(-1, b->bat, b->bslot, b->formdata); }
  BattleState& bat() { return b->bat; }
  BattleSprite& at(int32_t slot) { return b->bslot[slot]; }

  std::unique_ptr<Battle> b = std::make_unique<Battle>();
  bool entered_ = false;
};

// Mode 0 goes on, 1 is a victory and 2 a defeat. Defeat has priority, and victory needs no dead
// enemy if the one left is ignored or can't be targeted.
TEST_F(DeathCheckTest, DeathModeFromWhoIsLeft) {
  struct Case {
    const char* name;
    int32_t hero_hp, enemy_hp;
    void (*flag)(BattleSprite& e);
    int32_t death_mode;
  };
  const Case cases[] = {
      {"both sides stand", 40, 10, nullptr, 0},
      {"the enemies fall", 40, 0, nullptr, 1},
      {"the party falls", 0, 10, nullptr, 2},
      {"both fall: the party's death wins", 0, 0, nullptr, 2},
      {"the living enemy isn't needed to win", 40, 10, [](BattleSprite& e) { e.ignored_for_victory = -1; }, 1},
      {"the living enemy can't be targeted", 40, 10, [](BattleSprite& e) { e.untargetable_by_heroes = -1; }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b = std::make_unique<Battle>();
    // Puts Ann in again so each case starts from the same hero, whatever the last battle left
    // behind.
    put_hero(0, "Ann", 40, 10);
    start({enemy("Rat", 10, 1), enemy("Bat", 0, 1)}, {0, 1});
    ASSERT_EQ(bat().death_mode, 0);  // the dead bat alone doesn't end it
    // Hit points are set after the entry, so the battle always starts with both sides standing and
    // only the check below can end it.
    at(0).stat.cur[0] = c.hero_hp;
    at(4).stat.cur[0] = c.enemy_hp;
    if (c.flag) c.flag(at(4));
    check();
    EXPECT_EQ(bat().death_mode, c.death_mode);
    battle_exit(*b, 0);
    entered_ = false;
  }
}

TEST_F(DeathCheckTest, ADeadEnemyStopsActingAndLeavesItsRewards) {
  EnemyDefinition rat = enemy("Rat", 10, 1);
  rat.gold_reward = 5;
  rat.exp_reward = 7;
  rat.item = 3;
  rat.item_rate = 100;
  rat.rare_item = 4;
  rat.rare_item_rate = 100;
  gamedata_game.gen[genEnemyDeathSound] = 9;
  start({rat, enemy("Bat", 10, 1)}, {0, 1});
  TargetList t;
  t.fill(-1);
  t[0] = 0;
  // Both enemies have an attack waiting, to show that a death removes the dead one's entry and
  // leaves its neighbour's alone.
  QUEUE_ATTACK(0, 4, 5, 0, t, -1, false);
  QUEUE_ATTACK(0, 5, 5, 0, t, -1, false);
  // Readiness, poison and the current turn are all given values that the death has to undo;
  // otherwise the expectations below could hold without any work done.
  at(4).ready = -1;
  at(4).stat.cur[STAT_POISON] = 500;
  bat().enemy_turn = 4;
  kill(4);
  check();
  const BattleSprite& s = at(4);
  EXPECT_EQ(s.vis, 0);
  EXPECT_EQ(s.ready, 0);
  EXPECT_EQ(s.stat.cur[STAT_POISON], s.stat.max[STAT_POISON]);
  EXPECT_EQ(bat().enemy_turn, -1);
  EXPECT_EQ(queued_by(4), 0);
  EXPECT_EQ(queued_by(5), 1);
  EXPECT_EQ(b->formdata.slots[0].id, -1);  // free for spawns
  // The setting holds the sound id + 1, so 9 plays sound 8.
  EXPECT_EQ(sounds, std::vector<int32_t>{8});
  EXPECT_EQ(bat().rewards.gold, 5);
  EXPECT_EQ(bat().rewards.exper, 7);
  // A sure normal drop: never the rare one.
  EXPECT_EQ(bat().rewards.found[0].id, 3);
  EXPECT_EQ(bat().rewards.found[0].num, 1);
  EXPECT_EQ(bat().rewards.found[1].num, 0);
  // Dead already: a second check gives nothing more.
  check();
  // Paying twice would give 10 gold and a second sound.
  EXPECT_EQ(bat().rewards.gold, 5);
  EXPECT_EQ(sounds.size(), 1u);
}

// An enemy's own setting above zero wins and is id + 1: 3 plays 2. Zero takes the game's default,
// where 6 plays 5 and 0 plays nothing. With -1 the enemy is silent even though a default exists.
TEST_F(DeathCheckTest, DeathSoundsByTheEnemysSetting) {
  struct Case {
    int32_t death_sfx, game_default;
    std::vector<int32_t> played;
  };
  for (const Case& c : {Case{0, 0, {}}, Case{0, 6, {5}}, Case{3, 6, {2}}, Case{-1, 6, {}}}) {
    SCOPED_TRACE(std::to_string(c.death_sfx) + " " + std::to_string(c.game_default));
    sounds.clear();
    gamedata_game.gen[genEnemyDeathSound] = c.game_default;
    BattleSprite s;
    s.death_sfx = c.death_sfx;
    ENEMY_DEATH_SFX(s);
    EXPECT_EQ(sounds, c.played);
  }
}

// Dying takes two stages here. The first check queues the death attack and marks the enemy as
// bequesting, holding back its rewards, its free slot and the victory. These follow in the first
// check that finds none of its attacks queued.
TEST_F(DeathCheckTest, ADeathAttackIsCarriedOutBeforeTheEnemyFinishesDying) {
  EnemyDefinition bomb = enemy("Bomb", 10, 1);
  bomb.death_attack = 1;  // attack 0 at the heroes
  bomb.gold_reward = 4;
  start({bomb}, {0});
  kill(4);
  check();
  BattleSprite& s = at(4);
  EXPECT_EQ(s.bequesting, -1);
  EXPECT_EQ(s.self_bequesting, 0);
  EXPECT_EQ(s.vis, -1);  // stays on screen
  EXPECT_EQ(queued_by(4), 1);
  EXPECT_EQ(b->formdata.slots[0].id, 0);
  EXPECT_EQ(bat().rewards.gold, 0);
  EXPECT_EQ(bat().death_mode, 0);  // a bequesting enemy still holds up victory
  EXPECT_EQ(COUNT_DISSOLVING_ENEMIES(b->bslot), 1);
  check();  // its attack is still queued: nothing changes
  EXPECT_EQ(s.bequesting, -1);
  EXPECT_EQ(queued_by(4), 1);

  // Emptying the queue stands in for the battle carrying out the attack; the check looks at the
  // queue, not at any damage done.
  for (size_t i = 0; i < battle_run.atkq.size(); ++i)
    if (battle_run.atkq[i].used) CLEAR_ATTACK_QUEUE_SLOT(static_cast<int32_t>(i));  // carried out
  check();
  EXPECT_EQ(s.bequesting, 0);
  EXPECT_EQ(s.vis, 0);
  EXPECT_GE(s.dissolve, 1);  // fading
  EXPECT_EQ(queued_by(4), 0);  // no second death attack
  EXPECT_EQ(bat().rewards.gold, 4);
  EXPECT_EQ(b->formdata.slots[0].id, -1);
  EXPECT_EQ(bat().death_mode, 1);
}

// Burst targets its user, so both marks are set, where Hit in the test above sets bequesting
// alone.
TEST_F(DeathCheckTest, ADeathAttackAtItselfMarksTheEnemySelfBequesting) {
  EnemyDefinition bomb = enemy("Bomb", 10, 1);
  bomb.death_attack = 2;
  start({bomb}, {0});
  kill(4);
  check();
  EXPECT_EQ(at(4).bequesting, -1);
  EXPECT_EQ(at(4).self_bequesting, -1);
}

// With no target the attack can't wait in the queue, so one check does everything: sound, rewards,
// free slot and victory. The default sound 2 plays as 1, and the second check must not raise the
// experience to 12.
TEST_F(DeathCheckTest, ADeathAttackWithoutATargetLetsTheEnemyDieAtOnce) {
  EnemyDefinition grudge = enemy("Grudge", 10, 1);
  grudge.death_attack = 3;  // at whoever hurt it: nobody did
  grudge.exp_reward = 6;
  gamedata_game.gen[genEnemyDeathSound] = 2;
  start({grudge}, {0});
  kill(4);
  check();
  const BattleSprite& s = at(4);
  EXPECT_EQ(s.bequesting, 0);
  EXPECT_EQ(queued_by(4), 0);  // the untargeted death attack is dropped
  EXPECT_EQ(sounds, std::vector<int32_t>{1});
  EXPECT_EQ(bat().rewards.exper, 6);
  EXPECT_EQ(b->formdata.slots[0].id, -1);
  EXPECT_EQ(bat().death_mode, 1);
  check();
  EXPECT_EQ(bat().rewards.exper, 6);
}

TEST_F(DeathCheckTest, SpawnWordsOfADyingEnemy) {
  struct Case {
    const char* name;
    // Both hold an enemy id + 1, so 2 spawns record 1, the Sprout.
    int32_t on_death, on_non_elemental_death;
    bool non_elemental_kill;
    int32_t killing_attack;
    int32_t others;  // further enemies in the formation
    std::vector<int32_t> spawned_in;  // formation slots that got a sprout
  };
  const Case cases[] = {
      {"on death", 2, 0, false, -1, 0, {1, 2}},
      {"on a non-elemental death", 0, 2, true, -1, 0, {1, 2}},
      {"not on an elemental death", 0, 2, false, -1, 0, {}},
      {"not when the killing attack forbids it", 2, 0, false, 3, 0, {}},
      {"only into free slots: its own is still taken", 2, 0, false, -1, 6, {7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnemyDefinition bud = enemy("Bud", 10, 1);
    bud.spawn_on_death = c.on_death;
    bud.spawn_on_nonelemental_death = c.on_non_elemental_death;
    bud.spawn_count = 2;
    b = std::make_unique<Battle>();
    // Bud takes slot 0 and the Rocks, record 2, the slots after it. Six Rocks fill 1 to 6, so just
    // one of the two Sprouts finds room, in slot 7.
    std::vector<int32_t> ids = {0};
    for (int32_t i = 0; i < c.others; ++i) ids.push_back(2);
    start({bud, enemy("Sprout", 5, 1), enemy("Rock", 50, 1)}, ids);
    bat().atk.non_elemental = c.non_elemental_kill ? -1 : 0;
    kill(4);
    // Called directly, since check() can't pass a killing attack.
    FULLDEATHCHECK(c.killing_attack, bat(), b->bslot, b->formdata);
    std::vector<int32_t> spawned;
    for (int32_t p = 0; p < 8; ++p)
      if (b->formdata.slots[p].id == 1) spawned.push_back(p);
    EXPECT_EQ(spawned, c.spawned_in);
    for (int32_t p : spawned) EXPECT_EQ(at(4 + p).name, "Sprout");
    // Bud's slot is freed after the spawning, which is why no Sprout lands in it and it ends up
    // empty.
    EXPECT_EQ(b->formdata.slots[0].id, -1);
    battle_exit(*b, 0);
    entered_ = false;
  }
}

// Bosses stand at 4 and 5, minions at 6 and 7. While one boss lives the minions are untouched. The
// check that sees the last boss dead also kills the minions, starts their fade and declares
// victory, all in one call.
TEST_F(DeathCheckTest, MinionsDieWhenTheLastBossFalls) {
  EnemyDefinition boss = enemy("Boss", 50, 1);
  boss.is_boss = true;
  EnemyDefinition minion = enemy("Minion", 10, 1);
  minion.die_without_boss = true;
  start({boss, minion}, {0, 0, 1, 1});
  at(5).stat.cur[0] = 0;  // one boss of two falls
  check();
  EXPECT_EQ(at(6).stat.cur[0], 10);
  EXPECT_EQ(at(6).vis, -1);
  at(4).stat.cur[0] = 0;
  check();
  for (int32_t slot : {6, 7}) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(at(slot).stat.cur[0], 0);
    EXPECT_EQ(at(slot).vis, 0);
    EXPECT_GE(at(slot).dissolve, 1);
  }
  EXPECT_EQ(bat().death_mode, 1);
}

TEST_F(DeathCheckTest, TheFadeOfHeroesFleeingEnemiesAndTheLiving) {
  EnemyDefinition coward = enemy("Coward", 10, 1, 1);
  coward.flee_instead_of_die = true;
  EnemyDefinition ghost = enemy("Ghost", 10, 1, 2);
  ghost.dissolve_time = 13;
  battletest::picture_sizes = {{1, {41, 20}}};
  start({coward, ghost}, {0, 1});
  // Chosen with the picture width of 41 to give a sum of 65, a tie when divided by 10, so the
  // rounding rule shows.
  at(4).sl->X = 24;
  for (int32_t slot : {0, 4, 5}) TRIGGERFADE(slot, b->bslot);
  EXPECT_EQ(at(0).dissolve, 0);  // alive: nothing
  EXPECT_EQ(at(4).dissolve, 0);
  for (int32_t slot : {0, 4, 5}) {
    kill(slot);
    TRIGGERFADE(slot, b->bslot);
  }
  EXPECT_EQ(at(0).dissolve, 1);  // a hero shows its dead frame
  EXPECT_EQ(at(4).fleeing, -1);
  EXPECT_EQ(at(4).dissolve, 6);  // (41 + 24) / 10 = 6.5, to even
  EXPECT_EQ(at(5).fleeing, 0);
  EXPECT_EQ(at(5).dissolve, 13);
  // Differs from the ghost's dissolve time of 13, so a restart would be noticed.
  at(5).dissolve = 4;
  TRIGGERFADE(5, b->bslot);
  EXPECT_EQ(at(5).dissolve, 4);  // a fade under way isn't restarted
}

TEST_F(DeathCheckTest, FoundItemsTableHoldsSeventeenItems) {
  LogWatch log;
  RewardsState r;
  for (int32_t id = 10; id < 10 + kFoundItems; ++id) ADD_ITEM(r, id, 1);
  ADD_ITEM(r, 12, 2);  // already there: only its count grows
  EXPECT_FALSE(log.has("Found items array full!"));
  ADD_ITEM(r, 99, 1);  // the 18th different item
  EXPECT_TRUE(log.has("Found items array full!"));
  // Ids 10, 11 and 12 went to entries 0, 1 and 2, so id 12 holds 1 + 2 = 3.
  EXPECT_EQ(r.found[2].num, 3);
  for (const RewardItem& e : r.found) EXPECT_NE(e.id, 99);
}

TEST_F(DeathCheckTest, RewardWords) {
  struct Case {
    const char* name;
    int32_t exper_before, exp_reward, item_rate, rare_item_rate;
    int32_t exper_after;
    bool normal, rare;  // which drop is possible
  };
  // Rates are 0 or 100, so no outcome hangs on the random numbers. The first case adds up to
  // 1000010 and is cut to the limit. When both drops are sure, the normal one is taken and the
  // rare one isn't given as well.
  const Case cases[] = {
      {"experience stops at a million", 999990, 20, 0, 0, kMaxBattleExperience, false, false},
      {"a sure normal drop", 0, 1, 100, 100, 1, true, false},
      {"only the rare drop", 0, 1, 0, 100, 1, false, true},
      {"no drops", 0, 1, 0, 0, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleState b;
    b.rewards.exper = c.exper_before;
    BattleSprite s;
    s.enemy.exp_reward = c.exp_reward;
    s.enemy.item = 1;
    s.enemy.item_rate = c.item_rate;
    s.enemy.rare_item = 2;
    s.enemy.rare_item_rate = c.rare_item_rate;
    ENEMY_DEATH_REWARDS(b, s);
    EXPECT_EQ(b.rewards.exper, c.exper_after);
    const RewardItem& found = b.rewards.found[0];
    EXPECT_EQ(found.num, c.normal || c.rare ? 1 : 0);
    // Without a drop the entry's id means nothing, so it is compared only when something was
    // found.
    if (c.normal || c.rare) {
      EXPECT_EQ(found.id, c.normal ? 1 : 2);
    }
  }
}

}  // namespace
