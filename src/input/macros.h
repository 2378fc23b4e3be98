// Keyboard macros and the keys that steer a running replay. A macro is an
// ordinary input recording kept in macrofile for one run; playing it back is
// an ordinary replay. The menus behind these keys live in the UI layer and
// come in through macro_hooks.
#pragma once

#include <string>

// The macro hot key (Shift or Ctrl with F11): stops a running recording or
// replay, or else opens the macro menu. A nested call returns at once.
void MACRO_CONTROLS();
// Once per tick while a replay is active, after the hot-key step has copied
// replay_speed into the frame pacing: F1 help, Space toggles the status
// overlay, Cancel opens the replay menu, Left and Right halve and double
// replay_speed (kept within 0.125..512). Reads the live keyboard.
void REPLAY_CONTROLS();

// Links to the UI layer, installed by it. The defaults behave as a program
// without menus or help: the menus and the help page do nothing.
struct MacroHooks {
  void (*MACRO_MENU)();   // the modal macro menu
  void (*REPLAY_MENU)();  // the modal menu of a running replay
  void (*SHOW_HELP)(const std::string& helpkey);  // the modal help viewer
  // Removes the overlay message at once and clears replay_overlay_flag.
  // Default: an empty message for no time through vpage_hooks.
  void (*HIDE_OVERLAYS)();
};
extern MacroHooks macro_hooks;
extern const MacroHooks default_macro_hooks;

// Clears both re-entry guards and puts back the default hooks; for tests.
void reset_macro_state();
