// BUILD_LISTING of a music folder of 3000 entries (100 subfolders, 2900 files
// of MIDI, OGG and WAV with numbered names, each checked), limit 250 ms; shown
// against std::stable_sort of the same captions with the listing's numeric
// comparison, for information.
#include "ui/browselist.h"

#include "util/strings.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string folder;
// Filled once by main from a real listing, without the drives, so the sort works on the captions
// as BUILD_LISTING left them.
std::vector<std::string> captions;

void build_folder() {
  namespace fs = std::filesystem;
  // 37 and 100 share no factor, so each number from 0 to 99 comes up once, out of order: 0, 37,
  // 74, 11.
  for (int i = 0; i < 100; i++) fs::create_directory(folder + "/Album " + std::to_string(i * 37 % 100));
  const char* exts[] = {".mid", ".ogg", ".wav"};
  for (int i = 0; i < 2900; i++) {
    const char* ext = exts[i % 3];
    // 7919 and 2900 share no factor either, so no number repeats: i = 1 gives "Track 2119.ogg" and
    // i = 2 "track 1338.wav".
    const std::string name = (i % 2 ? "Track " : "track ") + std::to_string((i * 7919) % 2900) + ext;
    std::ofstream out(folder + "/" + name, std::ios::binary);
    // The length 8 is needed because the header contains zero bytes; without it the string would
    // end after "MThd".
    out << (i % 3 == 0 ? std::string("MThd\0\0\0\6", 8) : std::string("RIFF....WAVE"));
  }
}

void BM_StableSortOfCaptions(benchutil::State& st) {
  for (auto _ : st) {
    // A fresh copy for each pass, since sorting captions itself would change the input of the next
    // one. The copy is part of the measured time.
    std::vector<std::string> v = captions;
    std::stable_sort(v.begin(), v.end(), [](const std::string& a, const std::string& b) {
      const char* pa = a.c_str();
      const char* pb = b.c_str();
      return NUMERIC_STRING_COMPARE(&pa, &pb, true) < 0;
    });
    benchmark::DoNotOptimize(v.data());
  }
}

void BM_BuildListing(benchutil::State& st) {
  std::vector<BrowseMenuEntry> tree;
  for (auto _ : st) {
    BrowseMenuState br;
    br.kind = browseMusic;
    br.nowdir = folder + "/";
    br.mstate.size = 17;
    // Resets the entries but keeps the vector's storage from the pass before.
    tree.assign(kBrowseListChunk, BrowseMenuEntry{});
    BUILD_LISTING(tree, br);
    benchmark::DoNotOptimize(tree.data());
    // last is an index, so 3000 means at least 3001 rows: the folder's 3000 entries and one or
    // more ahead of them, such as a drive.
    if (st.iterations() == 0 && br.mstate.last < 3000) st.SkipWithError("listing is short");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  folder = (std::filesystem::temp_directory_path() / "twbench_browse.XXXXXX").string();
  // mkdtemp replaces the six X in place, so folder then holds the real path.
  if (!mkdtemp(folder.data())) return 2;
  build_folder();
  {
    BrowseMenuState br;
    br.kind = browseMusic;
    br.nowdir = folder + "/";
    std::vector<BrowseMenuEntry> tree(kBrowseListChunk);
    BUILD_LISTING(tree, br);
    for (int32_t i = br.drives_shown; i <= br.mstate.last; i++) captions.push_back(tree[i].caption);
    std::printf("entries listed after the drives: %zu\n", captions.size());
  }
  bench.add("BM_StableSortOfCaptions", BM_StableSortOfCaptions);
  bench.add("BM_BuildListing", BM_BuildListing);
  bench.ratio("BUILD_LISTING / stable_sort of the captions", "BM_BuildListing",
              "BM_StableSortOfCaptions");
  bench.below("BUILD_LISTING of 3000 entries", "BM_BuildListing", 0.250);
  bool ok = bench.run();
  // With an error code remove_all reports failure without throwing, so a failed cleanup doesn't
  // change the exit status.
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return ok ? 0 : 1;
}
