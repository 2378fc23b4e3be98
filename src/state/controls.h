// The predicates about the player's control that the main loop, vehicles,
// hero pathing, the on-screen gamepad and the quit question ask, and what
// they need of map mode.
#pragma once

#include <cstdint>

struct Slice;

// gen(44) bit 1 ("player") is set: scripts have suspended the player.
bool PLAYER_IS_SUSPENDED();
// The player may not steer the leader or open the main menu this tick: a text
// box shows, a fade-in is queued, the debug camera pan is on, the player is
// suspended, or the ridden vehicle is mounting or dismounting.
bool NORMAL_CONTROLS_DISABLED();
// A script reads the keyboard: keeps the on-screen gamepad shown for half a
// second of ideal ticks (9).
void A_SCRIPT_WANTS_KEYS();

// What the party picker needs of map mode, installed by it. Default: frames
// not set.
struct ControlHooks {
  void (*SET_WALKABOUT_FRAME)(Slice* container, int32_t direction, int32_t frame);
};
extern ControlHooks control_hooks;
extern const ControlHooks default_control_hooks;
void reset_control_hooks();
