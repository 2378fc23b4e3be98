// Drawing primitives on Frames and video pages: pixels, lines, filled, translucent,
// dithered and hollow rectangles, ellipses, marching ants, cubes, backgrounds,
// flood fill and colour replacement. Colours are master-palette indices 0..255.
#pragma once

#include "gfx/frame.h"
#include "gfx/surface.h"
#include "util/util.h"

#include <cstdint>

// Everything here draws into plain 8-bit Frames; where noted also into Frames
// backed by a 32-bit Surface, where index c is drawn as masterpal[c] (only its
// low byte counts). Positions and sizes of rectangles may be relative position
// codes; a negative width or height extends the rectangle left of x (above y).
// The calling thread's clip rectangle applies unless noted. Coordinates may lie
// anywhere in the 32-bit range: work is bounded by the clip, never by the size
// of the shape. A null Frame is reported as a bug and nothing is drawn.

// ---------------------------------------------------------------------------
// Pixels. The Frame forms ignore the clip; value is raw (an index for 8-bit
// images, a 0xAARRGGBB word for 32-bit Surfaces).

void PUTPIXEL(Frame* fr, int32_t x, int32_t y, int32_t value);
// -1 outside the Frame or on error (so a 32-bit pixel 0xFFFFFFFF also reads -1).
int32_t READPIXEL(Frame* fr, int32_t x, int32_t y);
// Page forms: nothing (or -1) outside the clip rectangle, which is bound to the page.
void PUTPIXEL(int32_t x, int32_t y, int32_t value, int32_t page);
int32_t READPIXEL(int32_t x, int32_t y, int32_t page);

// ---------------------------------------------------------------------------
// Lines: both end points drawn. With dashcycle > 0, of every dashcycle visible
// pixels the first dashlen are drawn, counted from the first visible pixel.
// 8-bit images and 32-bit Surfaces of the Frame's pitch.

void DRAWLINE(Frame* fr, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t c,
              int32_t dashcycle = 0, int32_t dashlen = 0);
void DRAWLINE(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t c, int32_t page,
              int32_t dashcycle = 0, int32_t dashlen = 0);

// ---------------------------------------------------------------------------
// Rectangles

// Resolves codes, turns negative sizes around and clips rect to the clip
// rectangle in place; xoff and yoff get the columns and rows cut off on the left
// and top (left untouched when nothing was cut). wide or high <= 0 afterwards
// means nothing is left. Results beyond the 32-bit range are saturated.
void CLIP_RECTANGLE_DRAW(Frame* fr, RectType& rect, int32_t& xoff, int32_t& yoff);

// Filled rectangle; 8-bit images and 8- or 32-bit Surfaces. The mask is untouched.
void RECTANGLE(Frame* fr, RectType rect, int32_t c);
void RECTANGLE(Frame* fr, int32_t x, int32_t y, int32_t w, int32_t h, int32_t c);
void RECTANGLE(int32_t x, int32_t y, int32_t w, int32_t h, int32_t c, int32_t page);

// colour blended over the rectangle at opacity 0.0..1.0. 32-bit Surfaces blend
// exactly; 8-bit images map each pixel to the nearest master-palette colour of
// the mix. Callers pass masterpal[index].
void TRANS_RECTANGLE(Frame* fr, RectType rect, RGBcolor colour, double opacity);

// Hollow rectangle with a border thickness pixels wide (each edge clipped on its
// own); nothing for a zero width or height.
void DRAWBOX(Frame* fr, int32_t x, int32_t y, int32_t w, int32_t h, int32_t c, int32_t thickness);
void DRAWBOX(int32_t x, int32_t y, int32_t w, int32_t h, int32_t c, int32_t thickness,
             int32_t page);

// Dithered rectangle covering about fuzzfactor percent (bounded to 1..99) of
// zoom-by-zoom cells. stationary ties the pattern to the Frame rather than to
// the rectangle; offset shifts it. 8-bit images and 8- or 32-bit Surfaces.
void FUZZYRECT(Frame* fr, RectType rect, int32_t c, int32_t fuzzfactor = 50,
               bool stationary = false, int32_t zoom = 1, int32_t offset = 0);
void FUZZYRECT(int32_t x, int32_t y, int32_t w, int32_t h, int32_t c, int32_t page,
               int32_t fuzzfactor = 50, bool stationary = false, int32_t zoom = 1,
               int32_t offset = 0);
// Stationary dither over everything outside rect (taken as it stands: no codes).
void ANTIFUZZYRECT(Frame* fr, const RectType& rect, int32_t c, int32_t fuzzfactor, int32_t zoom);

// ---------------------------------------------------------------------------
// Shapes

// Ellipse centred on (x, y) with half-axes radius (along angle, in radians,
// anticlockwise on screen) and semiminor (0: a circle); fillcol -1 draws the
// outline only. Rows within one row of the clip are drawn whole: the clip's
// left and right edges don't apply. 8-bit images and 32-bit Surfaces.
// Centres or radii of 2^52 or more (or not finite) draw nothing.
void ELLIPSE(Frame* fr, double x, double y, double radius, int32_t c, int32_t fillcol,
             double semiminor, double angle);

// Marching-ants outline in c (-1: the UI "Text" colour) and the UI "Background"
// colour, moving one pixel per tick (GET_TICKCOUNT). Ignores the clip.
void DRAWANTS(Frame* fr, int32_t x, int32_t y, int32_t w, int32_t h, int32_t c = -1);

// Wire-frame box: rect's outline, the same moved by offset, and the four lines
// joining their corners (the lines use rect as it stands: no codes).
void DRAWCUBE(Frame* fr, const RectType& rect, const XYPair& offset, int32_t c, int32_t thickness);

// bgcolour >= 0: a plain rectangle of it. Negative: the UI "Background" colour
// under a chequer of "Disabled menu item" in 3-pixel cells, moving with scroll
// for -1 and still for other negative values.
void DRAW_BACKGROUND(Frame* fr, int32_t bgcolour, const int32_t& scroll, int32_t x, int32_t y,
                     int32_t w, int32_t h);

// ---------------------------------------------------------------------------
// Colour operations: 8-bit images only, inside the clip rectangle.

// Flood fill of the 4-connected area of (x, y)'s colour with c (its low byte).
// Iterative; its queue never holds more points than the clip has pixels.
void PAINTAT(Frame* fr, int32_t x, int32_t y, int32_t c);
// c_old becomes c_new; with swapping, c_new also becomes c_old (in one pass).
void REPLACECOLOR(Frame* fr, int32_t c_old, int32_t c_new, bool swapping = false);
void SWAPCOLORS(Frame* fr, int32_t c1, int32_t c2);
int32_t COUNTCOLOR(Frame* fr, int32_t c);

// ---------------------------------------------------------------------------
// Link to the UI colour table, owned by the game's graphics resources and
// installed at start-up. The default answers colour 0 for every role.

struct DrawingHooks {
  int32_t (*uilook)(int32_t role);  // master-palette index of a UI colour role 0..53
};
extern DrawingHooks drawing_hooks;
void reset_drawing_hooks();
