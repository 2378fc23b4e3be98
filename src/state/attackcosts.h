// What an attack costs a party member outside battle, and the cost texts that
// menus show beside attacks: the FOCUS reduction of MP costs, whether a hero
// may use a spell now, paying MP and level MP, and the text itself. The battle
// forms are in battle/attackcosts.h.
#pragma once

#include "gamedata/attack.h"

#include <cstdint>
#include <string>

// Spell list kinds that carry a cost rule here.
inline constexpr int32_t kSpellListMp = 0;
inline constexpr int32_t kSpellListLevelMp = 1;
// Level-MP levels 0-7 (spell list entry / 3).
inline constexpr int32_t kSpellLevels = 8;

// cost less focus percent of it (rounded down); unchanged with a focus of 0
// or less or preference bit 52. A focus above 100 makes the cost negative.
int32_t FOCUSCOST(int32_t cost, int32_t focus);

// Party form: a party member (slot 0..40) may use the attack from a spell
// list of kind list_kind at spell level level (0-7): MP for kind 0, a use
// left for kind 1, and HP above 0. Mute and items aren't checked.
bool ATKALLOWED(const AttackDefinition& attack, int32_t party_slot, int32_t list_kind, int32_t level);
// Party form: pays MP (a negative cost restores it up to the maximum) and,
// for kind 1, one use of the level. HP, money and items cost nothing here.
void SUBTRACT_ATTACK_COSTS(const AttackDefinition& attack, int32_t party_slot, int32_t list_kind, int32_t level);

// The cost text: item costs (name, chr(1), count), money, HP, MP with the
// user's MP, and the level-MP uses left, joined by spaces; "+" in front of a
// piece that gives instead of costing. "" for an attack without costs.
std::string ATTACK_COST_INFO(const AttackDefinition& attack, int32_t focus, int32_t cur_mp, int32_t max_mp,
                             int32_t list_kind, int32_t level, int32_t level_mp_left);
// The text for party member party_slot (FOCUS, MP and level MP from its record).
std::string HERO_ATTACK_COST_INFO(const AttackDefinition& attack, int32_t party_slot, int32_t list_kind,
                                  int32_t level);
