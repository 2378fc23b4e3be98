// The rename prompt: the player types a new name for the hero in a party
// slot, on the desktop keyboard, a console's gamepad keyboard or a touch
// keyboard.
#pragma once

#include <cstdint>
#include <string>

// Edits party slot's name in place (slot 0-40 holding a hero; callers check).
// The limit is the definition's max_name_length, 16 when that is 0. On the
// desktop an empty name can't be confirmed, and cancel restores the name of
// entry and ends the prompt only when may_cancel. Fades in for the entry when
// the screen was faded out, and out to UI colour 43 after it. True when a name
// was confirmed.
bool RENAMEHERO(int32_t slot, bool may_cancel);

// The platform as the prompt sees it, and the touch keyboard (menus/, above
// this layer; the program installs it). Defaults: RUNNING_ON_CONSOLE,
// RUNNING_ON_MOBILE, and a keyboard that logs once and gives the text back.
struct RenameHooks {
  bool (*running_on_console)();
  bool (*running_on_mobile)();
  std::string (*TOUCH_VIRTUAL_KEYBOARD)(const std::string& text, int32_t maxlen, const std::string& prompt);
};
extern RenameHooks rename_hooks;
extern const RenameHooks default_rename_hooks;
void reset_rename_hooks();
