// What follows every change of who is in which party slot: the caterpillar
// walkers, the walkabout slices' slot numbers, the automatic tags, the
// walkabout sprites and whatever depends on tags.
#pragma once

#include <cstdint>

// UPDATE_HEROW_ON_PARTY_CHANGE, EVALHEROTAGS, EVALITEMTAGS, VISHERO,
// TAG_UPDATES(true), in that order.
void PARTY_CHANGE_UPDATES();
// Every rank of herow emptied, then the occupied active slots 0-3 take ranks
// 0, 1, ... in slot order with their walkabout slices.
void UPDATE_HEROW_ON_PARTY_CHANGE();
// Writes slot into the HEROSLICECONTEXT of party slot's walkabout slice; a
// slice without one (or with another kind of context) is left alone.
void UPDATE_HEROSLICECONTEXT(int32_t slot);
