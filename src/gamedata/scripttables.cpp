/*
 * Turns a game's script lumps into records in memory and back. The trigger and script lumps share
 * one reader, read_table_lump, which appends to the list it is given; loading depends on that,
 * since triggers go into script_names first and the scripts after them. reset_script_tables must
 * run before, to drop the previous entries and put the placeholder at index 0. SCRIPTNAME then
 * searches that list from index 1.
 */
#include "gamedata/scripttables.h"

#include "formats/recordfile.h"
#include "os/workingdir.h"
#include "gamedata/binstring.h"
#include "os/debug.h"
#include "os/fileio.h"
#include "os/filehelpers.h"
#include "os/filelayer.h"
#include "os/paths.h"
#include "util/strings.h"

#include <array>

namespace {

constexpr size_t kMagicLength = sizeof(kWrpMagic) - 1;

std::string trimmed(const std::string& text) {
  size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = text.find_last_not_of(" \t");
  return text.substr(b, e - b + 1);
}

// The values of sequential text input: separated by commas or line ends.
std::vector<std::string> input_fields(int32_t fnum) {
  std::vector<std::string> fields;
  std::string line;
  // Empty fields are kept, since the reader picks values by position: "a,,b" gives three fields
  // and a blank line gives one.
  while (FILE_LINE_INPUT(fnum, line) == fileOK) {
    size_t start = 0;
    while (true) {
      size_t comma = line.find(',', start);
      fields.push_back(trimmed(line.substr(start, comma == std::string::npos ? comma : comma - start)));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  return fields;
}

int32_t integer_field(const std::vector<std::string>& fields, size_t k) {
  return k < fields.size() ? static_cast<int32_t>(STR2INT(fields[k], 0)) : 0;
}

// Reads every whole record of a table lump; false when it can't be opened.
bool read_table_lump(const std::string& path, std::vector<IdNamePair>& entries) {
  int32_t fnum;
  if (OPENFILE(path, FOR_BINARY | ACCESS_READ, fnum) != 0) return false;
  // A record is 40 bytes, so a lump of 130 gives 3 and the last 10 bytes are ignored. A failed
  // read ends the loop but keeps the entries before it, and the answer is still true.
  int64_t count = FILE_LOF(fnum) / (kScriptRecordWords * 2);
  std::array<int32_t, kScriptRecordWords> buf{};
  for (int64_t i = 0; i < count; ++i) {
    if (!LOADRECORD(buf, fnum, kScriptRecordWords, static_cast<int32_t>(i), false, false)) break;
    entries.push_back({buf[0], READBINSTRING(buf, 1, kScriptNameMax)});
  }
  lazyclose(fnum);
  return true;
}

}  // namespace

void LOAD_WRP_HEADER(const std::string& filename, WrpHeader& header) {
  // Cleared first, so that both early returns leave valid false and no values from an earlier
  // header.
  header = WrpHeader{};
  int32_t fnum;
  if (OPENFILE(filename, FOR_INPUT, fnum) != 0) {
    DEBUG("load_wrp_header: Could not open " + filename);
    return;
  }
  std::string line;
  FILE_LINE_INPUT(fnum, line);
  if (line.compare(0, kMagicLength, kWrpMagic) != 0 || line.size() < kMagicLength) {
    DEBUG("load_wrp_header: bad header '" + line + "'");
    lazyclose(fnum);
    return;
  }
  header.valid = true;
  if (line.size() == kMagicLength) {
    std::vector<std::string> fields = input_fields(fnum);
    header.wrenc_version = fields.size() > 0 ? fields[0] : "";
    header.wrp_format = integer_field(fields, 1);
    header.defs_version = fields.size() > 2 ? fields[2] : "";
    header.wrz_format = integer_field(fields, 3);
    header.max_function = integer_field(fields, 4);
  } else {
    // The unsigned cast makes a byte of 200 read "200" and not a negative number. The 14th
    // character is skipped, and the remaining fields keep their defaults.
    header.wrenc_version = std::to_string(static_cast<uint8_t>(line[kMagicLength]));
    if (line.size() > kMagicLength + 2) header.wrenc_version += line.substr(kMagicLength + 2);
  }
  lazyclose(fnum);
}

void SAVE_WRP_HEADER(const std::string& filename, const WrpHeader& header) {
  // The order must match the positions LOAD_WRP_HEADER reads: fields 0 to 4 follow the magic.
  LINES_TO_FILE({kWrpMagic, header.wrenc_version, std::to_string(header.wrp_format),
                 header.defs_version, std::to_string(header.wrz_format),
                 std::to_string(header.max_function)},
                filename, "\r\n");
}

void reset_script_tables() {
  gamedata_game.script_names.assign(1, IdNamePair{});
  gamedata_game.trigger_table.clear();
}

void LOAD_SCRIPT_TRIGGERS_AND_NAMES() {
  reset_script_tables();
  std::vector<IdNamePair> triggers;
  if (!read_table_lump(workingdir + SLASH + "lookup1.bin", triggers)) {
    DEBUGINFO("lookup1.bin missing");
  } else {
    for (size_t i = 0; i < triggers.size(); ++i) {
      // A third record with id 0 and name "x" gives trigger_table element 2 the plain name, but
      // script_names the id 16386 and "[x]".
      gamedata_game.trigger_table.push_back({triggers[i].name, triggers[i].id});
      std::string name = triggers[i].id == 0 ? "[" + triggers[i].name + "]" : triggers[i].name;
      gamedata_game.script_names.push_back({kFirstTrigger + static_cast<int32_t>(i), name});
    }
  }
  if (!read_table_lump(workingdir + SLASH + "scrnames.lst", gamedata_game.script_names))
    DEBUGINFO("scrnames.lst missing");
}

bool SAVE_SCRIPT_TABLE_LUMP(const std::string& path, const std::vector<IdNamePair>& entries) {
  std::string bytes;
  bytes.reserve(entries.size() * kScriptRecordWords * 2);
  std::array<int32_t, kScriptRecordWords> buf{};
  for (const IdNamePair& entry : entries) {
    buf.fill(0);
    buf[0] = entry.id;
    WRITEBINSTRING(entry.name, buf, 1, kScriptNameMax);
    for (int32_t word : buf) {
      // Low byte first: an id of 16386 is stored as the bytes 2, 64.
      bytes += static_cast<char>(word & 0xFF);
      bytes += static_cast<char>((word >> 8) & 0xFF);
    }
  }
  if (SAVE_THROUGH_TEMP(path, bytes) == Saved::ok) return true;
  debugc(errError, "save_script_table_lump: couldn't write " + path);
  return false;
}

std::string SCRIPTNAME(int32_t id) {
  if (id == 0) return "[none]";
  // A linear search in load order, so a trigger is found before a script with the same id. Index 0
  // is the placeholder.
  for (size_t i = 1; i < gamedata_game.script_names.size(); ++i)
    if (gamedata_game.script_names[i].id == id) return gamedata_game.script_names[i].name;
  return "[id " + std::to_string(id) + "]";
}

int32_t TRIGGER_OR_DEFAULT(int32_t map_value, int32_t default_value) {
  // With a default of 50, a map setting of -1 gives 0, 0 gives 50 and 7 gives 7.
  if (map_value < 0) return 0;
  if (map_value == 0) return default_value;
  return map_value;
}
