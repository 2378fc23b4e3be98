// Placing a tree of 1000 Container slices (cover sizes, then screen positions
// from the attach parents, no drawing) against a plain loop doing the same
// alignment and anchor arithmetic over 1000 structs; drawing the same tree
// (no draw hooks) against that plain loop too; one tick of motion of 1000
// moving slices against a plain loop applying the same motion rule to 1000
// structs holding their motion fields; and the per-frame
// auto-sort of 300 children already in order against std::is_sorted over
// their keys. Limits 20x, 20x, 10x and 10x.
#include "slices/slices.h"

#include "benchutil.h"
#include "gfx/allmodex.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSlices = 1000;
constexpr double kPlaceLimit = 20.0;
constexpr double kMotionLimit = 10.0;
constexpr double kDrawLimit = 20.0;
constexpr int kSortedChildren = 300;
constexpr double kSortLimit = 10.0;

// ---- Placement

// What a slice's placement needs, as a plain struct; parent precedes child.
struct PlainBox {
  int32_t parent;  // index, -1 for the top
  int32_t x, y, w, h;
  int32_t align_h, align_v, anchor_h, anchor_v;
  int32_t screen_x, screen_y;
};

inline int32_t edge(int32_t code, int32_t length) {
  return code == 1 ? length / 2 : code == 2 ? length : 0;
}

// 1 root, 10 children, 100 grandchildren, 889 great-grandchildren; mixed
// alignments; every tenth slice with children covers them.
Slice* build_tree(std::vector<Slice*>& all) {
  Slice* top = NEWSLICEOFTYPE(slContainer, nullptr);
  top->Width = 1920;
  top->Height = 1080;
  all.push_back(top);
  size_t next_parent = 0;
  while (all.size() < kSlices) {
    Slice* parent = all[next_parent / 10];
    Slice* sl = NEWSLICEOFTYPE(slContainer, parent);
    const int32_t i = static_cast<int32_t>(all.size());
    sl->X = i % 17 - 8;
    sl->Y = i % 13 - 6;
    sl->Width = 10 + i % 50;
    sl->Height = 8 + i % 30;
    sl->AlignHoriz = i % 3;
    sl->AlignVert = (i / 3) % 3;
    sl->AnchorHoriz = (i / 9) % 3;
    sl->AnchorVert = (i / 27) % 3;
    all.push_back(sl);
    ++next_parent;
  }
  for (size_t i = 0; i < all.size(); i += 10)
    if (all[i]->FirstChild && i != 0) all[i]->CoverChildren = 3;
  return top;
}

std::vector<Slice*> tree;
std::vector<Slice*> covering;  // slices with CoverChildren, parents before children
std::vector<PlainBox> boxes;

void BM_PlainPlacement(benchutil::State& state) {
  for (auto _ : state) {
    for (PlainBox& b : boxes) {
      if (b.parent < 0) {
        b.screen_x = b.x;
        b.screen_y = b.y;
        continue;
      }
      const PlainBox& p = boxes[b.parent];
      b.screen_x = p.screen_x + b.x + edge(b.align_h, p.w) - edge(b.anchor_h, b.w);
      b.screen_y = p.screen_y + b.y + edge(b.align_v, p.h) - edge(b.anchor_v, b.h);
    }
    benchmark::ClobberMemory();
  }
}

void BM_SlicePlacement(benchutil::State& state) {
  for (auto _ : state) {
    for (Slice* sl : covering) UPDATECOVERSIZE(sl);
    REFRESHSLICETREESCREENPOS(tree[0]);
    benchmark::ClobberMemory();
  }
}

void BM_DrawSliceTree(benchutil::State& state) {
  for (auto _ : state) {
    DRAWSLICE(tree[0], vpage);
    benchmark::ClobberMemory();
  }
}

// ---- Motion

// The motion state of one slice as a plain struct of the fields every tick
// reads; a timed move's target in a side array, read only while one runs.
// The loop applies ADVANCESLICE's rule to each (pause, timed move, then each
// axis's velocity and tick count) and notes whether a position changed, as
// the slices' placement flag does. Like the slices' walk it keeps the timed
// move and the counting down of a velocity's ticks off its straight path.
struct alignas(32) PlainMover {
  int32_t x, y;
  int32_t paused;
  int32_t ticks_x, ticks_y, targ_ticks;
  int32_t vx, vy;
};
struct PlainTarget {
  int32_t x, y;
  double residue_x, residue_y;
};
std::vector<PlainMover> movers;
std::vector<PlainTarget> targets;
bool plain_moved = false;
Slice* moving_root = nullptr;

// One tick of a timed move; true when the position changed.
__attribute__((noinline)) bool plain_seek(PlainMover& m, PlainTarget& t) {
  const int32_t old_x = m.x, old_y = m.y;
  const double step_x = (static_cast<double>(t.x) - m.x) / m.targ_ticks + t.residue_x;
  const double n_x = std::nearbyint(step_x);
  t.residue_x = step_x - n_x;
  const double step_y = (static_cast<double>(t.y) - m.y) / m.targ_ticks + t.residue_y;
  const double n_y = std::nearbyint(step_y);
  t.residue_y = step_y - n_y;
  constexpr int64_t lo = INT32_MIN, hi = INT32_MAX;
  m.x = static_cast<int32_t>(std::clamp(m.x + static_cast<int64_t>(n_x), lo, hi));
  m.y = static_cast<int32_t>(std::clamp(m.y + static_cast<int64_t>(n_y), lo, hi));
  if (--m.targ_ticks == 0) {
    m.x = t.x;
    m.y = t.y;
  }
  return m.x != old_x || m.y != old_y;
}

