// The tarnwick program: the layers' hooks installed, then the game shell's
// start-up and one game after another until the player quits.
#include "backends/backends.h"
#include "game/game.h"
#include "game/gfxhooks.h"
#include "gamedata/masterpal.h"
#include "gamedata/texthelpers.h"
#include "gamedata/uicolors.h"
#include "gfx/allmodex.h"
#include "image/overlays.h"
#include "input/engineoptions.h"
#include "input/input.h"
#include "input/replay.h"
#include "os/cmdline.h"
#include "os/debug.h"
#include "os/folders.h"
#include "os/lowlevel.h"
#include "slices/slices.h"
#include "sprites/spritetypes.h"
#include "text/text.h"
#include "ui/browse.h"
#include "ui/dialogs.h"
#include "ui/helpviewer.h"
#include "ui/inputmenus.h"
#include "ui/prompts.h"

#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  LOWLEVEL_INIT(argc, argv);
  set_process_arguments(argc, argv);

  set_program_path(argc > 0 ? argv[0] : "");

  INSTALL_INPUT_HOOKS();  // before any backend loads: it copies the polled input defaults
  INSTALL_REPLAY_HOOKS();
  INSTALL_BACKENDS_HOOKS();
  INSTALL_SPRITE_HOOKS();
  INSTALL_ENGINE_OPTIONS();
  INSTALL_TEXT_HOOKS();
  init_slices();
  INSTALL_TEXT_HELPER_HOOKS();
  INSTALL_GAME_GRAPHICS_HOOKS();
  // Before any screen is drawn: the built-in palette and its UI colours.
  LOAD_DEFAULT_MASTER_PALETTE(gamemasterpal);
  DEFAULTUICOLORS(gamemasterpal, uilook, boxlook);
  SETPAL(gamemasterpal);
  INSTALL_UI_HOOKS();
  INSTALL_IMAGE_HOOKS();
  INSTALL_INPUT_MENUS();
  INSTALL_PROMPT_HOOKS();  // after the input menus: fills their prompt hooks
  INSTALL_HELP_VIEWER();
  INSTALL_BROWSER_HOOKS();  // after the prompts and input menus: fills their browse hooks
  INSTALL_GAME_SHELL_HOOKS();

  std::vector<std::string> args;
  GAME_STARTUP(args);
  RUN_GAMES(args);
}
