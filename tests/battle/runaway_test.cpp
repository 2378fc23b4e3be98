/*
 * Checks fleeing and stealing in battle by setting a few sprites by hand and stepping the code one
 * tick at a time. Holding the flee control raises bat.run.count through BATTLE_CRAPPY_RUN_HANDLER;
 * once an escape roll succeeds bat.flee becomes 1, and BATTLE_RUN_AWAY carries the flight to its
 * end. Chance is pinned by searching for a seed whose draws fit the case, then reseeding with it
 * just before the code under test runs. The theft tests build on the same battle, add three items
 * and three sounds, and read the outcome from the inventory, the caption and the recorded sounds.
 */
#include "battle/runaway.h"

#include "battletest.h"
#include "gamedata/binsize.h"
#include "gamedata/binstring.h"
#include "gamedata/gen.h"
#include "gamedata/item.h"
#include "input/input.h"
#include "state/gamestate.h"
#include "state/inventory.h"
#include "support/fakesound.h"
#include "support/recordlumps.h"
#include "util/util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {


// First draw of RANDINT(n) after seeding with seed.
std::vector<int32_t> draws(double seed, int32_t n, int32_t count) {
  // Reseeding makes the result depend on the arguments alone, but leaves the generator advanced by
  // count draws. A caller that wants the same draws again has to reseed, as the tests do with the
  // seed they found.
  RESEED_PRNG(seed);
  std::vector<int32_t> out;
  for (int32_t i = 0; i < count; ++i) out.push_back(RANDINT(n));
  return out;
}

// The first seed from 1 whose first draws of RANDINT(n) satisfy want.
template <typename Want>
double seed_where(int32_t n, int32_t count, Want want) {
  // The seeds are whole numbers, which a double holds exactly in this range, so a seed that is
  // found can be passed on unchanged.
  for (double seed = 1; seed < 1000000; ++seed)
    if (want(draws(seed, n, count))) return seed;
  // ADD_FAILURE marks the test as failed without stopping it, so a value still has to be returned.
  ADD_FAILURE() << "no seed found";
  return 0;
}

// A battle of four living, shown heroes and four shown enemies. The heroes' speeds, in stat slot
// 8, differ by slot (30 to 33), so that a drain taken from the wrong hero's speed shows up. The
// enemies add 4 * 25 = 100 to the 400 of the escape roll, hence the draws out of 500 in the tests.
class RunAwayTest : public battletest::BattleTest {
 protected:
  fakesound::FakeSoundRig sound_rig_;  // the menu sounds of theft
  void SetUp() override {
    BattleTest::SetUp();
    // The recorded calls are shared by the tests, so sounds left by an earlier one would otherwise
    // show up in played_values.
    fakesound::calls.clear();
    for (int32_t slot = 0; slot < 4; ++slot) {
      GAMESTATE.party[slot].id = 0;
      BattleSprite& s = bslot[slot];
      s.vis = -1;
      s.stat.cur[0] = s.stat.max[0] = 20;
      s.stat.cur[8] = 30 + slot;
      s.ready_meter = 500;
    }
    for (int32_t slot = 4; slot < 8; ++slot) {  // four enemies of speed 25
      BattleSprite& s = bslot[slot];
      s.vis = -1;
      s.stat.cur[0] = 10;
      s.stat.cur[8] = 25;
    }
    bat.cannot_run_caption = "CANNOT RUN!";
  }
  // One tick of holding the flee control (the right mouse button's count).
  void hold_tick() {
    // The count is written anew for each tick, so a tick held or released doesn't depend on real
    // mouse input.
    bat.run.mouse_count = 11;
    BATTLE_CRAPPY_RUN_HANDLER(bat, bslot);
  }
  void release_tick() {
    bat.run.mouse_count = 0;
    BATTLE_CRAPPY_RUN_HANDLER(bat, bslot);
  }
  // Ticks of holding until the flight starts, at most limit.
  int32_t ticks_to_flee(int32_t limit) {
    for (int32_t t = 1; t <= limit; ++t) {
      hold_tick();
      if (bat.flee == 1) return t;
    }
    // Ticks are counted from 1, so 0 can only mean that no flight began within the limit.
    return 0;
  }

  BattleState bat;
  BattleSprites bslot;
};

