/*
 * Runs single attacks through the battle's resolution code and checks what they leave behind: HP,
 * captions, tags, queue entries, costs, the fade and the end of battle. The fixture writes small
 * attack, enemy, item and hero records to disk, and start() enters a battle from them with hero
 * slot 0 as the attacker using Hit. Most tests then adjust an AttackDefinition, pass it to
 * inflict() and read the battle state. Others call the targeting and queue helpers directly, or
 * drive a full attack script tick by tick. Heroes stand in the slots from 0 and enemies in those
 * from 4, so slot 4 is the usual target.
 */
#include "battle/battleslices.h"
#include "battle/resolution.h"

#include "battle/animplayback.h"
#include "battle/atkscript.h"
#include "battle/attackqueue.h"
#include "battle/heromenus.h"
#include "battletest.h"
#include "gamedata/binstring.h"
#include "gamedata/uilook.h"
#include "state/gameglobals.h"
#include "state/inventory.h"
#include "state/tags.h"
#include "support/testutil.h"
#include "util/strings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Positions in the stat arrays, used both for a battler's stat.cur and stat.max and for
// EnemyDefinition's stat.
enum { HP, MP, ATK, AIM };

// Attack records: 0 Hit, 1 Counter, 2 Stubborn (can't be cancelled).
constexpr int32_t kHit = 0, kCounter = 1, kStubborn = 2;
// Enemies: 0 Slime (HP 10, 50 gold), 1 Frog (HP 30, 70 gold, counters
// non-elemental attacks, spawns a Kid when hit so, and has a Gem to steal), 2 Kid.
constexpr int32_t kSlime = 0, kFrog = 1;

// Globals, because the callback that fills this list captures nothing. The recorded battle has to
// be set before note() or gem_marked_usable() runs, since both dereference it.
std::vector<std::string> events;
Battle* recorded = nullptr;

// Dropped attacks leave an entry with its used flag cleared, so the flag has to be tested along
// with the attacker.
int32_t queued_by(int32_t slot) {
  int32_t n = 0;
  for (const QueuedAttack& e : battle_run.atkq) n += e.used && e.attacker == slot;
  return n;
}

// Whether the open item menu marks the slot holding a Gem (item 0) usable.
bool gem_marked_usable() {
  // The bound is inclusive: inventoryMax is the last slot, not the number of slots. The first Gem
  // found decides the answer, and without one the result is false.
  for (int32_t slot = 0; slot <= inventoryMax; ++slot)
    if (state_play.inventory[slot].used && state_play.inventory[slot].id == 0) return item_usable_bit(recorded->bat.item_usable, slot);
  return false;
}

// What the side effects so far have done to the target (bslot 4) and the attacker.
void note(const std::string& event) {
  // Everything is read at the moment of the call, so each string is a snapshot showing which
  // effects have already happened. The enemy fields come from the slot itself and therefore follow
  // a transformation.
  const BattleSprite& t = recorded->bslot[4];
  events.push_back(event + ": hp " + std::to_string(t.stat.cur[HP]) + ", queued " +
                   std::to_string(queued_by(4)) + ", gold " + std::to_string(t.enemy.gold_reward) + ", victory " +
                   std::to_string(recorded->bat.vic.state) + ", tags " + std::to_string(ISTAG(20, 0) != 0) +
                   std::to_string(ISTAG(21, 0) != 0) + ", stolen " + std::to_string(COUNTITEM(0)) + ", fading " +
                   std::to_string(t.dissolve > 0) + ", paid " + std::to_string(recorded->bat.costs_paid != 0) +
                   ", usable " + std::to_string(gem_marked_usable()));
}

// An attack that always hits for the attacker's ATK.
AttackDefinition sure_hit(const char* name = "Blow") {
  // With these settings damage equals ATK: an attacker with ATK 10 takes a Frog from 30 HP to 20.
  // The exact HP values expected throughout depend on the variance being off.
  AttackDefinition a;
  a.name = name;
  a.aim_math = 3;
  a.damage_math = 3;
  a.allow_zero_damage = true;
  a.old_no_variance = true;  // records without stored damage data spread by 20% otherwise
  return a;
}

