// The party's 41 slots in GAMESTATE (0-3 the active party, 4-40 the
// reserve): counting, finding and walking slots, keeping the active party
// from becoming empty, the text-box party action, the inn, and refreshing a
// party member from its changed definition. Whole records are added, removed
// and moved by the roster (state/roster.h).
#pragma once

#include "gamedata/heroes.h"
#include "gamedata/textbox.h"
#include "state/gamestate.h"

#include <cstdint>

// Slots are 0-40; -1 means none. A slot is occupied when its id is 0 or more.
int32_t ACTIVE_PARTY_SLOTS();  // 4
int32_t ACTIVE_PARTY_SIZE();
int32_t PARTY_SIZE();
int32_t FREE_SLOTS_IN_PARTY();
bool IS_ACTIVE_PARTY_SLOT(int32_t slot);
int32_t FIRST_FREE_SLOT_IN_ACTIVE_PARTY();
int32_t FIRST_FREE_SLOT_IN_RESERVE_PARTY();
int32_t FIRST_FREE_SLOT_IN_PARTY();
// An empty party is reported as a bug.
int32_t FIRST_USED_SLOT_IN_PARTY();
// Searching 0 up to 40 (direction 1) or 40 down to 0 (-1); a missing hero is
// reported at errlvl when that is 1 or more.
int32_t FINDHERO(int32_t hero_id, int32_t direction, int32_t errlvl);
// The next occupied active slot after slot in direction (1 or -1), wrapping;
// slot itself for another direction or an empty active party.
int32_t LOOP_ACTIVE_PARTY_SLOT(int32_t slot, int32_t direction);

// Moves the lowest occupied slot into the first free active slot.
void FORCEPARTY();
// The text box's add/remove, swap and lock numbers (v > 0 hero v - 1, v < 0
// hero -v - 1), then PARTY_CHANGE_UPDATES.
void ADD_REM_SWAP_LOCK_HERO(const TextBoxDefinition& box);
// Full HP and MP and level-MP for the active party (dead heroes stay dead
// with preference bit 4).
void INNRESTORE();
// Hand points (unless set for this hero) and the rename flag from the definition.
void UPDATE_HERO_STATE(HeroState& hero, const HeroDefinition& def);
