/*
 * Builds test lumps whose contents follow from small numeric arguments, so a test can work out the
 * expected records itself. Word lists become either raw record bytes or the int buffers that
 * item_lump takes, while heroes and NPCs are filled as definitions and packed by their lump
 * makers. For sprites, one function computes the pixels and another packs them, so a test can
 * compare against the same function that filled the lump.
 */
#include "support/oldrecords.h"

#include "gamedata/heroes.h"
#include "gamedata/npcs.h"
#include "gamedata/sanity.h"
#include "sprites/spritetypes.h"
#include "support/herolumps.h"
#include "support/maplumps.h"
#include "support/recordlumps.h"

#include <gtest/gtest.h>

std::string word_records_lump(int32_t record_bytes, const std::vector<RecordWords>& records) {
  std::string out;
  for (const RecordWords& words : records) {
    std::string record(static_cast<size_t>(record_bytes), '\0');
    for (const auto& [w, value] : words) {
      // EXPECT_TRUE fails the test but lets it run on, so the bound is checked again below to keep
      // the writes inside the string. The word's high byte decides: with record_bytes 5, word 1
      // ends at byte 3 and is kept, word 2 would need byte 5 and is dropped.
      EXPECT_TRUE(w >= 0 && 2 * w + 1 < record_bytes) << "word_records_lump: word " << w << " is past the record";
      if (w < 0 || 2 * w + 1 >= record_bytes) continue;
      record[2 * w] = static_cast<char>(value & 0xFF);
      record[2 * w + 1] = static_cast<char>((value >> 8) & 0xFF);
    }
    out += record;
  }
  return out;
}

std::vector<int32_t> word_buffer(int32_t words, const RecordWords& set) {
  std::vector<int32_t> buf(static_cast<size_t>(words), 0);
  for (const auto& [w, value] : set) {
    EXPECT_TRUE(w >= 0 && w < words) << "word_buffer: word " << w << " is past the buffer";
    if (w >= 0 && w < words) buf[w] = value;
  }
  return buf;
}

std::string old_flag_heroes_dt0(const std::vector<int32_t>& flags) {
  std::vector<HeroDefinition> heroes(flags.size());
  for (size_t k = 0; k < flags.size(); ++k) {
    HeroDefinition& hero = heroes[k];
    hero.name = "Hero" + std::to_string(k);
    // Flags 0x00050201 give bits[0] = 0x0201 (weak to element 0, strong to element 1) and bits[1]
    // = 0x0005 (absorbs elements 0 and 2).
    hero.bits[0] = flags[k] & 0xFFFF;
    hero.bits[1] = (flags[k] >> 16) & 0xFFFF;
    hero.elementals.fill(3.0f);
    hero.portrait_sprite = 5;
    hero.portrait_palette = 6;
  }
  return dt0_lump(heroes);
}

std::string old_element_items(const std::vector<int32_t>& flags) {
  std::vector<std::vector<int32_t>> buffers;
  for (int32_t f : flags) buffers.push_back(word_buffer(240, {{0, 1}, {70, f & 0xFFFF}, {71, (f >> 16) & 0xFFFF}}));
  return item_lump(buffers);
}

std::string numbered_npc_definitions(int32_t count) {
  std::vector<NpcDefinition> defs(static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k) defs[k].picture = k + 1;
  return npcd_lump(defs);
}

std::vector<FramePixels> old_sprite_frames(int32_t sprtype, int32_t record) {
  const SpriteTypeInfo& info = sprite_sizes[sprtype];
  std::vector<FramePixels> frames;
  // The last argument varies with type, record and frame: type 2, record 1, frame 0 gets 20 + 3 +
  // 0 = 23.
  for (int32_t f = 0; f < info.frames; ++f)
    frames.push_back(pattern_pixels(info.size.x, info.size.y, 10 * sprtype + 3 * record + f));
  return frames;
}

FramePixels old_backdrop_page(int32_t page) { return pattern_pixels(320, 200, 5 + page, 256); }

void add_old_sprite_lumps(GameBuilder& game, const std::string& prefix, int32_t records, int32_t pages) {
  // t picks the frame size as well as the file extension, so the size given to pt_lump agrees with
  // the pixels old_sprite_frames made for it.
  for (int32_t t = 0; t <= 8; ++t) {
    std::vector<std::vector<FramePixels>> sets;
    for (int32_t r = 0; r < records; ++r) sets.push_back(old_sprite_frames(t, r));
    game.add_lump(prefix + ".pt" + std::to_string(t), pt_lump(sprite_sizes[t].size.x, sprite_sizes[t].size.y, sets));
  }
  std::vector<FramePixels> backdrops;
  for (int32_t p = 0; p < pages; ++p) backdrops.push_back(old_backdrop_page(p));
  game.add_lump(prefix + ".mxs", mxs_lump(backdrops));
}
