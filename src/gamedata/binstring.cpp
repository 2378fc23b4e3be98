#include "gamedata/binstring.h"

#include <algorithm>

std::string READBINSTRING(std::span<const int32_t> buf, int32_t index, int32_t maxlen) {
  if (index < 0 || static_cast<size_t>(index) >= buf.size()) return "";
  int64_t room = (static_cast<int64_t>(buf.size()) - index - 1) * 2;
  int64_t length = std::min<int64_t>({buf[index], maxlen, room});
  std::string text;
  for (int64_t i = 0; i < length; ++i) {
    int32_t word = buf[index + 1 + i / 2];
    text += static_cast<char>(i % 2 == 0 ? word & 0xFF : (word >> 8) & 0xFF);
  }
  return text;
}

void WRITEBINSTRING(std::string_view text, std::span<int32_t> buf, int32_t index, int32_t maxlen) {
  if (index < 0 || maxlen < 0) return;
  text = text.substr(0, static_cast<size_t>(maxlen));
  auto put = [&](int64_t at, int32_t value) {
    if (at < static_cast<int64_t>(buf.size())) buf[at] = value;
  };
  put(index, static_cast<int32_t>(text.size()));
  for (int32_t w = 0; w < (maxlen + 1) / 2; ++w) {
    size_t lo = static_cast<size_t>(w) * 2;
    int32_t value = 0;
    if (lo < text.size()) value |= static_cast<uint8_t>(text[lo]);
    if (lo + 1 < text.size()) value |= static_cast<uint8_t>(text[lo + 1]) << 8;
    put(int64_t{index} + 1 + w, static_cast<int16_t>(value));
  }
}
