// What the readers of lumped archives share (the unpacker, the lump index and
// recovery): the forward reader over an open archive and the name rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr size_t kMaxLumpName = 50;
// A name is read up to this many bytes before its length is judged.
inline constexpr size_t kNameReadLimit = 64;

// ASCII letters lower-cased, other bytes unchanged.
std::string lump_lower(std::string s);
// A lower-cased lump name that may become a file straight inside a folder:
// not empty, not "." or "..", no "/", "\" or bytes below 32.
bool lump_name_extractable(const std::string& lower);

// One forward pass over an open archive (a file number of os/fileio.h),
// counting consumed bytes itself (the archive doesn't change while it is
// read). A failing read or seek ends the program with a run-time error naming
// caller.
struct ArchiveReader {
  int32_t fnum;
  int64_t size;
  const char* caller;
  int64_t pos = 0;  // bytes consumed; the next unread byte is at pos + 1 (1-based)

  bool at_end() const { return pos >= size; }
  int64_t remaining() const { return size - pos; }

  uint8_t next_byte();
  // The name starting with c: bytes are taken until a 0 (consumed), the end of
  // the archive, or limit bytes; c is left holding the byte after.
  std::string read_name(uint8_t& c, size_t limit = kNameReadLimit);
  // Moves past n bytes that weren't read.
  void skip(int64_t n);
};

// The archive's length; a failure is a run-time error naming caller.
int64_t archive_length(int32_t fnum, const char* caller);
