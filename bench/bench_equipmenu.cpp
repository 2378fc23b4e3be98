// The equipment screen with 600 used inventory slots of 600 different items:
// one tick in list mode without input (the background copy, 5 boxes, 12 stat
// rows, 18 item rows, the info line) against memcpy of one 320x200 page, and
// EQUIP_MENU_SETUP (the captions and the five fitting lists) against one read
// of the whole ".itm" lump into memory plus decoding its 16-bit words. The
// game's items are written by the tests' fixture builder into a temporary
// folder.
#include "screenbench.h"

#include "gamedata/gen.h"
#include "gamedata/names.h"
#include "gfx/allmodex.h"
#include "menus/equipmenu.h"
#include "os/workingdir.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/herostats.h"
#include "state/inventory.h"
#include "support/gamebuilder.h"
#include "support/gamedatalumps.h"
#include "support/herolumps.h"
#include "support/recordlumps.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kItems = 600;
EquipMenuState st;

void BM_EquipListTick(benchutil::State& state) {
  for (auto _ : state) {
    if (EQUIP_MENU_TICK(st)) state.SkipWithError("the screen closed");
    benchmark::ClobberMemory();
  }
}

void BM_EquipSetup(benchutil::State& state) {
  for (auto _ : state) {
    EQUIP_MENU_SETUP(st);
    benchmark::ClobberMemory();
  }
}

// The least a setup can do: the whole item lump read and its words decoded.
void BM_ReadItemLump(benchutil::State& state) {
  const std::string path = lumpprefix + ".itm";
  std::vector<int32_t> words;
  std::string bytes;
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    bytes.resize(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    words.resize(bytes.size() / 2);
    for (size_t i = 0; i < words.size(); ++i)
      words[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    benchmark::DoNotOptimize(words.data());
    benchmark::ClobberMemory();
  }
}

bool write_game(const std::string& folder) {
  std::vector<std::vector<int32_t>> items;
  for (int32_t i = 0; i < kItems; ++i) {
    EquipItem item{"Item" + std::to_string(i), "Item number " + std::to_string(i), 1 << (i % 6), {0}, {}};
    item.bonus[i % 12] = i % 7 - 3;
    items.push_back(equip_item_buffer(item));
  }
  HeroDefinition hero;
  hero.name = "Hero";
  return GameBuilder()
             .add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, 480}))
             .add_lump("quest.itm", item_lump(items, 480))
             .add_lump("heroes.reld", heroes_reld_lump({{0, hero}}))
             .write_rpgdir(folder)
             .empty();
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  const screenbench::GameFolder folder;
  if (!write_game(workingdir)) {
    std::fprintf(stderr, "could not write the game\n");
    return 1;
  }
  // Dated an hour back, as a game's files are: a heroes.reld changed within
  // the last few seconds is parsed again at each look-up.
  std::error_code ec;
  std::filesystem::last_write_time(workingdir + "/heroes.reld",
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(1), ec);
  gamedata_game.gen[genHighestItem] = kItems - 1;
  gamedata_game.gen[genLastInventorySlot] = 599;
  gamedata_game.statnames = {"HP", "MP", "Atk", "Aim", "Def", "Dog", "Mag", "Wil", "Spd", "Ctr", "Foc", "HitX"};
  HeroState& h = GAMESTATE.party[0];
  h.id = 0;
  h.name = "Hero";
  h.def_wep = 1;
  for (int32_t i = 0; i < 12; ++i) h.base[i] = 20 + i;
  for (int32_t s = 0; s < 5; ++s) h.equip[s].id = s;
  for (int32_t s = 0; s <= inventoryMax; ++s) {
    state_play.inventory[s] = InventorySlot{true, s, 1 + s % 7, "", 0};
    UPDATE_INVENTORY_CAPTION(s);
  }
  UPDATE_HERO_MAX_AND_CUR_STATS(0);

  screenbench::start_graphics();

  EQUIP_MENU_OPEN(st, 0, true);
  // The list of the weapon slot (about 100 fitting items), the cursor on row 3.
  st.mode = 1;
  st.slot = 0;
  st.item_menu.last = st.fitting[0].count;
  st.item_menu.pt = 3;
  EQUIP_MENU_STAT_BONUS(st);
  st.info = EQUIP_MENU_AVAILABLE_ITEM_INFO(st);
  if (st.fitting[0].count < 18) {
    std::fprintf(stderr, "too few fitting items\n");
    return 1;
  }

  bench.add("BM_MemcpyPage", screenbench::BM_MemcpyPage);
  bench.add("BM_EquipListTick", BM_EquipListTick);
  bench.add("BM_EquipSetup", BM_EquipSetup);
  bench.add("BM_ReadItemLump", BM_ReadItemLump);
  bench.ratio("equipment screen tick in list mode / memcpy of one 320x200 page", "BM_EquipListTick",
              "BM_MemcpyPage", 150);
  bench.ratio("EQUIP_MENU_SETUP, 600 used slots / one read and decode of the item lump", "BM_EquipSetup",
              "BM_ReadItemLump", 10);
  const bool ok = bench.run();
  EQUIP_MENU_CLOSE(st);
  VPAGES_QUIT();
  return ok ? 0 : 1;
}
