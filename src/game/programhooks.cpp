#include "game/programhooks.h"

#include "backends/backends.h"
#include "backends/gfx_sdl2.h"
#include "battle/battlehooks.h"
#include "commands/commands.h"
#include "game/debugmenu.h"
#include "game/game.h"
#include "game/gfxhooks.h"
#include "game/lumpreload.h"
#include "game/savepicker.h"
#include "game/windowsettings.h"
#include "gamedata/gen.h"
#include "gamedata/texthelpers.h"
#include "image/overlays.h"
#include "input/engineoptions.h"
#include "input/input.h"
#include "input/replay.h"
#include "script/scripting.h"
#include "sliceedit/sliceedit.h"
#include "map/mapentry.h"
#include "menus/touchkeyboard.h"
#include "sprites/spritetypes.h"
#include "state/gameglobals.h"
#include "state/gamehooks.h"
#include "state/rename.h"
#include "text/text.h"
#include "ui/dialogs.h"
#include "ui/inputmenus.h"

void INSTALL_PROGRAM_HOOKS() {
  // Before any backend loads: it copies the polled-input defaults.
  INSTALL_INPUT_HOOKS();
  INSTALL_REPLAY_HOOKS();
  INSTALL_BACKENDS_HOOKS();
  INSTALL_SPRITE_HOOKS();
  INSTALL_ENGINE_OPTIONS();
  INSTALL_TEXT_HOOKS();
  INSTALL_TEXT_HELPER_HOOKS();
  INSTALL_GEN_HOOKS();
  INSTALL_GAME_GRAPHICS_HOOKS();
  INSTALL_UI_HOOKS();
  INSTALL_IMAGE_HOOKS();
  INSTALL_INPUT_MENUS();
  INSTALL_SCRIPT_HOOKS();
  INSTALL_SCRIPT_COMMANDS();
  command_hooks.APPLY_GAME_WINDOW_SETTINGS = [](int32_t unused) { APPLY_GAME_WINDOW_SETTINGS(unused); };
  command_hooks.SET_SPEEDCONTROL = &SET_SPEEDCONTROL;
  INSTALL_SLICE_EDITOR_HOOKS();
  INSTALL_MAP_HOOKS();
  INSTALL_GAME_SHELL_HOOKS();
  // Map mode (text boxes, menu items) opens the slot picker, which lives up here.
  game_hooks.PICKLOAD = &PICKLOAD;
  game_hooks.PICKSAVE = &PICKSAVE;
  // Renaming a hero on a touch screen, below the menus.
  rename_hooks.TOUCH_VIRTUAL_KEYBOARD = &TOUCH_VIRTUAL_KEYBOARD;
  // Script command debugmenu opens the shell's debug menu.
  command_hooks.DEBUG_MENU = &DEBUG_MENU;
  // Live preview's general reload pass, from every screen's input update and
  // each battle tick.
  input_hooks.GLOBAL_SETKEYS_HOOK = &GLOBAL_SETKEYS_HOOK;
  battle_hooks.TRY_RELOAD_LUMPS_ANYWHERE = &TRY_RELOAD_LUMPS_ANYWHERE;
  // Under live preview the editor places the window: no re-centring.
  gfx_sdl2_hooks.running_as_slave = [] { return state_run.spawned_by_editor; };
}
