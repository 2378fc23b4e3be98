// A game's slice tree with map mode's slices, as map-slice, walkabout and
// camera tests need it: map mode's hooks installed, the tree built, heroes
// joined to party slots with walkabouts, and a text dump of a subtree.
#pragma once

#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "map/mapentry.h"
#include "map/walkabouts.h"
#include "slices/slicelookup.h"
#include "slices/slices.h"
#include "sprites/spritetypes.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/partyupdates.h"
#include "support/gamedatalumps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Map mode's hooks and the game's slice tree, with walkabout sprite sets up
// to 20 so pictures aren't clamped to 0.
inline void set_up_map_mode_slices() {
  sprite_hooks.gen_word = [](int32_t index) -> int32_t& { return gamedata_game.gen[index]; };
  gamedata_game.gen[sprite_sizes[4].last_record_word] = 20 - sprite_sizes[4].last_record_offset;
  init_slices();
  INSTALL_MAP_HOOKS();
  SETUPGAMESLICES();
}

// binsize.bin stating this engine's record sizes.
inline std::string current_binsize_lump() {
  std::vector<int32_t> sizes;
  for (int32_t e = 0; e < kBinsizeEntries; e++) sizes.push_back(CURBINSIZE(e));
  return binsize_lump(sizes);
}

class MapSliceTest : public testing::Test {
 protected:
  void SetUp() override { set_up_map_mode_slices(); }
  void TearDown() override { CLEANUP_GAME_SLICES(); }

  // Hero id in party slot with a walkabout; the caterpillar ranks follow.
  static Slice* join(int32_t slot, int32_t id = 0) {
    HeroState& hero = GAMESTATE.party[slot];
    hero.id = id;
    hero.name = "H" + std::to_string(slot);
    hero.walkabout_slice = CREATE_HERO_SLICES(slot);
    UPDATE_HEROW_ON_PARTY_CHANGE();
    return hero.walkabout_slice;
  }

  // One line a slice, two spaces a level: its lookup name (else its type),
  // its context, and "hidden" for an invisible one. Walkabouts' own children
  // are left out.
  static std::string dump(Slice* sl, int32_t depth = 0) {
    std::string out(static_cast<size_t>(depth) * 2, ' ');
    out += sl->Lookup ? SLICELOOKUPCODENAME(sl->Lookup) : SLICETYPENAME(sl);
    if (sl->Context) out += " [" + sl->Context->DESCRIPTION() + "]";
    if (!sl->Visible) out += " hidden";
    out += "\n";
    if (!sl->Context)
      for (Slice* ch = sl->FirstChild; ch; ch = ch->NextSibling) out += dump(ch, depth + 1);
    return out;
  }
};
