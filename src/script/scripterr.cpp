/*
 * Turns a report into a log line and, unless it is filtered out, a full-screen dialog with its own
 * input loop. SCRIPTERR filters in stages: the suppress level drops a report before it is logged,
 * while the display check and the hidden keys act after logging. Choices made in the dialog change
 * those filters through state_run and script_run, so they govern later reports. The depth counter
 * brackets the dialog because a debugger opened from it can report again and open another.
 */
#include "script/scripterr.h"

#include "gamedata/boxes.h"
#include "gamedata/gen.h"
#include "gamedata/menudef.h"
#include "gamedata/scripttables.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "os/debug.h"
#include "sliceedit/sliceedit.h"
#include "state/gameglobals.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/playtimer.h"
#include "script/fibres.h"
#include "script/debugger.h"
#include "script/interpreter.h"
#include "script/profiler.h"
#include "script/scriptcommands.h"
#include "script/scriptdata.h"
#include "script/scriptstate.h"
#include "text/text.h"
#include "ui/dialogs.h"
#include "ui/gamemenus.h"
#include "ui/helpviewer.h"
#include "ui/menus.h"
#include "util/hashtable.h"
#include "util/report.h"
#include "util/strings.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

void (*scripterr_dialog_seam)(const std::string& msg, int32_t errlvl) = nullptr;

