// Enemies entering a battle (LOADFOE: formation slot p into bslot p + 4),
// enemies turned into other enemies in place (CHANGEFOE), and the one-line
// description of a formation's enemies.
#pragma once

#include "battle/battlerecords.h"
#include "gamedata/attack.h"
#include "gamedata/formation.h"

#include <cstdint>
#include <string>

// The transformation settings of an attack.
struct TransmogSettings {
  int32_t enemy = -1;  // new enemy id, -1 none
  int32_t hp = 0;      // CHANGE_FOE_STAT rule for HP
  int32_t stats = 0;   // rule for the other 11 stats
  int32_t rewards = 0; // 1: the old enemy's rewards are won first
};
TransmogSettings transmog_settings(const AttackDefinition& attack);

// initial: the whole formation is being loaded at the start of the battle; a
// later enemy with no HP, or one that must die for want of a boss, dies at once.
// An empty formation slot loads nothing.
void LOADFOE(int32_t p, BattleFormation& formation, BattleState& bat, BattleSprites& bslot, bool initial);
void SETUP_NON_VOLATILE_ENEMY_STATE(BattleSprite& s);
void TRANSFER_ENEMY_BITS(BattleSprite& s);
void TRANSFER_ENEMY_COUNTERATTACKS(BattleSprite& s);
void RESET_ENEMY_STATE(BattleSprite& s);
void CHANGEFOE(BattleState& bat, int32_t p, const TransmogSettings& settings, BattleFormation& formation,
               BattleSprites& bslot);

// "<name>*<count>" per distinct enemy in slot order, spaces removed from the
// names, "Enemy<id>" for a blank name, count shown only when not 1.
std::string DESCRIBE_FORMATION(const BattleFormation& formation);
// From the game's own formation lump, never the altered copy.
std::string DESCRIBE_FORMATION_BY_ID(int32_t n);
