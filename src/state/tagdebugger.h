// The tag debugger: the game's tags listed over the map or a battle, each
// with its state and name, scrolled and changed by its keys. The list's
// cursor and scroll position stay for the whole run.
#pragma once

#include <cstdint>
#include <string>

struct MenuState;

// One frame of the tag debugger on page by GAMESTATE.debug_tags (1: 7 rows,
// 2: as many rows as the page holds): its keys (Ctrl/Shift with -/= or the
// keypad -/+ set the current tag off/on, Tab toggles it, End jumps to the
// last named tag, -/= and the menu keys move), then the help box at the top
// right and the list at the top left. Callers call it while debug_tags is
// nonzero; with 0 it does nothing.
void TAGDISPLAY(int32_t page);

// A row's text: "<tag> +" (on) or " -", then "Reserved Tag" for tags 0 and
// 1, else the name, " [AUTOSET]" and, for the first unnamed tag after the
// last named one, "[NO MORE NAMED TAGS]".
std::string tag_debugger_row(int32_t tag);

// The list's menu state (cursor = current tag), made on first use; the run's
// reset (reset_state_run) forgets it.
MenuState& tag_debugger_state();
