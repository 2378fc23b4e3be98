// The lumped archive (writer, reader into a folder, lump test, single-lump copy,
// name masks): lumps one after another, each its name (1 to 50 bytes), a 0, a
// PDP-endian length (high 16-bit word first, words little-endian) and the data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes source + name for each of names, in order, as the archive; names are
// stored upper-cased (at most 50 of A-Z 0-9 _ - .; others are logged and
// skipped). "" on success, else an error text.
std::string LUMPFILES(const std::vector<std::string>& names, const std::string& archive,
                      const std::string& source);
// "browse.txt" first, "archinym.lmp" second (case ignored), no "*.tmp" entries.
void FIXLUMPORDER(std::vector<std::string>& names);

// Extracts the lumps whose lower-cased names match the lower-cased mask ("" is
// every lump) into destination as lower-cased file names; a mask without "*"
// or "?" stops after the first match. destination gets a trailing separator.
// "" when reading reached the end, else why it stopped. Lump names with "/",
// "\" or bytes below 32, and the names "." and "..", are refused, so nothing
// lands outside destination; lengths with bit 31 set or above the archive's
// size too.
// verbose prints each lump to standard output. Lumps are copied on two
// worker threads while later ones are opened; files, reports and their order
// are those of extracting one by one, also when a fatal error ends the
// program during the unpack.
std::string UNLUMPFILE_INTERNAL(const std::string& archive, const std::string& mask,
                                std::string& destination, bool show_errors, bool verbose);
// UNLUMPFILE_INTERNAL, reporting "<archive> appears to be corrupt: <why>" on
// the error screen (show_errors) or in the log.
void UNLUMPFILE(const std::string& archive, const std::string& mask, std::string& destination,
                bool show_errors, bool verbose);
// Every lump.
void UNLUMP(const std::string& archive, std::string& destination, bool show_errors, bool verbose);
// Copies the next length bytes of the open archive into the file destination;
// bytes missing at the archive's end are written as zeros (logged). False when
// destination can't be written (reported; the archive's position unchanged).
bool EXTRACT_LUMP(int32_t fnum, const std::string& archive, const std::string& destination,
                  int32_t length, bool show_errors);
// The 4-byte length field at the current position (bytes missing at the end
// read as 0).
int32_t READ_LUMP_SIZE(int32_t fnum);
// The archive is sound up to a lump whose lower-cased name matches the
// lower-cased mask. Problems are logged and give false.
bool ISLUMPFILE(const std::string& archive, const std::string& mask);
// Copies the lump (a name in any letter case, or a mask) of game, an archive or
// a folder of loose lumps, into destination (which gets a trailing separator)
// under its lower-cased name. From a folder a mask takes the first match.
void COPYLUMP(const std::string& game, const std::string& lump, std::string& destination,
              bool ignore_missing);
// Byte-wise wildcard match (callers lower-case both sides). "" matches all;
// "?" is exactly one character; a trailing "*" matches any rest, even none; a
// "*" followed by more mask matches one or more characters ("*.txt" does not
// match ".txt", "a*b" does not match "ab").
bool MATCHMASK(const std::string& name, const std::string& mask);
