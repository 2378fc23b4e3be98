/*
 * Keeps one list of debug commands that serves both as the hotkey table and as the debug menu.
 * CHECK_DEBUG_KEYS walks the list with a fresh DebugMenuDef; DEBUG_MENU walks it once to collect
 * captions, lets the player pick one, then walks it again with that caption as the chosen one. At
 * each entry DEF answers whether the action beside it should run now. The helpers above the list
 * do the longer actions, and several report through the message line in GAMESTATE. Quick-loading
 * is only requested there, through GAMESTATE.want.
 */
#include "game/debugmenu.h"

#include "backends/backends.h"
#include "game/debugtools.h"
#include "game/livepreviewmenu.h"
#include "game/savepicker.h"
#include "game/shellrecords.h"
#include "game/windowsettings.h"
#include "gamedata/gen.h"
#include "gfx/allmodex.h"
#include "image/overlays.h"
#include "image/recorder.h"
#include "image/screenshot.h"
#include "input/input.h"
#include "input/keys.h"
#include "input/macros.h"
#include "map/mapentry.h"
#include "map/teleport.h"
#include "menus/minimap.h"
#include "os/debug.h"
#include "os/errorcount.h"
#include "os/paths.h"
#include "os/process.h"
#include "save/savegame.h"
#include "script/profiler.h"
#include "script/scriptlog.h"
#include "sliceedit/sliceedit.h"
#include "slices/slices.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/textboxstate.h"
#include "ui/bitsets.h"
#include "ui/dialogs.h"
#include "ui/mouseoptions.h"
#include "util/util.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int32_t kCtrl = SC_CTRL;

// The message line under the map's name.
void message(const std::string& text, int32_t ticks) {
  GAMESTATE.map_name_display = text;
  GAMESTATE.map_name_ticks = ticks;
}

std::string yes_no(bool flag) { return flag ? "YES" : "NO"; }

// The tick length as a plain decimal number (55, 15.666).
std::string tick_length_text() {
  // Fifteen significant digits are as many as a double is sure to keep, so 15.666 prints as typed
  // and not with a tail of stray digits.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.15g", state_game.tick_length_ms);
  return buf;
}

// By one millisecond, within 10..160.
void change_tick_length(int32_t step) {
  // Only the sign of step counts. A value near a limit stops at it: 10.5 goes down to 10, not 9.5.
  state_game.tick_length_ms =
      step < 0 ? std::max(state_game.tick_length_ms - 1, 10.0) : std::min(state_game.tick_length_ms + 1, 160.0);
  message(tick_length_text() + "ms/frame", 60);
}

// Slot 0 under the prefix "quick"; quick_load must use the same pair to find it.
void quick_save() {
  if (!YESNO("Quick-save game?", true, false)) return;
  SAVEGAME(0, "quick");
  message("Quick-saved. Press F3 to quick-load", 20);
}

void quick_load() {
  // Checked before the question, so the player isn't asked to confirm loading an empty slot.
  if (!SAVE_SLOT_USED(0, "quick")) {
    message("Quick-save slot is empty", 20);
    return;
  }
  if (!YESNO("Load quick-saved game?", true, false)) return;
  // Holds the slot plus 1, so slot 0 is 1 and 0 can mean that no load is wanted.
  GAMESTATE.want.loadgame = 1;
  GAMESTATE.want.loadgame_prefix = "quick";
}

void toggle_camera_pan() {
  GameState& gs = GAMESTATE;
  // Chosen from the state before the switch below: a pan that is on now is about to end.
  const std::string text = gs.debug_camera_pan ? "Normal camera restored"
                                               : "Press arrow keys to pan the camera, SHIFT to go faster, F7 to stop";
  // Turns about four seconds into ticks: 4000 / 55 is 72 ticks, and 15.666 ms rounds to 16 and
  // gives 250.
  message(text, 4000 / static_cast<int32_t>(std::lrint(state_game.tick_length_ms)));
  gs.debug_camera_pan = gs.debug_camera_pan ? 0 : -1;
}

