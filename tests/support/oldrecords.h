// Records as data from before the record-rewriting fixes and the sprite
// conversions left them: lumps of word records with chosen words set, heroes
// and items with the old element flags, NPC lists of any length, blank door
// links, and the old ".pt" and ".mxs" sprite lumps of a game with the
// sprite pixels they should keep.
#pragma once

#include "support/gamebuilder.h"
#include "support/spritefiles.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// (word, value) pairs of one record; the other words are 0.
using RecordWords = std::vector<std::pair<int32_t, int32_t>>;

// One record of record_bytes bytes per entry, little-endian 16-bit words.
// Words past the record are a fixture bug (reported, left out).
std::string word_records_lump(int32_t record_bytes, const std::vector<RecordWords>& records);
// A word buffer of `words` zeros with these words set.
std::vector<int32_t> word_buffer(int32_t words, const RecordWords& set);

// ".dt0" at this engine's record size: hero k has the old element flags
// flags[k] (bits 0-7 weak, 8-15 strong, 16-23 absorb, for elements 0-7),
// element multipliers all 3.0 (so a rewrite shows) and portrait 5, palette 6.
std::string old_flag_heroes_dt0(const std::vector<int32_t>& flags);

// ".itm" at this engine's record size: item k has the old element bit set
// flags[k] in words 70-71 and element multipliers (words 82 on) all 0.
std::string old_element_items(const std::vector<int32_t>& flags);

// The "n" lump of `count` NPC definitions, definition k with picture k + 1.
std::string numbered_npc_definitions(int32_t count);

// ---- Old sprite lumps ---------------------------------------------------------------

// The pixels of record r of sprite type t (0..8) in old_sprite_lumps: frame f
// pattern_pixels(w, h, 10 * t + 3 * r + f).
std::vector<FramePixels> old_sprite_frames(int32_t sprtype, int32_t record);
// The pixels of backdrop page p: pattern_pixels(320, 200, 5 + p, 256).
FramePixels old_backdrop_page(int32_t page);
// Adds prefix + ".pt0" to ".pt8" with `records` records of those pixels and
// prefix + ".mxs" with `pages` backdrop pages.
void add_old_sprite_lumps(GameBuilder& game, const std::string& prefix, int32_t records, int32_t pages);
