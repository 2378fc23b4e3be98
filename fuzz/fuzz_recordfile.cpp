// A fixed-record file read with LOADRECORD by path and by number, record by
// record, for several record lengths, and compared with COPY against a
// shortened copy of itself. Each value read is checked against the bytes.
#include "fuzzsupport.h"

#include "formats/recordfile.h"
#include "os/filelayer.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

constexpr int32_t kUntouched = 0x55555555;

// Value v of record n of length L as the format defines it: missing bytes are zeros.
int32_t expected_value(const uint8_t* data, size_t size, int32_t L, int64_t n, int64_t v) {
  const int64_t at = (n * L + v) * 2;
  auto byte = [&](int64_t i) -> uint8_t { return i >= 0 && static_cast<size_t>(i) < size ? data[i] : 0; };
  return static_cast<int16_t>(byte(at) | byte(at + 1) << 8);
}

// What LOADRECORD must answer for record n.
bool expected_result(size_t size, int32_t L, int64_t n, bool partial_result) {
  const int64_t start = n * L * 2, end = start + int64_t{L} * 2;
  if (end <= static_cast<int64_t>(size)) return true;
  return start < static_cast<int64_t>(size) ? partial_result : false;
}

// array holds room + 2 elements; room of them are offered to LOADRECORD.
void check_record(const std::vector<int32_t>& array, size_t room, const uint8_t* data, size_t size,
                  int32_t L, int64_t n, bool result, bool partial_result, const char* form) {
  const std::string what = std::string(form) + " record " + std::to_string(n) + " of length " + std::to_string(L);
  if (result != expected_result(size, L, n, partial_result)) fuzz::finding(what + ": wrong result");
  const size_t read = std::min<size_t>(room, static_cast<size_t>(L));
  for (size_t i = 0; i < array.size(); ++i) {
    const int32_t want = i < read ? expected_value(data, size, L, n, static_cast<int64_t>(i)) : kUntouched;
    if (array[i] != want)
      fuzz::finding(what + ": element " + std::to_string(i) + " is " + std::to_string(array[i]) + ", not " +
                    std::to_string(want));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::write_input("records.dat", data, size);
  const std::string other = fuzz::write_input("other.dat", data, size - size / 3);

  for (int32_t L : {1, 2, 3, 7, 100, 301}) {
    const int64_t records = static_cast<int64_t>(size) / (2 * L);
    for (size_t room : {static_cast<size_t>(L), static_cast<size_t>(L / 2 + 1)}) {
      for (int64_t n : {int64_t{0}, int64_t{1}, records - 1, records, records + 1, int64_t{INT32_MAX}}) {
        if (n < 0) continue;
        for (bool partial : {false, true}) {
          std::vector<int32_t> array(room + 2, kUntouched);
          // A record longer than the array is the caller's bug, reported as one.
          std::optional<fuzz::BugReportsExpected> too_small;
          if (room < static_cast<size_t>(L)) too_small.emplace();
          // Each missing record expected to exist costs a log line: only record 0 asks.
          const bool result =
              LOADRECORD(std::span(array).first(room), path, L, static_cast<int32_t>(n), n == 0, partial);
          check_record(array, room, data, size, L, n, result, partial, "by path");
        }
      }
    }

    // Record -1 of an open file: one record after another from the start.
    int32_t fnum = 0;
    if (OPENFILE(path, FOR_BINARY | ACCESS_READ, fnum) != 0) fuzz::finding("can't open the input");
    for (int64_t n = 0; n <= records + 1 && n < 64; ++n) {
      std::vector<int32_t> array(static_cast<size_t>(L) + 2, kUntouched);
      const bool result = LOADRECORD(std::span(array).first(L), fnum, L, -1, false, true);
      // A partial record leaves the position at the end: what follows reads as missing.
      const int64_t m = n > records ? INT32_MAX : n;
      check_record(array, L, data, size, L, m, result, true, "next");
    }
    lazyclose(fnum);

    std::vector<int32_t> differences;
    (void)COMPARE_FILES_BY_RECORD(differences, path, other, L);
    (void)COMPARE_FILES_BY_RECORD(differences, other, path, L, std::vector<int32_t>{1, 0, 1});
  }
  return 0;
}
