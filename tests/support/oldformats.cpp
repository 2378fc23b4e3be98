/*
 * Makes lumps and gen words in the engine's earliest layouts, with non-zero data placed where an
 * upgrade step must clear or convert it. The gen makers return (index, value) pairs, which
 * put_gen_words stores in memory and old_format_game appends to the pairs it reads back from a
 * finished game. That function starts from old_game's lumps and puts the old layouts over them
 * under the same names. The record makers write fields at fixed byte offsets through helpers that
 * drop whatever falls outside a short record.
 */
#include "support/oldformats.h"

#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "gamedata/maplumps.h"
#include "gamedata/passwords.h"
#include "os/workingdir.h"
#include "support/gamedatalumps.h"
#include "support/tilemaplumps.h"
#include "support/testutil.h"

#include <algorithm>
#include <map>

namespace {

std::string s(int64_t n) { return std::to_string(n); }

void put16(std::string& bytes, size_t at, int32_t value) {
  // A word that does not fit whole is dropped, so callers can write every field they know into a
  // record of any length.
  if (at + 2 > bytes.size()) return;
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}
void append16(std::string& bytes, int32_t value) {
  bytes.push_back(static_cast<char>(value & 0xFF));
  bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
}
void put_text(std::string& bytes, size_t at, size_t n, const std::string& text) {
  // Longer text is cut at n bytes and shorter text is filled up with zeros, which overwrites what
  // the field held before.
  for (size_t k = 0; k < n && at + k < bytes.size(); ++k) bytes[at + k] = k < text.size() ? text[k] : '\0';
}

// Bytes into gen words from byte offset `first` on (low byte first).
void put_gen_bytes(GenWords& words, int32_t first, const std::vector<int32_t>& bytes) {
  std::map<int32_t, int32_t> packed;
  for (size_t j = 0; j < bytes.size(); ++j) {
    const int32_t at = first + static_cast<int32_t>(j);
    // Two neighbouring bytes meet in one word, the even offset in the low half: 0x34 and 0x12 from
    // offset 10 make word 5 equal 0x1234. The map gathers both halves before a pair is written,
    // since two pairs for one word would not merge.
    packed[at / 2] |= (bytes[j] & 0xFF) << (8 * (at % 2));
  }
  for (const auto& [word, value] : packed) words.push_back({word, static_cast<int16_t>(value)});
}

}  // namespace

// ---- gen ---------------------------------------------------------------------------

GenWords words_1997(const std::vector<int32_t>& words) {
  GenWords out;
  for (size_t m = 0; m < words.size() && 1 + m < kGenSize; ++m) out.push_back({static_cast<int32_t>(1 + m), words[m]});
  return out;
}

GenWords pw1_words(const std::string& password, int32_t key) {
  // The length and key have words of their own, and the letters take one word each from gen(5) on:
  // a password of 8 letters fills gen(5) to gen(12).
  GenWords out = {{genPassword6, static_cast<int32_t>(password.size())}, {genPassword5, key}};
  for (size_t i = 0; i < password.size(); ++i)
    out.push_back({5 + static_cast<int32_t>(i),
                   pw1_scramble(static_cast<unsigned char>(password[i]), key, static_cast<int32_t>(i))});
  return out;
}

GenWords pw2_words(const std::string& password, int32_t key) {
  // Longer passwords are cut to the letters whose bits fit the position words.
  const int32_t length = std::min<int32_t>(static_cast<int32_t>(password.size()), kPw2MaxBits / 8);
  const int32_t bits = length * 8;
  GenWords out = {{genPassword0, 0}, {genPassword4, bits - 1}, {genPassword3, key}};
  // Data bits go to gen(360..499), clear of the position words gen(200..359).
  constexpr int32_t first = (360 - kPw2BitBaseWord) * 16, room = (kGenSize - 360) * 16;
  std::map<int32_t, int32_t> data;
  for (int32_t i = 0; i < bits; ++i) {
    const int32_t byte = pw2_scramble(static_cast<unsigned char>(password[i / 8]), key, i / 8);
    // Steps of 37 share no factor with the room of 140 * 16 = 2240 bits, so no two password bits
    // land on the same place. Bit 61 (letter 7, bit 5) goes to 2257 % 2240 = 17, which is bit 1 of
    // gen(361).
    const int32_t position = first + (i * 37) % room;
    out.push_back({kPw2FirstPositionWord + i, position});
    if ((byte >> (i % 8)) & 1) data[kPw2BitBaseWord + position / 16] |= 1 << (position % 16);
  }
  // The cast turns a word with bit 15 set into the negative number gen holds. A word whose data
  // bits are all 0 gets no pair, so gen must already be 0 there.
  for (const auto& [word, value] : data) out.push_back({word, static_cast<int16_t>(value)});
  return out;
}

