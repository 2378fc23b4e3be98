/*
 * Checks how attack chains are read from attack data, when their conditions hold, how a chained
 * attack starts or is queued, and how counterattacks and enemy spawns follow from hits and deaths.
 * The chain and counterattack tests call the battle functions directly on a hand-made BattleState
 * and sprites, then read the outcome from bat.atk.id and the global queue battle_run.atkq. That
 * queue keeps its entries between calls, so tests clear it before a new expectation. The spawn
 * tests enter a real battle instead, because spawning loads enemies from the game data into free
 * formation slots.
 */
#include "battle/chains.h"

#include "battle/attackqueue.h"
#include "battletest.h"
#include "combatants.h"
#include "gamedata/menudef.h"
#include "state/gamestate.h"
#include "state/tags.h"
#include "support/testutil.h"
#include "util/util.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Stat numbers as the condition tables pass them: HP is 0, MP 1, up to DODGE 5. The order matters,
// since these index stat.cur.
enum { HP, MP, ATK, AIM, DEF, DODGE };

// (attacker, attack) of every queue entry in use, in queue order.
std::vector<std::pair<int32_t, int32_t>> queued() {
  // Skips unused entries, so results don't depend on how long the queue has grown.
  std::vector<std::pair<int32_t, int32_t>> out;
  for (const QueuedAttack& e : battle_run.atkq)
    if (e.used) out.push_back({e.attacker, e.attack});
  return out;
}

using Queue = std::vector<std::pair<int32_t, int32_t>>;

TEST(ChainWordsTest, EachChainFromItsWords) {
  // The words are listed one by one because the regular chain's are split: attack and rate sit at
  // 12 and 13, the rest from 101. The other two chains each use one run of words.
  struct Field {
    const char* name;
    int32_t regular, else_word, instead;
    int32_t (*get)(const AttackChain&);
  };
  const Field fields[] = {
      {"attack", 12, 105, 111, [](const AttackChain& c) { return c.attack; }},
      {"rate", 13, 107, 113, [](const AttackChain& c) { return c.rate; }},
      {"mode", 101, 106, 112, [](const AttackChain& c) { return c.mode; }},
      {"val1", 102, 108, 114, [](const AttackChain& c) { return c.val1; }},
      {"val2", 103, 109, 115, [](const AttackChain& c) { return c.val2; }},
  };
  const std::pair<int32_t, bool AttackChain::*> flags[] = {
      {0, &AttackChain::must_know},     {1, &AttackChain::ignore_delay},      {2, &AttackChain::nonblocking},
      {3, &AttackChain::dont_retarget}, {4, &AttackChain::invert_condition},
  };
  const std::pair<const char*, AttackChain AttackDefinition::*> chains[] = {
      {"chain", &AttackDefinition::chain},
      {"else_chain", &AttackDefinition::else_chain},
      {"instead_chain", &AttackDefinition::instead_chain},
  };
  // The word holding the option bits, in the order of chains: regular, else, instead.
  const int32_t option_words[] = {104, 110, 116};
  for (int32_t c = 0; c < 3; ++c) {
    for (const Field& f : fields) {
      const int32_t word = c == 0 ? f.regular : c == 1 ? f.else_word : f.instead;
      // Only one word is set in an otherwise zero buffer, so a field read from the wrong word
      // gives 0. For the else chain's rate, word 107 holds 37 and else_chain.rate must be 37.
      std::vector<int32_t> buf(attack_buffer_size(), 0);
      buf[word] = 37;
      AttackDefinition a;
      CONVERTATTACKDATA(buf, a);
      EXPECT_EQ(f.get(a.*chains[c].second), 37) << chains[c].first << "." << f.name << " from word " << word;
    }
    for (const auto& [bitnum, member] : flags) {
      std::vector<int32_t> buf(attack_buffer_size(), 0);
      buf[option_words[c]] = 1 << bitnum;
      AttackDefinition a;
      CONVERTATTACKDATA(buf, a);
      const AttackChain& chain = a.*chains[c].second;
      EXPECT_TRUE(chain.*member) << chains[c].first << " bit " << bitnum;
      // Each flag adds 0 or 1, so a bit that also switched on a second flag would give 2.
      int32_t set = chain.must_know + chain.ignore_delay + chain.nonblocking + chain.dont_retarget +
                    chain.invert_condition;
      EXPECT_EQ(set, 1) << chains[c].first << " bit " << bitnum << " sets one flag";
    }
  }
}

