// The tarnwick program. Until the game shell exists it starts up, hands its
// command line to the option handlers of the layers built so far, and exits.
#include "backends/backends.h"
#include "gamedata/gen.h"
#include "input/engineoptions.h"
#include "input/input.h"
#include "input/replay.h"
#include "os/cmdline.h"
#include "os/debug.h"
#include "os/folders.h"
#include "os/lowlevel.h"
#include "sprites/spritetypes.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The sprite layer's view of the gen words it reads and allocates.
int32_t& gen_word(int32_t index) {
  static int32_t scratch = 0;
  if (index < 0 || index >= kGenSize) return scratch = 0;
  return gen[index];
}

}  // namespace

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
  sprite_hooks.gen_word = &gen_word;
  INSTALL_ENGINE_OPTIONS();
  std::vector<std::string> nonoption_args;
  PROCESSCOMMANDLINE(nonoption_args, &GAMESCRIVET_SETOPTION, "tarnwick_arguments.txt");

  debug_hooks.EXITPROGRAM(false, 0);
  return 0;
}
