#include "map/menuactivate.h"

#include "gamedata/gen.h"
#include "gamedata/names.h"
#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "input/input.h"
#include "map/menustack.h"
#include "map/quitconfirm.h"
#include "map/textbox.h"
#include "save/savegame.h"
#include "menus/equipmenu.h"
#include "menus/itemscreen.h"
#include "menus/minimap.h"
#include "menus/teammenu.h"
#include "menus/spellsmenu.h"
#include "menus/statusscreen.h"
#include "script/fibres.h"
#include "script/menuhandles.h"
#include "script/triggers.h"
#include "state/autotags.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/menustack.h"
#include "state/partypicker.h"
#include "state/tags.h"
#include "ui/gamemenus.h"
#include "ui/menusounds.h"
#include "util/report.h"

#include <string>

namespace {

// Global strings of the hero picks' captions.
constexpr int32_t kWhoseStatus = 104, kWhoseSpells = 106, kEquipWho = 108;

// A hero picked for a party screen; -1 when cancelled (one hero picks at once).
int32_t pick_hero(int32_t caption_id) { return ONWHO(global_string(caption_id), true); }

void switch_window_mode(bool windowed) {
  if (!RUNNING_ON_DESKTOP()) return;
  gfx_setwindowed(windowed ? 1 : 0);
  user_toggled_fullscreen = true;  // the game configuration keeps the player's choice
}

// The built-in screens of special items; may set the text box to show and
// the close flag (the item screen's box closes the menu).
void open_special_screen(int32_t code, int32_t& box, bool& close) {
  switch (code) {
    case 0: {
      const int32_t asked = ITEM_SCREEN();
      if (asked > 0) {
        box = asked;
        close = true;
      }
      break;
    }
    case 1:
      if (const int32_t slot = pick_hero(kWhoseSpells); slot >= 0) OLD_SPELLS_MENU(slot);
      break;
    case 2:
      if (const int32_t slot = pick_hero(kWhoseStatus); slot >= 0) STATUS_SCREEN(slot);
      break;
    case 3:
      if (const int32_t slot = pick_hero(kEquipWho); slot >= 0) EQUIP_MENU(slot, true);
      break;
    case 4:
      HERO_SWAP_MENU(false);
      break;
    case 5:
      HERO_SWAP_MENU(true);
      break;
    case 6:
      HERO_SWAP_MENU(PREFBIT(5));
      break;
    case 7:
    case 12: {
      const XYPair pos = HEROPOS(0);
      MINIMAP(pos.x, pos.y);
      break;
    }
    case 8:
    case 13:
      if (const int32_t slot = game_hooks.PICKSAVE(); slot >= 0) SAVEGAME(slot, "");
      break;
    case 9:
      // No new-game entry; the cancel sound when there is nothing to load.
      if (const int32_t slot = game_hooks.PICKLOAD(false, true); slot >= 0) GAMESTATE.want.loadgame = slot + 1;
      break;
    case 10:
      MENUSOUND(gamedata_game.gen[genAcceptSound]);
      VERIFY_QUIT();
      break;
    case 11: {
      ADD_MENU(-1, false);
      MenuDef& volume = *state_play.open_menus[state_play.top_menu];
      CREATE_VOLUME_MENU(volume);
      // Filled after ADD_MENU numbered the empty menu: its items need handles too.
      for (MenuDefItem* entry : volume.items) ASSIGN_MENU_ITEM_HANDLE(*entry);
      INIT_MENU_STATE(state_play.open_menu_states[state_play.top_menu], volume);
      break;
    }
    case 16:
      switch_window_mode(true);
      break;
    case 17:
      switch_window_mode(false);
      break;
    default:  // 14, 18 and 19 are adjusted by left and right; others do nothing
      break;
  }
}

void trigger_item_script(const MenuDefItem& item, int32_t slot) {
  const bool game_runs = state_play.top_menu >= 0 && state_play.open_menus[state_play.top_menu]->allow_gameplay;
  const MenuDef& menu = *state_play.open_menus[slot];
  TRIGGER_SCRIPT(item.subtype, game_runs ? 4 : 3, true, "menuitem",
                 "item '" + GET_MENU_ITEM_CAPTION(item, menu) + "' in menu " + std::to_string(menu.record),
                 script_play.script_queue, 0);
  int32_t arg = 0;
  if (game_runs) {
    // The handle would die with a menu the item closes.
    TRIGGER_SCRIPT_ARG(arg++, item.close_menu_on_use ? 0 : item.handle, "item handle");
  }
  TRIGGER_SCRIPT_ARG(arg++, item.extra[0], "extra0");
  TRIGGER_SCRIPT_ARG(arg++, item.extra[1], "extra1");
  TRIGGER_SCRIPT_ARG(arg, item.extra[2], "extra2");
}

}  // namespace

bool ACTIVATE_MENU_ITEM(const MenuDefItem& item, int32_t slot) {
  if (slot < 0 || slot > state_play.top_menu) {
    debugc(errBug, "activate_menu_item: invalid slot " + std::to_string(slot));
    return false;
  }
  int32_t open_menu = -1, box = 0;
  bool close = false, tags_changed = false;
  const bool activatable = MENU_ITEM_IS_ACTIVATABLE(item);
  switch (item.type) {
    case 1:
      open_special_screen(item.subtype, box, close);
      break;
    case 2:
      open_menu = item.subtype;
      break;
    case 3:
      box = item.subtype;
      break;
    case 4:
      trigger_item_script(item, slot);
      break;
    default:  // labels do nothing
      break;
  }
  if (activatable) {
    if (item.set_tag < -1 || item.set_tag > 1) {
      SETTAG(item.set_tag, kTagSetBySign);
      tags_changed = true;
    }
    if (item.toggle_tag > 1) {
      SETTAG(item.toggle_tag, ISTAG(item.toggle_tag, 0) ? 0 : -1);
      tags_changed = true;
    }
    if (item.close_menu_on_use) close = true;
  }
  if (close) {
    REMOVE_MENU(slot, !item.skip_close_script);
    if (!script_game.insideinterpreter) SETKEYS(false);
  }
  if (open_menu >= 0) ADD_MENU(open_menu, false);
  if (box > 0) LOADSAY(box);
  if (tags_changed) {
    EVALHEROTAGS();
    EVALITEMTAGS();
    TAG_UPDATES(true);
  }
  return activatable;
}
