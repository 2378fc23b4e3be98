/*
 * Runs whole battles through battle_enter, the run helper and battle_exit, and checks slot start
 * values, turn order, the ways a battle ends, tick length and what outlives a battle. Tests write
 * party, enemies, formations and settings first and then enter, because the battle takes its start
 * values from them. Timers, tags, preference bits and the attack queue are global, so tests set
 * them up before entering and compare them after leaving. BATTLE runs the whole sequence in one
 * call and returns the battle's result.
 */
#include "battle/bmod.h"

#include "battle/attackqueue.h"
#include "battletest.h"
#include "gfx/pacing.h"
#include "state/gameglobals.h"
#include "state/playtimer.h"
#include "state/tags.h"
#include "util/lists.h"
#include "util/util.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using battletest::Hit;
using battletest::hits;

class BattleLoopTest : public battletest::BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    write_enemies({battletest::enemy("Slime", 30, 50, 0, 0), battletest::enemy("Ghost", 0, 10)});
    write_attacks({battletest::attack_buffer("Hit")});
    HeroDefinition hero(0);
    hero.name = "Def";
    write_file_bytes(workingdir + "/heroes.reld", heroes_reld_lump({{0, hero}}));
    put_hero(0, "Ann", 40, 100);
    // Enemy ids by formation slot, with -1 for an empty slot. Formation slot i is combatant slot 4
    // + i, so the Slime stands in 4, nobody in 5 and the Ghost in 6.
    BattleFormation f = formation_of({0, -1, 1});
    f.victory_tag = 5;
    write_formations({f, formation_of({0})});
    b = std::make_unique<Battle>();
  }
  std::unique_ptr<Battle> b;
};

TEST_F(BattleLoopTest, StartValuesFromThePartyAndTheGenerator) {
  put_hero(2, "Cid", 0, 10);
  // The expected values come from the same seed, drawn in the order battle_enter must use: two
  // RANDINT(2000) per slot, then one RANDINT(500) per slot. Slot 3, for instance, gets repeats[6],
  // repeats[7] and meters[3]. An extra draw or another order shifts the values that follow.
  RESEED_PRNG(1234);
  std::vector<int32_t> repeats, meters;
  for (int32_t i = 0; i < 24; ++i) repeats.push_back(RANDINT(2000));
  for (int32_t i = 0; i < 12; ++i) meters.push_back(RANDINT(500));
  RESEED_PRNG(1234);
  battle_enter(*b, 0);
  const BattleSprites& bslot = b->bslot;
  for (int32_t slot = 0; slot < kCombatants; ++slot) {
    SCOPED_TRACE(slot);
    const BattleSprite& s = bslot[slot];
    for (int32_t reg = STAT_POISON; reg <= STAT_MUTE; ++reg) {
      EXPECT_EQ(s.stat.cur[reg], 1000);
      EXPECT_EQ(s.stat.max[reg], 1000);
    }
    EXPECT_EQ(s.poison_repeat, repeats[2 * slot]);
    EXPECT_EQ(s.regen_repeat, repeats[2 * slot + 1]);
    EXPECT_EQ(s.ready_meter, meters[slot]);
    EXPECT_EQ(s.consume_item, -1);
    EXPECT_EQ(s.revenge, -1);
    EXPECT_EQ(s.last_attacker, -1);
  }
  EXPECT_EQ(bslot[0].name, "Ann");
  EXPECT_EQ(bslot[0].vis, -1);
  EXPECT_EQ(bslot[0].stat.cur[8], 100);
  EXPECT_EQ(bslot[0].death_sfx, -1);
  EXPECT_EQ(bslot[0].dissolve, 0);
  EXPECT_DOUBLE_EQ(bslot[0].health_meter, 87.0);
  EXPECT_EQ(bslot[1].vis, 0);  // no hero there
  EXPECT_EQ(bslot[1].name, "");
  EXPECT_EQ(bslot[2].dissolve, 1);  // entered dead
  EXPECT_DOUBLE_EQ(bslot[2].health_meter, 0.0);
  EXPECT_EQ(bslot[4].name, "Slime");
  EXPECT_EQ(bslot[4].stat.cur[0], 30);
  EXPECT_EQ(bslot[6].name, "Ghost");  // loaded at the start though it has no HP, then dead
  EXPECT_EQ(bslot[6].vis, 0);
  EXPECT_GE(bslot[6].dissolve, 1);
  EXPECT_EQ(b->formdata.slots[2].id, -1);
  EXPECT_EQ(bslot[5].vis, 0);
  EXPECT_EQ(b->bat.atk.id, -1);
  EXPECT_EQ(b->bat.hero_turn, -1);
  EXPECT_EQ(b->bat.cancel_caption, "(CANCEL)");
  EXPECT_EQ(state_game.last_formation, 0);
  // The global points into the Battle object, so battle_exit has to clear it before that object is
  // destroyed.
  EXPECT_EQ(battle_run.current_battle, &b->bat);
  battle_exit(*b, 0);
  EXPECT_EQ(battle_run.current_battle, nullptr);
}

