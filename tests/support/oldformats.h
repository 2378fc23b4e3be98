// Game data of the engine's first formats (versions 0 to 5) for the historic
// upgrade's tests, fuzz seeds and benchmarks: gen with the 1997 map words and
// the four password forms (written with gamedata/passwords.h's scrambles),
// old NPC placement and tile layer lumps, ".say" records with data where
// format 1 clears, the BSAVE ".dor", ".dt6" with the bits format 4 clears,
// the BSAVE ".pal" with trailing zero palettes, ".for" with words 34-35 set,
// and whole version-0 games.
#pragma once

#include "support/gamebuilder.h"
#include "support/olddata.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// gen words as gen_lump takes them: (index, value).
using GenWords = std::vector<std::pair<int32_t, int32_t>>;

// ---- gen ---------------------------------------------------------------------------

// 1997 data: gen(1 + m) = words[m].
GenWords words_1997(const std::vector<int32_t>& words);
// The password in each storage form, with the form's key (the hash form has none).
GenWords pw1_words(const std::string& password, int32_t key);
GenWords pw2_words(const std::string& password, int32_t key);  // bit positions scattered over gen(199..499)
GenWords pw3_words(const std::string& password, int32_t key);  // padded with scrambled bytes below 32
GenWords hash_words(const std::string& password);              // gen(5) = 257 and gen(92)
// words into gen in memory (later pairs win).
void put_gen_words(const GenWords& words);

// ---- Map lumps ------------------------------------------------------------------------

// An old NPC placement lump: 7 header bytes, then six blocks of 300 words
// (x, y + 1, id, dir, frame, pool); instance i of the block gets pattern
// values, its dir (i % 4), pool 0.
std::string old_npcl_lump();
inline constexpr int32_t kOldNpcLumpBytes = 7 + 6 * 300 * 2;
// An old one-layer tile map of pattern tiles in which every 7th tile is 158.
std::string old_tile_layer_lump(int32_t wide, int32_t high);

// ---- Record lumps ----------------------------------------------------------------------

// ".say" of `records` records of record_bytes (400 in old games): sane data in
// every field the text box record knows, and non-zero data at every position
// format 1 clears and at word 202 (when the record reaches it).
std::string old_say_lump(int32_t records, int32_t record_bytes);
// Per byte of a record of that lump, the bits format 1 leaves 0 (0xFF for
// whole bytes, 0x0F at byte 348); bytes past record_bytes are left out.
std::vector<uint8_t> format1_cleared_mask(int32_t record_bytes);
// The BSAVE ".dor": 6001 pattern words, or a first byte other than 0xFD.
std::string old_dor_lump(bool bad_header = false);
std::vector<int16_t> old_dor_words();
// ".dt6" of 80-byte records: pattern words, with bits 60, 2, 21-58 and 60-63
// of the bit set at word 20 set in even records (bit 60 clear in odd ones).
std::string old_dt6_lump(int32_t attacks);
// The old BSAVE ".pal": these 8-word palettes then `trailing_zero` zero ones.
using OldPalette = std::array<int16_t, 8>;
std::string old_bsave_pal_lump(const std::vector<OldPalette>& palettes, int32_t trailing_zero);
// ".for" of 40-word records, pattern words with words 34 and 35 non-zero.
std::string old_for_lump(int32_t formations);

// ---- Whole games --------------------------------------------------------------------------

// old_game(shape) at shape.version with the old lumps above for every map,
// text box, attack and formation, a PW1 password (PW2 from version 3) and 16-colour
// palettes 0-1 then three zero ones; with_map_lump false leaves ".map" out and
// puts the 1997 word 100 + m into gen(1 + m), except where gen holds a count,
// the version, the password, the element count or preference bits 0-15.
GameBuilder old_format_game(OldGameShape shape, bool with_map_lump);
