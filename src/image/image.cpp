/*
 * Chooses a reader or writer for an image file from its extension alone and turns what the reader
 * gives into the form a caller asked for. The true-colour paths all start from a 32-bit Surface,
 * which is then wrapped in a Frame or quantised to a palette. The paletted paths load raw indices
 * together with the file's own palette and then translate one to the other. The two importers that
 * accept both kinds read the file's ImageInfo first and let its paletted flag pick the path. No
 * state is kept between calls.
 */
#include "image/image.h"

#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "gfx/quantize.h"
#include "image/bmp.h"
#include "image/gif.h"
#include "image/jpeg.h"
#include "image/png.h"
#include "os/debug.h"
#include "os/paths.h"

#include <algorithm>
#include <vector>

namespace {

// Indexed by ImageFileType, so the order must follow that enum; a new type needs its name here at
// the same position.
constexpr const char* kTypeNames[] = {"Invalid", "BMP", "GIF", "PNG", "JPEG"};

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The Surface import wrapped in a new Frame, or null.
Frame* frame_of_surface(Surface* surf) {
  // The import's reference is given up once the Frame has been made, so the caller has just the
  // Frame to unload.
  if (!surf) return nullptr;
  Frame* fr = FRAME_WITH_SURFACE(surf);
  gfx_surfaceDestroy(&surf);
  return fr;
}

void log_unknown_export(const std::string& filename) {
  DEBUG("Can't write image: unknown or unsupported file extension: " + filename);
}

}  // namespace

bool image_import_too_large(const std::string& filename, int64_t w, int64_t h) {
  // The limit itself passes: 4096*4096 is accepted, 4097*1 is not.
  if (w <= kMaxImageImportSize && h <= kMaxImageImportSize) return false;
  DEBUG(filename + ": image of " + std::to_string(w) + "*" + std::to_string(h) +
        " pixels is too large to import");
  return true;
}

// The file isn't opened, so a name with the wrong extension goes to the wrong reader, which has to
// refuse it.
ImageFileType IMAGE_FILE_TYPE(const std::string& filename) {
  const std::string ext = lower(JUSTEXTENSION(filename));
  if (ext == "bmp") return imBMP;
  if (ext == "gif") return imGIF;
  if (ext == "png") return imPNG;
  if (ext == "jpg" || ext == "jpeg") return imJPEG;
  return imUnknown;
}

ImageInfo IMAGE_READ_INFO(const std::string& filename) {
  ImageInfo info;
  info.imagetype = IMAGE_FILE_TYPE(filename);
  // GIF has a type but no reader, so it takes the default case and ends up described as "Invalid
  // GIF".
  switch (info.imagetype) {
    case imBMP: BMPINFO(filename, info); break;
    case imPNG: PNGINFO(filename, info); break;
    case imJPEG: JPEGINFO(filename, info); break;
    default: info.error = "File extension not recognised"; break;
  }
  info.type_name = kTypeNames[info.imagetype];

  // valid is tested before supported, so "Unsupported" is kept for files that are well-formed but
  // can't be imported.
  std::string text = !info.valid ? "Invalid " : !info.supported ? "Unsupported " : "";
  text += info.type_name;
  // A reader may have found the size of a file it can't import; the size is then still shown. A
  // good file gives, for example, "PNG, 320*200 pixels, 8-bit color, paletted".
  if (info.supported || info.size.x > 0) {
    text += ", " + std::to_string(info.size.x) + "*" + std::to_string(info.size.y) + " pixels, " +
            std::to_string(info.bpp) + "-bit color";
    // Clearing supported here stops the importers that test it before they load any pixels. An
    // error already set by the reader is kept.
    if (info.size.x > kMaxImageImportSize || info.size.y > kMaxImageImportSize) {
      info.supported = false;
      if (info.error.empty()) info.error = "Too large!";
    }
  }
  if (info.valid) {
    if (info.alpha) text += ", alpha";
    if (info.paletted) text += ", paletted";
  }
  // The reader's own note goes last, as in "JPEG, 640*480 pixels, 24-bit color, Progressive".
  if (!info.info.empty()) text += ", " + info.info;
  info.info = text;
  return info;
}

