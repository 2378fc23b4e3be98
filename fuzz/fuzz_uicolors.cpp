// The input as general.reld and as uicolors.bin, read by LOADUICOLORS for
// palettes inside and outside the game: every role is a palette index, and
// roles 0..17 and the styles of a palette without a "uicolors" node come from
// its record's words (a role's word only when it is a palette index).
#include "fuzzsupport.h"

#include "formats/reload.h"
#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/masterpal.h"
#include "gamedata/uicolors.h"
#include "os/filelayer.h"
#include "os/workingdir.h"

#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  workingdir = fuzz::folder() + "game";
  std::error_code ec;
  std::filesystem::create_directories(workingdir, ec);
  fuzz::write_input("game/general.reld", data, size);
  fuzz::write_input("game/uicolors.bin", data, size);
  CLOSE_GENERAL_RELD();
  CLEAR_BINSIZE_CACHE();
  SETBINSIZE(binUICOLORS, 126);
  gamedata_game.gen[genHighestMasterPalette] = 2;
  auto word = [&](int64_t i) -> int32_t {
    const int64_t at = 2 * i;
    auto b = [&](int64_t k) -> uint8_t { return k < static_cast<int64_t>(size) ? data[k] : 0; };
    return static_cast<int16_t>(b(at) | b(at + 1) << 8);
  };
  RGBcolor pal[256];
  LOAD_DEFAULT_MASTER_PALETTE(pal);
  RELOAD::Node* root = GET_GENERAL_RELD();
  const bool has_node = root && RELOAD::GETCHILDBYNAME(root, "uicolors");

  for (int32_t n : {0, 1, 2, 3, -1}) {
    UiColorTable colors{};
    BoxStyleTable boxes{};
    LOADUICOLORS(colors, boxes, n, pal);
    for (int32_t r = 0; r < kUiColors; ++r)
      if (colors[r] < 0 || colors[r] > 255) fuzz::finding("role " + std::to_string(r) + " out of range");
    if (!has_node && n >= 0 && n <= 2) {
      for (int32_t r = 0; r < kOldUiColors; ++r) {
        const int32_t stored = word(n * 63 + r);
        if (stored >= 0 && stored <= 255 && colors[r] != stored)
          fuzz::finding("role " + std::to_string(r) + " of palette " + std::to_string(n));
      }
      for (int32_t s = 0; s < kBoxStyles; ++s)
        if (boxes[s].bgcol != word(n * 63 + 18 + 2 * s) || boxes[s].border != word(n * 63 + 48 + s))
          fuzz::finding("style " + std::to_string(s) + " of palette " + std::to_string(n));
    }
  }
  CLOSE_GENERAL_RELD();
  CLEAR_BINSIZE_CACHE();
  close_lazily_closed_files();
  fuzz::remove_tree(workingdir);
  return 0;
}
