// Windows BMP files: the headers and which variants are accepted, the row and
// run-length decoders, the colour table, and writing 4-, 8- and 24-bit files.
#pragma once

#include "gfx/surface.h"
#include "image/image.h"

#include <cstdint>
#include <string>

struct Frame;
struct Palette16;

// The first 14 bytes of the file.
struct BmpFileHeader {
  uint16_t type = 0;        // 0: "BM" (0x4D42)
  uint32_t filesize = 0;    // 2
  uint16_t reserved1 = 0;   // 6
  uint16_t reserved2 = 0;   // 8
  uint32_t pixeloffset = 0; // 10: first pixel row, from the start of the file
};

// The info header as held in memory: the 40-byte header's fields and the four
// channel masks (file offsets from the start of the info header).
struct BmpInfoHeader {
  int32_t headersize = 0;     // 0: size in the file
  int32_t width = 0;          // 4
  int32_t height = 0;         // 8: positive: bottom row first
  uint16_t planes = 0;        // 12
  int16_t bitcount = 0;       // 14: bits per pixel
  uint32_t compression = 0;   // 16: 0 none, 1 RLE8, 2 RLE4, 3 bit fields
  uint32_t imagesize = 0;     // 20
  int32_t xresolution = 0;    // 24: pixels per metre
  int32_t yresolution = 0;    // 28
  int32_t clrused = 0;        // 32
  int32_t clrimportant = 0;   // 36
  uint32_t redmask = 0;       // 40
  uint32_t greenmask = 0;     // 44
  uint32_t bluemask = 0;      // 48
  uint32_t alphamask = 0;     // 52: 0 = no alpha channel
};

// ---- Reading

// The open file number (1 to 255) positioned at byte 14 + header size; the
// caller closes it. -1: not opened or not a well-formed BMP (a width below 1
// or a height of 0 included); -2: a variant not imported here. On failure
// errmsg gets the reason (logged) and the file is closed.
int32_t OPEN_BMP_AND_READ_HEADER(const std::string& bmp, BmpFileHeader& header,
                                 BmpInfoHeader& info, std::string& errmsg);
// 0 invalid, 1 valid but unsupported, 2 supported.
int32_t BMPINFO(const std::string& bmp, BmpInfoHeader& info, std::string& errmsg);
void BMPINFO(const std::string& bmp, ImageInfo& iminfo);
// The shift that makes an 8-bit channel mask exactly 255; -1 when none does.
int32_t DECODE_BMP_BITMASK(uint32_t mask);
// The colour table (alpha 255) into pal (256 entries, colours zeroed first);
// the bit count, 0 when the file is refused.
int32_t LOADBMPPAL(const std::string& bmp, RGBcolor* pal);
// The colour indices of a 1-, 4- or 8-bit file.
Frame* FRAME_IMPORT_BMP_RAW(const std::string& bmp);
// 32-bit for true-colour files and, with always_32bit, for paletted ones
// (their colour table applied); otherwise an 8-bit view of the indices.
Surface* SURFACE_IMPORT_BMP(const std::string& bmp, bool always_32bit);

// Row decoders: bf is positioned at the first pixel byte, the target has the
// image's size. The run-length ones expect a target cleared to 0.
void LOADBMP1(int32_t bf, Frame* fr);
void LOADBMP4(int32_t bf, Frame* fr);
void LOADBMP8(int32_t bf, Frame* fr);
void LOADBMPRLE4(int32_t bf, Frame* fr);
void LOADBMPRLE8(int32_t bf, Frame* fr);
void LOADBMP24(int32_t bf, Surface* surf);
void LOADBMP32(int32_t bf, Surface* surf, const BmpInfoHeader& info);

// ---- Writing

// Creates filename and writes the file header and the 40-byte info header of
// a width x height file of bits (4, 8 or 24) per pixel: the open file number,
// positioned at byte 54 for the colour table or rows, which the caller writes
// before closing it. -1 when the file can't be opened ("write_bmp_header:
// couldn't open " + filename, logged) or the headers can't be written.
int32_t WRITE_BMP_HEADER(const std::string& filename, int32_t width, int32_t height, int32_t bits);

// The exporters build the same headers and write the whole file to
// filename + ".tmp", renamed over filename, so a failed write keeps the old file.

// 4-bit with pal16's first 16 colours, 8-bit, or through the Frame's Surface.
void FRAME_EXPORT_BMP(const std::string& filename, Frame* fr, const RGBcolor* pal,
                      const Palette16* pal16 = nullptr);
void FRAME_EXPORT_BMP4(const std::string& filename, Frame* fr, const RGBcolor* pal,
                       const Palette16* pal16);
void FRAME_EXPORT_BMP8(const std::string& filename, Frame* fr, const RGBcolor* pal);
void SURFACE_EXPORT_BMP(const std::string& filename, Surface* surf, const RGBcolor* pal);
void SURFACE_EXPORT_BMP24(const std::string& filename, Surface* surf);
// The page last shown, with the palette on screen, to stem + ".bmp".
void BMP_SCREENSHOT(const std::string& stem);
