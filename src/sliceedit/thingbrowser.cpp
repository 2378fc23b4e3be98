/*
 * Runs the modal picker: it loads or builds a slice tree, fills its list with a plank per id, then
 * loops over keys, typing, mouse and drawing until a thing is picked or the user backs out. BROWSE
 * holds the loop and keeps its state in a Run; find_slices and BUILD_THING_LIST are called again
 * when the tree or the filter changes, and leave ends the run. Plank pointers in the Run go stale
 * when the list is rebuilt, so they must be found again, by the id in Extra[0]. Subclasses take
 * part through the virtual hooks.
 */
#include "sliceedit/thingbrowser.h"

#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "os/debug.h"
#include "os/folders.h"
#include "os/paths.h"
#include "sliceedit/sliceedit.h"
#include "slices/slicearrange.h"
#include "slices/slicelookup.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "slices/slicetext.h"
#include "ui/dialogs.h"
#include "ui/helpviewer.h"
#include "ui/lineedit.h"
#include "ui/menus.h"
#include "ui/prompts.h"
#include "util/report.h"

#include <cctype>
#include <cmath>
#include <utility>

const ThingBrowserSeam default_thingbrowser_seam = {.SLICE_EDITOR = &SLICE_EDITOR,
                                                    .PROMPT_FOR_STRING = &PROMPT_FOR_STRING};
ThingBrowserSeam thingbrowser_seam = default_thingbrowser_seam;

namespace {

constexpr char kCollection[] = "thingbrowser.slice";
constexpr int32_t kMenuItemColour = -2;  // UI colour 1 "Menu item"

// A key value of 1 counts as held but not as pressed; values above 1 count as both.
bool pressed(int32_t key) { return KEYVAL(key) > 1; }
bool held(int32_t key) { return KEYVAL(key) != 0; }

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// An ancestor isn't within itself, and null on either side gives false, so BROWSE can pass an
// empty cursor or an area the tree lacks.
bool within(Slice* sl, Slice* ancestor) { return sl && ancestor && sl != ancestor && ISANCESTOR(sl, ancestor); }

// A plank of one caption: a selection Rectangle and the text. Its size is
// fixed by the text's length (8 by 10 pixels a character), so that the tree
// saved by the build doesn't depend on the fonts loaded.
Slice* caption_plank(Slice* parent, const std::string& text) {
  Slice* plank = new_plank_holder(parent);
  Slice* t = new_plank_text(plank, text, SL_PLANK_MENU_SELECTABLE);
  t->X = 2;
  // "Filter" has 6 characters, so its plank is 8 * 6 + 5 = 53 pixels wide.
  plank->Width = 8 * static_cast<int32_t>(text.size()) + 5;
  plank->Height = 10;
  return plank;
}

}  // namespace

Slice* new_plank_holder(Slice* parent) {
  Slice* plank = NEWSLICEOFTYPE(slContainer, parent, SL_PLANK_HOLDER);
  RectangleSliceData rect;
  rect.border = -2;
  Slice* box = NEWRECTANGLESLICE(plank, rect);
  box->Lookup = SL_PLANK_MENU_SELECTABLE;
  // The box fills the holder, so callers may set the plank's size after this returns.
  box->Fill = -1;
  box->Visible = 0;
  return plank;
}

Slice* new_plank_text(Slice* parent, const std::string& text, int32_t lookup) {
  TextSliceData dat;
  dat.col = kMenuItemColour;
  dat.outline = true;
  dat.s = text;
  Slice* sl = NEWTEXTSLICE(parent, dat);
  sl->Lookup = lookup;
  return sl;
}

// app_dir is joined as it stands, so it must end in a separator.
std::string thingbrowser_file() { return app_dir.empty() ? std::string() : app_dir + "data/" + kCollection; }

