// Save slots with a full game state (5000 non-zero globals, 41 heroes, 600
// used inventory slots, 16000 one-time bits), against baselines of the same
// work in the same run:
//   SAVEGAME                   <= 1.3x  GAMESTATE_TO_RELOAD (the tree built and freed) plus
//                                       SERIALIZEBIN of a prebuilt tree of the same nodes, synced as
//                                       a save is: what the save does besides its two steps
//                                       (its log lines, the folder check)
//                              goal 1.5x that SERIALIZEBIN alone (not a limit: the build is
//                                       0.5 of it)
//   GAMESTATE_TO_RELOAD        <= 0.7x  that SERIALIZEBIN
//   LOADGAME                   <= 1.5x  a whole load of the slot's file plus a walk of every node
//                                       (each node's value and name read in place)
//                              <= 3x    LOADDOCUMENT of the slot's file alone
//   COUNT_USED_SAVE_SLOTS, no slots   <= 2x    1001 stat() calls
//   the load picker, 50 of 1000 slots used, cancelled at once
//                              <= 1.3x  50 whole loads of a slot's file (the same loads are 97%
//                                       of its profile, yet the figure read 1.15-1.22 on a busy
//                                       machine)
// The game (heroes.reld, items, map 0's record, the hero battle sprites) is written by the
// tests' fixture builder; the save folder and the debug log the saves write
// their lines to are in a memory file system (/dev/shm when there is one), so
// writes and syncs don't wait on the disk.
#include "benchutil.h"

#include "formats/reload.h"
#include "formats/reloadsync.h"
#include "game/savepicker.h"
#include "gamedata/binsize.h"
#include "gamedata/binstring.h"
#include "gamedata/gen.h"
#include "gamedata/heroes.h"
#include "gamedata/masterpal.h"
#include "gamedata/uicolors.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "input/replay.h"
#include "os/debug.h"
#include "os/workingdir.h"
#include "save/savegame.h"
#include "script/scriptstate.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/inventory.h"
#include "state/roster.h"
#include "state/tags.h"
#include "support/gamebuilder.h"
#include "support/gamedatalumps.h"
#include "support/herolumps.h"
#include "support/recordlumps.h"
#include "support/spritefiles.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace RELOAD;

