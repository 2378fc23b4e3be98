/*
 * Puts the shared state of graphics, sound, input and text back to its start values by calling
 * each module's own reset in a fixed order. Both scopes begin by dropping sprites, tile animation,
 * the blending choice and sound effects. Game scope then resets the base state and stops there,
 * while process scope closes what is still running before it clears settings and hooks, with the
 * base state last.
 */
#include "backends/enginereset.h"

#include "audio/audiofile.h"
#include "audio/music.h"
#include "audio/musicbackend.h"
#include "backends/backends.h"
#include "backends/gfx_classic.h"
#include "backends/gfx_sdl2.h"
#include "backends/music_sdl.h"
#include "gfx/allmodex.h"
#include "gfx/blit.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "gfx/pacing.h"
#include "gfx/palette16.h"
#include "image/jpeg.h"
#include "image/overlays.h"
#include "image/recorder.h"
#include "image/screenshot.h"
#include "input/engineoptions.h"
#include "input/input.h"
#include "input/macros.h"
#include "input/replay.h"
#include "sprites/spritecache.h"
#include "sprites/spritetypes.h"
#include "sprites/tilemapdraw.h"
#include "text/text.h"

void reset_engine_state(ResetScope scope) {
  SPRITE_EMPTY_CACHE();
  reset_tilemap_drawing();
  reset_blend_algorithm();
  RESETSFX();
  if (scope == ResetScope::game) {
    // The base goes back first, so the palettes below are read under its start values.
    reset_base_state(scope);
    // Without a game the 16-colour palettes come from the default graphics.
    PALETTE16_RELOAD_CACHE();
    return;
  }
  // What writes files or draws goes first, while its pages and backend stand.
  reset_recorder_state();
  STOP_RECORDING_INPUT("", errInfo);
  STOP_REPLAYING_INPUT("", errInfo);
  reset_replay_state();
  reset_screenshot_state();
  reset_overlay_state();
  reset_jpegtran_lookup();
  PALETTE16_EMPTY_CACHE();
  SPRITE_CACHE_QUIT();
  VPAGES_QUIT();
  reset_clip_state();
  reset_modex_state();
  reset_master_palette();
  // The page hooks stay installed until VPAGES_QUIT has run.
  reset_vpage_hooks();
  reset_pacing_state();
  reset_music_sdl_state();
  reset_music_sdl_hooks();
  reset_music_backend();
  reset_music_state();
  reset_gfx_sdl2_state();
  // Closes the classic window too.
  reset_gfx_classic_state();
  reset_backends_state();
  reset_engineoptions_state();
  reset_macro_state();
  reset_input_state();
  reset_polled_mouse();
  reset_text_state();
  reset_drawing_hooks();
  reset_frame_sprite_hooks();
  reset_palette16_hooks();
  reset_sprite_hooks();
  reset_base_state(scope);
}
