/*
 * Converts between party slots, which may have gaps, and ranks, which count only occupied slots.
 * The lookups scan GAMESTATE.party afresh on each call and cache nothing, so a rank is valid only
 * until the party changes.
 */
#include "state/heroranks.h"

#include "gamedata/texthelpers.h"
#include "os/debug.h"
#include "state/gamestate.h"
#include "util/report.h"

#include <string>

namespace {

constexpr int32_t kActiveSlots = 4;

bool occupied(int32_t slot) { return GAMESTATE.party[slot].id >= 0; }

}  // namespace

int32_t RANK_TO_PARTY_SLOT(int32_t rank) {
  int32_t counter = -1;
  for (int32_t slot = 0; slot < kActiveSlots; ++slot) {
    if (occupied(slot)) ++counter;
    // With heroes in slots 0 and 2 the counter runs 0, 0, 1, so rank 1 returns slot 2. An empty
    // slot repeats the count before it, but a rank of 0 or more has already returned at its own
    // occupied slot.
    if (counter == rank) return slot;
  }
  return -1;
}

int32_t HEROBYRANK(int32_t rank) {
  const int32_t slot = RANK_TO_PARTY_SLOT(rank);
  if (slot < 0 || slot >= kActiveSlots) return -1;
  return GAMESTATE.party[slot].id;
}

int32_t PARTY_SLOT_TO_RANK(int32_t slot) {
  if (slot < 0 || slot >= kPartySlots) return -1;
  if (!occupied(slot)) {
    debugc(errError, "PARTY_SLOT_TO_RANK: empty slot");
    return -1;
  }
  int32_t rank = 0;
  for (int32_t s = 0; s < slot; ++s) rank += occupied(s);
  return rank;
}

int32_t RANKINCATERPILLAR(int32_t hero_id) {
  int32_t found = -1, rank = 0;
  for (int32_t slot = 0; slot < kActiveSlots; ++slot) {
    if (!occupied(slot)) continue;
    if (GAMESTATE.party[slot].id == hero_id) found = rank;
    ++rank;
  }
  return found;
}

bool REALLY_VALID_HERO_PARTY(int32_t slot, int32_t highest_slot, int32_t errlvl) {
  if (!BOUND_ARG(slot, 0, highest_slot, "hero party slot", nullptr, errlvl)) return false;
  if (slot >= kPartySlots) {  // a caller's highest slot beyond the party
    REPORTERR("invalid hero party slot " + std::to_string(slot), errlvl);
    return false;
  }
  if (GAMESTATE.party[slot].id == -1) {
    REPORTERR("Party hero slot " + std::to_string(slot) + " is empty", errlvl);
    return false;
  }
  return true;
}
