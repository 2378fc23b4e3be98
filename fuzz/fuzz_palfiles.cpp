// The game's 16-colour palettes (".pal", new and old layouts) and its old
// master palette (".mas"), the first byte picking which one the rest is. The
// ".pal" lump goes through the cache and the uncached reader, each colour
// checked against the bytes; the ".mas" lump through LOADPALETTE without a
// palettes.bin.
#include "fuzzsupport.h"

#include "gamedata/masterpal.h"
#include "gfx/palette16.h"
#include "os/filelayer.h"
#include "os/workingdir.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

constexpr int32_t kNewMagic = 4444;

void pal_lump(const uint8_t* data, size_t size) {
  const std::string path = fuzz::write_input("game/fuzz.pal", data, size);
  auto byte = [&](int64_t i) -> uint8_t { return i >= 0 && i < static_cast<int64_t>(size) ? data[i] : 0; };
  const bool new_layout = size >= 2 && static_cast<int16_t>(byte(0) | byte(1) << 8) == kNewMagic;
  const int32_t header = new_layout ? 16 : 7;
  const int32_t count = new_layout ? static_cast<int16_t>(byte(2) | byte(3) << 8) + 1 : 100;

  PALETTE16_FILL_CACHE();
  for (int32_t num : {0, 1, 2, 99, 100, 32767, 40000}) {
    Palette16* cached = PALETTE16_LOAD(num, -2, 0, false);
    Palette16* uncached = PALETTE16_LOAD_PAL_UNCACHED(path, num);
    if (!cached || cached->numcolors != 16) fuzz::finding("PALETTE16_LOAD(" + std::to_string(num) + ")");
    if ((uncached != nullptr) != (num < count))
      fuzz::finding("palette " + std::to_string(num) + (uncached ? " read" : " not read") + " of " +
                    std::to_string(count));
    if (uncached) {
      for (int32_t i = 0; i < 16; ++i) {
        const uint8_t want = byte(header + int64_t{16} * num + i);
        if (uncached->col[i] != want || cached->col[i] != want)
          fuzz::finding("palette " + std::to_string(num) + " colour " + std::to_string(i));
      }
    }
    PALETTE16_UNLOAD(&cached);
    PALETTE16_UNLOAD(&uncached);
  }
  PALETTE16_UPDATE_CACHE(1);
  PALETTE16_UPDATE_CACHE(std::max(count, 0));  // palette numbers are never negative
  PALETTE16_EMPTY_CACHE();
}

void mas_lump(const uint8_t* data, size_t size) {
  fuzz::write_input("game/fuzz.mas", data, size);
  for (int32_t n : {0, 3, -1}) {
    RGBcolor pal[256] = {};
    LOADPALETTE(pal, n);
    for (int32_t i = 0; i < 256; ++i)
      if (pal[i].a != 255) fuzz::finding("LOADPALETTE from the .mas lump: colour " + std::to_string(i) + "'s alpha");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz::fresh_game_folder("fuzz");
  if (data[0] & 1)
    mas_lump(data + 1, size - 1);
  else
    pal_lump(data + 1, size - 1);
  close_lazily_closed_files();
  fuzz::remove_tree(workingdir);
  return 0;
}
