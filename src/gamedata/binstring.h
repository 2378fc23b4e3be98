// Packed record strings in record buffers: a length word, then the
// characters two to a word, low byte first.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// The string whose length word is buf[index]: at most maxlen characters, and
// no more than the buffer holds; a negative length reads as "".
std::string READBINSTRING(std::span<const int32_t> buf, int32_t index, int32_t maxlen);
// Stores text (cut to maxlen) from buf[index]; the unused bytes of its
// (maxlen + 1) / 2 words become 0. Words past the buffer are skipped.
void WRITEBINSTRING(std::string_view text, std::span<int32_t> buf, int32_t index, int32_t maxlen);
