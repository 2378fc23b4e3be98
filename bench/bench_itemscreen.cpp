// The item screen with 600 used slots: one tick without input (the tick's
// steps, the background copy and DRAWSLICE, no wait) against memcpy of one
// 320x200 page, and a rebuild of the planks after every slot changed against
// 600 CLONESLICETREEs of the plank template (a yardstick: building the planks
// anew, which a rebuild that keeps them no longer does); and one tick of the
// target picker against the page memcpy. The game's items are written by the tests' fixture
// builder into a temporary folder.
#include "screenbench.h"

#include "gamedata/binstring.h"
#include "gamedata/gen.h"
#include "gfx/allmodex.h"
#include "menus/itemscreen.h"
#include "menus/oobtarget.h"
#include "state/gamestate.h"
#include "gamedata/attack.h"
#include "os/workingdir.h"
#include "slices/slicelookup.h"
#include "slices/slices.h"
#include "state/gameglobals.h"
#include "state/inventory.h"
#include "support/gamebuilder.h"
#include "support/gamedatalumps.h"
#include "support/recordlumps.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

ItemScreenState st;
int32_t background = -1;

void BM_ItemScreenTick(benchutil::State& state) {
  for (auto _ : state) {
    if (ITEM_SCREEN_TICK(st)) state.SkipWithError("the screen closed");
    COPYPAGE(background, vpage);
    DRAWSLICE(st.m, vpage);
    benchmark::ClobberMemory();
  }
}

// Each rebuild follows a change that gives every slot another item, as a
// sort can: no plank shows what it showed before.
void BM_ItemScreenRefresh(benchutil::State& state) {
  for (auto _ : state) {
    std::rotate(&state_play.inventory[0], &state_play.inventory[1], &state_play.inventory[inventoryMax + 1]);
    ITEM_SCREEN_REFRESH(st);
    benchmark::ClobberMemory();
  }
}

TargPickerState picker;

void BM_PickerTick(benchutil::State& state) {
  for (auto _ : state) {
    if (TARG_PICKER_TICK(picker)) state.SkipWithError("the picker closed");
    benchmark::ClobberMemory();
  }
}

// Building the planks anew: one copy of the plank template per slot.
void BM_Clone600Planks(benchutil::State& state) {
  Slice* templ = NEWSLICEOFTYPE(slSpecial, nullptr);
  LOAD_SLICE_COLLECTION(templ, 2, 0);
  Slice* holder = LOOKUPSLICE(SL_PLANK_HOLDER, templ);
  Slice* parent = NEWSLICEOFTYPE(slContainer, nullptr);
  for (auto _ : state) {
    for (int32_t i = 0; i < 600; ++i) SETSLICEPARENT(CLONESLICETREE(holder), parent);
    DELETESLICECHILDREN(parent);
    benchmark::ClobberMemory();
  }
  DELETESLICE(parent);
  DELETESLICE(templ);
}

bool write_game(const std::string& folder) {
  std::vector<std::vector<int32_t>> items;
  for (int32_t i = 0; i < 20; ++i) {
    std::vector<int32_t> buf(240, 0);
    WRITEBADBINSTRING("Item" + std::to_string(i), buf, 0, 8, 0);
    buf[210] = 99;
    buf[51] = i % 3 == 0 ? 1 : 0;
    buf[73] = i % 5 == 0 ? 2 : 1;
    items.push_back(buf);
  }
  AttackDefinition heal;
  heal.targ_class = 3;
  heal.transmog_enemy = -1;
  heal.name = "Heal";
  std::vector<int32_t> atk(attack_buffer_size(), 0);
  INITATTACKDATA(atk);
  pack_attack_data(heal, atk);
  const AttackLumps lumps = attack_lumps({atk});
  return GameBuilder()
             .add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, 480}))
             .add_lump("quest.itm", item_lump(items, 480))
             .add_lump("quest.dt6", lumps.dt6)
             .add_lump("attack.bin", lumps.attack_bin)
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
  gamedata_game.gen[genHighestItem] = 19;
  gamedata_game.gen[genHighestAttack] = 0;
  for (int32_t slot = 0; slot < 4; ++slot) {
    HeroState& h = GAMESTATE.party[slot];
    h.id = 0;
    h.name = "Hero" + std::to_string(slot);
    h.cur[0] = 10 + slot;
    h.max[0] = 50;
  }
  gamedata_game.gen[genLastInventorySlot] = 599;
  for (int32_t s = 0; s <= inventoryMax; ++s) {
    state_play.inventory[s] = InventorySlot{true, s % 20, 1 + s % 7, "", 0};
    UPDATE_INVENTORY_CAPTION(s);
  }

  screenbench::start_graphics();
  background = DUPLICATEPAGE(vpage);
  ITEM_SCREEN_OPEN(st);

  bench.add("BM_MemcpyPage", screenbench::BM_MemcpyPage);
  bench.add("BM_ItemScreenTick", BM_ItemScreenTick);
  bench.add("BM_ItemScreenRefresh", BM_ItemScreenRefresh);
  bench.add("BM_Clone600Planks", BM_Clone600Planks);
  bench.add("BM_PickerTick", BM_PickerTick);
  bench.ratio("item screen tick, 600 planks / memcpy of one 320x200 page", "BM_ItemScreenTick", "BM_MemcpyPage",
              250);
  bench.ratio("item screen rebuild, 600 slots / 600 plank clones", "BM_ItemScreenRefresh", "BM_Clone600Planks", 3);
  bench.ratio("target picker tick / memcpy of one 320x200 page", "BM_PickerTick", "BM_MemcpyPage", 100);
  TARG_PICKER_OPEN(picker, 0, -1, -1, "Potion  \x01 3", 0, true);
  const bool ok = bench.run();
  TARG_PICKER_CLOSE(picker);
  ITEM_SCREEN_CLOSE(st);
  FREEPAGE(background);
  VPAGES_QUIT();
  return ok ? 0 : 1;
}
