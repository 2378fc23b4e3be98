/*
 * Runs the modal file picker as a frame loop over one BrowseMenuState and its entry list. BROWSE
 * saves the fonts, key mappings, cursor visibility and two video pages, lists the starting folder
 * through BUILD_LISTING, then reads input, acts on the row under the cursor, draws to the hidden
 * page and swaps it in. Steps that change the row set need_update, and the loop answers by calling
 * BROWSE_HOVER, which refreshes the information line and the preview. The list grows in chunks, so
 * its end is mstate.last and not the vector's size. Choosing and cancelling both leave through the
 * same restoring code.
 */
#include "ui/browse.h"

#include "backends/backends.h"
#include "gamedata/boxes.h"
#include "gamedata/fades.h"
#include "gamedata/masterpal.h"
#include "gamedata/texthelpers.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "gfx/pacing.h"
#include "gfx/quantize.h"
#include "input/input.h"
#include "input/keys.h"
#include "os/buildinfo.h"
#include "os/fontdata.h"
#include "os/os_posix.h"
#include "os/paths.h"
#include "slices/slices.h"
#include "text/font.h"
#include "text/text.h"
#include "ui/browselist.h"
#include "ui/browsepreview.h"
#include "ui/dialogs.h"
#include "ui/helpviewer.h"

#include <array>

