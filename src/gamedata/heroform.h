// Where the four active heroes stand in battle: the built-in diagonal and the
// game's own formations in heroform.reld (root "heroforms", in the working
// folder), which the player only reads.
#pragma once

#include "util/util.h"

#include <array>
#include <cstdint>

struct HeroFormationSlot {
  int32_t id = 0;   // the slot index in the defaults, -1 once read from the file; unused
  XYPair pos{};     // pixels from the hero-side anchor (240, 82) to the sprite's bottom centre
};

// Slots by active-party slot 0-3.
struct HeroFormation {
  std::array<HeroFormationSlot, 4> slots;
};

// Slot i: id i at (16 + 8 i, 40 + 20 i).
void DEFAULT_HERO_FORMATION(HeroFormation& form);
// The defaults, overlaid with what heroform.reld says of formation n.
void LOAD_HERO_FORMATION(HeroFormation& form, int32_t n);
