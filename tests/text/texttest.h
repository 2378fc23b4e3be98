// Font arrays and pixel pictures shared by the text tests.
#pragma once

#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "text/font.h"
#include "text/markup.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// A font array of blank glyphs, type 0.
inline std::vector<int32_t> blank_font_array() { return std::vector<int32_t>(1024, 0); }

// Sets glyph c from 8 rows of 8 characters, '#' for ink.
inline void set_glyph(std::vector<int32_t>& font_array, int c, const std::vector<std::string>& rows) {
  for (int k = 0; k < 4; k++) font_array[4 * c + k] = 0;
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
      if (rows[y][x] == '#') font_array[4 * c + x / 2] |= 1 << (y + (x & 1 ? 8 : 0));
}

// '.' for 0, else the value's digit (or letter from 10).
inline char pixel_char(int v) {
  if (v == 0) return '.';
  return static_cast<char>(v < 10 ? '0' + v : 'A' + v - 10);
}

// Glyph c of a layer, rows separated by '\n'.
inline std::string glyph_pic(const FontLayer* layer, int c) {
  const FontChar& ch = layer->chdata[c];
  std::string s;
  for (int y = 0; y < ch.h; y++) {
    if (y) s += '\n';
    for (int x = 0; x < ch.w; x++) s += pixel_char(layer->sprite->image[ch.pixel_offset + y * ch.w + x]);
  }
  return s;
}

// The rectangle (x, y, w, h) of an 8-bit Frame.
inline std::string frame_pic(const Frame* fr, int x0, int y0, int w, int h) {
  std::string s;
  for (int y = y0; y < y0 + h; y++) {
    if (y > y0) s += '\n';
    for (int x = x0; x < x0 + w; x++) s += pixel_char(fr->image[y * fr->pitch + x]);
  }
  return s;
}

// The text tests' base; the program's reset starts and ends every test with
// an empty font table and default hooks.
class TextTestBase : public testing::Test {};