TEST_F(BattleLoopTest, ReadyMetersStartAtZeroWithBit22) {
  // Without random start meters the tick of each turn can be predicted; the active-time test below
  // sets this bit for that reason.
  SETPREFBIT(22, true);
  battle_enter(*b, 0);
  for (int32_t slot = 0; slot < kCombatants; ++slot) EXPECT_EQ(b->bslot[slot].ready_meter, 0) << slot;
  battle_exit(*b, 0);
}

TEST_F(BattleLoopTest, BattleModeSettingAndItsWarning) {
  const std::string warning = "WARNING: invalid gen(genBattleMode) 2 resorting to turnACTIVE";
  struct Case {
    int32_t setting, mode, warnings;
  };
  // Each setting gets its own Battle and log, so warnings don't add up across cases. Setting 2
  // falls back to active time.
  for (Case c : {Case{0, turnACTIVE, 0}, Case{1, turnTURN, 0}, Case{2, turnACTIVE, 1}}) {
    SCOPED_TRACE(c.setting);
    gamedata_game.gen[genBattleMode] = c.setting;
    LogWatch log;
    Battle battle;
    battle_enter(battle, 0);
    int32_t result = 0;
    run(battle, 5, result);
    EXPECT_EQ(battle.bat.turn.mode, c.mode);
    battle_exit(battle, 0);
    size_t count = 0;
    // Counts every occurrence, going on one character after the last match. A warning repeated on
    // each of the five ticks would give 5 instead of 1.
    for (size_t at = log.text().find(warning); at != std::string::npos; at = log.text().find(warning, at + 1)) ++count;
    EXPECT_EQ(count, size_t(c.warnings));
  }
}

TEST_F(BattleLoopTest, StatusMarksGetDefaultsOnTheFirstBattleAndKeepThem) {
  gamedata_game.gen[genPoisonChar] = 0;
  gamedata_game.gen[genStunChar] = 5;
  gamedata_game.gen[genMuteChar] = -3;
  gamedata_game.gen[genRegenChar] = 0;
  // Zero and negative characters are replaced, the positive 5 is kept. The second round starts
  // from the stored defaults and must leave them unchanged.
  for (int32_t round = 0; round < 2; ++round) {
    Battle battle;
    battle_enter(battle, 0);
    battle_exit(battle, 0);
    EXPECT_EQ(gamedata_game.gen[genPoisonChar], 161);
    EXPECT_EQ(gamedata_game.gen[genStunChar], 5);
    EXPECT_EQ(gamedata_game.gen[genMuteChar], 163);
    EXPECT_EQ(gamedata_game.gen[genRegenChar], 32);
  }
}

