/*
 * Keeps the stack of open in-game menus and feeds the player's input to the top one. A menu sits
 * at the same index in state_play.open_menus and open_menu_states, and top_menu is the last index,
 * -1 when none is open, so opening and closing change all three together. The active flag goes
 * along: -1 for the top menu, 0 for one that has lost the top. Each tick's input first tests for
 * closing, then moves the cursor, adjusts a setting and activates the item under the cursor.
 * Reordering shifts slot numbers, while a handle stays with its menu.
 */
#include "map/menustack.h"

#include "audio/music.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gfx/allmodex.h"
#include "input/input.h"
#include "input/keys.h"
#include "map/menuactivate.h"
#include "map/textbox.h"
#include "map/heropathing.h"
#include "os/config.h"
#include "script/menuhandles.h"
#include "script/scripterr.h"
#include "script/triggers.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/menustack.h"
#include "ui/gamemenus.h"
#include "ui/menusounds.h"
#include "util/report.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

constexpr float kVolumeStep = 0.0625f;  // 1/16
constexpr int32_t kMaxSafeZoneMargin = 10;

bool newly_pressed(int32_t key) { return KEYVAL(key) > 1; }

// -1 for left, 1 for right, 0 for neither (left wins).
int32_t left_right() {
  if (newly_pressed(CC_LEFT)) return -1;
  if (newly_pressed(CC_RIGHT)) return 1;
  return 0;
}

void step_volume(float (*get)(), void (*set)(float), int32_t direction) {
  if (direction == 0) return;
  set(std::clamp(get() + direction * kVolumeStep, 0.0f, 1.0f));
}

// Left and right on the settings items: volumes and the screen margin.
void adjust_setting(const MenuDefItem& item) {
  if (item.type != 1) return;
  const int32_t direction = left_right();
  if (direction == 0) return;
  switch (item.subtype) {
    case 11:
    case 18:
      step_volume(&GET_MUSIC_VOLUME, &SET_MUSIC_VOLUME, direction);
      break;
    case 19:
      step_volume(&GET_GLOBAL_SFX_VOLUME, &SET_GLOBAL_SFX_VOLUME, direction);
      break;
    case 14: {
      const int32_t before = GET_SAFE_ZONE_MARGIN();
      const int32_t margin = std::clamp(before + direction, 0, kMaxSafeZoneMargin);
      // At either end nothing changes, so the config file isn't written: at 10 a right press gives
      // 11, clamped back to 10.
      if (margin == before) break;
      SET_SAFE_ZONE_MARGIN(margin);
      WRITE_INI_VALUE(global_config_file, "gfx.margin", margin);
      break;
    }
    default:
      break;
  }
}

}  // namespace

int32_t ADD_MENU(int32_t record, bool allow_duplicate) {
  // Only a menu opened from a record is looked up, so a call with -1 adds a new menu whatever
  // allow_duplicate says.
  if (record >= 0 && !allow_duplicate) {
    const int32_t open = FIND_MENU_ID(record);
    if (open >= 0) {
      BRING_MENU_FORWARD(open);
      // The found menu has moved from slot open to the top, so its handle must be read there.
      return state_play.open_menus[state_play.top_menu]->handle;
    }
  }
  state_play.top_menu += 1;
  state_play.open_menus.push_back(std::make_unique<MenuDef>());
  state_play.open_menu_states.emplace_back();
  MenuDef& menu = *state_play.open_menus[state_play.top_menu];
  MenuState& state = state_play.open_menu_states[state_play.top_menu];
  state.pt = 0;
  state.top = 0;
  if (record != -1) {
    LOADMENUDATA(gamedata_game.game_menu_set, menu, record);
    if (menu.remember_cursor && record >= 0 && record < static_cast<int32_t>(state_game.menu_cursor_memory.size()))
      state.pt = state_game.menu_cursor_memory[record];
  }
  INIT_MENU_STATE(state, menu);
  if (state_play.top_menu > 0) state_play.open_menu_states[state_play.top_menu - 1].active = 0;
  state.active = -1;
  UPDATE_MENU_ITEMS();
  if (GET_GEN_BOOL("/mouse/move_hero/cancel_on_menu")) CANCEL_HERO_PATHFINDING(0, true);
  return ASSIGN_MENU_HANDLES(*state_play.open_menus[state_play.top_menu]);
}