void BUILD_DEFAULT_THINGBROWSER(Slice* root) {
  root->Fill = -1;
  RectangleSliceData back;
  back.style = 0;
  back.border = -2;
  Slice* bg = NEWRECTANGLESLICE(root, back);
  bg->Fill = -1;
  Slice* mode = new_plank_text(root, "Browsing Things", SL_EDITOR_THINGBROWSER_MODE_INDICATOR);
  mode->X = 4;
  mode->Y = 2;
  // The area is 120 wide, near the right edge. The Filter plank takes 53 pixels at its left and
  // the Back plank 8 * 4 + 5 = 37 at its right, which leaves 30 between them.
  Slice* noscroll = NEWSLICEOFTYPE(slContainer, root, SL_EDITOR_THINGBROWSER_NOSCROLL_AREA);
  noscroll->AlignHoriz = noscroll->AnchorHoriz = 2;
  noscroll->X = -4;
  noscroll->Y = 2;
  noscroll->Width = 120;
  noscroll->Height = 10;
  Slice* filter = NEWSLICEOFTYPE(slContainer, noscroll, SL_EDITOR_THINGBROWSER_FILTER_HOLDER);
  filter->Fill = -1;
  caption_plank(filter, "Filter");  // left
  Slice* backholder = NEWSLICEOFTYPE(slContainer, noscroll, SL_EDITOR_THINGBROWSER_BACK_HOLDER);
  backholder->Fill = -1;
  Slice* backplank = caption_plank(backholder, "Back");
  backplank->AlignHoriz = backplank->AnchorHoriz = 2;
  Slice* query = new_plank_text(root, "", SL_EDITOR_THINGBROWSER_TYPE_QUERY);
  query->X = 4;
  query->Y = 12;
  Slice* filtertext = new_plank_text(root, "", SL_EDITOR_THINGBROWSER_FILTER_TEXT);
  filtertext->X = 120;
  filtertext->Y = 12;
  ScrollSliceData sd;
  Slice* scroll = NEWSCROLLSLICE(root, sd);
  scroll->Fill = -1;
  scroll->PaddingTop = 24;
  scroll->PaddingLeft = scroll->PaddingRight = scroll->PaddingBottom = 4;
  LayoutSliceData ld;
  ld.padding0 = 2;
  ld.padding1 = 2;
  Slice* list = NEWLAYOUTSLICE(scroll, ld);
  list->Lookup = SL_EDITOR_THINGBROWSER_THINGLIST;
  list->Fill = -1;
  // The list takes its width from the scroll area and its height from its planks.
  list->FillMode = 1;
  list->CoverChildren = 2;
  Slice* newholder = NEWSLICEOFTYPE(slContainer, list, SL_EDITOR_THINGBROWSER_NEW_HOLDER);
  caption_plank(newholder, "Add new thing");
  newholder->Width = newholder->FirstChild->Width;
  newholder->Height = newholder->FirstChild->Height;
  NEWSLICEOFTYPE(slContainer, root, SL_EDITOR_THINGBROWSER_NEW_HOLDER);
}

// ---- The browser object ------------------------------------------------------------------

struct THINGBROWSER::Run {
  // The screen as it was on entry, copied back under the tree on each pass of the loop and freed
  // by leave.
  int32_t holdpage = 0;
  int32_t start_id = 0;
  PlankState ps;
  // Null when the filter hides the starting thing or its id isn't in the list.
  Slice* start_plank = nullptr;
  Slice* noscroll = nullptr;
  Slice* back_holder = nullptr;
  Slice* filter_holder = nullptr;
  Slice* type_query = nullptr;
  Slice* filter_line = nullptr;
  SelectTypeState query;
  // Zero matches no real screen size, which forces a refresh on the first pass; F6 sets it back
  // for the same reason.
  XYPair last_size{0, 0};
  // Stays set until the scrolling and ON_CURSOR_MOVED have run for the move.
  bool moved = false;
  bool want_filter = false;
};

THINGBROWSER::~THINGBROWSER() {
  if (root) DELETESLICE(root);
}

std::string THINGBROWSER::THING_KIND_NAME_SINGULAR() {
  std::string name = THING_KIND_NAME();
  while (!name.empty() && name.back() == 's') name.pop_back();
  return name;
}

Slice* THINGBROWSER::CREATE_THING_PLANK(int32_t id) {
  Slice* plank = new_plank_holder(nullptr);
  Slice* text = new_plank_text(plank, THING_TEXT_FOR_ID(id), SL_PLANK_MENU_SELECTABLE);
  plank->Width = text->Width + 5;
  plank->Height = text->Height;
  return plank;
}

