#include "game/gamereset.h"

#include "battle/battlehooks.h"
#include "battle/battlerecords.h"
#include "commands/commands.h"
#include "game/shellrecords.h"
#include "gamedata/boxes.h"
#include "gamedata/gamedatarecords.h"
#include "gamedata/sanity.h"
#include "gamedata/tagnames.h"
#include "map/maprecords.h"
#include "menus/menusrecords.h"
#include "save/saverecords.h"
#include "script/scriptrecords.h"
#include "sliceedit/sliceeditrecords.h"
#include "slices/slicesrecords.h"
#include "state/controls.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/mapstate.h"
#include "state/rename.h"
#include "state/staterecords.h"
#include "state/tags.h"
#include "state/virtualgamepad.h"
#include "ui/uirecords.h"

void reset_game_layer_state(ResetScope scope) {
  // Scripts first: they hold script records and handles into the slices.
  // Each of the two starts with its play reset (reset_script_play,
  // reset_state_play), which RESETGAME calls in the same order.
  reset_script_game();
  // The slice tree first: party records and map data point into it.
  reset_state_game();
  reset_gamedata_game();
  reset_menus_game();  // bad shop indexes are logged once per game
  reset_slices_game();  // the handle search, after the slice tree went
  reset_map_game();
  reset_save_game();
  reset_shell_game();  // the title backdrop goes back before the sprite cache does
  if (scope == ResetScope::game) {
    reset_gamestate_for_next_game();
    reset_engine_state(scope);
    return;
  }
  reset_script_run();
  reset_gamestate();
  reset_state_run();  // the reload modes, the options, the keep-alive lock
  reset_save_run();
  reset_shell_run();
  reset_control_hooks();
  reset_game_hooks();
  reset_battle_hooks();
  reset_command_state();
  reset_battle_run();
  reset_menus_run();  // the picker's remembered target lasts the process
  reset_mapstate_hooks();
  reset_rename_hooks();
  reset_tag_hooks();
  reset_vgamepad_hooks();
  reset_ui_run();
  reset_sliceedit_run();
  reset_slices_run();
  reset_map_run();
  reset_gamedata_run();
  reset_box_border_hooks();
  reset_sanity_hooks();
  reset_item_tags_seam();
  reset_engine_state(scope);
}

