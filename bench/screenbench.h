// What the benchmarks of the in-game screens share: the memcpy of one
// 320x200 page their ratios are taken against, the drawing set up as the
// player has it before a game loads (default palette, UI colours and font),
// and a game folder for the tests' fixture builder to write into.
#pragma once

#include "benchutil.h"

#include "gamedata/masterpal.h"
#include "gamedata/uicolors.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "os/fontdata.h"
#include "os/workingdir.h"
#include "slices/slices.h"
#include "text/font.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace screenbench {

inline constexpr size_t kPageBytes = 320 * 200;

inline void BM_MemcpyPage(benchutil::State& state) {
  std::vector<uint8_t> a(kPageBytes, 7), b(kPageBytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), kPageBytes);
    benchmark::ClobberMemory();
  }
}

// Pages, slices, the default master palette with its UI colours and box
// styles, and the default font.
inline void start_graphics() {
  SET_DEFAULT_GFX_FUNCTION_PTRS();
  VPAGES_INIT();
  init_slices();
  LOAD_DEFAULT_MASTER_PALETTE(gamedata_run.gamemasterpal);
  DEFAULTUICOLORS(gamedata_run.gamemasterpal, gamedata_run.uilook, gamedata_run.boxlook);
  SETPAL(gamedata_run.gamemasterpal);
  std::vector<int32_t> font_array;
  GETDEFAULTFONT(font_array);
  SETFONT(font_array);
}

// A private temporary folder made the game's working folder, archive prefix
// "quest"; removed with its files at the end.
class GameFolder {
 public:
  GameFolder() {
    workingdir = folder_.path();
    archinym = "quest";
    lumpprefix = workingdir + "/quest";
  }
  const std::string& path() const { return folder_.path(); }

 private:
  benchutil::TempFolder folder_;
};

}  // namespace screenbench
