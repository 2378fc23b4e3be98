// The built-in screens from scripts: shops, the hero status, spells, items and
// equipment screens, the minimap, the party order screens, the main menu and
// the debug menu. Every range check is silent.
#include "commands/commands.h"

#include "gamedata/gen.h"
#include "map/menustack.h"
#include "map/textbox.h"
#include "menus/equipmenu.h"
#include "menus/itemscreen.h"
#include "menus/minimap.h"
#include "menus/shop.h"
#include "menus/teammenu.h"
#include "menus/spellsmenu.h"
#include "menus/statusscreen.h"
#include "script/scriptcommands.h"
#include "script/scriptstate.h"
#include "script/profiler.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/heroranks.h"
#include "state/herowalkers.h"

#include <cstdint>

namespace {

constexpr int32_t kMainMenuRecord = 0;

// Slot 0..3 holds a hero.
bool active_hero_slot(int32_t slot) {
  return slot >= 0 && slot <= 3 && GAMESTATE.party[static_cast<size_t>(slot)].id >= 0;
}

void useshop(int32_t) {
  const int32_t shop = script_game.retvals[0];
  if (shop >= 0 && shop <= gamedata_game.gen[genHighestShop]) SHOP(shop);
}

void statusscreen(int32_t) {
  UntimedScope untimed;  // from before the argument checks to after the screen
  if (active_hero_slot(script_game.retvals[0])) STATUS_SCREEN(script_game.retvals[0]);
}

void showminimap(int32_t) {
  UntimedScope untimed;
  const XYPair leader = HEROPOS(0);
  MINIMAP(leader.x, leader.y);
}

void spellsmenu(int32_t) {
  UntimedScope untimed;
  if (active_hero_slot(script_game.retvals[0])) OLD_SPELLS_MENU(script_game.retvals[0]);
}

// The box a used item asks for replaces any pending request, also with none.
void itemsmenu(int32_t) {
  UntimedScope untimed;
  GameRequests& want = GAMESTATE.want;
  want.box = ITEM_SCREEN();
  if (want.box != 0 && IMMEDIATE_SHOWTEXTBOX()) {
    const int32_t box = want.box;
    want.box = 0;
    LOADSAY(box);
  }
}

void equipmenu(int32_t) {
  UntimedScope untimed;
  const int32_t allow_switch = GET_OPTIONAL_ARG(1, 1);
  script_game.retvals[1] = allow_switch;
  const int32_t slot = script_game.retvals[0];
  if (active_hero_slot(slot)) {
    EQUIP_MENU(slot, allow_switch != 0);
  } else if (slot == -1) {
    // A party without a leader has no equipment to show.
    const int32_t leader = RANK_TO_PARTY_SLOT(0);
    if (leader >= 0) EQUIP_MENU(leader, allow_switch != 0);
  }
}

void ordermenu(int32_t) {
  UntimedScope untimed;
  HERO_SWAP_MENU(false);
}

void teammenu(int32_t) {
  UntimedScope untimed;
  HERO_SWAP_MENU(true);
}

// Not modal: the menu stays open on the menu stack after the command.
void mainmenu(int32_t) { script_game.script_return_value = ADD_MENU(kMainMenuRecord, false); }

void debugmenu(int32_t) {
  UntimedScope untimed;
  command_hooks.DEBUG_MENU();
}

}  // namespace

void install_screen_commands() {
  struct Row {
    int32_t id;
    ScriptCommandBody body;
  };
  static constexpr Row kRows[] = {
      {37, &useshop},    {150, &statusscreen}, {151, &showminimap}, {152, &spellsmenu}, {153, &itemsmenu},
      {154, &equipmenu}, {157, &ordermenu},    {158, &teammenu},    {267, &mainmenu},   {618, &debugmenu},
  };
  for (const Row& row : kRows) INSTALL_SCRIPT_COMMAND(row.id, nullptr, row.body);
}
