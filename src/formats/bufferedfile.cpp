#include "formats/bufferedfile.h"

#include "os/debug.h"
#include "os/fileio.h"
#include "os/filelayer.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint64_t kSize = kBufferedFileBufferSize;

// Writes n bytes at the 0-based file position pos; a failure sets the error flag.
void put_at(BufferedFile& f, uint64_t pos, const void* bytes, uint64_t n) {
  if (n == 0) return;
  // n never exceeds the int32 count of one BUFFERED_WRITE or the buffer size.
  if (FILE_PUT(f.file_number, static_cast<int64_t>(pos) + 1, bytes, static_cast<int32_t>(n)) != fileOK)
    f.error = true;
}

// Writes buffer bytes 0 .. k-1 to positions buffer_start onwards.
void flush(BufferedFile& f, uint64_t k) { put_at(f, f.buffer_start, f.buffer.get(), k); }

// A write that would take the position past 4 GiB can't be represented: refused.
bool too_far(BufferedFile& f, uint64_t n) {
  if (static_cast<uint64_t>(f.position) + n <= UINT32_MAX) return false;
  f.error = true;
  return true;
}

void advance(BufferedFile& f, uint64_t n) {
  f.position = static_cast<uint32_t>(f.position + n);
  f.length = std::max(f.length, f.position);
}

}  // namespace

BufferedFile* BUFFERED_OPEN(const std::string& path) {
  int32_t fnum = 0;
  if (OPENFILE(path, FOR_OUTPUT, fnum) != fileOK) {
    DEBUG("BufferedFile: Could not open " + path);
    return nullptr;
  }
  auto* file = new BufferedFile;
  file->file_number = fnum;
  // Zeroed, so bytes skipped by a forward seek inside the buffer are zeros.
  file->buffer = std::make_unique<uint8_t[]>(kSize);
  return file;
}

void BUFFERED_PUTC(BufferedFile* file, uint8_t byte) {
  if (!file || too_far(*file, 1)) return;
  BufferedFile& f = *file;
  if (f.position < f.buffer_start) {
    put_at(f, f.position, &byte, 1);
  } else {
    uint64_t i = f.position - f.buffer_start;
    if (i == kSize) {
      flush(f, kSize);
      f.buffer_start = f.position;
      i = 0;
    }
    f.buffer[i] = byte;
  }
  advance(f, 1);
}

void BUFFERED_WRITE(BufferedFile* file, const void* bytes, int32_t count) {
  if (!file) return;
  BufferedFile& f = *file;
  if (count < 0) {
    report_error(errBug, nullptr, 0, "BUFFERED_WRITE: negative count %d", count);
    f.error = true;
    return;
  }
  const uint64_t n = static_cast<uint32_t>(count);
  if (n == 0 || too_far(f, n)) return;
  const uint64_t pos = f.position;
  const uint64_t end = pos + n;
  if (pos < f.buffer_start) {
    if (end > f.buffer_start) {
      // Overlaps pending bytes: they go first, so this write wins.
      flush(f, f.length - f.buffer_start);
      f.buffer_start = static_cast<uint32_t>(std::max<uint64_t>(f.length, end));
    }
    put_at(f, pos, bytes, n);
  } else if (end > f.buffer_start + kSize) {
    flush(f, pos - f.buffer_start);
    f.buffer_start = f.position;
    if (n < kSize) {
      std::memcpy(f.buffer.get(), bytes, n);
    } else {
      put_at(f, pos, bytes, n);
      f.buffer_start = static_cast<uint32_t>(end);
    }
  } else {
    std::memcpy(f.buffer.get() + (pos - f.buffer_start), bytes, n);
  }
  advance(f, n);
}

void BUFFERED_SEEK(BufferedFile* file, uint32_t new_position) {
  if (!file) return;
  BufferedFile& f = *file;
  if (static_cast<uint64_t>(new_position) > f.buffer_start + kSize) {
    flush(f, f.length - f.buffer_start);
    f.position = f.length = f.buffer_start = new_position;
    return;
  }
  if (new_position > f.length) {
    // The skipped bytes may hold data of an earlier flush: they read as zeros.
    std::memset(f.buffer.get() + (f.length - f.buffer_start), 0, new_position - f.length);
  }
  f.position = new_position;
}

uint32_t BUFFERED_TELL(const BufferedFile* file) { return file ? file->position : 0; }

bool BUFFERED_CLOSE(BufferedFile* file) {
  if (!file) return false;
  std::unique_ptr<BufferedFile> owned(file);
  if (owned->length > owned->buffer_start) flush(*owned, owned->length - owned->buffer_start);
  const std::string path = openfile_filename(owned->file_number);
  if (FILE_CLOSE(owned->file_number) != fileOK) owned->error = true;
  if (owned->error) DEBUG("BufferedFile: writing " + path + " failed; the file is incomplete");
  return !owned->error;
}
