/*
 * Decides whether the on-screen gamepad shows and passes button maps to the platform.
 * UPDATE_VIRTUAL_GAMEPAD_DISPLAY asks CALC_VIRTUAL_GAMEPAD_STATE, which weighs the flags in
 * GAMESTATE.vgamepad, the mobile options and the text box and menu state, and then calls the
 * backend only if the answer differs from last_shown. The remap functions read their layouts from
 * the general data.
 */
#include "state/virtualgamepad.h"

#include "formats/reload.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gfx/allmodex.h"
#include "input/input.h"
#include "os/debug.h"
#include "state/gamestate.h"
#include "state/textboxstate.h"
#include "state/menustack.h"
#include "util/strings.h"

namespace {

bool on_mobile() { return RUNNING_ON_MOBILE(); }

constexpr int32_t kSuspendBits = 44;  // gen word of the script suspend bits
constexpr int32_t kSuspendPlayerBit = 1;
constexpr int32_t kLastTouchButton = 5;  // the on-screen gamepad has buttons 0..5

RELOAD::Node* mobile_options() {
  RELOAD::Node* node = RELOAD::GETORCREATECHILD(GET_GENERAL_RELD(), "mobile_options");
  general_reld_changed();
  return node;
}

bool player_suspended() {
  const std::array<int32_t, kGenSize>& gen = gamedata_game.gen;
  return READBIT(gen.data(), static_cast<int32_t>(gen.size()), kSuspendBits, kSuspendPlayerBit) != 0;
}

}  // namespace

// Stands before vgamepad_hooks, which is initialised from it; definitions in one file are
// initialised in order.
const VirtualGamepadHooks default_vgamepad_hooks = {.running_on_mobile = &on_mobile};
VirtualGamepadHooks vgamepad_hooks = default_vgamepad_hooks;

void reset_vgamepad_hooks() { vgamepad_hooks = default_vgamepad_hooks; }

// The order of the tests is the priority: force_hide beats force_show, and both beat the stored
// option and the script ticks. A call can change state, since it may use up a tick.
bool CALC_VIRTUAL_GAMEPAD_STATE() {
  VirtualGamepadState& vg = GAMESTATE.vgamepad;
  if (!vgamepad_hooks.running_on_mobile()) return false;
  if (vg.force_hide) return false;
  if (vg.force_show) return true;
  if (SHOULD_DISABLE_VIRTUAL_GAMEPAD()) return false;
  // Only a call that gets this far uses up a tick. A count of 3 gives three such calls that return
  // true, and it stands still while an earlier test decides.
  if (vg.script_keys_ticks > 0) {
    --vg.script_keys_ticks;
    return true;
  }
  if (vg.in_battle) return true;
  // When boxes advance by touch, a plain box needs no buttons, so only a choice or the top menu
  // brings the gamepad up.
  if (USE_TOUCH_TEXTBOXES() && TEXTBOX_SHOWING()) {
    return TEXTBOX_HAS_CHOICE() || TOP_MENU_ALLOWS_CONTROLS();
  }
  if (player_suspended() && SHOULD_HIDE_VIRTUAL_GAMEPAD_WHEN_SUSPENDPLAYER()) {
    return TOP_MENU_ALLOWS_CONTROLS() || TEXTBOX_SHOWING();
  }
  return true;
}

void UPDATE_VIRTUAL_GAMEPAD_DISPLAY() {
  VirtualGamepadState& vg = GAMESTATE.vgamepad;
  if (CALC_VIRTUAL_GAMEPAD_STATE()) {
    // last_shown starts at 0, so a first answer of hidden sends nothing to the backend.
    if (vg.last_shown != -1) {
      SHOW_VIRTUAL_GAMEPAD();
      vg.last_shown = -1;
    }
  } else if (vg.last_shown != 0) {
    HIDE_VIRTUAL_GAMEPAD();
    vg.last_shown = 0;
  }
}

bool SHOULD_DISABLE_VIRTUAL_GAMEPAD() {
  if (!vgamepad_hooks.running_on_mobile()) return false;
  return RELOAD::GETCHILDBYNAME(mobile_options(), "disable_virtual_gamepad") != nullptr;
}

