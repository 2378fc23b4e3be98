// The compiled-script archive's header lump "wr", and the tables of script
// names ("scrnames.lst") and triggers ("lookup1.bin") in the working folder:
// records of 20 words, word 0 a script id, word 1 the name's length, words
// 2..19 the name (packed, at most 36 characters).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The header's first line starts with this.
inline constexpr char kWrpMagic[] = "Thrushscript";  // 12 characters

struct WrpHeader {
  bool valid = false;  // read, and its magic matched
  std::string wrenc_version;
  int32_t wrp_format = 0;
  std::string defs_version;
  int32_t wrz_format = 0;
  int32_t max_function = 0;  // highest built-in command id the scripts use
};

// New form: the magic alone on the first line, then the five values
// separated by commas or line ends. Old form: a longer first line whose 13th
// byte's decimal value and its text from the 15th character on are the
// compiler version. A bad magic or a missing file is logged; valid stays false.
void LOAD_WRP_HEADER(const std::string& filename, WrpHeader& header);
// Writes the new form.
void SAVE_WRP_HEADER(const std::string& filename, const WrpHeader& header);

struct IdNamePair {
  int32_t id = 0;
  std::string name;
  bool operator==(const IdNamePair&) const = default;
};
struct TriggerEntry {
  std::string name;
  int32_t id = 0;  // the script the trigger runs now; 0: none has that name
  bool operator==(const TriggerEntry&) const = default;
};

inline constexpr int32_t kFirstTrigger = 16384;
inline constexpr int32_t kScriptRecordWords = 20;
inline constexpr int32_t kScriptNameMax = 36;

// In the folder's records: script_names, element 0 an empty placeholder, then
// in load order the triggers (as 16384 + i; a name without a script in square
// brackets) and the scripts of scrnames.lst; trigger_table, element i
// describing trigger 16384 + i (size() is the number of triggers).

// Rebuilds both tables from the lumps (missing lumps are logged).
void LOAD_SCRIPT_TRIGGERS_AND_NAMES();
// Both tables empty (the placeholder only), as before a game is loaded.
void reset_script_tables();
// Writes a table lump of (id, name) records, as both lumps hold, whole
// through path + ".tmp": a failed write keeps the old lump and is reported
// ("save_script_table_lump: couldn't write " + path, an error). False then.
bool SAVE_SCRIPT_TABLE_LUMP(const std::string& path, const std::vector<IdNamePair>& entries);

// "[none]" for 0; the first script_names entry with that id; else "[id N]".
std::string SCRIPTNAME(int32_t id);
// A map's script setting against the game's default: negative 0 (none),
// 0 the default, otherwise the map's own.
int32_t TRIGGER_OR_DEFAULT(int32_t map_value, int32_t default_value);

#include "gamedata/gamedatarecords.h"
