/*
 * Draws ellipse and line slices and gives both types their create, clone, save and load functions.
 * An ellipse's record holds its colour codes beside a picture and the size and colours that
 * picture was made from. Changing a colour only stores the code; the next draw sees the
 * difference, makes a new picture and copies it to the page. A line has just a colour and is drawn
 * straight onto the page. The install function at the end enters both sets of functions in the
 * type table.
 */
#include "slices/sliceellipse.h"

#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "os/debug.h"
#include "slices/slicetype.h"

#include <algorithm>
#include <cstdlib>

namespace {

EllipseSliceData* ellipse_of(Slice* sl) { return slicetype::record_of<EllipseSliceData>(sl); }
LineSliceData* line_of(Slice* sl) { return slicetype::record_of<LineSliceData>(sl); }

// |v|, with the one value that has no 32-bit magnitude kept as the largest.
int32_t magnitude(int32_t v) {
  // Widened before the sign is dropped: -2147483648 becomes 2147483648 in 64 bits, then is cut to
  // 2147483647.
  return static_cast<int32_t>(std::min<int64_t>(std::llabs(int64_t{v}), INT32_MAX));
}

// Makes the picture of the ellipse filling w by h; false when the Frame can't be made.
bool redraw_ellipse(EllipseSliceData& d, int32_t w, int32_t h) {
  // The old picture goes first and the last_ fields are set only on success. After a failure the
  // cache is empty, so the next draw tries again.
  d.cached_frame.reset(FRAME_NEW(w, h, 1, true));
  if (!d.cached_frame) return false;
  // Code 0 must not reach COLORINDEX for the interior; -1 is what tells ELLIPSE to leave it
  // unfilled.
  const int32_t fill = d.fillcol == 0 ? -1 : COLORINDEX(d.fillcol, true);
  const int32_t border = COLORINDEX(d.bordercol, true);
  // Each value serves as both centre and radius, measured between pixel centres. A width of 10
  // gives 4.5, so the outline runs from pixel 0 to pixel 9 and touches both sides.
  const double rx = w / 2.0 - 0.5, ry = h / 2.0 - 0.5;
  ELLIPSE(d.cached_frame.get(), rx, ry, rx, border, fill, ry, 0.0);
  d.last_draw_size = {w, h};
  d.last_bordercol = d.bordercol;
  d.last_fillcol = d.fillcol;
  return true;
}

}  // namespace

Slice* NEWELLIPSESLICE(Slice* parent, const EllipseSliceData& dat) {
  Slice* sl = NEWSLICEOFTYPE(slEllipse, parent);
  if (!sl) return nullptr;
  EllipseSliceData& d = *ellipse_of(sl);
  // A picture in the template comes along with the size and colours it was made for, so the first
  // draw can tell whether it still fits.
  d = dat;
  d.bordercol = 0;
  d.fillcol = 0;
  return sl;
}

void CHANGEELLIPSESLICE(Slice* sl, int32_t bordercol, int32_t fillcol) {
  EllipseSliceData* d =
      slicetype::changeable<EllipseSliceData>(sl, slEllipse, "ChangeEllipseSlice null ptr");
  if (!d) return;
  if (bordercol != -999) d->bordercol = bordercol;
  if (fillcol != -999) d->fillcol = fillcol;
}

void DRAWELLIPSESLICE(Slice* sl, int32_t page) {
  if (!sl || !sl->SliceData) return;
  EllipseSliceData& d = *ellipse_of(sl);
  // The picture is made and compared by magnitude, so turning a width of 30 into -30 moves it
  // without a redraw.
  const int32_t w = magnitude(sl->Width), h = magnitude(sl->Height);
  if (!d.cached_frame || w != d.last_draw_size.x || h != d.last_draw_size.y ||
      d.bordercol != d.last_bordercol || d.fillcol != d.last_fillcol) {
    // There is nothing to draw, and the old picture stays: a slice going from 30 by 20 to 0 by 20
    // and back uses it again.
    if (w == 0 || h == 0) return;
    if (!redraw_ellipse(d, w, h)) {
      // The size comes from a script or a file: an error in them, not a bug.
      REPORTERR("null frame ptr for ellipse slice " + SLICEPATH(sl), errError);
      return;
    }
  }
  // A negative size reaches left or up from the screen position, so the picture starts at the
  // smaller end: ScreenX 100 and Width -30 give x 70. The sum is made in 64 bits to keep it from
  // wrapping.
  const int32_t x = static_cast<int32_t>(std::min<int64_t>(sl->ScreenX, int64_t{sl->ScreenX} + sl->Width));
  const int32_t y = static_cast<int32_t>(std::min<int64_t>(sl->ScreenY, int64_t{sl->ScreenY} + sl->Height));
  FRAME_DRAW(d.cached_frame.get(), nullptr, x, y, true, page);
}

