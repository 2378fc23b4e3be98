// The engine's small modal dialogs: the message that waits for a key, the
// scrolling warning box, the menu of choices with its yes/no forms, and the
// graphics and input state saved around every dialog.
#pragma once

#include "input/keys.h"

#include <cstdint>
#include <string>
#include <vector>

// ---- Saved state around dialogs -----------------------------------------------------

struct GfxIOState {
  int32_t cursor_visibility = 0;  // GETCURSORVISIBILITY: -2 default, -1 shown, 0 hidden
  bool resolution_unlocked = false;
  bool speed_control = false;
  int32_t shown_page = 0;
  int32_t draw_page = 0;
  std::vector<KeyMapping> key_mappings;
  bool operator==(const GfxIOState&) const = default;
};

// The stack of saved states, the dialog depths and dpage, the page modal
// screens draw into before swapping it with vpage (the shown page), are
// ui/uirecords.h's.

// Saves cursor visibility, key mappings, resolution lock, speedcontrol and both
// page numbers, then shows the cursor, sets the basic key mappings, unlocks the
// resolution (the game's as the minimum) and turns speed control on.
void PUSH_AND_RESET_GFXIO_STATE();
// Puts back what the matching push saved; an unmatched call is a reported bug.
void POP_GFXIO_STATE();

// ---- Dialogs -----------------------------------------------------------------------------

// The message in a centred text box over the shown page until a key, joystick
// or mouse button is pressed; that key's number, or 0 when nested too deeply.
int32_t NOTIFICATION(const std::string& msg, bool shrink = false);
// A box that rises into the centre, scrolls with up and down and closes with
// cancel, Enter, Space or a click (keys count only after its first 15 ticks).
void POP_WARNING(const std::string& msg, bool dismiss_on_focus_loss = false);
// The 0-based index of the chosen entry, or cancel_value when cancelled or
// clicked outside the menu. unused is ignored (callers pass -1).
int32_t MULTICHOICE(const std::string& question, const std::vector<std::string>& choices, int32_t default_index,
                    int32_t cancel_value, const std::string& helpkey = "", int32_t unused = -1,
                    const std::string& extra_message = "");
int32_t TWOCHOICE(const std::string& question, const std::string& choice0, const std::string& choice1,
                  int32_t default_index, int32_t cancel_value, const std::string& helpkey = "");
bool YESNO(const std::string& question, bool default_yes = true, bool cancel_means_yes = true);
std::string YESORNO(int32_t value, const std::string& yes_caption = "Yes", const std::string& no_caption = "No");

// ---- Links and start-up --------------------------------------------------------------------

// Puts the dialogs into the hooks the lower layers left for them: backends
// (MULTICHOICE), the debug log (NOTIFICATION), SPAWN_AND_WAIT's waiting box,
// the game-data checks (POP_WARNING), the heroes' battle-menu entries and the
// music backend's settings menu.
void INSTALL_UI_HOOKS();

#include "ui/uirecords.h"
