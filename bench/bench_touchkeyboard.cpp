// The touch keyboard: building the built-in kind-21 tree against 357 plain
// NEWSLICEOFTYPE calls of the same types, and one keyboard tick without
// input (recolouring the keys, clearing the page, DRAWSLICE, no wait)
// against a memcpy of one 320x200 page.
#include "benchutil.h"

#include "gamedata/masterpal.h"
#include "gamedata/uicolors.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "menus/touchkeyboard.h"
#include "os/fontdata.h"
#include "os/workingdir.h"
#include "slices/defaultcollections.h"
#include "slices/slicearrange.h"
#include "slices/slices.h"
#include "text/font.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr size_t kPageBytes = 320 * 200;
VirtualKeyboardState st;
std::vector<int32_t> tree_types;  // the built tree's slice types, pre-order below the root

void BM_MemcpyPage(benchutil::State& state) {
  std::vector<uint8_t> a(kPageBytes, 7), b(kPageBytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), kPageBytes);
    benchmark::ClobberMemory();
  }
}

void BM_KeyboardTick(benchutil::State& state) {
  for (auto _ : state) {
    VIRTUAL_KEYBOARD_DISPLAY_REFRESH(st);
    CLEARPAGE(vpage);
    DRAWSLICE(st.root, vpage);
    benchmark::ClobberMemory();
  }
}

void BM_BuildDefaultTree(benchutil::State& state) {
  for (auto _ : state) {
    Slice* root = NEWSLICEOFTYPE(slSpecial, nullptr);
    DEFAULT_VIRTUAL_KEYBOARD_SCREEN(root);
    DELETESLICE(root);
    benchmark::ClobberMemory();
  }
}

// What any builder must do: make the 357 slices (and free them again).
void BM_NewSlices(benchutil::State& state) {
  for (auto _ : state) {
    Slice* root = NEWSLICEOFTYPE(slSpecial, nullptr);
    for (int32_t type : tree_types) NEWSLICEOFTYPE(type, root);
    DELETESLICE(root);
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("bench_touchkeyboard_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  workingdir = folder.string();  // no slicetree files: the built-in tree

  SET_DEFAULT_GFX_FUNCTION_PTRS();
  VPAGES_INIT();
  init_slices();
  LOAD_DEFAULT_MASTER_PALETTE(gamemasterpal);
  DEFAULTUICOLORS(gamemasterpal, uilook, boxlook);
  SETPAL(gamemasterpal);
  std::vector<int32_t> font_array;
  GETDEFAULTFONT(font_array);
  SETFONT(font_array);

  VIRTUAL_KEYBOARD_OPEN(st);
  for (Slice* sl = NEXTDESCENDENT(st.root, st.root); sl; sl = NEXTDESCENDENT(sl, st.root))
    tree_types.push_back(sl->SliceType);
  // The symbol layout: 35 keys.
  CHANGESELECTSLICE(st.select, 2);
  VIRTUAL_KEYBOARD_REFRESH_ARRAY(st);
  bench.add("BM_MemcpyPage", BM_MemcpyPage);
  bench.add("BM_KeyboardTick", BM_KeyboardTick);
  bench.add("BM_BuildDefaultTree", BM_BuildDefaultTree);
  bench.add("BM_NewSlices", BM_NewSlices);
  bench.ratio("keyboard tick, 35 keys / memcpy of one 320x200 page", "BM_KeyboardTick", "BM_MemcpyPage", 200);
  bench.ratio("built-in keyboard tree / 357 NEWSLICEOFTYPEs", "BM_BuildDefaultTree", "BM_NewSlices", 3);
  const bool ok = bench.run();
  VIRTUAL_KEYBOARD_CLOSE(st);
  VPAGES_QUIT();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return ok ? 0 : 1;
}
