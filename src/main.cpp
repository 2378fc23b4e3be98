// The tarnwick program. Until the game shell exists it starts up, hands its
// command line to the option handlers of the layers built so far, and exits.
#include "backends/backends.h"
#include "gamedata/gfxhooks.h"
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

  std::error_code ec;
  orig_dir = std::filesystem::current_path(ec).string();
  SET_APP_DIR();
  log_dir = orig_dir.empty() || orig_dir.back() == '/' ? orig_dir : orig_dir + "/";
  START_NEW_DEBUG("Starting TARNWICK Game");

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
  std::vector<std::string> nonoption_args;
  PROCESSCOMMANDLINE(nonoption_args, &GAMESCRIVET_SETOPTION, "tarnwick_arguments.txt");

  debug_hooks.EXITPROGRAM(false, 0);
  return 0;
}
