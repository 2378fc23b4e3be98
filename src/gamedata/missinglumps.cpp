/*
 * Fills in lumps that a game from an older engine lacks, working on the unpacked files under
 * workingdir and lumpprefix. Each create_missing function first tests for a lump and leaves an
 * existing one alone; otherwise it builds the data from older lumps, engine data or defaults. They
 * share gamedata_game.gen, which must be loaded beforehand because its highest-record entries
 * bound the loops here. The song and palette steps also write to it, so
 * apply_general_data_defaults has to follow create_missing_palettes, whose new highest palette
 * number is its clamping limit.
 */
#include "gamedata/missinglumps.h"

#include "formats/lumpfile.h"
#include "formats/recordfile.h"
#include "gamedata/attack.h"
#include "gamedata/binsize.h"
#include "gamedata/binstring.h"
#include "gamedata/enemy.h"
#include "gamedata/gen.h"
#include "gamedata/masterpal.h"
#include "gamedata/menudef.h"
#include "gamedata/recordcounts.h"
#include "gamedata/upgrademessages.h"
#include "os/buildinfo.h"
#include "os/debug.h"
#include "os/filehelpers.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "os/fontdata.h"
#include "os/os_posix.h"
#include "os/paths.h"
#include "os/workingdir.h"
#include "util/report.h"
#include "util/util.h"

#include <algorithm>
#include <fstream>
#include <string_view>
#include <utility>

namespace {

// A zeroed record buffer of one binsize kind, at either of its sizes.
std::vector<int32_t> record_buffer(int32_t kind) {
  // DIMBINSIZE is taken as the last index, hence the extra element; the floor of 0 keeps a
  // negative size from becoming a huge size_t.
  return std::vector<int32_t>(static_cast<size_t>(std::max(0, DIMBINSIZE(kind) + 1)), 0);
}

std::string in_workingdir(const std::string& name) { return workingdir + SLASH + name; }

// The archinym the shell found: lumpprefix without its folder.
std::string current_archinym() {
  const std::string folder = workingdir + SLASH;
  // With workingdir /tmp/w, a lumpprefix of /tmp/w/abc gives abc; a prefix outside that folder
  // falls back to the global archinym.
  if (lumpprefix.starts_with(folder)) return lumpprefix.substr(folder.size());
  return archinym;
}

// Read in pieces until the hundredth field: a damaged file may be huge.
std::vector<std::string> read_old_song_names(const std::string& path) {
  OldSongNameParser parser;
  std::ifstream in(path, std::ios::binary);
  std::vector<char> piece(65536);
  while (in && !parser.full()) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    // The last read usually comes up short and fails the stream, so gcount decides how much is
    // parsed and the tail isn't lost.
    parser.feed(std::string_view(piece.data(), static_cast<size_t>(in.gcount())));
  }
  return parser.finish();
}

}  // namespace

bool create_missing_archinym() {
  const std::string path = in_workingdir("archinym.lmp");
  if (ISFILE(path)) return true;
  UPGRADE_MESSAGE("generate default archinym.lmp");
  if (!LINES_TO_FILE({current_archinym(), short_version + "(previous)"}, path, "\r\n")) {
    FATALERROR("Impossible to upgrade game: Could not write " + path);
    return false;
  }
  return true;
}

void create_missing_font() {
  const std::string path = lumpprefix + ".fnt";
  if (ISFILE(path)) return;
  DEBUG(path + " missing (which should never happen)");
  std::vector<int32_t> font(1024, 0);
  GETDEFAULTFONT(font);
  XBSAVE(path, font, 2048);
}

