#include "formats/recordfile.h"

#include "os/debug.h"
#include "os/fileio.h"
#include "os/filelayer.h"
#include "util/startup.h"

#include <algorithm>

namespace {

constexpr const char* kModule = "recordfile";

// Bytes moved per call of the file services beyond the array's part of a
// record (a record longer than the array).
constexpr int64_t kScratchChunk = 65536;
// Largest single transfer into or out of the array's part.
constexpr int64_t kMaxChunk = int64_t{1} << 30;
// The most bytes a record file can hold: it is a lump, whose length an archive
// stores as a signed 32-bit value.
constexpr int64_t kMaxRecordFileBytes = INT32_MAX;

// A failed by-number operation on a file that opened ends the program.
void check(int32_t result, int line, const char* caller) {
  if (result != fileOK) raise_runtime_error(result, line, kModule, caller);
}

// Reads up to total bytes at pos (1-based, or kCurrentPos), keeping the first
// keep bytes in dst and dropping the rest. Stops at the end of the file; the
// number of bytes read.
int64_t read_record_bytes(int32_t fnum, int64_t pos, uint8_t* dst, int64_t keep, int64_t total) {
  std::vector<uint8_t> scratch;
  int64_t done = 0;
  while (done < total) {
    uint8_t* into;
    int64_t want;
    if (done < keep) {
      into = dst + done;
      want = std::min(keep - done, kMaxChunk);
    } else {
      want = std::min(total - done, kScratchChunk);
      if (scratch.empty()) scratch.resize(static_cast<size_t>(kScratchChunk));
      into = scratch.data();
    }
    int32_t got = 0;
    check(FILE_GET(fnum, done == 0 ? pos : kCurrentPos, into, static_cast<int32_t>(want), &got),
          __LINE__, "LOADRECORD");
    done += got;
    if (got < want) break;
  }
  return done;
}

// Writes the head bytes, then zeros up to total bytes, at pos (1-based, or kCurrentPos).
void write_record_bytes(int32_t fnum, int64_t pos, const uint8_t* head, int64_t head_len,
                        int64_t total) {
  std::vector<uint8_t> zeros;
  int64_t done = 0;
  while (done < total) {
    const uint8_t* from;
    int64_t n;
    if (done < head_len) {
      from = head + done;
      n = std::min(head_len - done, kMaxChunk);
    } else {
      n = std::min(total - done, kScratchChunk);
      if (zeros.empty()) zeros.resize(static_cast<size_t>(kScratchChunk));
      from = zeros.data();
    }
    check(FILE_PUT(fnum, done == 0 ? pos : kCurrentPos, from, static_cast<int32_t>(n)), __LINE__,
          "STORERECORD");
    done += n;
  }
}

// The file position (1-based) of record n, or kCurrentPos for record -1.
int64_t record_position(int32_t n, int32_t length) {
  return n == -1 ? kCurrentPos : int64_t{n} * length * 2 + 1;
}

void close_lazily(int32_t fnum, const char* caller) { check(lazyclose(fnum), __LINE__, caller); }

// Whether record n of length values, starting at the 0-based byte start, ends
// within what a record file can hold; reported when it doesn't.
bool record_fits(int64_t start, int32_t length, int32_t n, const std::string& file) {
  if (start + int64_t{length} * 2 <= kMaxRecordFileBytes) return true;
  report_error(errShowBug, nullptr, 0, "STORERECORD: record %d of %d ints would end past byte %lld of %s", n,
               length, static_cast<long long>(kMaxRecordFileBytes), file.c_str());
  return false;
}

}  // namespace

bool LOADRECORD(std::span<int32_t> array, int32_t fnum, int32_t L, int32_t N, bool expect_exists,
                bool partial_result) {
  if (N < -1) {
    report_error(errShowBug, nullptr, 0, "LOADRECORD: Tried to read record %d of %s", N,
                 openfile_filename(fnum).c_str());
    return false;
  }
  if (L < 1) return false;
  const int64_t count = static_cast<int64_t>(array.size());
  if (count < L)
    report_error(errShowBug, nullptr, 0, "loadrecord: %d ints will not fit in %lld element array, in %s",
                 L, static_cast<long long>(count), openfile_filename(fnum).c_str());

  const int64_t keep = std::min<int64_t>(L, count);
  const int64_t bytes = int64_t{L} * 2;
  std::vector<uint8_t> buf(static_cast<size_t>(keep * 2));
  const int64_t got = read_record_bytes(fnum, record_position(N, L), buf.data(), keep * 2, bytes);

  bool result = true;
  if (got != bytes) {
    result = got == 0 ? false : partial_result;
    if (expect_exists && !result)
      DEBUG("loadrecord: record " + std::to_string(N) + " is " + (got == 0 ? "" : "partially ") +
            "off the end of " + openfile_filename(fnum) + " read " + std::to_string(got) +
            " instead of " + std::to_string(bytes));
  }
  for (int64_t i = 0; i < keep; ++i)
    array[i] = static_cast<int16_t>(buf[2 * i] | (buf[2 * i + 1] << 8));
  return result;
}

