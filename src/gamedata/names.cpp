/*
 * Supplies the words and names that the game's screens show. LOADGLOBALSTRINGS puts the string
 * lump into gamedata_game.global_table, and READGLOBALSTRING then takes entries from that table or
 * falls back to a caller's default. The defaults come from a fixed list or are computed, and some
 * computed ones read the table themselves, so the table has to be loaded before names are asked
 * for. Names of maps, songs, items, shops and heroes bypass the table and are read from their
 * records at the time of the call.
 */
#include "gamedata/names.h"

#include "audio/audiofile.h"
#include "audio/music.h"
#include "formats/recordfile.h"
#include "gamedata/binsize.h"
#include "gamedata/binstring.h"
#include "gamedata/gen.h"
#include "gamedata/heroes.h"
#include "gamedata/item.h"
#include "gamedata/sanity.h"
#include "gamedata/smalllumps.h"
#include "gamedata/texthelpers.h"
#include "os/filelayer.h"
#include "os/fileio.h"
#include "os/paths.h"
#include "os/workingdir.h"
#include "util/report.h"
#include "util/strings.h"

#include <algorithm>
#include <array>

namespace {

// One length byte and 10 text bytes. A longer text uses up the entries after its own, which is why
// ids in the list below skip: id 55 may take 20 characters, so 56 is not an id of its own, and id
// 111 with 30 characters is followed by 114.
constexpr int32_t kEntryBytes = 11;

struct FixedString {
  int32_t id;
  const char* text;
  int32_t maxlen;
};

// The ids with a fixed default; the generated ones are in generated_default().
constexpr FixedString kFixedStrings[] = {
    {0, "HP", 10}, {1, "MP", 10}, {2, "Atk", 10}, {3, "Aim", 10}, {4, "Hits", 10}, {5, "Def", 10},
    {6, "Dodge", 10}, {7, "Ctr", 10}, {8, "Speed", 10}, {29, "Magic", 10}, {30, "Will", 10},
    {31, "MP~", 10}, {32, "$", 10}, {33, "Experience", 10}, {35, "DONE", 10}, {36, "AUTOSORT", 10},
    {37, "TRASH", 10}, {38, "Weapon", 10}, {39, "-REMOVE-", 8}, {40, "-EXIT-", 8}, {41, "Discard", 10},
    {42, "Cannot", 10}, {43, "Level", 10}, {44, "Yes", 10}, {45, "No", 10}, {46, "EXIT", 10},
    {47, "for next", 10}, {48, "REMOVE", 10}, {49, "Pay", 10}, {50, "Cancel", 10}, {51, "(CANCEL)", 10},
    {52, "NEW GAME", 10}, {53, "EXIT", 10}, {54, "PAUSE", 10}, {55, "Quit Playing?", 20}, {57, "Yes", 10},
    {58, "No", 10}, {59, "CANCEL", 10}, {60, "Items", 10}, {61, "Spells", 10}, {62, "Status", 10},
    {63, "Equip", 10}, {64, "Order", 10}, {65, "Team", 10}, {66, "Save", 10}, {67, "Quit", 10},
    {68, "Map", 10}, {69, "Volume", 10}, {70, "Buy", 10}, {71, "Sell", 10}, {72, "Inn", 10},
    {73, "Hire", 10}, {74, "Exit", 10}, {75, "CANNOT SELL", 20}, {77, "Worth", 20}, {79, "Trade for", 20},
    {81, "and a", 10}, {82, "Worth Nothing", 20}, {84, "Sold", 10}, {85, "Trade for", 20},
    {87, "Joins for", 20}, {89, "Cannot Afford", 20}, {91, "Cannot Hire", 20}, {93, "Purchased", 20},
    {95, "Joined!", 20}, {97, "in stock", 20}, {99, "Equip:", 10}, {100, "No room in party", 20},
    {102, "Replace Old Data?", 20}, {104, "Whose Status?", 20}, {106, "Whose Spells?", 20},
    {108, "Equip Who?", 20}, {110, "Nothing", 10}, {111, "Has Nothing", 30}, {114, "Cannot Steal", 30},
    {117, "Stole", 30}, {120, "miss", 20}, {122, "fail", 20}, {124, "learned", 10}, {125, "Found", 10},
    {126, "Gained", 10}, {130, "No Elemental Effects", 30}, {133, "has no spells", 20},
    {135, "Which Hero?", 20}, {137, "Name the Hero", 20}, {139, "Found a", 20}, {141, "Found", 20},
    {143, "THE INN COSTS", 20}, {145, "You have", 20}, {147, "CANNOT RUN!", 20}, {149, "Level up for", 20},
    {151, "levels for", 20}, {153, "and", 10}, {154, "day", 10}, {155, "days", 10}, {156, "hour", 10},
    {157, "hours", 10}, {158, "minute", 10}, {159, "minutes", 10}, {160, "Level MP", 20},
    {162, "Weak to $E", 30}, {165, "Strong to $E", 30}, {168, "Immune to $E", 30}, {171, "Absorb $E", 30},
    {302, "Elemental Effects:", 30}, {305, "No room in inventory", 30}, {308, "Margins", 10},
    {309, "The shop is empty", 30}, {314, "Windowed", 20}, {316, "Fullscreen", 20}, {318, "Music", 20},
    {320, "Sound", 20}, {322, "Load", 20}, {324, "You own", 20}, {326, "Equipped", 20},
    {328, " (have $N)", 20},
};

constexpr int32_t kFirstElementName = 174;  // element e at 174 + 2 * e, at most 14 characters
constexpr int32_t kPriceFormat = 330;

// The name an element gets when its own entry is beyond the table's end, built from older entries.
// Elements 0-7 take ids 17-24, elements 8-15 take the enemy type names at ids 9-16, and later ones
// stay "Element17" and so on.
std::string element_default(int32_t e) {
  std::string name = "Element" + std::to_string(e + 1);
  if (e < 8) {
    // The number counts from 1 here: element 0 reads id 17 with the default "Element1", which is
    // the same default generated_default() gives that id.
    name = READGLOBALSTRING(17 + e, name, 10);
  } else if (e < 16) {
    // Cut after "-killer" is added: element 8 of a game without enemy type
    // names is "EnemyType8-kil".
    name = (READGLOBALSTRING(e + 1, "EnemyType" + std::to_string(e), 10) + "-killer").substr(0, 14);
  }
  return name;
}

// Puts the currency text of id 32 after the number, as in "# gold". The plain "$" is the exception
// and goes in front: "$#".
std::string price_format_default() {
  std::string format = "# " + READGLOBALSTRING(32, "$", 10);
  return format == "# $" ? "$#" : format;
}

// The ids whose default is made from a number or from other strings.
bool generated_default(int32_t id, GlobalStringDef& def) {
  // These numbers are one below the id, unlike the element names: id 9 is "EnemyType8" and id 16
  // is "EnemyType15". element_default() relies on the same numbering.
  if (id >= 9 && id <= 16) {
    def = {id, "EnemyType" + std::to_string(id - 1), 10};
  } else if (id >= 17 && id <= 24) {
    def = {id, "Element" + std::to_string(id - 16), 10};
  } else if (id >= 25 && id <= 28) {
    def = {id, "Armor" + std::to_string(id - 24), 10};
  } else if (id >= kFirstElementName && id < kFirstElementName + 2 * kMaxElements &&
             (id - kFirstElementName) % 2 == 0) {
    // Only even distances from 174 are names, because each takes two entries: id 184 is element 5,
    // while 185 lies inside its text and is no id.
    def = {id, element_default((id - kFirstElementName) / 2), 14};
  } else if (id == kPriceFormat) {
    def = {id, price_format_default(), 16};
  } else {
    return false;
  }
  return true;
}

// The n bytes of a record buffer from byte `first` (two bytes a word, low first).
std::string record_bytes(std::span<const int32_t> buf, int32_t first, int32_t n) {
  std::string text;
  // Stops at the end of the buffer even when n asks for more. A word of 0x4241 gives "A" and then
  // "B".
  for (int32_t k = first; k < first + n && k / 2 < static_cast<int32_t>(buf.size()); ++k) {
    text += static_cast<char>((buf[k / 2] >> (8 * (k % 2))) & 0xFF);
  }
  return text;
}

// Reads the name at the start of a record whose size in bytes comes from CURBINSIZE; the buffer
// counts words, hence the halving. A negative record or a size below 2 gives an empty name without
// touching the file. expect_file is passed on to the record reader.
std::string packed_name_from(const std::string& path, int32_t entry, int32_t record, bool expect_file) {
  std::vector<int32_t> buf(static_cast<size_t>(CURBINSIZE(entry) / 2), 0);
  if (record < 0 || buf.empty()) return "";
  LOADRECORD(buf, path, static_cast<int32_t>(buf.size()), record, expect_file, true);
  return READBINSTRING(std::span<const int32_t>(buf), 0, 30);
}

std::string trim_spaces(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  // A text of nothing but spaces has to leave here, since substr() from npos would throw.
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

// ---- Global strings ----------------------------------------------------------------

void LOADGLOBALSTRINGS() {
  int32_t fnum = 0;
  if (OPENFILE(lumpprefix + ".stt", FOR_BINARY | ACCESS_READ, fnum) != 0) return;
  int64_t length = FILE_LOF(fnum);
  // FILE_GET takes its count as a 32-bit number, so a longer lump is not read at all.
  if (length > 0 && length <= INT32_MAX) {
    std::string bytes(static_cast<size_t>(length), '\0');
    int32_t got = 0;
    if (FILE_GET(fnum, 1, bytes.data(), static_cast<int32_t>(length), &got) == fileOK) {
      // A short read shrinks the table to what arrived. Entries beyond that then get their
      // defaults instead of zero bytes.
      bytes.resize(static_cast<size_t>(got));
      gamedata_game.global_table = std::move(bytes);
    }
  }
  lazyclose(fnum);
}

// The stored length byte may exceed 10, in which case the text runs on into the next entries until
// maxlen stops it. A negative maxlen counts as 0, and substr() ends at the table's end when the
// length byte claims more than is there.
std::string READGLOBALSTRING(int32_t id, std::string_view default_text, int32_t maxlen) {
  const int64_t at = int64_t{kEntryBytes} * id;
  // An entry counts as present only with its length byte and at least one byte after it: id 2
  // starts at byte 22, so the table needs 24 bytes. The offset is 64-bit so that a huge id can't
  // overflow into a valid position.
  if (id < 0 || static_cast<int64_t>(gamedata_game.global_table.size()) < at + 2) return std::string(default_text);
  int64_t n = std::min<int64_t>(static_cast<uint8_t>(gamedata_game.global_table[at]), std::max(maxlen, 0));
  return gamedata_game.global_table.substr(static_cast<size_t>(at + 1), static_cast<size_t>(n));
}

// Both go together because statnames was made from the table. Until GETSTATNAMES fills it again,
// BATTLE_STATNAMES gives empty names for stats 0-11.
void reset_global_strings() {
  gamedata_game.global_table.clear();
  gamedata_game.statnames.clear();
}

// The computed defaults are taken from the table as it is now, so a list made before the table is
// loaded or changed keeps outdated ones.
std::vector<GlobalStringDef> standard_global_strings() {
  std::vector<GlobalStringDef> defs;
  for (const FixedString& s : kFixedStrings) defs.push_back({s.id, s.text, s.maxlen});
  GlobalStringDef def;
  for (int32_t id = 0; id <= kPriceFormat; ++id) {
    if (generated_default(id, def)) defs.push_back(def);
  }
  // The generated ids fall between the fixed ones (9-28 and 174 on), so appending them leaves the
  // list out of order.
  std::sort(defs.begin(), defs.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  return defs;
}

GlobalStringDef global_string_def(int32_t id) {
  for (const FixedString& s : kFixedStrings) {
    if (s.id == id) return {s.id, s.text, s.maxlen};
  }
  GlobalStringDef def;
  if (generated_default(id, def)) return def;
  // 255 is the largest length that an entry's length byte can state.
  return {id, "", 255};
}

// Looking up the definition may already read other entries: the default of id 174 is the text of
// id 17, used only if 174 itself is not in the table.
std::string global_string(int32_t id) {
  GlobalStringDef def = global_string_def(id);
  return READGLOBALSTRING(id, def.default_text, def.maxlen);
}

// ---- Stats and elements ------------------------------------------------------------------

void GETSTATNAMES(std::vector<std::string>& names) {
  // Global string ids in stat order.
  static constexpr std::array<int32_t, kStatCount> kIds = {0, 1, 2, 3, 5, 6, 29, 30, 8, 7, 31, 4};
  // Stat order differs from id order, so the two must not be mixed: stat 4 (DEF) reads id 5, and
  // stat 11 (HITX) reads id 4, whose default is "Hits".
  names.assign(kStatCount, "");
  for (int32_t s = 0; s < kStatCount; ++s) names[s] = global_string(kIds[s]);
}

std::string BATTLE_STATNAMES(int32_t n) {
  static const char* const kRegisters[] = {"poison register", "regen register", "stun register",
                                           "mute register"};
  // A valid stat whose name isn't loaded yet gives an empty text quietly; only a number outside
  // 0-15 is reported. The registers follow the stats, so 12 is "poison register".
  if (n >= 0 && n < kStatCount)
    return n < static_cast<int32_t>(gamedata_game.statnames.size()) ? gamedata_game.statnames[n] : "";
  if (n >= kStatCount && n < kStatCount + 4) return kRegisters[n - kStatCount];
  showerror(("battle_statnames: Invalid stat " + std::to_string(n)).c_str(), false, false);
  return "";
}

// A negative element count is treated as 0. The defaults are the ones global_string() would use,
// so element 2 reads id 178 and falls back to the text of id 19.
void GETELEMENTNAMES(std::vector<std::string>& names) {
  const int32_t count = std::max(gamedata_game.gen[genNumElements], 0);
  names.assign(static_cast<size_t>(count), "");
  for (int32_t e = 0; e < count; ++e) {
    names[e] = READGLOBALSTRING(kFirstElementName + 2 * e, element_default(e), 14);
  }
}

// ---- Names from records ----------------------------------------------------------------------

std::string GETMAPNAME(int32_t map) {
  std::array<int32_t, 40> buf{};
  if (map < 0 || !LOADRECORD(buf, lumpprefix + ".mn", 40, map, false, true)) return "";
  // Byte 0, the low half of word 0, is the length, and the high half is already the first
  // character; hence the mask and the start at byte 1. The cap of 39 holds against a larger stored
  // length.
  return record_bytes(buf, 1, std::min(buf[0] & 0xFF, 39));
}

std::string GETSONGNAME(int32_t song, bool prefix_number) {
  // Comes before the prefix is made, so "-none-" never carries a number. Any other negative song
  // has no record and yields just its prefix, such as "-2 ".
  if (song == -1) return "-none-";
  std::string name = prefix_number ? std::to_string(song) + " " : "";
  return name + packed_name_from(workingdir + SLASH + "songdata.bin", binSONGDATA, song, true);
}

std::string GETSFXNAME(int32_t sfx) {
  return packed_name_from(workingdir + SLASH + "sfxdata.bin", binSFXDATA, sfx, false);
}

// size_bytes counts bytes but offset counts words. Callers must give the record size the file
// really uses, because the record's place in the file depends on it.
std::string READBADGENERICNAME(int32_t record, const std::string& file, int32_t size_bytes, int32_t offset,
                               int32_t maxlen, int32_t skip, bool expect_file) {
  if (record < 0 || size_bytes < 2) return "";
  std::vector<int32_t> buf(static_cast<size_t>(size_bytes / 2), 0);
  if (!LOADRECORD(buf, file, static_cast<int32_t>(buf.size()), record, expect_file, true)) return "";
  return READBADBINSTRING(buf, offset, maxlen, skip);
}

// Loads the whole hero definition for its name alone, so a loop over many heroes pays for a full
// load each time. A negative id skips the load and can still be numbered: -1 gives "Hero -1".
std::string GETHERONAME(int32_t id, bool number_if_blank) {
  if (id >= 0) {
    HeroDefinition hero;
    LOADHERODATA(hero, id);
    if (!hero.name.empty()) return hero.name;
  }
  return number_if_blank ? "Hero " + std::to_string(id) : "";
}

std::string READITEMNAME(int32_t item) {
  return READBADGENERICNAME(item, lumpprefix + ".itm", GETBINSIZE(binITM), 0, 8, 0, true);
}

// Returns a stored name if there is one, else reads the item and stores it. The record size is
// also asked for only once, so an object must not outlive a change of the item file or its record
// size.
std::string ItemNames::of(int32_t item) {
  if (item < 0) return "";
  if (static_cast<size_t>(item) < known_.size() && known_[static_cast<size_t>(item)])
    return *known_[static_cast<size_t>(item)];
  if (record_bytes_ < 0) record_bytes_ = GETBINSIZE(binITM);
  if (record_bytes_ < 2) return "";
  const int32_t words = record_bytes_ / 2;
  // The name is the record's first words: a length, then up to 8 characters.
  constexpr int32_t kNameLength = 8;
  std::array<int32_t, kNameLength + 1> head{};
  std::span<int32_t> name_words(head.data(), static_cast<size_t>(std::min<int32_t>(words, kNameLength + 1)));
  std::string name;
  // The first nine words are enough for the name. Only when item_words_from_pass can't supply them
  // is the full record loaded.
  if (item_words_from_pass(name_words, words, item)) {
    name = READBADBINSTRING(name_words, 0, kNameLength, 0);
  } else {
    std::vector<int32_t> buf(static_cast<size_t>(words), 0);
    // Returns before anything is stored, which is what makes a failed item be tried again at the
    // next call.
    if (!LOADRECORD(buf, lumpprefix + ".itm", words, item, true, true)) return "";
    name = READBADBINSTRING(buf, 0, kNameLength, 0);
  }
  // Grows just far enough for this item. Asking for item 50 first leaves 0-49 without a value,
  // which means "not read yet" and differs from a stored empty name.
  if (known_.size() <= static_cast<size_t>(item)) known_.resize(static_cast<size_t>(item) + 1);
  return *(known_[static_cast<size_t>(item)] = std::move(name));
}

// The description starts at word 9 because the name fills words 0-8: its length and 8 characters.
std::string READITEMDESCRIPTION(int32_t item) {
  return READBADGENERICNAME(item, lumpprefix + ".itm", GETBINSIZE(binITM), 9, 36, 0, true);
}

std::string READSHOPNAME(int32_t shop) {
  // The 40 bytes are 20 words, of which the name takes the first 16: a length and up to 15
  // characters.
  return READBADGENERICNAME(shop, lumpprefix + ".sho", 40, 0, 15, 0, true);
}

std::string GETDISPLAYNAME(const std::string& default_name) {
  std::string name = LOAD_GAMENAME("");
  return name.empty() ? default_name : name;
}

std::string MONEY_NAME() { return TITLECASE(trim_spaces(_PRICE_STRING(""))); }

void PLAYSONGNUM(int32_t song) {
  std::string path = FIND_MUSIC_LUMP(song);
  if (!path.empty()) LOADSONG(path);
}