// The buffer gets the default attack data first, then the definition is packed over it.
std::vector<int32_t> attack_record(const AttackDefinition& a) {
  std::vector<int32_t> buf(attack_buffer_size(), 0);
  INITATTACKDATA(buf);
  pack_attack_data(a, buf);
  return buf;
}

class ResolutionTest : public battletest::BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    gamedata_game.gen[genNumElements] = 3;
    gamedata_game.gen[genCounterattackRule] = 1;
    AttackDefinition stubborn = sure_hit("Stubborn");
    stubborn.not_cancellable = true;
    // A record's position in the list is its attack id, so this order must match kHit, kCounter
    // and kStubborn.
    write_attacks({attack_record(sure_hit("Hit")), attack_record(sure_hit("Counter")), attack_record(stubborn)});
    EnemyDefinition slime = battletest::enemy("Slime", 10, 10);
    slime.gold_reward = 50;
    EnemyDefinition frog = battletest::enemy("Frog", 30, 10);
    frog.gold_reward = 70;
    frog.stat[ATK] = 10;
    // The counter and the spawn are stored as id plus one, leaving 0 to mean none: the 3 below
    // spawns enemy 2, the Kid. The stolen item is a plain id, so 0 is the Gem.
    frog.non_elemental_counter = kCounter + 1;
    frog.spawn_on_nonelemental_hit = 3;
    frog.steal_item = 0;
    // A rate of 100 keeps the theft from depending on chance.
    frog.steal_rate = 100;
    frog.steal_avail = 1;
    write_enemies({slime, frog, battletest::enemy("Kid", 5, 10)});
    // 240 values take two bytes each on disk, which gives the record size of 480 passed to
    // item_lump.
    std::vector<int32_t> gem(240, 0);
    WRITEBADBINSTRING("Gem", gem, 0, 8, 0);
    gem[47] = 1;  // used in battle as Hit
    gamedata_game.gen[genHighestItem] = 0;
    write_file_bytes(workingdir + "/binsize.bin",
                     binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, 480}));
    write_file_bytes(lumpprefix + ".itm", item_lump({gem}, 480));
    // Files held open and cached record sizes are dropped so that later loads see what was just
    // written.
    close_lazily_closed_files();
    CLEAR_BINSIZE_CACHE();
    HeroDefinition hero(0);
    hero.name = "Def";
    write_file_bytes(workingdir + "/heroes.reld", heroes_reld_lump({{0, hero}}));
    put_hero(0, "Ann", 40, 10);
    // Two distinct colours let the absorb test tell a damage number (138) from a healing one
    // (140).
    gamedata_run.uilook[38] = 138, gamedata_run.uilook[40] = 140;
  }
  void TearDown() override {
    // Some tests never enter a battle, so leaving one is conditional. It has to happen while b
    // still exists.
    if (entered_) battle_exit(*b, 0);
    recorded = nullptr;
    BattleTest::TearDown();
  }
  // Heroes must be in the party before this call, as the battle takes its hero slots from it.
  // Clearing the queue and resetting the attacker, costs and open menu gives each test the same
  // starting point, with -1 meaning that no hero's menu is open.
  void start(std::vector<int32_t> enemies) {
    write_formations({formation_of(std::move(enemies))});
    battle_enter(*b, 0);
    entered_ = true;
    CLEAR_ATTACK_QUEUE();
    bat().acting = 0;
    bat().atk.id = kHit;
    bat().atk.non_elemental = -1;
    bat().costs_paid = 0;
    bat().hero_turn = -1;
  }
  // The attack of bat.acting lands on target.
  void inflict(AttackDefinition attack, int32_t target, int32_t count = 1) {
    BATTLE_ATTACK_DO_INFLICT(target, count, attack, b->bat, b->bslot, b->formdata);
  }
  BattleState& bat() { return b->bat; }
  BattleSprite& at(int32_t slot) { return b->bslot[slot]; }
  // Unused places hold -1. The list must not be longer than a TargetList.
  static TargetList targets(std::vector<int32_t> slots) {
    TargetList t;
    t.fill(-1);
    for (size_t i = 0; i < slots.size(); ++i) t[i] = slots[i];
    return t;
  }

  std::unique_ptr<Battle> b = std::make_unique<Battle>();
  bool entered_ = false;
};