GenWords pw3_words(const std::string& password, int32_t key) {
  GenWords out = {{genPassword0, kPw3Form}, {genPassword1, key}};
  std::vector<int32_t> bytes;
  for (int32_t j = 0; j < kPw3Bytes; ++j) {
    // Bytes past the password get filler below 32, scrambled like the letters: after 8 letters,
    // byte 8 is 40 % 32 = 8.
    const int32_t plain = j < static_cast<int32_t>(password.size()) ? static_cast<unsigned char>(password[j]) : (j * 5) % 32;
    bytes.push_back(pw3_scramble(plain, key, j));
  }
  put_gen_bytes(out, kPw3FirstByte, bytes);
  return out;
}

GenWords hash_words(const std::string& password) {
  return {{genPassword0, kPasswordHashForm},
          {genPassword2, static_cast<int16_t>(PASSWORDHASH(password))},
          {genPassword1, 0}};
}

void put_gen_words(const GenWords& words) {
  for (const auto& [index, value] : words)
    if (index >= 0 && index < kGenSize) gamedata_game.gen[index] = value;
}

// ---- Map lumps ------------------------------------------------------------------------

std::string old_npcl_lump() {
  // The seven header bytes are left at zero.
  std::string bytes(7, '\0');
  for (int32_t block = 0; block < 6; ++block) {
    for (int32_t i = 0; i < 300; ++i) {
      // The lump stores all x values first, then all y values and so on, so each block picks its
      // one column from here. Instance 57 has x 7, y + 1 = 2, id 0, dir 1 and frame 1; the first
      // 20 instances alone have an id other than 0.
      const int32_t values[6] = {i % 50, i / 50 + 1, i < 20 ? i + 1 : 0, i % 4, i % 2, 0};
      append16(bytes, values[block]);
    }
  }
  return bytes;
}

std::string old_tile_layer_lump(int32_t wide, int32_t high) {
  TileMap layer;
  layer.wide = wide;
  layer.high = high;
  // Ordinary tiles stay below 150, so a 158 in the lump comes from the every-7th rule and not from
  // the pattern.
  for (int32_t i = 0; i < wide * high; ++i)
    layer.data.push_back(static_cast<uint8_t>(i % 7 == 0 ? 158 : (i * 13) % 150));
  return tilemap_file({layer});
}

// ---- Record lumps ----------------------------------------------------------------------

