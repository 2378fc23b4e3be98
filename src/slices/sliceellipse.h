// Ellipse slices, drawn from a cached picture of the ellipse filling the
// slice, and line slices, a line from the slice's corner to the opposite one.
#pragma once

#include "gfx/countedref.h"
#include "slices/slices.h"
#include "util/util.h"

#include <cstdint>

struct EllipseSliceData {
  int32_t bordercol = 0;  // colour code of the outline; 0 is invisible
  int32_t fillcol = 0;    // colour code of the interior; 0 no fill
  // The cached picture and what it was drawn for (colour codes, not indices)
  XYPair last_draw_size = {0, 0};
  int32_t last_bordercol = 0;
  int32_t last_fillcol = 0;
  // 8-bit, index 0 transparent; a copy shares it, as it is never drawn on
  // once made (a change draws a new one).
  FrameRef cached_frame;
};

struct LineSliceData {
  int32_t col = 0;  // colour code
  void SETCOLOR(int32_t c) { col = c; }
};

// Both colours start at 0 whatever the template holds.
Slice* NEWELLIPSESLICE(Slice* parent, const EllipseSliceData& dat = EllipseSliceData{});
// -999 keeps a colour; the picture is redrawn on the next draw.
void CHANGEELLIPSESLICE(Slice* sl, int32_t bordercol = -999, int32_t fillcol = -999);
void DRAWELLIPSESLICE(Slice* sl, int32_t page);
void DISPOSEELLIPSESLICE(Slice* sl);
void CLONEELLIPSESLICE(Slice* source, Slice* copy);
void SAVEELLIPSESLICE(Slice* sl, RELOAD::Node* node);
void LOADELLIPSESLICE(Slice* sl, RELOAD::Node* node);

// Width and height are the line's extent and may be negative.
Slice* NEWLINESLICE(Slice* parent, const LineSliceData& dat = LineSliceData{});
// Null for a null slice, silently; no type check.
LineSliceData* GETLINESLICEDATA(Slice* sl);
void DRAWLINESLICE(Slice* sl, int32_t page);
void DISPOSELINESLICE(Slice* sl);
void CLONELINESLICE(Slice* source, Slice* copy);
void SAVELINESLICE(Slice* sl, RELOAD::Node* node);
void LOADLINESLICE(Slice* sl, RELOAD::Node* node);

// Fill slice_type_table's Ellipse and Line entries.
void install_ellipse_and_line_slices();
