// Image files: the format by file name, the one-line description of a file,
// importing a file as the image a caller needs (true colour, matched to a
// palette, raw indices, a sprite with its Palette16) and exporting Frames and
// Surfaces in the format their file name asks for.
#pragma once

#include "gfx/quantize.h"
#include "gfx/surface.h"
#include "util/util.h"

#include <cstdint>
#include <string>

struct Frame;
struct Palette16;

enum ImageFileType : int32_t {
  imUnknown = 0,
  imBMP = 1,
  imGIF = 2,
  imPNG = 3,
  imJPEG = 4,
};

// What IMAGE_READ_INFO tells about a file; a fresh record is all zero and empty.
struct ImageInfo {
  ImageFileType imagetype = imUnknown;
  std::string type_name;  // "Invalid", "BMP", "GIF", "PNG" or "JPEG"
  bool supported = false;  // this system can import the file
  bool valid = false;      // well-formed, perhaps of a variant that can't be imported
  bool paletted = false;   // pixels are palette indices
  bool alpha = false;      // pixels can carry transparency
  std::string info;        // the description; a reader's note in it is appended
  std::string error;       // why the file can't be imported; "" when it can
  XYPair size{};           // pixels
  int32_t bpp = 0;         // bits per pixel of the file's pixel format
};

// A sprite and the Palette16 that draws it; either may be null.
struct SpritePalettePair {
  Frame* sprite = nullptr;
  Palette16* pal = nullptr;
};

// Images wider or taller than this are not imported.
inline constexpr int32_t kMaxImageImportSize = 4096;

// True (with a log line naming the file) when an image of w by h pixels is
// above kMaxImageImportSize either way; importers check before allocating.
bool image_import_too_large(const std::string& filename, int64_t w, int64_t h);

ImageFileType IMAGE_FILE_TYPE(const std::string& filename);
ImageInfo IMAGE_READ_INFO(const std::string& filename);

// Importers give null (false, 0) after logging; the caller owns one reference
// to what they return.
Surface* IMAGE_IMPORT_AS_SURFACE(const std::string& filename, bool always_32bit);
Frame* IMAGE_IMPORT_AS_FRAME_32BIT(const std::string& filename);
// An 8-bit Frame of the file's colours matched to pal (256 colours).
Frame* IMAGE_IMPORT_AS_FRAME_QUANTIZED(const std::string& filename, RGBcolor* pal,
                                       const QuantizeOptions& options);
// The file's own indices; pal (256 entries) gets the file's palette.
Frame* IMAGE_IMPORT_AS_FRAME_PALETTED(const std::string& filename, RGBcolor* pal);
Frame* IMAGE_IMPORT_AS_FRAME_RAW(const std::string& filename);
// Indices of pal (256 colours), never 0 except for transparency: image colour
// 0 with keep_col0, or transparent_color (0xRRGGBB, -1 none) and clear pixels.
Frame* IMAGE_IMPORT_AS_FRAME_8BIT(const std::string& filename, RGBcolor* pal, bool keep_col0,
                                  int32_t transparent_color);
// pair gets the image as a sprite and, for a paletted file, a Palette16 mapping
// its indices onto the master palette (default_pal's entries preferred).
bool IMAGE_IMPORT_AS_FRAME_AND_PALETTE16(SpritePalettePair& pair, const std::string& filename,
                                         const Palette16* default_pal);
// Reads only the palette of a paletted file into pal (256 entries); its bit
// depth, 0 when it couldn't.
int32_t IMAGE_LOAD_PALETTE(const std::string& filename, RGBcolor* pal);

// Writers by extension; they report their own failures. pal16 (may be null)
// maps the Frame's pixels onto masterpal.
void FRAME_EXPORT_IMAGE(Frame* fr, const std::string& filename, const RGBcolor* masterpal,
                        const Palette16* pal16 = nullptr);
// Against the master palette.
void SURFACE_EXPORT_IMAGE(Surface* surf, const std::string& filename);
