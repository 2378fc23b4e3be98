/*
 * Checks how steps on a map lead to random battles and how a formation is picked.
 * RANDOM_ENCOUNTER_STEP lowers a countdown in GAMESTATE by the frequency of the formation set in
 * force, taken from the foe map under the leader or from the vehicle. When it runs out a formation
 * is picked and, as these maps name an instead-of-battle script, that script is queued with the
 * formation and set as arguments. The last test stands apart and refreshes the list of zones a
 * hero is in.
 */
#include "map/encounters.h"

#include "../gamedata/gamedatatest.h"
#include "gamedata/formation.h"
#include "gamedata/gen.h"
#include "script/triggers.h"
#include "state/currentmap.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/vehiclestate.h"
#include "support/mapbuilder.h"
#include "support/recordlumps.h"
#include "util/util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A slot holding -1 is empty, and slots not listed stay that way. Slot numbers index the array
// directly, so they must lie within it.
FormationSet formation_set(int32_t frequency, std::vector<std::pair<int32_t, int32_t>> slots, int32_t tag = 0) {
  FormationSet set;
  set.frequency = frequency;
  set.tag = tag;
  set.formations.fill(-1);
  for (auto [slot, formation] : slots) set.formations[slot] = formation;
  return set;
}

class EncounterTest : public GameDataTest {
 protected:
  // Set 1 (and 2) in the game; a 3x1 map whose tile (1, 0) is set 1 and (2, 0)
  // set 2, instead-of-battle script 7; the leader on (1, 0).
  void start(const std::vector<FormationSet>& sets) {
    write_game(GameBuilder().add_lump(archinym + ".efs", formation_set_lump(sets)));
    MapBuilder({"...."}).foes({{0, 1, 2, 0}}).gmap(13, 7).install();
    SET_HEROPOS(0, {20, 0});
    script_play.script_queue.clear();
    map_run.randomformationcursor = 0;
  }
  // Puts the queue in one string, so that script, trigger and arguments are compared at once; an
  // empty string means nothing was queued.
  static std::string queued() {
    std::string out;
    for (const auto& f : script_play.script_queue) {
      out += std::to_string(f->script_id) + " " + f->trigger_type + " '" + f->trigger_loc + "' args";
      for (int32_t i = 0; i < f->argc; i++) out += " " + std::to_string(f->args[i]);
    }
    return out;
  }
};

TEST_F(EncounterTest, TheCountdownFallsByTheFrequencyUntilAnEncounter) {
  // The countdown goes 60, 35, 10, and the third step takes it below 0. Slot 3 is the sole one in
  // use, so formation 12 is certain.
  start({formation_set(25, {{3, 12}})});
  GAMESTATE.random_battle_countdown = 60;
  std::vector<int32_t> seen;
  for (int32_t step = 0; step < 2; ++step) {
    RANDOM_ENCOUNTER_STEP();
    seen.push_back(GAMESTATE.random_battle_countdown);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{35, 10}));
  EXPECT_EQ(queued(), "");
  RANDOM_ENCOUNTER_STEP();
  EXPECT_EQ(queued(), "7 instead-of-battle 'triggered at 1,0' args 12 1");
  EXPECT_GE(GAMESTATE.random_battle_countdown, 40);
  EXPECT_LE(GAMESTATE.random_battle_countdown, 159);
}

