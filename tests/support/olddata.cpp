/*
 * Builds the bytes of old data files in memory from fixed patterns. Pattern bytes depend on
 * nothing but their position, so old_record_lump and lengthened_record_lump work out the data
 * before and after an upgrade separately, and a test can compare the two. The versioning, palette
 * and vehicle makers choose the values and leave the layout to the shared lump writers. No state
 * is kept between calls.
 */
#include "support/olddata.h"

#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "sprites/spritetypes.h"
#include "support/gamedatalumps.h"
#include "support/recordlumps.h"
#include "util/report.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

uint8_t old_record_byte(int32_t record, int32_t byte) {
  // The modulus keeps the value in 1..251: record 2, byte 3 gives 1 + (74 + 33) % 251 = 108. The
  // pattern repeats after 251 bytes or 251 records.
  return static_cast<uint8_t>(1 + (record * 37 + byte * 11) % 251);
}

uint8_t old_header_byte(int32_t i) { return static_cast<uint8_t>(0xA0 + i % 64); }

std::string old_record_lump(int32_t record_bytes, int32_t records, int32_t header_bytes, int32_t partial_bytes) {
  std::string out;
  for (int32_t i = 0; i < header_bytes; ++i) out.push_back(static_cast<char>(old_header_byte(i)));
  if (record_bytes < 1) {
    if (records > 0 || partial_bytes > 0)
      report_error(errError, nullptr, 0, "old_record_lump: records of %d bytes", record_bytes);
    return out;
  }
  out.reserve(out.size() + static_cast<size_t>(record_bytes) * records + partial_bytes);
  // The extra pass with r == records writes the short last record, cut to at most one whole
  // record. Sizes 21, 2, 3 and 5 give 3 + 42 + 5 = 50 bytes.
  for (int32_t r = 0; r <= records; ++r) {
    const int32_t n = r < records ? record_bytes : std::min(partial_bytes, record_bytes);
    for (int32_t b = 0; b < n; ++b) out.push_back(static_cast<char>(old_record_byte(r, b)));
  }
  return out;
}

std::string lengthened_record_lump(int32_t record_bytes, int32_t records, int32_t new_bytes, int32_t header_bytes,
                                   int32_t partial_bytes) {
  std::string out;
  for (int32_t i = 0; i < header_bytes; ++i) out.push_back(static_cast<char>(old_header_byte(i)));
  const int32_t total = records + (partial_bytes > 0 ? 1 : 0);
  // An odd size rounds down to whole words: 21 gives 20, so byte 20 of a whole record comes out as
  // zero. A short last record is not rounded itself; one of 5 bytes keeps all 5.
  const int32_t kept = record_bytes / 2 * 2;
  for (int32_t r = 0; r < total; ++r) {
    const int32_t present = r < records ? record_bytes : partial_bytes;
    for (int32_t b = 0; b < new_bytes; ++b)
      out.push_back(b < kept && b < present ? static_cast<char>(old_record_byte(r, b)) : '\0');
  }
  return out;
}

// ---- Versioning files ------------------------------------------------------------

std::string old_binsize_lump(int32_t entries) {
  std::vector<int32_t> sizes;
  for (int32_t k = 0; k < std::clamp(entries, 0, kBinsizeEntries); ++k) sizes.push_back(DEFBINSIZE(k));
  return binsize_lump(sizes);
}

std::string archinym_crlf_lump(const std::string& name, const std::string& version) {
  return name + "\r\n" + version + "\r\n";
}

std::string general_reld_with_editor(std::optional<int32_t> branch_revision) {
  // No value leaves the node out altogether, while a revision of 0 still writes a node that holds
  // 0.
  if (!branch_revision) return general_reld_lump({});
  return general_reld_lump({Tree{"editor_version",
                                 "TARNWICK",
                                 {Tree{"long_version", "TARNWICK editor old"}, Tree{"branch_name", "old"},
                                  Tree{"revision", *branch_revision}, Tree{"branch_revision", *branch_revision}}}});
}

// ---- Sprites and pages ---------------------------------------------------------------

int32_t pt_record_bytes(int32_t sprtype) {
  const SpriteTypeInfo& info = sprite_sizes[sprtype];
  // Two pixels share a byte, hence the half.
  return info.size.x * info.size.y * info.frames / 2;
}

std::string page_records_lump(int32_t pages, int32_t partial_bytes) {
  return old_record_lump(kPageBytes, pages, 0, partial_bytes);
}

// ---- Palettes, songs, vehicles ----------------------------------------------------------

namespace {

std::array<RGBcolor, 256> old_palette(int32_t p) {
  std::array<RGBcolor, 256> pal{};
  for (int32_t c = 0; c < 256; ++c) {
    pal[c].r = static_cast<uint8_t>(c);
    pal[c].g = static_cast<uint8_t>(p);
    pal[c].b = static_cast<uint8_t>(255 - c);
    pal[c].a = 255;
  }
  return pal;
}

}  // namespace

std::string old_palettes_bin(int32_t count) {
  std::vector<std::array<RGBcolor, 256>> palettes;
  for (int32_t p = 0; p < count; ++p) palettes.push_back(old_palette(p));
  return palettes_bin_lump(palettes);
}

std::string old_mas(int32_t palette) { return mas_lump(old_palette(palette)); }

std::string sng_lump(const std::vector<std::string>& fields, const std::string& separator) {
  std::string out;
  // The separator goes between fields and not after the last one; no fields give an empty string.
  for (size_t i = 0; i < fields.size(); ++i) out += (i ? separator : "") + fields[i];
  return out;
}

std::string tarnwick_new_lump(const std::vector<VehicleDefinition>& vehicles) {
  GameBuilder archive;
  archive.add_lump("tarnwick.veh", vehicle_lump(vehicles));
  return lump_written_in_scratch("tarnwick.new", [&](const std::string& folder) {
    const std::string failed = archive.write_rpg(folder + "/tarnwick.new");
    if (!failed.empty()) report_error(errError, nullptr, 0, "tarnwick_new_lump: %s", failed.c_str());
  });
}

// ---- Whole games --------------------------------------------------------------------

int32_t old_game_record_bytes(const OldGameShape& shape, int32_t kind) {
  if (kind < 0 || kind >= kBinsizeEntries) return 0;
  // Kinds past the end of binsize.bin fall back to the default even in a game of current sizes.
  // With 5 entries, kinds 0 to 4 take CURBINSIZE and kinds 5 and up DEFBINSIZE, which is also what
  // GETBINSIZE gives for entries the file lacks.
  if (!shape.old_sizes && kind < shape.binsize_entries) return CURBINSIZE(kind);
  return DEFBINSIZE(kind);
}

std::vector<std::string> rpgfix_lines(const std::string& log) {
  std::vector<std::string> found;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.ends_with('\r')) line.pop_back();
    const size_t at = line.find("rpgfix:");
    // Skips the 7 characters of the prefix and whatever stands before it on the line; a blank
    // after the colon stays in the result.
    if (at != std::string::npos) found.push_back(line.substr(at + 7));
  }
  return found;
}
