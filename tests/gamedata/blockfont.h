// Fonts of solid 8x8 blocks (space blank) for tests that measure or draw text:
// 8 pixels a character, 10 a line. reset_text_state() takes them away.
#pragma once

#include "os/fontdata.h"
#include "text/font.h"

#include <cstdint>
#include <vector>

inline void use_block_font() {
  std::vector<int32_t> font(kFontArrayLength, 0);
  for (int c = 33; c < 127; c++)
    for (int k = 0; k < 4; k++) font[4 * c + k] = 0xFFFF;
  SETFONT(font);
}
