/*
 * Turns the game's general data into display state: page depth, then resolution, window scale and
 * full screen. A game that needs another resolution may first cause a switch of graphics backend.
 * The full-screen decision also depends on state that outlives one game: whether the user toggled
 * it, and whether the setting is shared along a chain of games. The sharing flag is therefore
 * updated last, after the decision has used the value left by the previous game.
 */
#include "game/windowsettings.h"

#include "backends/backends.h"
#include "formats/reload.h"
#include "formats/reloadext.h"
#include "game/gameoptions.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "os/cmdline.h"
#include "os/config.h"
#include "os/debug.h"
#include "slices/slices.h"
#include "state/gameslices.h"
#include "state/gamestate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

bool FULLSCREEN_TOGGLED_THIS_RUN() { return shell_run.fullscreen_toggled_by_user || user_toggled_fullscreen; }

void forget_fullscreen_toggle() {
  shell_run.fullscreen_toggled_by_user = false;
  user_toggled_fullscreen = false;
}

namespace {

// A backend may leave this entry null, which counts as fixed resolution.
bool backend_has_variable_resolution() {
  return gfx_supports_variable_resolution && gfx_supports_variable_resolution() != 0;
}

// Steps 4.1 to 4.3: the game's resolution, switching to a backend that can
// show it when the current one can't.
void apply_game_resolution(int32_t w, int32_t h) {
  if (!backend_has_variable_resolution()) {
    for (const char* name : {"sdl2", "sdl"}) {
      if (!HAVE_GFX_BACKEND(name)) continue;
      DEBUGINFO(std::string("Attempting to switch to gfx_") + name + " for flexible resolution");
      SWITCH_GFX(name);
      break;
    }
  }
  // Asked again, because the switch above may have changed the backend, or found none to change
  // to.
  if (backend_has_variable_resolution()) {
    SET_RESOLUTION(w, h);
    if (Slice* root = state_game.SliceTable.Root) {
      root->Width = w;
      root->Height = h;
    }
    if (gfx_recenter_window_hint) gfx_recenter_window_hint();
    SETVISPAGE(GETVISPAGE(), false);
    UPDATESCREENSLICE();
  } else {
    debug_hooks.NOTIFICATION(
        "This game requires use of the gfx_sdl/gfx_sdl2 backend; other graphics backends do not "
        "support customisable resolution. Continuing anyway, but the game will probably be "
        "unplayable!",
        0);
  }
}

}  // namespace


void APPLY_GAME_WINDOW_SETTINGS(int32_t /*unused*/) {
  if (gamedata_game.gen[genUse32BitPages] != 0) {
    SWITCH_TO_32BIT_VPAGES();
  } else {
    SWITCH_TO_8BIT_VPAGES();
  }
  const int32_t w = gamedata_game.gen[genScreenWidth];
  const int32_t h = gamedata_game.gen[genScreenHeight];
  if (w < 10 || h < 10) return;
  LOCK_RESOLUTION();
  const XYPair current = GET_RESOLUTION();
  if (current.x != w || current.y != h) apply_game_resolution(w, h);

  const bool under_editor = state_run.spawned_by_editor;
  if (!zoom_given_on_cmdline) {
    // The setting is in tenths of the desktop: 8 asks for a window filling about 0.8 of it.
    const int32_t tenths = under_editor ? gamedata_game.gen[genPreviewWindowSize] : gamedata_game.gen[genWindowSize];
    SET_SCALE_FACTOR(AUTOMATIC_SCALE_FACTOR(tenths * 0.1), true);
  }

  // While the setting is shared, the path of the earlier game's configuration file is kept
  // instead.
  if (!GAMESTATE.shared_fullscreen_setting) GAMESTATE.fullscreen_config_file = config_file;

  if (SUPPORTS_FULLSCREEN_WELL() && !window_mode_given_on_cmdline && !FULLSCREEN_TOGGLED_THIS_RUN() &&
      !under_editor && !GAMESTATE.shared_fullscreen_setting) {
    int32_t v = READ_INI_INT(GAMESTATE.fullscreen_config_file, "gfx.fullscreen", -2);
    DEBUGINFO(GAMESTATE.fullscreen_config_file + " : gfx.fullscreen = " + std::to_string(v) +
              ", genFullscreen = " + std::to_string(gamedata_game.gen[genFullscreen]));
    // -2 stands for "not in the configuration", so only then does the game's own wish count.
    if (v == -2) v = gamedata_game.gen[genFullscreen];
    if (gfx_setwindowed) gfx_setwindowed(v == 0 ? -1 : 0);
  } else {
    DEBUGINFO("Preserving fullscreen/windowed state");
  }

  if (GAMESTATE.started_by_rungame) {
    DEBUGINFO("A previous game set shared_fullscreen_setting");
  } else {
    DEBUGINFO("genRungameFullscreenIndependent: " + std::to_string(gamedata_game.gen[genRungameFullscreenIndependent]));
    // Read by the next game's call. A game started by rungame skips this and leaves the flag as it
    // found it.
    GAMESTATE.shared_fullscreen_setting = gamedata_game.gen[genRungameFullscreenIndependent] == 0 ? -1 : 0;
  }
}

int32_t AUTOMATIC_SCALE_FACTOR(double fraction) {
  int32_t result = 2;
  int32_t screen_w = 0, screen_h = 0;
  GET_SCREEN_SIZE(screen_w, screen_h);
  char fraction_text[32];
  std::snprintf(fraction_text, sizeof fraction_text, "%g", fraction);
  DEBUGINFO(std::string("automatic_scale_factor(") + fraction_text + "), screen size: " +
            std::to_string(screen_w) + "*" + std::to_string(screen_h));
  const int32_t game_w = gamedata_game.gen[genScreenWidth];
  const int32_t game_h = gamedata_game.gen[genScreenHeight];
  // A game size of 0 (no game loaded) would divide by zero: it keeps 2 as well.
  if (screen_w > 0 && screen_h > 0 && game_w > 0 && game_h > 0) {
    // The tighter axis decides: 320x200 on a 1920x1080 desktop at 0.8 gives 4.8 and 4.32, so 4.
    const double zoom = std::min(screen_w * fraction / game_w, screen_h * fraction / game_h);
    result = static_cast<int32_t>(std::nearbyint(zoom));
    if (result <= 0) result = 1;
    // Rounding up or a fraction near 1 can overshoot: 320x200 on 1280x800 at 1.0 gives 4, but 800
    // exceeds 780, so 3.
    while (result > 1 && (int64_t{game_w} * result > screen_w || int64_t{game_h} * result > screen_h - 20))
      result--;
  }
  return result;
}

int32_t DEFAULT_MARGIN() { return RUNNING_ON_CONSOLE() ? 8 : 0; }

int32_t DEFAULT_MARGIN_FOR_GAME() {
  RELOAD::Node* node = RELOAD::EXT::NODEBYPATH(GET_GENERAL_RELD(), "/console_options/safe_margin");
  if (node) return static_cast<int32_t>(RELOAD::GETINTEGER(node));
  return DEFAULT_MARGIN();
}