namespace {

constexpr int32_t kPosEnd = 80800000;  // relative position: the page's right or bottom edge
constexpr int32_t kBarWidth = 38;      // captions on a coloured background are padded to this

int32_t ui_colour(int32_t role) { return drawing_hooks.uilook(role); }
bool pressed(int32_t key) { return KEYVAL(key) > 1; }
bool held(int32_t key) { return KEYVAL(key) > 0; }

// Folds ASCII letters only; bytes of other characters stay as they are.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

struct EntryColours {
  int32_t fg, bg;
};

// Foreground and background master-palette indices of each entry kind.
std::array<EntryColours, 7> entry_colours() {
  const int32_t light_blue = NEARCOLOR_FAST(128, 132, 208);
  // Indexed by BrowseEntryKind, so the rows must keep the enum's order; the unused row 5 holds
  // bkUnselectable at index 6.
  return {{
      {ui_colour(1), ui_colour(7)},                      // bkDrive
      {light_blue, ui_colour(2)},                        // bkParentDir
      {light_blue, ui_colour(0)},                        // bkSubDir
      {ui_colour(1), ui_colour(0)},                      // bkSelectable
      {light_blue, ui_colour(2)},                        // bkRoot
      {NEARCOLOR_FAST(200, 200, 128), ui_colour(2)},     // unused
      {ui_colour(2), ui_colour(0)},                      // bkUnselectable
  }};
}

// The result is null for kinds without a preview, so users test it first. BROWSE deletes it when
// the run ends.
FILEPREVIEWER* make_previewer(int32_t kind) {
  switch (kind) {
    case browseMusic: return new MUSICPREVIEWER;
    case browseSfx: return new SFXPREVIEWER;
    case browseImage:
    case browseScreenImage:
    case browseMasterPal:
    case browsePalettedImage: return new IMAGEPREVIEWER;
    default: return nullptr;
  }
}

// The two-line "Reading..." notice in the information box, shown at once.
void show_reading(const BrowseMenuState& br) {
  // Painted straight on vpage, the page on screen, because the caller goes on to drive checks and
  // a listing before the next frame is drawn.
  RECTANGLE(5, br.mstate.size * 9 + 32, 310, 12, gamedata_run.boxlook[0].bgcol, vpage);
  EDGEPRINT("Reading...", 8, br.mstate.size * 9 + 34, ui_colour(13), vpage);
  SETVISPAGE(vpage, false);
}

void select_by_typing(std::vector<BrowseMenuEntry>& tree, BrowseMenuState& br, SelectTypeState& selectst) {
  if (!SELECT_BY_TYPING(selectst, true)) return;
  MenuState& ms = br.mstate;
  if (ms.last < 0) return;
  int32_t i = ms.pt;
  // A one-letter query starts the search after the cursor, so it moves on from a row that already
  // matches; a longer one starts at the cursor, so a row that still matches keeps it. With the
  // cursor on 2 and last 4, one letter tries 3, 4, 0, 1, 2.
  if (selectst.query.size() == 1) LOOPVAR(i, 0, ms.last, 1);
  for (int32_t n = 0; n <= ms.last; n++) {
    const BrowseMenuEntry& e = tree[i];
    if (FIND_ON_WORD_BOUNDARY_EXCLUDING(lower(e.caption), selectst.query, "the") > 0 ||
        lower(e.decoded_filename).starts_with(selectst.query)) {
      ms.pt = i;
      // Recorded together with pt; otherwise draw_browser would take this for a cursor move and
      // clear the query being typed.
      selectst.remember_pt = i;
      ms.need_update = -1;
      return;
    }
    LOOPVAR(i, 0, ms.last, 1);
  }
}

void draw_browser(std::vector<BrowseMenuEntry>& tree, BrowseMenuState& br, SelectTypeState& selectst) {
  MenuState& ms = br.mstate;
  CLEARPAGE(ui_run.dpage, ui_colour(0));
  EDGEBOXSTYLE(4, 3, 312, 14, 0, ui_run.dpage, false, true);
  std::string header = br.nowdir;
  if (br.kind == browseGame && ms.pt >= 0 && ms.pt <= ms.last && tree[ms.pt].kind == bkSelectable)
    header += tree[ms.pt].filename;
  header = TEXT_RIGHT(DECODE_FILENAME(header), 304, true, false, 0);
  EDGEPRINT(header, 8, 6, ui_colour(13), ui_run.dpage);

  TEXTCOLOR(ui_colour(13), 0);
  // Rows are 9 pixels high from y 20: with top 3, row 5 is drawn at 38.
  PRINTSTR(">", 0, (ms.pt - ms.top) * 9 + 20, ui_run.dpage);
  ms.has_been_drawn = -1;
  ms.rect.x = 10;
  ms.rect.y = 20;

  // The cursor was moved by something other than typing, so the typed query no longer applies.
  if (ms.pt != selectst.remember_pt) SELECT_CLEAR(selectst);
  selectst.remember_pt = ms.pt;
  const std::array<EntryColours, 7> colours = entry_colours();
  // size is the number of visible rows minus one, hence the inclusive end.
  for (int32_t i = ms.top; i <= std::min(ms.top + ms.size, ms.last); i++) {
    const BrowseMenuEntry& e = tree[i];
    const EntryColours c = (e.kind >= 0 && e.kind < 7) ? colours[e.kind] : colours[bkSelectable];
    const int32_t fg = i == ms.hover ? ui_colour(37) : c.fg;
    std::string text = e.caption;
    // Padding makes the coloured bar equally wide on short captions; with background 0 there is no
    // bar to fill.
    if (text.size() < kBarWidth && c.bg >= 1) text.resize(kBarWidth, ' ');
    if (i == ms.pt) text = HIGHLIGHT_MENU_TYPING_SELECTION_STRING(text, selectst);
    TEXTCOLOR(fg, c.bg);
    PRINTSTR(text, 10, (i - ms.top) * 9 + 20, ui_run.dpage, true);
  }

  if (br.previewer) br.previewer->DRAW_PREVIEW();
  EDGEBOXSTYLE(4, ms.size * 9 + 31, 312, 14, 0, ui_run.dpage, false, true);
  EDGEPRINT(br.alert, 8, ms.size * 9 + 34, ui_colour(13), ui_run.dpage);
  if (br.show_version) {
    const Frame* page = VPAGE_FRAME(ui_run.dpage);
    const int32_t ph = page ? page->h : GET_RESOLUTION().y;
    RECTANGLE(0, ph - 10, 320, 10, ui_colour(2), ui_run.dpage);
    EDGEPRINT(short_version + " " + gfx_backend_name + "/" + music_backend_name, 8, kPosEnd + 1, ui_colour(1),
              ui_run.dpage);
  }
}

// The entry at pt chosen (Enter, Space, a click); true when the run ends with result.
bool activate_entry(std::vector<BrowseMenuEntry>& tree, BrowseMenuState& br, std::string& result) {
  MenuState& ms = br.mstate;
  if (ms.pt < 0 || ms.pt > ms.last) return false;
  br.alert.clear();
  ms.need_update = -1;
  // e points into tree, which BUILD_LISTING blanks and may reallocate, so the cases below copy the
  // filename into nowdir first and leave e alone afterwards.
  const BrowseMenuEntry& e = tree[ms.pt];
  switch (e.kind) {
    case bkDrive:
      show_reading(br);
      if (HASMEDIA(e.filename)) {
        br.nowdir = e.filename;
        BUILD_LISTING(tree, br);
      } else {
        br.alert = "No media";
        // Cancels the update requested above, since the loop would clear the alert before it was
        // drawn.
        ms.need_update = 0;
      }
      break;
    case bkParentDir:
    case bkRoot: {
      std::string dir;
      // Joins the path pieces from the root row, which follows the drives, down to the chosen one.
      // With drives_shown 1 and rows 1 to 3 holding "/", "srv/" and "data/", choosing row 2 gives
      // "/srv/".
      for (int32_t i = br.drives_shown; i <= ms.pt; i++) dir += tree[i].filename;
      br.nowdir = dir;
      BUILD_LISTING(tree, br);
      break;
    }
    case bkSubDir:
      br.nowdir += e.filename + "/";
      BUILD_LISTING(tree, br);
      break;
    case bkSelectable:
      // The "Select this folder" row has an empty filename, so its result is nowdir itself.
      result = br.nowdir + e.filename;
      return true;
    default:
      break;
  }
  return false;
}

}  // namespace

