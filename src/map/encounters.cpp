/*
 * Keeps hero zone lists and decides when a leader's step starts a random battle.
 * RANDOM_ENCOUNTER_STEP lowers a shared countdown by the frequency of the formation set in force;
 * at 0 or below it restarts the countdown and lets RANDOM_FORMATION choose. The result goes to the
 * instead-of-battle script if there is one, otherwise straight into a battle.
 */
#include "map/encounters.h"

#include "battle/bmod.h"
#include "gamedata/formation.h"
#include "gamedata/gen.h"
#include "gamedata/scripttables.h"
#include "map/mapentry.h"
#include "script/triggers.h"
#include "sprites/tilemapdraw.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/tags.h"
#include "state/vehiclestate.h"
#include "util/strings.h"
#include "util/util.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int32_t kSuspendRandomEnemiesBit = 6;  // gen(44)
constexpr int32_t kMaxZoneId = 65534;
constexpr int32_t kFormationSlots = 20;

}  // namespace

void UPDATE_HERO_ZONES(int32_t rank) {
  if (rank < 0 || rank >= kCaterpillarRanks) return;
  std::vector<int32_t> zones;
  GETZONESATTILE(state_game.zonemap, zones, HEROTX(rank), HEROTY(rank), kMaxZoneId);
  std::sort(zones.begin(), zones.end());
  state_game.herow[rank].zones = std::move(zones);
}

int32_t RANDOM_FORMATION(int32_t set) {
  FormationSet formset;
  LOADFORMATIONSET(formset, set);
  // Without a used slot the skipping loop below would never end.
  if (std::none_of(formset.formations.begin(), formset.formations.end(), [](int32_t f) { return f >= 0; }))
    return -1;
  const int32_t advances = RANDINT(RANGE(19, 27)) + 1;
  for (int32_t i = 0; i < advances; ++i) {
    do {
      // Empty slots don't count as advances: with just slots 0 and 3 used and the cursor at 0, one
      // advance passes 1 and 2 and stops at 3.
      LOOPVAR(map_run.randomformationcursor, 0, kFormationSlots - 1, 1);
    } while (formset.formations[map_run.randomformationcursor] < 0);
  }
  return formset.formations[map_run.randomformationcursor];
}

void RANDOM_ENCOUNTER_STEP() {
  if (GAMESTATE.fade_in_queued || GAMESTATE.debug_disable_battles) return;
  if (READBIT(&gamedata_game.gen[genSuspendBits], 1, 0, kSuspendRandomEnemiesBit)) return;

  int32_t set = READBLOCK(state_game.foemap, HEROTX(0), HEROTY(0), 0);
  if (state_play.vstate.active) {
    // A ride value of 1 or more replaces the tile's set, -1 means no battles, and 0 keeps the
    // tile's set.
    const int32_t ride = state_play.vstate.definition.random_battles;
    if (ride >= 1) set = ride;
    else if (ride == -1) set = 0;
  }
  if (set < 1) return;

  FormationSet formset;
  LOADFORMATIONSET(formset, set);
  // While the set's tag fails the countdown stands still; it isn't restarted.
  if (!ISTAG(formset.tag, -1)) return;
  // From 60 with a frequency of 6, the tenth such step reaches 0 and sets off the encounter.
  GAMESTATE.random_battle_countdown -= formset.frequency;
  if (GAMESTATE.random_battle_countdown > 0) return;

  GAMESTATE.random_battle_countdown = RANGE(100, 60);
  const int32_t formation = RANDOM_FORMATION(set);
  const int32_t script = TRIGGER_OR_DEFAULT(gmap_word(13), gamedata_game.gen[218]);
  if (script != 0) {
    const std::string where = "triggered at " + to_string(XYPair{HEROTX(0), HEROTY(0)});
    // The script runs even when no formation was found, and then gets -1 as its first argument.
    TRIGGER_SCRIPT(script, 2, true, "instead-of-battle", where, script_play.script_queue, 0);
    TRIGGER_SCRIPT_ARG(0, formation, "formation");
    TRIGGER_SCRIPT_ARG(1, set, "formation set");
    return;
  }
  if (formation < 0) return;
  state_game.death_pending = false;
  GAMESTATE.won_last_battle = BATTLE(formation) ? -1 : 0;
  PREPARE_MAP(true, false);
  GAMESTATE.fade_in_queued = -1;
  GAMESTATE.fade_in_delay = 1;
  GAMESTATE.fade_in_script_arg = 0;
}
