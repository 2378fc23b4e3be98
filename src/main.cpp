// The tarnwick program: the layers' hooks installed, then the game shell's
// start-up and one game after another until the player quits.
#include "game/game.h"
#include "game/programhooks.h"
#include "gamedata/masterpal.h"
#include "gamedata/uicolors.h"
#include "gfx/allmodex.h"
#include "os/cmdline.h"
#include "os/lowlevel.h"
#include "slices/slices.h"

#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  LOWLEVEL_INIT(argc, argv);
  set_process_arguments(argc, argv);

  set_program_path(argc > 0 ? argv[0] : "");

  INSTALL_PROGRAM_HOOKS();
  init_slices();
  // Before any screen is drawn: the built-in palette and its UI colours.
  LOAD_DEFAULT_MASTER_PALETTE(gamedata_run.gamemasterpal);
  DEFAULTUICOLORS(gamedata_run.gamemasterpal, gamedata_run.uilook, gamedata_run.boxlook);
  SETPAL(gamedata_run.gamemasterpal);

  std::vector<std::string> args;
  GAME_STARTUP(args);
  RUN_GAMES(args);
}
