// The thing browser and the collection-file test, on a list of 1,000 walkabout
// sprite planks whose sprites are all in the sprite cache:
//   BUILD_THING_LIST of the 1,000 planks
//     <= 5x   1,000 CLONESLICETREEs of one such plank (and under 0.25 s)
//   one browser tick: FIND_ALL_PLANKS, the per-plank hook of every plank, the draw
//     <= 3x   one DRAWSLICE of the browser's tree
//   SLICE_COLLECTION_HAS_CHANGED of a 2,000-slice collection
//     <= 3x   one SLICELOADFROMFILE of that file
#include "sliceedit/collectionfiles.h"
#include "sliceedit/spritebrowser.h"
#include "sliceedit/thingbrowser.h"

#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "os/fontdata.h"
#include "slices/slicelookup.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "slices/slicetext.h"
#include "sprites/spritecache.h"
#include "sprites/spritetypes.h"
#include "text/font.h"
#include "ui/planks.h"
#include "util/util.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Times the plank list's build, the browser's tick and the collection comparison, each against a
// simpler operation on the same data. main fills the sprite cache, builds one browser and saves
// one collection; the benchmark bodies then share these through the globals. Some bodies also
// check their result after timing and report an error through SkipWithError, so that a fast but
// wrong run does not pass unnoticed.
constexpr int32_t kPlanks = 1000;
// Counts the root and the rectangles and texts; the group containers come on top.
constexpr int32_t kCollectionSlices = 2000;

// A walkabout browser whose plank list is built in a tree of its own.
class BenchBrowser : public WALKABOUTSPRITEBROWSER {
 public:
  BenchBrowser() {
    root = NEWSLICEOFTYPE(slContainer, nullptr);
    BUILD_DEFAULT_THINGBROWSER(root);
    thing_list = LOOKUPSLICE(SL_EDITOR_THINGBROWSER_THINGLIST, root);
  }
};

BenchBrowser* browser = nullptr;
std::string collection_file;
Slice* collection = nullptr;
// Kept outside BM_BuildThingList so the maximum carries over from one call of it to the next.
double slowest_build = 0;

void fill_sprite_cache() {
  // The word holds the last record's number, not a count: 999 for records 0 to 999, the same ones
  // the loop caches.
  sprite_hooks.gen_word(sprite_sizes[4].last_record_word) = kPlanks - 1;
  const XYPair size = sprite_sizes[4].size;
  for (int32_t r = 0; r < kPlanks; ++r) {
    Frame* fr = FRAME_NEW(size.x, size.y, sprite_sizes[4].frames, true);
    SPRITE_ADD_CACHE(4, r, fr);
    FRAME_UNLOAD(&fr);
  }
}

void BM_ClonePlanks(benchutil::State& st) {
  Slice* plank = browser->CREATE_THING_PLANK(7);
  for (auto _ : st) {
    // Making the holder, attaching the clones and deleting them all fall inside the timed loop;
    // only the model plank is made outside it.
    Slice* holder = NEWSLICEOFTYPE(slContainer, nullptr);
    for (int32_t i = 0; i < kPlanks; ++i) SETSLICEPARENT(CLONESLICETREE(plank), holder);
    benchmark::DoNotOptimize(holder->NumChildren);
    DELETESLICE(holder);
  }
  DELETESLICE(plank);
}

void BM_BuildThingList(benchutil::State& st) {
  for (auto _ : st) {
    const double started = TIMER();
    browser->BUILD_THING_LIST();
    slowest_build = LARGE(slowest_build, TIMER() - started);
    benchmark::DoNotOptimize(browser->thing_list->NumChildren);
  }
  // A full list has 1,001 children, one more than the records. The check also shows that a rebuild
  // replaces the old list: appending would leave more after the second build.
  if (browser->thing_list->NumChildren != kPlanks + 1) st.SkipWithError("wrong plank count");
  if (slowest_build > 0.25) st.SkipWithError("BUILD_THING_LIST took over 0.25 s");
}

void BM_DrawTree(benchutil::State& st) {
  for (auto _ : st) DRAWSLICE(browser->root, vpage);
}

