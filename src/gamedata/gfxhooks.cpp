/*
 * Points the graphics core's hooks at functions that answer from the game's own colour and palette
 * data.
 */
#include "gamedata/gfxhooks.h"

#include "gamedata/defpal.h"
#include "gamedata/fades.h"
#include "gamedata/masterpal.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/palette16.h"
#include "os/debug.h"

namespace {

// Roles outside the table give colour 0.
int32_t uilook_role(int32_t role) { return role >= 0 && role < kUiColors ? uilook[role] : 0; }
int32_t background_colour() { return uilook[0]; }

void restore_game_palette() {
  const int32_t palnum = fade_game_link.current_master_palette();
  // With a negative number nothing is reloaded and gamemasterpal is set as it stands.
  if (palnum >= 0) LOAD_MASTER_AND_UICOL(palnum);
  SETPAL(gamemasterpal);
}

}  // namespace

void INSTALL_GAME_GRAPHICS_HOOKS() {
  drawing_hooks.uilook = uilook_role;
  vpage_hooks.background_colour = background_colour;
  palette16_hooks.GETDEFAULTPAL = GETDEFAULTPAL;
  debug_hooks.restore_game_palette = restore_game_palette;
}
