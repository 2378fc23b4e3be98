// Whole files in and out of memory, text lines, BSAVE array files, and the
// fixed binary fields of the game's data files (little-endian, shorts signed).
// Every file is opened through OPENFILE (os/filelayer.h).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// ---- Whole files ----------------------------------------------------------
// Lines end at LF, CR or CR LF; the end is not part of the line, a last line
// without one still counts and an empty file has no lines.

// Every line with its trailing spaces (code 32 only) cut, each followed by LF.
// "" when the file can't be opened.
std::string STRING_FROM_FILE(const std::string& path);
// The first line as it stands; "" when the file can't be opened.
std::string STRING_FROM_FIRST_LINE_OF_FILE(const std::string& path);
// The file's bytes, or "" when it can't be opened (the failure is also shown).
std::string READ_FILE(const std::string& path);

// The savers below write path + ".tmp" and rename it over path only when every
// write and the close succeeded; on any failure the old file stays and the
// temporary one is removed. An existing path that isn't writable is refused
// like an open failure.

// How a save through path + ".tmp" ended.
enum class Saved { ok, not_opened, not_written };
// path gets content's bytes as WRITE_FILE writes them, reporting nothing: for
// writers with messages of their own.
Saved SAVE_THROUGH_TEMP(const std::string& path, std::string_view content);
// path gets content's bytes. An open failure writes nothing and reports
// nothing further; a failed write, close or rename shows "write_file:
// Couldn't write " + path.
void WRITE_FILE(const std::string& path, std::string_view content);
// WRITE_FILE of text with every LF turned into CR LF (an existing CR LF
// becomes CR CR LF).
void STRING_TO_FILE(std::string_view text, const std::string& path);

// lines becomes the file's lines (line k is element k). A missing or refused
// file shows "Missing file: " + path when expect_exists, else nothing; another
// open failure shows "lines_from_file: Couldn't open " + path. False on failure.
bool LINES_FROM_FILE(std::vector<std::string>& lines, const std::string& path, bool expect_exists);
// Writes every element followed by line_ending; false on a failure, which is
// shown ("lines_to_file: Couldn't open " or "Couldn't write " + path).
bool LINES_TO_FILE(const std::vector<std::string>& lines, const std::string& path,
                   std::string_view line_ending);

// ---- BSAVE array files -----------------------------------------------------
// Byte 0xFD, segment 0x9999, offset 0, the data length in bytes (at most 32767),
// then the data as 16-bit words (element i is word i) and, for an odd length,
// one last byte.

// Loads words 0..n into array[0..n] sign-extended, where n = length / 2 - 1
// rounded half to even; elements past n keep their values, words past the array
// are dropped. A length field of 0x8000 or more counts as 32767, and words that
// the file doesn't hold read as 0. A missing or unreadable file ends the program
// with FATALERROR(errmsg), a first byte other than 0xFD with errmsg + " (bad header)".
void XBLOAD(const std::string& path, std::span<int32_t> array, const std::string& errmsg);
// Writes bytecount bytes of data (clamped to 0..32767): the low 16 bits of
// elements 0..bytecount / 2 - 1 (0 past the array's end) and, when bytecount is
// odd, the low 8 bits of the element after them (the last element when that is
// past the end). Saved as the savers above: an open failure logs "xbsave:
// couldn't open " + path, a later failure shows "xbsave: Couldn't write " + path.
void XBSAVE(const std::string& path, std::span<const int32_t> array, int32_t bytecount);

// ---- Fields of an open file number -----------------------------------------
// Positions are 1-based: position p is the byte at offset p - 1. -1 and 0 mean
// the current position; a position below -1 does nothing (reads give 0). Reads
// past the end of the file give 0 bytes. A failed read, write or seek ends the
// program with a run-time error.

int32_t READBYTE(int32_t fnum, int64_t position);                 // 0..255
void WRITEBYTE(int32_t fnum, int32_t value, int64_t position);    // low 8 bits
int32_t READSHORT(int32_t fnum, int64_t position);                // sign-extended
void WRITESHORT(int32_t fnum, int64_t position, int32_t value);   // low 16 bits
// Open path for one access and close it again. position is 1-based (0 is the
// start); negative positions do nothing. READSHORT opens read only and gives 0
// when the file can't be opened; WRITESHORT opens read-write, creating the file.
int32_t READSHORT(const std::string& path, int64_t position);
void WRITESHORT(const std::string& path, int64_t position, int32_t value);

// A byte-string field at the current position: the short length, then maxlen
// bytes, zero padded. The stored length is min(maxlen, text length); a negative
// stored length reads as "", one above maxlen as all maxlen bytes. Reads keep
// only the bytes the file holds.
std::string READBYTESTR(int32_t fnum, int32_t maxlen);
void WRITEBYTESTR(int32_t fnum, int32_t maxlen, std::string_view text);
// The same with maxlen shorts, one per character (its byte value); reads keep
// the low 8 bits of each.
std::string READVSTR(int32_t fnum, int32_t maxlen);
void WRITEVSTR(int32_t fnum, int32_t maxlen, std::string_view text);

// Grows the file to length bytes with zero bytes; the position is kept. A file
// that is long enough is left alone.
void EXTENDFILE(int32_t fnum, int64_t length);

// ---- Digests ---------------------------------------------------------------

using Sha1Digest = std::array<uint8_t, 20>;
// SHA-1 of the whole file; the position ends after the bytes read. A short
// read logs "file_hash: fgetiob failed!" and gives 20 zero bytes.
void FILE_HASH_SHA1(int32_t fnum, Sha1Digest& digest);
// The same by path; a file that can't be opened logs "file_hash: couldn't open "
// + path and gives 20 zero bytes.
void FILE_HASH_SHA1(const std::string& path, Sha1Digest& digest);
// The first 8 digest bytes as a big-endian signed number; 0 when the file
// can't be opened.
int64_t FILE_HASH64(const std::string& path);
int64_t FILE_HASH64(int32_t fnum);
