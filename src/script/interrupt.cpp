/*
 * Runs the stuck-script dialog as a modal loop in the middle of a script run. Fibre timing is
 * stopped first; then a menu is built whose items carry a choice number, and each pass reads the
 * keys, acts or moves the selection, redraws the page and waits. The chosen number goes through
 * one switch that kills scripts, quits, opens the debugger or reloads, and its return value
 * becomes the dialog's. Both ways out of the loop share the same clean-up, which restores the
 * input state, clears the keys and restarts the timing.
 */
#include "script/interrupt.h"

#include "gamedata/boxes.h"
#include "gamedata/menudef.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "os/debug.h"
#include "script/debugger.h"
#include "script/fibres.h"
#include "script/interpreter.h"
#include "script/profiler.h"
#include "script/scriptdata.h"
#include "script/scripterr.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "text/text.h"
#include "ui/dialogs.h"
#include "ui/gamemenus.h"
#include "ui/helpviewer.h"
#include "ui/menus.h"
#include "util/strings.h"

#include <algorithm>
#include <string>
#include <vector>

int32_t (*script_interrupt_seam)() = nullptr;

namespace {

constexpr int32_t kPosEnd = 80800000;  // against the bottom edge

// Stored as each item's data, so the action follows the item and not its row; the reload item can
// be absent without shifting the others.
enum Choice : int32_t {
  kContinue = 0,
  kStopFibre = 2,
  kStopAll = 3,
  kExitGame = 4,
  kDebugger = 5,
  kReload = 6,
};

bool pressed(int32_t key) { return KEYVAL(key) > 1; }

int32_t page_width(int32_t page) {
  Frame* frame = VPAGE_FRAME(page);
  return frame ? frame->w : resolution.x;
}

// What the chosen item does; the dialog's result.
int32_t act(int32_t choice) {
  switch (choice) {
    case kStopFibre:
      KILLSCRIPTTHREAD();
      return -1;
    case kStopAll:
      KILLALLSCRIPTS();
      return -1;
    case kExitGame:
      DEBUG("script_interrupt: User opted to quit");
      debug_hooks.EXITPROGRAM(false, 1);
      return 0;  // only when the exit hook returns (tests)
    case kDebugger:
      GAMESTATE.debug_scripts = 2;
      SCRIPTWATCHER(GAMESTATE.debug_scripts, false);
      return -1;
    case kReload:
      RELOAD_SCRIPTS(true);
      return 0;
    default:
      return 0;
  }
}

}  // namespace

int32_t SCRIPT_INTERRUPT() {
  if (script_interrupt_seam) return script_interrupt_seam();
  // Must come before the modal loop, or the time the player spends reading would be charged to the
  // scripts in the chain.
  STOP_FIBRE_TIMING();
  const std::string text = "A script may be stuck in an infinite loop. Press F1 for more help\n\n"
                           "  Call chain (current script last):\n" +
                           SCRIPT_CALL_CHAIN(true);
  std::vector<std::string> lines;
  // A 320-wide page gives (320 - 16) / 8 = 38 columns; the floor of 80 pixels keeps at least 10 on
  // a very narrow page.
  SPLIT(WORDWRAP(text, std::max(80, page_width(vpage) - 16) / 8), lines, "\n");
  DEBUG("Script interrupted: " + SCRIPT_CALL_CHAIN(false));

  MenuDef menu;
  APPEND_MENU_ITEM(menu, "Continue running", 0, 0, kContinue);
  APPEND_MENU_ITEM(menu, "Stop the script fibre", 0, 0, kStopFibre);
  APPEND_MENU_ITEM(menu, "Stop all scripts", 0, 0, kStopAll);
  APPEND_MENU_ITEM(menu, "Exit game", 0, 0, kExitGame);
  APPEND_MENU_ITEM(menu, "Enter script debugger", 0, 0, kDebugger);
  if (state_run.master_channel) APPEND_MENU_ITEM(menu, "Reload scripts", 0, 0, kReload);
  menu.anchor_vert = 0;
  // The menu moves down 10 pixels per wrapped line: 6 lines give 5 * 10 - 62 = -12.
  menu.offset.y = (static_cast<int32_t>(lines.size()) - 1) * 10 - 62;
  menu.border = -4;
  MenuState state;
  INIT_MENU_STATE(state, menu);

  PUSH_AND_RESET_GFXIO_STATE();
  int32_t result = 0;
  while (true) {
    SETWAIT(55);
    SETKEYS(false);
    // Cancelling leaves result at 0, the same answer as "Continue running".
    if (pressed(CC_CANCEL)) break;
    if (pressed(SC_F1)) SHOW_HELP("game_script_interrupt");
    const bool valid = state.pt >= 0 && state.pt < static_cast<int32_t>(menu.items.size());
    // Tested before USEMENU, so a key press acts on the row selected at the end of the previous
    // pass.
    if (valid && ENTER_SPACE_CLICK(state)) {
      result = act(menu.items[state.pt]->data);
      break;
    }
    USEMENU(state, menu);

    CLEARPAGE(vpage);
    const int32_t w = page_width(vpage);
    CENTERBOX(w / 2, 12, w - 10, 15, 3, vpage);
    TEXTCOLOR(gamedata_run.uilook[uiText], 0);
    PRINTSTR("A script is stuck", w / 2 - 68, 7, vpage);
    for (size_t i = 0; i < lines.size(); ++i) PRINTSTR(lines[i], 8, 25 + 10 * static_cast<int32_t>(i), vpage);
    DRAW_MENU(menu, state, vpage);
    if (state.pt >= 0 && state.pt < static_cast<int32_t>(menu.items.size()) &&
        menu.items[state.pt]->data == kDebugger) {
      WRAPPRINT("The debugger is a usability train-wreck!\nPress F1 inside the debugger to see help", 0, kPosEnd,
                gamedata_run.uilook[uiSelected], vpage, w, false);
    }
    SETVISPAGE(vpage, true);
    DOWAIT();
  }
  POP_GFXIO_STATE();
  CLEARKEYS();  // the keys that answered the dialog don't reach the game or interrupt again
  CLEARPAGE(vpage);
  SETVISPAGE(vpage, true);
  delay_interpreter_checks(false);
  // Reads nowscript afresh: if the choice left no script running, this does nothing.
  START_FIBRE_TIMING();
  return result;
}