TEST_F(RunAwayTest, TheEscapeRollIsTheCountOutOfFourHundredPlusEnemySpeed) {
  // Four enemies of speed 25: the fifth tick succeeds with 5/500, the sixth with 6/500.
  const double fifth = seed_where(500, 1, [](const std::vector<int32_t>& d) { return d[0] == 4; });
  // The draw of 4 is the highest that still wins at the fifth tick, as 4 < 5. Exactly five ticks
  // also shows that the first four take no draw: otherwise the 4 would have been used up earlier.
  RESEED_PRNG(fifth);
  EXPECT_EQ(ticks_to_flee(5), 5);
  // The start of the flight leaves the count at 2 rather than at the 5 it had reached, and empties
  // the heroes' ready meters.
  EXPECT_EQ(bat.run.count, 2);
  for (int32_t slot = 0; slot < 4; ++slot) {
    EXPECT_EQ(bslot[slot].ready_meter, 0);
    EXPECT_EQ(bslot[slot].ready, 0);
  }

  // Both fields go back by hand so that the second search again starts from a count of zero.
  bat.flee = 0;
  bat.run.count = 0;
  // The draw of 5 just misses at the fifth tick, since 5 < 5 is false; the next draw, below 6,
  // wins at the sixth.
  const double sixth = seed_where(500, 2, [](const std::vector<int32_t>& d) { return d[0] == 5 && d[1] < 6; });
  RESEED_PRNG(sixth);
  EXPECT_EQ(ticks_to_flee(6), 6);
}

TEST_F(RunAwayTest, HoldingTurnsTheHeroesAndDrainsTheirMetersUntilReleased) {
  // No flight in the first eight rolls.
  RESEED_PRNG(seed_where(500, 8, [](const std::vector<int32_t>& d) {
    // Rolls start at the fifth tick, so eight of them would reach a count of 12. Refusing draws
    // below 20 rules out a success at each of those counts.
    for (int32_t v : d)
      if (v < 20) return false;
    return true;
  }));
  bslot[2].stat.cur[0] = 0;  // a dead hero doesn't turn round
  // Four ticks only build up the count; turning, walking and draining start with the fifth.
  for (int32_t t = 1; t <= 4; ++t) hold_tick();
  EXPECT_EQ(bat.run.count, 4);
  EXPECT_EQ(bslot[0].mirror, 0);  // nothing shows yet
  EXPECT_EQ(bslot[0].ready_meter, 500);
  for (int32_t t = 5; t <= 7; ++t) hold_tick();
  EXPECT_EQ(bat.run.count, 7);
  for (int32_t slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(bslot[slot].mirror, slot == 2 ? 0 : 1);
    EXPECT_EQ(bslot[slot].walk, 1);
    // Ticks 5, 6 and 7 each take twice the hero's own speed: slot 1 loses 3 * 2 * 31 = 186 and
    // keeps 314. The dead hero in slot 2 is drained and set walking like the others; only his
    // mirror stays 0.
    EXPECT_EQ(bslot[slot].ready_meter, 500 - 3 * 2 * (30 + slot));
  }
  release_tick();
  EXPECT_EQ(bat.run.count, 0);
  EXPECT_EQ(bat.flee, 0);
  for (int32_t slot = 0; slot < 4; ++slot) {
    EXPECT_EQ(bslot[slot].mirror, 0);
    EXPECT_EQ(bslot[slot].walk, 0);
    // The tick of the release drains once more before the count is cleared, which makes four
    // drains: slot 1 ends at 500 - 4 * 62 = 252.
    EXPECT_EQ(bslot[slot].ready_meter, 500 - 4 * 2 * (30 + slot));  // the meters keep what they lost
  }
  // A short tap does nothing.
  hold_tick();
  hold_tick();
  release_tick();
  EXPECT_EQ(bat.run.count, 0);
}

TEST_F(RunAwayTest, ALivingShownNoRunEnemyForbidsRunning) {
  // Each case puts the no-run mark on slot 9 and varies only its HP and visibility. The mark
  // counts only while the enemy is both alive and shown.
  struct Case {
    const char* name;
    int32_t hp, vis;
    bool blocks;
  };
  for (Case c : {Case{"alive and shown", 10, -1, true}, Case{"invisible", 10, 0, false}, Case{"dead", 0, -1, false}}) {
    SCOPED_TRACE(c.name);
    // A new state drops the count and alert of the case before, but also the caption that SetUp
    // gave, which is why it is set again. The mirrors belong to the sprites and need their own
    // reset.
    bat = BattleState{};
    bat.cannot_run_caption = "CANNOT RUN!";
    for (int32_t slot = 0; slot < 4; ++slot) bslot[slot].mirror = 0;
    bslot[9].no_run = -1;
    bslot[9].stat.cur[0] = c.hp;
    bslot[9].vis = c.vis;
    EXPECT_EQ(CHECKNORUNBIT(bslot), c.blocks);
    RESEED_PRNG(3);
    int32_t max_count = 0;
    for (int32_t t = 1; t <= 4; ++t) hold_tick();
    if (c.blocks) {
      // When running is forbidden the fourth tick raises the alert and puts the count back to 0,
      // so the fifth tick, where the heroes would turn, isn't reached.
      EXPECT_EQ(bat.run.count, 0);
      EXPECT_EQ(bat.alert, "CANNOT RUN!");
      EXPECT_EQ(bat.alert_ticks, kCannotRunTicks);
      for (int32_t t = 0; t < 12; ++t) {
        hold_tick();
        // The count is sampled after each tick because its last value alone would hide a peak in
        // between.
        max_count = std::max(max_count, bat.run.count);
      }
      EXPECT_LE(max_count, 4);
      EXPECT_EQ(bslot[0].mirror, 0);  // the heroes never turn round
    } else {
      EXPECT_EQ(bat.run.count, 4);
      EXPECT_EQ(bat.alert_ticks, 0);
      // The fifth tick turns the heroes round, which shows that the enemy's mark had no effect
      // here.
      hold_tick();
      EXPECT_EQ(bslot[0].mirror, 1);
    }
  }
}

