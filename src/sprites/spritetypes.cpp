/*
 * Holds the table of picture types and answers size and record-count questions from it, reaching
 * game data only through the replaceable gen_word hook. Sprite and palette pairs are released and
 * loaded together, with the type's row deciding whether a palette belongs to the sprite. The
 * remaining functions write picture references into game records and store 16-colour palettes in a
 * file of fixed-size records. INSTALL_SPRITE_HOOKS connects the cache to the graphics layer and
 * starts it.
 */
#include "sprites/spritetypes.h"

#include "formats/recordfile.h"
#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "image/image.h"
#include "os/debug.h"
#include "sprites/spritecache.h"
#include "sprites/spriteload.h"

#include <algorithm>
#include <vector>

namespace {

// The first row is type -1, so row order must follow the type numbers. The table must also stay
// above sprite_sizes, which copies it during start-up in order of definition.
const SpriteSizes kSpriteSizes = {{{
    {"Frame or Asset", {16, 16}, 1, true, -1, 0},
    {"Hero", {32, 40}, 8, true, 26, 0},
    {"Small Enemy", {34, 34}, 1, true, 27, 0},
    {"Medium Enemy", {50, 50}, 1, true, 28, 0},
    {"Large Enemy", {80, 80}, 1, true, 29, 0},
    {"Walkabout", {20, 20}, 8, true, 30, 0},
    {"Weapon", {24, 24}, 2, true, 31, 0},
    {"Attack", {50, 50}, 3, true, 32, 0},
    {"Box Border", {16, 16}, 16, true, 83, 0},
    {"Portrait", {50, 50}, 1, true, 84, 0},
    {"Backdrop", {320, 200}, 1, false, 100, -1},
    {"Enemy", {50, 50}, 1, true, 220, 0},
    {"Tileset", {320, 200}, 1, false, 33, 0},
    {"Tileset (tilestrip)", {20, 3200}, 1, false, 33, 0},
}}};

constexpr int32_t kGenWords = 500;
int32_t standin_gen[kGenWords];
int32_t scratch_word;

// Hands out a reference so that callers can write the word. The scratch word is zeroed on every
// bad index, so a value written there is not seen by the next lookup.
int32_t& standin_gen_word(int32_t index) {
  if (index < 0 || index >= kGenWords) {
    scratch_word = 0;
    return scratch_word;
  }
  return standin_gen[index];
}

constexpr SpriteHooks kDefaultHooks = {.gen_word = standin_gen_word};

constexpr int32_t kPalMark = 4444;
constexpr int32_t kPalRecordWords = 8;

}  // namespace

SpriteSizes sprite_sizes = kSpriteSizes;
void SETUP_SPRITE_SIZES() { sprite_sizes = kSpriteSizes; }

const std::array<std::string, kMaxSpriteType + 1> rgfx_filenames = {
    "heroes.rgfx",      "enemies.rgfx",  "enemies.rgfx",   "enemies.rgfx", "walkabouts.rgfx",
    "weapons.rgfx",     "attacks.rgfx",  "boxborders.rgfx", "portraits.rgfx", "backdrops.rgfx",
    "enemies.rgfx",     "tilesets.rgfx", "tilesets.rgfx",
};

SpriteHooks sprite_hooks = kDefaultHooks;
void reset_sprite_hooks() {
  sprite_hooks = kDefaultHooks;
  for (int32_t& w : standin_gen) w = 0;
}

// Backdrops have offset -1: a word of 5 gives last record 4, and a word of 0 gives -1, meaning no
// records.
int32_t LASTREC(int32_t sprtype) {
  if (sprtype < kMinSpriteType || sprtype > kMaxSpriteType) return -1;
  const SpriteTypeInfo& info = sprite_sizes[sprtype];
  if (info.last_record_word < 0) return -1;
  return sprite_hooks.gen_word(info.last_record_word) + info.last_record_offset;
}

