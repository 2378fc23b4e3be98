/*
 * Holds the two menu records and puts them back to their defaults. reset_menus_run also resets the
 * menu screens' own state, while reset_menus_game leaves that and menus_run alone.
 */
#include "menus/menusrecords.h"

#include "menus/buyscreen.h"
#include "menus/inn.h"
#include "menus/itemscreen.h"
#include "menus/oobtarget.h"
#include "menus/shop.h"
#include "menus/spellsmenu.h"
#include "menus/statusscreen.h"
#include "menus/touchkeyboard.h"

MenusGame menus_game;
MenusRun menus_run;

void reset_menus_game() { menus_game = MenusGame{}; }

void reset_menus_run() {
  menus_run = MenusRun{};
  reset_oobtarget_state();
  reset_itemscreen_state();
  reset_spellsmenu_state();
  reset_touchkeyboard_state();
  reset_buyscreen_state();
  reset_statusscreen_state();
  reset_shop_state();
  reset_inn_state();
}
