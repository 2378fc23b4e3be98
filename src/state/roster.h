// The party roster: the only procedures that fill, empty and move whole hero
// records in GAMESTATE.party, the hero-added/removed/moved script triggers
// (gen(230)-(232), priority 100), the level-MP pool and learning an attack
// from an item.
#pragma once

#include "state/gamestate.h"

#include <array>
#include <cstdint>

// Builds hero id in slot (an empty slot 0-40) from its definition. level -1
// takes the definition's default level, and a default of -1 the active
// party's AVERAGELEV. With allow_rename a definition with rename_on_add asks
// for a name (no cancelling). from_load is the hook's "loading" argument. An
// id outside 0..gen(35) is reported and adds nothing, or hero 0 when the party
// is empty.
void ADDHERO(int32_t id, int32_t slot, int32_t level = -1, bool allow_rename = true, bool from_load = false);
// The mean level of the occupied slots 0-3, rounded half to even; 0 when none.
int32_t AVERAGELEV();
// Empties slot: id -1, "(deleted)" after the name, its walkabout slice
// deleted. Unless quiet: the hero-removed trigger first, and afterwards
// FORCEPARTY when the active party became empty, then PARTY_CHANGE_UPDATES.
void DELETEHERO(int32_t slot, bool quiet);
// Exchanges two whole records (a = b does nothing), then the party updates and
// a hero-moved trigger for each of the two that now holds a hero.
void DOSWAP(int32_t a, int32_t b);
// The eight level-MP maxima of level: level + 1 points dealt over the spell
// levels in a growing triangle (all 0 below level 0).
void GET_MAX_LEVELMP(std::array<int32_t, 8>& result, int32_t level);
// level_mp := the maxima for the hero's lev.
void RESET_LEVELMP(HeroState& hero);
// The same for party slot 0-40.
void RESET_LEVELMP(int32_t slot);
// Puts attack (id + 1) into every empty spell-list entry of party slot whose
// definition entry holds that attack learned from an item (learn setting 0).
// True when at least one entry was filled; an empty slot is logged.
bool TRYLEARN(int32_t slot, int32_t attack);
