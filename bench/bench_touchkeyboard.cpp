// The touch keyboard: building the built-in kind-21 tree against 357 plain
// NEWSLICEOFTYPE calls of the same types, and one keyboard tick without
// input (recolouring the keys, clearing the page, DRAWSLICE, no wait)
// against a memcpy of one 320x200 page.
#include "screenbench.h"

#include "gfx/allmodex.h"
#include "menus/touchkeyboard.h"
#include "slices/defaultcollections.h"
#include "slices/slicearrange.h"
#include "slices/slices.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

VirtualKeyboardState st;
std::vector<int32_t> tree_types;  // the built tree's slice types, pre-order below the root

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
  const screenbench::GameFolder folder;

  screenbench::start_graphics();

  VIRTUAL_KEYBOARD_OPEN(st);
  for (Slice* sl = NEXTDESCENDENT(st.root, st.root); sl; sl = NEXTDESCENDENT(sl, st.root))
    tree_types.push_back(sl->SliceType);
  // The symbol layout: 35 keys.
  CHANGESELECTSLICE(st.select, 2);
  VIRTUAL_KEYBOARD_REFRESH_ARRAY(st);
  bench.add("BM_MemcpyPage", screenbench::BM_MemcpyPage);
  bench.add("BM_KeyboardTick", BM_KeyboardTick);
  bench.add("BM_BuildDefaultTree", BM_BuildDefaultTree);
  bench.add("BM_NewSlices", BM_NewSlices);
  bench.ratio("keyboard tick, 35 keys / memcpy of one 320x200 page", "BM_KeyboardTick", "BM_MemcpyPage", 200);
  bench.ratio("built-in keyboard tree / 357 NEWSLICEOFTYPEs", "BM_BuildDefaultTree", "BM_NewSlices", 3);
  const bool ok = bench.run();
  VIRTUAL_KEYBOARD_CLOSE(st);
  VPAGES_QUIT();
  return ok ? 0 : 1;
}
