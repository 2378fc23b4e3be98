// One battle from start to finish: entry, the 55 ms tick, and the exit that
// writes the heroes' stats back and restores what the battle changed. BATTLE is
// the blocking call; battle_enter, battle_tick and battle_exit are its three
// phases, which tests drive for as many ticks as they need.
#pragma once

#include "battle/battlehooks.h"
#include "battle/battlerecords.h"
#include "gamedata/attack.h"
#include "gamedata/formation.h"

#include <cstdint>

inline constexpr int32_t kBattleTickMs = 55;

// What BATTLE keeps for the length of one battle.
struct Battle {
  int32_t formation = 0;
  BattleFormation formdata;
  AttackDefinition attack;  // the attack being animated
  BattleHeroDefinitions st;
  BattleState bat;
  BattleSprites bslot;
  int32_t compat_page = -1;
};

// -1 after a victory; 0 after flight, defeat or a battle-ending script timer.
int32_t BATTLE(int32_t formation);

// The entry steps up to the first tick.
void battle_enter(Battle& b, int32_t formation);
// One tick. True when the battle ended this tick, with its result in result.
bool battle_tick(Battle& b, int32_t& result);
// The exit steps; returns result.
int32_t battle_exit(Battle& b, int32_t result);

void BATTLE_INIT(BattleState& bat, BattleSprites& bslot);
void BATTLE_LOADALL(int32_t formation, BattleState& bat, BattleSprites& bslot, BattleHeroDefinitions& st,
                    BattleFormation& formdata);
void BATTLE_CLEANUP(BattleState& bat, BattleSprites& bslot, int32_t result);
// For the program's exit during a battle: the running battle's slice tree goes
// with the cached sprites it holds (the sprite cache is emptied after it).
// Nothing without a battle.
void release_current_battle_slices();
void RESET_BATTLE_STATE(BattleState& bat);
void RESET_ATTACK(BattleState& bat);
void BATTLE_PAUSE();
void TRY_TO_RELOAD_FILES_INBATTLE();