// Decides whether a click picks the plank. The first visible button under the mouse, in
// plank_button_codes order, gets the click, and true from ON_SUB_BUTTON_CLICK means it was used
// up, so the plank isn't picked. The default code list holds just 0, which is skipped, so there a
// click anywhere on the plank picks it.
bool THINGBROWSER::CONFIRM_PLANK_CLICK(Slice* plank) {
  const MouseState& mouse = READMOUSE();
  for (int32_t code : plank_button_codes) {
    if (code == 0) continue;
    Slice* button = LOOKUPSLICE(code, plank);
    if (!button || !SLICEISVISIBLE(button)) continue;
    if (mouse.x >= button->ScreenX && mouse.x < button->ScreenX + button->Width && mouse.y >= button->ScreenY &&
        mouse.y < button->ScreenY + button->Height)
      return !ON_SUB_BUTTON_CLICK(code, plank->Extra[0], plank);
  }
  return true;
}

void THINGBROWSER::HANDLE_CROPAFTER(int32_t) {
  VISIBLE_DEBUG("No support for deleting " + THING_KIND_NAME() + " after the selected one.");
}

bool THINGBROWSER::CHECK_PLANK_FILTER(Slice* plank) {
  if (filter_text.empty()) return true;
  return FINDTEXTSLICESTRINGRECURSIVELY(plank, filter_text) != nullptr;
}

void THINGBROWSER::BUILD_THING_LIST() {
  if (!thing_list) return;
  const double started = TIMER();
  Slice* holder = LOOKUPSLICESAFE(SL_EDITOR_THINGBROWSER_NEW_HOLDER, thing_list);
  Slice* caption = LOOKUPSLICE(SL_PLANK_MENU_SELECTABLE, holder, slText);
  if (!caption) caption = new_plank_text(holder, "", SL_PLANK_MENU_SELECTABLE);
  CHANGETEXTSLICE(caption, "Add new " + lower(THING_KIND_NAME_SINGULAR()));
  // The holder lives in the list, so it is detached before the clearing and put back at the end.
  ORPHANSLICE(holder);
  PLANK_MENU_CLEAR(root, SL_EDITOR_THINGBROWSER_THINGLIST);
  // Starting at 1 by 1 keeps the column division below valid when the filter rejects everything or
  // there are no ids.
  plank_size = {1, 1};
  const int32_t lowest = LOWEST_ID(), highest = HIGHEST_ID();
  for (int32_t id = lowest; id <= highest; ++id) {
    Slice* plank = CREATE_THING_PLANK(id);
    if (!plank) {
      showbug("create_thing_plank returned NULL!");
      break;
    }
    plank->Clip = -1;
    // The filter searches the finished plank's texts, so the plank has to exist first. A rejected
    // one has no parent yet to free it and is deleted here.
    if (!CHECK_PLANK_FILTER(plank)) {
      DELETESLICE(plank);
      continue;
    }
    SETSLICEPARENT(plank, thing_list);
    plank->Lookup = SL_PLANK_HOLDER;
    // The id in Extra[0] is what BROWSE returns and what planks are found by after a rebuild.
    plank->Extra[0] = id;
    plank_size.x = LARGE(plank_size.x, plank->Width);
    plank_size.y = LARGE(plank_size.y, plank->Height);
  }
  thing_list->Height = plank_size.y;
  if (thing_list->SliceType == slGrid) {
    // A 300-pixel list with 50-pixel planks gets 6 columns. A list narrower than a plank gives 0
    // and keeps its old column count.
    const int32_t cols = thing_list->Width / plank_size.x;
    if (cols >= 1) CHANGEGRIDSLICE(thing_list, 0, cols);
    // In a Grid the holder would take up a cell, so it becomes the list's next sibling and sits
    // just below it.
    INSERTSLICEAFTER(thing_list, holder);
    holder->Y = thing_list->Height;
  } else {
    SETSLICEPARENT(holder, thing_list);
  }
  DRAWSLICE(root, vpage);
  const double took = TIMER() - started;
  if (took > 0.25)
    DEBUGINFO(THING_KIND_NAME() + ": build_thing_list() took " + std::to_string(std::lround(took * 1000)) + "ms");
}