TEST_F(ResolutionTest, SideEffectsInOrder) {
  start({kSlime});
  recorded = b.get();
  events.clear();
  enemy_slice_seam = [](BattleSprite&, bool keep) { note(keep ? "transmog" : "spawn"); };
  bat().hero_turn = 1;  // a hero's menu is open while the theft succeeds: the item menu is refreshed
  // Gives the target a pending attack for cancel_targ_attack to remove. The queued count goes 1,
  // 0, 1: this attack, then none, then the Frog's counterattack.
  QUEUE_ATTACK(kHit, 4, targets({0}));

  AttackDefinition grand = sure_hit("Grand");
  // The fields are the tag, when it is set, and an extra tag to check. Here 2 means on a hit and 4
  // on a kill, so both tags prove that the Slime was hit and killed.
  grand.tagset[0] = {20, 2, 0};
  grand.tagset[1] = {21, 4, 0};
  grand.transmog_enemy = kFrog;
  grand.cancel_targ_attack = true;
  grand.erase_rewards = true;
  grand.force_victory = true;
  grand.can_steal_item = true;
  grand.hp_cost = 5;
  inflict(grand, 4);
  note("done");
  // Transformation first; then cancelling, erased rewards, victory, the hit
  // and kill tags, theft and the item menu's refresh; the fade; spawning; the
  // counterattack and costs.
  const std::vector<std::string> want = {
      "transmog: hp 0, queued 1, gold 70, victory 0, tags 00, stolen 0, fading 0, paid 0, usable 0",
      "spawn: hp 0, queued 0, gold 0, victory 1, tags 11, stolen 1, fading 1, paid 0, usable 1",
      "done: hp 0, queued 1, gold 0, victory 1, tags 11, stolen 1, fading 1, paid 1, usable 1",
  };
  // The gold shows the order too: the Slime's 50 has already become the Frog's 70 at the first
  // snapshot, and only then is it erased to 0. Erasing first would leave the Frog's reward in
  // place.
  EXPECT_EQ(events, want);
  EXPECT_EQ(at(0).stat.cur[HP], 35);
  EXPECT_EQ(b->formdata.slots[1].id, 2) << "the Kid";
  EXPECT_EQ(bat().caption, "Stole Gem");
}

TEST_F(ResolutionTest, MissAndFailTexts) {
  struct Case {
    const char* what;
    bool poisoned, hide_miss, hide_fail;
    std::string text;
  };
  const Case cases[] = {
      {"a miss", false, false, false, "miss"},
      {"a hidden miss", false, true, false, ""},
      {"a miss with only the fail text hidden", false, false, true, "miss"},
      {"a fail", true, false, false, "fail"},
      {"a hidden fail", true, false, true, ""},
  };
  start({kFrog});
  at(0).stat.cur[AIM] = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state_play.tags.fill(0);
    // A poison value of 10 counts as poisoned, while kRegisterStart is the untouched state. The
    // poisoned cases fail through fail_vs_poison; the others miss through their aim.
    at(4).stat.cur[STAT_POISON] = c.poisoned ? 10 : kRegisterStart;
    // Old text shows that hiding a message clears the caption instead of leaving the previous one.
    at(4).harm.text = "old";
    AttackDefinition a = sure_hit();
    if (c.poisoned) a.fail_vs_poison = true;
    else a.aim_math = 6;  // never lands without AIM
    a.no_miss_text = c.hide_miss;
    a.no_fail_text = c.hide_fail;
    a.tagset[0] = {30, 3, 0};  // on a miss or fail
    a.tagset[1] = {31, 2, 0};  // on a hit
    inflict(a, 4);
    EXPECT_EQ(at(4).harm.text, c.text);
    EXPECT_EQ(at(4).stat.cur[HP], 30);
    EXPECT_TRUE(ISTAG(30, 0));
    EXPECT_FALSE(ISTAG(31, 0));
  }
}