void INSTALL_SPRITE_HOOKS() {
  install_sprite_cache_hooks();
  modex_hooks.SPRITE_CACHE_INIT = &SPRITE_CACHE_INIT;
  modex_hooks.SPRITE_CACHE_QUIT = &SPRITE_CACHE_QUIT;
  SPRITE_CACHE_INIT();
}

// ---------------------------------------------------------------------------
// Sprite and palette pairs

void UNLOAD_SPRITE_AND_PAL(SpritePalettePair& pair) {
  FRAME_UNLOAD(&pair.sprite);
  PALETTE16_UNLOAD(&pair.pal);
}

// The pair is emptied before the type is checked, so a refused type leaves it without its former
// contents. Type -1 is refused here although it has a table row.
void LOAD_SPRITE_AND_PAL(SpritePalettePair& pair, int32_t sprtype, int32_t record, int32_t pal) {
  UNLOAD_SPRITE_AND_PAL(pair);
  if (sprtype < 0 || sprtype > kMaxSpriteType) {
    DEBUG("load_sprite_and_pal: bad spritetype " + std::to_string(sprtype) + " (index " +
          std::to_string(record) + " pal " + std::to_string(pal) + ")");
    return;
  }
  pair.sprite = FRAME_LOAD(sprtype, record);
  if (sprite_sizes[sprtype].paletted) {
    // The default palette is known only once the sprite has loaded; without a sprite, -1 is passed
    // on as it is.
    if (pal == -1 && pair.sprite) pal = pair.sprite->defpal;
    pair.pal = PALETTE16_LOAD(pal, sprtype, record, true);
  } else if (pal != -1) {
    DEBUG("load_sprite_and_pal: spritetype " + std::to_string(sprtype) + " with pal " +
          std::to_string(pal));
  }
}

RELOAD::Node* WRITEPICPALNODE(RELOAD::Node* parent, const std::string& name, int32_t pic,
                              int32_t pal) {
  RELOAD::Node* node = RELOAD::SETCHILDNODE(parent, name.c_str());
  if (!node) return nullptr;
  RELOAD::SETCHILDNODE(node, "pic", pic);
  if (pal >= 0) RELOAD::SETCHILDNODE(node, "pal", pal);
  return node;
}

// Record 0 is the header (mark, last palette number), so palette n lies in record n + 1. With last
// 3 and palnum 6, records 5 and 6 are zeroed, the header's last becomes 6 and the colours go to
// record 7.
void PALETTE16_SAVE_TO_PAL(const Palette16* pal, const std::string& filename, int32_t palnum) {
  if (!pal) return;
  std::vector<int32_t> header(kPalRecordWords, 0);
  LOADRECORD(header, filename, kPalRecordWords, 0, false, false);
  if (header[0] != kPalMark) {
    showerror("Did not save 16-color palette: pal file appears corrupt", false, false);
    return;
  }
  int32_t last = header[1];
  if (last < palnum) {
    std::vector<int32_t> zeros(kPalRecordWords, 0);
    // Starting no lower than 0 keeps the zero fill off the header record when the stored last
    // number is below -1.
    for (int32_t n = std::max(last + 1, 0); n <= palnum - 1; n++)
      STORERECORD(zeros, filename, kPalRecordWords, n + 1);
    std::vector<int32_t> newheader(kPalRecordWords, 0);
    newheader[0] = kPalMark;
    newheader[1] = palnum;
    STORERECORD(newheader, filename, kPalRecordWords, 0);
  }
  if (palnum >= 0) {
    std::vector<int32_t> rec(kPalRecordWords, 0);
    // Two colours share a word, the even one in the low byte: colours 5 and 7 give 5 + 7 * 256 =
    // 1797.
    for (int32_t k = 0; k < kPalRecordWords; k++) rec[k] = pal->col[2 * k] | pal->col[2 * k + 1] << 8;
    STORERECORD(rec, filename, kPalRecordWords, palnum + 1);
  }
}
