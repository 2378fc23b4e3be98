/*
 * Runs the battle's debug actions from shortcut keys or from a menu, using one list of DEF calls
 * for both. CHECK_BATTLE_DEBUG_KEYS walks the list once with a fresh DebugMenuDef, so DEF tests
 * keys. BATTLE_DEBUG_MENU walks it twice: first to collect captions, then, after the choice, to
 * run the action whose caption matches. The list must therefore have no side effects outside the
 * branches that DEF guards.
 */
#include "battle/battledebug.h"

#include "battle/bmod.h"
#include "battle/deathcheck.h"
#include "gamedata/names.h"
#include "image/overlays.h"
#include "input/input.h"
#include "input/keys.h"
#include "os/debug.h"
#include "os/errorcount.h"
#include "os/process.h"
#include "sliceedit/sliceedit.h"
#include "state/gamestate.h"
#include "ui/dialogs.h"

#include <string>

namespace {

bool held(int32_t sc) { return KEYVAL(sc) > 0; }

std::string yes_no(int32_t flag) { return flag ? "YES" : "NO"; }

std::string debug_log_path() { return log_dir + "g_debug.txt"; }

}  // namespace

void START_BUILDING_MENU(DebugMenuDef& menu) { menu.captions.emplace(); }

// The presence of captions separates menu from keys, and chosen separates collecting from
// matching. Matching is by text, so a caption must be unique in the list and come out the same in
// both menu passes.
bool DEF(DebugMenuDef& menu, int32_t modifier, int32_t key, const std::string& caption) {
  if (menu.captions) {
    if (menu.chosen.empty()) {
      if (!caption.empty()) menu.captions->push_back(caption);
      return false;
    }
    return !caption.empty() && caption == menu.chosen;
  }
  // Modifiers need only be held, while the action key must be newly pressed. With modifier 0,
  // holding Shift or Ctrl refuses the key, so F4 and Shift-F4 can be two different actions.
  const bool shift_or_ctrl = held(SC_CTRL) || held(SC_SHIFT);
  if (modifier == 0 && shift_or_ctrl) return false;
  if (modifier == kDefShiftOrCtrl && !shift_or_ctrl) return false;
  if (modifier != 0 && modifier != kDefShiftOrCtrl && !held(modifier)) return false;
  // Key 0 makes an entry that can be reached only through the menu.
  if (key == 0) return false;
  return (KEYVAL(key) & 4) != 0;
}

void BATTLE_DEBUG_MENU_FUNCTIONS(DebugMenuDef& menu, BattleState& bat, BattleSprites& bslot,
                                 BattleFormation& formdata) {
  // Cycles through 0, 1, 2 and back to 0.
  if (DEF(menu, 0, SC_F4, "Tag debugger (F4)")) GAMESTATE.debug_tags = (GAMESTATE.debug_tags + 1) % 3;
  if (DEF(menu, kDefShiftOrCtrl, SC_F4, "View/edit slice tree (S/C-F4)") && bat.root)
    SLICE_EDITOR(bat.root, 0, "", false, false);
  if (DEF(menu, 0, SC_F5, "Give million experience (F5)")) bat.rewards.exper = 1000000;
  if (DEF(menu, kDefShiftOrCtrl, SC_F5, "Run instantly (Shft/Ctrl-F5)")) bat.flee = 11;
  // Built before the DEF that flips the mode, so the text names the mode to switch to and is the
  // same when matched.
  const std::string switch_caption =
      bat.turn.mode == turnACTIVE ? "Switch to turn-based battles" : "Switch to active-time battles";
  if (DEF(menu, 0, SC_F6, switch_caption + " (F6)")) {
    bat.turn.mode ^= 1;
    NOTIFICATION("bat.turn.mode=" + std::to_string(bat.turn.mode));
  }
  if (DEF(menu, 0, SC_F7, "Kill all targetable enemies (F7)")) {
    // The death check runs once after the loop, when the HP of every targetable enemy is already
    // 0.
    for (int32_t slot = kFirstEnemySlot; slot < kCombatants; ++slot) {
      if (bslot[slot].untargetable_by_heroes) continue;
      bslot[slot].stat.cur[0] = 0;
      TRIGGERFADE(slot, bslot);
    }
    FULLDEATHCHECK(-1, bat, bslot, formdata);
  }
  // The empty caption keeps this action out of the menu passes, so the menu can't open itself
  // again. The next DEF adds the visible line with no key, and its result is dropped: picking that
  // line just closes the menu.
  if (DEF(menu, 0, SC_F8, "")) BATTLE_DEBUG_MENU(bat, bslot, formdata);
  DEF(menu, 0, 0, "Debug menu (F8)");
  const int32_t errors = LOGGED_ERROR_COUNT();
  const std::string log_caption = "View g_debug.txt" +
                                  (errors > 0 ? ": " + std::to_string(errors) + " errors" : std::string(" log")) +
                                  " (S/C-F8)";
  if (DEF(menu, 0, 0, log_caption)) OPEN_DOCUMENT(debug_log_path());
  // Both displays share one variable, so turning one on turns the other off: from 2, F10 gives 1,
  // and a second F10 gives 0.
  if (DEF(menu, 0, SC_F10, "Show enemy meters (F10)")) bat.debug_display = bat.debug_display == 1 ? 0 : 1;
  if (DEF(menu, 0, SC_F11, "Show attack queue (F11)")) bat.debug_display = bat.debug_display == 2 ? 0 : 2;
  if (DEF(menu, 0, 0, "Pause battle (Pause)")) BATTLE_PAUSE();
  if (DEF(menu, 0, 0, "Dump battle slots info")) DUMP_BSLOT(bat, bslot, formdata);
}

