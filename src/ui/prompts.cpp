/*
 * Runs two modal loops that own the screen and keyboard until the user confirms or cancels. Each
 * tick sets the wait, reads the keys, acts on them, draws into ui_run.dpage and swaps that page
 * with vpage to show it. The string prompt edits a working copy and draws a slice tree over a
 * saved picture of the screen, while the file name prompt repaints its whole page. Both can hand
 * control to another screen in mid-loop, through the slice editor hook, the browser, help or a
 * question box.
 */
#include "ui/prompts.h"

#include "gamedata/texthelpers.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "os/folders.h"
#include "os/paths.h"
#include "slices/slicelookup.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "slices/slicetext.h"
#include "text/text.h"
#include "ui/browse.h"
#include "ui/dialogs.h"
#include "ui/grabbers.h"
#include "ui/helpviewer.h"
#include "ui/menus.h"
#include "util/util.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// Lets F6 call the hook without a null test.
void no_slice_editor(Slice*&, int32_t, const std::string&, bool, bool) {}

bool pressed(int32_t key) { return KEYVAL(key) > 1; }
int32_t ui_colour(int32_t role) { return drawing_hooks.uilook(role); }

constexpr int32_t kPosCentred = 40400000;      // centred, no clamp
constexpr int32_t kPosCentredKept = 222200000;  // centred and kept on the page
constexpr char kPromptCollection[] = "prompt_for_string.slice";

// The prompt's box when the program's data has no collection of its own: a
// box centred on the screen, the caption at its top, the text below.
void build_default_prompt(Slice* root) {
  // Only the height is set here, because PROMPT_FOR_STRING sets the width on every tick. The
  // lookup codes below are how it finds the two texts, in this tree or a loaded one.
  root->Height = 40;
  root->AnchorHoriz = root->AlignHoriz = 1;
  root->AnchorVert = root->AlignVert = 1;
  Slice* box = NEWRECTANGLESLICE(root);
  box->Fill = 1;
  CHANGERECTANGLESLICE(box, 1);
  Slice* caption = NEWTEXTSLICE(box);
  caption->Lookup = SL_EDITOR_PROMPT_FOR_STRING_CAPTION;
  caption->AnchorHoriz = caption->AlignHoriz = 1;
  caption->Y = 6;
  Slice* text = NEWTEXTSLICE(box);
  text->Lookup = SL_EDITOR_PROMPT_FOR_STRING_TEXT;
  text->AnchorHoriz = text->AlignHoriz = 1;
  text->Y = 22;
}

std::string current_folder() {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::current_path(ec);
  return ec ? std::string(".") : p.string();
}

std::string trim_spaces(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  // A string of spaces alone must leave here, since substr would throw on npos. For "  ab " the
  // start is 2 and the last kept index 3, giving "ab".
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

void draw_filename_screen(const std::string& question, const std::string& folder, const std::string& name,
                          const std::string& extension, bool name_focus, int32_t flash) {
  CLEARPAGE(ui_run.dpage, ui_colour(0));
  EDGEPRINT(question, kPosCentred, 20, ui_colour(13), ui_run.dpage);
  EDGEPRINT("Output directory (TAB to select):", kPosCentred, 35, ui_colour(13), ui_run.dpage);
  // flash is 0 or 1, so the focused row alternates between roles 3 and 4 while the other stays at
  // role 1.
  const int32_t focus_col = ui_colour(3 + flash), plain_col = ui_colour(1);
  TEXTCOLOR(name_focus ? plain_col : focus_col, ui_colour(7));
  PRINTSTR(DECODE_FILENAME(folder), kPosCentredKept, 45, ui_run.dpage);
  TEXTCOLOR(name_focus ? focus_col : plain_col, ui_colour(7));
  PRINTSTR((name.empty() ? std::string("<type filename>") : name) + FGTAG(ui_colour(13)) + extension,
           kPosCentred, 60, ui_run.dpage, true);
  // After the swap dpage holds an older frame, which is why drawing starts with CLEARPAGE.
  std::swap(vpage, ui_run.dpage);
  SETVISPAGE(vpage, true);
}

}  // namespace

const EditorHooks default_editor_hooks = {.SLICE_EDITOR = &no_slice_editor};
EditorHooks editor_hooks = default_editor_hooks;

