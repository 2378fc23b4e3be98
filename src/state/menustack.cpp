/*
 * Answers what the open menus permit and keeps their items' flags current. The questions read the
 * stack from top_menu, where -1 means nothing is open. UPDATE_MENU_ITEMS recomputes item flags and
 * refreshes the menus they affect, then lets UPDATE_MENU_STATES serve refreshes requested
 * elsewhere.
 */
#include "state/menustack.h"

#include "gamedata/gen.h"
#include "gfx/allmodex.h"
#include "state/gameglobals.h"
#include "state/tags.h"

#include <algorithm>

void RESET_MENU_CURSOR_MEMORY() {
  // One entry per record, 0 included: a highest record of 3 gives 4 entries. A negative value is
  // raised to 0 first, as it would otherwise turn into a huge size.
  state_game.menu_cursor_memory.assign(static_cast<size_t>(std::max(0, gamedata_game.gen[genHighestMenu])) + 1, 0);
}

bool MENUS_ALLOW_GAMEPLAY() {
  // The emptiness test must come first, since -1 can't index the stack.
  return state_play.top_menu < 0 || state_play.open_menus[state_play.top_menu]->allow_gameplay;
}

bool MENUS_ALLOW_PLAYER() {
  return state_play.top_menu < 0 || !state_play.open_menus[state_play.top_menu]->block_player;
}

bool TOP_MENU_ALLOWS_CONTROLS() {
  return state_play.top_menu >= 0 && !state_play.open_menus[state_play.top_menu]->ignore_controls;
}

bool ALLOWED_TO_OPEN_MAIN_MENU() {
  // Looks at every open menu, not just the top one: a blocking menu further down still counts.
  for (int32_t slot = state_play.top_menu; slot >= 0; --slot) {
    const MenuDef& menu = *state_play.open_menus[slot];
    if (menu.record == 0 || menu.block_main_menu) return false;
  }
  return true;
}

bool UPDATE_MENU_ITEM(MenuDefItem& item) {
  const bool was_disabled = item.disabled, was_unselectable = item.unselectable;
  // Both flags are rebuilt from nothing, so an earlier state doesn't linger once its condition has
  // passed.
  item.unselectable = false;
  item.disabled = !(ISTAG(item.tag1, -1) && ISTAG(item.tag2, -1));
  if (item.type == 0) {
    if (item.subtype == 1) item.disabled = true;
    if (item.subtype == 2) item.unselectable = true;
  } else if (item.type == 1) {
    switch (item.subtype) {
      case 7:  // map
        if (gmap_word(2) == 0) item.disabled = true;
        break;
      case 8:  // save
        if (gmap_word(3) == 0) item.disabled = true;
        break;
      case 14:  // screen margin
        if (!SUPPORTS_SAFE_ZONE_MARGIN()) item.disabled = true;
        break;
      case 16:  // windowed
      case 17: {  // full screen
        item.disabled = true;
        bool fullscreen = false;
        if (SUPPORTS_FULLSCREEN_WELL() && TRY_CHECK_FULLSCREEN(fullscreen))
          item.disabled = item.subtype == 16 ? !fullscreen : fullscreen;
        break;
      }
      default:
        break;
    }
  }
  return item.disabled != was_disabled || item.unselectable != was_unselectable;
}

void UPDATE_MENU_ITEMS() {
  for (int32_t slot = 0; slot <= state_play.top_menu; ++slot) {
    MenuDef& menu = *state_play.open_menus[slot];
    bool changed = false;
    // The call stands left of || so that it runs for each item even after one has changed.
    for (MenuDefItem* item : menu.items) changed = UPDATE_MENU_ITEM(*item) || changed;
    if (changed) INIT_MENU_STATE(state_play.open_menu_states[slot], menu);
  }
  UPDATE_MENU_STATES();
}

void UPDATE_MENU_STATES() {
  for (int32_t slot = 0; slot <= state_play.top_menu; ++slot) {
    MenuState& state = state_play.open_menu_states[slot];
    if (!state.need_update) continue;
    state.need_update = 0;
    INIT_MENU_STATE(state, *state_play.open_menus[slot]);
  }
}

void clear_menu_stack() {
  state_play.open_menus.clear();
  state_play.open_menu_states.clear();
  // Must accompany the clearing, because the questions above index open_menus by top_menu.
  state_play.top_menu = -1;
}
