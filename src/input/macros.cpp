/*
 * Handles the macro hot key and the keys that steer a running replay, passing the work to the
 * recording and replay functions or to the UI through macro_hooks. Each of the two control
 * functions holds its own guard flag while it runs, since the modal menus and help it opens could
 * lead back into it.
 */
#include "input/macros.h"

#include "gfx/allmodex.h"
#include "input/input.h"
#include "input/keys.h"
#include "input/replay.h"
#include "util/report.h"

#include <algorithm>

namespace {

constexpr double kMinReplaySpeed = 0.125;
constexpr double kMaxReplaySpeed = 512.0;

bool in_macro_controls = false;
bool in_replay_controls = false;

void nothing() {}
void no_help(const std::string&) {}
void hide_overlays() {
  vpage_hooks.SHOW_OVERLAY_MESSAGE("", 0);
  replay_overlay_flag = false;
}

// A new press this tick on the live keyboard, auto-repeat included.
bool pressed(int32_t key) { return REAL_KEYVAL(key) > 1; }

}  // namespace

const MacroHooks default_macro_hooks = {
    .MACRO_MENU = &nothing,
    .REPLAY_MENU = &nothing,
    .SHOW_HELP = &no_help,
    .HIDE_OVERLAYS = &hide_overlays,
};
MacroHooks macro_hooks = default_macro_hooks;

void reset_macro_state() {
  in_macro_controls = false;
  in_replay_controls = false;
  macro_hooks = default_macro_hooks;
}

void MACRO_CONTROLS() {
  if (in_macro_controls) return;
  in_macro_controls = true;
  if (record_state.active) {
    STOP_RECORDING_INPUT("Recorded macro, Shift/Ctrl+F11 to play", errInfo);
  } else if (replay_state.active) {
    vpage_hooks.SHOW_OVERLAY_MESSAGE("Ended macro playback early", 2.0);
    // The message is empty because the overlay above already gave the notice, with its own
    // duration.
    STOP_REPLAYING_INPUT("", errError);
  } else {
    macro_hooks.MACRO_MENU();
  }
  in_macro_controls = false;
}

void REPLAY_CONTROLS() {
  if (in_replay_controls) {
    debugc(errShowBug, "REPLAY_CONTROLS: Reentry shouldn't happen");
    return;
  }
  in_replay_controls = true;

  if (pressed(SC_F1)) {
    // HIDE_OVERLAYS clears the flag, so the user's setting is saved here and put back before the
    // replay resumes.
    const bool overlay_was = replay_overlay_flag;
    PAUSE_REPLAYING_INPUT();
    macro_hooks.HIDE_OVERLAYS();
    replay_speed = 1.0;  // and it stays so after the help
    macro_hooks.SHOW_HELP("share_replay");
    SETKEYS(false);
    replay_overlay_flag = overlay_was;
    RESUME_REPLAYING_INPUT();
  }
  if (pressed(SC_SPACE)) replay_overlay_flag = !replay_overlay_flag;
  if (pressed(CC_CANCEL)) macro_hooks.REPLAY_MENU();
  if (pressed(CC_LEFT)) {
    replay_speed *= 0.5;
    SHOW_REPLAY_OVERLAY();
  }
  if (pressed(CC_RIGHT)) {
    replay_speed *= 2.0;
    SHOW_REPLAY_OVERLAY();
  }

  // Limits the result of the halving and doubling above: at 512, Right gives 1024 and is brought
  // back to 512.
  replay_speed = std::clamp(replay_speed, kMinReplaySpeed, kMaxReplaySpeed);
  in_replay_controls = false;
}
