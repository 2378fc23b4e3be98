/*
 * Draws the boxed map picture once on vpage, then loops redrawing just the flashing square until a
 * key or button ends it. The page depth may change before drawing and is chosen again from the
 * game's settings on leaving.
 */
#include "menus/minimap.h"

#include "gamedata/boxes.h"
#include "gamedata/gen.h"
#include "gamedata/minimap.h"
#include "gamedata/tilesets.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/playtimer.h"
#include "ui/menusounds.h"

#include <cmath>

void (*minimap_seam)(int32_t x, int32_t y) = nullptr;

void MINIMAP(int32_t x, int32_t y) {
  if (minimap_seam) return minimap_seam(x, y);
  if (gamedata_game.gen[genMinimapAlgorithm] == 0) SWITCH_TO_32BIT_VPAGES();

  int32_t zoom = -1;
  Frame* pic = CREATEMINIMAP(state_game.maplayers, gamedata_game.tilesets, &state_game.wallmap, zoom,
                             gamedata_game.gen[genMinimapAlgorithm]);
  const Frame* page = VPAGE_FRAME(vpage);
  XYPair origin = {0, 0};
  if (pic && page) {
    origin = {page->w / 2 - static_cast<int32_t>(std::lrint(pic->w / 2.0)),
              page->h / 2 - static_cast<int32_t>(std::lrint(pic->h / 2.0))};
    EDGEBOXSTYLE(origin.x - 2, origin.y - 2, pic->w + 4, pic->h + 4, 0, vpage);
    FRAME_DRAW(pic, nullptr, origin.x, origin.y, false, vpage);
  }
  // The picture is already on the page, and the loop below doesn't need it again.
  FRAME_UNLOAD(&pic);

  MENUSOUND(gamedata_game.gen[genAcceptSound]);
  // A tile is 20 map pixels wide, and zoom, filled in by CREATEMINIMAP, is its size on the page.
  // With a zoom of 3, an x of 60 lands 9 pixels right of the origin.
  const XYPair cursor = {origin.x + static_cast<int32_t>(std::lrint(x / 20.0)) * zoom,
                         origin.y + static_cast<int32_t>(std::lrint(y / 20.0)) * zoom};
  SHOW_VIRTUAL_GAMEPAD();
  SETKEYS();
  int32_t flash = 0;
  for (;;) {
    SETWAIT(state_game.tick_length_ms);
    SETKEYS();
    PLAYTIMER();
    flash ^= 1;
    RECTANGLE(cursor.x, cursor.y, zoom, zoom, flash ? gamedata_run.uilook[uiSelected] : 0, vpage);
    SETVISPAGE(vpage, true);
    if (ANYKEYPRESSED(true, true, 2)) break;
    DOWAIT();
  }
  SETKEYS();
  MENUSOUND(gamedata_game.gen[genCancelSound]);
  if (gamedata_game.gen[genUse32BitPages] != 0)
    SWITCH_TO_32BIT_VPAGES();
  else
    SWITCH_TO_8BIT_VPAGES();
}
