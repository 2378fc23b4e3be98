// The upgrade's creation of lumps that later engine versions added to every
// game: each step runs only while its lump is missing, filling it from the
// old lump it replaces or with the engine's defaults. Also the general-data
// defaults older data left at 0, and the reader of the old song-name text.
#pragma once

#include "gfx/surface.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// "archinym.lmp": the archinym, then this engine's version text + "(previous)".
// A failed write ends the upgrade with a fatal error; false then.
bool create_missing_archinym();
// lumpprefix + ".fnt": the built-in font (2048 bytes).
void create_missing_font();
// lumpprefix + ".veh": "tarnwick.veh" of the data folder's "tarnwick.new",
// then the vehicle count recounted. A missing data file is shown as an error
// and leaves the game without vehicles. False when the recount ended the upgrade.
bool create_missing_vehicles();
// "attack.bin": one zero record per attack at this engine's size, then words
// 17-52 of every enemy of ".dt1" cleared (they held what "attack.bin" now
// holds); a game without ".dt1" gets none.
void create_missing_attack_data();
// "songdata.bin": the song names of ".sng", up to the last song that has a
// name, an old song lump or a ".mid" file (gen(172)).
void create_missing_song_data();
// "palettes.bin": master palette 0 from ".mas" (the built-in one when that is
// missing too), left in palette; gen(79) = 0.
void create_missing_palettes(std::vector<RGBcolor>& palette);
// gen(78) into 0..gen(79); gen(188) and gen(189) 0 become 20. Every upgrade.
void apply_general_data_defaults();
// An empty lumpprefix + ".stf".
void create_missing_shop_stuff();
// Without "menuitem.bin": menu record 0 of "menus.bin" / "menuitem.bin" is the
// engine's main menu, with separate volume items when the game had sound
// effects ("sfxdata.bin") when the upgrade began.
void create_missing_default_menu(bool had_sound_effects);

// ---- The old song names --------------------------------------------------------
inline constexpr int32_t kOldSongNames = 100;
inline constexpr int32_t kOldSongFieldBytes = 1024;
// The first 100 fields of an ".sng" text: commas and line ends (LF, CR or CR
// LF) separate fields, double quotes keep commas (and are dropped), blanks
// outside quotes are trimmed at both ends; a field keeps its first 1024 bytes.
// Missing fields are "". Always 100 names.
std::vector<std::string> parse_old_song_names(std::string_view text);
// The same, fed in pieces; bytes after the hundredth field are ignored.
class OldSongNameParser {
 public:
  void feed(std::string_view bytes);
  bool full() const { return names_.size() >= static_cast<size_t>(kOldSongNames); }
  std::vector<std::string> finish();

 private:
  void end_field();
  std::vector<std::string> names_;
  std::string field_;
  size_t kept_ = 0;        // field_'s length without unquoted trailing blanks
  bool quoted_ = false;
  bool started_ = false;   // something besides leading blanks was read
  bool after_cr_ = false;  // an LF right after a CR ends nothing more
};
// The name of the engine data file holding the default vehicles, and its lump.
inline constexpr const char* kEngineDataFile = "tarnwick.new";
inline constexpr const char* kDefaultVehicleLump = "tarnwick.veh";
