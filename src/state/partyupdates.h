// What follows every change of who is in which party slot: the caterpillar
// walkers, the walkabout slices' slot numbers, the automatic tags, the
// walkabout sprites and whatever depends on tags.
#pragma once

#include <cstdint>

// UPDATE_HEROW_ON_PARTY_CHANGE, EVALHEROTAGS, EVALITEMTAGS, VISHERO,
// TAG_UPDATES(true), in that order.
void PARTY_CHANGE_UPDATES();
// While one lives, PARTY_CHANGE_UPDATES only notes that it was asked for, and
// the outermost one runs it once as it ends if it was: for a pass that changes
// the party many times and is read as a whole only afterwards (a saved party
// loaded hero by hero). Scopes nest.
class DeferPartyChangeUpdates {
 public:
  DeferPartyChangeUpdates();
  ~DeferPartyChangeUpdates();
  DeferPartyChangeUpdates(const DeferPartyChangeUpdates&) = delete;
  DeferPartyChangeUpdates& operator=(const DeferPartyChangeUpdates&) = delete;
};
// The scopes' count, a field of state_run (state/staterecords.h).
struct DeferredPartyUpdates {
  int32_t depth = 0;   // DeferPartyChangeUpdates alive
  bool asked = false;  // PARTY_CHANGE_UPDATES was asked for while one lived
  bool operator==(const DeferredPartyUpdates&) const = default;
};
// Every rank of herow emptied, then the occupied active slots 0-3 take ranks
// 0, 1, ... in slot order with their walkabout slices.
void UPDATE_HEROW_ON_PARTY_CHANGE();
// Writes slot into the HEROSLICECONTEXT of party slot's walkabout slice; a
// slice without one (or with another kind of context) is left alone.
void UPDATE_HEROSLICECONTEXT(int32_t slot);
