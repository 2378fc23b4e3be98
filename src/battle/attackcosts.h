// What an attack costs a combatant in battle: whether it may use the attack
// now, paying MP, level MP, HP, money and items once per attack, and the cost
// text of a battle sprite. The party forms and the text itself are in
// state/attackcosts.h.
#pragma once

#include "battle/battlerecords.h"
#include "gamedata/attack.h"
#include "state/attackcosts.h"

#include <cstdint>
#include <string>

// Battle form for bslot attacker: refused while muted (with mute_disables),
// when MP (at least 0) can't pay the FOCUS-reduced cost, and for a hero when
// a level-MP spell's level has no use left or the inventory lacks an item
// cost. HP isn't checked; enemies are never refused for items.
bool ATKALLOWED(const AttackDefinition& attack, int32_t attacker, int32_t list_kind, int32_t level,
                const BattleSprites& bslot);
// Battle form: MP (a negative cost gives nothing), the hero's chosen
// spell_level, HP (with its damage text and the death fade), money (clamped
// to 0..2000000000) and item costs (a negative count gives items, from and
// to the party's inventory whoever the attacker is).
void SUBTRACT_ATTACK_COSTS(const AttackDefinition& attack, int32_t attacker, BattleSprites& bslot);

// The cost text of bslot attacker's FOCUS and MP; level MP from the party
// member for a hero slot.
std::string BSLOT_ATTACK_COST_INFO(const BattleSprites& bslot, const AttackDefinition& attack, int32_t attacker,
                                   int32_t list_kind, int32_t level);
