/*
 * Lists the tags on the page and lets keys move through them and change them. TAGDISPLAY fits the
 * list to the page, then handles the keys, then draws, so a change shows in the same frame.
 * state.pt is both the cursor and the tag number, so no mapping between them is needed. The menu
 * state lives in state_run, so a game reset leaves the cursor where it was.
 */
#include "state/tagdebugger.h"

#include "gamedata/gen.h"
#include "gamedata/tagnames.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "gfx/quantize.h"
#include "input/input.h"
#include "state/gamestate.h"
#include "state/staterecords.h"
#include "state/tags.h"
#include "text/text.h"
#include "ui/menus.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

constexpr int32_t kEdgedFont = 1;
constexpr int32_t kListWidth = 208;
constexpr int32_t kSmallListSize = 6;  // rows shown - 1
constexpr char kHelp[] = "To scroll:\n+/-/pgup/down\nTAB to toggle\nF4 expand/quit";

// A new press or an auto-repeat this tick.
bool pressed(int32_t key) { return KEYVAL(key) > 1; }

void set_current_tag(const MenuState& state, bool on) {
  SETTAG(state.pt, on ? -1 : 0);
  TAG_UPDATES(true);
}

void handle_keys(MenuState& state) {
  // With Ctrl or Shift held, minus and plus set the tag; without them the same keys move the
  // cursor, so the two uses must exclude each other.
  const bool modifier = KEYVAL(SC_CTRL) > 0 || KEYVAL(SC_SHIFT) > 0;
  if (modifier) {
    if (pressed(SC_NUMPAD_MINUS) || pressed(SC_MINUS)) set_current_tag(state, false);
    if (pressed(SC_NUMPAD_PLUS) || pressed(SC_EQUALS)) set_current_tag(state, true);
  } else if (pressed(SC_END)) {
    state.pt = gamedata_game.gen[genHighestTagName];
    CORRECT_MENU_STATE(state);
  } else if (!USEMENU(state, SC_MINUS, SC_EQUALS)) {
    USEMENU(state, SC_NUMPAD_MINUS, SC_NUMPAD_PLUS);
  }
  // Outside the chain above, so Tab works with or without a modifier and toggles the tag the
  // cursor has just moved to.
  if (pressed(SC_TAB)) set_current_tag(state, ISTAG(state.pt, 0) == 0);
}

}  // namespace

std::string tag_debugger_row(int32_t tag) {
  std::string text = std::to_string(tag) + (ISTAG(tag, 0) != 0 ? " +" : " -");
  if (tag < 2) return text + "Reserved Tag";
  text += LOAD_TAG_NAME(tag);
  if (TAG_IS_AUTOSET(tag)) text += " [AUTOSET]";
  if (tag == gamedata_game.gen[genHighestTagName] + 1) text += "[NO MORE NAMED TAGS]";
  return text;
}

MenuState& tag_debugger_state() {
  if (!state_run.tag_state) {
    state_run.tag_state = std::make_unique<MenuState>();
    state_run.tag_state->first = 0;
  }
  return *state_run.tag_state;
}

void TAGDISPLAY(int32_t page) {
  const int32_t mode = GAMESTATE.debug_tags;
  if (mode == 0) return;
  Frame* fr = VPAGE_FRAME(page);
  if (!fr) return;
  MenuState& state = tag_debugger_state();
  // At least 1, since the page height is divided by it.
  const int32_t h = std::max(LINEHEIGHT(kEdgedFont), 1);
  state.last = MAX_TAG();
  // size is the number of rows minus 1. In mode 2 a page 200 high with lines of 10 gives 19, so 20
  // rows, unless there are fewer tags.
  state.size = mode == 1 ? kSmallListSize : std::max(std::min(state.last, fr->h / h - 1), 0);
  CORRECT_MENU_STATE(state);

  handle_keys(state);

  const XYPair help = TEXTSIZE(kHelp, fr->w, kEdgedFont, true, page);
  FUZZYRECT(fr->w - help.x, 0, help.x, help.y, gamedata_run.uilook[uiTextOutline], page, 50);
  WRAPPRINT(kHelp, fr->w - help.x, 0, gamedata_run.uilook[uiMenuItem], page, fr->w, true, kEdgedFont);

  FUZZYRECT(0, 0, kListWidth, (state.size + 1) * h, gamedata_run.uilook[uiTextOutline], page, 50);
  const int32_t on_col = NEARCOLOR_FAST(230, 230, 230), off_col = NEARCOLOR_FAST(140, 140, 140);
  for (int32_t tag = state.top; tag <= std::min(state.top + state.size, state.last); ++tag) {
    const int32_t y = (tag - state.top) * h;
    EDGEPRINT(tag_debugger_row(tag), 8, y, ISTAG(tag, 0) != 0 ? on_col : off_col, page);
    if (tag == state.pt) EDGEPRINT(std::string(1, '\x1a'), 0, y, gamedata_run.uilook[uiText], page);
  }
}
