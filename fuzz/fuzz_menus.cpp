// A game's "menus.bin" and "menuitem.bin" at the record sizes the input gives:
// bytes 0-1 and 2-3 the two record sizes (signed 16-bit, as binsize.bin holds
// them), 4-5 the length of menus.bin, then menus.bin and menuitem.bin. Every
// menu must load within its field limits and its display order, and save and
// load back with the same items.
#include "fuzzsupport.h"

#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "gamedata/menudef.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "ui/menus.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

namespace {

constexpr int32_t kMaxMenus = 4;

void check(bool ok, const std::string& what, int32_t record) {
  if (!ok) fuzz::finding("menu " + std::to_string(record) + ": " + what);
}

int32_t le16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

std::vector<std::string> captions(const MenuDef& menu) {
  std::vector<std::string> out;
  for (const MenuDefItem* it : menu.items) out.push_back(it->caption);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  workingdir = fuzz::folder() + "game";
  fuzz::remove_tree(workingdir);
  std::filesystem::create_directory(workingdir);
  const size_t menus_len = std::min<size_t>(static_cast<uint16_t>(le16(data + 4)), size - 6);
  fuzz::write_input("game/menus.bin", data + 6, menus_len);
  fuzz::write_input("game/menuitem.bin", data + 6 + menus_len, size - 6 - menus_len);
  reset_gen();
  gamedata_game.gen[genHighestMenu] = kMaxMenus - 1;
  gamedata_game.gen[genHighestMenuItem] = 3;  // often wrong: the loader corrects it
  CLEAR_BINSIZE_CACHE();
  SETBINSIZE(binMENUS, le16(data));
  SETBINSIZE(binMENUITEM, le16(data + 2));
  INIT_GAME_MENU_SET();

  for (int32_t record = 0; record < kMaxMenus; ++record) {
    MenuDef menu;
    LOADMENUDATA(gamedata_game.game_menu_set, menu, record);
    check(menu.name.size() <= 20, "a name of " + std::to_string(menu.name.size()), record);
    check(static_cast<int32_t>(menu.items.size()) == menu_item_count(menu), "items and list differ", record);
    for (const MenuDefItem* it : menu.items) check(it->caption.size() <= 38, "a long caption", record);
    MenuState state;
    INIT_MENU_STATE(state, menu);

    SAVEMENUDATA(gamedata_game.game_menu_set, menu, record);
    MenuDef again;
    LOADMENUDATA(gamedata_game.game_menu_set, again, record);
    if (GETBINSIZE(binMENUS) >= 56 && GETBINSIZE(binMENUITEM) >= 68) {
      check(again.name == menu.name && again.anchor_horiz == menu.anchor_horiz, "header changed by a save", record);
      check(captions(again) == captions(menu), "items changed by a save", record);
    }
  }
  close_lazily_closed_files();
  return 0;
}
