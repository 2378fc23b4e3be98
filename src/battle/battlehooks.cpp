#include "battle/battlehooks.h"

#include "os/debug.h"

#include <set>

namespace {

// Logs line the first time it is given in this run.
void missing(const char* line) {
  static std::set<const char*> logged;
  if (logged.insert(line).second) DEBUGINFO(line);
}

#define TW_SCREEN(name) "" #name ": the battle screen isn't built yet"
#define TW_END(name) "" #name ": attack resolution and the end of battles aren't built yet"

}  // namespace

const BattleHooks default_battle_hooks = {
    // Display and slices
    .SETUP_BATTLE_SLICES = [](BattleState&) { missing(TW_SCREEN(SETUP_BATTLE_SLICES)); },
    .SETUP_BATTLESPRITE_SLICE = [](BattleState&, BattleSprite&, int32_t, int32_t) {},
    .SETUP_ENEMY_SLICE = [](BattleState&, BattleSprite&, bool) {},
    .SHOW_BACKDROP = [](BattleState&) {},
    .SET_SPRITE_FRAME = [](BattleSprite&, int32_t) {},
    .BATTLE_BACKGROUND_ANIM = [](BattleState&, const BattleFormation&) {},
    .BATTLE_ANIMATE = [](BattleState&, BattleSprites&) {},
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
      battle_hooks.FULLDEATHCHECK(bat.atk.was_id, bat, bslot, formdata);
    },
    .BATTLE_ATTACK_DO_INFLICT = [](int32_t, int32_t, AttackDefinition&, BattleState&, BattleSprites&,
                                   BattleFormation&) { missing(TW_END(BATTLE_ATTACK_DO_INFLICT)); },
    // Resolution, death, victory, running away, AI
    .CALC_HERO_ELEMENTALS = [](std::array<float, maxElements>& elementals, int32_t) {
      missing(TW_END(CALC_HERO_ELEMENTALS));
      elementals.fill(1.0f);
    },
    .FULLDEATHCHECK = [](int32_t, BattleState&, BattleSprites&, BattleFormation&) {},
    .TRIGGERFADE = [](int32_t, BattleSprites&) {},
    .DEAD_ENEMY = [](int32_t, int32_t, BattleState&, BattleSprites&, BattleFormation&) {
      missing(TW_END(DEAD_ENEMY));
    },
    .DIEWOBOSS = [](int32_t, BattleSprites&) -> bool { return false; },
    .ENEMY_DEATH_REWARDS = [](BattleState&, BattleSprite&) { missing(TW_END(ENEMY_DEATH_REWARDS)); },
    .COUNT_DISSOLVING_ENEMIES = [](const BattleSprites&) -> int32_t { return 0; },
    .TRIGGER_VICTORY = [](BattleState& bat, BattleSprites&) {
      missing(TW_END(TRIGGER_VICTORY));
      bat.vic.state = -1;
    },
    .SHOW_VICTORY = [](BattleState&, BattleSprites&) {},
    .ENFORCE_WEAK_PICTURE = [](int32_t, BattleSprites&, BattleState&) {},
    .RESET_VICTORY_STATE = [](VictoryState& vic) {
      vic = VictoryState{};
      vic.spell = -1;
    },
    .RESET_REWARDS_STATE = [](RewardsState& rewards) { rewards = RewardsState{}; },
    .BATTLE_RUN_AWAY = [](BattleState&, BattleSprites&) -> bool {
      missing(TW_END(BATTLE_RUN_AWAY) " (the battle counts as fled)");
      return true;
    },
    .ENEMY_AI = [](BattleState&, BattleSprites&, BattleFormation&) { missing(TW_END(ENEMY_AI)); },
    // Up-calls
    .QUEUE_FADE_IN = [](int32_t, int32_t) {},
    .CHECK_FOR_QUEUED_FADE_IN = [] {},
    .TRY_RELOAD_LUMPS_ANYWHERE = [] {},
};

BattleHooks battle_hooks = default_battle_hooks;

void reset_battle_hooks() { battle_hooks = default_battle_hooks; }
