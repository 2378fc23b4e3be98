/*
 * Copies either built-in glyph table into the caller's vector through one shared helper.
 */
#include "os/fontdata.h"

#include <cstddef>

namespace {

// kDefaultFontTable and kBrowserFontTable, written by scripts/gen_fonts.py.
#include "os/fontdata_glyphs.inc"

// The array reference makes a table of another length fail to compile.
void copy_font(const uint16_t (&table)[kFontArrayLength], std::vector<int32_t>& font) {
  if (font.size() < static_cast<size_t>(kFontArrayLength)) font.resize(kFontArrayLength);
  // Unsigned widening keeps 0xFFFF as 65535, not -1.
  for (int i = 0; i < kFontArrayLength; ++i) font[i] = table[i];
}

}  // namespace

void GETDEFAULTFONT(std::vector<int32_t>& font) { copy_font(kDefaultFontTable, font); }

void GETBROWSERFONT(std::vector<int32_t>& font) { copy_font(kBrowserFontTable, font); }
