/*
 * Reads the party straight from GAMESTATE.party on each call; no count or position is kept between
 * calls, so an answer holds only until the next swap, add or removal. The searches give a slot or
 * -1, and the code here tests for -1 before it passes a slot to DOSWAP, ADDHERO or DELETEHERO. The
 * text-box action works in three stages (add or remove, swap, lock), and each looks its hero up
 * again because the stage before may have moved it.
 */
#include "state/party.h"

#include "gamedata/gen.h"
#include "os/debug.h"
#include "state/partyupdates.h"
#include "state/roster.h"
#include "util/report.h"
#include "util/strings.h"
#include "util/util.h"

#include <string>

namespace {

auto& party() { return GAMESTATE.party; }
bool occupied(int32_t slot) { return party()[slot].id >= 0; }
bool free_slot(int32_t slot) { return party()[slot].id == -1; }

int32_t count_occupied(int32_t first, int32_t last) {
  int32_t n = 0;
  for (int32_t s = first; s <= last; ++s) n += occupied(s);
  return n;
}

// Hero id of a text box's party number: v > 0 names v - 1, v < 0 names -v - 1.
int32_t hero_of(int32_t v) { return v > 0 ? v - 1 : ~v; }

}  // namespace

int32_t ACTIVE_PARTY_SLOTS() { return 4; }
int32_t ACTIVE_PARTY_SIZE() { return count_occupied(0, ACTIVE_PARTY_SLOTS() - 1); }
int32_t PARTY_SIZE() { return count_occupied(0, kPartySlots - 1); }
int32_t FREE_SLOTS_IN_PARTY() { return kPartySlots - PARTY_SIZE(); }
bool IS_ACTIVE_PARTY_SLOT(int32_t slot) { return slot >= 0 && slot <= ACTIVE_PARTY_SLOTS() - 1; }

int32_t FIRST_FREE_SLOT_IN_ACTIVE_PARTY() {
  for (int32_t s = 0; s < ACTIVE_PARTY_SLOTS(); ++s)
    if (free_slot(s)) return s;
  return -1;
}

int32_t FIRST_FREE_SLOT_IN_RESERVE_PARTY() {
  if (FREE_SLOTS_IN_PARTY() < 1) return -1;
  for (int32_t s = ACTIVE_PARTY_SLOTS(); s < kPartySlots; ++s)
    if (free_slot(s)) return s;
  return -1;
}

int32_t FIRST_FREE_SLOT_IN_PARTY() {
  if (FREE_SLOTS_IN_PARTY() < 1) return -1;
  const int32_t slot = FIRST_FREE_SLOT_IN_ACTIVE_PARTY();
  return slot >= 0 ? slot : FIRST_FREE_SLOT_IN_RESERVE_PARTY();
}

int32_t FIRST_USED_SLOT_IN_PARTY() {
  for (int32_t s = 0; s < kPartySlots; ++s)
    if (occupied(s)) return s;
  showbug("Empty hero party! This should never happen");
  return -1;
}

int32_t FINDHERO(int32_t hero_id, int32_t direction, int32_t errlvl) {
  const bool down = direction == -1;
  for (int32_t i = 0; i < kPartySlots; ++i) {
    // With 41 slots, i = 0 is slot 40 when going down. The direction matters only when the party
    // holds the same hero twice: it decides which copy is found.
    const int32_t s = down ? kPartySlots - 1 - i : i;
    if (party()[s].id == hero_id) return s;
  }
  if (errlvl >= 1) REPORTERR("Couldn't find hero with ID " + std::to_string(hero_id) + " in the party", errlvl);
  return -1;
}

int32_t LOOP_ACTIVE_PARTY_SLOT(int32_t slot, int32_t direction) {
  if (direction != 1 && direction != -1) return slot;
  if (ACTIVE_PARTY_SIZE() == 0) return slot;
  // The step comes before the test, so a lone hero is found again after a full round. The size
  // check above guarantees that the loop ends.
  do {
    LOOPVAR(slot, 0, ACTIVE_PARTY_SLOTS() - 1, direction);
  } while (!occupied(slot));
  return slot;
}

void FORCEPARTY() {
  const int32_t a = FIRST_USED_SLOT_IN_PARTY();
  const int32_t b = FIRST_FREE_SLOT_IN_ACTIVE_PARTY();
  // With the active party empty, as in the call below, a is a reserve slot. With heroes still
  // active it would move one of those: slot 0 used and slot 1 free swaps these two.
  if (a >= 0 && b >= 0) DOSWAP(a, b);
}

void ADD_REM_SWAP_LOCK_HERO(const TextBoxDefinition& box) {
  const int32_t v = box.party_add_remove;
  if (v > 0) {
    // A full party gives -1 and the hero is dropped without a message.
    const int32_t slot = FIRST_FREE_SLOT_IN_PARTY();
    if (slot >= 0) ADDHERO(hero_of(v), slot, -1, true, false);
  } else if (v < 0) {
    // Checked before the hero is looked up, so the last member can't be removed.
    if (PARTY_SIZE() < 2) {
      REPORTERR("Couldn't remove hero ID " + std::to_string(hero_of(v)) + " from party: only one hero left", 2);
    } else {
      const int32_t slot = FINDHERO(hero_of(v), 1, 2);
      if (slot >= 0) DELETEHERO(slot, false);
    }
  }

  const int32_t w = box.party_swap;
  if (w > 0) {
    // Searching from slot 40 down finds a copy in the reserve before one that is already active.
    const int32_t slot = FINDHERO(hero_of(w), -1, 2);
    const int32_t target = FIRST_FREE_SLOT_IN_ACTIVE_PARTY();
    if (slot >= 0 && target >= 0) DOSWAP(slot, target);
  } else if (w < 0) {
    const int32_t slot = FINDHERO(hero_of(w), 1, 2);
    if (slot >= 0) {
      int32_t target = -1;
      // Takes the highest free reserve slot, so the hero goes to the back.
      for (int32_t s = kPartySlots - 1; s >= ACTIVE_PARTY_SLOTS() && target < 0; --s)
        if (free_slot(s)) target = s;
      if (target >= 0) {
        DOSWAP(slot, target);
        // A party of one goes from slot 0 to 40 and is brought straight back to 0.
        if (ACTIVE_PARTY_SIZE() == 0) FORCEPARTY();
      }
    }
  }

  const int32_t u = box.party_lock;
  if (u != 0) {
    const int32_t slot = FINDHERO(hero_of(u), 1, 2);
    if (slot >= 0) party()[slot].locked = u > 0 ? 0 : -1;
  }
  PARTY_CHANGE_UPDATES();
}

void INNRESTORE() {
  for (int32_t s = 0; s < ACTIVE_PARTY_SLOTS(); ++s) {
    if (!occupied(s)) continue;
    HeroState& hero = party()[s];
    // Skipped before anything is restored, so a hero left dead gets no MP either.
    if (hero.cur[0] < 1 && PREFBIT(4)) continue;
    hero.cur[0] = hero.max[0];
    hero.cur[1] = hero.max[1];
    RESET_LEVELMP(s);
  }
  PARTY_CHANGE_UPDATES();
}

void UPDATE_HERO_STATE(HeroState& hero, const HeroDefinition& def) {
  if (!hero.hand_set) {
    hero.hand[0] = def.hand_a;
    hero.hand[1] = def.hand_b;
  }
  hero.rename_on_status = READBIT(def.bits.data(), 3, 0, kHeroBitRenameOnStatus) ? -1 : 0;
}