TEST_F(EncounterTest, NoEncounterWhereNothingLowersTheCountdown) {
  const struct {
    const char* what;
    FormationSet set;
    int32_t leader_x;
    int32_t vehicle_setting;  // 99: not riding
    int32_t suspend_bits;
  } cases[] = {
      {"no set under the leader", formation_set(25, {{0, 1}}), 0, 99, 0},
      {"frequency 0", formation_set(0, {{0, 1}}), 1, 99, 0},
      {"the set's tag off", formation_set(25, {{0, 1}}, 9), 1, 99, 0},
      {"random enemies suspended", formation_set(25, {{0, 1}}), 1, 99, 1 << 6},
      {"a vehicle without encounters", formation_set(25, {{0, 1}}), 1, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start({c.set});
    SET_HEROPOS(0, {c.leader_x * 20, 0});
    gamedata_game.gen[genSuspendBits] = c.suspend_bits;
    state_play.vstate = VehicleState{};
    if (c.vehicle_setting != 99) {
      state_play.vstate.active = -1;
      state_play.vstate.definition.random_battles = c.vehicle_setting;
    }
    // Lowered by 25, a countdown of 10 would run out and be redrawn, so finding 10 again shows
    // that the step left it alone.
    GAMESTATE.random_battle_countdown = 10;
    RANDOM_ENCOUNTER_STEP();
    EXPECT_EQ(GAMESTATE.random_battle_countdown, 10);
    gamedata_game.gen[genSuspendBits] = 0;
    state_play.vstate = VehicleState{};
  }
}

TEST_F(EncounterTest, AVehicleSetReplacesTheFoeMap) {
  start({formation_set(0, {{0, 1}}), formation_set(4, {{0, 1}})});
  state_play.vstate.active = -1;
  // A positive setting names the set to use, here set 2 with frequency 4: 10 - 4 = 6.
  state_play.vstate.definition.random_battles = 2;
  GAMESTATE.random_battle_countdown = 10;
  RANDOM_ENCOUNTER_STEP();  // set 1 under the leader has frequency 0
  EXPECT_EQ(GAMESTATE.random_battle_countdown, 6);
  state_play.vstate = VehicleState{};
}

TEST_F(EncounterTest, AnEmptySetStillTriggersTheInsteadScript) {
  start({formation_set(25, {})});
  // The empty set still has its frequency, so 1 - 25 runs out and the script is handed -1 as the
  // formation.
  GAMESTATE.random_battle_countdown = 1;
  RANDOM_ENCOUNTER_STEP();
  EXPECT_EQ(queued(), "7 instead-of-battle 'triggered at 1,0' args -1 1");
  EXPECT_EQ(RANDOM_FORMATION(1), -1);
}

TEST_F(EncounterTest, FormationsFollowTheSharedCursor) {
  // Only slot 7 used: always that formation.
  start({formation_set(5, {{7, 44}})});
  for (double seed : {1.0, 2.0, 3.0, 77.0}) {
    RESEED_PRNG(seed);
    EXPECT_EQ(RANDOM_FORMATION(1), 44);
    EXPECT_EQ(map_run.randomformationcursor, 7);
  }
  // Slots 0 and 1: the same random count gives the other formation when the
  // cursor started on the other slot.
  start({formation_set(5, {{0, 10}, {1, 11}})});
  for (double seed : {1.0, 2.0, 3.0}) {
    SCOPED_TRACE(seed);
    RESEED_PRNG(seed);
    map_run.randomformationcursor = 0;
    const int32_t from0 = RANDOM_FORMATION(1);
    // Reseeding repeats the random draw, so the two calls differ in their starting slot alone.
    // With two used slots, equal moves from different slots end on different ones.
    RESEED_PRNG(seed);
    map_run.randomformationcursor = 1;
    const int32_t from1 = RANDOM_FORMATION(1);
    EXPECT_NE(from0, from1);
    EXPECT_TRUE((from0 == 10 || from0 == 11) && (from1 == 10 || from1 == 11));
  }
}

TEST_F(EncounterTest, HeroZonesAreTheTilesZonesAscending) {
  // Zone 9 covers columns 0 and 1 of both rows, zone 3 columns 1 and 2 of the top row: tile (1, 0)
  // is in both and (3, 1) in neither. The stale 99 must go, as the list is rebuilt rather than
  // added to.
  MapBuilder({"....", "...."}).zone(9, 0, 0, 2, 2).zone(3, 1, 0, 2, 1).install();
  SET_HEROPOS(0, {20, 0});
  state_game.herow[0].zones = {99};
  UPDATE_HERO_ZONES(0);
  EXPECT_EQ(state_game.herow[0].zones, (std::vector<int32_t>{3, 9}));
  SET_HEROPOS(0, {60, 20});
  UPDATE_HERO_ZONES(0);
  EXPECT_TRUE(state_game.herow[0].zones.empty());
}

}  // namespace
