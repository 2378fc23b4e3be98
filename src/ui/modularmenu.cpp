/*
 * Runs a modal list screen: UPDATE_WRAPPER has the subclass refill the rows, then RUN loops over
 * input, the subclass's EACH_TICK, rebuilding, type-to-select and DRAW until something asks to
 * leave. Rows live in parallel vectors, and state ties them to a cursor and scroll position. A
 * subclass asks for new rows by setting state.need_update, which RUN acts on later in the same
 * tick, before drawing.
 */
#include "ui/modularmenu.h"

#include "gamedata/boxes.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "text/text.h"
#include "ui/dialogs.h"
#include "ui/helpviewer.h"

namespace {

constexpr int32_t kPosCentred = 40400000;  // relative position code: centre of the page
constexpr int32_t kPosEnd = 80800000;      // the page's bottom (or right) edge
constexpr int32_t kTextColourCode = -14;   // UI colour 13 "Text"

int32_t text_colour() { return drawing_hooks.uilook(13); }

}  // namespace

void MODULARMENU::ADD_ITEM(int32_t itemtype, int32_t itemid, const std::string& caption, bool is_selectable,
                           bool is_shaded) {
  itemtypes.push_back(itemtype);
  itemids.push_back(itemid);
  menu.push_back(caption);
  selectable.push_back(is_selectable);
  shaded.push_back(is_shaded);
  // From here on RUN navigates with the selectable flags; CLEAR_MENU leaves this set.
  if (!is_selectable) use_selectable = true;
}

void MODULARMENU::ADD_SPACER() { ADD_ITEM(0, -1, "", false, true); }

void MODULARMENU::HEADER(const std::string& text) {
  ADD_SPACER();
  ADD_ITEM(0, -1, text, false, true);
}

void MODULARMENU::CLEAR_MENU() {
  menu.clear();
  selectable.clear();
  shaded.clear();
  itemtypes.clear();
  itemids.clear();
  // A last below first is how MenuState says the list is empty.
  state.last = -1;
}

void MODULARMENU::UPDATE_WRAPPER() {
  CLEAR_MENU();
  UPDATE();
  INIT_MENU_STATE(state, menu, MenuOptions{});
  shaded.resize(menu.size(), false);
  if (use_selectable) {
    // A row past the end of selectable counts as unselectable. The climb stops at the first row
    // even if that one is unselectable too; from a header at 2 with a spacer at 1 it ends on 0.
    auto sel = [this](int32_t i) { return i >= 0 && static_cast<size_t>(i) < selectable.size() && selectable[i]; };
    while (PT_VALID(state) && !sel(state.pt) && state.pt > state.first) --state.pt;
    CORRECT_MENU_STATE_TOP(state);
  }
}

void MODULARMENU::RUN() {
  running = true;
  if (floating) {
    holdpage = ALLOCATEPAGE();
    COPYPAGE(vpage, holdpage);
    menuopts.wide = 80;
    menuopts.calc_size = -1;
  }
  state.autosize = -1;
  // One line is kept free at the bottom, where the tooltip goes, and two more for a full-screen
  // title, so 3 in all; a floating title is counted in pixels by DRAW.
  state.autosize_ignore_lines = 1 + (!floating && !title.empty() ? 2 : 0);
  menuopts.scrollbar = -1;
  menuopts.disabled_col = kTextColourCode;
  UPDATE_WRAPPER();
  // USEMENU comes before DRAW in the loop, so the floating box is laid out once beforehand.
  if (floating) DRAW();

  while (true) {
    SETWAIT(55);
    SETKEYS(true);
    state_changed = use_selectable ? USEMENU(state, selectable, CC_UP, CC_DOWN) : USEMENU(state, CC_UP, CC_DOWN);
    typing_idle = selectst.query.empty();
    skip_typing = false;
    if (EACH_TICK()) break;
    if (KEYVAL(CC_CANCEL) > 1 && TRY_EXIT()) break;
    if (!helpkey.empty() && KEYVAL(SC_F1) > 1) SHOW_HELP(helpkey);
    if (state.need_update) {
      state.need_update = 0;
      UPDATE_WRAPPER();
    }
    if (!skip_typing && SELECT_BY_TYPING(selectst, false)) SELECT_ON_WORD_BOUNDARY(menu, selectst, state);
    if (floating)
      COPYPAGE(holdpage, vpage);
    else
      CLEARPAGE(vpage, -1);
    DRAW();
    SETVISPAGE(vpage, true);
    DOWAIT();
  }

  SETKEYS(false);
  if (holdpage) {
    COPYPAGE(holdpage, vpage);
    FREEPAGE(holdpage);
    holdpage = 0;
  }
  CLEAR_MENU();
  running = false;
}

void MODULARMENU::DRAW() {
  DRAW_UNDERLAYS();
  Frame* page = VPAGE_FRAME(vpage);
  if (!page) return;
  int32_t x = 4, y = 4;
  XYPair title_size{0, 0};
  if (floating) {
    std::vector<BasicMenuItem> rows;
    STANDARD_TO_BASIC_MENU(menu, state, rows);
    x = y = kPosCentred;
    if (!title.empty()) {
      title_size = TEXTSIZE(title, page->w - 20, 1, true, vpage);
      // The rows' box moves down from the centre by half the title's height plus 8, so a 10 pixel
      // title shifts it by 13 and the pair stays roughly centred.
      y += title_size.y / 2 + 8;
      state.autosize_ignore_pixels = title_size.y + 12;
    }
    CALC_MENUSTATE_SIZE(state, menuopts, x, y, vpage, &rows);
    EDGEBOXSTYLE(x, y, state.rect.wide + 10, state.rect.high + 10, 1, vpage, false, false);
  }
  if (!title.empty()) {
    if (!floating) {
      WRAPPRINT(title, 4, 4, text_colour(), vpage, page->w - 4, true, 1);
      y = 4 + TEXTSIZE(title, page->w - 4, 0, true, vpage).y + 4;
    } else {
      const int32_t h = title_size.y, w = title_size.x;
      const int32_t title_y = RELATIVE_POS(y - state.rect.high / 2 - h - 8, page->h, 0);
      CENTERBOX(page->w / 2, title_y + (h + 6) / 2, w + 12, h + 6, 1, vpage);
      WRAPPRINT(title, page->w / 2 - w / 2, title_y, text_colour(), vpage, page->w - 20, true, 1);
    }
  }
  std::vector<std::string> display;
  HIGHLIGHT_MENU_TYPING_SELECTION(menu, display, selectst, state);
  STANDARDMENU(display, state, shaded, x, y, vpage, menuopts);
  if (!tooltip.empty()) EDGEPRINT(tooltip, 0, kPosEnd, text_colour(), vpage, false);
}
