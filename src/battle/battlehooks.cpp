#include "battle/battlehooks.h"

#include "battle/deathcheck.h"
#include "os/debug.h"
#include "slices/slices.h"

#include <set>

namespace {

// Logs line the first time it is given in this run.
void missing(const char* line) {
  static std::set<const char*> logged;
  if (logged.insert(line).second) DEBUGINFO(line);
}

#define TW_SCREEN(name) "" #name ": the battle screen isn't built yet"
#define TW_END(name) "" #name ": attack resolution and the end of battles aren't built yet"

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
    // Menus and targeting
    .POPULATE_BATTLE_MENU_MENUDEF = [](BattleSprite&, const HeroDefinition&) {},
    .HEROMENU = [](BattleState&, BattleSprites&, BattleHeroDefinitions&) { missing(TW_SCREEN(HEROMENU)); },
    .SPELLMENU = [](BattleState&, BattleSprites&, BattleHeroDefinitions&) { missing(TW_SCREEN(SPELLMENU)); },
    .ITEMMENU = [](BattleState&, BattleSprites&) { missing(TW_SCREEN(ITEMMENU)); },
    .BATTLE_TARGETTING = [](BattleState&, BattleSprites&) { missing(TW_SCREEN(BATTLE_TARGETTING)); },
    .RESET_TARGETTING = [](BattleState& bat) { bat.targ.hit_dead = 0; },
    .CHECK_BATTLE_DEBUG_KEYS = [](BattleState&, BattleSprites&, BattleFormation&) {},
    // Animation: without a generator an attack resolves on its targets at once.
    .GENERATE_ATKSCRIPT = [](AttackDefinition& attack, BattleState& bat, BattleSprites&) {
      missing(TW_SCREEN(GENERATE_ATKSCRIPT));
      LOADATTACKDATA(attack, bat.atk.id);
      bat.costs_paid = 0;
      bat.anim_ready = -1;
    },
    .BATTLE_ATTACK_ANIM_PLAYBACK = [](AttackDefinition& attack, BattleState& bat, BattleSprites& bslot,
                                      BattleFormation& formdata) {
      int32_t count = 0;
      for (int32_t t : bat.anim_targets) count += t >= 0;
      for (int32_t t : bat.anim_targets)
        if (t >= 0) battle_hooks.BATTLE_ATTACK_DO_INFLICT(t, count, attack, bat, bslot, formdata);
      bat.atk.was_id = bat.atk.id;
      bat.atk.id = -1;
      bat.anim_ready = 0;
      if (bat.acting >= 0 && bat.acting < kBattleSlots) bslot[bat.acting].self_bequesting = 0;
      FULLDEATHCHECK(bat.atk.was_id, bat, bslot, formdata);
    },
    .BATTLE_ATTACK_DO_INFLICT = [](int32_t, int32_t, AttackDefinition&, BattleState&, BattleSprites&,
                                   BattleFormation&) { missing(TW_END(BATTLE_ATTACK_DO_INFLICT)); },
    // Resolution
    .CALC_HERO_ELEMENTALS = [](std::array<float, maxElements>& elementals, int32_t) {
      missing(TW_END(CALC_HERO_ELEMENTALS));
      elementals.fill(1.0f);
    },
    // Up-calls
    .QUEUE_FADE_IN = [](int32_t, int32_t) {},
    .CHECK_FOR_QUEUED_FADE_IN = [] {},
    .TRY_RELOAD_LUMPS_ANYWHERE = [] {},
    .current_song = []() -> int32_t { return -1; },
};

BattleHooks battle_hooks = default_battle_hooks;

void reset_battle_hooks() { battle_hooks = default_battle_hooks; }