// Attacker: hero slot 0 (HP 40 of 100, MP 10, ATK 30, DODGE 0); the animated
// attack's targets enemy slots 4 (HP 60 of 100) and 5 (HP 20 of 100).
class ChainTest : public CombatantsTest {
 protected:
  void SetUp() override {
    CombatantsTest::SetUp();
    hero(0, 40);
    bs()[0].stat.cur[MP] = 10;
    bs()[0].stat.cur[ATK] = 30;
    combatant(4, 60);
    combatant(5, 20);
    bat.acting = 0;
    // -1 marks an unused target entry; the two targets then fill the list from the front.
    bat.anim_targets.fill(-1);
    bat.anim_targets[0] = 4;
    bat.anim_targets[1] = 5;
    CLEAR_ATTACK_QUEUE();
  }
  static AttackChain chain(int32_t mode, int32_t v1 = 0, int32_t v2 = 0, int32_t rate = 100) {
    AttackChain c;
    // A chain stores the attack id plus one, so 1 means attack 0 and 0 means no chain.
    c.attack = 1;
    // A rate of 100 always passes and 0 never does, which keeps the condition tests free of
    // chance.
    c.rate = rate;
    c.mode = mode;
    c.val1 = v1;
    c.val2 = v2;
    return c;
  }
  bool fires(AttackChain c, bool invert = false) {
    // Overwrites the flag the caller may have set on its chain; only the invert argument counts.
    c.invert_condition = invert;
    return CHECK_ATTACK_CHAIN(c, bat, bs());
  }
  BattleState bat;
};

TEST_F(ChainTest, ConditionModes) {
  // A positive tag number asks for the tag to be on and a negative one for it to be off. With 5
  // and 6 on, (5, 6) holds and (5, -6) doesn't; tag 0 asks nothing.
  SETTAG(5, 1);
  SETTAG(6, 1);
  struct Case {
    int32_t mode, v1, v2;
    bool holds;
  };
  // The pairs sit on both sides of a limit, and comparisons are strict. Modes 2 to 5 look at the
  // attacker's 40 HP: mode 2 holds above 39 but not above 40. Modes 6 to 9 need one matching
  // target, so 59 holds through the target with 60 HP. Modes 10 to 13 need both, so "above 19"
  // holds for 60 and 20 but "above 20" fails on the second.
  const Case cases[] = {
      {0, 0, 0, true},
      {1, 5, 6, true},    {1, 5, -6, false},  {1, 0, 0, true},  {1, 7, 5, false},
      {2, HP, 39, true},  {2, HP, 40, false},
      {3, HP, 41, true},  {3, HP, 40, false},
      {4, HP, 39, true},  {4, HP, 40, false},
      {5, HP, 41, true},  {5, HP, 40, false},
      {6, HP, 59, true},  {6, HP, 60, false},
      {7, HP, 21, true},  {7, HP, 20, false},
      {8, HP, 59, true},  {8, HP, 60, false},
      {9, HP, 21, true},  {9, HP, 20, false},
      {10, HP, 19, true}, {10, HP, 20, false},
      {11, HP, 61, true}, {11, HP, 60, false},
      {12, HP, 19, true}, {12, HP, 20, false},
      {13, HP, 61, true}, {13, HP, 60, false},
      {14, HP, MP, true}, {14, HP, ATK, false},
      {15, HP, STAT_STUN, true}, {15, HP, HP, false},
      {16, HP, STAT_STUN, true}, {16, HP, ATK, false},
      {17, HP, 1, true},  {17, DODGE, 1, false},
      {18, HP, 1, true},  {18, DODGE, 1, false},
      {19, HP, 7, true},  {19, DODGE, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " (" << c.v1 << ", " << c.v2 << ")");
    EXPECT_EQ(fires(chain(c.mode, c.v1, c.v2)), c.holds);
    EXPECT_EQ(fires(chain(c.mode, c.v1, c.v2), true), !c.holds) << "inverted";
    // Inverting flips only the condition. The rate is a separate hurdle, so a rate of 0 blocks the
    // inverted chain as well.
    EXPECT_FALSE(fires(chain(c.mode, c.v1, c.v2, 0))) << "rate 0";
    EXPECT_FALSE(fires(chain(c.mode, c.v1, c.v2, 0), true)) << "rate 0, inverted";
  }
}

TEST_F(ChainTest, EveryTargetModesWithoutTargets) {
  bat.anim_targets.fill(-1);
  // A plain "every" over an empty list would be true; here having no targets makes the condition
  // false, and the inverted chain fires.
  for (int32_t mode : {10, 11, 12, 13, 14, 15, 19}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    // In mode 19 the last value is a divisor, so it is 1 here: a 0 would make the condition false
    // for another reason.
    EXPECT_FALSE(fires(chain(mode, HP, mode == 19 ? 1 : 0)));
    EXPECT_TRUE(fires(chain(mode, HP, mode == 19 ? 1 : 0), true));
  }
  EXPECT_FALSE(fires(chain(6, HP, 0))) << "nor does any target";
}

