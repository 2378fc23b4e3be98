/*
 * Rebuilds what is derived from the party's slots after a change. A depth and a flag in state_run
 * link the deferring scopes with PARTY_CHANGE_UPDATES, which does its work only at depth 0.
 */
#include "state/partyupdates.h"

#include "state/autotags.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/staterecords.h"
#include "state/tags.h"

namespace {

constexpr int32_t kActiveSlots = 4;

}  // namespace

DeferPartyChangeUpdates::DeferPartyChangeUpdates() { ++state_run.deferred_updates.depth; }

DeferPartyChangeUpdates::~DeferPartyChangeUpdates() {
  // The depth drops before the call below, or that call would only set the flag again.
  if (--state_run.deferred_updates.depth > 0 || !state_run.deferred_updates.asked) return;
  state_run.deferred_updates.asked = false;
  PARTY_CHANGE_UPDATES();
}

void PARTY_CHANGE_UPDATES() {
  if (state_run.deferred_updates.depth > 0) {
    state_run.deferred_updates.asked = true;
    return;
  }
  UPDATE_HEROW_ON_PARTY_CHANGE();
  EVALHEROTAGS();
  EVALITEMTAGS();
  game_hooks.VISHERO();
  TAG_UPDATES(true);
}

void UPDATE_HEROW_ON_PARTY_CHANGE() {
  // Cleared first so that no rank keeps the slice of a hero who left. With slots 0 and 2 occupied,
  // rank 1 gets slot 2, and the ranks after it stay empty.
  for (HeroWalker& w : state_game.herow) {
    w.slice = nullptr;
    w.party_slot = -1;
  }
  int32_t rank = 0;
  for (int32_t s = 0; s < kActiveSlots; ++s) {
    const HeroState& hero = GAMESTATE.party[s];
    if (hero.id < 0) continue;
    state_game.herow[rank].party_slot = s;
    state_game.herow[rank].slice = hero.walkabout_slice;
    ++rank;
  }
}

void UPDATE_HEROSLICECONTEXT(int32_t slot) {
  if (slot < 0 || slot >= kPartySlots) return;
  Slice* sl = GAMESTATE.party[slot].walkabout_slice;
  if (!sl) return;
  if (auto* context = dynamic_cast<HEROSLICECONTEXT*>(sl->Context)) context->party_slot = slot;
}