namespace {

constexpr int32_t kPosCentred = 40400000;  // centred on the page
constexpr int32_t kPosEnd = 80800000;      // against the right or bottom edge

// The dialog's choice values.
enum Choice : int32_t {
  kIgnore = 0,
  kSuppressAll = 1,
  kStopScript = 2,
  kHideError = 3,
  kExitGame = 4,
  kSliceDebugger = 5,
  kScriptDebugger = 6,
  kReloadScripts = 7,
};

bool pressed(int32_t key) { return KEYVAL(key) > 1; }

// Position keys and message hashes share this one list, so callers look up each kind separately
// and either match hides the report.
bool hidden(int64_t key) {
  return std::find(script_run.hidden_script_errors.begin(), script_run.hidden_script_errors.end(), key) !=
         script_run.hidden_script_errors.end();
}

int64_t message_key(const std::string& msg) { return STRHASH(msg); }

// The running script's position key; 0 when none runs.
int64_t position_key() {
  if (script_play.nowscript < 0 || script_play.nowscript > script_records) return 0;
  const OldScriptState& st = script_play.scrat[script_play.nowscript];
  // Script 12 at word 345 gives 1200345. The product is made in 64 bits because an id from 21475
  // up would overflow int32.
  return int64_t{st.id} * 100000 + st.ptr;
}

std::string dialog_title(int32_t errlvl, bool inside) {
  if (errlvl <= 0) return "";
  if (errlvl == 1) return inside ? "Script Diagnostic" : "Diagnostic";
  if (errlvl <= 3) return inside ? "Script Warning" : "Warning";
  if (errlvl <= 7) return inside ? "Script Error!" : "Error!";
  return "Impossible error/engine bug!";
}

// Falls back to the screen resolution when the page has no frame, so the layout still has a width
// to work with.
int32_t page_width(int32_t page) {
  Frame* frame = VPAGE_FRAME(page);
  return frame ? frame->w : resolution.x;
}

// Runs the dialog until a choice closes it.
// msg is the message as reported: "Hide this error" hides its text.
void run_error_dialog(const std::string& title, const std::vector<std::string>& lines, bool inside,
                      const std::string& msg) {
  // Some entries are conditional, so an entry's index varies; each carries its Choice value as
  // data, and the code below tests that instead of the position.
  MenuDef menu;
  APPEND_MENU_ITEM(menu, "Ignore", 0, 0, kIgnore);
  APPEND_MENU_ITEM(menu, "Don't display any more script errors", 0, 0, kSuppressAll);
  if (inside) APPEND_MENU_ITEM(menu, "Stop this script", 0, 0, kStopScript);
  APPEND_MENU_ITEM(menu, "Hide this error", 0, 0, kHideError);
  APPEND_MENU_ITEM(menu, "Exit game", 0, 0, kExitGame);
  APPEND_MENU_ITEM(menu, "Enter slice debugger", 0, 0, kSliceDebugger);
  const bool debugger_on = GAMESTATE.debug_scripts != 0;
  // SCRIPTERR raises the depth before calling here, so 1 means the outermost dialog. A nested one
  // offers neither the debugger nor a reload.
  if (script_run.scripterr_dialog_depth == 1) {
    APPEND_MENU_ITEM(menu, debugger_on ? "Return to script debugger" : "Enter script debugger", 0, 0,
                     kScriptDebugger);
    if (state_run.master_channel) APPEND_MENU_ITEM(menu, "Reload scripts", 0, 0, kReloadScripts);
  }
  // Moves the menu down 10 pixels for each further text line, matching the line spacing used when
  // drawing: 3 lines give 10 * 2 - 62 = -42.
  menu.offset.y = 10 * (static_cast<int32_t>(lines.size()) - 1) - 62;
  menu.anchor_vert = 0;
  menu.border = -4;
  MenuState state;
  INIT_MENU_STATE(state, menu);
  // With the debugger already on, the cursor starts on its entry, so confirming at once returns to
  // it.
  if (script_run.scripterr_dialog_depth == 1 && debugger_on) {
    for (size_t i = 0; i < menu.items.size(); ++i) {
      if (menu.items[i]->data == kScriptDebugger) state.pt = static_cast<int32_t>(i);
    }
  }

  // The loop is left by break alone, so the matching POP_GFXIO_STATE after it runs on each way
  // out, including when the exit hook returns.
  PUSH_AND_RESET_GFXIO_STATE();
  while (true) {
    SETWAIT(55);
    SETKEYS(false);
    // Cancelling has the same effect as "Ignore": the dialog closes and no filter changes.
    if (pressed(CC_CANCEL)) break;
    if (pressed(SC_F1)) SHOW_HELP("game_scripterr");
    const bool valid = state.pt >= 0 && state.pt < static_cast<int32_t>(menu.items.size());
    const int32_t choice = valid ? menu.items[state.pt]->data : -1;
    if (valid && ENTER_SPACE_CLICK(state)) {
      bool leave = true;
      switch (choice) {
        case kIgnore:
          break;
        case kSuppressAll:
          // Levels up to 7 are now dropped before logging as well; engine bugs, from 8 up, still
          // come through.
          state_run.err_suppress_lvl = 7;
          break;
        case kStopScript:
          KILLSCRIPTTHREAD();
          break;
        case kHideError:
          // Two keys are stored: the first hides any later message from this code position, the
          // second hides this message wherever it is raised. The message is hashed as reported,
          // without the prefix and call chain added for display, because SCRIPTERR looks it up in
          // that form.
          script_run.hidden_script_errors.push_back(position_key());
          script_run.hidden_script_errors.push_back(message_key(msg));
          break;
        case kExitGame:
          DEBUG("scripterr: User opted to quit");
          debug_hooks.EXITPROGRAM(false, 1);
          break;
        case kSliceDebugger:
          SLICE_EDITOR(state_game.SliceTable.Root, 0, "", false, false);
          // The slice editor returns to this dialog, so the player can still choose what to do
          // about the error.
          leave = false;
          break;
        case kScriptDebugger:
          GAMESTATE.debug_scripts = 2;
          SCRIPTWATCHER(GAMESTATE.debug_scripts, false);
          break;
        case kReloadScripts:
          RELOAD_SCRIPTS(true);
          break;
        default:
          leave = false;
      }
      if (leave) break;
    }
    USEMENU(state, menu);

    CLEARPAGE(vpage);
    const int32_t w = page_width(vpage);
    CENTERBOX(w / 2, 12, w - 10, 15, 3, vpage);
    TEXTCOLOR(gamedata_run.uilook[uiText], 0);
    PRINTSTR(title, kPosCentred, 7, vpage);
    for (size_t i = 0; i < lines.size(); ++i) PRINTSTR(lines[i], 8, 25 + 10 * static_cast<int32_t>(i), vpage);
    DRAW_MENU(menu, state, vpage);
    if (state.pt >= 0 && state.pt < static_cast<int32_t>(menu.items.size()) &&
        menu.items[state.pt]->data == kScriptDebugger) {
      WRAPPRINT("The debugger is a usability train-wreck!\nPress F1 inside the debugger to see help", 0, kPosEnd,
                gamedata_run.uilook[uiSelected], vpage, w, false);
    }
    SETVISPAGE(vpage, true);
    // An automated run has nobody to answer, so the dialog is drawn once, recorded as a
    // checkpoint, and the program exits.
    if (state_run.autotest_mode) {
      WRITE_CHECKPOINT();
      debug_hooks.EXITPROGRAM(false, 1);
      break;  // only when the exit hook returns (tests)
    }
    DOWAIT();
  }
  POP_GFXIO_STATE();
}

}  // namespace

