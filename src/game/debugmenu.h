// Map mode's debug shortcuts and debug menu. Every action is written once, in
// DEBUG_MENU_FUNCTIONS, with its modifier, key and caption; a DebugMenuDef
// (battle/battledebug.h, shared with the battle's own table) decides what
// each DEF means in the pass: a key test, collecting captions, or matching
// the chosen one.
#pragma once

#include "battle/battledebug.h"

// The table: in the key pass every action whose chord was newly pressed runs,
// in table order; in the building pass the captions that apply now are
// collected; in the choosing pass the chosen caption's action runs.
void DEBUG_MENU_FUNCTIONS(DebugMenuDef& menu);
// Once a map-mode tick after the keys were read (also while paused), when the
// game enables debug keys or -debugkeys was given.
void CHECK_DEBUG_KEYS();
// The "Debug Menu" of the captions that apply now, its cursor on the index
// chosen last in this run; the chosen entry's action.
void DEBUG_MENU();
