// Record sizes of the thirteen kinds of fixed-record lumps whose length the
// game states in "binsize.bin" (13 signed 16-bit little-endian sizes in bytes,
// in the working folder, no archinym prefix), cached per game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Binsize entries.
enum BinsizeEntry : int32_t {
  binATTACK = 0,    // "attack.bin"
  binSTF = 1,       // ".stf"
  binSONGDATA = 2,  // "songdata.bin"
  binSFXDATA = 3,   // "sfxdata.bin"
  binMAP = 4,       // ".map"
  binMENUS = 5,     // "menus.bin"
  binMENUITEM = 6,  // "menuitem.bin"
  binUICOLORS = 7,  // "uicolors.bin"
  binSAY = 8,       // ".say"
  binN = 9,         // NPC definitions
  binDT0 = 10,      // ".dt0"
  binDT1 = 11,      // ".dt1"
  binITM = 12,      // ".itm"
};
inline constexpr int32_t kBinsizeEntries = 13;

// The game's record size in bytes (the file's, else DEFBINSIZE). An unknown
// entry is shown as a bug and gives 0.
int32_t GETBINSIZE(int32_t entry);
// This engine's record size; 0 for an unknown entry.
int32_t CURBINSIZE(int32_t entry);
// The size assumed when the file lacks the entry; 0 for an unknown entry.
int32_t DEFBINSIZE(int32_t entry);
// The upper index of a word buffer that holds one record of either size:
// max(CURBINSIZE, GETBINSIZE) / 2 - 1 (-1 for an unknown entry).
int32_t DIMBINSIZE(int32_t entry);
// Writes entry (as 16 bits) into the file and the cache; entries the file
// lacked before it are written as DEFBINSIZE.
void SETBINSIZE(int32_t entry, int32_t size);
void LOAD_BINSIZE_CACHE();
void CLEAR_BINSIZE_CACHE();

// Reads record `record` of the game's size for entry from path into buf,
// which becomes DIMBINSIZE(entry) + 1 words: fields the record lacks, or that
// lie past the lump's end, read as 0. A size below 2 bytes (0, or negative
// from a damaged file) reads nothing. True when the whole record was present.
// expect_exists logs a missing file or record (LOADRECORD's flag).
bool load_binsized_record(std::vector<int32_t>& buf, const std::string& path, int32_t entry,
                          int32_t record, bool expect_exists = false);

// The number of whole records of record_size bytes in a lump of file_length
// bytes: 0 for a size of 0 or less.
int64_t records_in_lump(int64_t file_length, int32_t record_size);
