// The caterpillar's four ranks (`herow`) and the context that ties a hero's
// walkabout slice to its party slot. Map mode moves the walkers; the party
// updates (state/partyupdates.h) link them to the active party.
#pragma once

#include "slices/slices.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct HeroWalker {
  int32_t party_slot = 0;  // 0-40; -1 when the rank is empty
  Slice* slice = nullptr;  // the hero's walkabout container, borrowed from the party record
  int32_t xgo = 0;         // pixels still to walk: positive left, negative right (20 a tile)
  int32_t ygo = 0;         // positive up, negative down
  int32_t wtog = 0;        // walk-animation counter
  int32_t speed = 0;       // pixels a tick
  std::vector<int32_t> zones;  // zones the hero stood in after its last step
};

inline constexpr int32_t kCaterpillarRanks = 4;

// Indexed by caterpillar rank 0-3; rank 0 is the leader.
extern std::array<HeroWalker, kCaterpillarRanks> herow;

// The context of a hero's walkabout container: its party slot, rewritten
// when heroes change slots. Saves and loads nothing.
class HEROSLICECONTEXT : public SliceContext {
 public:
  int32_t party_slot = 0;
  // "Hero rank " + rank + "/slot " + slot + ": ID " + id + " " + name.
  std::string DESCRIPTION() override;
};

// Every rank as constructed: all fields 0, no slice, no zones.
void reset_herowalkers();
