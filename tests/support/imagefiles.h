// Image files made on the spot for the image tests: BMP files of any header
// kind, bit count and compression, laid out field by field; PNGs through
// LodePNG (and bare PNG headers that claim any size); JPEGs through libjpeg.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- BMP ------------------------------------------------------------------------

// One colour-table entry.
struct BmpColour {
  uint8_t r, g, b;
};

// What goes into a BMP file. The info header is headersize bytes: 12 writes
// the old core header (16-bit width and height, 3-byte colour entries); 40 and
// more the long header, its masks where the header has room for them (red,
// green, blue from 52 bytes, alpha from 56), zeros beyond.
struct BmpSpec {
  int32_t width = 1;
  int32_t height = 1;  // negative: top row first
  int16_t bitcount = 8;
  uint32_t compression = 0;
  int32_t headersize = 40;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  std::vector<BmpColour> palette;    // the colour table, as many entries as given
  std::string pixels;                // the pixel data as stored (bmp_rows, or RLE codes)
};

// The whole file: file header (pixel offset right after the colour table),
// info header, colour table, pixel data.
std::string bmp_file(const BmpSpec& shape);

// Uncompressed pixel data: rows given top row first, stored bottom row first,
// each packed at bitcount bits (1, 4, 8: indices, most significant bits first;
// 24: the low 24 bits of 0xAARRGGBB as blue, green, red; 32: the whole word
// little-endian) and padded with zeros to 4 bytes.
std::string bmp_rows(int32_t width, int16_t bitcount, const std::vector<std::vector<uint32_t>>& rows);

// ---- PNG ------------------------------------------------------------------------

// A PNG of the pixels (rows packed, top first) in LodePNG's colour type (0
// grey, 2 RGB, 3 palette, 4 grey-alpha, 6 RGBA) and bit depth; palette entries
// are 0xAARRGGBB. Fails the test when LodePNG can't encode it.
std::string png_file(int32_t width, int32_t height, const std::vector<uint8_t>& pixels,
                     int colortype, int bitdepth = 8, const std::vector<uint32_t>& palette = {});
// The PNG signature and an IHDR chunk (with its CRC) claiming the size, and no
// image data.
std::string png_header_only(uint32_t width, uint32_t height, int colortype = 2, int bitdepth = 8);

// ---- JPEG -----------------------------------------------------------------------

// A JPEG of the pixels (rows packed, top first; 1 byte grey or 3 bytes RGB)
// written by libjpeg at quality 90, progressive when asked.
std::string jpeg_file(int32_t width, int32_t height, const std::vector<uint8_t>& pixels, bool grey,
                      bool progressive = false);

// A smooth test picture of 3 bytes (red, green, blue) per pixel.
std::vector<uint8_t> gradient_rgb(int32_t width, int32_t height);
