// The records of the caches of the tags the engine sets by itself for heroes
// and items (herotags and itemtags, in the folder's records).
#pragma once

#include "gamedata/heroes.h"

#include <cstdint>
#include <vector>

struct HeroTagsCache {
  int32_t have_hero = 0;  // in the party
  int32_t is_alive = 0;   // in the party and alive
  int32_t is_leader = 0;
  int32_t is_active = 0;  // in the active party
  std::vector<TagRangeCheck> checks;
  bool operator==(const HeroTagsCache&) const = default;
};

struct ItemTagsCache {
  int32_t have_tag = 0;      // in the inventory or equipped by anyone
  int32_t in_inventory = 0;
  int32_t is_equipped = 0;   // by any party member
  int32_t is_actively_equipped = 0;  // by the active party
  bool operator==(const ItemTagsCache&) const = default;
};
