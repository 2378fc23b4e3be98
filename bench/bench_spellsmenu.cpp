// One tick of the spells menu in spell mode without input (the control step,
// the background copy, the boxes, 5 list rows, 24 cells, the cost and the
// description) against a memcpy of one 320x200 page.
#include "screenbench.h"

#include "gfx/allmodex.h"
#include "menus/spellsmenu.h"
#include "state/gamestate.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

OLDSPELLSMENU_STATE st;

void BM_SpellsMenuTick(benchutil::State& state) {
  for (auto _ : state) {
    st.tog ^= 1;
    SPELLS_MENU_CONTROL(st);
    COPYPAGE(st.holdscreen, st.page);
    SPELLS_MENU_PAINT(st);
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  screenbench::GameFolder folder;  // no general.reld: the mouse menus stay off
  screenbench::start_graphics();

  // Four lists and EXIT, 24 spells, the cursor on a described spell.
  GAMESTATE.party[0].id = 0;
  GAMESTATE.party[0].name = "Benchmark";
  st.hero = 0;
  st.count = 4;
  for (int32_t i = 0; i < 4; ++i) st.lists[i] = {"List " + std::to_string(i) + "    ", i, 0};
  st.lists[4] = {"EXIT      ", -1, -1};
  for (int32_t c = 0; c < kSpellsMenuCells; ++c)
    st.spells[c] = {c, "Spell " + std::to_string(c + 10) + "  ", "Restores a little HP to one ally",
                    "5 MP 120/200 Level MP 3: 4", c % 2 == 0};
  st.list_cursor = 1;
  st.mode = 1;
  st.cursor = 4;
  st.cancel_text = "(CANCEL)";
  st.page = COMPATPAGE();
  st.holdscreen = DUPLICATEPAGE(st.page);

  bench.add("BM_MemcpyPage", screenbench::BM_MemcpyPage);
  bench.add("BM_SpellsMenuTick", BM_SpellsMenuTick);
  bench.ratio("spells menu tick / memcpy of one 320x200 page", "BM_SpellsMenuTick", "BM_MemcpyPage", 150);
  const bool ok = bench.run();
  FREEPAGE(st.holdscreen);
  FREEPAGE(st.page);
  VPAGES_QUIT();
  return ok ? 0 : 1;
}
