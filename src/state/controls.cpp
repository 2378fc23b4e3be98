/*
 * Answers whether the player has control by combining text box, fade, debug, suspend and vehicle
 * state, and holds the replaceable hook into map mode.
 */
#include "state/controls.h"

#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "state/gamestate.h"
#include "state/textboxstate.h"
#include "state/vehiclestate.h"
#include "util/strings.h"

#include <cmath>

namespace {

constexpr int32_t kSuspendPlayerBit = 1;  // gen(44)

// Does nothing, so the hook can be called without a null check before map mode installs its own.
void no_walkabout_frame(Slice*, int32_t, int32_t) {}

}  // namespace

const ControlHooks default_control_hooks = {
    .SET_WALKABOUT_FRAME = &no_walkabout_frame,
};
ControlHooks control_hooks = default_control_hooks;

void reset_control_hooks() { control_hooks = default_control_hooks; }

bool PLAYER_IS_SUSPENDED() { return READBIT(&gamedata_game.gen[genSuspendBits], 1, 0, kSuspendPlayerBit) != 0; }

bool NORMAL_CONTROLS_DISABLED() {
  if (TEXTBOX_SHOWING()) return true;
  if (GAMESTATE.fade_in_queued) return true;
  if (GAMESTATE.debug_camera_pan) return true;
  if (PLAYER_IS_SUSPENDED()) return true;
  return VEHICLE_IS_ANIMATING();
}

void A_SCRIPT_WANTS_KEYS() {
  // Rounds to the nearest whole tick; each call restarts the countdown instead of adding to it.
  GAMESTATE.vgamepad.script_keys_ticks = static_cast<int32_t>(std::lrint(IDEAL_TICKS_PER_SECOND() / 2));
}
