// Caterpillar ranks and party slots: the rank of an occupied active slot is
// the number of occupied active slots before it (ranks 0..3 have no gaps,
// slots may), and the script check of a party slot argument.
#pragma once

#include <cstdint>

// The active slot 0..3 at rank, or -1. A rank of -1 gives slot 0 when slot 0
// is empty.
int32_t RANK_TO_PARTY_SLOT(int32_t rank);
// The hero id at rank, or -1.
int32_t HEROBYRANK(int32_t rank);
// Occupied slots before slot (reserve slots count their predecessors too); -1
// outside 0..40, and logged -1 for an empty slot.
int32_t PARTY_SLOT_TO_RANK(int32_t slot);
// The rank of the hero id in the active slots (the higher when it stands in
// two), or -1.
int32_t RANKINCATERPILLAR(int32_t hero_id);
// slot is within 0..highest_slot and holds a hero; otherwise reported at
// errlvl and false.
bool REALLY_VALID_HERO_PARTY(int32_t slot, int32_t highest_slot, int32_t errlvl);
