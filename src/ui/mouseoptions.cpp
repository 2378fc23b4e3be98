/*
 * Shows the mouse settings as a menu built from the kRows table and edits the cursor row's setting
 * in place. Each menu item carries its row's code in data, which is how the loop gets from the
 * cursor back to the setting's path. Captions contain the current values, so a change sets
 * need_update and the next pass rebuilds the whole menu before navigating.
 */
#include "ui/mouseoptions.h"

#include "gamedata/general.h"
#include "gamedata/menudef.h"
#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "ui/dialogs.h"
#include "ui/gamemenus.h"
#include "ui/grabbers.h"
#include "ui/helpviewer.h"
#include "ui/menus.h"
#include "util/strings.h"

#include <cstdint>
#include <string>
#include <utility>

namespace {

bool pressed(int32_t key) { return KEYVAL(key) > 1; }

constexpr int32_t kLeave = 0;
constexpr int32_t kMoveHero = 1;
constexpr int32_t kMaxPathLength = 6;
constexpr const char* kMaxPathPath = "/mouse/move_hero/max_path_length";

// The rows in order; path null for the row that leaves. Rows 2-6 show only
// while hero moving by click is on.
struct OptionRow {
  // Identifies the row whatever its place in the table; codes 2 to 6 also mark the rows that
  // depend on hero moving.
  int32_t code;
  const char* caption;
  const char* path;
};
constexpr OptionRow kRows[] = {
    {kLeave, "Previous menu...", nullptr},
    {kMoveHero, "Click on map to move the hero: ", "/mouse/move_hero"},
    {2, " Display destination: ", "/mouse/move_hero/display_dest"},
    {3, " Cancel move on battles: ", "/mouse/move_hero/cancel_on_battle"},
    {4, " Cancel move on textboxes: ", "/mouse/move_hero/cancel_on_textbox"},
    {5, " Cancel move on menus: ", "/mouse/move_hero/cancel_on_menu"},
    {kMaxPathLength, " Max tiles to walk: ", kMaxPathPath},
    {9, "Show cursor even in full-screen: ", "/mouse/show_cursor"},
    {10, "Open main menu on right-click: ", "/mouse/menu_right_click"},
    {20, "Click to advance text boxes: ", "/mouse/click_textboxes"},
    {13, "\"any key\", etc, include mouse: ", "/mouse/click_keys"},
    {11, "Mouse support on menus: ", "/mouse/mouse_menus"},
    {12, "Mouse support in battles: ", "/mouse/mouse_battles"},
};

bool under_move_hero(int32_t code) { return code >= 2 && code <= kMaxPathLength; }

// Null for a code not in the table, such as the -1 used when the cursor is on no item.
const OptionRow* row_of(int32_t code) {
  for (const OptionRow& row : kRows)
    if (row.code == code) return &row;
  return nullptr;
}

void build_menu(MenuDef& menu, MenuState& state) {
  DELETEMENUITEMS(menu);
  const bool moving = GET_GEN_BOOL("/mouse/move_hero");
  for (const OptionRow& row : kRows) {
    // With moving off, 5 of the 13 rows drop out and 8 remain. The switch itself sits above them,
    // so turning it off leaves the cursor's index unchanged.
    if (under_move_hero(row.code) && !moving) continue;
    std::string caption = row.caption;
    if (row.code == kMaxPathLength) {
      caption += ZERO_DEFAULT(GET_GEN_INT(kMaxPathPath), "0 (no limit)");
    } else if (row.path) {
      caption += YESORNO(GET_GEN_BOOL(row.path) ? -1 : 0, "YES", "NO");
    }
    APPEND_MENU_ITEM(menu, caption, 0, 0, row.code);
  }
  INIT_MENU_STATE(state, menu);
}

}  // namespace

void EDIT_MOUSE_OPTIONS() {
  PUSH_AND_RESET_GFXIO_STATE();
  MenuDef menu;
  INITLIKESTANDARDMENU(menu);
  MenuState state;
  // Makes the first pass build the items before USEMENU reads them.
  state.need_update = -1;
  while (true) {
    SETWAIT(55);
    SETKEYS(true);
    if (pressed(SC_F1)) SHOW_HELP("edit_mouse_options");
    if (pressed(CC_CANCEL)) break;
    if (state.need_update) {
      state.need_update = 0;
      build_menu(menu, state);
    }
    USEMENU(state, menu, CC_UP, CC_DOWN);

    const bool valid = state.pt >= 0 && state.pt < static_cast<int32_t>(menu.items.size());
    // The fallback is -1 and not 0, since 0 is kLeave and would let Enter or a click close the
    // editor.
    const int32_t code = valid ? menu.items[state.pt]->data : -1;
    if (code == kLeave) {
      if (ENTER_SPACE_CLICK(state)) break;
    } else if (code == kMaxPathLength) {
      if (GEN_INTGRABBER(kMaxPathPath)) state.need_update = -1;
    } else if (const OptionRow* row = row_of(code); row && row->path) {
      if (ENTER_SPACE_CLICK(state) || pressed(CC_LEFT) || pressed(CC_RIGHT)) {
        TOGGLE_GEN_BOOL(row->path);
        state.need_update = -1;
      }
    }

    CLEARPAGE(ui_run.dpage, -1);
    DRAW_MENU(menu, state, ui_run.dpage);
    // The page just drawn becomes the shown one, and the old one is drawn on in the next pass.
    std::swap(vpage, ui_run.dpage);
    SETVISPAGE(vpage, true);
    DOWAIT();
  }
  POP_GFXIO_STATE();
}