Surface* IMAGE_IMPORT_AS_SURFACE(const std::string& filename, bool always_32bit) {
  switch (IMAGE_FILE_TYPE(filename)) {
    case imBMP: return SURFACE_IMPORT_BMP(filename, always_32bit);
    case imPNG: return SURFACE_IMPORT_PNG(filename, always_32bit);
    // always_32bit has no use here, as a JPEG always becomes a 32-bit Surface.
    case imJPEG: return SURFACE_IMPORT_JPEG(filename);
    default: DEBUG("image_import_as_surface: Unrecognised: " + filename); return nullptr;
  }
}

Frame* IMAGE_IMPORT_AS_FRAME_32BIT(const std::string& filename) {
  return frame_of_surface(IMAGE_IMPORT_AS_SURFACE(filename, true));
}

Frame* IMAGE_IMPORT_AS_FRAME_QUANTIZED(const std::string& filename, RGBcolor* pal,
                                       const QuantizeOptions& options) {
  Surface* surf = IMAGE_IMPORT_AS_SURFACE(filename, true);
  if (!surf) return nullptr;
  return QUANTIZE_SURFACE(&surf, pal, options);
}

Frame* IMAGE_IMPORT_AS_FRAME_PALETTED(const std::string& filename, RGBcolor* pal) {
  switch (IMAGE_FILE_TYPE(filename)) {
    case imBMP: {
      Frame* fr = FRAME_IMPORT_BMP_RAW(filename);
      // The palette is read only after the pixels have loaded, so a failed BMP import leaves pal
      // as it was.
      if (fr) LOADBMPPAL(filename, pal);
      return fr;
    }
    case imPNG: return FRAME_IMPORT_PALETTED_PNG(filename, pal);
    // JPEG lands here too, since it has no palette indices to give.
    default:
      showerror(("image_import_as_frame_paletted: invalid image type " + filename).c_str(), false,
                false);
      return nullptr;
  }
}

Frame* IMAGE_IMPORT_AS_FRAME_RAW(const std::string& filename) {
  RGBcolor scratch[256] = {};
  return IMAGE_IMPORT_AS_FRAME_PALETTED(filename, scratch);
}

Frame* IMAGE_IMPORT_AS_FRAME_8BIT(const std::string& filename, RGBcolor* pal, bool keep_col0,
                                  int32_t transparent_color) {
  const ImageInfo info = IMAGE_READ_INFO(filename);
  if (!info.supported) return nullptr;
  // keep_col0 matters only for paletted files and transparent_color only for the others.
  if (info.paletted) {
    std::vector<RGBcolor> imagepal(256, RGBcolor{});
    Frame* fr = IMAGE_IMPORT_AS_FRAME_PALETTED(filename, imagepal.data());
    if (!fr) return nullptr;
    // All 256 entries exist, so whatever index an 8-bit pixel holds has a mapping.
    std::vector<int32_t> mapping(256, 0);
    FIND_PALETTE_MAPPING(imagepal, pal, mapping, 1);
    // This must follow the search, which would otherwise have the last word on where image colour
    // 0 goes.
    if (keep_col0) mapping[0] = 0;
    REMAP_TO_PALETTE(fr, mapping);
    return fr;
  }
  QuantizeOptions options;
  options.firstindex = 1;
  options.transparent_color = transparent_color;
  return IMAGE_IMPORT_AS_FRAME_QUANTIZED(filename, pal, options);
}