TEST_F(BattleLoopTest, ActiveTimeTurnsFollowSpeed) {
  SETPREFBIT(22, true);
  use_every_tick(23);
  battle_enter(*b, 1);
  int32_t result = 0;
  // The battle must still be going after 23 ticks. In the hits below the first number is the
  // attacker's slot, the third the target's and the last the tick.
  ASSERT_FALSE(run(*b, 23, result));
  // Ann (SPEED 100) is ready on tick 9, her attack starts on tick 10 and
  // resolves on tick 11; the Slime (SPEED 50) is ready on tick 19 with Ann
  // ready again, and its attack was queued first.
  EXPECT_EQ(hits, (std::vector<Hit>{{0, 0, 4, 11}, {4, 0, 0, 21}, {0, 0, 4, 22}}));
  battle_exit(*b, 0);
}

TEST_F(BattleLoopTest, TurnBasedTurnsFollowInitiative) {
  gamedata_game.gen[genBattleMode] = 1;
  SETPREFBIT(51, true);
  // Speeds 10, 20 and 15 make the acting order (slots 1, 4, 0) differ from the choosing order (0,
  // 1, 4), so a mix-up of the two would show.
  put_hero(0, "Ann", 40, 10);
  put_hero(1, "Bo", 40, 20);
  write_enemies({battletest::enemy("Slime", 30, 15, 0, 0)});
  use_every_tick(8);
  battle_enter(*b, 1);
  int32_t result = 0;
  ASSERT_FALSE(run(*b, 8, result));
  // Choosing: Ann on tick 1, Bo on tick 2, the Slime on tick 3; then Bo
  // (rank 0), the Slime (rank 1) and Ann (rank 2) act one a tick.
  EXPECT_EQ(hits, (std::vector<Hit>{{1, 0, 4, 5}, {4, 0, 0, 6}, {0, 0, 4, 7}}));
  EXPECT_EQ(b->bat.turn.choosing, -1);  // the second turn began
  battle_exit(*b, 0);
}

TEST_F(BattleLoopTest, ExitsTheirResultsTagAndDeathFlag) {
  struct Case {
    const char* name;
    // Applied after battle_enter and before the first tick, so entering the battle can't overwrite
    // it.
    void (*set_up)(Battle& b);
    int32_t death_action;
    int32_t result;
    bool death;
    int32_t last_tick;  // bat.tick when the battle ended
  };
  const Case cases[] = {
      {"ran away", [](Battle& b) { b.bat.flee = 11; }, 0, 0, false, 0},
      // The victory display has nothing to show: states 1 to 4 pass a tick each.
      {"won", [](Battle& b) { b.bat.death_mode = 1; }, 0, -1, false, 5},
      {"lost", [](Battle& b) { b.bat.death_mode = 2; }, 0, 0, true, 0},
      {"lost, not game over", [](Battle& b) { b.bat.death_mode = 2; }, 1, 0, false, 0},
      {"timer", [](Battle&) { state_play.timers[0].speed = -3; state_play.timers[0].flags = kTimerEndsBattle; }, 0, 0, false, 0},
  };
  // Differs from the 55 ms used in battle, so the last checks of each case show that leaving
  // restores the game's own tick length.
  gamedata_game.gen[genTickMilliseconds] = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_timers();
    state_game.death_pending = false;
    // The tag starts as the opposite of what the result should leave: on before a result of 0, off
    // before a win. A battle_exit that didn't touch it would fail.
    SETTAG(5, c.result == 0 ? -1 : 0);
    BattleFormation f = formation_of({0});
    f.victory_tag = 5;
    f.death_action = c.death_action;
    write_formations({f});
    Battle battle;
    battle_enter(battle, 0);
    EXPECT_EQ(animation_ms, 55);
    c.set_up(battle);
    // No case expects 99, so run has to write the result itself.
    int32_t result = 99;
    ASSERT_TRUE(run(battle, 10, result));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(battle.bat.tick, c.last_tick);
    EXPECT_EQ(state_game.death_pending, c.death);
    EXPECT_EQ(battle_exit(battle, result), c.result);
    EXPECT_EQ(ISTAG(5, 0), c.result != 0 ? -1 : 0);
    EXPECT_EQ(animation_ms, 40);
    EXPECT_EQ(GAMESTATE.vgamepad.in_battle, 0);
  }
  // Tag 0 is left alone.
  SETTAG(5, -1);
  write_formations({formation_of({0})});
  reset_timers();
  // BATTLE returns only when the battle is over, so a timer that ends it at once keeps the test
  // from waiting.
  state_play.timers[0].speed = -3;
  state_play.timers[0].flags = kTimerEndsBattle;
  EXPECT_EQ(BATTLE(0), 0);
  EXPECT_EQ(ISTAG(5, 0), -1);

  // A victory tag beyond the tags and the one-time bits is damaged data:
  // logged, no bug shown, no bit set.
  BattleFormation far = formation_of({0});
  far.victory_tag = 30000;
  write_formations({far});
  reset_timers();
  state_play.timers[0].speed = -3;
  state_play.timers[0].flags = kTimerEndsBattle;
  // Whole copies, so a write to any tag or one-time bit is noticed, not just one to the tag in
  // question.
  const auto tags_before = state_play.tags;
  const auto onetime_before = state_play.onetime;
  LogWatch log;
  EXPECT_EQ(BATTLE(0), 0);
  EXPECT_EQ(error_screens, std::vector<std::string>{});
  EXPECT_TRUE(log.has("Formation 0 has victory tag 30000, which is out of range")) << log.text();
  EXPECT_EQ(state_play.tags, tags_before);
  EXPECT_EQ(state_play.onetime, onetime_before);
}

