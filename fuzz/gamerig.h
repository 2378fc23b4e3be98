// For the targets that load and play a whole game: the program's hooks (as
// the program installs them), the headless rig, no message boxes, and a way
// out of what would end the program or wait for ever. A fatal error, the
// program's exit and a screen still open after kMaxTicks input updates unwind
// to the target as fuzz::Stop; the target then resets the game. From
// kMaxTicks / 2 updates on, Esc is also pressed every other update. The
// screen shows a frame a second of game time, as with "-maxfps 1".
#pragma once

#include "headless.h"

#include "game/game.h"
#include "game/gamereset.h"
#include "game/programhooks.h"
#include "gamedata/masterpal.h"
#include "gamedata/uicolors.h"
#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "os/cmdline.h"
#include "script/scriptmisc.h"
#include "slices/slices.h"
#include "state/gameglobals.h"
#include "input/input.h"
#include "input/keys.h"
#include "os/debug.h"
#include "os/filelayer.h"
#include "script/fibres.h"
#include "state/gamestate.h"
#include "script/scripterr.h"
#include "util/report.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace fuzz {

struct Stop {};

inline constexpr int32_t kMaxTicks = 400;
inline int32_t rig_ticks = 0;
inline std::filesystem::path rig_start_folder;

namespace rig {
inline ReportHooks kept_reports{};
inline void (*kept_setkeys)() = nullptr;

inline void fatal_screen(CallSite site, const char* msg, bool isfatal, bool isbug) {
  kept_reports.SHOWERROR_INTERNAL(site, msg, isfatal, isbug);
  if (isfatal) throw Stop{};
}
inline void fatal_level(CallSite site, errorlevel level, const char* msg) {
  kept_reports.DEBUGC_INTERNAL(site, level, msg);
  if (level == errFatalError || level == errFatalBug) throw Stop{};
}
// From kMaxTicks / 2 input updates on, Esc is pressed anew every other
// update as well, so that a screen that closes on cancel ends through its own
// clean-up instead of being unwound at kMaxTicks.
inline void (*kept_keybits)(int32_t*) = nullptr;
inline void keybits_with_esc(int32_t* keys) {
  if (kept_keybits) kept_keybits(keys);
  if (rig_ticks % 2 == 0) keys[SC_ESC] = KEYBIT_PRESSED;
}
inline void restore_keybits() {
  if (!kept_keybits) return;
  io_keybits = kept_keybits;
  kept_keybits = nullptr;
}
// Counted at each input update, stopped at the next wait: SETKEYS guards its
// hook against re-entry with a flag a throw would leave set.
inline void counted_setkeys() {
  if (kept_setkeys) kept_setkeys();
  ++rig_ticks;
  if (rig_ticks == kMaxTicks / 2 && io_keybits && io_keybits != &keybits_with_esc) {
    kept_keybits = io_keybits;
    io_keybits = &keybits_with_esc;
  }
}
inline void stop_after_max_ticks() {
  if (rig_ticks > kMaxTicks) throw Stop{};
}
[[noreturn]] inline void exit_program(bool, int) { throw Stop{}; }
inline void exit_gracefully(bool) { throw Stop{}; }
inline int no_notification(const std::string&, int) { return 0; }
inline void no_dialog(const std::string&, int32_t) {}
}  // namespace rig

// Once per process; each call also starts the tick count anew.
inline void game_rig() {
  static const bool ready = [] {
    // What the program does before its first game.
    INSTALL_PROGRAM_HOOKS();  // before the backend loads
    init_slices();
    LOAD_DEFAULT_MASTER_PALETTE(gamedata_run.gamemasterpal);
    DEFAULTUICOLORS(gamedata_run.gamemasterpal, gamedata_run.uilook, gamedata_run.boxlook);
    SETPAL(gamedata_run.gamemasterpal);
    headless();
    state_game.gmap.assign(1, 0);
    SCRIPT_COMMANDS_STARTUP();
    log_dir_given_on_cmdline = true;  // the log stays in the fuzz folder
    rig_start_folder = std::filesystem::current_path();
    rig::kept_reports = report_hooks;
    report_hooks = {.DEBUGC_INTERNAL = &rig::fatal_level, .SHOWERROR_INTERNAL = &rig::fatal_screen};
    rig::kept_setkeys = input_hooks.GLOBAL_SETKEYS_HOOK;
    input_hooks.GLOBAL_SETKEYS_HOOK = &rig::counted_setkeys;
    headless_on_wait = &rig::stop_after_max_ticks;
    input_hooks.EXIT_GRACEFULLY = &rig::exit_gracefully;
    debug_hooks.EXITPROGRAM = &rig::exit_program;
    debug_hooks.NOTIFICATION = &rig::no_notification;
    return true;
  }();
  (void)ready;
  rig::restore_keybits();
  headless();
  // As "-maxfps 1" sets it: of the frames drawn within a second of game time
  // most are dropped before the screen shows them (each still drawn).
  maxfps = 1;
  scripterr_dialog_seam = &rig::no_dialog;
  rig_ticks = 0;
}

// One input under a fresh rig: play runs until it ends or the rig stops it
// (then true).
template <typename Play>
bool play_one_input(Play&& play) {
  game_rig();
  try {
    play();
  } catch (const Stop&) {
    return true;
  }
  return false;
}

// After each input: the shell's final clean-up (which may stop too), the
// reset, and the start folder again: the shell changes to the game's folder,
// and libFuzzer reads the next input by the path it was given.
inline void end_game_input() {
  try {
    KILLALLSCRIPTS();
    GAMESTATE.browsed_for_game = -1;  // the shell goes on to the next game
    RESET_GAME_FINAL_CLEANUP();
  } catch (const Stop&) {
  }
  reset_game_layer_state(ResetScope::game);
  close_lazily_closed_files();
  std::error_code ec;
  std::filesystem::current_path(rig_start_folder, ec);
}

}  // namespace fuzz
