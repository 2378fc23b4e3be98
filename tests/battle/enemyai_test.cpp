/*
 * Gives single enemies their turn and checks which attack ENEMY_AI queues, depending on whether
 * the enemy is weak, alone or short of MP. start() writes the records and enters the battle;
 * turn() makes one enemy ready, runs the AI, returns the queued attack and empties the queue for
 * the next call. Repeated turns show that a result doesn't hang on one lucky draw.
 */
#include "battle/enemyai.h"

#include "battle/attackqueue.h"
#include "battletest.h"
#include "gamedata/gen.h"
#include "util/util.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using battletest::enemy;

// Attacks 0-2 cost nothing; attack 3 costs 50 MP.
constexpr int32_t kA = 0, kB = 1, kC = 2, kDear = 3;

std::vector<int32_t> costing(const std::string& name, int32_t mp) {
  AttackDefinition a;
  a.name = name;
  a.mp_cost = mp;
  std::vector<int32_t> buf(attack_buffer_size());
  pack_attack_data(a, buf);
  return buf;
}

// List entries are attack id + 1 and 0 is an empty one, so all(kA) is five times 1. With every
// entry alike, the attack tells which list was used, whatever entry is drawn.
std::array<int32_t, 5> all(int32_t attack) { return {attack + 1, attack + 1, attack + 1, attack + 1, attack + 1}; }

// An enemy with these lists (attack ids + 1), 100 HP of which hp left, 10 MP.
EnemyDefinition ai_enemy(const std::string& name, std::array<int32_t, 5> normal, std::array<int32_t, 5> weak,
                         std::array<int32_t, 5> alone) {
  EnemyDefinition e = enemy(name, 100, 1);
  // Enough for the free attacks, never for the 50 MP of kDear.
  e.stat[1] = 10;
  e.ai_regular = normal;
  e.ai_weak = weak;
  e.ai_alone = alone;
  return e;
}

class EnemyAiTest : public battletest::BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    // The order must match kA, kB, kC and kDear, which are used as record ids.
    write_attacks({costing("A", 0), costing("B", 0), costing("C", 0), costing("Dear", 50)});
    put_hero(0, "Ann", 40, 10);
    SETPREFBIT(22, true);
    // For an enemy with 100 HP, 29 left is weak and 30 is not.
    gamedata_game.gen[genWeakEnemyThreshold] = 30;
  }
  void TearDown() override {
    if (entered_) battle_exit(*b, 0);
    BattleTest::TearDown();
  }
  void start(const std::vector<EnemyDefinition>& enemies, const std::vector<int32_t>& ids) {
    write_enemies(enemies);
    write_formations({formation_of(ids)});
    battle_enter(*b, 0);
    entered_ = true;
  }
  // The enemy's turn; the attack it queued, -1 none (the queue is emptied).
  int32_t turn(int32_t slot) {
    // Readiness is set anew for each call, so a caller can tell from ready and ready_meter whether
    // the AI spent the turn. The AI must hand back enemy_turn in either case.
    BattleSprite& s = b->bslot[slot];
    s.ready = -1;
    s.ready_meter = 1000;
    b->bat.enemy_turn = slot;
    ENEMY_AI(b->bat, b->bslot, b->formdata);
    EXPECT_EQ(b->bat.enemy_turn, -1);
    int32_t queued = -1;
    for (size_t i = 0; i < battle_run.atkq.size(); ++i)
      if (battle_run.atkq[i].used && battle_run.atkq[i].attacker == slot) {
        queued = battle_run.atkq[i].attack;
        CLEAR_ATTACK_QUEUE_SLOT(static_cast<int32_t>(i));
      }
    return queued;
  }
  BattleSprite& at(int32_t slot) { return b->bslot[slot]; }

  std::unique_ptr<Battle> b = std::make_unique<Battle>();
  bool entered_ = false;
};

