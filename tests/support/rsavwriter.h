// Hand-made .rsav save documents for tests and fuzz seeds: the node paths of
// the save document as Tree values, a whole document around chosen sections,
// and the damaged variants the readers must survive. The golden round trips
// use the production writer (GAMESTATE_TO_RELOAD) instead.
#pragma once

#include "support/gamebuilder.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rsav {

// The 2-bytes-a-word, low-byte-first string of bits 0..count-1 with the given
// bits on (words = count / 16 rounded up).
std::string bitset_data(int32_t count, const std::vector<int32_t>& on);

// "tags" or "onetime" with "count" and "data".
Tree bits_section(const std::string& name, int64_t count, const std::string& data);
// "script" holding "globals" with the given (id, value) globals, and "suspend".
Tree script_globals(const std::vector<std::pair<int32_t, int32_t>>& globals);
// "state" on map `map` with the caterpillar at the given pixel offsets from
// the save offset, camera, playtime and twelve stat caps of 0.
Tree state_section(int32_t map);
// One "slot" of "party" holding hero `id` (-1: none) at level lev, with
// in_battle, walkabout, four empty spell lists, level_mp, equipment; extra
// children go last.
Tree party_slot(int64_t slot, int32_t id, int32_t lev, std::vector<Tree> extra = {});
// "slices" with a "sprite_layer" whose children carry these handles.
Tree slices_with_handles(const std::vector<int64_t>& handles);

// A document: root `root_name` with "ver" (unless ver < 0) and the sections.
Tree document(std::vector<Tree> sections, int64_t ver = 6, const std::string& root_name = "rsav");
// The usual sections of a small saved game in writer order.
std::vector<Tree> usual_sections();

// The variants a reader must survive, each with a short name.
std::vector<std::pair<std::string, Tree>> variants();

}  // namespace rsav
