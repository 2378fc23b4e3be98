// The parts of a battle that later modules fill: the command menus, targeting,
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
  // ---- Display and slices (until the menus and playback land) ----
  // Refreshes hero_turn's command menu entries before it is drawn.
  void (*UPDATE_BATTLE_MENU)(BattleState& bat, BattleSprites& bslot);
  // The tag debugger drawn over the battle when it is on.
  void (*TAGDISPLAY)(int32_t page);

  // ---- Menus and targeting ----
  void (*POPULATE_BATTLE_MENU_MENUDEF)(BattleSprite& s, const HeroDefinition& hero);
  void (*HEROMENU)(BattleState& bat, BattleSprites& bslot, BattleHeroDefinitions& st);
  void (*SPELLMENU)(BattleState& bat, BattleSprites& bslot, BattleHeroDefinitions& st);
  void (*ITEMMENU)(BattleState& bat, BattleSprites& bslot);
  void (*BATTLE_TARGETTING)(BattleState& bat, BattleSprites& bslot);
  // Clears targ.hit_dead (and whatever else targeting keeps).
  void (*RESET_TARGETTING)(BattleState& bat);
  // Refreshes the item menu's usable flags of hero after its inventory changed mid-attack.
  void (*CHECKITEMUSABILITY)(std::array<int32_t, 38>& item_usable, BattleSprites& bslot, int32_t hero);

  // ---- Up-calls into the game shell ----
  void (*QUEUE_FADE_IN)(int32_t delay, int32_t script_arg);
  void (*CHECK_FOR_QUEUED_FADE_IN)();
  void (*TRY_RELOAD_LUMPS_ANYWHERE)();
};

extern BattleHooks battle_hooks;
extern const BattleHooks default_battle_hooks;
void reset_battle_hooks();
