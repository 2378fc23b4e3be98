// One-time fix bits: bit n of "fixbits.bin" (bit n % 8 of byte n / 8, in the
// working folder, no archinym prefix) says the upgrade has applied fix n.
// Read through a cache that every write forgets.
#pragma once

#include <cstdint>

// Fixes this engine knows: 0..30.
inline constexpr int32_t sizefixbits = 30;

// Bits past the file's end read as false; a negative n is shown as a bug.
bool GETFIXBIT(int32_t n);
// n above sizefixbits, or a file that can't be written, ends the program.
void SETFIXBIT(int32_t n, bool value);
void LOAD_FIXBITS_CACHE();
void CLEAR_FIXBITS_CACHE();