// Missing or uncopyable default vehicles are reported but still return true, so only the record
// count check can give false.
bool create_missing_vehicles() {
  const std::string path = lumpprefix + ".veh";
  if (ISFILE(path)) return true;
  UPGRADE_MESSAGE("add vehicle data");
  // Only the program's own data folder: the current folder is the game's.
  const std::string data = GET_DATA_DIR();
  // An empty data folder must stay empty here, or the path would point into the root folder.
  const std::string engine_data = data.empty() ? "" : data + SLASH + kEngineDataFile;
  if (engine_data.empty() || !ISFILE(engine_data)) {
    showerror(("Data file data/" + std::string(kEngineDataFile) +
               " not found. The TARNWICK apparently isn't installed properly. Try reinstalling.")
                  .c_str(),
              false, false);
    return true;
  }
  std::string destination = tmpdir;
  UNLUMPFILE(engine_data, kDefaultVehicleLump, destination, false, false);
  const std::string unpacked = destination + kDefaultVehicleLump;
  if (!ISFILE(unpacked) || !copyfile(unpacked, path)) {
    DEBUGERROR("Couldn't copy the default vehicles of " + engine_data + " to " + path);
    SAFEKILL(unpacked);
    return true;
  }
  SAFEKILL(unpacked);
  return FIX_RECORD_COUNT(gamedata_game.gen[genHighestVehicle], 80, path, "Vehicles", 0, 0, errError);
}

void create_missing_attack_data() {
  if (ISFILE(in_workingdir("attack.bin"))) return;
  UPGRADE_MESSAGE("Init extended attack data...");
  SETBINSIZE(binATTACK, CURBINSIZE(binATTACK));
  const std::vector<int32_t> attack = record_buffer(binATTACK);
  for (int32_t i = 0; i <= gamedata_game.gen[genHighestAttack]; ++i) SAVENEWATTACKDATA(attack, i);

  UPGRADE_MESSAGE("Re-init recycled enemy data...");
  // Without an enemy lump there is nothing to clear (and nothing to create).
  if (!ISFILE(lumpprefix + ".dt1")) return;
  std::vector<int32_t> enemy = record_buffer(binDT1);
  for (int32_t i = 0; i <= gamedata_game.gen[genHighestEnemy]; ++i) {
    // Cleared for every enemy so that words a load doesn't fill can't carry over from the previous
    // one.
    std::fill(enemy.begin(), enemy.end(), 0);
    LOADENEMYDATA(enemy, i, false);
    for (size_t w = 17; w <= 52 && w < enemy.size(); ++w) enemy[w] = 0;
    SAVEENEMYDATA(enemy, i, false);
  }
}

// All parsing state lives in members, so the text may be cut anywhere between calls. For example,
// "a,b" in quotes followed by a blank and a comma gives the field a,b: the quoted comma is stored,
// and the blank after the closing quote is stored but lies beyond kept_.
void OldSongNameParser::feed(std::string_view bytes) {
  for (const char ch : bytes) {
    if (full()) return;
    // CR LF ends one field, not two, even when the pair is split between pieces.
    if (after_cr_) {
      after_cr_ = false;
      if (ch == '\n') continue;
    }
    // A line end closes the field even inside quotes, so an unclosed quote can't swallow the
    // following names. An empty line still takes up a song number.
    if (ch == '\n' || ch == '\r') {
      after_cr_ = ch == '\r';
      end_field();
      continue;
    }
    if (ch == '"') {
      quoted_ = !quoted_;
      started_ = true;
      // Everything up to a quote counts as kept, which protects blanks inside the quotes from
      // trimming.
      kept_ = field_.size();
      continue;
    }
    if (ch == ',' && !quoted_) {
      end_field();
      continue;
    }
    const bool blank = ch == ' ' || ch == '\t';
    if (blank && !quoted_ && !started_) continue;
    started_ = true;
    // One byte past the cap is kept so trimming still sees it; the rest is dropped.
    if (field_.size() <= static_cast<size_t>(kOldSongFieldBytes)) {
      field_.push_back(ch);
      if (!blank || quoted_) kept_ = field_.size();
    }
  }
}

void OldSongNameParser::end_field() {
  field_.resize(std::min({kept_, field_.size(), static_cast<size_t>(kOldSongFieldBytes)}));
  names_.push_back(std::move(field_));
  // A moved-from string has unspecified contents, so it is emptied explicitly before the next
  // field.
  field_.clear();
  kept_ = 0;
  quoted_ = false;
  started_ = false;
}

