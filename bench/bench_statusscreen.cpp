// The status screen's refresh (the default tree, ten stat planks, every text
// expanded) for one hero of a game of 300 heroes kept in heroes.reld, against
// one LOADHERODATA of that hero (limit 3x). The game is written by the tests'
// fixture builder into a temporary folder.
#include "benchutil.h"
#include "screenbench.h"
#include "formats/reload.h"
#include "formats/reloadext.h"
#include "gamedata/gen.h"
#include "gamedata/heroes.h"
#include "gfx/allmodex.h"
#include "menus/statusscreen.h"
#include "os/workingdir.h"
#include "slices/slicelookup.h"
#include "slices/slices.h"
#include "state/gamestate.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int32_t kHeroes = 300;
constexpr int32_t kShownHero = 150;
constexpr double kRefreshLimit = 3.0;

StatusScreenState st;

// A hero as the editor fills one: names, stats, spell lists and elements.
HeroDefinition sample_hero(int32_t id) {
  HeroDefinition h(id);
  h.name = "Hero number " + std::to_string(id);
  for (int32_t i = 0; i < kHeroStats; ++i) {
    h.stats_at_zero[i] = 10 + i + id;
    h.stats_at_max[i] = 500 + i;
  }
  for (int32_t l = 0; l < kSpellLists; ++l) {
    h.list_names[l] = "List " + std::to_string(l);
    for (int32_t s = 0; s < 12; ++s) h.spells[l][s] = {1 + s + l, s % 3};
  }
  h.list_types[1] = 1;
  for (int32_t e = 0; e < 8; ++e) h.elementals[e] = 0.5f + 0.25f * e;
  return h;
}

void BM_LoadHeroData(benchutil::State& state) {
  for (auto _ : state) {
    HeroDefinition h;
    LOADHERODATA(h, kShownHero);
    benchmark::DoNotOptimize(h.reld);
  }
}

void BM_StatusScreenRefresh(benchutil::State& state) {
  for (auto _ : state) {
    STATUS_SCREEN_REFRESH(st);
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  screenbench::GameFolder folder;
  if (folder.path().empty()) return 2;
  gamedata_game.gen[genHighestHero] = kHeroes - 1;
  gamedata_game.gen[genNumElements] = 8;
  gamedata_game.gen[genMaxLevel] = 99;
  gamedata_game.gen[genLevelCap] = 99;

  RELOAD::Doc* doc = RELOAD::CREATEDOCUMENT();
  RELOAD::SETROOTNODE(doc, RELOAD::CREATENODE(doc, "heroes"));
  for (int32_t id = 0; id < kHeroes; ++id)
    SAVE_HERO_AS_RELOAD(sample_hero(id), RELOAD::EXT::NODEBYPATH(doc, "/hero[" + std::to_string(id) + "]", true));
  const bool written = RELOAD::SERIALIZEBIN(workingdir + "/heroes.reld", doc);
  RELOAD::FREEDOCUMENT(doc);
  if (!written) return 2;
  // Dated an hour back, as a game's files are: a heroes.reld changed within
  // the last few seconds is parsed again at each look-up.
  std::error_code ec;
  std::filesystem::last_write_time(workingdir + "/heroes.reld",
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(1), ec);

  HeroState& h = GAMESTATE.party[0];
  h.id = kShownHero;
  h.name = "Hero number 150";
  for (int32_t i = 0; i < kHeroStats; ++i) h.base[i] = h.cur[i] = h.max[i] = 100 + i;
  h.lev = 12;
  h.exp = 120;
  h.exp_next = 400;
  h.elementals.fill(1.0f);
  h.elementals[2] = 0.5f;
  h.portrait_pic = -1;  // no picture files in the folder

  screenbench::start_graphics();
  STATUS_SCREEN_OPEN(st, 0);
  Slice* list = LOOKUPSLICE(SL_STATUS_STATLIST, st.root);
  if (!list || list->NumChildren != 10) {
    std::fprintf(stderr, "the status screen has no ten stat planks\n");
    return 2;
  }

  bench.add("BM_LoadHeroData", BM_LoadHeroData);
  bench.add("BM_StatusScreenRefresh", BM_StatusScreenRefresh);
  bench.ratio("status screen refresh, ten stat planks / LOADHERODATA (300 heroes)", "BM_StatusScreenRefresh",
              "BM_LoadHeroData", kRefreshLimit);
  const bool ok = bench.run();
  STATUS_SCREEN_CLOSE(st);
  VPAGES_QUIT();
  CLOSE_HEROES_RELD();
  workingdir.clear();
  lumpprefix.clear();
  archinym.clear();
  return ok ? 0 : 1;
}
