// What a battle reaches outside itself: the up-calls into the game shell.
// The defaults do nothing.
#pragma once

#include "battle/battlerecords.h"
#include "gamedata/attack.h"
#include "gamedata/formation.h"
#include "gamedata/heroes.h"

#include <array>
#include <cstdint>

using BattleHeroDefinitions = std::array<HeroDefinition, 4>;

struct BattleHooks {
  // ---- Up-calls into the game shell ----
  void (*QUEUE_FADE_IN)(int32_t delay, int32_t script_arg);
  void (*CHECK_FOR_QUEUED_FADE_IN)();
  void (*TRY_RELOAD_LUMPS_ANYWHERE)();
};

extern BattleHooks battle_hooks;
extern const BattleHooks default_battle_hooks;
void reset_battle_hooks();