TEST_F(ResolutionTest, TagConditions) {
  start({kFrog});
  struct Case {
    const char* what;
    AttackTagCondition cond;
    int32_t when;
    int32_t tag;
    bool on;
  };
  const Case cases[] = {
      {"its condition", {40, 1, 0}, 1, 40, true},
      {"another condition", {45, 2, 0}, 1, 45, false},
      {"a negative tag turns off", {-41, 1, 0}, 1, 41, false},
      {"the tag check holds", {42, 4, 46}, 4, 42, true},
      {"the tag check fails", {43, 4, 44}, 4, 43, false},
  };
  SETTAG(41, 1);
  SETTAG(46, 1);
  for (const Case& c : cases) {
    // The second argument is the event being reported. A condition applies only if its own event
    // matches and its extra tag, when given, is on: tag 42 needs tag 46, which is set, while 43
    // needs 44, which is not.
    CHECKTAGCOND(c.cond, c.when);
    EXPECT_EQ(ISTAG(c.tag, 0) != 0, c.on) << c.what;
  }
}

TEST_F(ResolutionTest, BattleEndingBits) {
  struct Case {
    const char* what;
    bool run, victory, battle_exit, no_run_enemy, hits;
    int32_t flee, victory_state;
    std::string alert;
  };
  // When several bits are set, running wins over victory, and victory over ending the battle.
  // Running gives flee 1 and ending the battle gives 11.
  const Case cases[] = {
      {"the party runs", true, false, false, false, true, 1, 0, ""},
      {"an enemy forbids it", true, false, false, true, true, 0, 0, "CANNOT RUN!"},
      {"running comes first", true, true, true, false, true, 1, 0, ""},
      {"victory", false, true, true, false, true, 0, 1, ""},
      {"the battle ends", false, false, true, false, true, 11, 0, ""},
      {"a miss does nothing", true, true, true, false, false, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a fresh battle, because flee, victory and alert would carry over. The old
    // one is left before its object is replaced.
    if (entered_) battle_exit(*b, 0);
    b = std::make_unique<Battle>();
    start({kFrog, kFrog});
    // The enemy that forbids running is in slot 5 while the attack hits slot 4, so the whole enemy
    // side is searched, not just the target.
    at(5).no_run = c.no_run_enemy ? -1 : 0;
    at(0).stat.cur[AIM] = 0;
    AttackDefinition a = sure_hit();
    if (!c.hits) a.aim_math = 6;
    a.cause_heroes_run = c.run;
    a.force_victory = c.victory;
    a.force_run = c.battle_exit;
    inflict(a, 4);
    EXPECT_EQ(bat().flee, c.flee);
    EXPECT_EQ(bat().vic.state, c.victory_state);
    EXPECT_EQ(bat().alert, c.alert);
    EXPECT_EQ(bat().alert_ticks, c.alert.empty() ? 0 : 10);
  }
}

TEST_F(ResolutionTest, CostsAndTheItemArePaidOnceAtTheFirstTargetEvenOnAMiss) {
  start({kFrog, kFrog});
  at(0).stat.cur[AIM] = 0;
  for (InventorySlot& s : state_play.inventory) s = InventorySlot{};
  // Slot 3 holds a single Gem, so using it up must empty the slot and clear its usable bit.
  state_play.inventory[3] = InventorySlot{true, 0, 1, "", 0};
  SETBIT(bat().item_usable.data(), 38, 0, 3, 1);
  at(0).consume_item = 3;
  AttackDefinition a = sure_hit();
  a.aim_math = 6;
  a.hp_cost = 5;
  inflict(a, 4, 2);
  EXPECT_EQ(at(4).harm.text, "miss");
  EXPECT_EQ(at(0).stat.cur[HP], 35);
  EXPECT_FALSE(state_play.inventory[3].used);
  EXPECT_EQ(READBIT(bat().item_usable.data(), 38, 0, 3), 0);
  EXPECT_EQ(at(0).consume_item, -1);
  EXPECT_NE(bat().costs_paid, 0);
  // costs_paid is still set from the first target, so HP stays at 40 - 5 = 35 instead of dropping
  // to 30.
  inflict(a, 5, 2);
  EXPECT_EQ(at(0).stat.cur[HP], 35) << "not again at the second target";
}

TEST_F(ResolutionTest, ACureRevivesADeadTarget) {
  put_hero(1, "Bob", 0, 10);
  start({kFrog});
  ASSERT_EQ(at(1).vis, 0);
  at(1).dissolve = 1;
  // A maximum of 40 leaves room for the 10 HP that the cure restores.
  at(1).stat.max[HP] = 40;
  AttackDefinition cure = sure_hit("Raise");
  cure.cure_instead = true;
  cure.targ_class = 4;
  inflict(cure, 1);
  EXPECT_EQ(at(1).stat.cur[HP], 10);
  EXPECT_EQ(at(1).vis, -1);
  EXPECT_EQ(at(1).dissolve, 0);
  // A hit that leaves a target at 0 starts its fade instead.
  at(4).stat.cur[HP] = 10;
  inflict(sure_hit(), 4);
  EXPECT_EQ(at(4).stat.cur[HP], 0);
  EXPECT_GE(at(4).dissolve, 1);
  // The target stays visible (-1) while it fades; reaching 0 HP does not hide it at once.
  EXPECT_EQ(at(4).vis, -1);
}

TEST_F(ResolutionTest, AbsorbingAttackThroughResolution) {
  start({kFrog});
  // Starting below the maximum leaves room for the healing: 10 damage at a rate of 0.5 gives back
  // 5, so 20 becomes 25.
  at(0).stat.cur[HP] = 20;
  AttackDefinition drain = sure_hit("Drain");
  drain.absorb_damage = true;
  drain.absorb_rate = 0.5f;
  inflict(drain, 4);
  EXPECT_EQ(at(4).stat.cur[HP], 20);
  EXPECT_EQ(at(4).harm.text, "10");
  EXPECT_EQ(at(4).harm.col, 138);
  EXPECT_EQ(at(0).stat.cur[HP], 25);
  EXPECT_EQ(at(0).harm.text, "+5");
  EXPECT_EQ(at(0).harm.col, 140);
}

TEST_F(ResolutionTest, TheLastHeroFallingAbandonsTheAttack) {
  attack_playback_seam = nullptr;  // the attack's own script lands the hits
  AttackDefinition hit = sure_hit("Hit");
  hit.hits = 1;
  write_attacks({attack_record(hit)});
  // Ann has 5 HP and the Frog deals 10, so the first hit kills her. The second target, slot 5, is
  // struck only if Bob keeps the fight going: 30 - 10 = 20 with him, an untouched 30 without.
  for (const bool second_hero : {false, true}) {
    SCOPED_TRACE(second_hero ? "a hero is left" : "the last hero falls");
    if (entered_) battle_exit(*b, 0);
    b = std::make_unique<Battle>();
    if (second_hero) put_hero(1, "Bob", 40, 10);
    put_hero(0, "Ann", 5, 10);
    start({kFrog, kFrog});
    bat().acting = 4;
    bat().atk.id = kHit;
    bat().anim_targets = targets({0, 5});
    GENERATE_ATKSCRIPT(b->attack, bat(), b->bslot, bat().anim_targets);
    ASSERT_EQ(bat().anim_ready, -1);
    // The tick limit keeps a script that never finishes from hanging the test; the checks below
    // then fail instead.
    for (int32_t tick = 0; tick < 100 && bat().atk.id >= 0; ++tick) {
      BATTLE_ATTACK_ANIM_PLAYBACK(b->attack, bat(), b->bslot, b->formdata);
      BATTLE_ANIMATE_MOTION(bat(), b->bslot);
    }
    EXPECT_EQ(at(0).stat.cur[HP], 0);
    EXPECT_EQ(at(5).stat.cur[HP], second_hero ? 20 : 30);
    EXPECT_EQ(bat().atk.id, -1);
    EXPECT_EQ(STACKPOS(), battle_run.bstack_depth_at_init) << "the rest of the script went";
  }
}

TEST_F(ResolutionTest, CancellingTheTargetsAttacks) {
  put_hero(1, "Bob", 40, 10);
  start({kFrog});
  // Otherwise the hit would queue a counterattack for slot 4 and the count below would be 2
  // instead of 1.
  at(4).non_elemental_counterattack = 0;  // no counterattack joins the queue
  QUEUE_ATTACK(kHit, 4, targets({0}));
  QUEUE_ATTACK(kStubborn, 4, targets({0}));
  QUEUE_ATTACK(kHit, 1, targets({4}));
  AttackDefinition cancel = sure_hit();
  cancel.cancel_targ_attack = true;
  inflict(cancel, 4);
  ASSERT_EQ(queued_by(4), 1);
  EXPECT_EQ(queued_by(1), 1);
  EXPECT_TRUE(battle_run.atkq[1].used) << "Stubborn stays";

  // A hero whose menu is open: a stun closes it even without the bit; its queued attacks stay.
  bat().hero_turn = 1;
  bat().targ.mode = 2;
  at(1).attack = 3;
  inflict(sure_hit(), 1);
  EXPECT_EQ(bat().hero_turn, 1) << "not stunned";
  // Stunned by hand, because the attack itself does not stun: the same hit has just left the menu
  // open.
  at(1).stat.cur[STAT_STUN] = 999;
  inflict(sure_hit(), 1);
  EXPECT_EQ(bat().hero_turn, -1);
  EXPECT_EQ(bat().targ.mode, 0);
  EXPECT_EQ(at(1).attack, 0);
  EXPECT_EQ(queued_by(1), 1);
}

TEST_F(ResolutionTest, SortAwayTheDead) {
  constexpr int32_t D = 7;
  struct Case {
    std::vector<int32_t> before, after;
  };
  // One call removes only the first match, moves the later entries up and puts -1 at the end. The
  // full list of twelve shows that the last place is cleared as well, leaving eleven.
  const Case cases[] = {
      {{D, 5}, {5}},
      {{D, D, 6}, {D, 6}},
      {{3, 8, D}, {3, 8}},
      {{2, D, 9, 1}, {2, 9, 1}},
      {{D, D, D, D, D, D, D, D, D, D, D, D}, {D, D, D, D, D, D, D, D, D, D, D}},
      {{2, 3}, {2, 3}},
  };
  for (const Case& c : cases) {
    TargetList t = targets(c.before);
    BATTLE_SORT_AWAY_DEAD_T_TARGET(D, t);
    EXPECT_EQ(t, targets(c.after)) << testing::PrintToString(c.before);
  }
  EXPECT_TRUE(IS_AMONG_TARGETS(5, targets({2, 5})));
  // -1 marks an empty place, so it must not count as a target even though the list contains it.
  EXPECT_FALSE(IS_AMONG_TARGETS(-1, targets({2})));
  EXPECT_FALSE(IS_AMONG_TARGETS(4, targets({2, 5})));
}

TEST_F(ResolutionTest, QueuedAttacksAfterADeath) {
  put_hero(1, "Bob", 40, 10);
  start({kFrog, kFrog});
  AttackDefinition raise = sure_hit("Raise");
  raise.targ_class = 14;  // may hit the dead
  // Attack 2 is replaced before anything is queued, so that the third entry below uses the record
  // that may hit the dead.
  write_attacks({attack_record(sure_hit("Hit")), attack_record(sure_hit("Counter")), attack_record(raise)});
  QUEUE_ATTACK(kHit, 4, targets({0}));           // retargeted
  QUEUE_ATTACK(kHit, 5, targets({0}), -2, true); // dont_retarget: dropped
  QUEUE_ATTACK(2, 5, targets({0}));              // keeps its dead target
  QUEUE_ATTACK(kHit, 4, targets({0, 1}));        // loses only the dead one
  // Ann is both at 0 HP and hidden. Bob is then the only hero left, which makes the new target of
  // the first attack certain.
  at(0).stat.cur[HP] = 0;
  at(0).vis = 0;
  BATTLE_REEVALUATE_DEAD_TARGETS(0, bat(), b->bslot);
  EXPECT_EQ(battle_run.atkq[0].t, targets({1}));
  EXPECT_FALSE(battle_run.atkq[1].used);
  EXPECT_EQ(battle_run.atkq[2].t, targets({0}));
  EXPECT_EQ(battle_run.atkq[3].t, targets({1}));
}

TEST_F(ResolutionTest, TargetingForgetsTheDead) {
  start({kFrog, kFrog, kFrog});
  struct Case {
    const char* what;
    int32_t hit_dead, pointer;
    TargetMask mask;
    int32_t pointer_after, mode_after;
  };
  const Case cases[] = {
      {"the pointer moves to the first valid slot", 0, 5, {0, 0, 0, 0, 1, 1, 1}, 4, 2},
      {"another pointer stays", 0, 6, {0, 0, 0, 0, 1, 1, 1}, 6, 2},
      {"nothing left ends targeting", 0, 5, {0, 0, 0, 0, 0, 1}, 0, 0},
      {"targeting that may pick the dead", -1, 5, {0, 0, 0, 0, 0, 1}, 5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bat().targ.hit_dead = c.hit_dead;
    bat().targ.pointer = c.pointer;
    bat().targ.mode = 2;
    bat().targ.mask = c.mask;
    bat().targ.selected = c.mask;
    // Slot 5 still has its HP; the call treats the slot it is given as dead. It is taken out of
    // mask and selected unless hit_dead is set, and the pointer moves only if it was on that slot.
    // With no valid slot left, both pointer and mode go to 0.
    BATTLE_REEVALUATE_DEAD_TARGETS(5, bat(), b->bslot);
    EXPECT_EQ(bat().targ.pointer, c.pointer_after);
    EXPECT_EQ(bat().targ.mode, c.mode_after);
    EXPECT_EQ(bat().targ.mask[5] != 0, c.hit_dead != 0);
    EXPECT_EQ(bat().targ.selected[5] != 0, c.hit_dead != 0);
  }
}

TEST_F(ResolutionTest, RemainingTargets) {
  start({kFrog, kFrog});
  bat().acting = 0;
  bat().atk.id = kHit;
  EXPECT_TRUE(CHECK_HAS_REMAINING_TARGETS(bat(), b->bslot, targets({4})));
  at(4).stat.cur[HP] = 0;
  EXPECT_TRUE(CHECK_HAS_REMAINING_TARGETS(bat(), b->bslot, targets({4}))) << "dead but still shown";
  // Visibility decides here, not HP: a target at 0 HP that is still fading counts as remaining
  // until it is hidden.
  at(4).vis = 0;
  EXPECT_FALSE(CHECK_HAS_REMAINING_TARGETS(bat(), b->bslot, targets({4})));
  EXPECT_TRUE(CHECK_HAS_REMAINING_TARGETS(bat(), b->bslot, targets({4, 5})));
  EXPECT_FALSE(CHECK_HAS_REMAINING_TARGETS(bat(), b->bslot, targets({})));
  bat().atk.id = kStubborn;
  AttackDefinition raise = sure_hit("Raise");
  raise.targ_class = 14;
  write_attacks({attack_record(sure_hit("Hit")), attack_record(sure_hit("Counter")), attack_record(raise)});
  // An attack that may hit the dead skips the check on its targets, so even an empty list passes.
  // The answer depends on the record of bat.atk.id, which is why attack 2 is selected and
  // rewritten first.
  EXPECT_TRUE(CHECK_HAS_REMAINING_TARGETS(bat(), b->bslot, targets({})));
}

}  // namespace
