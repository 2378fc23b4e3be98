// UPGRADE of a large game written at the old record sizes (every binsize.bin
// entry at DEFBINSIZE, so seven kinds of record lumps are lengthened: ".stf",
// ".map", ".say", the NPC definitions of 100 maps, ".dt0", ".dt1", ".itm"),
// against std::filesystem::copy_file of all its lumps into a fresh folder,
// run in turns in a memory file system (/dev/shm when there is one); exits
// with status 1 above 2.0. Each run upgrades a fresh copy of the game; making
// the copy is not timed. The game: 100 maps, 1000 items, 500 enemies, 5000
// text boxes, 9 sprite types of 200 sets and a 3 MB ".mxs".
#include "benchutil.h"

#include "gamedata/binsize.h"
#include "gamedata/fixbits.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/upgrade.h"
#include "os/debug.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "os/workingdir.h"
#include "support/olddata.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string root;  // the run's folder: "pristine" (the old game), "game" (upgraded), "copy"

OldGameShape large_game() {
  OldGameShape shape;
  shape.maps = 100;
  shape.items = 1000;
  shape.enemies = 500;
  shape.textboxes = 5000;
  shape.heroes = 60;
  shape.attacks = 400;
  shape.formations = 200;
  shape.vehicles = 4;
  shape.shops_stuff = 500;
  shape.npcs_per_map = 30;
  shape.map_wide = 64;
  shape.map_high = 64;
  shape.sprite_sets = 200;
  shape.backdrops = 3'000'000 / kPageBytes + 1;
  shape.tilesets = 8;
  shape.fix_bits = {};
  return shape;
}

// Every file of from copied into a fresh folder to.
bool copy_folder(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::remove_all(to, ec);
  fs::create_directory(to, ec);
  for (const auto& entry : fs::directory_iterator(from, ec)) {
    fs::copy_file(entry.path(), to + "/" + entry.path().filename().string(), ec);
    if (ec) return false;
  }
  return !ec;
}

// The game shell's part before UPGRADE: the working folder, gen, fresh caches.
void start_game(const std::string& folder) {
  close_lazily_closed_files();
  workingdir = folder;
  archinym = "quest";
  lumpprefix = folder + "/quest";
  CLOSE_GENERAL_RELD();
  CLEAR_BINSIZE_CACHE();
  CLEAR_FIXBITS_CACHE();
  LOADGEN(lumpprefix + ".gen");
}

bool make_fixture() {
  if (root.empty()) return false;
  tmpdir = root + "/tmp/";
  std::error_code ec;
  fs::create_directory(tmpdir, ec);
  if (!old_game(large_game()).write_rpgdir(root + "/pristine").empty()) return false;
  // One upgrade checked before timing anything: every kind at this engine's size.
  if (!copy_folder(root + "/pristine", root + "/game")) return false;
  start_game(root + "/game");
  UPGRADE(false);
  close_lazily_closed_files();
  CLEAR_BINSIZE_CACHE();
  for (int32_t kind = 0; kind < kBinsizeEntries; ++kind)
    if (GETBINSIZE(kind) != CURBINSIZE(kind)) return false;
  const int64_t say = static_cast<int64_t>(fs::file_size(root + "/game/quest.say", ec));
  return !ec && say == int64_t{5000} * CURBINSIZE(binSAY);
}

void BM_CopyFile(benchutil::State& state) {
  for (auto _ : state) {
    std::error_code ec;
    fs::remove_all(root + "/copy", ec);
    fs::create_directory(root + "/copy", ec);
    const auto t0 = Clock::now();
    for (const auto& entry : fs::directory_iterator(root + "/pristine", ec))
      fs::copy_file(entry.path(), root + "/copy/" + entry.path().filename().string(), ec);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    if (ec) state.SkipWithError("copy_file failed");
  }
}

void BM_UpgradeOldSizes(benchutil::State& state) {
  for (auto _ : state) {
    if (!copy_folder(root + "/pristine", root + "/game")) state.SkipWithError("copy failed");
    start_game(root + "/game");
    const auto t0 = Clock::now();
    UPGRADE(false);
    close_lazily_closed_files();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  benchutil::TempFolder folder(benchutil::TempFolder::kInMemory);
  root = folder.path();
  log_dir = root + "/";
  if (!make_fixture()) {
    std::fprintf(stderr, "bench_oldsizes: could not build or upgrade the old game\n");
    return 2;
  }
  bench.add("BM_CopyFile", BM_CopyFile);
  bench.add("BM_UpgradeOldSizes", BM_UpgradeOldSizes);
  bench.ratio("UPGRADE at the old sizes / copy_file", "BM_UpgradeOldSizes", "BM_CopyFile", 2.0);
  return bench.run() ? 0 : 1;
}