TEST_F(RunAwayTest, NoFleeControlInTurnBasedBattlesOrWithBit17ButAForcedFlightRuns) {
  struct Case {
    const char* name;
    int32_t mode, menu_mode;
    bool bit17;
  };
  for (Case c : {Case{"turn-based", turnTURN, 0, false}, Case{"bit 17", turnACTIVE, 0, true},
                 Case{"spell menu open", turnACTIVE, 1, false}}) {
    SCOPED_TRACE(c.name);
    bat = BattleState{};
    bat.turn.mode = c.mode;
    bat.menu_mode = c.menu_mode;
    SETPREFBIT(17, c.bit17);
    // A hundred ticks are far more than the five needed to begin rolling, so a control that still
    // worked would show in the count.
    for (int32_t t = 0; t < 100; ++t) {
      bat.run.mouse_count = 11;
      EXPECT_FALSE(BATTLE_RUN_AWAY(bat, bslot));
    }
    EXPECT_EQ(bat.run.count, 0);
    EXPECT_EQ(bat.flee, 0);
  }
  SETPREFBIT(17, false);
  // An attack's forced flight: ten ticks of running off to the right.
  bat = BattleState{};
  // Setting flee directly skips the holding and the rolls. Slot 3 without HP and slot 1 hidden are
  // there to be left out of the run.
  bat.flee = 1;
  bslot[3].stat.cur[0] = 0;
  bslot[1].vis = 0;
  // Starting from 1 counts the call that returns true as well: nine calls return false and the
  // tenth ends the loop.
  int32_t ticks = 1;
  while (!BATTLE_RUN_AWAY(bat, bslot)) ++ticks;
  EXPECT_EQ(ticks, 10);
  for (int32_t slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE(slot);
    const bool runs = slot == 0 || slot == 2;
    EXPECT_EQ(bslot[slot].xticks, runs ? 10 : 0);
    EXPECT_EQ(bslot[slot].xstep, runs ? 6 : 0);
  }
  // The debug menu's or an exit attack's 11 ends it at the next check.
  bat.flee = 11;
  // With flee at 11 the very first call reports the end, where a flight that starts at 1 takes
  // ten.
  EXPECT_TRUE(BATTLE_RUN_AWAY(bat, bslot));
}

TEST_F(RunAwayTest, TheFleeKeyCountsNewPresses) {
  play(uitest::taps({{0, SC_ESC}}));
  SETKEYS();
  // The first SETKEYS picks up the tap and the count rises to 1. The second finds no new press, so
  // the count falls back to 0 instead of staying up.
  BATTLE_RUN_AWAY(bat, bslot);
  EXPECT_EQ(bat.run.count, 1);
  SETKEYS();
  BATTLE_RUN_AWAY(bat, bslot);
  EXPECT_EQ(bat.run.count, 0);
}

// Adds three items, with ids 0 to 2 in the order of the list, and a different number for each
// theft sound, so a recorded value tells which outcome played it.
class TheftTest : public RunAwayTest {
 protected:
  void SetUp() override {
    RunAwayTest::SetUp();
    std::vector<std::vector<int32_t>> items;
    for (const char* name : {"Herb", "Gem", "Rope"}) {
      std::vector<int32_t> buf(item_buffer_size(), 0);
      WRITEBADBINSTRING(name, buf, 0, 8, 0);
      items.push_back(std::move(buf));
    }
    write_file_bytes(lumpprefix + ".itm", item_lump(items));
    write_file_bytes(workingdir + "/binsize.bin",
                     binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, 480}));
    // Must follow the writing of binsize.bin, as record sizes cached before it would not match the
    // new file.
    CLEAR_BINSIZE_CACHE();
    gamedata_game.gen[genHighestItem] = 2;
    gamedata_game.gen[genStealSound] = 11;
    gamedata_game.gen[genStealFailSound] = 12;
    gamedata_game.gen[genNothingToStealSound] = 13;
    steal.can_steal_item = true;
  }
  // Returns a reference into slot 4, so what a test changes here is what TRYTHEFT reads. A
  // successful theft writes its availability back to the same place.
  EnemyDefinition& thief_target() { return bslot[4].enemy; }
  AttackDefinition steal;
};

