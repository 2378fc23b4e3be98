// Slice commands through the dispatcher. 100,000 createcontainer + freeslice
// pairs against making and deleting the same Container slices on the script
// layer directly (NEWSLICEOFTYPE + DELETESLICE, no handles; limit 3x): the
// handle search must stay amortised constant. sliceatpixel counting the hits
// (n = -1, descending) over a tree of 2000 slices at 8 points, against a
// plain loop over the same 2000 screen rectangles computed beforehand
// (limit 3x).
#include "commands/commands.h"
#include "script/scriptcommands.h"
#include "script/scriptstate.h"
#include "slices/plotslices.h"
#include "slices/slices.h"
#include "state/gameslices.h"

#include "benchutil.h"
#include "gfx/allmodex.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <vector>

namespace {

constexpr double kCreateFreeLimit = 3.0;
constexpr double kAtPixelLimit = 3.0;
constexpr int32_t kPairs = 100000;
constexpr int32_t kTreeSlices = 2000;

constexpr int32_t kFreeslice = 361, kCreatecontainer = 364, kSliceatpixel = 433;

int32_t run(int32_t cmd, std::initializer_list<int32_t> args) {
  int32_t i = 0;
  for (int32_t a : args) script_game.retvals[i++] = a;
  SCRIPT_FUNCTIONS(cmd, i);
  return script_game.script_return_value;
}

// ---- Creating and freeing

void BM_NewAndDeleteSlices(benchutil::State& state) {
  for (auto _ : state) {
    for (int32_t i = 0; i < kPairs; i++) {
      Slice* sl = NEWSLICEOFTYPE(slContainer, state_game.SliceTable.ScriptLayer);
      sl->Width = 10;
      sl->Height = 20;
      benchmark::DoNotOptimize(sl);
      DELETESLICE(sl);
    }
  }
}

void BM_CreatecontainerFreeslice(benchutil::State& state) {
  for (auto _ : state) {
    for (int32_t i = 0; i < kPairs; i++) {
      const int32_t handle = run(kCreatecontainer, {10, 20});
      benchmark::DoNotOptimize(handle);
      run(kFreeslice, {handle});
    }
  }
}

// ---- sliceatpixel

struct Rect {
  int32_t x, y, w, h;
};
std::vector<Rect> rects;  // every slice of the tree but its top, in screen pixels
int32_t tree_handle = 0;

constexpr struct {
  int32_t x, y;
} kProbes[] = {{5, 5}, {160, 100}, {319, 199}, {40, 150}, {250, 30}, {100, 100}, {299, 180}, {12, 190}};

int32_t plain_count(int32_t x, int32_t y) {
  int32_t found = 0;
  for (const Rect& r : rects)
    if (r.x <= x && x < r.x + r.w && r.y <= y && y < r.y + r.h) found++;
  return found;
}

int32_t command_count(int32_t x, int32_t y) { return run(kSliceatpixel, {tree_handle, x, y, -1, 1}); }

// Each batch first runs the probes once untimed: the create + free batches
// that run between them in the whole program leave the caches and branch
// history to the slice tree's creation, and the batch run first after them
// (in turn the command's or the baseline's) would be timed on that state
// instead of the one a run of these two alone measures.
template <int32_t (*count)(int32_t, int32_t)>
void BM_Probes(benchutil::State& state) {
  for (const auto& p : kProbes) benchmark::DoNotOptimize(count(p.x, p.y));
  for (auto _ : state)
    for (const auto& p : kProbes) benchmark::DoNotOptimize(count(p.x, p.y));
}

// A 320x200 container on the script layer holding 200 containers of 9
// children each (2000 slices below it), at pseudo-random places and sizes.
void build_tree() {
  Slice* top = NEWSLICEOFTYPE(slContainer, state_game.SliceTable.ScriptLayer);
  top->Width = 320;
  top->Height = 200;
  tree_handle = CREATE_PLOTSLICE_HANDLE(top);
  uint32_t seed = 2024;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 8) % n);
  };
  for (int32_t i = 0; i < kTreeSlices / 10; i++) {
    Slice* group = NEWSLICEOFTYPE(slContainer, top);
    group->X = next(280);
    group->Y = next(170);
    group->Width = 10 + next(60);
    group->Height = 10 + next(40);
    for (int32_t j = 0; j < 9; j++) {
      Slice* sl = NEWSLICEOFTYPE(slContainer, group);
      sl->X = next(60) - 20;
      sl->Y = next(40) - 10;
      sl->Width = 4 + next(30);
      sl->Height = 4 + next(20);
    }
  }
  REFRESHSLICESCREENPOS(top);
  SLICEREFRESHRECURSE(top);
  for (Slice* sl = top->FirstChild; sl; sl = NEXTDESCENDENT(sl, top))
    rects.push_back({sl->ScreenX, sl->ScreenY, sl->Width, sl->Height});
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  VPAGES_INIT();
  init_slices();
  init_plotslices();
  INSTALL_SCRIPT_COMMANDS();
  SETUPGAMESLICES();
  state_game.SliceTable.Root->Width = 320;
  state_game.SliceTable.Root->Height = 200;
  build_tree();
  if (rects.size() != static_cast<size_t>(kTreeSlices)) {
    std::fprintf(stderr, "the tree has %zu slices, not %d\n", rects.size(), kTreeSlices);
    return 2;
  }
  // The command and the baseline must agree before either is timed, and
  // create + free must leave the script layer as it was.
  for (const auto& p : kProbes) {
    if (command_count(p.x, p.y) != plain_count(p.x, p.y)) {
      std::fprintf(stderr, "sliceatpixel and the baseline disagree at %d,%d\n", p.x, p.y);
      return 2;
    }
  }
  const int32_t children = state_game.SliceTable.ScriptLayer->NumChildren;
  const int32_t handle = run(kCreatecontainer, {10, 20});
  run(kFreeslice, {handle});
  if (handle == 0 || plotslices_entry(handle) || state_game.SliceTable.ScriptLayer->NumChildren != children) {
    std::fprintf(stderr, "createcontainer + freeslice left the tree changed\n");
    return 2;
  }

  bench.add("BM_NewAndDeleteSlices", BM_NewAndDeleteSlices);
  bench.add("BM_CreatecontainerFreeslice", BM_CreatecontainerFreeslice);
  bench.ratio("100,000 createcontainer + freeslice / NEWSLICEOFTYPE + DELETESLICE",
              "BM_CreatecontainerFreeslice", "BM_NewAndDeleteSlices", kCreateFreeLimit);
  bench.add("BM_PlainRectangleLoop", BM_Probes<plain_count>);
  bench.add("BM_Sliceatpixel", BM_Probes<command_count>);
  bench.ratio("sliceatpixel over 2000 slices / a plain loop over their rectangles", "BM_Sliceatpixel",
              "BM_PlainRectangleLoop", kAtPixelLimit);
  return bench.run() ? 0 : 1;
}
