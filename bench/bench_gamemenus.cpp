// Drawing a game-defined menu of 20 items (special screens, menus named in
// menus.bin, text boxes and plain captions) against 20 plain EDGEPRINTs of
// the same captions at the same places, in the same run:
//   DRAW_MENU  <= 3x  the EDGEPRINTs
// and no file is opened by a draw after the first.
#include "ui/gamemenus.h"

#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "os/filelayer.h"
#include "os/fontdata.h"
#include "os/workingdir.h"
#include "text/font.h"
#include "text/text.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

int32_t page = -1;
MenuDef* menu = nullptr;
MenuState state;
std::vector<std::pair<std::string, XYPair>> printed;  // the captions as DRAW_MENU places them
// Counts opens from the moment main installs the hook.
int32_t opens = 0;

int32_t count_opens(const std::string&, bool, bool) {
  ++opens;
  return filterPlain;
}

// Writes five menu records, 0 to 4, with names but no items. The record sizes are set before the
// saves that depend on them.
void build_game(const std::string& folder) {
  workingdir = folder;
  SETBINSIZE(binMENUS, 56);
  SETBINSIZE(binMENUITEM, 68);
  gamedata_game.gen[genHighestMenu] = 4;
  gamedata_game.gen[genHighestMenuItem] = -1;
  const MenuSet set = game_menu_paths();
  for (int32_t r = 0; r <= 4; ++r) {
    MenuDef m;
    m.name = "Menu number " + std::to_string(r);
    SAVEMENUDATA(set, m, r);
  }
  // Files the saves left open are closed here, so that the first draw has to open what it needs
  // and the hook can count it.
  close_lazily_closed_files();
}

void build_menu() {
  menu = new MenuDef;
  for (int32_t i = 0; i < 20; ++i) {
    // Cycles through four kinds, five items of each. In the second kind i is 1, 5, 9, 13 and 17,
    // so i % 5 names each of the five saved menus once.
    switch (i % 4) {
      case 0: APPEND_MENU_ITEM(*menu, "", 1, i % 11); break;
      case 1: APPEND_MENU_ITEM(*menu, "", 2, i % 5); break;
      case 2: APPEND_MENU_ITEM(*menu, "", 3, i); break;
      default: APPEND_MENU_ITEM(*menu, "Caption of item " + std::to_string(i)); break;
    }
  }
  // Room for all 20 items, so the baseline and the menu cover the same rows.
  menu->max_rows = 20;
  INIT_MENU_STATE(state, *menu);
  // This draw comes before the timing and takes the file opens with it. The captions and their
  // positions are read afterwards, so the baseline prints the texts as the menu holds them after
  // drawing.
  DRAW_MENU(*menu, state, page);
  for (int32_t r = 0; r < 20; ++r) {
    const MenuDefItem& it = *menu->items[r];
    printed.emplace_back(it.text, POSITION_MENU_ITEM(*menu, it.text, r));
  }
}

// ---- Baseline

void BM_EdgePrints(benchutil::State& st) {
  for (auto _ : st) {
    for (const auto& [text, pos] : printed) EDGEPRINT(text, pos.x, pos.y, 15, page);
    benchmark::ClobberMemory();
  }
}

// ---- The menu

void BM_DrawMenu(benchutil::State& st) {
  for (auto _ : st) {
    DRAW_MENU(*menu, state, page);
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  std::vector<int32_t> font_array;
  GETDEFAULTFONT(font_array);
  SETFONT(font_array);
  VPAGES_INIT();
  page = ALLOCATEPAGE(320, 240, 8);
  std::string folder = (std::filesystem::temp_directory_path() / "twbench_gamemenus.XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the string itself, so folder holds the real name from here on.
  if (!mkdtemp(folder.data()) || page < 0) return 2;
  build_game(folder);
  // Installed after build_game, so its writes are not counted, and before build_menu, whose draw
  // is.
  set_openfile_hook(&count_opens, true, true, nullptr);
  build_menu();
  const int32_t first_draw_opens = opens;
  bench.add("BM_EdgePrints", BM_EdgePrints);
  bench.add("BM_DrawMenu", BM_DrawMenu);
  bench.ratio("DRAW_MENU of 20 items / 20 EDGEPRINTs", "BM_DrawMenu", "BM_EdgePrints", 3.0);
  bool ok = bench.run();
  // Taken before the cleanup, so that just the opens during the timed runs are counted. A single
  // one fails the bench even when the ratio is within its limit.
  const int32_t later_opens = opens - first_draw_opens;
  clear_openfile_hook();

  std::printf("files opened by the first draw: %d, by later draws: %d (limit 0)\n", first_draw_opens, later_opens);
  if (later_opens != 0) ok = false;
  delete menu;
  FREEPAGE(page);
  VPAGES_QUIT();
  std::error_code ec;
  // With an error code passed in, a failed removal neither throws nor changes the exit status.
  std::filesystem::remove_all(folder, ec);
  return ok ? 0 : 1;
}
