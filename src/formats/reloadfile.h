// What the RELOAD file's reader (reloadread.cpp), writer (reloadwrite.cpp)
// and VLI forms (reloadvli.cpp) share. Internal to the formats module.
#pragma once

#include "formats/reload.h"

#include <cstdint>
#include <string>

namespace RELOAD::binary {

constexpr char kMagic[4] = {'R', 'E', 'L', 'D'};
constexpr int32_t kVersion = 1;
constexpr int32_t kHeaderSize = 13;
// Sizes and offsets in the file are signed 32-bit.
constexpr int64_t kMaxFileBytes = INT32_MAX;

// Type codes in the file
enum FileType : int {
  ftNull = 0,
  ftInt8 = 1,
  ftInt16 = 2,
  ftInt32 = 3,
  ftInt64 = 4,
  ftDouble = 5,
  ftString = 6,
};

inline std::string str(int64_t n) { return std::to_string(n); }

// One VLI read a byte at a time; next(&b) gives the next byte or false at the
// end, where the VLI reads as 0.
template <class NextByte>
int64_t read_vli_bytewise(NextByte next) {
  int b;
  if (!next(&b)) return 0;
  const bool negative = b & 0x40;
  uint64_t magnitude = static_cast<uint64_t>(b & 0x3F);
  unsigned shift = 6;
  while (b & 0x80) {
    if (!next(&b)) return 0;
    if (shift < 64) magnitude |= static_cast<uint64_t>(b & 0x7F) << shift;
    shift += 7;
  }
  return static_cast<int64_t>(negative ? ~magnitude : magnitude);
}

}  // namespace RELOAD::binary

namespace RELOAD {

// For the node API: a not-loaded node is freed or forgets its children, so its
// end in the file is no longer needed.
void forget_lazy_extent(const Node* node);
// For FREEDOCUMENT: frees doc->lazyExtents.
void free_lazy_extents(Doc* doc);
// For the reader: the name table is replaced, so recent look-ups no longer hold.
void forget_cached_names(Doc* doc);

}  // namespace RELOAD
