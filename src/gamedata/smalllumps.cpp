#include "gamedata/smalllumps.h"

#include "formats/recordfile.h"
#include "os/workingdir.h"
#include "gamedata/binstring.h"
#include "os/paths.h"

#include <array>
#include <bit>

namespace {

std::string browse_path(const std::string& file) {
  return file.empty() ? workingdir + SLASH + "browse.txt" : file;
}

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

void SAVE_BROWSE_RECORDS(const std::string& file, const std::string& name, const std::string& about) {
  const std::string path = browse_path(file);
  std::array<int32_t, kBrowseRecordWords> buf{};
  WRITEBINSTRING(name, buf, 0, kBrowseTextMax);
  STORERECORD(buf, path, kBrowseRecordWords, 0);
  buf.fill(0);
  WRITEBINSTRING(about, buf, 0, kBrowseTextMax);
  STORERECORD(buf, path, kBrowseRecordWords, 1);
}

float DESERSINGLE(std::span<const int32_t> buf, int32_t index) {
  uint32_t bits = (static_cast<uint32_t>(word_at(buf, index)) & 0xFFFF) |
                  (static_cast<uint32_t>(word_at(buf, int64_t{index} + 1)) & 0xFFFF) << 16;
  return std::bit_cast<float>(bits);
}
