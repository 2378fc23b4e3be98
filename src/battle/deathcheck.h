// When combatants are dead and what follows: the death check run after
// attacks and status ticks, the death fade, death attacks of dying enemies,
// enemies that die without their boss, and the rewards a dead enemy leaves.
#pragma once

#include "battle/battlerecords.h"
#include "gamedata/formation.h"

#include <cstdint>

// Entries of the found-items table (rewards.found).
inline constexpr int32_t kFoundItems = 17;
// Experience won in one battle stops here, before it is shared.
inline constexpr int32_t kMaxBattleExperience = 1000000;

// The whole death check; killing_attack is the attack id that did the damage,
// -1 none. Sets bat.death_mode (2, the party dead, wins over 1).
void FULLDEATHCHECK(int32_t killing_attack, BattleState& bat, BattleSprites& bslot, BattleFormation& formdata);
// The death of one combatant slot 0-11 at 0 HP (or finishing a death attack).
void CHECK_DEATH(int32_t slot, int32_t killing_attack, BattleState& bat, BattleSprites& bslot,
                 BattleFormation& formdata);
// An enemy gone for good: spawns on death, rewards, its formation slot freed.
void DEAD_ENEMY(int32_t slot, int32_t killing_attack, BattleState& bat, BattleSprites& bslot,
                BattleFormation& formdata);
// True, with the combatant's HP set to 0, when it has die_without_boss and no
// enemy with boss has HP left.
bool DIEWOBOSS(int32_t slot, BattleSprites& bslot);
// Starts the death fade of a combatant at 0 HP or less (nothing otherwise).
void TRIGGERFADE(int32_t slot, BattleSprites& bslot);
// The enemy's own death sound, the game's default (gen(171)), or none.
void ENEMY_DEATH_SFX(const BattleSprite& s);
// Adds the enemy's gold, experience and at most one of its two drops.
void ENEMY_DEATH_REWARDS(BattleState& bat, const BattleSprite& s);
// Adds count of item id to the found-items table; a full table drops it with
// "Found items array full!" in the log.
void ADD_ITEM(RewardsState& rewards, int32_t id, int32_t count);
// Enemy slots still fading (dissolve >= 1) or carrying out a death attack.
int32_t COUNT_DISSOLVING_ENEMIES(const BattleSprites& bslot);
