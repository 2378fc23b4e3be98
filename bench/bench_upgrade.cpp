// UPGRADE of a large game that is already up to date (the game of
// bench_oldsizes after one upgrade: 100 maps, 1000 items, 500 enemies, 5000
// text boxes, 9 sprite types of 200 sets, a 3 MB ".mxs"), against
// std::filesystem::copy_file of all its lumps into a fresh folder, run in
// turns in a memory file system (/dev/shm when there is one); exits with
// status 1 above 0.25. An up-to-date game only has its lumps measured, its
// versioning files and gen rewritten: each run upgrades the same folder.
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
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string root;  // the run's folder: "game" (up to date), "copy"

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
  return shape;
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

std::map<std::string, std::string> folder_contents(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// The game, brought up to date by one upgrade; a second one must change no lump.
bool make_fixture() {
  if (root.empty()) return false;
  tmpdir = root + "/tmp/";
  std::error_code ec;
  fs::create_directory(tmpdir, ec);
  if (!old_game(large_game()).write_rpgdir(root + "/game").empty()) return false;
  start_game(root + "/game");
  UPGRADE(false);
  close_lazily_closed_files();
  const auto upgraded = folder_contents(root + "/game");
  start_game(root + "/game");
  UPGRADE(false);
  close_lazily_closed_files();
  CLEAR_BINSIZE_CACHE();
  for (int32_t kind = 0; kind < kBinsizeEntries; ++kind)
    if (GETBINSIZE(kind) != CURBINSIZE(kind)) return false;
  return folder_contents(root + "/game") == upgraded;
}

void BM_CopyFile(benchutil::State& state) {
  for (auto _ : state) {
    std::error_code ec;
    fs::remove_all(root + "/copy", ec);
    fs::create_directory(root + "/copy", ec);
    const auto t0 = Clock::now();
    for (const auto& entry : fs::directory_iterator(root + "/game", ec))
      fs::copy_file(entry.path(), root + "/copy/" + entry.path().filename().string(), ec);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    if (ec) state.SkipWithError("copy_file failed");
  }
}

void BM_UpgradeUpToDate(benchutil::State& state) {
  for (auto _ : state) {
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
    std::fprintf(stderr, "bench_upgrade: could not build the up-to-date game, or a second upgrade changed it\n");
    return 2;
  }
  bench.add("BM_CopyFile", BM_CopyFile);
  bench.add("BM_UpgradeUpToDate", BM_UpgradeUpToDate);
  bench.ratio("UPGRADE of an up-to-date game / copy_file", "BM_UpgradeUpToDate", "BM_CopyFile", 0.25);
  return bench.run() ? 0 : 1;
}
