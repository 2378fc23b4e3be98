/*
 * Two modal debug screens, each with its own loop of wait, key read, drawing and page show that
 * runs until cancel or, for formations, a confirmed row. The array patcher writes straight into
 * the caller's span, so an edit counts from the moment it is typed. The formation tester builds a
 * menu whose rows carry their formation in data, fights the chosen one and enters the map again.
 * Its cursor and set are kept in shell_run between runs, while the patcher starts at index 0 each
 * time.
 */
#include "game/debugtools.h"

#include "battle/bmod.h"
#include "battle/enemyload.h"
#include "game/game.h"
#include "game/shellrecords.h"
#include "gamedata/boxes.h"
#include "gamedata/fades.h"
#include "gamedata/formation.h"
#include "gamedata/gen.h"
#include "gamedata/menudef.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "map/mapentry.h"
#include "script/fadequeue.h"
#include "sprites/tilemapdraw.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "text/text.h"
#include "ui/gamemenus.h"
#include "ui/grabbers.h"
#include "ui/helpviewer.h"
#include "ui/menus.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

constexpr int32_t kPosCentred = 40400000;  // relative position code: centred on the page
constexpr int32_t kPosEnd = 80800000;      // + offset: ends at the page end + offset
constexpr int32_t kFormationTickMs = 55;

// The key that toggles bit b (its hexadecimal digit).
constexpr std::array<int32_t, 16> kBitKeys = {SC_0, SC_1, SC_2, SC_3, SC_4, SC_5, SC_6, SC_7,
                                              SC_8, SC_9, SC_A, SC_B, SC_C, SC_D, SC_E, SC_F};

// Above 1 counts as a press; the walking controls in game.cpp test for above 0 instead, to take a
// held key.
bool pressed(int32_t key) { return KEYVAL(key) > 1; }

// Lowest bit first, to stand over the ruler 0123456789ABCDEF: 5 gives 1010000000000000, and -1
// gives sixteen ones.
std::string bit_string(int32_t value) {
  std::string bits;
  for (int32_t b = 0; b < 16; ++b) bits += ((value >> b) & 1) ? '1' : '0';
  return bits;
}

}  // namespace

// ---- Array patcher ------------------------------------------------------------------------

void PATCHARRAY(std::span<int32_t> array, const std::string& name) {
  // With no element there is nothing to show, and size - 1 below would wrap round.
  if (array.empty()) return;
  ENSURE_NORMAL_PALETTE();
  SETKEYS();
  int32_t index = 0, row = 0, flash = 0;
  const int32_t last = static_cast<int32_t>(std::min<size_t>(array.size(), INT32_MAX) - 1);
  for (;;) {
    SETWAIT(state_game.tick_length_ms);
    SETKEYS();
    flash ^= 1;
    if (KEYVAL(CC_CANCEL) > 1) break;
    if (pressed(CC_UP)) row = std::max(row - 1, 0);
    if (pressed(CC_DOWN)) row = std::min(row + 1, 2);
    // Bound before the index row can change index. Only the other rows write through it, and the
    // drawing below reads array[index] again, so a new index shows its own value at once.
    int32_t& element = array[index];
    if (row == 0) {
      INTGRABBER(index, 0, last);
    } else if (row == 1) {
      INTGRABBER(element, -32768, 32767);
    } else {
      // Digits toggle bits only on this row, since on the value row they are typed into the
      // number. Example: F on 5 gives 5 ^ 32768 = 32773, which the cast turns into -32763.
      for (int32_t b = 0; b < 16; ++b) {
        // Elements hold 16-bit values: the toggled word stays in -32768..32767.
        if (pressed(kBitKeys[b])) element = static_cast<int16_t>(element ^ (1 << b));
      }
    }

    const Frame* page = VPAGE_FRAME(vpage);
    const int32_t cx = page ? page->w / 2 : 160, cy = page ? page->h / 2 : 100;
    CLEARPAGE(vpage);
    EDGEPRINT("DEBUG MODE", kPosCentred, cy - 50, gamedata_run.uilook[uiText], vpage);
    CENTERBOX(cx, cy, 140, 60, 1, vpage);
    const std::string lines[3] = {name + "(" + std::to_string(index) + ")",
                                  "value = " + std::to_string(array[index]), bit_string(array[index])};
    // The chosen row alternates between uilook 3 and 4 from tick to tick.
    for (int32_t i = 0; i < 3; ++i)
      EDGEPRINT(lines[i], kPosCentred, cy - 20 + 10 * i, gamedata_run.uilook[i == row ? 3 + flash : 1], vpage);
    EDGEPRINT("0123456789ABCDEF", kPosCentred, cy + 10, gamedata_run.uilook[uiSelectedDisabled], vpage);
    SETVISPAGE(vpage, true);
    DOWAIT();
  }
  RESTORE_PREVIOUS_PALETTE();
}