std::string old_say_lump(int32_t records, int32_t record_bytes) {
  std::string out;
  for (int32_t r = 0; r < records; ++r) {
    std::string rec(static_cast<size_t>(std::max(record_bytes, 0)), '\0');
    // Eight lines of 38 bytes fill bytes 0 to 303.
    for (int32_t line = 0; line < 8; ++line) put_text(rec, 38 * line, 38, "Box " + s(r) + " line " + s(line));
    // Kept by format 1, at values the loader keeps as they stand.
    const int32_t kept[] = {5, -3, 6, 7, 8, 9, 0, 10, -10, 11, 1, 12, -2};  // bytes 305..329
    for (size_t k = 0; k < std::size(kept); ++k) put16(rec, 305 + 2 * k, kept[k]);
    put16(rec, 343, -1);   // party swap
    put16(rec, 345, 1);    // party lock
    // Cleared: bytes 331..342
    const int32_t cleared[] = {13, 250, 14, 3, 15, -1};
    for (size_t k = 0; k < std::size(cleared); ++k) put16(rec, 331 + 2 * k, cleared[k]);
    // Bits 0 to 6 are set, so clearing the low four must leave 0x70.
    if (rec.size() > 348) rec[348] = 0x7F;  // bits 0-3 cleared, 4-6 kept
    put_text(rec, 349, 15, "Yes " + s(r));
    put16(rec, 364, 21);
    put_text(rec, 367, 15, "No " + s(r));
    put16(rec, 382, -22);
    // Words 192 to 199 are bytes 384 to 399, the end of a 400-byte record. The two loops after
    // this one write nothing in a record of that size; it takes 422 bytes to hold them all.
    for (int32_t w = 192; w <= 199; ++w) put16(rec, 2 * w, w - 180);  // cleared
    for (int32_t w = 200; w <= 206; ++w) put16(rec, 2 * w, w - 195);  // kept; word 202 for fix 11
    for (int32_t w = 207; w <= 210; ++w) put16(rec, 2 * w, 1 + (w - 207));  // cleared
    out += rec;
  }
  return out;
}

std::vector<uint8_t> format1_cleared_mask(int32_t record_bytes) {
  std::vector<uint8_t> mask(static_cast<size_t>(std::max(record_bytes, 0)), 0);
  auto clear = [&](int32_t from, int32_t to, uint8_t bits = 0xFF) {
    // Both ends of a range are included, and a range is cut where the record ends.
    for (int32_t b = from; b <= to && b < record_bytes; ++b) mask[b] = bits;
  };
  clear(331, 342);
  clear(348, 348, 0x0F);
  // Byte 366, between the two choices, is in neither range and so must survive.
  clear(349, 365);  // first choice text and tag (word 182)
  clear(367, 383);  // second choice text and tag (word 191)
  clear(384, 399);  // words 192-199
  clear(414, 421);  // words 207-210
  return mask;
}

std::vector<int16_t> old_dor_words() {
  std::vector<int16_t> words(6001);
  // Values run from 1 to 300 and are never 0, so a lost word shows: word 30 is 330 % 300 + 1 = 31.
  for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<int16_t>((i * 11) % 300 + 1);
  return words;
}

std::string old_dor_lump(bool bad_header) {
  std::string bytes = bsave_lump(old_dor_words());
  // Spoils the first byte alone; the length and all words stay as in the good lump.
  if (bad_header) bytes[0] = '\0';
  return bytes;
}

std::string old_dt6_lump(int32_t attacks) {
  std::string out;
  for (int32_t r = 0; r < attacks; ++r) {
    for (int32_t w = 0; w < 40; ++w) {
      int32_t value = (r * 7 + w) % 97 + 1;
      if (w == 18) value = 0x55;
      if (w >= 20 && w <= 22) value = -1;
      // Words 20 to 23 hold bits 0 to 63. 0xEFFF lacks bit 12 of word 23, which is bit 48 + 12 =
      // 60, so even and odd records differ in that one bit of the set.
      if (w == 23) value = r % 2 == 0 ? -1 : static_cast<int16_t>(0xEFFF);
      append16(out, value);
    }
  }
  return out;
}

std::string old_bsave_pal_lump(const std::vector<OldPalette>& palettes, int32_t trailing_zero) {
  std::vector<int16_t> words;
  for (const OldPalette& p : palettes) words.insert(words.end(), p.begin(), p.end());
  // Each palette is 8 words, so two palettes and three zero ones make 40 words. A negative count
  // adds none.
  words.resize(words.size() + 8 * static_cast<size_t>(std::max(trailing_zero, 0)), 0);
  return bsave_lump(words);
}

std::string old_for_lump(int32_t formations) {
  std::string out;
  // Words 34 and 35 get 100 and up, out of reach of the pattern's 0 to 60, so they can be told
  // from their neighbours.
  for (int32_t f = 0; f < formations; ++f)
    for (int32_t w = 0; w < 40; ++w) append16(out, w == 34 || w == 35 ? 100 + f : (f * 3 + w) % 61);
  return out;
}

