// One tick of a plank menu of 300 planks (a 10-column grid in a Scroll slice,
// each plank a Container with a marked Text and a marked Rectangle): a cursor
// move, the hover look-up and SET_PLANK_STATE of every plank, against plain
// NEXTDESCENDENT walks of the same tree, one for each pass the tick makes over
// it (the move's plank search, the hover's, and the state pass, whose 300
// calls together cover the tree once):
//   the tick  <= 5x  three walks
#include "ui/planks.h"

#include "gfx/allmodex.h"
#include "os/fontdata.h"
#include "slices/slicearrange.h"
#include "slices/slicelookup.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "slices/slicetext.h"
#include "text/font.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPlanks = 300;
constexpr int kPasses = 3;

Slice* root = nullptr;
PlankState ps;
std::vector<Slice*> planks;

void build_tree() {
  root = NEWSLICEOFTYPE(slContainer, nullptr);
  root->Width = 640;
  root->Height = 480;
  Slice* view = NEWSCROLLSLICE(root);
  view->Width = 600;
  view->Height = 400;
  for (int i = 0; i < kPlanks; i++) {
    Slice* p = NEWSLICEOFTYPE(slContainer, view, SL_PLANK_HOLDER);
    p->X = (i % 10) * 60;
    p->Y = (i / 10) * 20;
    p->Width = 56;
    p->Height = 18;
    Slice* rect = NEWRECTANGLESLICE(p);
    rect->Lookup = SL_PLANK_MENU_SELECTABLE;
    rect->Fill = -1;
    TextSliceData td;
    td.s = "Plank " + std::to_string(i);
    Slice* text = NEWTEXTSLICE(p, td);
    text->Lookup = SL_PLANK_MENU_SELECTABLE;
    planks.push_back(p);
  }
  REFRESHSLICETREESCREENPOS(root);
  ps.m = root;
  ps.cur = planks[155];
}

void BM_PlainWalks(benchutil::State& st) {
  int64_t seen = 0;
  for (auto _ : st) {
    for (int pass = 0; pass < kPasses; pass++)
      for (Slice* sl = NEXTDESCENDENT(root, root); sl; sl = NEXTDESCENDENT(sl, root)) seen += sl->Lookup;
    benchmark::DoNotOptimize(seen);
  }
}

void BM_PlankTick(benchutil::State& st) {
  int32_t sign = 1;
  for (auto _ : st) {
    PLANK_MENU_MOVE_CURSOR(ps, 1, sign);
    sign = -sign;
    PLANK_MENU_UPDATE_HOVER(ps);
    for (Slice* p : planks) SET_PLANK_STATE(ps, p, p == ps.cur ? plankSel : p == ps.hover ? plankMouseHover : 0);
    benchmark::DoNotOptimize(ps.cur);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  std::vector<int32_t> font_array;
  GETDEFAULTFONT(font_array);
  SETFONT(font_array);
  VPAGES_INIT();
  init_slices();
  build_tree();
  bench.add("BM_PlainWalks", BM_PlainWalks);
  bench.add("BM_PlankTick", BM_PlankTick);
  bench.ratio("plank tick of 300 planks / 3 plain walks", "BM_PlankTick", "BM_PlainWalks", 5.0);
  bool ok = bench.run();
  DELETESLICE(root);
  VPAGES_QUIT();
  return ok ? 0 : 1;
}