void DISPOSEELLIPSESLICE(Slice* sl) { slicetype::dispose_data<EllipseSliceData>(sl); }

// The colours only: the copy draws its own picture.
void CLONEELLIPSESLICE(Slice* source, Slice* copy) {
  const auto r =
      slicetype::clone_records<EllipseSliceData>(source, copy, "CloneEllipseSlice null ptr");
  if (!r.from) return;
  r.to->bordercol = r.from->bordercol;
  r.to->fillcol = r.from->fillcol;
}

void SAVEELLIPSESLICE(Slice* sl, RELOAD::Node* node) {
  const auto* d =
      slicetype::saved_record<EllipseSliceData>(sl, node, "SaveEllipseSlice null ptr");
  if (!d) return;
  // Only the colour codes are written; the picture can be made again from them and the size.
  SAVEPROPALWAYS(node, "bordercol", d->bordercol);
  SAVEPROPALWAYS(node, "fillcol", d->fillcol);
}

void LOADELLIPSESLICE(Slice* sl, RELOAD::Node* node) {
  auto* d = slicetype::loaded_record<EllipseSliceData>(sl, node, "LoadEllipseSlice null ptr");
  if (!d) return;
  // Without the properties the ellipse has an invisible outline and no fill. The last_ fields
  // aren't touched, so a picture already held is compared with the loaded colours on the next
  // draw.
  d->bordercol = LOADPROP(node, "bordercol", 0);
  d->fillcol = LOADPROP(node, "fillcol", 0);
}

// Unlike NEWELLIPSESLICE, this keeps the template's colour.
Slice* NEWLINESLICE(Slice* parent, const LineSliceData& dat) {
  Slice* sl = NEWSLICEOFTYPE(slLine, parent);
  if (!sl) return nullptr;
  *line_of(sl) = dat;
  return sl;
}

LineSliceData* GETLINESLICEDATA(Slice* sl) { return sl ? line_of(sl) : nullptr; }

void DRAWLINESLICE(Slice* sl, int32_t page) {
  if (!sl || !sl->SliceData) return;
  // Negative extents need no special case: from 50, 50 a Width of 20 and a Height of -10 end the
  // line at 70, 40.
  DRAWLINE(sl->ScreenX, sl->ScreenY, sl->ScreenX + sl->Width, sl->ScreenY + sl->Height,
           COLORINDEX(line_of(sl)->col, true), page);
}

void DISPOSELINESLICE(Slice* sl) { slicetype::dispose_data<LineSliceData>(sl); }

void CLONELINESLICE(Slice* source, Slice* copy) {
  slicetype::clone_data<LineSliceData>(source, copy, "CloneLineSlice null ptr");
}

void SAVELINESLICE(Slice* sl, RELOAD::Node* node) {
  const auto* d = slicetype::saved_record<LineSliceData>(sl, node, "SaveLineSlice null ptr");
  if (!d) return;
  SAVEPROPALWAYS(node, "col", d->col);
}

void LOADLINESLICE(Slice* sl, RELOAD::Node* node) {
  auto* d = slicetype::loaded_record<LineSliceData>(sl, node, "LoadLineSlice null ptr");
  if (!d) return;
  d->col = LOADPROP(node, "col", 0);
}

// Neither entry gets a ChildRefresh or ChildDraw here; those fields keep what the table already
// holds.
void install_ellipse_and_line_slices() {
  SliceTypeEntry& e = slices_process.type_table[slEllipse];
  e.make_data = &slicetype::make_data<EllipseSliceData>;
  e.Draw = &DRAWELLIPSESLICE;
  e.Dispose = &DISPOSEELLIPSESLICE;
  e.Clone = &CLONEELLIPSESLICE;
  e.Save = &SAVEELLIPSESLICE;
  e.Load = &LOADELLIPSESLICE;
  SliceTypeEntry& l = slices_process.type_table[slLine];
  l.make_data = &slicetype::make_data<LineSliceData>;
  l.Draw = &DRAWLINESLICE;
  l.Dispose = &DISPOSELINESLICE;
  l.Clone = &CLONELINESLICE;
  l.Save = &SAVELINESLICE;
  l.Load = &LOADLINESLICE;
}
