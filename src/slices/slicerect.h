// Rectangle slices: a box over the slice's rectangle, background and border
// either from one of the game's box styles or set colour by colour.
#pragma once

#include "slices/slices.h"

#include <cstdint>

struct RectangleSliceData {
  int32_t fgcol = 0;     // colour code of the edge line
  int32_t border = -1;   // -2 none, -1 a one-pixel line, 0..14 box style n's border
  int32_t translucent = 0;  // background: 0 solid, 1 fuzzy, 2 hollow, 3 blend
  int32_t fuzzfactor = 50;  // fuzzy: percent of pixels drawn; blend: opacity in percent
  bool fuzz_stationary = false;  // fuzzy pattern fixed to the page
  int32_t fuzz_zoom = 1;         // pixels per fuzzy pattern cell
  int32_t bgcol = 0;             // colour code of the background
  // Box style 0..14 or -1 none. While style >= 0 and style_loaded, bgcol,
  // fgcol and border are the style's; setting any by hand clears the style.
  int32_t style = -1;
  bool style_loaded = false;
  bool use_raw_box_border = false;  // draw raw_box_border instead of border's
  int32_t raw_box_border = 0;       // box-border sprite record, from 0
};

Slice* NEWRECTANGLESLICE(Slice* parent, const RectangleSliceData& dat = RectangleSliceData{});
// Arguments left at their defaults keep their field; a style is applied before
// the colours given in the same call. raw_box_border -1 or -2 acts as border.
void CHANGERECTANGLESLICE(Slice* sl, int32_t style = -2, int32_t bgcol = -999, int32_t fgcol = -999,
                          int32_t border = -3, int32_t translucent = -1, int32_t fuzzfactor = 0,
                          int32_t raw_box_border = -3);
// Copies box style dat.style's colours and border into dat; a bad style is
// logged once (style_loaded is set either way).
void UPDATERECTANGLESLICESTYLE(RectangleSliceData& dat);
// No type check.
RectangleSliceData* GETRECTANGLESLICEDATA(Slice* sl);

void DRAWRECTANGLESLICE(Slice* sl, int32_t page);
void DISPOSERECTANGLESLICE(Slice* sl);
void CLONERECTANGLESLICE(Slice* source, Slice* copy);
void SAVERECTANGLESLICE(Slice* sl, RELOAD::Node* node);
void LOADRECTANGLESLICE(Slice* sl, RELOAD::Node* node);

// Fills slice_type_table's Rectangle entry.
void install_rectangle_slices();