namespace {

constexpr int32_t kHeroes = 41;
constexpr int32_t kItems = 100;
constexpr int32_t kPickerSlots = 1000;
constexpr int32_t kUsedSlots = 50;

std::string slots_with_one;   // a save folder holding slot 0 of the full state
std::string slots_empty;      // an empty one
std::string slots_picker;     // 50 of 1000 slots used
std::string prebuilt_path;    // where the prebuilt tree is written
std::string keys_path;        // the picker's recording: the cancel key at once
Doc* prebuilt = nullptr;      // the tree SAVEGAME builds, built once

// ---- The game and its state

bool write_game(const std::string& folder) {
  std::vector<std::pair<int32_t, HeroDefinition>> heroes;
  for (int32_t id = 0; id < kHeroes; ++id) {
    HeroDefinition h(id);
    h.name = "Hero" + std::to_string(id);
    h.battle_sprite = id % 2;
    h.default_level = 1;
    for (int32_t k = 0; k < kHeroStats; ++k) {
      h.stats_at_zero[k] = 10 + k + id;
      h.stats_at_max[k] = 500 + k * 7 + id;
    }
    for (int32_t s = 0; s < 6; ++s) h.spells[0][s] = {s + 1, 1};
    heroes.emplace_back(id, h);
  }
  std::vector<std::vector<int32_t>> items;
  for (int32_t i = 0; i < kItems; ++i) {
    std::vector<int32_t> buf(240, 0);
    WRITEBADBINSTRING("Item" + std::to_string(i), buf, 0, 8, 0);
    buf[210] = 99;
    items.push_back(buf);
  }
  const std::string built = GameBuilder()
                                .add_lump("binsize.bin", binsize_lump({0, 64, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 480}))
                                .add_lump("heroes.reld", heroes_reld_lump(heroes))
                                .add_lump("quest.gen", gen_lump({{genMaxLevel, 99}, {genLevelCap, 99}}))
                                .add_lump("quest.itm", item_lump(items, 480))
                                .add_lump("quest.map", record_lump(50, {std::vector<int16_t>(50, 0)}))
                                .write_rpgdir(folder);
  if (!built.empty()) return false;
  std::vector<std::pair<int32_t, Frame*>> sprites;
  for (int32_t r = 0; r < 2; ++r)
    sprites.emplace_back(r, frames_from_pixels(32, 40, std::vector<FramePixels>(8, pattern_pixels(32, 40, r))));
  write_rgfx_file(folder + "/heroes.rgfx", 0, sprites);
  for (auto& s : sprites) FRAME_UNLOAD(&s.second);
  return true;
}

void fill_state() {
  gamedata_game.gen[genMaxLevel] = 99;
  gamedata_game.gen[genLevelCap] = 99;
  gamedata_game.gen[genDamageCap] = 9999;
  gamedata_game.gen[genHighestHero] = kHeroes - 1;
  gamedata_game.gen[genHighestItem] = kItems - 1;
  gamedata_game.gen[genLastInventorySlot] = inventoryMax;
  for (int32_t i = 0; i < 5000; ++i) script_play.script_globals[1 + 10 * i] = 1000 + i;
  for (int32_t slot = 0; slot < kPartySlots; ++slot) ADDHERO(slot, slot, 5 + slot % 30, false, false);
  for (int32_t s = 0; s <= inventoryMax; ++s) {
    state_play.inventory[s] = InventorySlot{true, s % kItems, 1 + s % 9, "", 0};
    UPDATE_INVENTORY_CAPTION(s);
  }
  for (int32_t n = 0; n < 16000; n += 3) SETTAG(state_play.onetime, n, 1);
  for (int32_t n = 2; n < 16000; n += 7) SETTAG(state_play.tags, n, 1);
}

// ---- Baselines

void BM_SerializePrebuilt(benchutil::State& state) {
  for (auto _ : state) {
    if (!SERIALIZEBIN(prebuilt_path, prebuilt, true)) state.SkipWithError("write failed");
  }
}

// Every node's name and value read, as a reader that keeps nothing would.
int64_t walk(Node* node) {
  int64_t sum = 0;
  for (Node* ch = FIRSTCHILD(node); ch; ch = NEXTSIBLING(ch)) {
    sum += static_cast<int64_t>(std::strlen(node_name(ch)));  // read in place, as a reader's switch on it
    switch (ch->type) {
      case ntInteger: sum += ch->ival; break;
      case ntFloat: sum += static_cast<int64_t>(ch->fval); break;
      case ntString: sum += ch->strLength; break;
      default: break;
    }
    sum += walk(ch);
  }
  return sum;
}

void BM_LoadAndWalk(benchutil::State& state) {
  const std::string path = slots_with_one + "/0.rsav";
  for (auto _ : state) {
    Doc* d = LOADDOCUMENT(path, kLoadAll);
    if (!d) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(walk(DOCUMENTROOT(d)));
    FREEDOCUMENT(d);
  }
}

void BM_LoadOnly(benchutil::State& state) {
  const std::string path = slots_with_one + "/0.rsav";
  for (auto _ : state) {
    Doc* d = LOADDOCUMENT(path, kLoadAll);
    if (!d) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(d);
    FREEDOCUMENT(d);
  }
}

void BM_Stat1001(benchutil::State& state) {
  std::vector<std::string> paths;
  for (int32_t slot = 0; slot <= 1000; ++slot) paths.push_back(slots_empty + "/" + std::to_string(slot) + ".rsav");
  for (auto _ : state) {
    int32_t found = 0;
    struct stat st;
    for (const std::string& p : paths) found += ::stat(p.c_str(), &st) == 0;
    benchmark::DoNotOptimize(found);
  }
}

void BM_Load50(benchutil::State& state) {
  std::vector<std::string> paths;
  for (int32_t i = 0; i < kUsedSlots; ++i) paths.push_back(slots_picker + "/" + std::to_string(i * 20 + 3) + ".rsav");
  for (auto _ : state) {
    for (const std::string& p : paths) {
      Doc* d = LOADDOCUMENT(p, kLoadAll);
      if (!d) state.SkipWithError("load failed");
      benchmark::DoNotOptimize(d);
      FREEDOCUMENT(d);
    }
  }
}

// ---- The save system

void BM_SaveGame(benchutil::State& state) {
  save_run.savedir = slots_with_one;
  for (auto _ : state) {
    if (!SAVEGAME(1, "")) state.SkipWithError("save failed");
  }
}

// The tree SAVEGAME writes, built and freed.
void BM_BuildOnly(benchutil::State& state) {
  for (auto _ : state) {
    Doc* d = CREATEDOCUMENT();
    SETROOTNODE(d, CREATENODE(d, "rsav"));
    GAMESTATE_TO_RELOAD(DOCUMENTROOT(d));
    FREEDOCUMENT(d);
  }
}

void BM_LoadGame(benchutil::State& state) {
  save_run.savedir = slots_with_one;
  for (auto _ : state) {
    LOADGAME(0, "");
    benchmark::ClobberMemory();
  }
}

void BM_CountUsedNone(benchutil::State& state) {
  save_run.savedir = slots_empty;
  for (auto _ : state) {
    if (COUNT_USED_SAVE_SLOTS() != 0) state.SkipWithError("a slot was found");
  }
}

void BM_PickerOpen(benchutil::State& state) {
  save_run.savedir = slots_picker;
  gamedata_game.gen[genSaveSlots] = kPickerSlots;
  for (auto _ : state) {
    START_REPLAYING_INPUT(keys_path, 1);
    if (PICKLOAD(true, false) != -2) state.SkipWithError("the picker did not cancel");
    if (input_replay_active) STOP_REPLAYING_INPUT("", 0);
  }
  gamedata_game.gen[genSaveSlots] = 0;
}

double fake_now = 100.0;
double fake_clock() { return fake_now; }
void fake_sleep(int32_t ms) { fake_now += ms / 1000.0; }

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  benchutil::TempFolder folder(benchutil::TempFolder::kInMemory);
  if (folder.path().empty()) {
    std::fprintf(stderr, "bench_savegame: no temporary folder\n");
    return 2;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  log_dir = folder.path() + "/";
  workingdir = folder.path() + "/game";
  archinym = "quest";
  lumpprefix = workingdir + "/quest";
  fs::create_directories(workingdir);
  slots_with_one = folder.path() + "/full.saves";
  slots_empty = folder.path() + "/empty.saves";
  slots_picker = folder.path() + "/picker.saves";
  prebuilt_path = folder.path() + "/prebuilt.rsav";
  keys_path = folder.path() + "/cancel.twkkeys";
  for (const std::string& f : {slots_with_one, slots_empty, slots_picker}) fs::create_directories(f);

  SET_DEFAULT_GFX_FUNCTION_PTRS();
  VPAGES_INIT();
  LOAD_DEFAULT_MASTER_PALETTE(gamedata_run.gamemasterpal);
  DEFAULTUICOLORS(gamedata_run.gamemasterpal, gamedata_run.uilook, gamedata_run.boxlook);
  clock_source.monotonic = &fake_clock;
  pacing_hooks.sleep_ms = &fake_sleep;
  INSTALL_REPLAY_HOOKS();
  if (!write_game(workingdir)) {
    std::fprintf(stderr, "bench_savegame: could not write the game\n");
    return 2;
  }
  // Dated an hour back, as a game's files are by the time it is saved: a save
  // reads again any lump changed within the last few seconds.
  for (const auto& entry : fs::directory_iterator(workingdir, ec))
    fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::hours(1), ec);
  fill_state();