void SET_BROWSE_DEFAULT(const std::string& path) { ui_run.browse_default = path; }

void BROWSE_CALC_MENUSIZE(BrowseMenuState& br) {
  const XYPair res = GET_RESOLUTION();
  br.mstate.rect.wide = 320;
  br.mstate.rect.high = res.y;
  const int32_t reserved = 37 + (br.show_version ? 10 : 0);
  // At height 200 without the version line this is 163 / 9 - 1 = 17, so 18 rows; the information
  // box then starts at 17 * 9 + 31 = 184 and ends at 198. With the version line size is 16, and
  // the box ends at 189, just above the bar at 190.
  br.mstate.size = (res.y - reserved) / 9 - 1;
  br.preview_area = XYPair{res.x - 322, res.y - 2};
}

void BROWSE_UPDATE_LAYOUT(BrowseMenuState& br, std::vector<BrowseMenuEntry>&) {
  if (!UPDATESCREENSLICE(true)) return;
  BROWSE_CALC_MENUSIZE(br);
  if (br.previewer) br.previewer->UPDATE_LAYOUT(br);
}

void BROWSE_HOVER(std::vector<BrowseMenuEntry>& tree, BrowseMenuState& br) {
  // Unloaded before the row is looked at, so a preview doesn't linger when the cursor moves to a
  // folder or a refused file.
  if (br.previewer) br.previewer->UNLOAD_PREVIEW();
  const int32_t pt = br.mstate.pt;
  if (pt < 0 || pt > br.mstate.last) return;
  const BrowseMenuEntry& e = tree[pt];
  switch (e.kind) {
    case bkDrive: br.alert = "Drive"; break;
    case bkParentDir: br.alert = "Directory"; break;
    case bkSubDir: br.alert = "Subdirectory"; break;
    case bkRoot: br.alert = "Root directory"; break;
    case bkSelectable:
    case bkUnselectable:
      br.alert = e.about;
      if (e.kind == bkSelectable && br.previewer) br.previewer->LOAD_PREVIEW(br.nowdir + e.filename, br);
      break;
    default: break;
  }
}

