// Names of game things read straight from their records, and the global
// strings: the game's own words for the standard screens, in the ".stt" lump
// (entry i at byte 11 * i: a length byte, then the text, which may run on into
// the following entries).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// ---- Global strings ------------------------------------------------------------

// Reads lumpprefix + ".stt" whole as the table; a missing or empty lump keeps
// the table as it was.
void LOADGLOBALSTRINGS();
// The text of entry id, cut to maxlen; default_text when the table is shorter
// than 11 * id + 2 bytes. A stored empty text stays empty.
std::string READGLOBALSTRING(int32_t id, std::string_view default_text, int32_t maxlen);
// Empties the table and statnames (the state before a game is loaded).
void reset_global_strings();

// The default and maximum length with which the standard screens read an id.
struct GlobalStringDef {
  int32_t id;
  std::string default_text;
  int32_t maxlen;
};
// Every id the screens read, in id order (element names and the price format
// included, with their computed defaults).
std::vector<GlobalStringDef> standard_global_strings();
// The definition of id; an id no screen reads gets "" and 255, as scripts read it.
GlobalStringDef global_string_def(int32_t id);
// READGLOBALSTRING with the id's own default and maximum length.
std::string global_string(int32_t id);

// ---- Stats and elements ------------------------------------------------------------

inline constexpr int32_t kStatCount = 12;
// statnames (in the folder's records): the hero stat names in stat order HP,
// MP, ATK, AIM, DEF, DODGE, MAGIC, WILL, SPEED, CTR, FOCUS, HITX; filled by
// GETSTATNAMES when a game is loaded.
void GETSTATNAMES(std::vector<std::string>& names);
// 0-11 statnames, 12-15 the four status registers; another n shows an error
// and gives "".
std::string BATTLE_STATNAMES(int32_t n);
// One name per element (gen word genNumElements of them).
void GETELEMENTNAMES(std::vector<std::string>& names);

// ---- Names from records ------------------------------------------------------------

// Record map of lumpprefix + ".mn" (40 words, a byte string of at most 39
// characters); "" when missing.
std::string GETMAPNAME(int32_t map);
// "-none-" for -1; else (the number and a space when prefix_number) the name in
// songdata.bin (a missing file is logged).
std::string GETSONGNAME(int32_t song, bool prefix_number);
std::string GETSFXNAME(int32_t sfx);
// The one-per-word string at word offset of record `record` (size_bytes long)
// of file; "" for a negative record or when the record can't be read.
std::string READBADGENERICNAME(int32_t record, const std::string& file, int32_t size_bytes, int32_t offset,
                               int32_t maxlen, int32_t skip, bool expect_file);
// The name of hero definition id; for a negative id or an empty name "Hero "
// + id when number_if_blank, else "".
std::string GETHERONAME(int32_t id, bool number_if_blank);
std::string READITEMNAME(int32_t item);
// Item names as READITEMNAME reads them, each record read once, for a pass over
// many items (an inventory's captions) while the item file stays as it is. A
// record that can't be read is read (and reported) again at each ask, as
// READITEMNAME does.
class ItemNames {
 public:
  std::string of(int32_t item);

 private:
  std::vector<std::optional<std::string>> known_;
  int32_t record_bytes_ = -1;
};
std::string READITEMDESCRIPTION(int32_t item);
std::string READSHOPNAME(int32_t shop);

// The game's title from browse.txt, or default_name when it has none.
std::string GETDISPLAYNAME(const std::string& default_name);
// The money unit as the price format shows it, trimmed and title-cased.
std::string MONEY_NAME();
// Starts song n playing when the game has a file for it.
void PLAYSONGNUM(int32_t song);

#include "gamedata/gamedatarecords.h"
