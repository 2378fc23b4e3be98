#include "state/herowalkers.h"

#include "state/gamestate.h"

#include <string>

std::array<HeroWalker, kCaterpillarRanks> herow{};

namespace {

// Occupied party slots before slot; -1 for an empty slot or one outside 0-40.
int32_t rank_of_slot(int32_t slot) {
  if (slot < 0 || slot >= kPartySlots || GAMESTATE.party[slot].id < 0) return -1;
  int32_t rank = 0;
  for (int32_t s = 0; s < slot; ++s) rank += GAMESTATE.party[s].id >= 0;
  return rank;
}

}  // namespace

std::string HEROSLICECONTEXT::DESCRIPTION() {
  std::string text = "Hero rank " + std::to_string(rank_of_slot(party_slot)) + "/slot " + std::to_string(party_slot);
  if (party_slot < 0 || party_slot >= kPartySlots) return text;
  const HeroState& hero = GAMESTATE.party[party_slot];
  return text + ": ID " + std::to_string(hero.id) + " " + hero.name;
}

void reset_herowalkers() { herow = {}; }
