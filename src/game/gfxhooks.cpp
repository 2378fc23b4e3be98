#include "game/gfxhooks.h"

#include "gamedata/boxes.h"
#include "gamedata/defpal.h"
#include "gamedata/fades.h"
#include "gamedata/gen.h"
#include "gamedata/masterpal.h"
#include "gamedata/sanity.h"
#include "gamedata/texthelpers.h"
#include "gamedata/uicolors.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/palette16.h"
#include "image/image.h"
#include "image/overlays.h"
#include "image/screenshot.h"
#include "os/debug.h"
#include "os/workingdir.h"
#include "slices/slices.h"
#include "sprites/spritetypes.h"
#include "text/text.h"

namespace {

int32_t uilook_role(int32_t role) { return role >= 0 && role < kUiColors ? gamedata_run.uilook[role] : 0; }
int32_t background_colour() { return gamedata_run.uilook[uiBackground]; }

void restore_game_palette() {
  const int32_t palnum = gamedata_run.fade_game_link.current_master_palette();
  if (palnum >= 0) LOAD_MASTER_AND_UICOL(palnum);
  SETPAL(gamedata_run.gamemasterpal);
}

// The error screen's palette: the built-in one with its UI colours.
void use_default_palette() {
  RGBcolor pal[256];
  LOAD_DEFAULT_MASTER_PALETTE(pal);
  DEFAULTUICOLORS(pal, gamedata_run.uilook, gamedata_run.boxlook);
  SETPAL(pal);
}

// The sprite layer's view of the gen words it reads and allocates; an index
// outside gen gets a scratch word holding 0.
int32_t& gen_word(int32_t index) {
  static int32_t scratch = 0;
  if (index < 0 || index >= kGenSize) return scratch = 0;
  return gamedata_game.gen[index];
}

constexpr int32_t kBoxBorderSprites = 7;  // the sprite type of box borders

// Box border num: element 0 of box-border sprite num and its default palette.
bool load_border_sprite(int32_t num, Frame** sprite, Palette16** pal) {
  SpritePalettePair pair;
  LOAD_SPRITE_AND_PAL(pair, kBoxBorderSprites, num);
  if (!pair.sprite || !pair.pal) {
    UNLOAD_SPRITE_AND_PAL(pair);
    return false;
  }
  *sprite = pair.sprite;
  *pal = pair.pal;
  return true;
}

void overlay_text_box(const std::string& text, int32_t colour, int32_t page, int32_t ypos) {
  BASIC_TEXTBOX(text, colour, page, ypos);
}

std::string running_game() { return source_game; }

}  // namespace

void INSTALL_GAME_GRAPHICS_HOOKS() {
  drawing_hooks.uilook = uilook_role;
  vpage_hooks.background_colour = background_colour;
  palette16_hooks.GETDEFAULTPAL = GETDEFAULTPAL;
  debug_hooks.restore_game_palette = restore_game_palette;
  text_hooks.use_default_palette = use_default_palette;
  sprite_hooks.gen_word = gen_word;
  box_border_hooks.load_border_sprite = load_border_sprite;
  overlay_hooks.BASIC_TEXTBOX = overlay_text_box;
  screenshot_hooks.running_game = running_game;
}
