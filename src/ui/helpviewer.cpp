/*
 * Shows a help text in a box that slides over the current screen, lets the user search and scroll
 * it, and turns the same view into an editor on Ctrl+E. SHOW_HELP saves the graphics and input
 * state around run_help_viewer, whose loop edits or searches, works out the scroll offset and
 * draws one picture per pass. Reading and editing share one text, one cursor and one HelpScreen;
 * editing, once on, lasts until the viewer closes. Leaving with changed text asks whether to save
 * it. The import and export of strings stand apart from the viewer.
 */
#include "ui/helpviewer.h"

#include "gamedata/texthelpers.h"
#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "gfx/drawing.h"
#include "gfx/pacing.h"
#include "gfx/quantize.h"
#include "input/input.h"
#include "input/keys.h"
#include "os/debug.h"
#include "os/filehelpers.h"
#include "os/folders.h"
#include "os/paths.h"
#include "slices/slicearrange.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "slices/slicetext.h"
#include "text/text.h"
#include "ui/browse.h"
#include "ui/dialogs.h"
#include "ui/grabbers.h"
#include "ui/lineedit.h"
#include "ui/menus.h"
#include "ui/prompts.h"
#include "util/util.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <vector>

namespace {

constexpr char kHelpHelp[] = "share_helphelp";
// Lies outside the real directions: -1 back, 1 onward, and 0 when the search text was typed or
// cleared.
constexpr int32_t kUnset = -99;  // no search direction this tick

bool pressed(int32_t key) { return KEYVAL(key) > 1; }
bool down(int32_t key) { return KEYVAL(key) != 0; }
std::string quoted(const std::string& s) { return "\"" + s + "\""; }
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A help key becomes part of a file name: one that could leave the help
// folder names no file.
bool helpkey_is_file_name(const std::string& key) {
  return key.find('/') == std::string::npos && key.find('\\') == std::string::npos &&
         key.find("..") == std::string::npos;
}

std::string help_file(const std::string& folder, const std::string& key) { return folder + SLASH + key + ".txt"; }

// The slice tree: root, a padding container, the box, and inside that the scroll area with the
// text. The status lines hang from the padding container, so they stay put while the text scrolls.
// The struct owns root and the other pointers lead into its tree; a copy would delete the same
// slices twice, so copying is disabled.
struct HelpScreen {
  Slice* root = nullptr;
  Slice* box = nullptr;
  Slice* status_left = nullptr;
  Slice* status_right = nullptr;
  Slice* scroll = nullptr;
  Slice* text = nullptr;

  HelpScreen() {
    root = NEWSLICEOFTYPE(slContainer, nullptr);
    Slice* pad = NEWSLICEOFTYPE(slContainer, root);
    pad->Fill = 1;
    pad->PaddingTop = pad->PaddingLeft = pad->PaddingRight = pad->PaddingBottom = 4;
    RectangleSliceData boxdat;
    boxdat.style = 1;
    box = NEWRECTANGLESLICE(pad, boxdat);
    box->Fill = 1;
    box->PaddingTop = box->PaddingLeft = box->PaddingRight = box->PaddingBottom = 8;
    TextSliceData statusdat;
    statusdat.s = "Type to search";
    statusdat.use_render_text = true;
    status_left = NEWTEXTSLICE(pad, statusdat);
    statusdat.s = "";
    status_right = NEWTEXTSLICE(pad, statusdat);
    for (Slice* sl : {status_left, status_right}) {
      sl->AnchorVert = sl->AlignVert = 2;
      sl->Y = -4;
    }
    status_left->X = 3;
    status_right->AnchorHoriz = status_right->AlignHoriz = 2;
    status_right->X = -3;
    Slice* inner = NEWSLICEOFTYPE(slContainer, box);
    inner->Fill = 1;
    scroll = NEWSCROLLSLICE(inner);
    scroll->Fill = 1;
    TextSliceData textdat;
    textdat.wrap = true;
    textdat.use_render_text = true;
    text = NEWTEXTSLICE(scroll, textdat);
    text->Fill = 1;
    text->FillMode = 1;
  }
  ~HelpScreen() { DELETESLICE(root); }
  HelpScreen(const HelpScreen&) = delete;
  HelpScreen& operator=(const HelpScreen&) = delete;