std::string BROWSE(int32_t kind, std::string& default_path, const std::string& fmask, const std::string& helpkey,
                   bool needf) {
  SelectTypeState selectst;
  BrowseMenuState br;
  br.kind = kind;
  br.fmask = fmask;
  br.show_version = kind == browseGame;
  br.show_hidden = false;
  br.previewer = make_previewer(kind);
  std::vector<BrowseMenuEntry> tree(kBrowseListChunk);

  if (needf) FADEOUT(0, 0, 0, 0);

  std::array<Frame*, 2> kept{};
  // Copied before the switch to 32-bit; the copies are drawn back at the end, after the old depth
  // is restored.
  for (int32_t p = 2; p <= 3; p++)
    if (p < static_cast<int32_t>(vpages.size()) && vpages[p]) kept[p - 2] = FRAME_DUPLICATE(vpages[p]);
  const bool were_32bit = VPAGES_ARE_32BIT();
  SWITCH_TO_32BIT_VPAGES();

  // The browser's own font; the fonts in use come back at the end.
  Font* saved_fonts[3] = {fonts[0], fonts[1], fonts[2]};
  // Emptying the slots keeps the saved fonts out of reach of the unload loop at the end, which
  // frees what the slots hold by then.
  for (int i = 0; i < 3; i++) fonts[i] = nullptr;
  std::vector<int32_t> browser_font;
  GETBROWSERFONT(browser_font);
  SETFONT(browser_font);

  const int32_t cursor_visibility = GETCURSORVISIBILITY();
  SHOWMOUSECURSOR();
  ui_run.modal_depth++;
  // The basic mappings, as around every engine dialog: in the game's own Ctrl
  // is Use, which would choose the entry under the cursor on Ctrl+H or Ctrl+P.
  std::vector<KeyMapping> key_mappings;
  GET_KEY_MAPPINGS(key_mappings);
  SET_BASIC_KEY_MAPPINGS();

  if (ui_run.browse_default.empty()) ui_run.browse_default = ADD_TRAILING_SLASH(ABSOLUTE_PATH("."));
  if (default_path.empty()) default_path = ui_run.browse_default;
  default_path = SIMPLIFY_PATH(ABSOLUTE_PATH(default_path));

  std::string default_file;
  // A ".rpgdir" folder counts as a game, not as a place to open: "/games/a.rpgdir" starts in
  // "/games/" with the cursor on "a.rpgdir". A path that is no folder is split the same way.
  if (JUSTEXTENSION(default_path) == "rpgdir" || !ISDIR(default_path)) {
    br.nowdir = ADD_TRAILING_SLASH(TRIMFILENAME(default_path));
    default_file = TRIMPATH(default_path);
  } else {
    br.nowdir = ADD_TRAILING_SLASH(default_path);
  }

  BROWSE_CALC_MENUSIZE(br);
  MenuOptions opts;
  opts.edged = -1;
  CALC_MENUSTATE_SIZE(br.mstate, opts, 10, 20, vpage);
  // Repeated so that the browser's own size and rect hold, whatever CALC_MENUSTATE_SIZE set.
  BROWSE_CALC_MENUSIZE(br);

  br.drives_shown = 0;
  br.fetch_drive_labels = false;
  br.meter_on = false;
  BUILD_LISTING(tree, br);
  if (!default_file.empty())
    for (int32_t i = 0; i <= br.mstate.last; i++)
      if (tree[i].filename == default_file) br.mstate.pt = i;
  // If the listing left an alert, such as an unreadable disk, skipping the first update keeps it
  // on screen.
  br.mstate.need_update = br.alert.empty() ? -1 : 0;
  SETKEYS(true);

  std::string result;
  bool chosen = false;
  while (true) {
    SETWAIT(55);
    SETKEYS(true);
    BROWSE_UPDATE_LAYOUT(br, tree);
    if (pressed(CC_CANCEL)) break;
    if (pressed(SC_F1)) SHOW_HELP(helpkey);
    if (USEMENU(br.mstate, CC_UP, CC_DOWN)) br.mstate.need_update = -1;
    MOUSE_DRAG_MENU(br.mstate, 1, 10, 1.0);
    // Space both chooses and types: once a query has been started it belongs to the query.
    if (!(held(SC_SPACE) && !selectst.query.empty()) && ENTER_SPACE_CLICK(br.mstate)) {
      if (activate_entry(tree, br, result)) {
        chosen = true;
        break;
      }
    }
    if (held(SC_CTRL)) {
      if (pressed(SC_H)) {
        br.show_hidden = !br.show_hidden;
        BUILD_LISTING(tree, br);
      }
      if (pressed(SC_P))
        if (auto* images = dynamic_cast<IMAGEPREVIEWER*>(br.previewer)) {
          images->TOGGLE_REMAPPING();
          br.mstate.need_update = -1;
        }
    } else {
      select_by_typing(tree, br, selectst);
    }
    // Zeroing drives_shown makes BUILD_LISTING list the drives afresh, this time with their
    // labels.
    if (pressed(SC_F5)) {
      br.drives_shown = 0;
      br.fetch_drive_labels = true;
      BUILD_LISTING(tree, br);
      br.mstate.need_update = -1;
    }
    if (pressed(SC_BACKSPACE)) {
      br.nowdir = PARENTDIR(br.nowdir, 1);
      BUILD_LISTING(tree, br);
      br.mstate.need_update = -1;
    }
    // The steps above just raise the flag, so a preview is loaded at most once per frame however
    // many of them fired.
    if (br.mstate.need_update) {
      br.alert.clear();
      br.mstate.need_update = 0;
      BROWSE_HOVER(tree, br);
    }
    draw_browser(tree, br, selectst);
    std::swap(vpage, ui_run.dpage);
    SETVISPAGE(vpage, true);
    if (needf) {
      SETPAL(gamedata_run.gamemasterpal);
      needf = false;
    }
    DOWAIT();
  }

  SETCURSORVISIBILITY(cursor_visibility);
  SET_KEY_MAPPINGS(key_mappings);
  ui_run.modal_depth--;
  // The browser's fonts must be unloaded before the saved pointers return to the slots.
  for (int i = 0; i < 3; i++) FONT_UNLOAD(&fonts[i]);
  for (int i = 0; i < 3; i++) fonts[i] = saved_fonts[i];
  if (!were_32bit) SWITCH_TO_8BIT_VPAGES();
  default_path = chosen ? result : br.nowdir;
  ui_run.browse_default = default_path;
  delete br.previewer;
  br.previewer = nullptr;
  for (int32_t p = 2; p <= 3; p++) {
    Frame*& copy = kept[p - 2];
    if (!copy) continue;
    if (p < static_cast<int32_t>(vpages.size()) && vpages[p]) FRAME_DRAW(copy, nullptr, 0, 0, false, p);
    FRAME_UNLOAD(&copy);
  }
  SETKEYS(false);
  return chosen ? result : "";
}

void reset_browse_state() { ui_run.browse_default = {}; }
