// A BSAVE file loaded with XBLOAD into arrays of several sizes; every element
// is checked against the bytes.
#include "fuzzsupport.h"

#include "os/filehelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int32_t kUntouched = 0x55555555;
constexpr uint8_t kMagic = 0xFD;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A missing or wrong first byte ends the program by design (FATALERROR).
  if (size < 1 || data[0] != kMagic) return 0;
  const std::string path = fuzz::write_input("data.bsv", data, size);

  auto byte = [&](size_t i) -> uint8_t { return i < size ? data[i] : 0; };
  const int32_t length = std::min<int32_t>(byte(5) | byte(6) << 8, 0x7FFF);
  const int64_t words = static_cast<int64_t>(std::nearbyint(length / 2.0 - 1)) + 1;
  for (size_t elements : {0, 1, 5, 64, 16383, 16384, 20000}) {
    std::vector<int32_t> array(elements, kUntouched);
    XBLOAD(path, array, "fuzz: can't load");
    for (size_t i = 0; i < elements; ++i) {
      const int32_t want = static_cast<int64_t>(i) < words
                               ? static_cast<int16_t>(byte(7 + 2 * i) | byte(8 + 2 * i) << 8)
                               : kUntouched;
      if (array[i] != want)
        fuzz::finding("element " + std::to_string(i) + " of " + std::to_string(elements) + " is " +
                      std::to_string(array[i]) + ", not " + std::to_string(want));
    }
  }
  return 0;
}