void toggle_script_profiling() {
  // Switched first, so the test below sees the new state.
  script_run.script_profiling = !script_run.script_profiling;
  if (script_run.script_profiling) {
    message("Timings will be printed to g_debug.txt", 36);
  } else {
    // Printing has to come before clearing, or the collected timings would be gone.
    PRINT_SCRIPT_PROFILING();
    CLEAR_PROFILING_STATS();
    message("Script timings printed to g_debug.txt", 36);
  }
}

void toggle_script_logging() {
  TriggerLogState& log = GAMESTATE.script_log;
  if (log.enabled) {
    // Turning off is just this flag; turning on is left to START_SCRIPT_TRIGGER_LOG.
    log.enabled = 0;
    message("Script logging disabled.", 36);
  } else {
    message("Logging to " + TRIMPATH(log.filename), 36);
    START_SCRIPT_TRIGGER_LOG();
  }
}

void toggle_resizability() {
  if (RESOLUTION_UNLOCKED()) {
    APPLY_GAME_WINDOW_SETTINGS();
    LOCK_RESOLUTION();
  } else {
    UNLOCK_RESOLUTION(0, 0);
  }
  // Asks again instead of assuming, so the message tells the state the window really ended up in.
  message("Window resizable: " + yes_no(RESOLUTION_UNLOCKED()), 60);
}

// Puts hero 0 exactly on the tile HEROTPOS reports: tile 3,5 becomes pixel 60,100. The xgo and ygo
// values are zeroed too, so nothing left from the old position is carried over.
void realign_leader() {
  const XYPair tile = HEROTPOS(0);
  SET_HEROPOS(0, {tile.x * 20, tile.y * 20});
  state_game.herow[0].xgo = 0;
  state_game.herow[0].ygo = 0;
}

void dump_slices() {
  DEBUG("----------------Slice Tree Dump---------------");
  // Without a root just the heading is logged, and the notice still appears.
  if (state_game.SliceTable.Root) SLICEDEBUGDUMPTREE(state_game.SliceTable.Root);
  NOTIFICATION("Dumped entire slice tree to g_debug.txt");
}

}  // namespace

