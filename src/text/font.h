// Bitmap fonts of 256 characters: the Font and FontLayer records, building the
// plain font from a 1024-word font array and the edged and shadowed fonts from
// it, and the font table that every text operation picks fonts from by number.
#pragma once

#include "util/util.h"

#include <cstdint>
#include <vector>

struct Frame;
struct Palette16;

// Where one character's glyph lies in its layer's frame and how it is placed.
struct FontChar {
  int32_t pixel_offset;  // index of the glyph's first pixel in the layer frame's buffer
  int8_t offx, offy;     // top-left of the glyph relative to the pen position
  int8_t w, h;           // glyph size; stored row by row with a row length of w
};

// One layer of glyphs, shared between fonts by reference count.
struct FontLayer {
  Frame* sprite;  // 8-bit, every glyph packed in character order; 0 = transparent
  int32_t refcount;
  FontChar chdata[256];
};

struct Font {
  // Layer 0: outline or shadow, drawn first (null for a plain font); layer 1: the glyphs.
  FontLayer* layers[2];
  int32_t widths[256];  // advance width in pixels of each character
  int32_t height;       // glyph box height: 8 plain, 10 edged
  int32_t line_height;  // distance between lines: 10 for the standard fonts
  XYPair offset;        // added to every text position before drawing
  int32_t colour_count;    // font colour numbers used by the glyph pixels
  Palette16* palette;      // the font's own colour map; null for the fonts built here
  int32_t outline_colour;  // font colour number of the layer-0 pixels; 0 = none
  int32_t type;            // character set of the font array it was built from: 0 ASCII, 1 Latin-1
};

// Fonts 0 plain, 1 edged, 2 shadowed; 3 is never filled. Null at start.
extern Font* fonts[4];
// Bumped whenever a font is made or freed, so a measurement kept with the
// generation and the table's entries holds while both stay the same. Code
// that changes a font's record in place bumps it too.
extern uint32_t font_generation;

// Replaces fonts 0, 1 and 2 with fonts built from a 1024-word font array.
void SETFONT(const std::vector<int32_t>& font_array);
// A new plain font; words missing from a short array read as 0.
Font* FONT_LOADOLD1BIT(const std::vector<int32_t>& font_array);
// A new font with a one-pixel outline around base's main layer; null on failure.
Font* FONT_CREATE_EDGED(Font* base);
// A new font with a drop shadow (xdrop, ydrop) pixels off base's main layer.
Font* FONT_CREATE_SHADOWED(Font* base, int32_t xdrop, int32_t ydrop);

// Font fontnum of the table, or font 0 for a number outside 0..3 or an empty
// slot (reported as a bug when show_err).
Font* GET_FONT(int32_t fontnum, bool show_err = false);

// Free a font (releasing its layers and palette) and null *font.
void FONT_UNLOAD(Font** font);
// Drop one reference to a layer (freed at 0) and null *layer.
void FONTLAYER_UNLOAD(FontLayer** layer);
// FONT_UNLOAD of every entry of the font table.
void unload_fonts();

// Word 0 of a font array: the character-set type, 0 ASCII or 1 Latin-1.
// Any other value is shown as an error and gives 0.
int32_t GET_FONT_TYPE(const std::vector<int32_t>& font_array);
// The character set of font 0 (the game's font once one is loaded); 0 without one.
int32_t current_font_type();
// Stores type 0 or 1 in word 0; anything else is reported and changes nothing.
void SET_FONT_TYPE(std::vector<int32_t>& font_array, int32_t type);
