// PNG files through LodePNG: the header as an ImageInfo, importing paletted
// files with their palette or any file as a Surface, and writing Frames and
// Surfaces (paletted when 8-bit).
#pragma once

#include "gfx/surface.h"
#include "image/image.h"

#include <cstdint>
#include <string>

struct Frame;
struct Palette16;

// Logs context + ": error " + code + " " + LodePNG's text when code isn't 0;
// gives code back.
uint32_t LODEPNGERR(uint32_t code, const std::string& context);
void PNGINFO(const std::string& filename, ImageInfo& info);
// 8-bit palette indices of a paletted file; pal (256 entries) gets its palette
// (blue, green, red, alpha), entries past it zero.
Frame* FRAME_IMPORT_PALETTED_PNG(const std::string& filename, RGBcolor* pal);
// 32-bit (alpha 255), or for a paletted file without always_32bit an 8-bit
// Surface of its raw indices.
Surface* SURFACE_IMPORT_PNG(const std::string& filename, bool always_32bit);
// 32-bit Surfaces in whatever lossless colour mode LodePNG picks; 8-bit ones
// paletted with masterpal, or with pal16's colours (4-bit when at most 16).
// compression: below 1 fastest, 1 the export default, 2 and above smallest.
bool SURFACE_EXPORT_PNG(Surface* surf, const std::string& filename, const RGBcolor* masterpal,
                        const Palette16* pal16, int32_t compression);
bool FRAME_EXPORT_PNG(Frame* fr, const std::string& filename, const RGBcolor* masterpal,
                      const Palette16* pal16, int32_t compression);