// The alone list comes first, then the weak one, then the normal one. A list that is empty or
// can't be paid for is passed over: alone with 10 HP and no alone list gives the weak attack. If
// nothing remains, no attack is queued and the enemy keeps its readiness.
TEST_F(EnemyAiTest, TheListBySituation) {
  const std::array<int32_t, 5> none{};
  struct Case {
    const char* name;
    EnemyDefinition e;
    int32_t hp;        // of 100
    bool with_friend;  // a second enemy stands
    int32_t attack;    // queued, -1 none
  };
  const Case cases[] = {
      {"normal", ai_enemy("E", all(kA), all(kB), all(kC)), 100, true, kA},
      {"weak", ai_enemy("E", all(kA), all(kB), all(kC)), 29, true, kB},
      {"exactly at the threshold isn't weak", ai_enemy("E", all(kA), all(kB), all(kC)), 30, true, kA},
      {"alone wins over weak", ai_enemy("E", all(kA), all(kB), all(kC)), 10, false, kC},
      {"weak list unaffordable: normal", ai_enemy("E", all(kA), all(kDear), all(kC)), 10, true, kA},
      {"alone list empty, not weak: normal", ai_enemy("E", all(kA), all(kB), none), 100, false, kA},
      {"alone list empty, weak: weak", ai_enemy("E", all(kA), all(kB), none), 10, false, kB},
      {"nothing usable: no turn", ai_enemy("E", none, all(kDear), none), 10, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b = std::make_unique<Battle>();
    start({c.e, enemy("Friend", 10, 1)}, c.with_friend ? std::vector<int32_t>{0, 1} : std::vector<int32_t>{0});
    at(4).stat.cur[0] = c.hp;
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(turn(4), c.attack);
    EXPECT_EQ(at(4).ready, c.attack >= 0 ? 0 : -1);  // with nothing to do it stays ready
    EXPECT_EQ(at(4).ready_meter, c.attack >= 0 ? 0 : 1000);
    battle_exit(*b, 0);
    entered_ = false;
  }
}

TEST_F(EnemyAiTest, ThresholdZeroNeverMakesAnEnemyWeak) {
  start({ai_enemy("E", all(kA), all(kB), all(kC)), enemy("Friend", 10, 1)}, {0, 1});
  // Set after the entry, because the threshold is read when the enemy is judged. Even 1 HP of 100
  // isn't weak then.
  gamedata_game.gen[genWeakEnemyThreshold] = 0;
  at(4).stat.cur[0] = 1;
  EXPECT_FALSE(ENEMY_IS_WEAK(4, b->bslot));
  EXPECT_EQ(turn(4), kA);
}

TEST_F(EnemyAiTest, AnEnemyIgnoredForAloneLeavesBothAlone) {
  EnemyDefinition loner = ai_enemy("Loner", all(kA), all(kB), all(kC));
  EnemyDefinition shadow = loner;
  // The flag works both ways: the loner doesn't count the shadow, and the shadow is alone too
  // although the loner stands beside it.
  shadow.ignore_for_alone = true;
  start({loner, shadow}, {0, 1});
  EXPECT_EQ(turn(4), kC);
  EXPECT_EQ(turn(5), kC);
}

TEST_F(EnemyAiTest, EmptyEntriesAreDrawnButNeverUsed) {
  // The friend and full hit points keep the enemy on its normal list, where four of five entries
  // are empty. An empty draw must lead to another one, or some of the 20 turns would queue
  // nothing.
  start({ai_enemy("E", {0, 0, kB + 1, 0, 0}, {}, {}), enemy("Friend", 10, 1)}, {0, 1});
  RESEED_PRNG(7);
  for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(turn(4), kB);
  EXPECT_EQ(COUNT_ATTACKS_IN_AI_LIST(0, 4, b->bslot), 1);
}

TEST_F(EnemyAiTest, WithoutMpItPassesTheTurnWhenTheGameSaysSo) {
  // One affordable entry, four it can't pay for.
  const std::array<int32_t, 5> mixed = {kA + 1, kDear + 1, kDear + 1, kDear + 1, kDear + 1};
  EnemyDefinition keen = ai_enemy("Keen", mixed, {}, {});
  EnemyDefinition idle = keen;
  idle.lose_turn_without_mp = true;
  start({keen, idle}, {0, 1});
  RESEED_PRNG(11);
  int32_t keen_attacks = 0, idle_attacks = 0, idle_passes = 0;
  for (int32_t i = 0; i < 30; ++i) {
    keen_attacks += turn(4) == kA;
    const int32_t a = turn(5);
    idle_attacks += a == kA;
    if (a < 0) {
      // Unlike an enemy with no usable list, which stays ready, this one has used up its turn.
      EXPECT_EQ(at(5).ready, 0);  // passing ends the turn
      EXPECT_EQ(at(5).ready_meter, 0);
      ++idle_passes;
    }
  }
  EXPECT_EQ(keen_attacks, 30);  // draws again until the affordable one comes up
  EXPECT_EQ(idle_attacks + idle_passes, 30);
  // Four of five entries are too dear, so about 24 passes in 30 turns are to be expected; the
  // bound leaves room for chance.
  EXPECT_GT(idle_passes, 15);
}

TEST_F(EnemyAiTest, AloneItCallsInReinforcementsWhileSlotsAreFree) {
  EnemyDefinition caller = ai_enemy("Caller", all(kA), {}, all(kC));
  caller.spawn_when_alone = 2;  // enemy 1
  caller.spawn_count = 3;
  EnemyDefinition pup = enemy("Pup", 5, 1);
  pup.ignore_for_alone = true;  // the caller stays alone
  // Slots 1 to 4 are free. The first call fills 1 to 3 from the lowest up, the second finds only
  // slot 4 for its three pups, and the third adds none. The caller still attacks from its alone
  // list each time.
  start({caller, pup}, {0, -1, -1, -1, -1, 1, 1, 1});
  EXPECT_EQ(turn(4), kC);
  for (int32_t p : {1, 2, 3}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(b->formdata.slots[p].id, 1);
    EXPECT_EQ(at(4 + p).name, "Pup");
    EXPECT_EQ(at(4 + p).stat.cur[0], 5);
  }
  EXPECT_EQ(b->formdata.slots[4].id, -1);
  EXPECT_EQ(turn(4), kC);  // one slot left: one more
  EXPECT_EQ(b->formdata.slots[4].id, 1);
  EXPECT_EQ(turn(4), kC);  // none left
  // Comparing addresses picks out slot 0, which must still hold the caller, record 0.
  for (const FormationSlot& f : b->formdata.slots) EXPECT_EQ(f.id, &f == &b->formdata.slots[0] ? 0 : 1);
}

}  // namespace
