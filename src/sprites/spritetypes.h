// Sprite types: the table of every kind of game picture (caption, frame size,
// frames per set, palette use, where its record count lives), the sprite-set
// file of each type, the links to the game data this layer may not include,
// sprite/palette pairs and the sprite reference node of game records.
#pragma once

#include "formats/reload.h"
#include "util/util.h"

#include <array>
#include <cstdint>
#include <string>

struct Frame;
struct Palette16;
struct SpritePalettePair;  // image/image.h

struct SpriteTypeInfo {
  std::string caption;  // shown to the user and written into sprite-set files
  XYPair size;          // one frame, pixels
  int32_t frames;       // frames in one sprite set
  bool paletted;        // drawn through a Palette16
  int32_t last_record_word;    // gen index of the last record number; -1 for type -1
  int32_t last_record_offset;  // added to that word
};

inline constexpr int32_t kMinSpriteType = -1;
inline constexpr int32_t kMaxSpriteType = 12;

// Indexed by sprite type -1 to 12; out-of-range indices are a caller error.
struct SpriteSizes {
  std::array<SpriteTypeInfo, kMaxSpriteType - kMinSpriteType + 1> entries;
  SpriteTypeInfo& operator[](int32_t sprtype) { return entries[sprtype - kMinSpriteType]; }
  const SpriteTypeInfo& operator[](int32_t sprtype) const {
    return entries[sprtype - kMinSpriteType];
  }
};
extern SpriteSizes sprite_sizes;
// Fills sprite_sizes. Its static start already holds the table; this puts it
// back (for a fresh start in tests).
void SETUP_SPRITE_SIZES();

// Sprite-set file names by sprite type 0 to 12 (no directory).
extern const std::array<std::string, kMaxSpriteType + 1> rgfx_filenames;

// gen(last_record_word) + last_record_offset of the type; -1 for a type
// outside -1..12 or without a record word.
int32_t LASTREC(int32_t sprtype);

// ---------------------------------------------------------------------------
// Links to the game data (gen words), installed by the game layer. The
// default keeps a zeroed stand-in array of its own, as if no game were loaded.

struct SpriteHooks {
  // The gen word at index (0..499), writable; indices outside read and write
  // a scratch word.
  int32_t& (*gen_word)(int32_t index);
};
extern SpriteHooks sprite_hooks;
void reset_sprite_hooks();  // also zeroes the stand-in words

// Fills frame_sprite_hooks (gfx/frame.h) and the sprite-cache start and stop
// of modex_hooks (gfx/allmodex.h), and constructs the sprite cache.
void INSTALL_SPRITE_HOOKS();

// ---------------------------------------------------------------------------
// Sprite and palette pairs

// Releases what the pair holds, then loads (sprtype, record) through the
// sprite cache and, for paletted types, palette pal (-1: the sprite's default).
void LOAD_SPRITE_AND_PAL(SpritePalettePair& pair, int32_t sprtype, int32_t record, int32_t pal = -1);
void UNLOAD_SPRITE_AND_PAL(SpritePalettePair& pair);

// The child `name` of parent (made when missing, its content emptied) with
// `pic` and, when pal >= 0, `pal`.
RELOAD::Node* WRITEPICPALNODE(RELOAD::Node* parent, const std::string& name, int32_t pic,
                              int32_t pal = -1);

// Stores colours 0..15 of pal as palette number palnum of the ".pal" lump
// filename, extending the lump with zero palettes when needed. A lump without
// its 4444 mark is left alone (shown error).
void PALETTE16_SAVE_TO_PAL(const Palette16* pal, const std::string& filename, int32_t palnum);
