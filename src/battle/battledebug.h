// The battle's debug shortcuts and debug menu. Every action is written once,
// in BATTLE_DEBUG_MENU_FUNCTIONS; a DebugMenuDef decides what each DEF means
// in the pass: a key test, collecting captions, or matching the chosen one.
#pragma once

#include "battle/battlerecords.h"
#include "gamedata/formation.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct DebugMenuDef {
  std::optional<std::vector<std::string>> captions;  // none in the key pass
  std::string chosen;                                // the choosing pass's caption
};

// Key pass modifiers: 0 neither Ctrl nor Shift held, 1000 either held, else
// that scancode held.
inline constexpr int32_t kDefShiftOrCtrl = 1000;

// The captions collection starts: from key mode into menu mode.
void START_BUILDING_MENU(DebugMenuDef& menu);
// True when the action is to run now (see DebugMenuDef).
bool DEF(DebugMenuDef& menu, int32_t modifier, int32_t key, const std::string& caption);

void BATTLE_DEBUG_MENU_FUNCTIONS(DebugMenuDef& menu, BattleState& bat, BattleSprites& bslot,
                                 BattleFormation& formdata);
// Each tick: the shortcuts newly pressed, in list order.
void CHECK_BATTLE_DEBUG_KEYS(BattleState& bat, BattleSprites& bslot, BattleFormation& formdata);
// The menu, its cursor on the entry chosen last in this run; the chosen action.
void BATTLE_DEBUG_MENU(BattleState& bat, BattleSprites& bslot, BattleFormation& formdata);
// The combatants' state as one debug log entry.
void DUMP_BSLOT(const BattleState& bat, const BattleSprites& bslot, const BattleFormation& formdata);
// The dump's text.
std::string BSLOT_DUMP_TEXT(const BattleState& bat, const BattleSprites& bslot, const BattleFormation& formdata);
// The menu's remembered entry back to the first (program reset).
void reset_battle_debug_menu();
