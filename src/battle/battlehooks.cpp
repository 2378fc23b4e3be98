#include "battle/battlehooks.h"

#include "battle/attackcosts.h"
#include "battle/chains.h"
#include "battle/deathcheck.h"
#include "battle/resolution.h"
#include "battle/targets.h"
#include "gamedata/enemy.h"
#include "os/debug.h"
#include "slices/slices.h"
#include "state/gameglobals.h"

#include <set>

namespace {

// Logs line the first time it is given in this run.
void missing(const char* line) {
  static std::set<const char*> logged;
  if (logged.insert(line).second) DEBUGINFO(line);
}

#define TW_SCREEN(name) "" #name ": the battle screen isn't built yet"

// The generator's steps that don't write a script: the used-up item, the
// instead-chains, the recheck of costs, the targets that can still be hit
// (moved to the front) and the attack's elements.
void generate_without_script(AttackDefinition& attack, BattleState& bat, BattleSprites& bslot) {
  missing(TW_SCREEN(GENERATE_ATKSCRIPT));
  const int32_t attacker = bat.acting;
  const auto cancel = [&bat] { bat.atk.id = -1; };
  if (attacker < 0 || attacker >= kBattleSlots) return cancel();
  const int32_t used_item = bslot[attacker].consume_item;
  if (used_item >= 0 && used_item <= inventoryMax && !inventory[used_item].used) return cancel();
  LOADATTACKDATA(attack, bat.atk.id);
  if (!battle_instead_chains(attack, bat, bslot)) return;
  if (attack.recheck_costs && !ATKALLOWED(attack, attacker, 0, 0, bslot)) return cancel();
  bat.costs_paid = 0;
  TargetList kept;
  kept.fill(-1);
  size_t n = 0;
  for (int32_t t : bat.anim_targets)
    if (t >= 0 && t < kCombatants && !CHECK_FOR_UNHITTABLE_INVISIBLE_FOE(attacker, t, attack, bslot)) kept[n++] = t;
  bat.anim_targets = kept;
  if (n == 0) return cancel();
  const int32_t elements = element_count();
  bat.atk.non_elemental = -1;
  for (int32_t i = 0; i < maxElements; ++i) {
    bat.atk.elemental[i] = i < elements && attack.elements[i] ? -1 : 0;
    if (bat.atk.elemental[i] && !non_elemental_elements[i]) bat.atk.non_elemental = 0;
  }
  bslot[attacker].last_targs.fill(0);
  bat.atk.was_id = bat.atk.id;
  bat.anim_ready = -1;
}

// Resolves the attack on each target at once, then cleans up as the end of a
// script does: the death check and the regular or else chain.
void play_without_script(AttackDefinition& attack, BattleState& bat, BattleSprites& bslot,
                         BattleFormation& formdata) {
  const int32_t id = bat.atk.id;
  int32_t count = 0;
  for (int32_t t : bat.anim_targets) count += t >= 0;
  for (int32_t t : bat.anim_targets) {
    if (t >= 0) BATTLE_ATTACK_DO_INFLICT(t, count, attack, bat, bslot, formdata);
    if (bat.atk.id == -1) break;  // the last hero fell: the rest is abandoned
  }
  bat.atk.id = -1;
  bat.anim_ready = 0;
  if (bat.acting >= 0 && bat.acting < kBattleSlots) bslot[bat.acting].self_bequesting = 0;
  FULLDEATHCHECK(id, bat, bslot, formdata);
  bat.atk.was_id = -1;
  if (!SPAWN_CHAINED_ATTACK(attack.chain, false, attack, bat, bslot))
    SPAWN_CHAINED_ATTACK(attack.else_chain, false, attack, bat, bslot);
}

void count_down_death_fades(BattleSprites& bslot) {
  for (int32_t slot = 0; slot < kCombatants; ++slot) {
    BattleSprite& s = bslot[slot];
    if (s.dissolve < 1) continue;
    if (slot < kFirstEnemySlot) {
      battle_hooks.SET_SPRITE_FRAME(s, 7);  // the dead frame; a hero's stays at 1
      continue;
    }
    if (s.fleeing) {
      if (s.sl) s.sl->X -= 10;
      s.mirror = 1;
    }
    s.dissolve -= 1;
    if (s.dissolve == 0) s.vis = 0;
  }
}

}  // namespace

const BattleHooks default_battle_hooks = {
    // Display and slices
    .SETUP_BATTLE_SLICES = [](BattleState&) { missing(TW_SCREEN(SETUP_BATTLE_SLICES)); },
    .SETUP_BATTLESPRITE_SLICE = [](BattleState&, BattleSprite&, int32_t, int32_t) {},
    .SETUP_ENEMY_SLICE = [](BattleState&, BattleSprite&, bool) {},
    .SHOW_BACKDROP = [](BattleState&) {},
    .SET_SPRITE_FRAME = [](BattleSprite&, int32_t) {},
    .BATTLE_BACKGROUND_ANIM = [](BattleState&, const BattleFormation&) {},
    // Without the sprite animation the death fades still run out, so dying
    // enemies finish and a victory can come.
    .BATTLE_ANIMATE = [](BattleState&, BattleSprites& bslot) { count_down_death_fades(bslot); },
    .BATTLE_DISPLAY = [](BattleState&, BattleSprites&, BattleHeroDefinitions&, int32_t) {
      missing(TW_SCREEN(BATTLE_DISPLAY));
    },
    .SHOW_ENEMY_METERS = [](BattleState&, BattleSprites&, int32_t) {},
    .SHOW_FIRST_BATTLE_TIMER = [](int32_t) {},
    // Debug keys
    .CHECK_BATTLE_DEBUG_KEYS = [](BattleState&, BattleSprites&, BattleFormation&) {},
    // Animation: without a script an attack resolves on its targets at once.
    .GENERATE_ATKSCRIPT = &generate_without_script,
    .BATTLE_ATTACK_ANIM_PLAYBACK = &play_without_script,
    // Up-calls
    .QUEUE_FADE_IN = [](int32_t, int32_t) {},
    .CHECK_FOR_QUEUED_FADE_IN = [] {},
    .TRY_RELOAD_LUMPS_ANYWHERE = [] {},
};

BattleHooks battle_hooks = default_battle_hooks;

void reset_battle_hooks() { battle_hooks = default_battle_hooks; }