// ---- Formation tester ---------------------------------------------------------------------

void BATTLE_FORMATION_TESTING_MENU_ADD(MenuDef& menu, int32_t formation) {
  if (formation < 0) return;
  BattleFormation form;
  LOADFORMATION(form, formation);
  APPEND_MENU_ITEM(menu, std::to_string(formation) + ": " + DESCRIBE_FORMATION(form).substr(0, 35), 0, 0,
                   formation);
}

int32_t build_formation_testing_menu(MenuDef& menu, bool all_formations) {
  if (all_formations) {
    for (int32_t f = 0; f <= gamedata_game.gen[genHighestFormation]; ++f) BATTLE_FORMATION_TESTING_MENU_ADD(menu, f);
    return 0;
  }
  const XYPair tile = HEROTPOS(0);
  const int32_t set = READBLOCK(state_game.foemap, tile.x, tile.y, 0);
  if (set == 0) {
    APPEND_MENU_ITEM(menu, "Formation set: None", 0, 0, -1);
    return 0;
  }
  FormationSet fset;
  LOADFORMATIONSET(fset, set);
  APPEND_MENU_ITEM(menu, "Formation set: " + std::to_string(set) + " freq=" + std::to_string(fset.frequency), 0,
                   0, -1);
  // Negative entries add no row, and a formation that stands twice in the set is listed twice.
  for (int32_t f : fset.formations) BATTLE_FORMATION_TESTING_MENU_ADD(menu, f);
  return set;
}

void BATTLE_FORMATION_TESTING_MENU(bool all_formations) {
  MenuDef menu;
  const int32_t set = build_formation_testing_menu(menu, all_formations);
  // Another set than last time puts the cursor on row 1, the first row below the caption. The full
  // list and a tile without a set both count as set 0 and share a cursor, so a kept row can lie
  // past the end of a shorter menu; hence CORRECT_MENU_STATE below.
  if (set != shell_run.formation_set) {
    shell_run.formation_cursor = set != 0 ? 1 : 0;
    shell_run.formation_set = set;
  }
  menu.max_rows = 16;
  menu.text_align = 0;
  menu.anchor_vert = 0;
  menu.align_vert = 0;
  menu.offset.y = 10;
  MenuState state;
  INIT_MENU_STATE(state, menu);
  state.pt = shell_run.formation_cursor;
  CORRECT_MENU_STATE(state);

  // The page as it was on opening, copied back under the menu each tick so that old drawings don't
  // pile up; it must be freed on leaving.
  const int32_t background = DUPLICATEPAGE(vpage);
  for (;;) {
    SETWAIT(kFormationTickMs);
    SETKEYS();
    if (KEYVAL(CC_CANCEL) > 1) break;
    if (pressed(SC_F1)) {
      SHOW_HELP(all_formations ? "game_all_formations_testing" : "game_formation_testing");
    } else if (ENTER_SPACE_CLICK(state)) {
      const bool on_row = state.pt >= 0 && static_cast<size_t>(state.pt) < menu.items.size();
      const int32_t formation = on_row ? menu.items[state.pt]->data : -1;
      if (formation >= 0) {
        // A death still pending from before the fight is dropped, or MAIN_LOOP_TICK would act on
        // it afterwards.
        state_game.death_pending = false;
        GAMESTATE.won_last_battle = BATTLE(formation);
        PREPARE_MAP(true, false);
        QUEUE_FADE_IN(1, 0);
      }
      break;
    } else {
      USEMENU(state, menu);
      COPYPAGE(background, vpage);
      DRAW_MENU(menu, state, vpage);
      EDGEPRINT("F1 Help", 0, kPosEnd, gamedata_run.uilook[uiText], vpage);
      SETVISPAGE(vpage, true);
    }
    DOWAIT();
  }
  shell_run.formation_cursor = state.pt;
  // Uses up the press that ended the menu, because the map tick goes on to its own menu and
  // walking keys after this returns.
  SETKEYS();
  FREEPAGE(background);
}