TEST_F(TheftTest, StealWords) {
  struct Case {
    const char* name;
    int32_t availability, item_chance, rare_chance;
    bool stolen;
    int32_t item;  // in the inventory afterwards, -1 none
    const char* caption;
    int32_t sound;
  };
  // Availability -1 beats even chances of 100, and the normal item is tried before the rare one:
  // with both at 100 only the Gem is taken. Chances of 0 and below count as having nothing, while
  // one positive chance that misses is a failed theft.
  const Case cases[] = {
      {"never", -1, 100, 100, false, -1, "Has Nothing", 13},
      {"no chances", 1, 0, -5, false, -1, "Has Nothing", 13},
      {"the normal item", 1, 100, 100, true, 1, "Stole Gem", 11},
      {"the rare item", 1, 0, 100, true, 2, "Stole Rope", 11},
      {"a failed theft", 1, 0, 1, false, -1, "Cannot Steal", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both counts are emptied first, since a Gem or Rope from an earlier case would spoil the
    // exact counts below.
    DELITEM(1, COUNTITEM(1));
    DELITEM(2, COUNTITEM(2));
    fakesound::calls.clear();
    bat.caption.clear();
    EnemyDefinition& e = thief_target();
    e.steal_avail = c.availability;
    e.steal_item = 1;
    e.steal_rate = c.item_chance;
    e.rare_steal_item = 2;
    e.rare_steal_rate = c.rare_chance;
    // A seed whose second roll misses the 1% chance.
    RESEED_PRNG(seed_where(100, 2, [](const std::vector<int32_t>& d) { return d[1] >= 1; }));
    EXPECT_EQ(TRYTHEFT(bat, 0, 4, steal, bslot), c.stolen);
    EXPECT_EQ(bat.caption, c.caption);
    EXPECT_EQ(bat.caption_time, 40);
    EXPECT_EQ(fakesound::FakeSoundRig::played_values(), std::vector<int32_t>{c.sound});
    EXPECT_EQ(COUNTITEM(1), c.item == 1 ? 1 : 0);
    EXPECT_EQ(COUNTITEM(2), c.item == 2 ? 1 : 0);
  }
}

TEST_F(TheftTest, OneTheftOnlyFromAnEnemyThatAllowsOne) {
  EnemyDefinition& e = thief_target();
  // Availability 0 allows a single theft: success turns it into -1, the value for having nothing.
  // The chance is still 100 at the second try, so only the availability can refuse it.
  e.steal_avail = 0;
  e.steal_item = 0;
  e.steal_rate = 100;
  EXPECT_TRUE(TRYTHEFT(bat, 1, 4, steal, bslot));
  EXPECT_EQ(e.steal_avail, -1);
  EXPECT_FALSE(TRYTHEFT(bat, 1, 4, steal, bslot));
  EXPECT_EQ(bat.caption, "Has Nothing");
  EXPECT_EQ(COUNTITEM(0), 1);
}

TEST_F(TheftTest, OnlyAHerosStealingAttackOnAnEnemySteals) {
  thief_target().steal_avail = 1;
  thief_target().steal_rate = 100;
  // The hero's slot gets the same stealable data, so a refusal there comes from who attacks whom
  // and not from a missing chance.
  bslot[1].enemy = thief_target();
  AttackDefinition plain;
  struct Case {
    const char* name;
    int32_t attacker, target;
    const AttackDefinition* attack;
  };
  for (Case c : {Case{"an enemy on a hero", 4, 1, &steal}, Case{"a hero on a hero", 0, 1, &steal},
                 Case{"an enemy on an enemy", 5, 4, &steal}, Case{"no steal flag", 0, 4, &plain}}) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(TRYTHEFT(bat, c.attacker, c.target, *c.attack, bslot));
    // A theft that doesn't apply is silent: it sets no caption, not even "Has Nothing", and plays
    // no sound.
    EXPECT_EQ(bat.caption, "");
    EXPECT_EQ(fakesound::FakeSoundRig::played_values(), std::vector<int32_t>{});
  }
  EXPECT_EQ(COUNTITEM(0), 0);
}

}  // namespace
