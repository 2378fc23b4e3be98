// The two built-in 8x8 fonts, handed out as 1024-element font arrays: the
// default font (used while no game font is loaded) and the file browser's font.
#pragma once

#include <cstdint>
#include <vector>

// A font array holds four elements per character code 0-255, each an unsigned
// 16-bit value: element 4c + k has columns 2k (bits 0-7) and 2k + 1 (bits 8-15)
// of character c, column 0 leftmost, and bit r of a column byte is the pixel of
// row r (row 0 at the top, 1 = ink). Element 0 doubles as the character-set type.
inline constexpr int kFontArrayLength = 1024;

// Fill elements 0-1023 of font from the built-in table, each value zero-extended.
// A shorter array is first grown to 1024 elements; elements past 1023 are left
// as they are.
void GETDEFAULTFONT(std::vector<int32_t>& font);
void GETBROWSERFONT(std::vector<int32_t>& font);