bool IMAGE_IMPORT_AS_FRAME_AND_PALETTE16(SpritePalettePair& pair, const std::string& filename,
                                         const Palette16* default_pal) {
  // The old sprite and palette go first, so a failed import can't leave them behind looking like
  // its result.
  FRAME_UNLOAD(&pair.sprite);
  PALETTE16_UNLOAD(&pair.pal);
  const ImageInfo info = IMAGE_READ_INFO(filename);
  if (!info.supported) return false;
  if (!info.paletted) {
    QuantizeOptions options;
    // Colour 0 may be used as well, unlike in IMAGE_IMPORT_AS_FRAME_8BIT. The pixels index
    // masterpal directly, so no Palette16 is made on this path.
    options.firstindex = 0;
    options.transparent_color = -1;
    pair.sprite = IMAGE_IMPORT_AS_FRAME_QUANTIZED(filename, masterpal, options);
    return pair.sprite != nullptr;
  }
  std::vector<RGBcolor> imagepal(256, RGBcolor{});
  pair.sprite = IMAGE_IMPORT_AS_FRAME_PALETTED(filename, imagepal.data());
  if (!pair.sprite) return false;
  // At least 16 entries: 1 and 4 bits per pixel both give 16, 8 bits give 256. The clamp keeps the
  // shift in range.
  const int32_t colours = std::max(1 << std::clamp(info.bpp, 0, 8), 16);
  std::vector<int32_t> mapping(static_cast<size_t>(colours), 0);
  // default_pal's entries are put in mapping before the search, which takes them as preferred
  // choices; entries beyond its numcolors stay 0.
  if (default_pal) {
    const int32_t n = std::min(colours, std::clamp(default_pal->numcolors, 0, 256));
    for (int32_t i = 0; i < n; ++i) mapping[i] = default_pal->col[i];
  }
  imagepal.resize(static_cast<size_t>(colours));
  FIND_PALETTE_MAPPING(imagepal, masterpal, mapping, 0);
  pair.pal = PALETTE16_NEW_FROM_INDICES(mapping);
  return true;
}

int32_t IMAGE_LOAD_PALETTE(const std::string& filename, RGBcolor* pal) {
  switch (IMAGE_FILE_TYPE(filename)) {
    case imBMP: return LOADBMPPAL(filename, pal);
    case imPNG: {
      // The PNG's palette comes with its pixels, so the whole picture is loaded and then dropped.
      Frame* fr = FRAME_IMPORT_PALETTED_PNG(filename, pal);
      const bool loaded = fr != nullptr;
      FRAME_UNLOAD(&fr);
      return loaded ? 8 : 0;
    }
    default: DEBUG("load_image_palette: Unrecognised: " + filename); return 0;
  }
}

void FRAME_EXPORT_IMAGE(Frame* fr, const std::string& filename, const RGBcolor* masterpal,
                        const Palette16* pal16) {
  switch (IMAGE_FILE_TYPE(filename)) {
    case imBMP: FRAME_EXPORT_BMP(filename, fr, masterpal, pal16); break;
    case imPNG: FRAME_EXPORT_PNG(fr, filename, masterpal, pal16, 1); break;
    case imGIF: FRAME_EXPORT_GIF(fr, filename, masterpal, pal16, false); break;
    // The Frame is converted to 32 bits before encoding, so 8-bit Frames can be saved as JPEG.
    case imJPEG: FRAME_EXPORT_JPEG(fr, filename, masterpal, pal16, 95); break;
    default: log_unknown_export(filename); break;
  }
}

void SURFACE_EXPORT_IMAGE(Surface* surf, const std::string& filename) {
  switch (IMAGE_FILE_TYPE(filename)) {
    case imBMP: SURFACE_EXPORT_BMP(filename, surf, masterpal); break;
    case imPNG: SURFACE_EXPORT_PNG(surf, filename, masterpal, nullptr, 1); break;
    case imGIF: SURFACE_EXPORT_GIF(surf, filename, false); break;
    // Nothing is converted here: an 8-bit Surface, or one whose pitch isn't its width, is refused
    // by the JPEG writer.
    case imJPEG: SURFACE_EXPORT_JPEG(surf, filename, 95); break;
    default: log_unknown_export(filename); break;
  }
}
