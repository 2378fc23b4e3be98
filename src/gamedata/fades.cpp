/*
 * Puts the game's palettes on screen, either at once or by fading. ENSURE_NORMAL_PALETTE and
 * RESTORE_PREVIOUS_PALETTE form a counted scope and must be paired; the depth and the screen's
 * state on entry are kept in gamedata_run. The fades stand apart from that scope and take their
 * colours from gamemasterpal or the caller.
 */
#include "gamedata/fades.h"

#include "gamedata/gamedatarecords.h"
#include "gamedata/masterpal.h"
#include "gfx/allmodex.h"
#include "util/report.h"

#include <array>

namespace {

bool no_game_running() { return false; }
int32_t no_master_palette() { return -1; }

// The index is the dissolve type, so the order is fixed.
constexpr std::array<const char*, 18> kDissolveCaptions = {
    "Random scatter", "Crossfade",        "Diagonal Vanish", "Sink into Ground", "Squash",  "Melt",
    "Vapourise",      "Phase out",        "Squeeze",         "Shrink",           "Flicker", "Shrink to Center",
    "Fade",           "Ghostly fade",     "Fade to white",   "Puff",             "Fade up", "Blip",
};

}  // namespace

const FadeGameLink default_fade_game_link = {.game_running = no_game_running,
                                             .current_master_palette = no_master_palette};

void ENSURE_NORMAL_PALETTE() {
  // Counting comes first, so depth 1 is the outermost call. Nested calls return here and leave the
  // saved entry state alone.
  if (++gamedata_run.palette_scope_depth > 1) return;
  gamedata_run.entered_with_full_palette = palette_is_normal;
  gamedata_run.entered_with_color = fade_color;
  if (gamedata_run.fade_game_link.game_running()) {
    RGBcolor pal[256];
    LOADPALETTE(pal, gamedata_run.fade_game_link.current_master_palette());
    SETPAL(pal);
  } else {
    SETPAL(gamedata_run.gamemasterpal);
  }
}

void RESTORE_PREVIOUS_PALETTE() {
  // Going from 2 to 1 does nothing; going from 1 to 0 restores the screen.
  if (--gamedata_run.palette_scope_depth >= 1) return;
  if (gamedata_run.entered_with_full_palette) {
    SETPAL(gamedata_run.gamemasterpal);
  } else {
    RGBcolor col = gamedata_run.entered_with_color;
    SETPAL_TO_COLOR(col);
  }
}

void FADEIN(int32_t ms) { FADETOPAL(gamedata_run.gamemasterpal, ms); }

void FADEOUT(int32_t index, int32_t ms) {
  if (index < 0 || index > 255) {
    showbug("FADEOUT: bad palette index " + std::to_string(index));
    return;
  }
  // The entry itself: the fade gives it alpha 255, as the faded-to colour.
  FADETOCOLOR(gamedata_run.gamemasterpal[index], ms);
}

void FADEOUT(int32_t red, int32_t green, int32_t blue, int32_t ms) {
  RGBcolor col;
  // The casts keep the low byte: 256 becomes 0 and -1 becomes 255.
  col.r = static_cast<uint8_t>(red);
  col.g = static_cast<uint8_t>(green);
  col.b = static_cast<uint8_t>(blue);
  col.a = 255;
  FADETOCOLOR(col, ms);
}

std::string DISSOLVE_TYPE_CAPTION(int32_t type) {
  if (type >= 0 && type < static_cast<int32_t>(kDissolveCaptions.size())) return kDissolveCaptions[type];
  return std::to_string(type) + " Invalid!";
}