bool PROMPT_FOR_STRING(std::string& s, const std::string& caption, int32_t maxlen) {
  Slice* root = NEWSLICEOFTYPE(slContainer, nullptr);
  const std::string file = FINDDATAFILE(kPromptCollection, false);
  if (!file.empty()) {
    SLICELOADFROMFILE(root, file);
  } else {
    build_default_prompt(root);
  }
  CHANGETEXTSLICE(LOOKUPSLICESAFE(SL_EDITOR_PROMPT_FOR_STRING_CAPTION, root, slText), caption);
  // Typing goes into this copy; s is assigned only on Enter.
  std::string work = s;
  CHANGETEXTSLICE(LOOKUPSLICESAFE(SL_EDITOR_PROMPT_FOR_STRING_TEXT, root, slText), work);
  const int32_t holdpage = ALLOCATEPAGE();
  COPYPAGE(vpage, holdpage);
  bool result = false;
  SETKEYS(true);
  while (true) {
    SETWAIT(40);
    SETKEYS(true);
    // Eight pixels per character plus 58, at least 300 and at most the screen width: 10 characters
    // give 138, raised to 300, and 40 give 378 if the screen is that wide.
    root->Width = BOUND(8 * static_cast<int32_t>(work.size()) + 58, 300, resolution.x);
    if (pressed(SC_F6)) editor_hooks.SLICE_EDITOR(root, -1, kPromptCollection, false, true);
    // The editor may have changed the tree: look the text up each tick.
    Slice* text = LOOKUPSLICESAFE(SL_EDITOR_PROMPT_FOR_STRING_TEXT, root, slText);
    // Tested before Enter, so cancel wins when both arrive in one tick.
    if (pressed(CC_CANCEL)) break;
    if (pressed(SC_ANY_ENTER)) {
      // The grabber runs further down, so without an F6 edit the slice still holds the text of the
      // previous tick.
      s = GETTEXTSLICESTRING(text);
      result = true;
      break;
    }
    STRGRABBER(work, maxlen);
    CHANGETEXTSLICE(text, work);
    // The saved screen goes down first on every tick; otherwise a box that has become narrower
    // would leave its old edges behind.
    COPYPAGE(holdpage, ui_run.dpage);
    DRAWSLICE(root, ui_run.dpage);
    std::swap(vpage, ui_run.dpage);
    SETVISPAGE(vpage, true);
    DOWAIT();
  }
  SETKEYS(false);
  FREEPAGE(holdpage);
  DELETESLICE(root);
  return result;
}

std::string INPUTFILENAME(const std::string& question, const std::string& extension, std::string& folder,
                          const std::string& helpkey, const std::string& default_name, bool allow_overwrite) {
  std::string name = default_name;
  // Must come before the empty test, so that a path trimmed to nothing also falls back to the
  // current folder. folder is the caller's variable and keeps these changes even after a cancel.
  if (!folder.empty() && REAL_ISFILE(folder)) folder = TRIMFILENAME(folder);
  if (folder.empty()) folder = current_folder();
  bool name_focus = true;
  int32_t flash = 0;
  SETKEYS(true);
  while (true) {
    SETWAIT(55);
    SETKEYS(true);
    flash ^= 1;
    if (pressed(CC_CANCEL)) break;
    if (pressed(SC_F1)) SHOW_HELP(helpkey);
    // With only two rows, up and down do the same thing.
    if (pressed(CC_UP) || pressed(CC_DOWN)) name_focus = !name_focus;
    // Tab opens the browser from either row, Enter or Space only from the folder row, because the
    // name row needs them for confirming and typing.
    if (pressed(SC_TAB) || (!name_focus && ENTER_OR_SPACE())) {
      // The browser gets a copy, so folder stays as it was unless the answer passes all three
      // tests below.
      std::string start = folder;
      const std::string chosen = BROWSE(browseDir, start, "", "browse_for_folder");
      // The browser answers a folder with its trailing slash; the name is joined with one.
      if (!chosen.empty() && ISDIR(chosen) && DIRISWRITEABLE(chosen)) folder = TRIM_TRAILING_SLASHES(chosen);
      SETKEYS(true);
    } else if (name_focus) {
      STRGRABBER(name, 40);
      if (pressed(SC_DELETE)) name.clear();
      // Cleaned on every tick, so the name on screen is the one that will be tested.
      name = FIXFILENAME(name);
      if (pressed(SC_ANY_ENTER)) {
        // Trimmed only on Enter: doing it on each tick would remove the space in "my map" before
        // the second word could be typed.
        name = trim_spaces(name);
        if (!name.empty()) {
          const std::string base = folder + SLASH + name;
          // The extension counts for the test but is not returned: folder "out", name "map" and
          // extension ".txt" test map.txt inside out and return the path ending in "map".
          if (IS_NOT_FILE(base + extension)) {
            SETKEYS(false);
            return base;
          }
          // Answering No, or getting the notice, keeps the loop running with the name still there
          // to change.
          if (allow_overwrite) {
            if (YESNO("That already exists, overwrite?", true, false)) {
              SETKEYS(false);
              return base;
            }
          } else {
            NOTIFICATION(name + extension + " already exists");
          }
        }
      }
    }
    draw_filename_screen(question, folder, name, extension, name_focus, flash);
    DOWAIT();
  }
  SETKEYS(false);
  return "";
}

void reset_prompts_state() { editor_hooks = default_editor_hooks; }
