// UPGRADE of a large game (100 maps, 1000 items, 500 enemies, 5000 text
// boxes, 9 sprite types of 200 sets, a 3 MB ".mxs"), against
// std::filesystem::copy_file of all its lumps into a fresh folder, run in
// turns in a memory file system (/dev/shm when there is one):
// - written at the old record sizes (every binsize.bin entry at DEFBINSIZE,
//   so seven kinds of record lumps are lengthened: ".stf", ".map", ".say",
//   the NPC definitions of 100 maps, ".dt0", ".dt1", ".itm"; every one-time
//   fix bit already set), limit 2.0;
//   each run upgrades a fresh copy, and making the copy is not timed;
// - once it is up to date, limit 0.25: only its lumps are measured and its
//   versioning files and gen rewritten, so each run upgrades the same folder.
// And the large version-0 game of 1997 (the same game as the first formats
// held it: 100 maps with old NPC and tile lumps, 1000 attacks in ".dt6", 500
// heroes in ".dt0", the old ".pal" and ".dor", every fix bit clear), each
// run on a fresh copy, against copy_file of its lumps:
// - its partial upgrade (every historic step and one-time fix), limit 3.0;
// - its full upgrade, with the sprite and backdrop conversions, limit 6.0.
// Exits with status 1 above any limit.
#include "benchutil.h"

#include "gamedata/binsize.h"
#include "gamedata/defpal.h"
#include "gamedata/fixbits.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/sanity.h"
#include "gamedata/upgrade.h"
#include "os/debug.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "os/workingdir.h"
#include "gfx/palette16.h"
#include "sprites/spritetypes.h"
#include "support/olddata.h"
#include "support/oldformats.h"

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

// The run's folder: "old" (the game at the old sizes), "current" (the same
// game once upgraded), "work" (a copy of "old" being upgraded), "copy".
std::string root;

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
  // Every one-time fix done already: what is measured is the record-size
  // repair (the 1997 game below clears them all).
  for (int32_t bit = 0; bit < sizefixbits; ++bit) shape.fix_bits.push_back(bit);
  return shape;
}