TEST_F(ChainTest, BadConditionsAreReportedAndFalse) {
  struct Case {
    const char* what;
    AttackChain c;
    std::string message;
  };
  // Tag numbers are checked by size, so -1000 is refused like 1000. Stat numbers run from 0 to 15,
  // so 16 and -1 both lie just outside.
  const Case cases[] = {
      {"a tag beyond the highest", chain(1, 1000, 5), "chain: invalid tag check 1000 5"},
      {"a negative tag beyond it", chain(1, 5, -1000), "chain: invalid tag check 5 -1000"},
      {"mode 20", chain(20), "attack chain mode 20 unsupported"},
      {"a negative mode", chain(-1), "attack chain mode -1 unsupported"},
      {"stat 16", chain(2, 16, 0), "invalid stat number 16"},
      {"second stat of mode 16", chain(16, HP, -1), "invalid stat number -1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogWatch log;
    EXPECT_FALSE(fires(c.c));
    EXPECT_TRUE(log.has(c.message)) << log.text();
    // The error makes the condition false before the inversion is applied, so a chain with bad
    // data and the invert flag still fires.
    EXPECT_TRUE(fires(c.c, true)) << "the inverted false condition fires";
  }
}

TEST_F(ChainTest, RatioModesWithADivisorOfZeroAreFalse) {
  for (int32_t mode : {17, 18, 19}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    LogWatch log;
    EXPECT_FALSE(fires(chain(mode, HP, 0)));
    EXPECT_TRUE(log.has("invalid divisor 0")) << log.text();
    EXPECT_TRUE(log.has("check_attack_chain()")) << log.text();
  }
  // Clears the HP of the attacker and both targets, so the dividend is 0 whichever of them the
  // mode reads.
  bs()[0].stat.cur[HP] = bs()[4].stat.cur[HP] = bs()[5].stat.cur[HP] = 0;
  EXPECT_FALSE(fires(chain(17, HP, 0))) << "0 / 0 doesn't fire either";
}

TEST_F(ChainTest, MustKnowTheChainedAttack) {
  AttackChain c = chain(0);
  // The condition itself (mode 0) always holds, so must_know alone decides here.
  c.attack = 8;  // attack 7
  c.must_know = true;
  EXPECT_FALSE(fires(c));
  APPEND_MENU_ITEM(bs()[0].menu, "Bolt", 5, 7);
  EXPECT_TRUE(fires(c));
  // An enemy has no menu; what it knows comes from its AI lists. Those also store id plus one, so
  // the 8 below is attack 7.
  bat.acting = 4;
  EXPECT_FALSE(fires(c));
  bs()[4].enemy.ai_weak[3] = 8;
  EXPECT_TRUE(fires(c));
}

TEST_F(ChainTest, KnowsAttack) {
  // Known to the hero but reachable only through a menu entry that opens this spell list, which is
  // why the first query for attack 9 fails.
  GAMESTATE.party[0].spells[2][23] = 10;  // attack 9
  APPEND_MENU_ITEM(bs()[0].menu, "Fight", 5, 3);
  EXPECT_TRUE(KNOWS_ATTACK(0, 3, bs()));
  EXPECT_FALSE(KNOWS_ATTACK(0, 9, bs())) << "spell list 2 isn't in the menu";
  APPEND_MENU_ITEM(bs()[0].menu, "Magic", 6, 2);
  EXPECT_TRUE(KNOWS_ATTACK(0, 9, bs()));
  APPEND_MENU_ITEM(bs()[0].menu, "Item", 7, 9);
  // The 2 in the Magic entry is a spell list number and must not be taken for attack 2.
  EXPECT_FALSE(KNOWS_ATTACK(0, 2, bs()));
  bs()[6].enemy.ai_regular[0] = 1;
  bs()[6].enemy.ai_alone[4] = 15;
  EXPECT_TRUE(KNOWS_ATTACK(6, 0, bs()));
  EXPECT_TRUE(KNOWS_ATTACK(6, 14, bs()));
  EXPECT_FALSE(KNOWS_ATTACK(6, 3, bs()));
  // Combatant slots end at 11, so slot 12 gets false instead of a read past the sprites.
  EXPECT_FALSE(KNOWS_ATTACK(12, 0, bs()));
}

// Attacks: 0 Strike (the finished attack), 1 Follow (animated at once),
// 2 Slow (delayed 5), 3 Spread (another target setting), 4 Loop (instead-chains
// to itself), 5 Quick (instead-chains to Slow).
class SpawnChainTest : public ChainTest {
 protected:
  void SetUp() override {
    ChainTest::SetUp();
    AttackDefinition strike, follow, slow, spread, loop, quick;
    strike.name = "Strike";
    follow.name = "Follow";
    slow.name = "Slow";
    // The delay is what sends this attack to the queue; Follow has none set and can start at once.
    slow.attack_delay = 5;
    spread.name = "Spread";
    // Differs from Strike's target setting, so Strike's targets can't be reused.
    spread.targ_set = 1;
    loop.name = "Loop";
    loop.instead_chain = chain(0);
    // Stored as id plus one: 5 is Loop itself (attack 4), and the 3 given to Quick is Slow (attack
    // 2).
    loop.instead_chain.attack = 5;
    quick.name = "Quick";
    quick.instead_chain = chain(0);
    quick.instead_chain.attack = 3;
    write_attacks({strike, follow, slow, spread, loop, quick});
    LOADATTACKDATA(strike_, 0);
    bat.anim_blocking = -1;
    bat.anim_ready = -1;
    // A value other than 0, so tests can tell a started chain, which resets the wait, from a
    // refused one, which leaves it alone.
    bat.anim_wait = 3;
  }
  // Builds an unconditional chain from a plain attack id by adding the one that the stored form
  // needs.
  AttackChain to(int32_t attack) {
    AttackChain c = chain(0);
    c.attack = attack + 1;
    return c;
  }
  AttackDefinition strike_;
};

TEST_F(SpawnChainTest, ImmediateDelayedAndRetargeted) {
  // No delay and the same target setting: the chained attack becomes the current one right away
  // and nothing is queued.
  ASSERT_TRUE(SPAWN_CHAINED_ATTACK(to(1), false, strike_, bat, bs()));
  EXPECT_EQ(bat.atk.id, 1);
  EXPECT_EQ(bat.anim_ready, 0);
  EXPECT_EQ(bat.anim_wait, 0);
  EXPECT_EQ(queued(), Queue{});

  // A delayed attack is queued with the targets of the finished one, and the id of -1 shows that
  // no attack is current any more.
  ASSERT_TRUE(SPAWN_CHAINED_ATTACK(to(2), false, strike_, bat, bs()));
  EXPECT_EQ(bat.atk.id, -1);
  ASSERT_EQ(queued(), (Queue{{0, 2}}));
  EXPECT_EQ(battle_run.atkq[0].t, bat.anim_targets);
  EXPECT_EQ(battle_run.atkq[0].delay, 5);
  EXPECT_EQ(battle_run.atkq[0].blocking, -1);

  AttackChain at_once = to(2);
  // The same attack as before, but the chain skips its delay. It starts at once, so the queue
  // still holds just the entry from the previous call.
  at_once.ignore_delay = true;
  ASSERT_TRUE(SPAWN_CHAINED_ATTACK(at_once, false, strike_, bat, bs()));
  EXPECT_EQ(bat.atk.id, 2);
  EXPECT_EQ(queued().size(), 1u);

  CLEAR_ATTACK_QUEUE();
  bs()[5].vis = 0;  // Spread picks its own targets: the shown enemies
  AttackChain spread = to(3);
  spread.dont_retarget = true;
  ASSERT_TRUE(SPAWN_CHAINED_ATTACK(spread, false, strike_, bat, bs()));
  EXPECT_EQ(bat.atk.id, -1);
  ASSERT_EQ(queued(), (Queue{{0, 3}}));
  // Targets are chosen afresh: with slot 5 hidden only slot 4 is left, although anim_targets still
  // lists both.
  EXPECT_EQ(battle_run.atkq[0].t[0], 4);
  EXPECT_EQ(battle_run.atkq[0].t[1], -1);
  EXPECT_EQ(battle_run.atkq[0].dont_retarget, -1);
}

TEST_F(SpawnChainTest, BlockingOfTheQueuedChain) {
  struct Case {
    const char* what;
    int32_t anim_blocking;
    bool chain_nonblocking, attack_nonblocking;
    int32_t blocking;
  };
  // One non-blocking source is enough: the attack being animated, the chain's bit or the chained
  // attack's bit. Only if all three block does the queued entry block.
  const Case cases[] = {
      {"a blocking attack chains a blocking one", -1, false, false, -1},
      {"a non-blocking attack chains a non-blocking one", 0, false, false, 0},
      {"the chain's own bit", -1, true, false, 0},
      {"the chained attack's own bit", -1, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AttackDefinition slow;
    LOADATTACKDATA(slow, 2);
    slow.nonblocking = c.attack_nonblocking;
    std::vector<int32_t> buf(attack_buffer_size(), 0);
    LOADATTACKDATA(buf, 2);
    pack_attack_data(slow, buf);
    // A chain carries only an attack number, so the changed attack has to be stored where
    // SPAWN_CHAINED_ATTACK will load it; changing slow in memory would have no effect.
    SAVEATTACKDATA(buf, 2);
    CLEAR_ATTACK_QUEUE();
    bat.anim_blocking = c.anim_blocking;
    AttackChain ch = to(2);
    ch.nonblocking = c.chain_nonblocking;
    ASSERT_TRUE(SPAWN_CHAINED_ATTACK(ch, false, strike_, bat, bs()));
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(battle_run.atkq[0].blocking, c.blocking);
  }
}

TEST_F(SpawnChainTest, WhoCannotChain) {
  // Together with chain_only_on_hit this refuses regular chains. An instead-chain replaces an
  // attack before it is carried out, so the last result doesn't hold it back.
  bs()[0].attack_succeeded = 0;
  AttackDefinition on_success = strike_;
  on_success.chain_only_on_hit = true;
  EXPECT_FALSE(SPAWN_CHAINED_ATTACK(to(1), false, on_success, bat, bs())) << "the last target dodged";
  EXPECT_EQ(bat.anim_wait, 3) << "nothing changes";
  EXPECT_TRUE(SPAWN_CHAINED_ATTACK(to(1), true, on_success, bat, bs())) << "an instead-chain still fires";
  bs()[0].attack_succeeded = -1;
  EXPECT_TRUE(SPAWN_CHAINED_ATTACK(to(1), false, on_success, bat, bs()));

  AttackChain none = to(1);
  none.attack = 0;
  EXPECT_FALSE(SPAWN_CHAINED_ATTACK(none, false, strike_, bat, bs()));
  bs()[0].stat.cur[HP] = 0;
  EXPECT_FALSE(SPAWN_CHAINED_ATTACK(to(1), false, strike_, bat, bs())) << "a dead attacker chains nothing";
  EXPECT_FALSE(SPAWN_CHAINED_ATTACK(to(1), true, strike_, bat, bs()));
}

TEST_F(SpawnChainTest, InsteadChains) {
  AttackDefinition attack;
  bat.atk.id = 5;
  LOADATTACKDATA(attack, 5);
  // True means the replacement can go on now. False covers several outcomes, so the tests look at
  // bat.atk.id as well: -1 here, because Slow went to the queue.
  EXPECT_FALSE(battle_instead_chains(attack, bat, bs())) << "Quick's replacement is delayed: queued";
  EXPECT_EQ(bat.atk.id, -1);
  EXPECT_EQ(queued(), (Queue{{0, 2}}));

  // A blocking attack of the attacker waits in the queue: no script yet.
  CLEAR_ATTACK_QUEUE();
  TargetList t = bat.anim_targets;
  // Queues attack 2 for attacker 0, the same combatant whose attack is about to be replaced.
  QUEUE_ATTACK(2, 0, t);
  AttackDefinition loop_once;
  LOADATTACKDATA(loop_once, 4);
  // Changed only in this copy; the stored Loop still leads to itself.
  loop_once.instead_chain.attack = 2;  // to Follow
  bat.atk.id = 4;
  EXPECT_FALSE(battle_instead_chains(loop_once, bat, bs()));
  // Although the call returned false, Follow is already the current attack. With anim_ready at 0
  // it just hasn't been prepared for animation.
  EXPECT_EQ(bat.atk.id, 1);
  EXPECT_EQ(bat.anim_ready, 0);
  CLEAR_ATTACK_QUEUE();
  bat.atk.id = 4;
  // battle_instead_chains may load a replacement into the definition it is given, so the second
  // try starts from a fresh copy of Loop.
  LOADATTACKDATA(loop_once, 4);
  loop_once.instead_chain.attack = 2;
  EXPECT_TRUE(battle_instead_chains(loop_once, bat, bs()));
  EXPECT_EQ(bat.atk.id, 1);
  EXPECT_EQ(loop_once.name, "Follow") << "the replacement is loaded";
}

TEST_F(SpawnChainTest, EndlessInsteadChainStopsAfter101Replacements) {
  AttackDefinition attack;
  LOADATTACKDATA(attack, 4);
  bat.atk.id = 4;
  RESEED_PRNG(99);
  LogWatch log;
  // Loop replaces itself with a rate of 100 each time, so only the built-in limit ends this call.
  // The attack is then dropped, leaving an id of -1.
  EXPECT_FALSE(battle_instead_chains(attack, bat, bs()));
  EXPECT_EQ(bat.atk.id, -1);
  EXPECT_TRUE(log.has("Endless instead-chain loop detected for Loop")) << log.text();
  // One rate roll per replacement: the next draw is the 102nd of the seed.
  const double next = RANDO();
  RESEED_PRNG(99);
  // Replays the seed past 101 draws; the next one matches only if the call made exactly that many
  // rolls.
  for (int32_t i = 0; i < 101; ++i) RANDO();
  EXPECT_EQ(RANDO(), next);
}

TEST_F(ChainTest, CounterattackProvokeRules) {
  // Attack 0 is what the target counters with; the attack that hit it is non-elemental.
  write_attacks({AttackDefinition{}});
  // Counterattack settings also store id plus one, so 1 is attack 0.
  bs()[4].non_elemental_counterattack = 1;
  bat.atk.non_elemental = -1;
  // Provoke 0 defers to this game-wide rule, so the first row of the table must equal the row for
  // 4.
  gamedata_game.gen[genCounterattackRule] = 4;
  struct Case {
    int32_t provoke;
    bool on_fail, on_miss, on_hit;
  };
  const Case cases[] = {
      {0, true, false, false},  // the game's default: 4
      {1, true, true, true},   {2, false, false, false}, {3, false, false, true}, {4, true, false, false},
      {5, false, true, false}, {6, true, true, false},   {7, false, true, true},  {8, true, false, true},
  };
  for (const Case& c : cases) {
    AttackDefinition attack;
    attack.counterattack_provoke = c.provoke;
    const bool want[] = {c.on_fail, c.on_miss, c.on_hit};
    // Results are 0 for a failed attack, 1 for a miss and 2 for a hit, matching the order in want.
    for (int32_t result = 0; result < 3; ++result) {
      CLEAR_ATTACK_QUEUE();
      BATTLE_COUNTERATTACKS(bat, 10, HP, 4, attack, bs(), result);
      EXPECT_EQ(queued().size(), want[result] ? 1u : 0u) << "provoke " << c.provoke << " result " << result;
    }
  }
  LogWatch log;
  CLEAR_ATTACK_QUEUE();
  AttackDefinition bad;
  bad.counterattack_provoke = 9;
  BATTLE_COUNTERATTACKS(bat, 10, HP, 4, bad, bs(), 0);
  EXPECT_TRUE(log.has("Invalid counterattack_provoke 9, def: 4")) << log.text();
  EXPECT_EQ(queued().size(), 1u) << "goes on as for 1";
}

TEST_F(ChainTest, AtMostOneCounterattackElementalFirst) {
  gamedata_game.gen[genNumElements] = 4;
  // Rule 1 lets each result provoke, so below only the target's own counter settings decide.
  gamedata_game.gen[genCounterattackRule] = 1;
  std::vector<AttackDefinition> attacks(6);
  for (int32_t i = 0; i < 6; ++i) attacks[i].name = "Counter" + std::to_string(i);
  write_attacks(attacks);
  BattleSprite& t = bs()[4];
  // Each source gets its own attack so the queue shows which one answered: element 1 gives attack
  // 2, element 2 attack 1, a non-elemental hit attack 4 and MP damage attack 5.
  t.elemental_counterattacks[1] = 3;  // attack 2
  t.elemental_counterattacks[2] = 2;
  t.non_elemental_counterattack = 5;
  t.stat_counterattacks[MP] = 6;

  struct Case {
    const char* what;
    std::vector<int32_t> elements;
    bool no_elemental_counters, non_elemental;
    int32_t h, targstat;
    int32_t counter;  // -1 none
  };
  // The search goes by element number, then non-elemental, then stat, and stops at the first
  // counter found. For elements {2, 1} element 1 is looked at first and attack 2 is queued alone.
  // Element 0 has no counter, so that case falls through to attack 4. The stat counter needs
  // positive damage: 1 is enough, while 0 and the healing of -5 give none.
  const Case cases[] = {
      {"the lower element's counter", {2, 1}, false, false, 10, MP, 2},
      {"an element without a counter", {0}, false, true, 10, MP, 4},
      {"elemental counters off", {1}, true, true, 10, MP, 4},
      {"damage to the countered stat", {}, false, false, 1, MP, 5},
      {"damage to another stat", {}, false, false, 10, HP, -1},
      {"healing the countered stat", {}, false, false, -5, MP, -1},
      {"nothing done", {}, false, false, 0, MP, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLEAR_ATTACK_QUEUE();
    AttackDefinition attack;
    for (int32_t e : c.elements) attack.elements[e] = true;
    attack.no_elemental_counterattacks = c.no_elemental_counters;
    bat.atk.non_elemental = c.non_elemental ? -1 : 0;
    BATTLE_COUNTERATTACKS(bat, c.h, c.targstat, 4, attack, bs(), 2);
    if (c.counter < 0) {
      EXPECT_EQ(queued(), Queue{});
    } else {
      ASSERT_EQ(queued(), (Queue{{4, c.counter}}));
      EXPECT_EQ(battle_run.atkq[0].t[0], 0) << "aimed by the counterattack's own rules";
      EXPECT_EQ(battle_run.atkq[0].blocking, 0) << "active-time counterattacks don't block";
    }
  }
  CLEAR_ATTACK_QUEUE();
  // Switches from active time to turns; the elemental counter from the table above is then queued
  // as blocking.
  bat.turn.mode = turnTURN;
  AttackDefinition fire;
  fire.elements[1] = true;
  BATTLE_COUNTERATTACKS(bat, 1, HP, 4, fire, bs(), 2);
  ASSERT_EQ(queued().size(), 1u);
  EXPECT_EQ(battle_run.atkq[0].blocking, -1) << "turn-based counterattacks block";
}

// ---- Spawning, in a battle ----

// Enemies: 0 Mother (spawns 3 Kids on hit by element 1, a Kid on a
// non-elemental hit, 2 Ghosts on death), 1 Kid, 2 Ghost.
class SpawnTest : public battletest::BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    gamedata_game.gen[genNumElements] = 3;
    EnemyDefinition mother = battletest::enemy("Mother", 50, 10);
    // Spawn settings store enemy id plus one: 2 is a Kid (1), 3 a Ghost (2) and the Husk's 4 the
    // Husk itself (3).
    mother.spawn_count = 3;
    mother.spawn_on_element_hit[1] = 2;
    mother.spawn_on_element_hit[2] = 3;
    mother.spawn_on_nonelemental_hit = 2;
    mother.spawn_on_death = 3;
    mother.spawn_on_nonelemental_death = 2;
    // 3 Husk: born dead (no HP), worth 1 gold, spawns itself on death.
    EnemyDefinition husk = battletest::enemy("Husk", 0, 10);
    // Each Husk dies as it arrives and pays 1 gold, so the gold total counts the Husks spawned.
    husk.gold_reward = 1;
    husk.spawn_on_death = 4;
    husk.spawn_count = 32767;
    write_enemies({mother, battletest::enemy("Kid", 5, 10), battletest::enemy("Ghost", 5, 10), husk});
    AttackDefinition keeps_dead;
    // This is attack 1, which OnDeathOnce names as the killing attack.
    keeps_dead.no_spawn_on_kill = true;
    std::vector<int32_t> buf(attack_buffer_size(), 0);
    INITATTACKDATA(buf);
    pack_attack_data(keeps_dead, buf);
    write_attacks({battletest::attack_buffer("Hit"), buf});
    put_hero(0, "Ann", 40, 10);
  }
  void TearDown() override {
    // Leaves the battle even if a test stopped at a failed assertion, and does so before the base
    // class cleans up. A test that exits by itself must clear entered_, or the battle would be
    // left twice.
    if (entered_) battle_exit(*b, 0);
    BattleTest::TearDown();
  }
  void start(std::vector<int32_t> ids) {
    write_formations({formation_of(std::move(ids))});
    battle_enter(*b, 0);
    entered_ = true;
  }
  std::vector<int32_t> formation() const {
    std::vector<int32_t> ids;
    for (const FormationSlot& s : b->formdata.slots) ids.push_back(s.id);
    return ids;
  }
  std::unique_ptr<Battle> b = std::make_unique<Battle>();
  bool entered_ = false;
};

TEST_F(SpawnTest, OnHitByElementIntoFreeSlotsOnly) {
  // The free formation slots are 4 and 6, which are combatant slots 8 and 10.
  start({0, 1, 1, 1, -1, 1, -1, 1});  // two slots free
  b->bat.atk.non_elemental = 0;
  // Both elements have a spawn setting, but the lower one goes first and its Kids take all the
  // room.
  b->bat.atk.elemental[1] = -1;
  b->bat.atk.elemental[2] = -1;
  BATTLE_SPAWN_ON_HIT(4, b->bat, b->bslot, b->formdata);
  EXPECT_EQ(formation(), (std::vector<int32_t>{0, 1, 1, 1, 1, 1, 1, 1})) << "3 wanted, 2 placed";
  EXPECT_EQ(b->bslot[8].name, "Kid");
  EXPECT_EQ(b->bslot[10].name, "Kid");
  EXPECT_EQ(b->bslot[10].vis, -1);
  EXPECT_EQ(b->bslot[10].stat.cur[HP], 5);
  BATTLE_SPAWN_ON_HIT(4, b->bat, b->bslot, b->formdata);  // no room: skipped silently
  EXPECT_EQ(b->bslot[4].enemy.spawn_on_element_hit[1], 2) << "the settings stay";
}

TEST_F(SpawnTest, OnHitFirstElementUnlessAllElements) {
  start({0});
  b->bat.atk.non_elemental = 0;
  b->bat.atk.elemental[1] = b->bat.atk.elemental[2] = -1;
  // One enemy per spawn, so each added formation entry stands for one setting that was used.
  b->bslot[4].enemy.spawn_count = 1;
  BATTLE_SPAWN_ON_HIT(4, b->bat, b->bslot, b->formdata);
  EXPECT_EQ(formation(), (std::vector<int32_t>{0, 1, -1, -1, -1, -1, -1, -1}));
  // Now both elements spawn: element 1 adds a Kid in slot 2 and element 2 a Ghost in slot 3.
  b->bslot[4].enemy.spawn_all_elements = true;
  BATTLE_SPAWN_ON_HIT(4, b->bat, b->bslot, b->formdata);
  EXPECT_EQ(formation(), (std::vector<int32_t>{0, 1, 1, 2, -1, -1, -1, -1}));
  // The elements must be cleared too, or their settings would spawn again alongside the
  // non-elemental one.
  b->bat.atk.elemental.fill(0);
  b->bat.atk.non_elemental = -1;
  BATTLE_SPAWN_ON_HIT(4, b->bat, b->bslot, b->formdata);
  EXPECT_EQ(formation(), (std::vector<int32_t>{0, 1, 1, 2, 1, -1, -1, -1})) << "a non-elemental hit";
  BATTLE_SPAWN_ON_HIT(0, b->bat, b->bslot, b->formdata);  // a hero spawns nothing
  EXPECT_EQ(formation()[5], -1);
}

TEST_F(SpawnTest, OnDeathOnce) {
  start({0});
  b->bslot[4].enemy.spawn_count = 1;
  b->bat.atk.non_elemental = -1;
  // The second argument is the id of the attack that killed the enemy. A refused spawn leaves the
  // settings in place, so the next call, with attack 0, can still use them.
  SPAWN_ON_DEATH(4, 1, b->bat, b->formdata, b->bslot);
  EXPECT_EQ(formation()[1], -1) << "the killing attack forbids spawning";
  SPAWN_ON_DEATH(4, 0, b->bat, b->formdata, b->bslot);
  EXPECT_EQ(formation(), (std::vector<int32_t>{0, 1, 2, -1, -1, -1, -1, -1})) << "the dying enemy keeps its slot";
  // Both settings are zeroed once used, so reporting the same death again spawns nothing.
  EXPECT_EQ(b->bslot[4].enemy.spawn_on_death, 0);
  EXPECT_EQ(b->bslot[4].enemy.spawn_on_nonelemental_death, 0);
  SPAWN_ON_DEATH(4, -1, b->bat, b->formdata, b->bslot);
  EXPECT_EQ(formation()[3], -1);
}

// A spawn born dead frees its slot at once; a spawn tries no more often than
// slots were free as it began, and one chain of spawns loads at most 256
// enemies, so even enemies that spawn themselves on death end quickly: with k
// free slots a spawn of Husks would make k * (1 + the deaths under k - 1),
// 13699 for 7, and twice as many per level through both death lists.
TEST_F(SpawnTest, SpawnsBornDeadEndWithinTheFreeSlotsAndTheChainsBudget) {
  for (const bool both_lists : {false, true}) {
    SCOPED_TRACE(both_lists ? "on death and on non-elemental death" : "on death");
    start({0});
    b->bslot[4].enemy.spawn_on_death = 4;  // Husks
    b->bslot[4].enemy.spawn_on_nonelemental_death = both_lists ? 4 : 0;
    // Far more than the seven free slots, so the limits have to end the spawning, not the count.
    b->bslot[4].enemy.spawn_count = 32767;
    b->bat.atk.non_elemental = both_lists ? -1 : 0;
    if (both_lists) {
      // Husks that spawn Husks through both lists: about 1.7 million loads unbounded.
      EnemyDefinition husk = battletest::enemy("Husk", 0, 10);
      husk.gold_reward = 1;
      husk.spawn_on_death = husk.spawn_on_nonelemental_death = 4;
      husk.spawn_count = 32767;
      write_enemies({battletest::enemy("Mother", 50, 10), battletest::enemy("Kid", 5, 10),
                     battletest::enemy("Ghost", 5, 10), husk});
    }
    b->bat.rewards.gold = 0;
    LogWatch log;
    SPAWN_ON_DEATH(4, -1, b->bat, b->formdata, b->bslot);
    // The gold shows that exactly 256 Husks were loaded before the chain stopped, for one death
    // list as well as for two.
    EXPECT_EQ(b->bat.rewards.gold, 256);
    EXPECT_TRUE(log.has("Enemy spawning stopped after 256 spawns in one chain"));
    EXPECT_EQ(formation(), (std::vector<int32_t>{0, -1, -1, -1, -1, -1, -1, -1}));
    // Left by hand because start enters the same Battle object again on the next round.
    battle_exit(*b, 0);
    entered_ = false;
  }
  // A chain within the budget spawns all it asks for: two free slots, two
  // Husks, each of which spawns one more into the slot left.
  start({0, 1, 1, 1, 1, 1});
  b->bslot[4].enemy.spawn_on_death = 4;
  b->bslot[4].enemy.spawn_on_nonelemental_death = 0;
  b->bslot[4].enemy.spawn_count = 3;
  // The enemy data written in the last round gives Husks a second list for non-elemental deaths.
  // With 0 here only the plain death list counts, which the total of 4 relies on.
  b->bat.atk.non_elemental = 0;
  b->bat.rewards.gold = 0;
  LogWatch log;
  SPAWN_ON_DEATH(4, -1, b->bat, b->formdata, b->bslot);
  // With two slots free, three wanted Husks become two tries. Each Husk keeps its slot while dying
  // and puts one more into the other slot, and that one finds no room for its own. That makes 2 *
  // (1 + 1) = 4.
  EXPECT_EQ(b->bat.rewards.gold, 4);
  EXPECT_FALSE(log.has("Enemy spawning stopped"));
}

TEST_F(SpawnTest, FindEmptyEnemySlot) {
  BattleFormation f;
  // A new formation has only empty slots, so the first one is returned.
  EXPECT_EQ(FIND_EMPTY_ENEMY_SLOT(f), 0);
  for (FormationSlot& s : f.slots) s.id = 0;
  EXPECT_EQ(FIND_EMPTY_ENEMY_SLOT(f), -1);
  // The result is an index into the formation; the combatant slot is 4 higher, here 10.
  f.slots[6].id = -1;
  EXPECT_EQ(FIND_EMPTY_ENEMY_SLOT(f), 6);
}

}  // namespace
