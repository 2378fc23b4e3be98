// Record strings inside buffers of 16-bit words: the packed form (a length
// word, then the characters two to a word, low byte first), the one-per-word
// form (a length word, then one character per word in its low byte), and the
// 32-bit-length strings of compiled scripts.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// ---- Packed strings ----------------------------------------------------------
// A field for at most maxlen characters takes 1 + ceil(maxlen / 2) words.

// The string whose length word is buf[index]: at most maxlen characters, and
// no more than the buffer holds; a negative length reads as "".
std::string READBINSTRING(std::span<const int32_t> buf, int32_t index, int32_t maxlen);
// The same over an array of true 16-bit words.
std::string READBINSTRING(std::span<const int16_t> buf, int32_t index, int32_t maxlen);
// Stores text from buf[index]. maxlen is rounded up to an even m: the length
// word is min(text length, m) and the first m characters, padded with zero
// bytes, fill m / 2 words, so the whole field is overwritten. Words past the
// buffer are skipped.
void WRITEBINSTRING(std::string_view text, std::span<int32_t> buf, int32_t index, int32_t maxlen);

// ---- One-per-word ("bad") strings ----------------------------------------------
// The length word at offset, characters from word offset + 1 + skip; a field
// for at most maxlen characters takes 1 + skip + maxlen words.

// The length is clamped to 0..maxlen; a character word outside 0..255 is
// dropped (the text gets shorter); words past the buffer end the text.
std::string READBADBINSTRING(std::span<const int32_t> buf, int32_t offset, int32_t maxlen, int32_t skip);
// Length word min(text length, maxlen), the characters, then zeros up to maxlen
// characters; the skip words are left alone, words past the buffer skipped.
void WRITEBADBINSTRING(std::string_view text, std::span<int32_t> buf, int32_t offset, int32_t maxlen,
                       int32_t skip);

// ---- 32-bit-length strings ---------------------------------------------------------

// The string stored at p as a signed 32-bit little-endian length and its bytes.
// end is the end of the buffer p points into: a length that is negative or runs
// past end (or no room for the length itself) is reported and reads as "".
std::string READ32BITSTRING(const unsigned char* p, const unsigned char* end);