bool SHOULD_HIDE_VIRTUAL_GAMEPAD_WHEN_SUSPENDPLAYER() {
  if (!vgamepad_hooks.running_on_mobile()) return false;
  // Looked up without creating it; a missing node or child counts as false.
  RELOAD::Node* options = RELOAD::GETCHILDBYNAME(GET_GENERAL_RELD(), "mobile_options");
  return options && RELOAD::GETCHILDNODEINT(options, "hide_virtual_gamepad_when_suspendplayer", 0) != 0;
}

// The shared map goes to all four players first and the players' own maps follow, so the later
// call replaces the shared one. Player 0 keeps the shared map.
void RESET_GAMEPADS() {
  RELOAD::Node* root = GET_GENERAL_RELD();
  for (int32_t player = 0; player <= 3; ++player) {
    const GamePadMap map = GAMEPADMAP_FROM_RELOAD(RELOAD::GETCHILDBYNAME(root, "gamepad"), false);
    REMAP_ANDROID_GAMEPAD(player, map.keys.data());
  }
  // Must be tested before GETORCREATECHILD, after which the node exists either way.
  const bool created = !RELOAD::GETCHILDBYNAME(root, "multiplayer_gamepads");
  RELOAD::Node* multi = RELOAD::GETORCREATECHILD(root, "multiplayer_gamepads");
  if (created) general_reld_changed();
  for (RELOAD::Node* child = RELOAD::FIRSTCHILD(multi); child; child = RELOAD::NEXTSIBLING(child)) {
    if (RELOAD::NODENAME(child) != "player") {
      DEBUG("in RESET_GAMEPADS: unexpected node multiplayer_gamepads:/" + RELOAD::NODENAME(child));
      continue;
    }
    const int64_t player = RELOAD::GETINTEGER(child);
    // The range is checked on the 64-bit value, so the narrowing cast below can't turn a huge
    // number into a valid player.
    if (player < 1 || player > 3) {
      DEBUG("Ignore invalid multiplayer_gamepads.player id of " + std::to_string(player));
      continue;
    }
    const GamePadMap map = GAMEPADMAP_FROM_RELOAD(child, true);
    REMAP_ANDROID_GAMEPAD(static_cast<int32_t>(player), map.keys.data());
  }
}

void REMAP_VIRTUAL_GAMEPAD(const std::string& layout) {
  RELOAD::Node* options = mobile_options();
  RELOAD::Node* buttons = RELOAD::GETCHILDBYNAME(options, layout.c_str());
  if (!buttons) {
    buttons = RELOAD::APPENDCHILDNODE(options, layout.c_str());
    RELOAD::APPENDCHILDNODE(buttons, "button", int64_t{28});  // Enter
    RELOAD::APPENDCHILDNODE(buttons, "button", int64_t{1});   // Esc
  }
  int32_t next = 0;
  for (RELOAD::Node* b = RELOAD::FIRSTCHILD(buttons, "button"); b; b = RELOAD::NEXTSIBLING(b, "button")) {
    REMAP_TOUCHSCREEN_BUTTON(next++, static_cast<int32_t>(RELOAD::GETINTEGER(b)));
  }
  // Clears buttons left over from a longer layout: with the default two keys, buttons 2 to 5 get
  // 0.
  for (; next <= kLastTouchButton; ++next) REMAP_TOUCHSCREEN_BUTTON(next, 0);
  UPDATE_VIRTUAL_GAMEPAD_DISPLAY();
}

GamePadMap GAMEPADMAP_FROM_RELOAD(RELOAD::Node* node, bool with_directions) {
  // The names follow the order of GamePadButton, whose values index both this table and the keys.
  // Without directions the loop starts at gpA, entry 4.
  static constexpr const char* kNames[12] = {"UP", "RIGHT", "DOWN", "LEFT", "A", "B", "X", "Y", "L1", "R1", "L2", "R2"};
  GamePadMap map;
  for (int32_t i = with_directions ? gpUp : gpA; i <= gpR2; ++i) {
    map.keys[i] = static_cast<int32_t>(RELOAD::GETCHILDNODEINT(node, kNames[i], 0));
  }
  return map;
}
