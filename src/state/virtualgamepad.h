// The on-screen gamepad of touch devices: whether it shows (decided once per
// map-mode tick, the backend told only of changes), its button layouts and
// the gamepad button maps, from general.reld's "mobile_options" and gamepad
// nodes. Off a mobile platform it never shows.
#pragma once

#include "formats/reload.h"

#include <array>
#include <cstdint>
#include <string>

// GAMESTATE.vgamepad. Truth values are -1 and 0.
struct VirtualGamepadState {
  int32_t in_battle = 0;
  int32_t force_hide = 0;  // a script hides it
  int32_t force_show = 0;  // a script shows it
  int32_t script_keys_ticks = 0;  // shown while above 0; counted down here
  int32_t last_shown = 0;  // last told to the backend: -1 shown, 0 hidden
  bool operator==(const VirtualGamepadState&) const = default;
};

// Scancodes of a physical gamepad's buttons, 0 for none, in this order.
enum GamePadButton : int32_t { gpUp, gpRight, gpDown, gpLeft, gpA, gpB, gpX, gpY, gpL1, gpR1, gpL2, gpR2 };
struct GamePadMap {
  std::array<int32_t, 12> keys{};
};

// What the decision needs of the platform (text boxes and menus are read from
// state/textboxstate.h and state/menustack.h); installed by the game shell.
// Default: RUNNING_ON_MOBILE.
struct VirtualGamepadHooks {
  bool (*running_on_mobile)();
};
extern VirtualGamepadHooks vgamepad_hooks;
extern const VirtualGamepadHooks default_vgamepad_hooks;
void reset_vgamepad_hooks();

bool CALC_VIRTUAL_GAMEPAD_STATE();
void UPDATE_VIRTUAL_GAMEPAD_DISPLAY();
// Off mobile false; else whether "mobile_options"/"disable_virtual_gamepad"
// exists ("mobile_options" is created when missing).
bool SHOULD_DISABLE_VIRTUAL_GAMEPAD();
bool SHOULD_HIDE_VIRTUAL_GAMEPAD_WHEN_SUSPENDPLAYER();
// Sends the layout's "button" children as on-screen buttons 0, 1, ... and no
// key to the rest up to 5; a missing layout is made with Enter and Esc.
void REMAP_VIRTUAL_GAMEPAD(const std::string& layout);
// Gives players 0-3 the general data's "gamepad" map (its directions stay 0),
// then each "multiplayer_gamepads" child "player" whose value is 1, 2 or 3
// its own map, directions included.
void RESET_GAMEPADS();
// A missing child gives 0; the directions are read only with_directions.
GamePadMap GAMEPADMAP_FROM_RELOAD(RELOAD::Node* node, bool with_directions);
