// Game data as older engine versions left it, for the upgrade's tests, fuzz
// seeds and benchmarks: record lumps of any record size with a header and a
// short last record, the versioning files, old sprite and page lumps, old
// palettes and song names, the engine data archive "tarnwick.new", general
// data with and without an editor version, and whole games written at the
// old record sizes. Built on gen_lump, binsize_lump, fixbits_lump, pt_lump,
// rgfx_tree and menu_lumps.
#pragma once

#include "gamedata/vehicle.h"
#include "support/gamebuilder.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// ---- Record lumps ------------------------------------------------------------------

// Byte b (from 0) of record k of a pattern lump: never 0, and different for
// neighbouring records and bytes, so a moved, cut or shifted record shows.
uint8_t old_record_byte(int32_t record, int32_t byte);
// Byte i of a pattern header.
uint8_t old_header_byte(int32_t i);
// header_bytes pattern header bytes, then `records` whole records of
// record_bytes pattern bytes (any size, odd ones included), then the first
// partial_bytes of one more record. A record size below 1 gives only the
// header (and a fixture bug report when records were asked for).
std::string old_record_lump(int32_t record_bytes, int32_t records, int32_t header_bytes = 0,
                            int32_t partial_bytes = 0);
// What the upgrade makes of such a lump at new_bytes a record (new_bytes >
// record_bytes): the header kept, then records + (partial_bytes > 0) records,
// each the old record's first 2 * (record_bytes / 2) bytes (whole words) and
// zeros up to new_bytes.
std::string lengthened_record_lump(int32_t record_bytes, int32_t records, int32_t new_bytes,
                                   int32_t header_bytes = 0, int32_t partial_bytes = 0);

// ---- Versioning files --------------------------------------------------------------

// "binsize.bin" of the first `entries` (0..13) sizes an old game states: each
// DEFBINSIZE (0 for the kinds whose default is "absent").
std::string old_binsize_lump(int32_t entries);
// "archinym.lmp" with CR LF line ends.
std::string archinym_crlf_lump(const std::string& name, const std::string& version);
// "general.reld" with an "editor_version" of this branch revision, or none.
std::string general_reld_with_editor(std::optional<int32_t> branch_revision);

// ---- Sprites and pages ---------------------------------------------------------------

// lumpprefix + ".pt" + sprtype (0..8): `records` records of the type's frame
// size and count (w * h * frames / 2 bytes each), pattern pixels, then
// partial_bytes of one more record.
std::string pt_type_lump(int32_t sprtype, int32_t records, int32_t partial_bytes = 0);
// The record size of that lump.
int32_t pt_record_bytes(int32_t sprtype);
// ".mxs" or ".til": `pages` pattern records of 64000 bytes, then
// partial_bytes of one more.
std::string page_records_lump(int32_t pages, int32_t partial_bytes = 0);
inline constexpr int32_t kPageBytes = 64000;

// ---- Palettes, songs, vehicles ----------------------------------------------------------

// "palettes.bin" of `count` palettes (4-byte header: record length 768, then
// the palettes' 768 bytes each); palette p colour c = (c, p, 255 - c).
std::string old_palettes_bin(int32_t count);
// The ".mas" of that palette p.
std::string old_mas(int32_t palette = 0);
// ".sng": the fields as written, joined by separator (",", "\r\n", ...);
// fields are written verbatim, so quotes and blanks are the caller's.
std::string sng_lump(const std::vector<std::string>& fields, const std::string& separator = ",");
// "tarnwick.new": a lumped archive holding "tarnwick.veh" of these vehicles
// (80-byte records). "" when it could not be written (a fixture bug report).
std::string tarnwick_new_lump(const std::vector<VehicleDefinition>& vehicles);

// The upgrade's "rpgfix:" messages in a debug log, in order, without the prefix.
std::vector<std::string> rpgfix_lines(const std::string& log);

// ---- Whole games --------------------------------------------------------------------

// The shape of a game written by an older engine. Counts are records; a
// count of 0 leaves the lump out.
struct OldGameShape {
  std::string archinym = "quest";
  int32_t version = 21;        // gen(95)
  bool old_sizes = true;       // binsize.bin at the DEFBINSIZE sizes, else at CURBINSIZE
  int32_t binsize_entries = 13;
  std::vector<int32_t> fix_bits = {};  // set in "fixbits.bin" (none: no file)
  bool with_archinym = true;
  int32_t maps = 1;
  int32_t heroes = 1;
  int32_t enemies = 1;
  int32_t attacks = 1;
  int32_t items = 1;
  int32_t textboxes = 1;
  int32_t formations = 1;
  int32_t vehicles = 1;
  int32_t songs = 1;           // "songdata.bin" records
  int32_t sfx = 0;             // "sfxdata.bin" records
  int32_t menus = 1;           // "menus.bin" and "menuitem.bin" (0: neither)
  int32_t shops_stuff = 1;     // ".stf" records
  int32_t uicolors = 1;        // "uicolors.bin" records
  int32_t master_palettes = 1; // "palettes.bin" (0: ".mas" only)
  int32_t npcs_per_map = 1;    // NPC definitions in each map's "n" lump
  int32_t map_wide = 16;       // tiles of each map's one layer, pass map and foe map
  int32_t map_high = 16;
  int32_t sprite_sets = 1;     // records of each ".pt" lump of types 0..8
  int32_t pt_types = 9;        // types 0..pt_types-1 get a ".pt" lump
  int32_t backdrops = 1;       // ".mxs" pages
  int32_t tilesets = 1;        // ".til" pages
  bool stale_counts = false;   // gen counts one more than the lumps hold
};
// The lumps of that game (".gen" with every count word matching, unless
// stale_counts). Record contents are pattern bytes with the few fields the
// loaders check set sanely (names, sizes), not playable data.
GameBuilder old_game(const OldGameShape& shape);
// The lump of a map by number in a game of this archinym: MAPLUMPNAME's name
// without the folder.
std::string map_lump_name(const std::string& archinym, int32_t map, const std::string& letter);
// The record size of binsize kind in a game of that shape.
int32_t old_game_record_bytes(const OldGameShape& shape, int32_t kind);
