// Boxes: a background layer (solid, dithered, translucent or none), a
// one-pixel edge and optionally the 16 pieces of a box-border sprite around
// it, in a box style of boxlook or in explicit colours.
#pragma once

#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "util/util.h"

#include <cstdint>

// Background types.
enum BoxBackground : int32_t {
  boxBackSolid = 0,
  boxBackFuzzy = 1,  // dithered: fuzz percent of the pixels
  boxBackNone = 2,   // also draws no edge under a sprite border
  boxBackTranslucent = 3,  // fuzz is the opacity in percent
};

// Box styles count from 0; invalid ones are shown as an error and nothing is
// drawn. suppress_borders keeps the plain edge line.
void EDGEBOXSTYLE(int32_t x, int32_t y, int32_t w, int32_t h, int32_t boxstyle, int32_t page,
                  bool fuzzy = false, bool suppress_borders = false);
void EDGEBOXSTYLE(const RectType& rect, int32_t boxstyle, int32_t page, bool fuzzy = false,
                  bool suppress_borders = false);
// Centred on (cx, cy); sizes may be relative position codes.
void CENTER_EDGEBOXSTYLE(int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t boxstyle, int32_t page,
                         bool fuzzy = false, bool suppress_borders = false);
// The same with the style counted from 1.
void CENTERBOX(int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t style, int32_t page);
void CENTERFUZ(int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t style, int32_t page);
// border: -1 plain edge line, other negatives no edge, 0..14 that style's border.
// Positions and sizes may be relative position codes of the page.
void EDGEBOX(int32_t x, int32_t y, int32_t w, int32_t h, int32_t bgcol, int32_t edgecol, int32_t page,
             int32_t background = boxBackSolid, int32_t border = -1);

void DRAW_BOX_BACK(Frame* fr, XYPair pos, XYPair size, int32_t col, int32_t background, int32_t fuzzfactor = 50,
                   bool fuzz_stationary = false, int32_t fuzz_zoom = 1);
// b: -1 the edge line only; 0..gen(83) box-border sprite b (with the edge line
// unless the background is boxBackNone); anything else nothing. Each piece is
// clipped to the box's side of the opposite edge. A negative size extends left
// of (above) pos. Work is bounded by the clip, whatever the box's size.
void DRAW_BOX_BORDER(Frame* fr, XYPair pos, XYPair size, int32_t edgecol, int32_t b, int32_t background);
// The border sprite of a border code: negative codes unchanged, styles 0..14
// their border - 1, higher codes logged and 0.
int32_t LOOKUP_BOX_BORDER(int32_t code);

// The box-border sprites (type 7: 16 frames of 16x16), owned by the sprite
// module and installed by it. The default loads nothing.
struct BoxBorderHooks {
  // LOAD_SPRITE_AND_PAL(sprite type 7, num, default palette): element 0 of
  // the sprite's frame array and its palette, each with a reference the
  // caller releases (FRAME_UNLOAD, PALETTE16_UNLOAD); false when it doesn't load.
  bool (*load_border_sprite)(int32_t num, Frame** sprite, Palette16** pal);
};
extern BoxBorderHooks box_border_hooks;
void reset_box_border_hooks();
