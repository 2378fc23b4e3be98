/*
 * Moves whole lumps between disk and strings and packs or unpacks their 16-bit words, low byte
 * first, so callers can change a lump in memory and save it in one go.
 */
#include "gamedata/mapbytes.h"

#include "os/filehelpers.h"
#include "os/paths.h"
#include "util/report.h"

bool read_lump_bytes(const std::string& path, std::string& bytes) {
  if (!FILEISREADABLE(path)) return false;
  bytes = READ_FILE(path);
  return true;
}

int32_t lump_word(const std::string& bytes, size_t offset) {
  if (offset + 2 > bytes.size()) return 0;
  const auto lo = static_cast<uint8_t>(bytes[offset]), hi = static_cast<uint8_t>(bytes[offset + 1]);
  // The int16_t cast restores the sign: bytes FE FF give -2.
  return static_cast<int16_t>(static_cast<uint16_t>(lo | hi << 8));
}

void append_word(std::string& bytes, int32_t value) {
  bytes.push_back(static_cast<char>(value & 0xFF));
  bytes.push_back(static_cast<char>(value >> 8 & 0xFF));
}

bool save_lump_bytes(const std::string& path, const std::string& bytes) {
  if (SAVE_THROUGH_TEMP(path, bytes) == Saved::ok) return true;
  showerror(("Couldn't save " + path).c_str(), false, false);
  return false;
}
