// "palettes.bin" read with LOADPALETTE for several palette numbers, each
// colour checked against the bytes, then SAVEPALETTE, which must change only
// the record it writes (and the header of a file too short to hold one).
#include "fuzzsupport.h"

#include "gamedata/gen.h"
#include "gamedata/masterpal.h"
#include "os/filehelpers.h"
#include "os/filelayer.h"
#include "os/workingdir.h"

#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>

// Derives the expected result from the input bytes alone, so loader and saver are held to one
// reading of the header: two signed 16-bit little-endian numbers, the offset of record 0 and the
// record length. Loading is checked first, while the file still holds the input. The save then
// targets record 1, and the file read back is compared with the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  workingdir = fuzz::folder() + "game";
  std::error_code ec;
  std::filesystem::create_directories(workingdir, ec);
  lumpprefix = workingdir + "/fuzz";
  gamedata_game.gen[genMasterPalette] = -1;  // no ".mas" rewrite
  const std::string path = fuzz::write_input("game/palettes.bin", data, size);
  auto byte = [&](int64_t i) -> uint8_t { return i >= 0 && static_cast<size_t>(i) < size ? data[i] : 0; };
  const int32_t header = static_cast<int16_t>(byte(0) | byte(1) << 8);
  const int32_t record = static_cast<int16_t>(byte(2) | byte(3) << 8);
  // 256 colours of 3 bytes need 768; with a shorter record or negative offset, every colour must
  // load as opaque black.
  const bool usable = header >= 0 && record >= 768;

  for (int32_t n : {0, 1, 2, 77, INT32_MAX}) {
    RGBcolor pal[256];
    LOADPALETTE(pal, n);
    for (int32_t i = 0; i < 256; ++i) {
      // 64-bit, since INT32_MAX times the record length overflows 32 bits. With header 4 and
      // record 768, colour 2 of palette 1 is at 778.
      const int64_t at = int64_t{n} * record + header + 3 * i;
      const uint32_t want = usable ? 0xFF000000u | byte(at) << 16 | byte(at + 1) << 8 | byte(at + 2) : 0xFF000000u;
      if (pal[i].col != want) fuzz::finding("palette " + std::to_string(n) + " colour " + std::to_string(i));
    }
  }

  RGBcolor pal[256];
  for (int32_t i = 0; i < 256; ++i) pal[i].col = 0xFF000000u | (i * 0x010203u & 0xFFFFFF);
  SAVEPALETTE(pal, 1);
  close_lazily_closed_files();
  const std::string after = READ_FILE(path);
  const int64_t h = size < 4 ? 4 : header, l = size < 4 ? 768 : record;
  const bool writes = size < 4 || usable;
  // A new header puts record 1 at 772 up to 1540; a refused save leaves the range empty, so every
  // byte is compared.
  const int64_t start = writes ? l + h : 0, end = writes ? 2 * l + h : 0;
  for (int64_t i = size < 4 ? 4 : 0; i < static_cast<int64_t>(std::max(size, after.size())); ++i) {
    if (i >= start && i < end) continue;
    const uint8_t was = byte(i), now = i < static_cast<int64_t>(after.size()) ? static_cast<uint8_t>(after[i]) : 0;
    if (was != now) fuzz::finding("SAVEPALETTE changed byte " + std::to_string(i) + " outside its record");
  }
  // Bytes past either end compare as 0, so added zeros would pass the loop.
  if (!writes && after.size() != size) fuzz::finding("a refused SAVEPALETTE changed the file's length");
  fuzz::remove_tree(workingdir);
  return 0;
}