TEST_F(BattleLoopTest, TicksLastFiftyFiveMillisecondsWhateverTheGameSays) {
  // Both settings say 100 ms, so an average near 55 ms can come from neither.
  state_game.tick_length_ms = 100;
  gamedata_game.gen[genTickMilliseconds] = 100;
  battle_enter(*b, 0);
  const double start = uitest::now_s;
  int32_t result = 0;
  run(*b, 20, result);
  EXPECT_NEAR((uitest::now_s - start) / 20, 0.055, 0.003);
  battle_exit(*b, 0);
}

TEST_F(BattleLoopTest, BstackIsLeftAsItWasFound) {
  PUSHDW(7);
  const int32_t depth = STACKPOS();
  battle_enter(*b, 0);
  // Three values left behind on purpose: battle_exit drops them without an error and keeps the 7
  // pushed before the battle.
  for (int32_t v : {1, 2, 3}) PUSHDW(v);
  battle_exit(*b, 0);
  EXPECT_EQ(STACKPOS(), depth);
  EXPECT_TRUE(error_screens.empty());

  Battle second;
  battle_enter(second, 0);
  // Takes a value that was there before the battle. battle_exit can't restore it, so it reports
  // the depth found and the depth expected.
  POPDW();
  battle_exit(second, 0);
  ASSERT_EQ(error_screens.size(), 1u);
  EXPECT_NE(error_screens[0].find("bstack underflow " + std::to_string(depth - 1) + " " + std::to_string(depth)),
            std::string::npos)
      << error_screens[0];
}

TEST_F(BattleLoopTest, QueueNeverShrinksAcrossBattles) {
  TargetList t;
  t.fill(-1);
  battle_enter(*b, 0);
  // More attacks than the queue had room for, so it grows to 48 entries. The next battle keeps
  // that size but must find each entry unused.
  for (int32_t i = 0; i < 40; ++i) QUEUE_ATTACK(0, 4, 100, 0, t, -1, false);
  battle_exit(*b, 0);
  EXPECT_EQ(battle_run.atkq.size(), 48u);
  Battle second;
  battle_enter(second, 0);
  ASSERT_EQ(battle_run.atkq.size(), 48u);
  for (const QueuedAttack& e : battle_run.atkq) EXPECT_EQ(e.used, 0);
  battle_exit(second, 0);
}

}  // namespace
