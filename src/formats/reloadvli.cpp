// The VLI of the RELOAD file: the codec, and its forms on C files, buffered
// files and numbered files.
#include "formats/reload.h"

#include "formats/reloadfile.h"

#include "formats/bufferedfile.h"
#include "os/fileio.h"
#include "util/startup.h"

#include <cstdio>

namespace RELOAD {

using namespace binary;

// The first byte carries a continuation bit (0x80), a sign bit (0x40) and six bits of magnitude,
// and each later byte carries seven bits, lowest first. So 100 becomes A4 01 in hex, and 0 still
// takes one byte.
int vli_encode(int64_t value, uint8_t out[kMaxVLIBytes]) {
  uint8_t sign = 0;
  uint64_t magnitude = static_cast<uint64_t>(value);
  if (value < 0) {
    sign = 0x40;
    // The complement, not the negation, is stored: -1 becomes the single byte 0x40, and the
    // smallest int64_t has no overflow.
    magnitude = ~magnitude;
  }
  int n = 0;
  uint8_t first = static_cast<uint8_t>((magnitude & 0x3F) | sign);
  magnitude >>= 6;
  if (magnitude) first |= 0x80;
  out[n++] = first;
  while (magnitude) {
    uint8_t byte = static_cast<uint8_t>(magnitude & 0x7F);
    magnitude >>= 7;
    if (magnitude) byte |= 0x80;
    out[n++] = byte;
  }
  return n;
}

// Returns the bytes consumed, or 0 with *value left at 0 when the input is empty or ends while a
// continuation bit promises more.
size_t vli_decode(const uint8_t* data, size_t size, int64_t* value) {
  *value = 0;
  if (!data || size == 0) return 0;
  uint8_t byte = data[0];
  bool negative = byte & 0x40;
  uint64_t magnitude = byte & 0x3F;
  unsigned shift = 6;
  size_t used = 1;
  while (byte & 0x80) {
    if (used >= size) return 0;
    byte = data[used++];
    // Bits past the 64th are dropped, since shifting by 64 or more is undefined, but their bytes
    // still count as used.
    if (shift < 64) magnitude |= static_cast<uint64_t>(byte & 0x7F) << shift;
    shift += 7;
  }
  if (negative) magnitude = ~magnitude;
  *value = static_cast<int64_t>(magnitude);
  return used;
}

int64_t READVLI(FILE* file) {
  if (!file) return 0;
  return read_vli_bytewise([file](int* b) { return (*b = std::fgetc(file)) != EOF; });
}

void WRITEVLI(BufferedFile* file, int64_t value) {
  uint8_t bytes[kMaxVLIBytes];
  BUFFERED_WRITE(file, bytes, vli_encode(value, bytes));
}

int64_t READVLI(int32_t fnum) {
  return read_vli_bytewise([fnum](int* b) {
    uint8_t byte = 0;
    int32_t got = 0;
    // A read that succeeds but yields no byte ends the number just as an error does.
    if (FILE_GET(fnum, kCurrentPos, &byte, 1, &got) != fileOK || got != 1) return false;
    *b = byte;
    return true;
  });
}

void WRITEVLI(int32_t fnum, int64_t value) {
  uint8_t bytes[kMaxVLIBytes];
  const int n = vli_encode(value, bytes);
  for (int i = 0; i < n; ++i) {
    const int32_t result = FILE_PUT(fnum, kCurrentPos, &bytes[i], 1);
    if (result != fileOK) raise_runtime_error(result, __LINE__, "reloadfile", "WRITEVLI");
  }
}

}  // namespace RELOAD
