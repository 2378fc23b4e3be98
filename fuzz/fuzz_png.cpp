// A PNG file after a mode byte, imported by the importer the mode picks
// (fuzz/imageimport.h). With bit 0x80 of the mode every whole chunk's CRC is
// recomputed first, so that mutated chunks get past the CRC check.
#include "imageimport.h"

#include <array>
#include <cstdint>
#include <vector>

namespace {

uint32_t crc32_of(const uint8_t* bytes, size_t size) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = table[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Rewrites the CRC of every chunk that lies wholly in the file (after the
// 8-byte signature: length, type, data, CRC; big-endian).
void fix_chunk_crcs(std::vector<uint8_t>& file) {
  size_t at = 8;
  while (at + 12 <= file.size()) {
    const uint32_t length = uint32_t{file[at]} << 24 | uint32_t{file[at + 1]} << 16 | uint32_t{file[at + 2]} << 8 |
                            file[at + 3];
    if (length > file.size() - at - 12) break;
    const uint32_t crc = crc32_of(&file[at + 4], length + 4);
    const size_t end = at + 8 + length;
    for (int k = 0; k < 4; ++k) file[end + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
    at = end + 4;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<uint8_t> file(data + 1, data + size);
  if (data[0] & 0x80) fix_chunk_crcs(file);
  fuzz::import_image(fuzz::write_input("input.png", file.data(), file.size()), data[0]);
  return 0;
}