bool LOADRECORD(std::span<int32_t> array, const std::string& path, int32_t L, int32_t N,
                bool expect_exists, bool partial_result) {
  if (L < 1) return false;
  int32_t fnum = 0;
  if (OPENFILE(path, FOR_BINARY | ACCESS_READ, fnum) == fileOK) {
    const bool result = LOADRECORD(array, fnum, L, N, expect_exists, partial_result);
    close_lazily(fnum, "LOADRECORD");
    return result;
  }
  if (expect_exists) DEBUG("File not found loading record " + std::to_string(N) + " from " + path);
  std::fill_n(array.begin(), std::min<size_t>(L, array.size()), 0);
  return false;
}

void STORERECORD(std::span<const int32_t> array, int32_t fnum, int32_t L, int32_t N) {
  if (N < -1) {
    report_error(errShowBug, nullptr, 0, "STORERECORD: Tried to write record %d of %s", N,
                 openfile_filename(fnum).c_str());
    return;
  }
  const int64_t count = static_cast<int64_t>(array.size());
  if (count < L)
    report_error(errBug, nullptr, 0, "storerecord: array has only %lld elements, record is %d ints",
                 static_cast<long long>(count), L);
  if (L < 1) return;
  // A record length or number from bad data must not grow the file by gigabytes.
  const int64_t start = N == -1 ? FILE_POS(fnum) - 1 : int64_t{N} * L * 2;
  if (!record_fits(start, L, N, openfile_filename(fnum))) return;

  const int64_t keep = std::min<int64_t>(L, count);
  std::vector<uint8_t> buf(static_cast<size_t>(keep * 2));
  for (int64_t i = 0; i < keep; ++i) {
    buf[2 * i] = static_cast<uint8_t>(array[i] & 0xFF);
    buf[2 * i + 1] = static_cast<uint8_t>((array[i] >> 8) & 0xFF);
  }
  write_record_bytes(fnum, record_position(N, L), buf.data(), keep * 2, int64_t{L} * 2);
}

void STORERECORD(std::span<const int32_t> array, const std::string& path, int32_t L, int32_t N) {
  // Refused before the open, which would create a missing file.
  if (N >= -1 && L >= 1 && !record_fits(N == -1 ? 0 : int64_t{N} * L * 2, L, N, path)) return;
  int32_t fnum = 0;
  if (OPENFILE(path, FOR_BINARY | ACCESS_READ_WRITE, fnum) != fileOK) {
    DEBUG("could not write record to " + path);
    return;
  }
  STORERECORD(array, fnum, L, N);
  close_lazily(fnum, "STORERECORD");
}

bool COMPARE_FILES_BY_RECORD(std::vector<int32_t>& differences, const std::string& first,
                             const std::string& second, int32_t L, std::span<const int32_t> mask) {
  differences.assign(1, 0);
  if (L < 1) {
    report_error(errBug, nullptr, 0, "COMPARE_FILES_BY_RECORD: bad record length %d", L);
    return false;
  }
  int32_t f1 = 0, f2 = 0;
  if (OPENFILE(first, FOR_BINARY | ACCESS_READ, f1) != fileOK) return false;
  if (OPENFILE(second, FOR_BINARY | ACCESS_READ, f2) != fileOK) {
    close_lazily(f1, "COMPARE_FILES_BY_RECORD");
    return false;
  }
  const int64_t bytes = int64_t{L} * 2;
  const int64_t len1 = FILE_LOF(f1), len2 = FILE_LOF(f2);
  if (len1 < 0 || len2 < 0) raise_runtime_error(rteFileIO, __LINE__, kModule, __func__);
  const int64_t A = len1 / bytes, Z = len2 / bytes;
  const int64_t total = std::max(A, Z);
  if (total > INT32_MAX) {
    report_error(errError, nullptr, 0, "COMPARE_FILES_BY_RECORD: too many records in %s or %s",
                 first.c_str(), second.c_str());
    close_lazily(f1, "COMPARE_FILES_BY_RECORD");
    close_lazily(f2, "COMPARE_FILES_BY_RECORD");
    return false;
  }

  differences.assign(static_cast<size_t>(total), recordEqual);
  std::vector<int32_t> a, b;
  if (std::min(A, Z) > 0) {
    a.resize(L);
    b.resize(L);
  }
  for (int64_t r = 0; r < total; ++r) {
    if (r >= A) {
      differences[r] = recordOnlyInSecond;
    } else if (r >= Z) {
      differences[r] = recordOnlyInFirst;
    } else {
      LOADRECORD(a, f1, L, static_cast<int32_t>(r), true, false);
      LOADRECORD(b, f2, L, static_cast<int32_t>(r), true, false);
      for (int32_t i = 0; i < L; ++i) {
        const bool counts = static_cast<size_t>(i) >= mask.size() || mask[i] != 0;
        if (counts && a[i] != b[i]) {
          differences[r] = recordDiffers;
          break;
        }
      }
    }
  }
  close_lazily(f1, "COMPARE_FILES_BY_RECORD");
  close_lazily(f2, "COMPARE_FILES_BY_RECORD");
  return true;
}