  // The slot, the prebuilt tree of the same nodes, and the picker's 50 slots.
  save_run.savedir = slots_with_one;
  if (!SAVEGAME(0, "")) return 2;
  prebuilt = CREATEDOCUMENT();
  SETROOTNODE(prebuilt, CREATENODE(prebuilt, "rsav"));
  GAMESTATE_TO_RELOAD(DOCUMENTROOT(prebuilt));
  for (int32_t i = 0; i < kUsedSlots; ++i)
    fs::copy_file(slots_with_one + "/0.rsav", slots_picker + "/" + std::to_string(i * 20 + 3) + ".rsav", ec);
  const auto size = fs::file_size(slots_with_one + "/0.rsav", ec);
  std::printf("a full slot: %llu bytes\n", static_cast<unsigned long long>(size));
  // Ticks of 55 ms: the picker reads the keys once before its loop and
  // leaves at the first tick's cancel key.
  std::vector<TwkkeysTick> ticks = {{0, 55}, {1, 55}, {2, 55}};
  ticks[1].keys = {{SC_ESC, 7}};
  ticks[2].keys = {{SC_ESC, 0}};
  {
    FILE* f = std::fopen(keys_path.c_str(), "wb");
    const std::string bytes = twkkeys_lump(ticks);
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) return 2;
  }

  bench.add("BM_SerializePrebuilt", BM_SerializePrebuilt);
  bench.add("BM_SaveGame", BM_SaveGame);
  bench.add("BM_BuildOnly", BM_BuildOnly);
  bench.add("BM_LoadAndWalk", BM_LoadAndWalk);
  bench.add("BM_LoadOnly", BM_LoadOnly);
  bench.add("BM_LoadGame", BM_LoadGame);
  bench.add("BM_Stat1001", BM_Stat1001);
  bench.add("BM_CountUsedNone", BM_CountUsedNone);
  bench.add("BM_Load50", BM_Load50);
  bench.add("BM_PickerOpen", BM_PickerOpen);
  bench.ratio_to_sum("SAVEGAME, full state / GAMESTATE_TO_RELOAD + SERIALIZEBIN", "BM_SaveGame",
                     {"BM_BuildOnly", "BM_SerializePrebuilt"}, 1.3);
  bench.goal("SAVEGAME, full state / SERIALIZEBIN of the same tree", "BM_SaveGame", "BM_SerializePrebuilt", 1.5);
  bench.ratio("GAMESTATE_TO_RELOAD, full state / SERIALIZEBIN of the same tree", "BM_BuildOnly",
              "BM_SerializePrebuilt", 0.7);
  bench.ratio("LOADGAME, full state / whole load and walk of its file", "BM_LoadGame", "BM_LoadAndWalk", 1.5);
  bench.ratio("LOADGAME, full state / LOADDOCUMENT of its file alone", "BM_LoadGame", "BM_LoadOnly", 3.0);
  bench.ratio("COUNT_USED_SAVE_SLOTS, no slots / 1001 stat()", "BM_CountUsedNone", "BM_Stat1001", 2.0);
  bench.ratio("load picker, 50 of 1000 slots / 50 whole loads", "BM_PickerOpen", "BM_Load50", 1.3);
  const bool ok = bench.run();
  FREEDOCUMENT(prebuilt);
  VPAGES_QUIT();
  return ok ? 0 : 1;
}