void BM_PlainVelocity(benchutil::State& state) {
  for (auto _ : state) {
    int32_t moved = 0;
    for (size_t i = 0; i < movers.size(); ++i) {
      PlainMover& m = movers[i];
      if (m.paused) [[unlikely]]
        continue;
      if (m.targ_ticks > 0) [[unlikely]]
        moved |= plain_seek(m, targets[i]);
      if (m.ticks_x != 0) {
        m.x += m.vx;
        moved |= m.vx;
        if (m.ticks_x > 0) [[unlikely]]
          if (--m.ticks_x == 0) m.vx = 0;
      }
      if (m.ticks_y != 0) {
        m.y += m.vy;
        moved |= m.vy;
        if (m.ticks_y > 0) [[unlikely]]
          if (--m.ticks_y == 0) m.vy = 0;
      }
    }
    if (moved) plain_moved = true;
    benchmark::DoNotOptimize(plain_moved);
    benchmark::ClobberMemory();
  }
}

void BM_AdvanceSlice(benchutil::State& state) {
  for (auto _ : state) {
    ADVANCESLICE(moving_root);
    benchmark::ClobberMemory();
  }
}

// ---- Sorting

Slice* sorted_parent = nullptr;  // children by Y, in order
std::vector<int32_t> sorted_keys;

void BM_IsSortedKeys(benchutil::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(sorted_keys.data());
    bool in_order = std::is_sorted(sorted_keys.begin(), sorted_keys.end());
    benchmark::DoNotOptimize(in_order);
  }
}

void BM_AutoSortSorted(benchutil::State& state) {
  for (auto _ : state) {
    AUTOSORTCHILDREN(sorted_parent);
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  VPAGES_INIT();
  init_slices();

  build_tree(tree);
  for (Slice* sl : tree)
    if (sl->CoverChildren) covering.push_back(sl);
  for (Slice* sl : tree) {
    int32_t parent = -1;
    for (size_t i = 0; i < tree.size() && sl->Parent; ++i)
      if (tree[i] == sl->Parent) parent = static_cast<int32_t>(i);
    boxes.push_back({parent, sl->X, sl->Y, sl->Width, sl->Height, sl->AlignHoriz, sl->AlignVert,
                     sl->AnchorHoriz, sl->AnchorVert, 0, 0});
  }

  // 1000 moving slices under one root, moving for ever.
  moving_root = NEWSLICEOFTYPE(slContainer, nullptr);
  for (int i = 0; i < kSlices; ++i) {
    Slice* sl = NEWSLICEOFTYPE(slContainer, moving_root);
    sl->VelX = 1 + i % 3;
    sl->VelY = -(i % 2);
    sl->VelTicksX = sl->VelTicksY = -1;
    movers.push_back({sl->X, sl->Y, sl->Paused, sl->VelTicksX, sl->VelTicksY, sl->TargTicks,
                      sl->VelX, sl->VelY});
    targets.push_back({sl->TargX, sl->TargY, sl->TargResidueX, sl->TargResidueY});
  }

  // 300 children at increasing Y (some equal), sorted by Y every frame.
  sorted_parent = NEWSLICEOFTYPE(slContainer, nullptr);
  sorted_parent->AutoSort = 2;
  for (int i = 0; i < kSortedChildren; ++i) {
    Slice* sl = NEWSLICEOFTYPE(slContainer, sorted_parent);
    sl->Y = i - i % 3;
    sorted_keys.push_back(sl->Y);
  }

  bench.add("BM_PlainPlacement", BM_PlainPlacement);
  bench.add("BM_SlicePlacement", BM_SlicePlacement);
  bench.add("BM_PlainVelocity", BM_PlainVelocity);
  bench.add("BM_AdvanceSlice", BM_AdvanceSlice);
  bench.add("BM_DrawSliceTree", BM_DrawSliceTree);
  bench.add("BM_IsSortedKeys", BM_IsSortedKeys);
  bench.add("BM_AutoSortSorted", BM_AutoSortSorted);
  bench.ratio("placing 1000 Container slices / plain loop", "BM_SlicePlacement",
              "BM_PlainPlacement", kPlaceLimit);
  bench.ratio("motion of 1000 slices / plain velocity loop", "BM_AdvanceSlice", "BM_PlainVelocity",
              kMotionLimit);
  bench.ratio("drawing 1000 Container slices / plain loop", "BM_DrawSliceTree", "BM_PlainPlacement",
              kDrawLimit);
  bench.ratio("auto-sort of 300 sorted children / std::is_sorted", "BM_AutoSortSorted",
              "BM_IsSortedKeys", kSortLimit);
  bool ok = bench.run();
  DELETESLICE(tree[0]);
  DELETESLICE(moving_root);
  DELETESLICE(sorted_parent);
  VPAGES_QUIT();
  return ok ? 0 : 1;
}
