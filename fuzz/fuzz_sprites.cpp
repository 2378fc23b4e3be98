// The sprite readers on one input: its first byte picks the reader and its
// arguments, the rest is the file. Readers: a .rgfx sprite-set file (every set
// it names, its counts and global animations), a 4-bit pt lump record, a
// planar mxs page and its tileset strip.
#include "fuzzsupport.h"

#include "formats/reload.h"
#include "gfx/frame.h"
#include "sprites/frameset.h"
#include "sprites/rgfx.h"
#include "sprites/spritecache.h"
#include "sprites/spriteload.h"
#include "sprites/spriteset.h"
#include "sprites/spritetypes.h"

#include <cstdint>

namespace {

// Bounds the time one file can take, however many sets it lists.
constexpr int kMaxSets = 64;

// A null frame is a reader's refusal and passes; a frame that is returned must have at least one
// pixel and one array element.
void check_frames(Frame* fr, const char* what) {
  if (!fr) return;
  if (fr->w < 1 || fr->h < 1 || fr->arraylen < 1)
    fuzz::finding(std::string(what) + " gave a frame of " + std::to_string(fr->w) + "x" +
                  std::to_string(fr->h) + "x" + std::to_string(fr->arraylen));
}

void read_rgfx(const std::string& path, uint8_t arg) {
  RELOAD::Doc* doc = RGFX_OPEN(path, false, arg & 1 ? RELOAD::kLoadAll : 0);
  if (!doc) return;
  // Bit 0 chose the load flag, bits 1 to 4 give the sprite type with 11 to 15 lowered to 10, and
  // bit 5 is the set loader's last argument. An arg of 43 means load all, type 5, bit 5 set.
  int32_t sprtype = arg >> 1 & 15;
  if (sprtype > 10) sprtype = 10;
  for (int32_t t = 0; t <= 10; t++) RGFX_NUM_SPRITESETS(doc, t);
  RELOAD::Node* sets = RELOAD::FIRSTCHILD(RELOAD::DOCUMENTROOT(doc), "spritesets");
  int n = 0;
  for (RELOAD::Node* s = RELOAD::FIRSTCHILD(sets, "spriteset"); s && n < kMaxSets;
       s = RELOAD::NEXTSIBLING(s, "spriteset"), n++) {
    Frame* fr = RGFX_LOAD_SPRITESET(doc, sprtype, static_cast<int32_t>(RELOAD::GETINTEGER(s)), arg & 32);
    check_frames(fr, "RGFX_LOAD_SPRITESET");
    if (fr) {
      if (fr->w > kMaxFramesetSize || fr->h > kMaxFramesetSize) fuzz::finding("frameset over 4096");
      if (fr->sprset) FIND_ANIMATION(fr->sprset, "walk left");
      // Saving goes to a separate document, so the one whose siblings are being walked stays
      // unchanged.
      RELOAD::Doc* out = RGFX_CREATE_DOC();
      RGFX_SAVE_SPRITESET(out, fr, sprtype, 0, -1);
      RELOAD::FREEDOCUMENT(out);
    }
    FRAME_UNLOAD(&fr);
  }
  SPRITESET* globals = RGFX_LOAD_GLOBAL_ANIMATIONS(doc);
  SPRITESET_UNLOAD(globals);
  RELOAD::FREEDOCUMENT(doc);
  // Each input is written under the same file name, so sprites cached from this one must not
  // outlast it.
  SPRITE_EMPTY_CACHE();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t arg = data[0];
  const std::string path = fuzz::write_input("input.sprite", data + 1, size - 1);
  // The top two bits choose the reader. Bit 6 has no use inside read_rgfx, so 0 and 1 do the same.
  switch (arg >> 6) {
    case 0:
    case 1:
      read_rgfx(path, arg);
      break;
    case 2: {
      // The low four bits wrap into 0..10, and 9 is replaced by 0. An arg of 159 gives type 15 %
      // 11 = 4, with 1 from bits 4 and 5 as the loader's second argument.
      int32_t sprtype = (arg & 15) % 11;
      if (sprtype == 9) sprtype = 0;
      const SpriteTypeInfo& info = sprite_sizes[sprtype];
      Frame* fr = FRAME_LOAD_4BIT(path, arg >> 4 & 3, info.frames, info.size.x, info.size.y);
      check_frames(fr, "FRAME_LOAD_4BIT");
      FRAME_UNLOAD(&fr);
      break;
    }
    default: {
      Frame* page = FRAME_LOAD_MXS(path, arg & 3);
      check_frames(page, "FRAME_LOAD_MXS");
      // The strip is made from the page, so the page is kept until the strip has been checked and
      // unloaded.
      Frame* strip = MXS_FRAME_TO_TILESET(page);
      check_frames(strip, "MXS_FRAME_TO_TILESET");
      FRAME_UNLOAD(&strip);
      FRAME_UNLOAD(&page);
      break;
    }
  }
  return 0;
}
