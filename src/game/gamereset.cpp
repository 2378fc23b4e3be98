#include "game/gamereset.h"

#include "battle/battlehooks.h"
#include "battle/battlerecords.h"
#include "commands/commands.h"
#include "game/debugmenu.h"
#include "game/debugtools.h"
#include "game/game.h"
#include "game/gameoptions.h"
#include "game/livepreview.h"
#include "game/lumpreload.h"
#include "game/windowsettings.h"
#include "gamedata/boxes.h"
#include "gamedata/gamedatarecords.h"
#include "gamedata/heroes.h"
#include "gamedata/sanity.h"
#include "gamedata/tagnames.h"
#include "menus/buyscreen.h"
#include "menus/inn.h"
#include "menus/itemscreen.h"
#include "menus/oobtarget.h"
#include "menus/shop.h"
#include "menus/spellsmenu.h"
#include "menus/shopstock.h"
#include "menus/touchkeyboard.h"
#include "menus/statusscreen.h"
#include "script/scripting.h"
#include "sliceedit/sliceedit.h"
#include "slices/slices.h"
#include "state/camera.h"
#include "state/lumpreload.h"
#include "state/controls.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamehooks.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/mapstate.h"
#include "state/menustack.h"
#include "state/playtimer.h"
#include "state/rename.h"
#include "state/tagdebugger.h"
#include "state/tags.h"
#include "state/tempfiles.h"
#include "state/textboxstate.h"
#include "state/vehiclestate.h"
#include "state/virtualgamepad.h"
#include "ui/browse.h"
#include "ui/dialogs.h"
#include "ui/gamemenus.h"
#include "ui/grabbers.h"
#include "ui/inputmenus.h"
#include "ui/lineedit.h"
#include "ui/menus.h"
#include "ui/planks.h"
#include "ui/prompts.h"

void reset_game_layer_state(ResetScope scope) {
  // Scripts first: they hold script records and handles into the slices.
  reset_script_engine_state(scope);
  // The slice tree first: party records and map data point into it.
  RESET_TEXT_BOX_DISPLAY();
  CLEANUP_GAME_SLICES();
  reset_gamedata_game();
  reset_game_globals();
  reset_menu_stack_state();
  reset_tags();
  reset_herowalkers();  // its slices went with the slice tree
  reset_currentmap();
  RESET_CAMERA();
  forget_lump_reload_marks();  // the reload modes last the run
  reset_vehiclestate();
  reset_timers();
  reset_shopstock_state();  // bad shop indexes are logged once per game
  if (scope == ResetScope::game) {
    reset_gamestate_for_next_game();
    reset_engine_state(scope);
    return;
  }
  reset_gamestate();
  RESET_LUMP_RELOADING();
  reset_lump_reload();
  reset_game_shell_state();
  reset_gameoptions_state();
  reset_livepreview_state();
  reset_window_settings();
  reset_playtimer_state();
  reset_tempfiles_state();
  reset_control_hooks();
  reset_game_hooks();
  reset_battle_hooks();
  reset_command_state();
  reset_battle_records();
  reset_oobtarget_state();  // the picker's remembered target lasts the process
  reset_itemscreen_state();
  reset_spellsmenu_state();
  reset_touchkeyboard_state();
  reset_buyscreen_state();  // the F8 test seam
  reset_statusscreen_state();
  reset_mapstate_hooks();
  reset_rename_hooks();
  reset_tag_hooks();
  reset_vgamepad_hooks();
  reset_browse_state();
  reset_dialogs_state();
  reset_game_menus_state();
  reset_grabbers_state();
  reset_inputmenus_state();
  reset_lineedit_state();
  reset_menus_state();
  reset_plank_hooks();
  reset_prompts_state();
  reset_sliceedit_state();
  reset_slices_state();
  reset_gamedata_run();
  reset_box_border_hooks();
  reset_hero_hooks();
  reset_sanity_hooks();
  reset_tag_cache_hooks();
  reset_shop_state();
  reset_inn_state();
  reset_debug_menu();  // the menu's cursor lasts the process
  reset_tag_debugger();  // the list's cursor lasts the run
  reset_debugtools();
  reset_engine_state(scope);
}

