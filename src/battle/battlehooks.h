// The parts of a battle that later modules fill: the debug keys,
// animation and display; and the up-calls into the game shell.
// Defaults are harmless: they log once that the part isn't built yet and
// leave the battle records alone.
#pragma once

#include "battle/battlerecords.h"
#include "gamedata/attack.h"
#include "gamedata/formation.h"
#include "gamedata/heroes.h"

#include <array>
#include <cstdint>

using BattleHeroDefinitions = std::array<HeroDefinition, 4>;

struct BattleHooks {
  // ---- Display and slices ----
  // Makes bat.root, bat.sprite_layer and bat.backdrop_slice.
  void (*SETUP_BATTLE_SLICES)(BattleState& bat);
  // Gives a hero sprite its slices and picture (sprite type 0 hero battle sprite).
  void (*SETUP_BATTLESPRITE_SLICE)(BattleState& bat, BattleSprite& s, int32_t picture, int32_t palette);
  // An enemy's slices from s.enemy's picture; new_slices false changes only the picture.
  void (*SETUP_ENEMY_SLICE)(BattleState& bat, BattleSprite& s, bool new_slices);
  void (*SHOW_BACKDROP)(BattleState& bat);
  void (*SET_SPRITE_FRAME)(BattleSprite& s, int32_t frame);
  void (*BATTLE_BACKGROUND_ANIM)(BattleState& bat, const BattleFormation& formdata);
  // Sprite motion and frame animation.
  void (*BATTLE_ANIMATE)(BattleState& bat, BattleSprites& bslot);
  // UPDATE_BATTLE_SLICES, the slice tree, DRAW_DAMAGE_TEXT and BATTLE_DISPLAY into page.
  void (*BATTLE_DISPLAY)(BattleState& bat, BattleSprites& bslot, BattleHeroDefinitions& st, int32_t page);
  void (*SHOW_ENEMY_METERS)(BattleState& bat, BattleSprites& bslot, int32_t page);
  void (*SHOW_FIRST_BATTLE_TIMER)(int32_t page);

  // ---- Debug keys ----
  void (*CHECK_BATTLE_DEBUG_KEYS)(BattleState& bat, BattleSprites& bslot, BattleFormation& formdata);

  // ---- Animation ----
  // Writes the animation script of bat.atk.id into attack; sets anim_ready.
  // The default has no script: it follows the instead-chains, keeps the
  // targets that can be hit and notes the attack's elements.
  void (*GENERATE_ATKSCRIPT)(AttackDefinition& attack, BattleState& bat, BattleSprites& bslot);
  // One tick of the script; at its end bat.atk.id goes back to -1. The default
  // has no script: it resolves the attack on each of anim_targets at once
  // (stopping when the resolution abandons the attack), then runs the death
  // check and the regular or else chain.
  void (*BATTLE_ATTACK_ANIM_PLAYBACK)(AttackDefinition& attack, BattleState& bat, BattleSprites& bslot,
                                      BattleFormation& formdata);

  // ---- Up-calls into the game shell ----
  void (*QUEUE_FADE_IN)(int32_t delay, int32_t script_arg);
  void (*CHECK_FOR_QUEUED_FADE_IN)();
  void (*TRY_RELOAD_LUMPS_ANYWHERE)();
};

extern BattleHooks battle_hooks;
extern const BattleHooks default_battle_hooks;
void reset_battle_hooks();
