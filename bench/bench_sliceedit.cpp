// The slice editor's per-tick work on a tree of 5,000 slices (99 groups of 50
// mixed slices, a few with lookup codes, and a chain of 50 nested slices
// under the pointer):
//   SLICE_EDITOR_REFRESH (rows and captions, positions and sizes shown)
//     <= 20x  a plain pre-order walk of the tree
//   SLICE_EDITOR_MOUSE_OVER with the pointer over the 50 nested slices
//     <= 3x   one FINDSLICEATPOINT walk that counts every hit
#include "sliceedit/sliceedit.h"

#include "gfx/allmodex.h"
#include "input/input.h"
#include "os/fontdata.h"
#include "sliceedit/slicetree.h"
#include "slices/slicelookup.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "slices/slicetext.h"
#include "text/font.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kGroups = 99;
// The group slice counts as one of the 50, so it gets 49 children.
constexpr int kPerGroup = 50;
constexpr int kNested = 50;  // 1 root + 99 * 50 + 50 = 5,001 slices under the draw root

SliceEditorSession ses;
Slice* root = nullptr;
XYPair point = {5, 5};

// Builds everything beneath ses.draw_root, so deleting that one slice at the end of main takes the
// whole tree with it.
void build_tree() {
  ses.draw_root = NEWRECTANGLESLICE(nullptr);
  ses.draw_root->Width = 4000;
  ses.draw_root->Height = 4000;
  root = NEWSLICEOFTYPE(slContainer, ses.draw_root);
  root->Width = 4000;
  root->Height = 4000;
  // Codes 0 to 100 are valid indexes. Only the odd ones get a name, so the tree holds both named
  // and unnamed codes.
  ses.lookup_names.assign(101, "");
  for (int i = 1; i <= 100; i += 2) ses.lookup_names[i] = "name" + std::to_string(i);
  Slice* nest = root;
  for (int i = 0; i < kNested; i++) {
    // Even steps make containers and odd ones rectangles, so the innermost slice (i = 49) is a
    // rectangle, which BM_MouseOver checks for. Sizes shrink from 100 to 51, so a point within
    // 0..50 on both axes hits the entire chain.
    nest = i % 2 ? NEWRECTANGLESLICE(nest) : NEWSLICEOFTYPE(slContainer, nest);
    nest->Width = 100 - i;
    nest->Height = 100 - i;
  }
  for (int g = 0; g < kGroups; g++) {
    // Every tenth group carries a code: g = 0, 10, ... 90 give 1, 11, ... 91, all odd and
    // therefore named.
    Slice* group = NEWSLICEOFTYPE(slContainer, root, g % 10 == 0 ? 1 + g % 100 : 0);
    // Columns start at x = 200, clear of the nested chain, which is at most 100 wide. The groups
    // therefore add no hits under the pointer.
    group->X = 200 + (g % 10) * 300;
    group->Y = (g / 10) * 300;
    group->Width = group->Height = 290;
    for (int i = 0; i < kPerGroup - 1; i++) {
      Slice* sl;
      switch (i % 3) {
        case 0: sl = NEWRECTANGLESLICE(group); break;
        case 1: sl = NEWSLICEOFTYPE(slContainer, group); break;
        default: {
          TextSliceData td;
          td.s = "Text " + std::to_string(i);
          sl = NEWTEXTSLICE(group, td);
        }
      }
      sl->X = (i % 7) * 40;
      sl->Y = (i / 7) * 30;
      sl->Width = 36;
      sl->Height = 26;
      if (i % 11 == 0) sl->Lookup = 1 + i;
      // Runs after the line above and wins where both match: i = 0 ends up with SL_PLANK_HOLDER,
      // not 1.
      if (i % 17 == 0) sl->Lookup = SL_PLANK_HOLDER;
    }
  }
  ses.show_positions = ses.show_sizes = true;
  REFRESHSLICETREESCREENPOS(ses.draw_root);
}

void BM_PlainWalk(benchutil::State& st) {
  int64_t seen = 0;
  for (auto _ : st) {
    for (Slice* sl = root; sl; sl = NEXTDESCENDENT(sl, root)) seen += sl->Lookup;
    benchmark::DoNotOptimize(seen);
  }
}

void BM_Refresh(benchutil::State& st) {
  for (auto _ : st) {
    Slice* jump = nullptr;
    SLICE_EDITOR_REFRESH(ses, root, jump);
    benchmark::DoNotOptimize(ses.menu_rows.data());
  }
  // The list has two rows besides one for each of the 5,001 slices, root included.
  if (ses.menu_rows.size() != 2 + 5001) st.SkipWithError("wrong row count");
}

void BM_CountingFind(benchutil::State& st) {
  int64_t hits = 0;
  for (auto _ : st) {
    // Each hit lowers the counter by one from -1, so 51 hits leave -52 and -1 - (-52) gives 51
    // back. It must be reset for each walk.
    int32_t counter = -1;
    benchmark::DoNotOptimize(FINDSLICEATPOINT(ses.draw_root, point, counter, true, true));
    hits += -1 - counter;
  }
  benchmark::DoNotOptimize(hits);
  // The extra hit per walk is root, which also lies under the point.
  if (hits != static_cast<int64_t>(st.iterations()) * (kNested + 1)) st.SkipWithError("wrong hit count");
}

void BM_MouseOver(benchutil::State& st) {
  Slice* picked = nullptr;
  for (auto _ : st) {
    // Needs the rows of an earlier SLICE_EDITOR_REFRESH; main makes one before any benchmark runs.
    picked = SLICE_EDITOR_MOUSE_OVER(root, ses.menu_rows);
    benchmark::DoNotOptimize(picked);
  }
  if (!picked || picked->SliceType != slRectangle) st.SkipWithError("nothing picked");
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
  Slice* jump = nullptr;
  SLICE_EDITOR_REFRESH(ses, root, jump);  // the rows the pointer colours
  const MouseState& mouse = READMOUSE();
  // Replaces the initial 5,5 so that the counting walk probes the same spot as the mouse-over.
  point = {mouse.x, mouse.y};  // the nested chain covers 0..50 from the draw root's corner
  bench.add("BM_PlainWalk", BM_PlainWalk);
  bench.add("BM_Refresh", BM_Refresh);
  bench.add("BM_CountingFind", BM_CountingFind);
  bench.add("BM_MouseOver", BM_MouseOver);
  bench.ratio("SLICE_EDITOR_REFRESH of 5000 slices / plain walk", "BM_Refresh", "BM_PlainWalk", 20.0);
  bench.ratio("SLICE_EDITOR_MOUSE_OVER over 50 nested / counting FINDSLICEATPOINT", "BM_MouseOver",
              "BM_CountingFind", 3.0);
  bool ok = bench.run();
  ses.menu_rows.clear();
  DELETESLICE(ses.draw_root);
  VPAGES_QUIT();
  return ok ? 0 : 1;
}