// ---- Whole games --------------------------------------------------------------------------

GameBuilder old_format_game(OldGameShape shape, bool with_map_lump) {
  GameBuilder game = old_game(shape);
  const std::string& a = shape.archinym;

  // gen as old_game made it, plus the old-format words.
  const std::string gen_bytes = game.lump_bytes(a + ".gen");
  GenWords words;
  // Words start after the 7-byte BSAVE header, low byte first. The cast brings back negative
  // values, and the size test needs both bytes of a word to be present.
  for (int32_t i = 0; i < kGenSize && 7 + 2 * static_cast<size_t>(i) + 1 < gen_bytes.size(); ++i)
    words.push_back({i, static_cast<int16_t>(static_cast<uint8_t>(gen_bytes[7 + 2 * i]) |
                                             static_cast<uint8_t>(gen_bytes[8 + 2 * i]) << 8)});
  // The second palette is zero up to its last word, so a search for trailing zero palettes has to
  // look at all 8 words before dropping one.
  const std::vector<OldPalette> palettes = {{1, 2, 3, 4, 5, 6, 7, 8}, {0, 0, 0, 0, 0, 0, 0, 9}};
  constexpr int32_t trailing_zero = 3;
  // Counts the zero palettes as well: 2 + 3 - 1 = 4. The old pair for this word is still in the
  // list, so this relies on the later pair winning.
  words.push_back({genHighestPalette, static_cast<int32_t>(palettes.size()) + trailing_zero - 1});
  const GenWords lock = shape.version < 3 ? pw1_words("lockword", 9) : pw2_words("lockword", 9);
  words.insert(words.end(), lock.begin(), lock.end());
  if (!with_map_lump) {
    // Words the game needs as they are (counts, version, password, elements,
    // preferences) keep them: a game of many maps gets no 1997 word there.
    std::vector<int32_t> per_map;
    for (int32_t m = 0; m < shape.maps; ++m) per_map.push_back(100 + m);
    auto needed = [&](int32_t index) {
      if (index == genVersion || index == genNumElements || index == genPrefBits1 || index == genPassword5 ||
          index == genPassword6 || (index >= genPassword2 && index <= genPassword4))
        return true;
      // Other words are kept when they already hold something, and the 1997 word goes in where
      // they are 0. For map 0 that is 100 in gen(1).
      return std::any_of(words.begin(), words.end(), [&](const auto& w) { return w.first == index && w.second != 0; });
    };
    for (const auto& word : words_1997(per_map))
      if (!needed(word.first)) words.push_back(word);
  }
  game.add_lump(a + ".gen", gen_lump(words));

  // The map lump is left out by copying every other lump into a new builder. This comes before the
  // old layouts are added, which then go into the copy.
  if (!with_map_lump) {
    GameBuilder without;
    for (const std::string& name : game.lump_names())
      if (name != a + ".map") without.add_lump(name, game.lump_bytes(name));
    game = without;
  }
  // Replaces the NPC placement and tile lumps of each map; the passability, foe, door and NPC
  // definition lumps stay as old_game made them.
  for (int32_t m = 0; m < shape.maps; ++m) {
    game.add_lump(map_lump_name(a, m, "l"), old_npcl_lump())
        .add_lump(map_lump_name(a, m, "t"), old_tile_layer_lump(shape.map_wide, shape.map_high));
  }
  // Uses the record size that binsize.bin states for this shape, so the lump and the versioning
  // file agree.
  if (shape.textboxes > 0) game.add_lump(a + ".say", old_say_lump(shape.textboxes, old_game_record_bytes(shape, binSAY)));
  game.add_lump(a + ".dor", old_dor_lump());
  if (shape.attacks > 0) game.add_lump(a + ".dt6", old_dt6_lump(shape.attacks));
  game.add_lump(a + ".pal", old_bsave_pal_lump(palettes, trailing_zero));
  if (shape.formations > 0) game.add_lump(a + ".for", old_for_lump(shape.formations));
  return game;
}
