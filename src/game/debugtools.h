// Two debug tools of the debug menu: the array patcher, a modal screen that
// edits any element and bit of an integer array (gen, gmap), and the battle
// formation tester, a menu of formations (the set under the leader, or all)
// from which one is fought at once.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct MenuDef;

// Runs the patcher on array (changed in place, no undo) until cancelled.
// Rows: the index (0..size - 1), the element's value (-32768..32767), its 16
// bits toggled by the keys 0-9 and A-F. name titles the index row.
void PATCHARRAY(std::span<int32_t> array, const std::string& name);

// Runs the formation menu: every formation 0..gen(37) with all_formations,
// else the caption of the formation set under the leader and its
// formations. Confirming a formation fights it, enters the map again as
// after a battle and ends the menu; confirming a caption ends it.
void BATTLE_FORMATION_TESTING_MENU(bool all_formations);
// Appends the row "<formation>: <description, 35 characters>" carrying the
// formation in its data; a negative formation appends nothing.
void BATTLE_FORMATION_TESTING_MENU_ADD(MenuDef& menu, int32_t formation);
// The menu's rows for all_formations or the set under the leader; the
// result is the set the menu is for (0 for all, or for a tile without one).
// Caption rows carry data -1.
int32_t build_formation_testing_menu(MenuDef& menu, bool all_formations);
