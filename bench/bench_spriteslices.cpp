// 300 sprite slices of 20x20 (Frame sprites through a Palette16, colour 0
// transparent) drawn onto a 320x200 page, flipped both ways against the same
// slices unflipped, in the same run; limit 3x.
#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "slices/slices.h"
#include "slices/slicesprite.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Builds two slice trees from one pseudo-random sequence, flips the sprites of one, and times
// drawing each to page 0. The benchmark bodies reach the trees through the two root pointers.
constexpr int kSlices = 300;
constexpr double kLimit = 3.0;
Slice* root_plain = nullptr;
Slice* root_flipped = nullptr;

// The seed restarts for each tree and the flip takes nothing from the sequence, so both trees get
// the same pixels and positions.
Slice* make_tree(bool flipped) {
  Slice* root = NEWSLICEOFTYPE(slContainer, nullptr);
  root->Width = 320;
  root->Height = 200;
  uint32_t seed = 99;
  for (int i = 0; i < kSlices; i++) {
    Slice* sl = NEWSLICEOFTYPE(slSprite, root);
    Frame* fr = FRAME_NEW(20, 20);
    for (int32_t p = 0; p < 400; p++) {
      seed = seed * 1664525u + 1013904223u;
      fr->image[p] = (uint8_t)((seed >> 20) % 16);
    }
    SETSPRITETOFRAME(sl, fr, PALETTE16_NEW_IDENTITY(16), 0);
    // X is 0 to 299 and Y 0 to 179, so a 20x20 slice ends by 319 and 199, inside the root.
    sl->X = (int32_t)(seed >> 8) % 300;
    sl->Y = (int32_t)(seed >> 16) % 180;
    if (flipped) CHANGESPRITESLICE(sl, -2, -1, -2, -1, 1, 1);
  }
  return root;
}

void draw(benchutil::State& state, Slice* root) {
  for (auto _ : state) {
    DRAWSLICE(root, 0);
    benchmark::ClobberMemory();
  }
}

void BM_Unflipped(benchutil::State& state) { draw(state, root_plain); }
void BM_Flipped(benchutil::State& state) { draw(state, root_flipped); }

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  VPAGES_INIT();
  init_slices();
  // Both roots must be set before bench.run, as the timed bodies only draw them.
  root_plain = make_tree(false);
  root_flipped = make_tree(true);
  bench.add("BM_Unflipped", BM_Unflipped);
  bench.add("BM_Flipped", BM_Flipped);
  bench.ratio("300 flipped sprite slices / unflipped", "BM_Flipped", "BM_Unflipped", kLimit);
  bool ok = bench.run();
  DELETESLICE(root_plain);
  DELETESLICE(root_flipped);
  VPAGES_QUIT();
  return ok ? 0 : 1;
}
