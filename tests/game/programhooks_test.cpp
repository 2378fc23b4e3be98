#include "game/programhooks.h"

#include "battle/battlehooks.h"
#include "game/lumpreload.h"
#include "gamedata/fades.h"
#include "gamedata/sanity.h"
#include "gamedata/texthelpers.h"
#include "gamedata/uilook.h"
#include "gfx/drawing.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/macros.h"
#include "os/debug.h"
#include "state/gamestate.h"
#include "ui/inputmenus.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Each check exits the child with its own code, so a failure names the link.
void check_wiring() {
  INSTALL_PROGRAM_HOOKS();
  if (debug_hooks.EXITPROGRAM == default_debug_hooks.EXITPROGRAM) std::_Exit(2);  // the shell's exit
  uilook[13] = 77;
  if (drawing_hooks.uilook(13) != 77) std::_Exit(3);  // the game's UI colours
  if (macro_hooks.MACRO_MENU != &MACRO_MENU) std::_Exit(4);  // the macro menu
  if (pacing_hooks.SECONDS2STR != &SECONDS2STR) std::_Exit(6);
  if (sanity_hooks.POP_WARNING == default_sanity_hooks.POP_WARNING) std::_Exit(7);  // the dialogs
  GAMESTATE.game_running = 1;
  if (!fade_game_link.game_running()) std::_Exit(8);  // the shell's state
  // Live preview's general pass from every input update and battle tick.
  if (input_hooks.GLOBAL_SETKEYS_HOOK != &GLOBAL_SETKEYS_HOOK) std::_Exit(10);
  if (battle_hooks.TRY_RELOAD_LUMPS_ANYWHERE != &TRY_RELOAD_LUMPS_ANYWHERE) std::_Exit(11);
  INSTALL_PROGRAM_HOOKS();  // again: the same wiring
  if (macro_hooks.MACRO_MENU != &MACRO_MENU || drawing_hooks.uilook(13) != 77) std::_Exit(9);
  std::_Exit(0);
}

// In a child process: the wiring fills tables of every layer, which this
// test program's other tests expect at their defaults.
TEST(ProgramHooksDeathTest, OneProcedureWiresEveryLayer) {
  EXPECT_EXIT(check_wiring(), testing::ExitedWithCode(0), "");
}

}  // namespace
