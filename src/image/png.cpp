/*
 * Reads and writes PNG files through lodepng, turning them into frames and surfaces and back.
 * Imports look at the header first, so oversized images are turned away before their pixels are
 * decoded. Paletted files keep their indices and go through a frame, while the rest become 24-bit
 * colour. Export takes a surface, and a frame is exported through a temporary view of it.
 * lodepng's codes pass through LODEPNGERR, which logs failures, and buffers and states free
 * themselves on every return.
 */
#include "image/png.h"

#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "os/debug.h"
#include "os/filehelpers.h"
#include "os/fileio.h"
#include "os/filelayer.h"
#include "os/recentfiles.h"

#include <lodepng.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// 8 bytes of signature plus 25 of IHDR: length 4, type 4, data 13 and checksum 4.
constexpr int32_t kHeaderBytes = 33;  // signature and IHDR chunk

// Borrowed from lodepng's own codes, so a failed save is reported through the same path as an
// encoding error.
constexpr unsigned kLodepngSaveError = 79;

// Pixel and file buffers here come from malloc, also inside lodepng by default, so they must go
// back through free and not delete.
struct FreeDeleter {
  void operator()(unsigned char* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<unsigned char, FreeDeleter>;

// A decoder or encoder state, cleaned up on every path.
struct State {
  LodePNGState s;
  State() { lodepng_state_init(&s); }
  ~State() { lodepng_state_cleanup(&s); }
  // The lodepng state owns heap memory such as its palettes, so a copy would free it twice.
  State(const State&) = delete;
  State& operator=(const State&) = delete;
};

}  // namespace

// Hands the code back unchanged, so a call can be logged and tested in one condition. Zero logs
// nothing.
uint32_t LODEPNGERR(uint32_t code, const std::string& context) {
  if (code != 0)
    DEBUGINFO(context + ": error " + std::to_string(code) + " " + lodepng_error_text(code));
  return code;
}

// On failure valid and supported keep the values the caller passed in, so start with a fresh
// ImageInfo. Only lodepng's refusal fills in error; a file that can't be opened is just logged.
void PNGINFO(const std::string& filename, ImageInfo& info) {
  info.imagetype = imPNG;
  int32_t fnum = 0;
  if (OPENFILE(filename, FOR_BINARY | ACCESS_READ, fnum) != fileOK) {
    DEBUG("Couldn't open " + filename);
    return;
  }
  // Cleared first, so a file shorter than the header doesn't leave undefined bytes for lodepng to
  // inspect.
  unsigned char header[kHeaderBytes] = {};
  FILE_GET(fnum, 1, header, kHeaderBytes);
  lazyclose(fnum);

  State state;
  unsigned w = 0, h = 0;
  const unsigned err = lodepng_inspect(&w, &h, &state.s, header, kHeaderBytes);
  if (LODEPNGERR(err, "PNGINFO")) {
    info.error = lodepng_error_text(err);
    return;
  }
  const LodePNGColorMode& color = state.s.info_png.color;
  info.valid = true;
  info.supported = true;
  info.size = XYPair{static_cast<int32_t>(std::min<unsigned>(w, INT32_MAX)),
                     static_cast<int32_t>(std::min<unsigned>(h, INT32_MAX))};
  // Bits for the whole pixel, not per channel: 8-bit red, green and blue gives 24.
  info.bpp = static_cast<int32_t>(lodepng_get_bpp(&color));
  info.paletted = color.colortype == LCT_PALETTE;
  // True for colour types with an alpha channel. Transparency kept in a separate chunk isn't
  // noticed, as only the header has been read.
  info.alpha = lodepng_is_alpha_type(&color) != 0;
}

// pal must have room for 256 entries and is written only on success. The caller owns the returned
// frame.
Frame* FRAME_IMPORT_PALETTED_PNG(const std::string& filename, RGBcolor* pal) {
  LOG_OPENFILE(filename.c_str());
  unsigned char* raw = nullptr;
  size_t rawsize = 0;
  const unsigned loaded = lodepng_load_file(&raw, &rawsize, filename.c_str());
  // Takes ownership before the error test, so whatever was loaded is freed on the early return
  // too.
  Buffer file(raw);
  if (LODEPNGERR(loaded, "FRAME_IMPORT_PALETTED_PNG")) return nullptr;

  State state;
  unsigned w = 0, h = 0;
  if (LODEPNGERR(lodepng_inspect(&w, &h, &state.s, file.get(), rawsize),
                 "FRAME_IMPORT_PALETTED_PNG") ||
      image_import_too_large(filename, w, h))
    return nullptr;
  // A paletted file's own indices, at its own bit depth: converted, each
  // pixel would become the last palette entry of its colour, past 2^depth
  // when the palette holds more entries than the depth can index.
  const bool paletted = state.s.info_png.color.colortype == LCT_PALETTE;
  if (paletted) {
    state.s.decoder.color_convert = 0;
  } else {
    state.s.info_raw.colortype = LCT_PALETTE;
    state.s.info_raw.bitdepth = 8;
  }
  unsigned char* out = nullptr;
  const unsigned decoded = lodepng_decode(&out, &w, &h, &state.s, file.get(), rawsize);
  Buffer pixels(out);
  if (LODEPNGERR(decoded, "FRAME_IMPORT_PALETTED_PNG")) return nullptr;

  Frame* fr = FRAME_NEW(static_cast<int32_t>(w), static_cast<int32_t>(h));
  if (!fr) return nullptr;
  const unsigned depth = paletted ? state.s.info_png.color.bitdepth : 8;
  if (depth == 8) {
    // Copied row by row because the frame's pitch may be larger than its width.
    for (unsigned y = 0; y < h; ++y)
      std::memcpy(fr->image + int64_t{y} * fr->pitch, pixels.get() + size_t{y} * w, w);
  } else {
    // Packed most significant bits first, rows not padded to whole bytes.
    const unsigned mask = (1u << depth) - 1;
    for (unsigned y = 0; y < h; ++y)
      for (unsigned x = 0; x < w; ++x) {
        // With 4-bit pixels and a width of 3, the first pixel of row 1 starts at bit 12: byte 1,
        // shifted by 8 - 4 - 4 = 0, so its low half. The 64-bit sum keeps large images from
        // overflowing.
        const uint64_t bit = (uint64_t{y} * w + x) * depth;
        const unsigned byte = pixels.get()[bit / 8];
        fr->image[int64_t{y} * fr->pitch + x] =
            static_cast<uint8_t>((byte >> (8 - depth - bit % 8)) & mask);
      }
  }
  const LodePNGColorMode& color = state.s.info_png.color;
  const size_t entries = std::min<size_t>(color.palettesize, 256);
  // Fills all 256 entries: those past the file's palette become 0, so the caller sees no
  // leftovers.
  for (size_t i = 0; i < 256; ++i) {
    if (i < entries) {
      const unsigned char* e = color.palette + i * 4;
      pal[i].r = e[0];
      pal[i].g = e[1];
      pal[i].b = e[2];
      pal[i].a = e[3];
    } else {
      pal[i].col = 0;
    }
  }
  return fr;
}

Surface* SURFACE_IMPORT_PNG(const std::string& filename, bool always_32bit) {
  ImageInfo info;
  PNGINFO(filename, info);
  if (!info.supported || image_import_too_large(filename, info.size.x, info.size.y)) return nullptr;
  if (!info.paletted || always_32bit) {
    LOG_OPENFILE(filename.c_str());
    unsigned char* out = nullptr;
    unsigned w = 0, h = 0;
    // Decodes to three bytes per pixel, so any alpha in the file is dropped.
    const unsigned err = lodepng_decode24_file(&out, &w, &h, filename.c_str());
    Buffer pixels(out);
    if (LODEPNGERR(err, "SURFACE_IMPORT_PNG")) return nullptr;
    return surface_from_pixel_data(pixels.get(), static_cast<int32_t>(w),
                                   static_cast<int32_t>(h), 3);
  }
  // Needed only to satisfy the call: the surface gets the indices, and the file's colours are
  // discarded.
  RGBcolor scratch[256];
  Frame* fr = FRAME_IMPORT_PALETTED_PNG(filename, scratch);
  if (!fr) return nullptr;
  Surface* surf = nullptr;
  gfx_surfaceCreateFrameView(fr, &surf);
  // Gives up the local reference at once; the code relies on the view holding its own.
  FRAME_UNLOAD(&fr);
  return surf;
}

bool SURFACE_EXPORT_PNG(Surface* surf, const std::string& filename, const RGBcolor* masterpal,
                        const Palette16* pal16, int32_t compression) {
  State state;
  state.s.info_raw.bitdepth = 8;
  state.s.info_png.color.bitdepth = 8;
  // A larger window finds more repeats at the cost of time: 512 bytes below level 1, 4096 at 1,
  // and 32768, the most deflate allows, from 2 up.
  state.s.encoder.zlibsettings.windowsize = compression < 1 ? 512 : compression == 1 ? 4096 : 32768;

  Buffer pixels;
  if (surf->format == SF_32bit) {
    state.s.info_raw.colortype = LCT_RGB;
    pixels.reset(surface_to_pixel_data(surf, 3));
  } else {
    LodePNGColorMode& color = state.s.info_png.color;
    color.colortype = LCT_PALETTE;
    // Otherwise lodepng could pick another colour type or rearrange the palette, and the indices
    // would not be stored as given.
    state.s.encoder.auto_convert = 0;
    const int32_t entries = pal16 ? std::clamp(pal16->numcolors, 0, 256) : 256;
    for (int32_t i = 0; i < entries; ++i) {
      // With pal16 a pixel value picks one of its entries, which in turn names a master colour;
      // without it the value is the master index itself.
      const RGBcolor c = masterpal[pal16 ? pal16->col[i] : i];
      lodepng_palette_add(&color, c.r, c.g, c.b, 255);
    }
    // The copy must come before the depth is lowered: the input stays at one byte per pixel while
    // the file gets 4 bits, and lodepng packs them.
    lodepng_color_mode_copy(&state.s.info_raw, &color);
    if (entries <= 16) color.bitdepth = 4;
    // Rows packed by pitch: a view's rows are not contiguous.
    const size_t w = static_cast<size_t>(surf->width);
    // At least one byte is requested, as malloc(0) may return null and an empty surface would look
    // like a lack of memory.
    pixels.reset(static_cast<unsigned char*>(std::malloc(std::max<size_t>(w * surf->height, 1))));
    if (pixels)
      for (int32_t y = 0; y < surf->height; ++y)
        std::memcpy(pixels.get() + y * w, surf->pixels8 + int64_t{y} * surf->pitch, w);
  }
  if (!pixels) return false;

  unsigned char* out = nullptr;
  size_t outsize = 0;
  unsigned err = lodepng_encode(&out, &outsize, pixels.get(), static_cast<unsigned>(surf->width),
                                static_cast<unsigned>(surf->height), &state.s);
  Buffer encoded(out);
  // The file is written only after a successful encode, so an encoding error leaves an existing
  // file alone.
  if (!err &&
      SAVE_THROUGH_TEMP(filename, std::string_view(reinterpret_cast<const char*>(encoded.get()),
                                                   outsize)) != Saved::ok)
    err = kLodepngSaveError;
  return LODEPNGERR(err, "SURFACE_EXPORT_PNG") == 0;
}

// The view is destroyed whether or not the export worked; the frame stays the caller's.
bool FRAME_EXPORT_PNG(Frame* fr, const std::string& filename, const RGBcolor* masterpal,
                      const Palette16* pal16, int32_t compression) {
  Surface* view = nullptr;
  if (gfx_surfaceCreateFrameView(fr, &view) != 0 || !view) return false;
  const bool ok = SURFACE_EXPORT_PNG(view, filename, masterpal, pal16, compression);
  gfx_surfaceDestroy(&view);
  return ok;
}
