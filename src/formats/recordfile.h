// Fixed-record files: flat arrays of records of signed 16-bit little-endian
// values with no header. Record N of length L values starts at byte N * L * 2;
// a partial last record reads as its present values followed by zeros.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// In memory a record is an array of int32: reading sign-extends, writing keeps
// the low 16 bits. Only the part common to the array and the record moves:
// array elements beyond the record are left alone on reading, record values
// beyond the array are skipped on reading and written as 0.
// Record -1 is the record at the file's current position (for the by-path
// forms that is record 0); numbers below -1 are refused.

// Reads record N of length L from an open file. True when the whole record was
// present; partial_result when only part of it was; false when none was (or
// N < -1, or L < 1). expect_exists logs a missing record.
bool LOADRECORD(std::span<int32_t> array, int32_t fnum, int32_t L, int32_t N, bool expect_exists,
                bool partial_result);
// Opens path for reading, reads as above, then lazily closes it. A file that
// can't be opened zeroes the array's part of the record and gives false.
bool LOADRECORD(std::span<int32_t> array, const std::string& path, int32_t L, int32_t N,
                bool expect_exists, bool partial_result);
// Writes record N of length L into an open file; writing past the end extends
// it, and records skipped over read back as zeros. A record that would end
// past byte 2147483647 (the most a lump holds) is refused as a shown bug.
void STORERECORD(std::span<const int32_t> array, int32_t fnum, int32_t L, int32_t N);
// Opens path for reading and writing (created when missing), writes as above,
// then lazily closes it.
void STORERECORD(std::span<const int32_t> array, const std::string& path, int32_t L, int32_t N);

// Difference codes of COMPARE_FILES_BY_RECORD.
enum RecordDifference : int32_t {
  recordOnlyInSecond = -2,
  recordEqual = 0,
  recordDiffers = 1,
  recordOnlyInFirst = 2,
};
// differences[r] becomes the code of record r (whole records only) of the two
// files. With a non-empty mask only values whose flag is non-zero count; values
// beyond the mask count as flagged. False (differences {0}) when a file can't
// be opened or L < 1.
bool COMPARE_FILES_BY_RECORD(std::vector<int32_t>& differences, const std::string& first,
                             const std::string& second, int32_t L,
                             std::span<const int32_t> mask = {});