// The large game as version-0 data of 1997 (no ".map").
OldGameShape large_1997_game() {
  OldGameShape shape = large_game();
  shape.version = 0;
  shape.attacks = 1000;
  shape.heroes = 500;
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

void upgrade(const std::string& folder) {
  start_game(folder);
  UPGRADE(false);
  close_lazily_closed_files();
}

std::map<std::string, std::string> folder_contents(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

bool every_kind_at_this_engines_size() {
  CLEAR_BINSIZE_CACHE();
  for (int32_t kind = 0; kind < kBinsizeEntries; ++kind)
    if (GETBINSIZE(kind) != CURBINSIZE(kind)) return false;
  return true;
}

// The old game, and its upgraded twin, checked before timing anything: every
// kind at this engine's size, and a second upgrade changes no lump.
bool make_fixtures() {
  if (root.empty()) return false;
  tmpdir = root + "/tmp/";
  std::error_code ec;
  fs::create_directory(tmpdir, ec);
  if (!old_game(large_game()).write_rpgdir(root + "/old").empty()) return false;
  if (!copy_folder(root + "/old", root + "/current")) return false;
  upgrade(root + "/current");
  if (!every_kind_at_this_engines_size()) return false;
  const int64_t say = static_cast<int64_t>(fs::file_size(root + "/current/quest.say", ec));
  if (ec || say != int64_t{5000} * CURBINSIZE(binSAY)) return false;
  const auto upgraded = folder_contents(root + "/current");
  upgrade(root + "/current");
  if (!every_kind_at_this_engines_size() || folder_contents(root + "/current") != upgraded) return false;
  // The 1997 game: a full upgrade must reach this engine's version and leave
  // no old sprite lump.
  GameBuilder game_1997 = old_format_game(large_1997_game(), false);
  // Map 94's word of 1997 is gen(95), the version: 0 in data of 1997.
  std::string gen_1997 = game_1997.lump_bytes("quest.gen");
  if (gen_1997.size() < 7 + 2 * (genVersion + 1)) return false;
  gen_1997[7 + 2 * genVersion] = gen_1997[8 + 2 * genVersion] = '\0';
  game_1997.add_lump("quest.gen", gen_1997);
  if (!game_1997.write_rpgdir(root + "/old1997").empty()) return false;
  if (!copy_folder(root + "/old1997", root + "/work")) return false;
  start_game(root + "/work");
  gamedata_run.full_upgrade = true;
  UPGRADE(false);
  gamedata_run.full_upgrade = false;
  close_lazily_closed_files();
  if (gamedata_game.gen[genVersion] != kCurrentGenVersion || !fs::exists(root + "/work/heroes.rgfx")) return false;
  for (const auto& entry : fs::directory_iterator(root + "/work", ec)) {
    const std::string ext = entry.path().extension().string();
    if (ext.rfind(".pt", 0) == 0 || ext == ".mxs") return false;
  }
  return true;
}

void copy_all_lumps(benchutil::State& state, const std::string& game) {
  for (auto _ : state) {
    std::error_code ec;
    fs::remove_all(root + "/copy", ec);
    fs::create_directory(root + "/copy", ec);
    const auto t0 = Clock::now();
    for (const auto& entry : fs::directory_iterator(game, ec))
      fs::copy_file(entry.path(), root + "/copy/" + entry.path().filename().string(), ec);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    if (ec) state.SkipWithError("copy_file failed");
  }
}

void BM_CopyOld(benchutil::State& state) { copy_all_lumps(state, root + "/old"); }
void BM_CopyCurrent(benchutil::State& state) { copy_all_lumps(state, root + "/current"); }

void BM_UpgradeOldSizes(benchutil::State& state) {
  for (auto _ : state) {
    if (!copy_folder(root + "/old", root + "/work")) state.SkipWithError("copy failed");
    start_game(root + "/work");
    const auto t0 = Clock::now();
    UPGRADE(false);
    close_lazily_closed_files();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
}

// UPGRADE of a fresh copy of the 1997 game, full or partial.
void upgrade_1997(benchutil::State& state, bool full) {
  for (auto _ : state) {
    if (!copy_folder(root + "/old1997", root + "/work")) state.SkipWithError("copy failed");
    start_game(root + "/work");
    gamedata_run.full_upgrade = full;
    const auto t0 = Clock::now();
    UPGRADE(false);
    close_lazily_closed_files();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    gamedata_run.full_upgrade = false;
  }
}

void BM_Copy1997(benchutil::State& state) { copy_all_lumps(state, root + "/old1997"); }
void BM_Upgrade1997Partial(benchutil::State& state) { upgrade_1997(state, false); }
void BM_Upgrade1997Full(benchutil::State& state) { upgrade_1997(state, true); }

void BM_UpgradeUpToDate(benchutil::State& state) {
  for (auto _ : state) {
    start_game(root + "/current");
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
  // The sprite converters' links to the game data, as the game shell installs them.
  sprite_hooks.gen_word = [](int32_t index) -> int32_t& { return gamedata_game.gen[index]; };
  palette16_hooks.GETDEFAULTPAL = GETDEFAULTPAL;
  if (!make_fixtures()) {
    std::fprintf(stderr,
                 "bench_upgrade: could not build or upgrade the large games, a second upgrade changed one, or the 1997 "
                 "game kept an old sprite lump\n");
    return 2;
  }
  bench.add("BM_CopyOld", BM_CopyOld);
  bench.add("BM_UpgradeOldSizes", BM_UpgradeOldSizes);
  bench.add("BM_CopyCurrent", BM_CopyCurrent);
  bench.add("BM_UpgradeUpToDate", BM_UpgradeUpToDate);
  bench.add("BM_Copy1997", BM_Copy1997);
  bench.add("BM_Upgrade1997Partial", BM_Upgrade1997Partial);
  bench.add("BM_Upgrade1997Full", BM_Upgrade1997Full);
  bench.ratio("UPGRADE at the old sizes / copy_file", "BM_UpgradeOldSizes", "BM_CopyOld", 2.0);
  bench.ratio("UPGRADE of an up-to-date game / copy_file", "BM_UpgradeUpToDate", "BM_CopyCurrent", 0.25);
  bench.ratio("Partial UPGRADE of the 1997 game / copy_file", "BM_Upgrade1997Partial", "BM_Copy1997", 3.0);
  bench.ratio("Full UPGRADE of the 1997 game / copy_file", "BM_Upgrade1997Full", "BM_Copy1997", 6.0);
  return bench.run() ? 0 : 1;
}