void CHECK_BATTLE_DEBUG_KEYS(BattleState& bat, BattleSprites& bslot, BattleFormation& formdata) {
  DebugMenuDef menu;
  BATTLE_DEBUG_MENU_FUNCTIONS(menu, bat, bslot, formdata);
}

void BATTLE_DEBUG_MENU(BattleState& bat, BattleSprites& bslot, BattleFormation& formdata) {
  DebugMenuDef menu;
  START_BUILDING_MENU(menu);
  BATTLE_DEBUG_MENU_FUNCTIONS(menu, bat, bslot, formdata);
  const std::vector<std::string> captions = *menu.captions;
  if (captions.empty()) return;
  const int32_t choice =
      MULTICHOICE("Battle Debug Menu", captions, battle_run.debug_menu_choice, -1, "game_battle_debug_menu");
  // Cancelling returns here before the remembered choice is changed, so the cursor keeps its old
  // place next time.
  if (choice < 0 || choice >= static_cast<int32_t>(captions.size())) return;
  battle_run.debug_menu_choice = choice;
  // A non-empty chosen turns the next walk from collecting into matching.
  menu.chosen = captions[choice];
  BATTLE_DEBUG_MENU_FUNCTIONS(menu, bat, bslot, formdata);
}

std::string BSLOT_DUMP_TEXT(const BattleState& bat, const BattleSprites& bslot, const BattleFormation& formdata) {
  std::string text = "----Dumping heroes & enemies bslot state----";
  for (int32_t slot = 0; slot < kCombatants; ++slot) {
    const BattleSprite& s = bslot[slot];
    // A slot is left out only when all five signs of life are absent, so a hidden enemy with 1 HP
    // is still listed, as is a visible one with 0 HP.
    if (s.vis == 0 && s.dissolve == 0 && s.fleeing == 0 && s.stat.cur[0] < 1 && s.bequesting == 0) continue;
    const bool enemy = slot >= kFirstEnemySlot;
    text += "\nSlot " + std::to_string(slot) + (enemy ? " (enemy)" : " (hero)");
    if (enemy)
      text += "\n orig. formation enemy = " + std::to_string(formdata.slots[slot - kFirstEnemySlot].id);
    // The attack field is stored plus one; the dump takes it off again, so -1 means that none is
    // chosen.
    text += "\n name = " + s.name + "\n vis = " + std::to_string(s.vis) + "\n dissolve = " +
            std::to_string(s.dissolve) + "\n fleeing = " + yes_no(s.fleeing) + "\n bequesting = " +
            yes_no(s.bequesting) + "\n attack = " + std::to_string(s.attack - 1);
    if (bat.turn.mode == turnACTIVE)
      text += "\n ready_meter = " + std::to_string(s.ready_meter) + "\n ready = " + std::to_string(s.ready);
    text += "\n Stats:  ";
    for (int32_t i = 0; i < kBattleStats; ++i)
      text += BATTLE_STATNAMES(i) + ":" + std::to_string(s.stat.cur[i]) + "/" + std::to_string(s.stat.max[i]) + "  ";
  }
  return text;
}

void DUMP_BSLOT(const BattleState& bat, const BattleSprites& bslot, const BattleFormation& formdata) {
  DEBUG(BSLOT_DUMP_TEXT(bat, bslot, formdata));
  SHOW_OVERLAY_MESSAGE("Wrote debug info to g_debug.txt", 3);
}

void reset_battle_debug_menu() { battle_run.debug_menu_choice = 0; }