  // Builds the picture on the spare page, then swaps the pages, so drawing doesn't happen on the
  // visible one. The snapshot goes down first because the sliding box leaves part of the old
  // screen in view.
  void draw(int32_t snapshot) {
    COPYPAGE(snapshot, ui_run.dpage);
    DRAWSLICE(root, ui_run.dpage);
    std::swap(vpage, ui_run.dpage);
    SETVISPAGE(vpage, true);
    DOWAIT();
  }
};

// The save question; -1 back to the viewer, 0 save, 1 don't. A quit asked
// for while it is open counts as No.
int32_t ask_to_save(const std::string& helpkey) {
  // The old flag is set aside so that the test after the question sees only a quit raised while it
  // was open.
  const bool quit = GETQUITFLAG();
  SETQUITFLAG(false);
  int32_t answer = TWOCHOICE("Save changes to help for " + quoted(helpkey) + "?", "Yes", "No", 0, -1);
  if (GETQUITFLAG()) answer = 1;
  SETQUITFLAG(quit);
  return answer;
}

// Case-blind search from just after cursor, then from the start.
void find_from_cursor(const std::string& text, const std::string& query, int32_t& cursor) {
  const std::string ltext = lower(text), lquery = lower(query);
  // Starting one past the cursor lets a repeated search move on. In "abcabc" a search for "abc"
  // from cursor 0 finds 3; the next starts at 4, finds nothing and wraps to 0. Without a match the
  // cursor stays.
  size_t found = ltext.find(lquery, std::min(text.size(), static_cast<size_t>(cursor) + 1));
  if (found == std::string::npos) found = ltext.find(lquery);
  if (found != std::string::npos) cursor = static_cast<int32_t>(found);
}

void run_help_viewer(const std::string& helpkey) {
  const std::string loaded = LOAD_HELP_FILE(helpkey);
  std::string text = loaded, search;
  // Until countdown reaches 0, after 25 passes, Cancel can't close the viewer.
  int32_t cursor = 0, scroll = 0, countdown = 25;
  bool editing = false;
  HelpScreen sc;
  TextSliceData* dat = GETTEXTSLICEDATA(sc.text);
  const int32_t pageh = resolution.y;
  sc.root->Y = pageh;
  const int32_t snapshot = ALLOCATEPAGE();
  COPYPAGE(vpage, snapshot);
  CHANGETEXTSLICE(sc.text, text);
  while (true) {
    SETWAIT(17);
    SETKEYS(true);
    sc.root->Width = resolution.x;
    sc.root->Height = resolution.y;
    int32_t keep_y = -1;
    const bool ctrl = down(SC_CTRL);
    if (editing) {
      const int32_t line = STREDIT(text, cursor, 9999999, sc.scroll->Height / 10 + 1, sc.text->Width / 8);
      keep_y = line * 10;
      CHANGETEXTSLICE(sc.text, text);
      dat->insert = cursor;
    }
    // Comes after STREDIT so that this pass's typing counts as a change. While reading, Cancel
    // with a search active doesn't close the viewer but clears the search further down.
    if (countdown == 0 && pressed(CC_CANCEL) && (editing || search.empty())) {
      const int32_t answer = text != loaded ? ask_to_save(helpkey) : 1;
      if (answer == 0) SAVE_HELP_FILE(helpkey, text);
      if (answer != -1) break;
    }
    if (editing && ctrl && pressed(SC_S)) {
      std::string query = search;
      if (PROMPT_FOR_STRING(query, "Search", 40)) {
        search = query;
        if (!search.empty()) find_from_cursor(text, search, cursor);
        dat->insert = cursor;
      }
    } else if (!editing) {
      int32_t direction = kUnset;
      if (pressed(CC_CANCEL)) {
        search.clear();
        direction = 0;
      }
      if (const int32_t d = FIND_NEXT_OR_PREV_KEYCHORD()) direction = d;
      // Chords such as Ctrl+E must not add their letter to the search.
      if (!ctrl && !down(SC_LEFT_COMMAND_WIN) && !down(SC_RIGHT_COMMAND_WIN)) {
        if (STRGRABBER(search, 60)) direction = 0;
      }
      if (direction != kUnset) {
        // The search position counts from 1 and the cursor from 0, hence the shift here and back
        // again below.
        int32_t position = cursor + 1, y = -1;
        if (!search.empty()) ADVANCE_INCREMENTAL_SEARCH(text, search, position, direction, y, sc.text);
        cursor = position - 1;
        if (y >= 0) keep_y = y;
        int32_t count = 0;
        CHANGETEXTSLICE(sc.text, HIGHLIGHT_FOR_INCREMENTAL_SEARCH(text, search, position, count));
        if (search.empty()) {
          CHANGETEXTSLICE(sc.status_left, "Type to search");
          CHANGETEXTSLICE(sc.status_right, "");
        } else {
          CHANGETEXTSLICE(sc.status_left,
                          "Search: " + BGTAG(NEARCOLOR_FAST(150, 150, 0), FGTAG(drawing_hooks.uilook(13), search)));
          CHANGETEXTSLICE(sc.status_right, "Ctrl+S: next (" + std::to_string(count) + " matches)");
        }
      }
    }
    if (!editing && ctrl && pressed(SC_E)) {
      const std::string folder = GET_HELP_DIR("");
      if (DIRISWRITEABLE(folder)) {
        editing = true;
        sc.status_left->Visible = sc.status_right->Visible = 0;
        RectangleSliceData* box = GETRECTANGLESLICEDATA(sc.box);
        box->style = -1;
        box->bgcol = -1;  // UI colour 0, "Background"
        box->border = -2;
        dat->show_insert = true;
        if (cursor > 0) --cursor;
        dat->insert = cursor;
        // Puts the plain text back in place of the one prepared with search highlights.
        CHANGETEXTSLICE(sc.text, text);
      } else {
        POP_WARNING("Your " + quoted(folder) + " folder is not writable. Try making a copy of it at " +
                    quoted(documents_dir + SLASH + "twkhelp"));
      }
    }
    // The help about help doesn't open itself again, which would stack viewers while F1 is down.
    if (down(SC_F1) && helpkey != kHelpHelp) SHOW_HELP(kHelpHelp);
    if (down(SC_F6)) editor_hooks.SLICE_EDITOR(sc.root, -1, "", false, false);
    const MouseState& mouse = READMOUSE();
    const bool dragging = (mouse.buttons & 3) != 0;
    if (editing) {
      if (dragging) {
        cursor = FIND_POINT_IN_TEXT({mouse.x, mouse.y}, text, sc.text->Width, {sc.text->ScreenX, sc.text->ScreenY},
                                    0, true)
                     .charnum;
        dat->insert = cursor;
      }
    } else {
      const int32_t page = sc.scroll->Height - 12;
      if (SLOWKEY(CC_UP, 30)) scroll -= 8;
      if (SLOWKEY(CC_DOWN, 30)) scroll += 8;
      if (pressed(SC_PAGE_UP)) scroll -= page;
      if (pressed(SC_PAGE_DOWN)) scroll += page;
      if (pressed(SC_HOME)) scroll = 0;
      // Far beyond the end, for BOUND below to cut back; half the maximum leaves room to add the
      // wheel movement without overflow.
      if (pressed(SC_END)) scroll = INT32_MAX / 2;
      scroll += mouse.wheel_delta / 4;
    }
    // Scrolls no more than needed to keep the wanted line in view. With a scroll area 200 high and
    // keep_y 500, scroll must lie in 330..480, so 0 becomes 330 and 400 stays. Skipped while
    // dragging, or the text would move under the mouse.
    if (keep_y >= 0 && !dragging) {
      scroll = std::min(scroll, keep_y - 20);
      scroll = std::max(scroll, keep_y - sc.scroll->Height + 30);
    }
    scroll = BOUND(scroll, 0, std::max(0, sc.text->Height - sc.scroll->Height));
    sc.text->Y = -scroll;
    countdown = std::max(countdown - 1, 0);
    // Slides up from below the screen: at a height of 200 it moves 13 pixels a pass and arrives
    // after 16.
    sc.root->Y = std::max(sc.root->Y - pageh / 15, 0);
    sc.draw(snapshot);
  }
  while (true) {
    SETWAIT(17);
    SETKEYS(false);
    // At least 1 pixel, or this loop wouldn't end on a screen less than 15 high.
    sc.root->Y += std::max(pageh / 15, 1);
    if (sc.root->Y >= pageh) break;
    sc.draw(snapshot);
  }
  FREEPAGE(snapshot);
}

}  // namespace