// Sets thing_list and the Run's pointers from root. The list is non-null afterwards, because the
// built-in tree contains one; the other areas may be null, and the loop allows for that.
void THINGBROWSER::find_slices(Run& run) {
  thing_list = LOOKUPSLICE(SL_EDITOR_THINGBROWSER_THINGLIST, root);
  if (!thing_list) {
    DEBUGINFO(THING_KIND_NAME() + " browser: " + kCollection +
              " has no thing list (lookup code -200); using the built-in tree");
    DELETESLICE(root);
    root = NEWSLICEOFTYPE(slContainer, nullptr);
    BUILD_DEFAULT_THINGBROWSER(root);
    thing_list = LOOKUPSLICE(SL_EDITOR_THINGBROWSER_THINGLIST, root);
  }
  CHANGETEXTSLICE(LOOKUPSLICESAFE(SL_EDITOR_THINGBROWSER_MODE_INDICATOR, root, slText),
                  "Browsing " + THING_KIND_NAME());
  REFRESHSLICESCREENPOS(thing_list);
  run.ps.m = root;
  run.noscroll = LOOKUPSLICE(SL_EDITOR_THINGBROWSER_NOSCROLL_AREA, root);
  run.back_holder = LOOKUPSLICE(SL_EDITOR_THINGBROWSER_BACK_HOLDER, root);
  run.filter_holder = LOOKUPSLICE(SL_EDITOR_THINGBROWSER_FILTER_HOLDER, root);
  run.type_query = LOOKUPSLICE(SL_EDITOR_THINGBROWSER_TYPE_QUERY, root);
  run.filter_line = LOOKUPSLICE(SL_EDITOR_THINGBROWSER_FILTER_TEXT, root);
}

// The selection is saved before the old planks go and restored on the new ones. hover points at an
// old plank, so it is cleared until the loop's mouse step finds it again.
void THINGBROWSER::rebuild_keeping_selection(Run& run) {
  SAVE_PLANK_SELECTION(run.ps);
  BUILD_THING_LIST();
  RESTORE_PLANK_SELECTION(run.ps);
  run.ps.hover = nullptr;
  run.start_plank = FIND_PLANK_BY_EXTRA_ID(run.ps, 0, run.start_id, thing_list);
  // Hidden slices are never planks, so the new-thing holders stay out of reach.
  LOOKUPSLICESAFE(SL_EDITOR_THINGBROWSER_NEW_HOLDER, root)->Visible = 0;
  LOOKUPSLICESAFE(SL_EDITOR_THINGBROWSER_NEW_HOLDER, thing_list)->Visible = 0;
}

// The result arrives by value, so an id read from a plank is still good after the tree is deleted.
// thing_list points into root and is cleared with it.
int32_t THINGBROWSER::leave(Run& run, int32_t result) {
  LEAVE_BROWSER();
  SETKEYS(false);
  FREEPAGE(run.holdpage);
  DELETESLICE(root);
  root = nullptr;
  thing_list = nullptr;
  return result;
}

