// The hero command menus of a battle: each hero's menu built from its
// "battle_menus" at battle start, its entries' enabled state, and one tick
// each of the command menu, the spell menu (24 spells of one list and an exit
// row) and the item menu over the inventory. The battle display draws them.
#pragma once

#include "battle/battlerecords.h"
#include "gamedata/heroes.h"
#include "gamedata/menudef.h"

#include <array>
#include <cstdint>

using BattleHeroDefinitions = std::array<HeroDefinition, 4>;

// Builds the command menu of party slot hero_slot from hero's "battle_menus".
void POPULATE_BATTLE_MENU_MENUDEF(int32_t hero_slot, MenuDef& menu, const HeroDefinition& hero);
// Re-derives which entries of hero_turn's menu are enabled and its MenuState.
void UPDATE_BATTLE_MENU(BattleState& bat, BattleSprites& bslot);
// One tick of hero_turn's command menu.
void HEROMENU(BattleState& bat, BattleSprites& bslot, BattleHeroDefinitions& st);
// Opens spell list bat.spell_list of hero_turn, or for a random list picks
// one of its castable spells and starts targeting.
void INIT_SPELL_MENU(BattleState& bat, BattleSprites& bslot, BattleHeroDefinitions& st);
// One tick of the spell menu.
void SPELLMENU(BattleState& bat, BattleHeroDefinitions& st, BattleSprites& bslot);
// One tick of the item menu.
void ITEMMENU(BattleState& bat, BattleSprites& bslot);
// bits := one bit per inventory slot that hero may use in battle now.
void CHECKITEMUSABILITY(std::array<int32_t, 38>& bits, BattleSprites& bslot, int32_t hero);
// Whether inventory slot `slot` is marked in bits.
bool item_usable_bit(const std::array<int32_t, 38>& bits, int32_t slot);
