// The tarnwick program. Until the game shell exists it starts up, hands its
// command line to the option handlers of the layers built so far, and exits.
#include "backends/backends.h"
#include "gamedata/sanity.h"
#include "gamedata/texthelpers.h"
#include "image/overlays.h"
#include "image/screenshot.h"
#include "input/engineoptions.h"
#include "input/input.h"
#include "input/replay.h"
#include "os/cmdline.h"
#include "os/debug.h"
#include "os/folders.h"
#include "os/lowlevel.h"
#include "slices/slices.h"
#include "text/text.h"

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
  INSTALL_ENGINE_OPTIONS();
  INSTALL_TEXT_HOOKS();
  init_slices();
  INSTALL_TEXT_HELPER_HOOKS();
  INSTALL_IMAGE_HOOKS();
  overlay_hooks.BASIC_TEXTBOX = [](const std::string& text, int32_t colour, int32_t page, int32_t ypos) {
    BASIC_TEXTBOX(text, colour, page, ypos);
  };
  overlay_hooks.GFX_BACKEND_MENU = &GFX_BACKEND_MENU;
  screenshot_hooks.running_game = [] { return sourcerpg; };
  std::vector<std::string> nonoption_args;
  PROCESSCOMMANDLINE(nonoption_args, &GAMESCRIVET_SETOPTION, "tarnwick_arguments.txt");

  debug_hooks.EXITPROGRAM(false, 0);
  return 0;
}
