/*
 * Turns stored sprites into frame arrays. FRAME_LOAD_UNCACHED chooses the source: types 11 and 12
 * come straight from the til lump, while the rest try the sprite-set file first and fall back to
 * the mxs lump (type 9) or a pt lump. The lump readers fetch a whole record into a buffer, close
 * the file and only then unpack pixels. Missing or short lumps mostly end as blank frames rather
 * than null, so a null result usually means that no frame could be made. STOREMXS packs pixels in
 * the layout FRAME_LOAD_MXS unpacks.
 */
#include "sprites/spriteload.h"

#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "os/debug.h"
#include "os/fileio.h"
#include "os/filelayer.h"
#include "sprites/rgfx.h"
#include "sprites/spritecache.h"
#include "sprites/spriteconvert.h"
#include "sprites/spriteset.h"
#include "sprites/spritetypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kPageW = 320;
constexpr int32_t kPageH = 200;
// Plane p holds the pixels whose x leaves remainder p when divided by 4, 80 bytes per row.
constexpr int32_t kPlaneBytes = kMxsPageBytes / 4;
constexpr int32_t kRowBytes = kPageW / 4;
constexpr int32_t kTile = 20;
constexpr double kSlowLoad = 0.1;  // seconds

std::string num(int64_t v) { return std::to_string(v); }

int64_t elapsed_ms(double start) { return std::lrint((TIMER() - start) * 1000); }

// Reads count bytes at the 0-based offset into buf; what the file lacks is 0.
void read_zero_filled(int32_t fh, int64_t offset, uint8_t* buf, int32_t count) {
  int32_t got = 0;
  // FILE_GET counts positions from 1, hence the + 1. A failed read counts as nothing read, so the
  // whole buffer is cleared.
  if (FILE_GET(fh, offset + 1, buf, count, &got) != fileOK) got = 0;
  // Clamped to 0..count so that the size passed to memset can't go negative and wrap.
  got = std::max(0, std::min(got, count));
  std::memset(buf + got, 0, static_cast<size_t>(count - got));
}

}  // namespace

// FRAME_LOAD is in spritecache.cpp, beside the look-up its hits inline.

Frame* FRAME_LOAD_UNCACHED(int32_t sprtype, int32_t record) {
  // Record 999999 is the cache's key of the type's global animations.
  if (sprtype < 0 || sprtype > kMaxSpriteType || record < 0 || record >= kGlobalAnimRecord) {
    debugc(errBug, "frame_load: invalid type=" + num(sprtype) + " and rec=" + num(record));
    return nullptr;
  }
  double start = TIMER();
  Frame* ret = nullptr;
  if (sprtype == 11 || sprtype == 12) {
    ret = FRAME_LOAD_MXS(GRAPHICS_FILE("til"), record);
    if (!ret) return nullptr;
    if (sprtype == 12) {
      // The strip is a copy of the page's pixels, so the page can be released straight after.
      Frame* strip = MXS_FRAME_TO_TILESET(ret);
      FRAME_UNLOAD(&ret);
      ret = strip;
    }
  } else {
    ret = RGFX_LOAD_SPRITESET(sprtype, record, false);
    // Engine code picks frames by the type's layout; a short set shows frame 0 for the rest.
    if (ret && ret->arraylen < sprite_sizes[sprtype].frames)
      debugc(errError, sprite_sizes[sprtype].caption + " sprite " + num(record) + " has " +
                           num(ret->arraylen) + " of the " + num(sprite_sizes[sprtype].frames) +
                           " frames its type has");
    if (!ret && sprtype == 9) {
      ret = FRAME_LOAD_MXS(GRAPHICS_FILE("mxs"), record);
      // Called for its side effect: it attaches a SPRITESET to the array, without which
      // SPRITESET_LOAD would return null for this sprite.
      if (ret) SPRITESET_FOR_FRAME(ret);
    } else if (!ret) {
      const SpriteTypeInfo& info = sprite_sizes[sprtype];
      ret = FRAME_LOAD_4BIT(GRAPHICS_FILE("pt" + num(sprtype)), record, info.frames, info.size.x,
                            info.size.y);
      if (!ret) ret = FRAME_NEW(info.size.x, info.size.y, info.frames, true);
      if (ret) {
        INITIALISE_BACKCOMPAT_PT_FRAMEIDS(ret, sprtype);
        SPRITESET* sprset = SPRITESET_FOR_FRAME(ret);
        // The reference returned here passes to the record, whose destructor gives it back.
        if (sprset) sprset->global_animations = LOAD_GLOBAL_ANIMATIONS(sprtype);
      }
    }
  }
  if (TIMER() - start > kSlowLoad)
    DEBUGINFO("FRAME_LOAD_UNCACHED(" + num(sprtype) + "," + num(record) + ") took " +
              num(elapsed_ms(start)) + "ms");
  return ret;
}