std::string LOAD_HELP_FILE(const std::string& helpkey) {
  const std::string nohelp = "No help found for " + quoted(helpkey);
  if (!helpkey_is_file_name(helpkey)) {
    DEBUG("help key " + quoted(helpkey) + " is not a file name");
    return nohelp;
  }
  const std::string folder = GET_HELP_DIR(helpkey + ".txt");
  const std::string path = help_file(folder, helpkey);
  std::vector<std::string> lines;
  if (!ISDIR(folder) || !ISFILE(path) || !LINES_FROM_FILE(lines, path, false)) return nohelp;
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

void SAVE_HELP_FILE(const std::string& helpkey, const std::string& text) {
  if (!helpkey_is_file_name(helpkey)) {
    VISIBLE_DEBUG("help key " + quoted(helpkey) + " is not a file name: not saved.");
    return;
  }
  const std::string folder = GET_HELP_DIR("");
  if (!ISDIR(folder) && (MAKEDIR(folder) != 0 || !ISDIR(folder))) {
    VISIBLE_DEBUG(quoted(folder) + " does not exist and could not be created.");
    return;
  }
  const std::string path = help_file(folder, helpkey);
  // "Hi \n\n" has its last kept character at index 1 and becomes "Hi\n"; a text of only spaces and
  // line ends becomes a single "\n".
  const size_t end = text.find_last_not_of(" \r\n");
  const std::string content = (end == std::string::npos ? std::string() : text.substr(0, end + 1)) + "\n";
  if (SAVE_THROUGH_TEMP(path, content) != Saved::ok) VISIBLE_DEBUG("help file " + quoted(path) + " is not writeable.");
}

// The push and pop must stay paired, because F1 inside the viewer calls this again and nests them.
void SHOW_HELP(const std::string& helpkey) {
  PUSH_AND_RESET_GFXIO_STATE();
  run_help_viewer(helpkey);
  POP_GFXIO_STATE();
}

// Cancelling the question or the browser leaves s unchanged, and an empty s skips the question.
// Appending puts a line end between, so "ab" and a file holding "cd" give "ab\ncd".
void IMPORT_STRING_FROM_FILE(std::string& s) {
  std::string prefix;
  if (!s.empty()) {
    const int32_t choice = TWOCHOICE("Do you want to append to the text or replace it?", "Append", "Replace", 0, -1,
                                     "import_string_from_file_append");
    if (choice == -1) return;
    if (choice == 0) prefix = s + "\n";
  }
  std::string start;
  const std::string file = BROWSE(browseAny, start, "*.txt", "import_string_from_file");
  if (!file.empty()) s = prefix + STRING_FROM_FILE(file);
}

void EXPORT_STRING_TO_FILE(const std::string& s) {
  std::string folder;
  const std::string answer =
      INPUTFILENAME("Name of text file to export to?", ".txt", folder, "export_string_to_file", "", true);
  if (answer.empty()) return;
  // The extension is added before the overwrite test, so that test looks at the file really
  // written.
  const std::string path = answer + ".txt";
  const std::string shown = quoted(DECODE_FILENAME(path));
  if (ISFILE(path) && !YESNO(shown + " already exists. Do you want to overwrite it?", false, false)) return;
  if (FILEISWRITEABLE(path)) {
    STRING_TO_FILE(s, path);
    VISIBLE_DEBUG("Successfully wrote the text to " + shown);
  } else {
    VISIBLE_DEBUG("File " + shown + "  is not writeable");
  }
}
