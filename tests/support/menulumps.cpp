/*
 * Saves menus with SAVEMENUDATA in a scratch folder and returns the bytes of the two files. The
 * writer depends on global record sizes and counts, so these are swapped for the call and the
 * caller's folder and gen values are put back afterwards.
 */
#include "support/menulumps.h"

#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "support/testutil.h"

#include <cstdlib>
#include <filesystem>

MenuLumps menu_lumps(const std::vector<MenuFill>& fills, int32_t menu_size, int32_t item_size) {
  const char* base = std::getenv("TMPDIR");
  std::string folder = std::string(base && *base ? base : "/tmp") + "/twmenulumps.XXXXXX";
  if (!mkdtemp(folder.data())) return {};
  const std::string saved_workingdir = workingdir;
  const auto saved_gen = gamedata_game.gen;
  workingdir = folder;
  CLEAR_BINSIZE_CACHE();
  SETBINSIZE(binMENUS, menu_size);
  SETBINSIZE(binMENUITEM, item_size);
  // The highest number, not a count: three menus give 2, and -1 means no items yet.
  gamedata_game.gen[genHighestMenu] = static_cast<int32_t>(fills.size()) - 1;
  gamedata_game.gen[genHighestMenuItem] = -1;
  const MenuSet set{folder + "/menus.bin", folder + "/menuitem.bin"};
  for (size_t k = 0; k < fills.size(); ++k) {
    MenuDef menu;
    fills[k](menu);
    SAVEMENUDATA(set, menu, static_cast<int32_t>(k));
  }
  close_lazily_closed_files();
  MenuLumps out{read_file_bytes(set.menu_file), read_file_bytes(set.item_file)};
  // Forgets the sizes set above.
  CLEAR_BINSIZE_CACHE();
  workingdir = saved_workingdir;
  gamedata_game.gen = saved_gen;
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return out;
}