bool SHOULD_DISPLAY_ERROR_TO_USER(int32_t errlvl) {
  // Levels 6 and up are shown even outside debug mode; at 5 and below a player sees nothing,
  // though SCRIPTERR has already logged the report.
  if (errlvl > 5) return true;
  return gamedata_game.gen[genDebugMode] != 0;
}

std::string SCRIPT_CALL_CHAIN(bool trim) {
  if (script_play.nowscript < 0) return "(No scripts running)";
  const int32_t top = std::min(script_play.nowscript, script_records);
  std::string text = SCRIPTNAME(script_play.scrat[top].id);
  for (int32_t i = top - 1; i >= 0; --i) {
    // A negative state belongs to a suspended fibre, so this record and those below it aren't
    // callers of the running script. Walking down and prepending leaves the outermost caller
    // first, as in "a -> b -> c".
    if (script_play.scrat[i].state < 0) break;
    text = SCRIPTNAME(script_play.scrat[i].id) + " -> " + text;
  }
  // The end is kept because the running script is named last; a trimmed chain is 154 characters
  // with the " ..." in front.
  if (trim && text.size() > 150) text = " ..." + text.substr(text.size() - 150);
  return text;
}

void SCRIPTERR(const std::string& msg, int32_t errlvl) {
  // This comes before the log line, so a suppressed report leaves no trace at all.
  if (errlvl <= state_run.err_suppress_lvl) return;
  const bool inside = script_game.insideinterpreter;
  const std::string chain = inside ? SCRIPT_CALL_CHAIN(false) : "";
  DEBUG("Scripterr(" + std::to_string(errlvl) + "): " + chain + ": " + msg);
  if (!SHOULD_DISPLAY_ERROR_TO_USER(errlvl)) return;
  // Checked after logging, so hiding an error silences its dialog while the log still records each
  // occurrence.
  if (script_play.nowscript >= 0 && hidden(position_key())) return;
  if (hidden(message_key(msg))) return;
  if (scripterr_dialog_seam) {
    scripterr_dialog_seam(msg, errlvl);
    return;
  }

  // Timing stops while the dialog is open and restarts after it, so the player's reading time
  // isn't charged to the script.
  STOP_FIBRE_TIMING();
  ++script_run.scripterr_dialog_depth;
  std::string text = msg;
  if (errlvl == 7) text = "Script data may be corrupt or unsupported:\n" + text;
  if (errlvl > 7) text = "PLEASE REPORT THIS POSSIBLE ENGINE BUG\n" + text;
  text += "\n\n  Call chain (current script last):\n" + SCRIPT_CALL_CHAIN(true);
  // Characters per line at 8 pixels each, with a 16 pixel margin: a 320 pixel page gives 304 / 8 =
  // 38. The floor of 80 pixels keeps at least 10 characters on a very narrow page.
  const int32_t width = std::max(80, page_width(vpage) - 16) / 8;
  std::vector<std::string> lines;
  SPLIT(WORDWRAP(text, width), lines, "\n");
  run_error_dialog(dialog_title(errlvl, inside), lines, inside, msg);

  --script_run.scripterr_dialog_depth;
  delay_interpreter_checks(false);  // the time only; the first-check flag stays as it is
  START_FIBRE_TIMING();
}

void SCRIPT_LIMIT_ERROR(const std::string& msg) {
  SCRIPTERR(CURRENT_COMMAND_NAME() + ": " + msg, 6);
  if (script_game.insideinterpreter && script_play.nowscript >= 0 &&
      script_play.scrat[script_play.nowscript].state != stdone)
    KILLSCRIPTTHREAD();
}

void INSTALL_SCRIPTERR_HOOKS() {
  debug_hooks.SCRIPTERR = [](const std::string& msg, int errlvl) { SCRIPTERR(msg, errlvl); };
  debug_hooks.SHOULD_DISPLAY_ERROR_TO_USER = [](int errlvl) { return SHOULD_DISPLAY_ERROR_TO_USER(errlvl); };
}