std::vector<std::string> OldSongNameParser::finish() {
  // Adds a last field that has no line end; after a final line end started_ is false and nothing
  // is added.
  if (started_ && !full()) end_field();
  // Pads with empty names so that callers can index by song number; the move afterwards uses the
  // parser up.
  names_.resize(kOldSongNames);
  return std::move(names_);
}

std::vector<std::string> parse_old_song_names(std::string_view text) {
  OldSongNameParser parser;
  parser.feed(text);
  return parser.finish();
}

void create_missing_song_data() {
  const std::string path = in_workingdir("songdata.bin");
  if (ISFILE(path)) return;
  UPGRADE_MESSAGE("Upgrading Song Name format...");
  std::vector<std::string> names(kOldSongNames);
  const std::string old_names = lumpprefix + ".sng";
  if (os_file_size(old_names) >= 1) names = read_old_song_names(old_names);

  // Searches downwards for the last song with a name or a file: a name at 12 and a file numbered
  // 40 give 40, so records 0 to 40 are written. If 1 to 99 have neither, 99 stands.
  gamedata_game.gen[genHighestSong] = 99;
  for (int32_t i = 99; i >= 1; --i) {
    const std::string n = std::to_string(i);
    if (!names[i].empty() || ISFILE(lumpprefix + "." + n) || ISFILE(workingdir + SLASH + "song" + n + ".mid")) {
      gamedata_game.gen[genHighestSong] = i;
      break;
    }
  }

  SETBINSIZE(binSONGDATA, CURBINSIZE(binSONGDATA));
  std::vector<int32_t> record = record_buffer(binSONGDATA);
  for (int32_t i = 0; i <= gamedata_game.gen[genHighestSong]; ++i) {
    WRITEBINSTRING(names[i], record, 0, 30);
    STORERECORD(record, path, CURBINSIZE(binSONGDATA) / 2, i);
  }
}

void create_missing_palettes(std::vector<RGBcolor>& palette) {
  if (ISFILE(in_workingdir("palettes.bin"))) return;
  UPGRADE_MESSAGE("Upgrading Master Palette format...");
  // Gives the caller's vector its 256 entries before raw pointers to it are passed on; when the
  // lump exists the vector is left untouched.
  palette.assign(256, RGBcolor{});
  if (!ISFILE(lumpprefix + ".mas")) {
    DEBUG("Warning: " + lumpprefix + ".mas does not exist (which should never happen)");
    LOAD_DEFAULT_MASTER_PALETTE(palette.data());
  } else {
    LOADPALETTE(palette.data(), 0);
  }
  gamedata_game.gen[genHighestMasterPalette] = 0;
  SAVEPALETTE(palette.data(), 0);
}

void apply_general_data_defaults() {
  std::array<int32_t, kGenSize>& gen = gamedata_game.gen;
  gen[genMasterPalette] = BOUND(gen[genMasterPalette], 0, gen[genHighestMasterPalette]);
  // Zero counts as unset in both thresholds, so a stored 0 doesn't survive this call.
  if (gen[genWeakPictureThreshold] == 0) gen[genWeakPictureThreshold] = 20;
  if (gen[genWeakEnemyThreshold] == 0) gen[genWeakEnemyThreshold] = 20;
}

void create_missing_shop_stuff() {
  const std::string path = lumpprefix + ".stf";
  if (!ISFILE(path)) TOUCHFILE(path);
}

void create_missing_default_menu(bool had_sound_effects) {
  // Only the item lump is tested, but the save below writes the menu record as well, as menu 0.
  if (ISFILE(in_workingdir("menuitem.bin"))) return;
  UPGRADE_MESSAGE("Creating default menu file...");
  MenuDef menu;
  CREATE_DEFAULT_MENU(menu, had_sound_effects);
  SAVEMENUDATA(game_menu_paths(), menu, 0);
}