// Runs in three situations: checking keys, collecting captions and carrying out a choice. DEF must
// therefore be called even when an action can't run, and nothing outside an if on DEF may have a
// side effect, as it would happen on every walk. Entries with scan code 0 give DEF no key, even
// where the caption names one.
void DEBUG_MENU_FUNCTIONS(DebugMenuDef& menu) {
  GameState& gs = GAMESTATE;
  const bool textbox = TEXTBOX_SHOWING();
  // While a text box shows, F1 switches its info panel, and the minimap, teleport, save and load
  // entries are not offered.
  if (textbox) {
    if (DEF(menu, 0, SC_F1, "See textbox info (F1)")) gs.debug_textbox_info = gs.debug_textbox_info ? 0 : -1;
  } else {
    if (DEF(menu, 0, SC_F1, "Minimap (F1)")) MINIMAP(HEROX(0), HEROY(0));
    // DEF stands first in the condition, so the teleport tool opens only when this entry is
    // picked, and the map is prepared again only if the tool returns true.
    if (DEF(menu, kDefShiftOrCtrl, SC_F1, "Teleport tool (Shft/Ctrl-F1)") && TELEPORTTOOL()) PREPARE_MAP(false, false);
    if (DEF(menu, 0, SC_F2, "Quick-save (F2)")) quick_save();
    if (DEF(menu, kDefShiftOrCtrl, SC_F2, "Save menu (Shft/Ctrl-F2)")) {
      const int32_t slot = PICKSAVE();
      // A negative result means no slot was picked, and nothing is saved.
      if (slot >= 0) SAVEGAME(slot, "");
    }
    if (DEF(menu, 0, SC_F3, "Quick-load (F3)")) quick_load();
    if (DEF(menu, kDefShiftOrCtrl, SC_F3, "Load menu (Shft/Ctrl-F3)")) gs.want.loadgame = PICKLOAD(false, true) + 1;
  }
  if (DEF(menu, 0, SC_F4, "Tag debugger (F4)")) {
    // The tag and script debuggers exclude each other: changing one switches the other off, here
    // and at the F10 entries.
    LOOPVAR(gs.debug_tags, 0, 2, 1);
    gs.debug_scripts = 0;
  }
  // The root is tested after DEF, so the entry is still offered when there is no slice tree.
  if (DEF(menu, kDefShiftOrCtrl, SC_F4, "View/edit slice tree (Shft/Ctrl-F4)") && state_game.SliceTable.Root)
    SLICE_EDITOR(state_game.SliceTable.Root, 0, "", false, false);
  if (DEF(menu, 0, SC_F5, "Data reload menu (F5)")) LIVE_PREVIEW_MENU();
  // Goes 0, 1, 2 and back to 0: off, labels, labels with obstructions.
  if (DEF(menu, 0, SC_F6, "NPC info overlay (F6)")) gs.debug_npc_info = (gs.debug_npc_info + 1) % 3;
  if (DEF(menu, 0, SC_F7, "Move the camera (F7)")) toggle_camera_pan();
  if (DEF(menu, 0, 0, "Switch graphics backend (S/C-F7)")) GFX_BACKEND_MENU();
  // The key and the caption are separate entries, and the captioned one does nothing: choosing
  // "Debug menu" inside the menu doesn't open it again. After the menu closes, the key check goes
  // on with the entries below.
  if (DEF(menu, 0, SC_F8, "")) DEBUG_MENU();
  DEF(menu, 0, 0, "Debug menu (F8)");
  const int32_t errors = LOGGED_ERROR_COUNT();
  // Three errors give "View g_debug.txt: 3 errors (S/C-F8)", none gives "View g_debug.txt log
  // (S/C-F8)".
  const std::string log_caption = "View g_debug.txt" +
                                  (errors > 0 ? ": " + std::to_string(errors) + " errors" : std::string(" log")) +
                                  " (S/C-F8)";
  if (DEF(menu, 0, 0, log_caption)) OPEN_DOCUMENT(log_dir + "g_debug.txt");
  if (DEF(menu, kDefShiftOrCtrl, SC_F9,
          std::string(script_run.script_profiling ? "Stop" : "Start") + " script profiling (S/C-F9)"))
    toggle_script_profiling();
  // The key steps through the debugger's states, while the menu entry below goes straight to state
  // 2.
  if (DEF(menu, 0, SC_F10, "")) {
    LOOPVAR(gs.debug_scripts, 0, 2, 1);
    gs.debug_tags = 0;
  }
  if (DEF(menu, 0, 0, "Script debugger (F10)")) {
    gs.debug_scripts = 2;
    gs.debug_tags = 0;
  }
  if (DEF(menu, kDefShiftOrCtrl, SC_F10, "Toggle script logging (S/C-F10)")) toggle_script_logging();
  if (DEF(menu, 0, SC_F11, "Walk through walls (F11)")) {
    gs.walk_through_walls = gs.walk_through_walls ? 0 : -1;
    message("Walk through walls: " + yes_no(gs.walk_through_walls), 36);
  }
  if (DEF(menu, 0, 0, "Macro record/replay menu (S/C-F11)")) MACRO_CONTROLS();
  if (DEF(menu, 0, 0, "Screenshot (F12)")) SCREENSHOT();
  if (DEF(menu, 0, 0, "Record .gif video (Shft/Ctrl-F12)")) TOGGLE_RECORDING_GIF();
  if (DEF(menu, 0, SC_PAUSE, "Pause game (Pause)")) {
    gs.paused = gs.paused ? 0 : -1;
    // INT_MAX ticks keep the word up for as long as the pause lasts; ending the pause sets the
    // count to 0 to take it away.
    if (gs.paused) message("PAUSED", INT_MAX);
    else gs.map_name_ticks = 0;
  }
  // The tag debugger scrolls with plus and minus: no tick-rate keys then.
  if (menu.captions || gs.debug_tags == 0) {
    // A higher tick rate means a shorter tick, hence -1 for plus and 1 for minus. Each direction
    // has two keys but just one caption.
    if (DEF(menu, kCtrl, SC_EQUALS, "")) change_tick_length(-1);
    if (DEF(menu, kCtrl, SC_NUMPAD_PLUS, "Increase tick rate (Ctrl +)")) change_tick_length(-1);
    if (DEF(menu, kCtrl, SC_MINUS, "")) change_tick_length(1);
    if (DEF(menu, kCtrl, SC_NUMPAD_MINUS, "Decrease tick rate (Ctrl -)")) change_tick_length(1);
  }
  DEF(menu, 0, 0, "[Hold down to speed up:] (Shift+Tab)");
  if (DEF(menu, 0, 0, "Show frames-per-second (Ctrl ~)")) TOGGLE_FPS_DISPLAY();
  if (DEF(menu, 0, 0, "Toggle window resizability")) toggle_resizability();
  for (int32_t zoom = 1; zoom <= 4; ++zoom)
    if (DEF(menu, 0, 0, "Zoom to " + std::to_string(zoom) + "x")) SET_SCALE_FACTOR(zoom, true);
  if (DEF(menu, 0, 0, "List slices to g_debug.txt")) dump_slices();
  if (DEF(menu, 0, 0, "Realign leader to grid")) realign_leader();
  if (DEF(menu, 0, 0, "Edit general preference bitsets")) EDIT_GENERAL_BITSETS();
  if (DEF(menu, 0, 0, "Edit backcompat bitsets")) EDIT_BACKCOMPAT_BITSETS();
  if (DEF(menu, 0, 0, "Show/test battle formations here")) BATTLE_FORMATION_TESTING_MENU(false);
  if (DEF(menu, 0, 0, "Show/test any battle formation")) BATTLE_FORMATION_TESTING_MENU(true);
  if (DEF(menu, 0, 0, "Enable/disable random battles")) {
    gs.debug_disable_battles = gs.debug_disable_battles ? 0 : -1;
    message(std::string("Random battles ") + (gs.debug_disable_battles ? "disabled" : "enabled"), 50);
  }
  if (DEF(menu, 0, 0, "(Advanced) Manipulate gen() array")) PATCHARRAY(gamedata_game.gen, "gen");
  if (DEF(menu, 0, 0, "(Advanced) Manipulate gmap() array")) PATCHARRAY(state_game.gmap, "gmap");
  // The caption names the mode to switch to. With two separate ifs instead of else, a switch to 0
  // would make the second entry be tried in the same walk.
  if (gamedata_game.gen[genDebugMode]) {
    if (DEF(menu, 0, 0, "Switch to release mode (hide errors)")) gamedata_game.gen[genDebugMode] = 0;
  } else {
    if (DEF(menu, 0, 0, "Switch to debug mode (show errors)")) gamedata_game.gen[genDebugMode] = 1;
  }
  if (DEF(menu, 0, 0, "Mouse Options")) EDIT_MOUSE_OPTIONS();
}

// No captions are being built and none is chosen, so this walk works from the keys alone.
void CHECK_DEBUG_KEYS() {
  DebugMenuDef menu;
  DEBUG_MENU_FUNCTIONS(menu);
}

void DEBUG_MENU() {
  DebugMenuDef menu;
  START_BUILDING_MENU(menu);
  DEBUG_MENU_FUNCTIONS(menu);
  // A copy, so the list stays as the player saw it while the second walk uses the same menu
  // object.
  const std::vector<std::string> captions = *menu.captions;
  const int32_t choice = MULTICHOICE("Debug Menu", captions, shell_run.debug_menu_choice, -1, "game_debug_menu");
  // Leaving the menu without a choice keeps the remembered position.
  if (choice < 0 || choice >= static_cast<int32_t>(captions.size())) return;
  // Remembered as a position, so the menu opens next time on the line last used.
  shell_run.debug_menu_choice = choice;
  // The choice is handed over as text, so the second walk has to build the same caption again for
  // it to be found.
  menu.chosen = captions[choice];
  DEBUG_MENU_FUNCTIONS(menu);
}

