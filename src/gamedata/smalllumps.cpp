/*
 * Reads and writes the two text records of the browse file, and converts a few small values
 * between stored and usable form. The name and about-line functions are thin wrappers that fix the
 * record number, so both directions share one path rule and one text limit.
 */
#include "gamedata/smalllumps.h"

#include "formats/recordfile.h"
#include "formats/reload.h"
#include "os/workingdir.h"
#include "gamedata/binstring.h"
#include "os/paths.h"

#include <array>
#include <bit>

namespace {

std::string browse_path(const std::string& file) {
  return file.empty() ? workingdir + SLASH + "browse.txt" : file;
}

// The 64-bit index lets a caller pass index + 1 for the largest 32-bit index without overflow.
int32_t word_at(std::span<const int32_t> buf, int64_t index) {
  return index >= 0 && index < static_cast<int64_t>(buf.size()) ? buf[index] : 0;
}

}  // namespace

std::string LOAD_BROWSE_RECORD(const std::string& file, int32_t record) {
  std::array<int32_t, kBrowseRecordWords> buf{};
  if (!LOADRECORD(buf, browse_path(file), kBrowseRecordWords, record, false, true)) return "";
  return READBINSTRING(buf, 0, kBrowseTextMax);
}

std::string LOAD_GAMENAME(const std::string& file) { return LOAD_BROWSE_RECORD(file, 0); }
std::string LOAD_ABOUTLINE(const std::string& file) { return LOAD_BROWSE_RECORD(file, 1); }

void STORE_BROWSE_RECORD(const std::string& file, int32_t record, const std::string& text) {
  // Starts zeroed, so no leftover data follows a short text.
  std::array<int32_t, kBrowseRecordWords> buf{};
  WRITEBINSTRING(text, buf, 0, kBrowseTextMax);
  STORERECORD(buf, browse_path(file), kBrowseRecordWords, record);
}

void SAVE_BROWSE_RECORDS(const std::string& file, const std::string& name, const std::string& about) {
  STORE_BROWSE_RECORD(file, 0, name);
  STORE_BROWSE_RECORD(file, 1, about);
}

float DESERSINGLE(std::span<const int32_t> buf, int32_t index) {
  // Each word is masked to 16 bits because a negative low word would otherwise fill the high half
  // with ones. Words 0 and 0x3F80 give 0x3F800000, which is 1.0.
  uint32_t bits = (static_cast<uint32_t>(word_at(buf, index)) & 0xFFFF) |
                  (static_cast<uint32_t>(word_at(buf, int64_t{index} + 1)) & 0xFFFF) << 16;
  return std::bit_cast<float>(bits);
}

RELOAD::Node* WRITEXYPAIRNODE(RELOAD::Node* parent, const char* name, XYPair pair) {
  RELOAD::Node* node = RELOAD::SETCHILDNODE(parent, name);
  RELOAD::SETCHILDNODE(node, "x", int64_t{pair.x});
  RELOAD::SETCHILDNODE(node, "y", int64_t{pair.y});
  return node;
}