// Frames lie one after another, two pixels to a byte. With 8 frames of 20x20, a frame takes 200
// bytes and record 3 starts at byte 3 * 8 * 200 = 4800.
Frame* FRAME_LOAD_4BIT(const std::string& filename, int32_t record, int32_t frames, int32_t w,
                       int32_t h) {
  int32_t fh = 0;
  if (filename.empty() || OPENFILE(filename, FOR_BINARY | ACCESS_READ, fh) != fileOK) {
    DEBUGERROR("frame_load_4bit: could not open " + filename);
    return nullptr;
  }
  Frame* ret = FRAME_NEW(w, h, frames, false);
  if (!ret) {
    lazyclose(fh);
    return nullptr;
  }
  int32_t frame_bytes = static_cast<int32_t>(std::lrint(w * static_cast<double>(h) / 2));
  std::vector<uint8_t> buf(static_cast<size_t>(frame_bytes) * frames, 0);
  // A negative record skips the read and leaves the buffer zero, giving blank frames.
  if (record >= 0)
    read_zero_filled(fh, int64_t{record} * frames * frame_bytes, buf.data(),
                     static_cast<int32_t>(buf.size()));
  lazyclose(fh);
  for (int32_t f = 0; f < frames; f++) {
    const uint8_t* data = buf.data() + static_cast<size_t>(f) * frame_bytes;
    Frame& fr = ret[f];
    int32_t idx = 0;
    for (int32_t x = 0; x < w; x++) {
      for (int32_t y = 0; y < h; y += 2) {
        // With an odd h each column uses (h + 1) / 2 bytes, so a frame can ask for more than
        // frame_bytes: 3x5 asks for 9 and has 8. The ninth reads as 0 instead of touching the next
        // frame's data.
        uint8_t byte = idx < frame_bytes ? data[idx] : 0;
        idx++;
        // Byte 0xA3 puts colour 10 at y and colour 3 at y + 1.
        fr.image[int64_t{y} * fr.pitch + x] = byte >> 4;
        if (y + 1 < h) fr.image[int64_t{y + 1} * fr.pitch + x] = byte & 15;
      }
    }
  }
  return ret;
}