void BM_BrowserTick(benchutil::State& st) {
  PlankState ps;
  ps.m = browser->root;
  ps.cur = TOP_LEFT_PLANK(ps, browser->thing_list);
  std::vector<Slice*> planks;
  for (auto _ : st) {
    // Clearing keeps the vector's capacity, so later rounds need not grow it again for the same
    // planks.
    planks.clear();
    FIND_ALL_PLANKS(ps, browser->root, planks);
    for (Slice* plank : planks) browser->EACH_TICK_EACH_PLANK(plank);
    if (ps.cur) browser->EACH_TICK_SELECTED_PLANK(ps.cur);
    DRAWSLICE(browser->root, vpage);
  }
  // The search starts at the browser's root, not at the list, so more than 1,000 planks is
  // accepted.
  if (planks.size() < static_cast<size_t>(kPlanks)) st.SkipWithError("planks missing");
}

void BM_LoadCollection(benchutil::State& st) {
  for (auto _ : st) {
    Slice* sl = NEWSLICE(nullptr);
    SLICELOADFROMFILE(sl, collection_file);
    benchmark::DoNotOptimize(sl->NumChildren);
    DELETESLICE(sl);
  }
}

void BM_HasChanged(benchutil::State& st) {
  // Starts as true so that only a comparison that really ran and found no difference passes the
  // check below.
  bool changed = true;
  for (auto _ : st) {
    changed = SLICE_COLLECTION_HAS_CHANGED(collection, collection_file);
    benchmark::DoNotOptimize(changed);
  }
  if (changed) st.SkipWithError("the saved collection reads as changed");
}

void build_collection(const std::string& folder) {
  collection = NEWSLICEOFTYPE(slContainer, nullptr);
  Slice* group = collection;
  for (int32_t i = 1; i < kCollectionSlices; ++i) {
    // A new group starts at 1, 21, 41 and so on, so each takes up to 20 slices: 1 to 20 go into
    // the first, and the last gets 1981 to 1999.
    if (i % 20 == 1) group = NEWSLICEOFTYPE(slContainer, collection, i % 3);
    Slice* sl;
    if (i % 2) {
      sl = NEWRECTANGLESLICE(group);
    } else {
      TextSliceData td;
      td.s = "Slice " + std::to_string(i);
      sl = NEWTEXTSLICE(group, td);
    }
    // 97 and 89 share no factor, so an X and Y pair repeats only after 8,633 slices and no two
    // here have the same position. Slice 100, for example, gets X 3 and Y 11.
    sl->X = i % 97;
    sl->Y = i % 89;
  }
  collection_file = folder + "/collection.slice";
  SLICESAVETOFILE(collection, collection_file);
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  benchutil::TempFolder folder(benchutil::TempFolder::kInMemory);
  std::vector<int32_t> font_array;
  GETDEFAULTFONT(font_array);
  SETFONT(font_array);
  VPAGES_INIT();
  init_slices();
  SPRITE_CACHE_INIT();
  // Must come before the first list build, so that the planks find their sprites in the cache.
  fill_sprite_cache();
  browser = new BenchBrowser;
  // Built here once so that the draw and tick benchmarks have a full list without relying on
  // BM_BuildThingList having run.
  browser->BUILD_THING_LIST();
  build_collection(folder.path());
  bench.add("BM_ClonePlanks", BM_ClonePlanks);
  bench.add("BM_BuildThingList", BM_BuildThingList);
  bench.add("BM_DrawTree", BM_DrawTree);
  bench.add("BM_BrowserTick", BM_BrowserTick);
  bench.add("BM_LoadCollection", BM_LoadCollection);
  bench.add("BM_HasChanged", BM_HasChanged);
  bench.ratio("BUILD_THING_LIST of 1000 planks / 1000 CLONESLICETREEs", "BM_BuildThingList", "BM_ClonePlanks", 5.0);
  bench.ratio("browser tick / DRAWSLICE of its tree", "BM_BrowserTick", "BM_DrawTree", 3.0);
  bench.ratio("SLICE_COLLECTION_HAS_CHANGED of 2000 slices / SLICELOADFROMFILE", "BM_HasChanged",
              "BM_LoadCollection", 3.0);
  const bool ok = bench.run();
  delete browser;
  DELETESLICE(collection);
  SPRITE_CACHE_QUIT();
  VPAGES_QUIT();
  return ok ? 0 : 1;
}
