// JPEG files: the header as an ImageInfo, importing baseline files (progressive
// ones rewritten as baseline by the outside program "jpegtran" first) and
// exporting through the encoder of jpegencode.h.
#pragma once

#include "gfx/surface.h"
#include "image/image.h"

#include <cstdint>
#include <string>

struct Frame;
struct Palette16;

// Error codes of the decoder.
enum JpegError : int32_t {
  jpegOK = 0,
  jpegIOError = 4,           // the file can't be read
  jpegNotJpeg = 6,           // no JPEG start-of-image
  jpegUnsupported = 7,       // progressive: needs rewriting as baseline
  jpegSyntaxError = 8,       // damaged, or a kind of JPEG that isn't read here
};

// Path of "jpegtran", "" when not installed; looked for once per run, telling
// the user once when it is missing.
std::string GET_JPEGTRAN();
// Forgets the remembered look-up (for tests that share one process).
void reset_jpegtran_lookup();
// A baseline copy of filename in the run's temporary folder, written by
// jpegtran (waited for at most 5 seconds); "" on failure. The caller deletes it.
std::string JPEG_CONVERT_TO_BASELINE(const std::string& filename);
void JPEGINFO(const std::string& filename, ImageInfo& info);
// A new 32-bit Surface (alpha 255; grey files give equal channels).
Surface* SURFACE_IMPORT_JPEG(const std::string& filename);
// 32-bit Surfaces whose pitch is their width only.
bool SURFACE_EXPORT_JPEG(Surface* surf, const std::string& filename, int32_t quality);
bool FRAME_EXPORT_JPEG(Frame* fr, const std::string& filename, const RGBcolor* masterpal,
                       const Palette16* pal16, int32_t quality);