Frame* FRAME_LOAD_MXS(const std::string& filename, int32_t page) {
  double start = TIMER();
  // Made blank before anything is checked, so every failure below can simply return it.
  Frame* ret = FRAME_NEW(kPageW, kPageH, 1, true);
  if (!ret) return nullptr;
  if (page < 0) {
    debugc(errBug, "frame_load_mxs: attempted to read a negative record number " + num(page));
    return ret;
  }
  int32_t fh = 0;
  if (filename.empty() || OPENFILE(filename, FOR_BINARY | ACCESS_READ, fh) != fileOK) {
    DEBUGERROR("frame_load_mxs: Couldn't open " + filename);
    return ret;
  }
  int64_t length = FILE_LOF(fh);
  // The whole page has to be present: page 2 needs 192000 bytes. A partly stored last page
  // therefore loads blank, not half filled.
  if (length < (int64_t{page} + 1) * kMxsPageBytes) {
    DEBUGERROR("frame_load_mxs: wanted page " + num(page) + "; " + filename + " is only " +
               num(length) + " bytes");
    lazyclose(fh);
    return ret;
  }
  // Reused between calls, one buffer per thread. The read fills or clears all of it, so no pixels
  // of an earlier page survive.
  static thread_local uint8_t planes[kMxsPageBytes];
  read_zero_filled(fh, int64_t{page} * kMxsPageBytes, planes, kMxsPageBytes);
  lazyclose(fh);
  for (int32_t y = 0; y < kPageH; y++) {
    uint8_t* out = ret->image + int64_t{y} * ret->pitch;
    const uint8_t* p0 = planes + y * kRowBytes;
    const uint8_t* p1 = p0 + kPlaneBytes;
    const uint8_t* p2 = p1 + kPlaneBytes;
    const uint8_t* p3 = p2 + kPlaneBytes;
    // Each step takes one byte from every plane to make four neighbouring pixels: x = 13 is byte 3
    // of the row in plane 1.
    for (int32_t i = 0; i < kRowBytes; i++) {
      out[4 * i] = p0[i];
      out[4 * i + 1] = p1[i];
      out[4 * i + 2] = p2[i];
      out[4 * i + 3] = p3[i];
    }
  }
  if (TIMER() - start > kSlowLoad)
    DEBUGINFO("FRAME_LOAD_MXS(" + filename + ") took " + num(elapsed_ms(start)) + "ms");
  return ret;
}

Frame* MXS_FRAME_TO_TILESET(Frame* page) {
  if (!page || !page->image) {
    debugc(errError, "MXS_FRAME_TO_TILESET:  NULL Frame.image");
    return nullptr;
  }
  if (page->w < kPageW || page->h < kPageH) {
    debugc(errError, "MXS_FRAME_TO_TILESET: page smaller than 320x200");
    return nullptr;
  }
  Frame* strip = FRAME_NEW(kTile, kTile * 160, 1);
  if (!strip) return nullptr;
  // Tiles go left to right, then down: row 2, column 5 is tile 37 and starts at y = 740. Rows are
  // written back to back, so the strip's pitch must equal its width of 20.
  uint8_t* out = strip->image;
  for (int32_t i = 0; i < 10; i++) {
    for (int32_t j = 0; j < 16; j++) {
      for (int32_t row = 0; row < kTile; row++) {
        std::memcpy(out, page->image + int64_t{kTile * i + row} * page->pitch + kTile * j, kTile);
        out += kTile;
      }
    }
  }
  return strip;
}

void LOADMXS(const std::string& filename, int32_t page, Frame* dest) {
  if (!dest) return;
  FRAME_CLEAR(dest, 0);
  Frame* pg = FRAME_LOAD_MXS(filename, page);
  if (!pg) return;
  FRAME_DRAW(pg, nullptr, 0, 0, false, dest);
  FRAME_UNLOAD(&pg);
}

void STOREMXS(const std::string& filename, int32_t page, Frame* src) {
  if (!src || !src->image) {
    debugc(errError, "STOREMXS:  NULL Frame.image");
    return;
  }
  if (src->w < kPageW || src->h < kPageH || page < 0) {
    debugc(errError, "STOREMXS: bad page " + num(page) + " or Frame smaller than 320x200");
    return;
  }
  int32_t fh = 0;
  if (OPENFILE(filename, FOR_BINARY | ACCESS_READ_WRITE, fh) != fileOK) return;
  std::vector<uint8_t> planes(kMxsPageBytes);
  for (int32_t p = 0; p < 4; p++)
    for (int32_t y = 0; y < kPageH; y++)
      for (int32_t i = 0; i < kRowBytes; i++)
        planes[p * kPlaneBytes + y * kRowBytes + i] = src->image[int64_t{y} * src->pitch + 4 * i + p];
  // Positions count from 1, so page 1 is written from 64001 and covers exactly its own 64000
  // bytes.
  FILE_PUT(fh, int64_t{page} * kMxsPageBytes + 1, planes.data(), kMxsPageBytes);
  lazyclose(fh);
}
