// BufferedFile: a write-only file with a 65536-byte buffer for writers that
// emit many tiny pieces and now and then seek back to patch a field (the
// RELOAD writer). Any failed write, seek or flush is remembered until the close.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

inline constexpr uint32_t kBufferedFileBufferSize = 65536;

// Owned by the caller from BUFFERED_OPEN to BUFFERED_CLOSE. Positions are
// 0-based byte offsets. Bytes below buffer_start are in the file; bytes from
// buffer_start up to length are pending in buffer (index = position -
// buffer_start). length >= buffer_start, and position never passes
// buffer_start + kBufferedFileBufferSize.
struct BufferedFile {
  int32_t file_number = 0;  // from OPENFILE
  uint32_t position = 0;    // where the next byte goes
  uint32_t length = 0;      // one past the highest byte written, or a far seek's target
  std::unique_ptr<uint8_t[]> buffer;  // kBufferedFileBufferSize bytes
  uint32_t buffer_start = 0;          // file position of buffer[0]
  bool error = false;  // sticky: a write, seek or flush failed, or a write passed 4 GiB
};

// Creates or truncates path (OPENFILE with FOR_OUTPUT). Null when it can't be
// opened (logged "BufferedFile: Could not open <path>").
BufferedFile* BUFFERED_OPEN(const std::string& path);
// One byte at position.
void BUFFERED_PUTC(BufferedFile* file, uint8_t byte);
// count bytes at position; a negative count is a bug and sets the error flag.
void BUFFERED_WRITE(BufferedFile* file, const void* bytes, int32_t count);
// Moves the write position. A seek beyond buffer_start + 65536 flushes.
void BUFFERED_SEEK(BufferedFile* file, uint32_t new_position);
uint32_t BUFFERED_TELL(const BufferedFile* file);
// Flushes, really closes the file and frees the record (null is allowed).
// False when anything since the open failed to reach the file, the close
// included: the file must then not be trusted (logged).
bool BUFFERED_CLOSE(BufferedFile* file);