int32_t THINGBROWSER::BROWSE(int32_t& start_id) {
  Run run;
  run.holdpage = ALLOCATEPAGE();
  COPYPAGE(vpage, run.holdpage);
  help_key = INIT_HELPKEY();
  const int32_t highest = HIGHEST_ID();
  // With ids up to 10, a start of 15 becomes 10. When there is nothing to browse and HIGHEST_ID is
  // -1, cancelling returns -1.
  if (highest < start_id) {
    DEBUGINFO(THING_KIND_NAME() + " thingbrowser entered with out-of-range start_id=" + std::to_string(start_id));
    start_id = highest;
  }
  run.start_id = start_id;
  if (root) DELETESLICE(root);
  root = NEWSLICEOFTYPE(slContainer, nullptr);
  const std::string file = thingbrowser_file();
  if (!file.empty() && ISFILE(file)) {
    SLICELOADFROMFILE(root, file);
  } else {
    DEBUGINFO(std::string(kCollection) + " isn't in the program's data folder; using the built-in tree");
    BUILD_DEFAULT_THINGBROWSER(root);
  }
  SET_UP_SUB_BUTTONS();
  ENTER_BROWSER();
  find_slices(run);
  BUILD_THING_LIST();
  LOOKUPSLICESAFE(SL_EDITOR_THINGBROWSER_NEW_HOLDER, root)->Visible = 0;
  LOOKUPSLICESAFE(SL_EDITOR_THINGBROWSER_NEW_HOLDER, thing_list)->Visible = 0;
  run.ps.cur = TOP_LEFT_PLANK(run.ps);
  if (FOCUS_PLANK_BY_EXTRA_ID(run.ps, 0, start_id, thing_list)) run.start_plank = run.ps.cur;
  DRAWSLICE(root, vpage);
  UPDATE_PLANK_SCROLLING(run.ps);
  run.moved = true;

  std::vector<Slice*> planks;
  while (true) {
    SETWAIT(55);
    SETKEYS(true);
    const XYPair size = GET_RESOLUTION();
    if (size.x != run.last_size.x || size.y != run.last_size.y) {
      REFRESHSLICETREESCREENPOS(root);
      UPDATE_PLANK_SCROLLING(run.ps);
      run.last_size = size;
    }
    if (pressed(CC_CANCEL)) return leave(run, start_id);
    if (pressed(SC_F6)) {
      // Backed by the program's own copy only: a save never lands in the
      // current folder, which is the game's during play.
      thingbrowser_seam.SLICE_EDITOR(root, -1, file, false, true);
      // The editor may have deleted or replaced any slice of the tree.
      run.ps.cur = run.ps.hover = run.start_plank = nullptr;
      run.ps.selection_saved = false;
      // The lookups come before the list build, which works on thing_list and would otherwise
      // follow a pointer the editor may have freed.
      find_slices(run);
      BUILD_THING_LIST();
      run.start_plank = FIND_PLANK_BY_EXTRA_ID(run.ps, 0, run.start_id, thing_list);
      run.ps.cur = run.start_plank ? run.start_plank : TOP_LEFT_PLANK(run.ps);
      LOOKUPSLICESAFE(SL_EDITOR_THINGBROWSER_NEW_HOLDER, root)->Visible = 0;
      LOOKUPSLICESAFE(SL_EDITOR_THINGBROWSER_NEW_HOLDER, thing_list)->Visible = 0;
      run.last_size = {0, 0};
      run.moved = true;
    }
    if (held(SC_CTRL) && pressed(SC_F)) run.want_filter = true;
    if (pressed(SC_F1) && !help_key.empty()) SHOW_HELP(help_key);
    // The last pass's highlights are wiped before anything moves; the new ones are set once the
    // cursor has settled.
    for (Slice* sl : {run.ps.cur, run.ps.hover, run.start_plank})
      if (sl) SET_PLANK_STATE(run.ps, sl, plankNormal);

    bool moved = false;
    if (within(run.ps.cur, thing_list)) {
      Slice* first = TOP_LEFT_PLANK(run.ps, thing_list);
      if (pressed(SC_HOME)) {
        // Home goes to the first thing, and a second Home from there to the start of the whole
        // menu.
        if (run.ps.cur == first) {
          moved = PLANK_MENU_HOME(run.ps);
        } else if (first) {
          run.ps.cur = first;
          moved = true;
        }
      } else if (pressed(CC_LEFT) && run.ps.cur->Extra[0] == LOWEST_ID()) {
        moved = PLANK_MENU_END(run.ps);
      } else {
        moved = PLANK_MENU_ARROWS(run.ps, thing_list, true);
        if (!moved) {
          // The arrow found no plank to move to inside the list: Up leaves for the top-left plank
          // of the whole tree, Down and Right wrap to the first thing.
          if (pressed(CC_UP)) {
            Slice* top = TOP_LEFT_PLANK(run.ps);
            moved = top && top != run.ps.cur;
            if (top) run.ps.cur = top;
          } else if ((pressed(CC_DOWN) || pressed(CC_RIGHT)) && first) {
            moved = first != run.ps.cur;
            run.ps.cur = first;
          }
        }
      }
      if (!moved && CROPAFTER_KEYCOMBO(false)) {
        HANDLE_CROPAFTER(run.ps.cur->Extra[0]);
        rebuild_keeping_selection(run);
        moved = true;
      }
    } else if (within(run.ps.cur, run.noscroll)) {
      Slice* area = pressed(SC_PAGE_UP) || pressed(SC_PAGE_DOWN) ? thing_list : run.noscroll;
      moved = PLANK_MENU_ARROWS(run.ps, area, false);
      if (!moved && (pressed(CC_UP) || pressed(CC_LEFT))) moved = PLANK_MENU_END(run.ps);
    }
    if (!moved) moved = PLANK_MENU_ARROWS(run.ps, nullptr, true);
    run.moved = run.moved || moved;

    PLANK_MENU_MOUSE_WHEEL(run.ps, 30);
    // A lone space isn't searched for, because Space also activates the cursor's plank.
    if (SELECT_BY_TYPING(run.query, true) && run.query.query != " ") {
      if (PLANK_SELECT_BY_STRING(run.ps, run.query.query)) run.moved = true;
    }
    const MouseState& mouse = READMOUSE();
    run.ps.hover = FIND_PLANK_AT_SCREEN_POS(run.ps, mouse.x, mouse.y);
    if (run.ps.hover && ((mouse.clicks & 1) || (mouse.buttons & 2))) {
      if (run.ps.hover != run.ps.cur) run.moved = true;
      run.ps.cur = run.ps.hover;
    }
    // Ctrl is also the use key: its press while it starts the Ctrl+F chord
    // must not pick the cursor's thing.
    const bool keys_activate = pressed(SC_ANY_ENTER) || pressed(SC_SPACE) || (pressed(CC_USE) && !held(SC_CTRL));
    // A press on one plank moves the cursor there; releasing over another picks nothing, since
    // hover and cursor then differ. CONFIRM_PLANK_CLICK comes last because it may run a button's
    // action.
    const bool activate =
        run.ps.cur && (keys_activate || ((mouse.release & 1) && run.ps.hover == run.ps.cur &&
                                         CONFIRM_PLANK_CLICK(run.ps.hover)));
    if (activate) {
      if (within(run.ps.cur, thing_list)) return leave(run, run.ps.cur->Extra[0]);
      if (within(run.ps.cur, run.back_holder)) return leave(run, start_id);
      if (within(run.ps.cur, run.filter_holder)) run.want_filter = true;
    }
    if (run.want_filter) {
      run.want_filter = false;
      if (thingbrowser_seam.PROMPT_FOR_STRING(filter_text, "Find/Filter " + THING_KIND_NAME(), 40)) {
        rebuild_keeping_selection(run);
        run.moved = true;
      }
    }
    // The order sets the priority: hover overrides the start mark and the cursor overrides both,
    // with a state of its own when it is on the starting plank.
    if (run.start_plank) SET_PLANK_STATE(run.ps, run.start_plank, plankSpecial);
    if (run.ps.hover) SET_PLANK_STATE(run.ps, run.ps.hover, plankMouseHover);
    if (run.ps.cur)
      SET_PLANK_STATE(run.ps, run.ps.cur, run.ps.cur == run.start_plank ? plankSelSpecial : plankSel);
    planks.clear();
    FIND_ALL_PLANKS(run.ps, root, planks);
    for (Slice* plank : planks) EACH_TICK_EACH_PLANK(plank);
    if (run.ps.cur) EACH_TICK_SELECTED_PLANK(run.ps.cur);
    if (thing_list->SliceType == slGrid) {
      const int32_t cols = thing_list->Width / LARGE(1, plank_size.x);
      if (cols >= 1) CHANGEGRIDSLICE(thing_list, 0, cols);
    }
    if (run.moved) {
      UPDATE_PLANK_SCROLLING(run.ps);
      const bool in_list = within(run.ps.cur, thing_list);
      // The id is -1 while the cursor is outside the list or there is no cursor.
      ON_CURSOR_MOVED(in_list ? run.ps.cur->Extra[0] : -1, run.ps.cur);
      run.moved = false;
    }
    if (run.filter_line)
      CHANGETEXTSLICE(run.filter_line, filter_text.empty() ? std::string() : "Showing Only: *" + filter_text + "*");
    if (run.type_query) CHANGETEXTSLICE(run.type_query, run.query.query);
    // Restoring the saved screen first erases the previous pass's tree.
    COPYPAGE(run.holdpage, vpage);
    DRAWSLICE(root, vpage);
    SETVISPAGE(vpage, true);
    DOWAIT();
  }
}
