/*
 * Counts how long the flee control is held, turns that count into an escape roll and, once
 * bat.flee is 1 or more, plays the run-off until the battle can end. BATTLE_RUN_AWAY is the
 * per-tick entry: it updates the mouse count, runs the flee handler and then advances bat.flee,
 * which an attack may also have set. The theft functions are separate from this and are reached
 * from a hit.
 */
#include "battle/runaway.h"

#include "battle/inflict.h"
#include "battle/targets.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/names.h"
#include "input/input.h"
#include "input/keys.h"
#include "state/autotags.h"
#include "ui/menusounds.h"
#include "state/gamestate.h"
#include "state/inventory.h"
#include "util/util.h"

#include <algorithm>

namespace {

constexpr int32_t kFleeDone = 11;
constexpr int32_t kStealCaptionTicks = 40;

void face_the_enemies(BattleSprites& bslot) {
  for (int32_t slot = 0; slot < kFirstEnemySlot; ++slot) {
    bslot[slot].mirror = 0;
    bslot[slot].walk = 0;
  }
}

}  // namespace

bool BATTLE_RUN_AWAY(BattleState& bat, BattleSprites& bslot) {
  if (GET_GEN_BOOL("/mouse/mouse_battles")) {
    const MouseState& mouse = READMOUSE();
    // Counts consecutive ticks of the right button held nearly still; a longer drag or a release
    // starts again from 0.
    if ((mouse.buttons & 2) && mouse.drag_dist < 10) bat.run.mouse_count += 1;
    else bat.run.mouse_count = 0;
  }
  // The handler runs before flee is tested, so a successful roll starts the run-off in the same
  // tick.
  if (bat.turn.mode == turnACTIVE && bat.menu_mode == 0) BATTLE_CRAPPY_RUN_HANDLER(bat, bslot);
  if (bat.flee < 1) return false;
  BATTLE_ANIMATE_RUNNING_AWAY(bslot);
  bat.flee += 1;
  return bat.flee >= kFleeDone;
}

void BATTLE_CRAPPY_RUN_HANDLER(BattleState& bat, BattleSprites& bslot) {
  // The mouse counts as holding from the 11th tick on, which keeps an ordinary right click from
  // starting a flight.
  const bool holding = KEYVAL(CC_FLEE) > 1 || bat.run.mouse_count > 10;
  if (holding && !PREFBIT(17)) bat.run.count += 1;
  // Letting go within the first three counted ticks abandons the attempt before any meter is
  // drained.
  if (bat.run.count >= 1 && bat.run.count <= 3 && !holding) {
    bat.run.count = 0;
    face_the_enemies(bslot);
  }
  // The rule is tested at exactly 4, one tick before the heroes turn to run. Back at 0, a control
  // still held leads to the alert again after four more ticks.
  if (bat.run.count == 4 && CHECKNORUNBIT(bslot)) {
    bat.run.count = 0;
    bat.alert = bat.cannot_run_caption;
    bat.alert_ticks = kCannotRunTicks;
  }
  if (bat.run.count < 5) return;

  for (int32_t slot = 0; slot < kFirstEnemySlot; ++slot)
    if (bslot[slot].stat.cur[0] >= 1) bslot[slot].mirror = 1;
  for (int32_t slot = 0; slot < kFirstEnemySlot; ++slot) {
    BattleSprite& s = bslot[slot];
    s.walk = 1;
    s.attack = 0;
    s.ready = 0;
    // Trying to flee costs readiness each tick: a meter of 500 with stat 8 at 30 drops to 440, and
    // never below 0.
    s.ready_meter = std::max(0, s.ready_meter - 2 * s.stat.cur[8]);
  }
  // With the count back at 0 the roll below cannot succeed, so letting go ends the attempt.
  if (!holding) {
    bat.run.count = 0;
    face_the_enemies(bslot);
  }
  // Enemies with a high stat 8 make escape harder, and holding longer makes it easier. Two enemies
  // at 50 give a total of 500, so RANDINT(500) must come out below 5 at a count of 5, but below 50
  // at a count of 50.
  int32_t total = 400;
  for (int32_t slot = kFirstEnemySlot; slot < kCombatants; ++slot) total += bslot[slot].stat.cur[8];
  if (RANDINT(total) < bat.run.count) {
    bat.flee = 1;
    bat.run.count = 2;
    for (int32_t slot = 0; slot < kFirstEnemySlot; ++slot) {
      bslot[slot].ready_meter = 0;
      bslot[slot].ready = 0;
    }
  }
}

void BATTLE_ANIMATE_RUNNING_AWAY(BattleSprites& bslot) {
  for (int32_t slot = 0; slot < kFirstEnemySlot; ++slot) {
    BattleSprite& s = bslot[slot];
    if (GAMESTATE.party[slot].id < 0 || s.stat.cur[0] < 1 || !s.vis) continue;
    // The movement is renewed on every call, so the heroes keep going for as long as the flight
    // lasts.
    s.xticks = 10;
    s.xstep = 6;
    s.walk = 1;
    s.mirror = 1;
  }
}

bool CHECKNORUNBIT(const BattleSprites& bslot) {
  for (int32_t slot = kFirstEnemySlot; slot < kCombatants; ++slot) {
    const BattleSprite& s = bslot[slot];
    if (s.stat.cur[0] >= 1 && s.vis && s.no_run) return true;
  }
  return false;
}

bool TRYTHEFT(BattleState& bat, int32_t attacker, int32_t target, const AttackDefinition& attack,
              BattleSprites& bslot) {
  if (!IS_HERO(attacker) || !IS_ENEMY(target) || !attack.can_steal_item) return false;
  EnemyDefinition& e = bslot[target].enemy;
  // A negative steal_avail marks an enemy with nothing left to take.
  if (e.steal_avail < 0 || (e.steal_rate <= 0 && e.rare_steal_rate <= 0)) {
    SETBATCAP(bat, READGLOBALSTRING(111, "Has Nothing", 30), kStealCaptionTicks, 0);
    MENUSOUND(gamedata_game.gen[genNothingToStealSound]);
    return false;
  }
  const int32_t stolen = CHECKTHEFTCHANCE(e.steal_item, e.steal_rate, e.rare_steal_item, e.rare_steal_rate);
  if (stolen > 0) {
    // A value of 0 allows a single theft and is then used up; a positive value stays, so the enemy
    // can be robbed again.
    if (e.steal_avail == 0) e.steal_avail = -1;
    SETBATCAP(bat, READGLOBALSTRING(117, "Stole", 30) + " " + READITEMNAME(stolen - 1), kStealCaptionTicks, 0);
    MENUSOUND(gamedata_game.gen[genStealSound]);
    return true;
  }
  SETBATCAP(bat, READGLOBALSTRING(114, "Cannot Steal", 30), kStealCaptionTicks, 0);
  MENUSOUND(gamedata_game.gen[genStealFailSound]);
  return false;
}

int32_t CHECKTHEFTCHANCE(int32_t item, int32_t chance, int32_t rare_item, int32_t rare_chance) {
  int32_t stolen = 0;
  // The rare item gets its own roll only after the ordinary one fails. Chances of 20 and 10
  // therefore give the rare item in 8 of 100 attempts, not 10. The result is id + 1 so that item 0
  // differs from no theft.
  if (RANDINT(100) < chance) {
    GETITEM(item, 1);
    stolen = item + 1;
  } else if (RANDINT(100) < rare_chance) {
    GETITEM(rare_item, 1);
    stolen = rare_item + 1;
  }
  EVALITEMTAGS();
  return stolen;
}