void REMOVE_MENU(int32_t slot, bool run_on_close) {
  if (slot < 0 || slot > state_play.top_menu) {
    debugc(errBug, "remove_menu: invalid slot " + std::to_string(slot));
    return;
  }
  // The end of this function pops the back of both vectors, so a menu from lower down has to reach
  // the top first.
  BRING_MENU_FORWARD(slot);
  if (state_play.open_menus[state_play.top_menu]->advance_text_box_on_close) {
    const int32_t handle = state_play.open_menus[state_play.top_menu]->handle;
    // Once only: the box's actions may close this menu themselves.
    state_play.open_menus[state_play.top_menu]->advance_text_box_on_close = false;
    ADVANCE_TEXT_BOX();
    // The box's actions may have closed this menu already: then it is gone.
    const int32_t again = FIND_MENU_HANDLE(handle);
    if (again < 0) return;
    BRING_MENU_FORWARD(again);
  }
  const MenuDef& menu = *state_play.open_menus[state_play.top_menu];
  const MenuState& state = state_play.open_menu_states[state_play.top_menu];
  // The cursor is stored whether or not the menu has remember_cursor; ADD_MENU tests that flag
  // when it opens the record again.
  if (menu.record >= 0 && menu.record < static_cast<int32_t>(state_game.menu_cursor_memory.size()) && PT_VALID(state))
    state_game.menu_cursor_memory[menu.record] = state.pt;
  // This has to come before pop_back, which destroys the MenuDef that menu refers to.
  if (menu.on_close_script && run_on_close) {
    TRIGGER_SCRIPT(menu.on_close_script, 0, true, "menu on-close", "menu " + std::to_string(menu.record),
                   script_play.script_queue, 0);
  }
  state_play.open_menus.pop_back();
  state_play.open_menu_states.pop_back();
  state_play.top_menu -= 1;
  if (state_play.top_menu >= 0) state_play.open_menu_states[state_play.top_menu].active = -1;
}

// Swapping neighbours rotates the menu up and keeps the order of the rest: from A B C D, slot 1
// gives A C D B. Slot numbers taken before the call may name other menus after it.
void BRING_MENU_FORWARD(int32_t slot) {
  if (slot < 0 || slot > state_play.top_menu) {
    SCRIPTERR("bring_menu_forward: invalid slot " + std::to_string(slot), 4);
    return;
  }
  state_play.open_menu_states[state_play.top_menu].active = 0;
  for (int32_t i = slot; i < state_play.top_menu; ++i) {
    std::swap(state_play.open_menus[i], state_play.open_menus[i + 1]);
    std::swap(state_play.open_menu_states[i], state_play.open_menu_states[i + 1]);
  }
  state_play.open_menu_states[state_play.top_menu].active = -1;
}

void CLOSE_ALL_MENUS() { clear_menu_stack(); }

bool PLAYER_MENU_SHOULD_CLOSE() {
  if (state_play.top_menu < 0) return false;
  const MenuDef& menu = *state_play.open_menus[state_play.top_menu];
  if (menu.cannot_close) return false;
  return newly_pressed(CC_MENU) || MENU_CLICK_OUTSIDE(menu) || MENU_RIGHT_CLICK_CLOSE(menu);
}

void PLAYER_MENU_KEYS() {
  if (state_play.top_menu < 0 || state_play.open_menus[state_play.top_menu]->ignore_controls ||
      GAMESTATE.debug_camera_pan)
    return;
  if (PLAYER_MENU_SHOULD_CLOSE()) {
    SETKEYS(false);  // the closing key is used up
    // esc_menu holds a record number plus one, with 0 for none: 3 opens record 2. It is read now
    // because REMOVE_MENU destroys the menu.
    const int32_t esc_menu = state_play.open_menus[state_play.top_menu]->esc_menu - 1;
    REMOVE_MENU(state_play.top_menu, true);
    MENUSOUND(gamedata_game.gen[genCancelSound]);
    if (esc_menu >= 0) ADD_MENU(esc_menu, false);
    return;
  }
  MenuDef& menu = *state_play.open_menus[state_play.top_menu];
  MenuState& state = state_play.open_menu_states[state_play.top_menu];
  // The closing test has already run, so a menu that stops here can still be closed by the player.
  if (state.last == -1) return;
  // The cursor moves before the item is read, so a use key pressed in the same tick acts on the
  // newly chosen item.
  if (GAME_USEMENU(state, menu)) MENUSOUND(gamedata_game.gen[genCursorSound]);
  if (GET_GEN_BOOL("/mouse/mouse_menus")) MOUSE_DRAG_MENU(state, 1, 10, 1.0);
  if (!PT_VALID(state)) return;
  // A copy: activating may close or change the menu.
  const MenuDefItem item = *menu.items[state.pt];
  if (item.disabled) return;
  adjust_setting(item);
  // Key and click share one if chain, so both in the same tick activate the item once.
  if (newly_pressed(CC_USE)) {
    ACTIVATE_MENU_ITEM(item, state_play.top_menu);
  } else if (MENU_CLICK(state) && READMOUSE().left_click_age <= menu.draw_count) {
    // Only a press that began while the menu was on screen.
    ACTIVATE_MENU_ITEM(item, state_play.top_menu);
  }
}

bool GAME_USEMENU(MenuState& state, const MenuDef& menu) { return USEMENU(state, menu, CC_UP, CC_DOWN); }

bool USER_TRIGGERED_MAIN_MENU() {
  if (newly_pressed(CC_MENU)) return true;
  return GET_GEN_BOOL("/mouse/menu_right_click") && (READMOUSE().release & 2);
}

void DRAW_GAME_MENUS(int32_t page) {
  UPDATE_MENU_STATES();
  // With no menu open top_menu is -1 and the loop body never runs.
  for (int32_t slot = 0; slot <= state_play.top_menu; ++slot)
    DRAW_MENU(*state_play.open_menus[slot], state_play.open_menu_states[slot], page);
}
