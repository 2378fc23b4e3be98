/*
 * Runs the modal macro and replay menus, which the input code reaches through the function
 * pointers in macro_hooks once INSTALL_INPUT_MENUS has set them. Both menus pause what is running,
 * switch to the normal palette and undo that on the way out. The current macro is the file named
 * by macrofile: recording and replaying are started on it, loading copies a chosen file over it
 * and saving copies it elsewhere. Loading and saving come back to the macro menu, while the other
 * choices close it.
 */
#include "ui/inputmenus.h"

#include "gamedata/fades.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "input/macros.h"
#include "input/replay.h"
#include "os/filelayer.h"
#include "os/paths.h"
#include "ui/browse.h"
#include "ui/dialogs.h"
#include "ui/helpviewer.h"
#include "ui/prompts.h"
#include "util/report.h"
#include "util/strings.h"

#include <algorithm>
#include <vector>

namespace {

// load_macro spells this extension out again in its browse pattern, so the two must change
// together.
constexpr const char* kMacroExtension = ".twkkeys";

// The help viewer, for macro_hooks.SHOW_HELP.
void show_help(const std::string& helpkey) { SHOW_HELP(helpkey); }

// The saved screen, darkened, under the menu.
void draw_macro_menu_background(int32_t holdpage) {
  // Starts from the clean copy at each showing, or the darkening would add up each time the menu
  // comes back.
  COPYPAGE(holdpage, vpage);
  const Frame* fr = VPAGE_FRAME(vpage);
  if (fr) FUZZYRECT(0, 0, fr->w, fr->h, drawing_hooks.uilook(0), vpage, 40);
}

bool macro_exists() { return !macrofile.empty() && ISFILE(macrofile); }

// Choices of the macro menu, by their index in the full list.
enum MacroChoice : int32_t {
  // MULTICHOICE answers with an index, so these values must follow the order of the entries in
  // MACRO_MENU. The last three exist only while there is a macro, which is why they stand at the
  // end.
  kCancel = 0,
  kLoad = 1,
  kRecord = 2,
  kPlayOnce = 3,
  kPlayTimes = 4,
  kSave = 5,
};

void load_macro() {
  std::string start;
  const std::string path = BROWSE(browseAny, start, "*.twkkeys");
  if (path.empty()) return;
  // Replaces the current macro. The menu tests macro_exists again when it returns, so the play and
  // save entries appear after a first load.
  if (!copyfile(path, macrofile)) showerror(("Couldn't make a copy of " + path).c_str(), false, false);
}

void save_macro() {
  std::string folder;
  const std::string name =
      INPUTFILENAME("Input a filename to save to", kMacroExtension, folder, "", "", true);
  if (name.empty()) return;
  const std::string target = name + kMacroExtension;
  if (!copyfile(macrofile, target)) showerror(("Couldn't write to " + target).c_str(), false, false);
}

void play_macro_several_times() {
  std::string answer;
  PROMPT_FOR_STRING(answer, "Number of macro repetitions?", 40);
  // Text that is no number gives -1 and, like 0 or a negative count, starts no replay; the menu
  // closes all the same.
  const int32_t times = STR2INT(answer, -1);
  if (times <= 0) return;
  vpage_hooks.SHOW_OVERLAY_MESSAGE("Replaying macro " + std::to_string(times) + " time(s)", 3.0);
  START_REPLAYING_INPUT(macrofile, times);
}

}  // namespace

void INSTALL_INPUT_MENUS() {
  macro_hooks.MACRO_MENU = &MACRO_MENU;
  macro_hooks.REPLAY_MENU = &REPLAY_MENU;
  macro_hooks.SHOW_HELP = &show_help;
}

void reset_inputmenus_state() {
  macro_hooks.MACRO_MENU = default_macro_hooks.MACRO_MENU;
  macro_hooks.REPLAY_MENU = default_macro_hooks.REPLAY_MENU;
  macro_hooks.SHOW_HELP = default_macro_hooks.SHOW_HELP;
}

void MACRO_MENU() {
  PAUSE_REPLAYING_INPUT();
  PAUSE_RECORDING_INPUT();
  ENSURE_NORMAL_PALETTE();
  const int32_t holdpage = ALLOCATEPAGE();
  COPYPAGE(vpage, holdpage);

  int32_t choice = kPlayOnce;  // remembered between showings
  bool showing = true;
  while (showing) {
    draw_macro_menu_background(holdpage);
    std::vector<std::string> entries = {"Cancel", "Load macro from file", "Start recording macro"};
    std::string prompt = "Macro Recording & Replay\n(See F1 help file for information.)";
    if (macro_exists()) {
      entries.insert(entries.end(), {"Play back last recorded macro", "Play back last recorded macro # times",
                                     "Save last recorded macro to file"});
    } else {
      prompt += "\nNo macro recorded yet.";
    }
    // Without a macro the list ends at index 2, so the initial choice 3 is lowered to "Start
    // recording macro" instead of pointing past the end.
    const int32_t last = static_cast<int32_t>(entries.size()) - 1;
    choice = MULTICHOICE(prompt, entries, std::min(choice, last), kCancel, "share_macro_menu");

    switch (choice) {
      case kLoad: load_macro(); break;
      case kSave: save_macro(); break;
      case kRecord:
        vpage_hooks.SHOW_OVERLAY_MESSAGE("Recording macro, Shift/Ctrl+F11 to stop", 2.0);
        START_RECORDING_INPUT(macrofile);
        showing = false;
        break;
      case kPlayOnce:
        vpage_hooks.SHOW_OVERLAY_MESSAGE("Replaying macro", 3.0);
        START_REPLAYING_INPUT(macrofile, 1);
        showing = false;
        break;
      case kPlayTimes:
        play_macro_several_times();
        showing = false;
        break;
      default: showing = false; break;
    }
  }

  // Every choice that ends the loop passes through here, so the page is freed, and the palette and
  // the pauses are undone, also after a replay or recording was started.
  COPYPAGE(holdpage, vpage);
  FREEPAGE(holdpage);
  RESTORE_PREVIOUS_PALETTE();
  RESUME_REPLAYING_INPUT();
  RESUME_RECORDING_INPUT();
}

void REPLAY_MENU() {
  PAUSE_REPLAYING_INPUT();
  ENSURE_NORMAL_PALETTE();
  const double speed_was = replay_speed;
  // The menu itself runs at normal speed. Only resuming puts the former speed back; ending the
  // replay leaves 1.0 set here.
  replay_speed = 1.0;
  const int32_t choice = MULTICHOICE("Stop replaying recorded input?", {"Resume Replay", "End Replay"}, 0, 0);
  if (choice == 1) {
    STOP_REPLAYING_INPUT("Playback cancelled.", errError);
  } else {
    replay_speed = speed_was;
    RESUME_REPLAYING_INPUT();
  }
  RESTORE_PREVIOUS_PALETTE();
}
