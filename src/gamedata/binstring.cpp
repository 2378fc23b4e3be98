/*
 * Converts between strings and the three layouts in which records and scripts hold them. The
 * readers bound the stored length by the buffer before or while copying, so a damaged length
 * shortens or empties the text instead of reading outside. The word writers pass each store
 * through put_word, which applies the same bound, and overwrite the whole field so that no tail of
 * a longer old text remains.
 */
#include "gamedata/binstring.h"

#include "util/report.h"

#include <algorithm>

namespace {

template <typename Word>
std::string read_packed(std::span<const Word> buf, int32_t index, int32_t maxlen) {
  if (index < 0 || static_cast<size_t>(index) >= buf.size()) return "";
  // Characters that fit after the length word: a 10-word buffer with index 7 has two words left,
  // so 4. At the last word this is 0 and the text is empty.
  int64_t room = (static_cast<int64_t>(buf.size()) - index - 1) * 2;
  int64_t length = std::min<int64_t>({buf[index], maxlen, room});
  std::string text;
  for (int64_t i = 0; i < length; ++i) {
    int32_t word = buf[index + 1 + i / 2];
    // The masks also strip the sign extension of a negative word. 0x6948 gives "H" (0x48), then
    // "i" (0x69).
    text += static_cast<char>(i % 2 == 0 ? word & 0xFF : (word >> 8) & 0xFF);
  }
  return text;
}

void put_word(std::span<int32_t> buf, int64_t at, int32_t value) {
  if (at >= 0 && at < static_cast<int64_t>(buf.size())) buf[at] = value;
}

}  // namespace

std::string READBINSTRING(std::span<const int32_t> buf, int32_t index, int32_t maxlen) {
  return read_packed(buf, index, maxlen);
}

std::string READBINSTRING(std::span<const int16_t> buf, int32_t index, int32_t maxlen) {
  return read_packed(buf, index, maxlen);
}

void WRITEBINSTRING(std::string_view text, std::span<int32_t> buf, int32_t index, int32_t maxlen) {
  if (index < 0 || maxlen < 0) return;
  // A maxlen of 5 gives 6, that is three whole words, and a sixth character is stored if text has
  // one.
  const int64_t even_max = (int64_t{maxlen} + 1) / 2 * 2;
  text = text.substr(0, static_cast<size_t>(even_max));
  put_word(buf, index, static_cast<int32_t>(text.size()));
  for (int64_t w = 0; w < even_max / 2; ++w) {
    size_t lo = static_cast<size_t>(w) * 2;
    int32_t value = 0;
    if (lo < text.size()) value |= static_cast<uint8_t>(text[lo]);
    if (lo + 1 < text.size()) value |= static_cast<uint8_t>(text[lo + 1]) << 8;
    // Stored as a signed 16-bit value: bytes 0x41, 0xE9 make 0xE941, kept as -5823.
    put_word(buf, index + 1 + w, static_cast<int16_t>(value));
  }
}

std::string READBADBINSTRING(std::span<const int32_t> buf, int32_t offset, int32_t maxlen, int32_t skip) {
  if (offset < 0 || static_cast<size_t>(offset) >= buf.size()) return "";
  const int64_t length = std::clamp<int64_t>(buf[offset], 0, std::max(maxlen, 0));
  std::string text;
  for (int64_t k = 1; k <= length; ++k) {
    // With offset 4 and skip 1 the first character is word 6. The sum is 64-bit so that large
    // arguments can't overflow.
    int64_t at = int64_t{offset} + skip + k;
    if (at < 0 || at >= static_cast<int64_t>(buf.size())) break;
    // A dropped word still counts towards length: length 3 over 72, 300, 105 gives "Hi".
    if (buf[at] >= 0 && buf[at] <= 255) text += static_cast<char>(buf[at]);
  }
  return text;
}

void WRITEBADBINSTRING(std::string_view text, std::span<int32_t> buf, int32_t offset, int32_t maxlen,
                       int32_t skip) {
  if (offset < 0 || maxlen < 0) return;
  text = text.substr(0, static_cast<size_t>(maxlen));
  put_word(buf, offset, static_cast<int32_t>(text.size()));
  for (int64_t k = 0; k < maxlen; ++k) {
    int32_t value = k < static_cast<int64_t>(text.size()) ? static_cast<uint8_t>(text[k]) : 0;
    put_word(buf, int64_t{offset} + 1 + skip + k, value);
  }
}

std::string READ32BITSTRING(const unsigned char* p, const unsigned char* end) {
  if (!p || !end || end - p < 4) {
    report_error(errError, nullptr, 0, "read32bitstring: no room for the length");
    return "";
  }
  int32_t n = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                   static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
  // Compared with the bytes left rather than by forming p + 4 + n, which could lie outside the
  // buffer. A top byte of 0x80 or more has made n negative.
  if (n < 0 || n > end - p - 4) {
    report_error(errError, nullptr, 0, "read32bitstring: bad length %d", n);
    return "";
  }
  return std::string(reinterpret_cast<const char*>(p + 4), static_cast<size_t>(n));
}
