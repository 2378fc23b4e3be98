#include "slices/sliceellipse.h"

#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "os/debug.h"

#include <algorithm>
#include <cstdlib>

namespace {

EllipseSliceData* ellipse_of(Slice* sl) { return static_cast<EllipseSliceData*>(sl->SliceData); }
LineSliceData* line_of(Slice* sl) { return static_cast<LineSliceData*>(sl->SliceData); }

// |v|, with the one value that has no 32-bit magnitude kept as the largest.
int32_t magnitude(int32_t v) {
  return static_cast<int32_t>(std::min<int64_t>(std::llabs(int64_t{v}), INT32_MAX));
}

// Makes the picture of the ellipse filling w by h; false when the Frame can't be made.
bool redraw_ellipse(EllipseSliceData& d, int32_t w, int32_t h) {
  FRAME_UNLOAD(&d.cached_frame);
  d.cached_frame = FRAME_NEW(w, h, 1, true);
  if (!d.cached_frame) return false;
  const int32_t fill = d.fillcol == 0 ? -1 : COLORINDEX(d.fillcol, true);
  const int32_t border = COLORINDEX(d.bordercol, true);
  const double rx = w / 2.0 - 0.5, ry = h / 2.0 - 0.5;
  ELLIPSE(d.cached_frame, rx, ry, rx, border, fill, ry, 0.0);
  d.last_draw_size = {w, h};
  d.last_bordercol = d.bordercol;
  d.last_fillcol = d.fillcol;
  return true;
}

}  // namespace

EllipseSliceData::EllipseSliceData(const EllipseSliceData& other)
    : bordercol(other.bordercol),
      fillcol(other.fillcol),
      last_draw_size(other.last_draw_size),
      last_bordercol(other.last_bordercol),
      last_fillcol(other.last_fillcol) {}

EllipseSliceData::~EllipseSliceData() { FRAME_UNLOAD(&cached_frame); }

Slice* NEWELLIPSESLICE(Slice* parent, const EllipseSliceData& dat) {
  Slice* sl = NEWSLICE(parent);
  if (!sl) return nullptr;
  auto* d = new EllipseSliceData(dat);
  d->bordercol = 0;
  d->fillcol = 0;
  sl->SliceType = slEllipse;
  sl->SliceData = d;
  sl->Draw = &DRAWELLIPSESLICE;
  sl->Dispose = &DISPOSEELLIPSESLICE;
  sl->Clone = &CLONEELLIPSESLICE;
  sl->Save = &SAVEELLIPSESLICE;
  sl->Load = &LOADELLIPSESLICE;
  return sl;
}

void CHANGEELLIPSESLICE(Slice* sl, int32_t bordercol, int32_t fillcol) {
  if (!sl) {
    DEBUG("ChangeEllipseSlice null ptr");
    return;
  }
  if (sl->SliceType != slEllipse) {
    REPORT_SLICE_TYPE_ERR(sl, slEllipse);
    return;
  }
  EllipseSliceData* d = ellipse_of(sl);
  if (!d) return;
  if (bordercol != -999) d->bordercol = bordercol;
  if (fillcol != -999) d->fillcol = fillcol;
}

void DRAWELLIPSESLICE(Slice* sl, int32_t page) {
  if (!sl || !sl->SliceData) return;
  EllipseSliceData& d = *ellipse_of(sl);
  const int32_t w = magnitude(sl->Width), h = magnitude(sl->Height);
  if (!d.cached_frame || w != d.last_draw_size.x || h != d.last_draw_size.y ||
      d.bordercol != d.last_bordercol || d.fillcol != d.last_fillcol) {
    if (w == 0 || h == 0) return;
    if (!redraw_ellipse(d, w, h)) {
      REPORTERR("null frame ptr for ellipse slice " + SLICEPATH(sl), 8);
      return;
    }
  }
  const int32_t x = static_cast<int32_t>(std::min<int64_t>(sl->ScreenX, int64_t{sl->ScreenX} + sl->Width));
  const int32_t y = static_cast<int32_t>(std::min<int64_t>(sl->ScreenY, int64_t{sl->ScreenY} + sl->Height));
  FRAME_DRAW(d.cached_frame, nullptr, x, y, true, page);
}

void DISPOSEELLIPSESLICE(Slice* sl) {
  if (!sl || !sl->SliceData) return;
  delete ellipse_of(sl);
  sl->SliceData = nullptr;
}

void CLONEELLIPSESLICE(Slice* source, Slice* copy) {
  if (!source || !copy) {
    DEBUG("CloneEllipseSlice null ptr");
    return;
  }
  if (!source->SliceData || !copy->SliceData) return;
  ellipse_of(copy)->bordercol = ellipse_of(source)->bordercol;
  ellipse_of(copy)->fillcol = ellipse_of(source)->fillcol;
}

void SAVEELLIPSESLICE(Slice* sl, RELOAD::Node* node) {
  if (!sl || !node) {
    DEBUG("SaveEllipseSlice null ptr");
    return;
  }
  if (!sl->SliceData) return;
  SAVEPROPALWAYS(node, "bordercol", ellipse_of(sl)->bordercol);
  SAVEPROPALWAYS(node, "fillcol", ellipse_of(sl)->fillcol);
}

void LOADELLIPSESLICE(Slice* sl, RELOAD::Node* node) {
  if (!sl || !node) {
    DEBUG("LoadEllipseSlice null ptr");
    return;
  }
  if (!sl->SliceData) return;
  ellipse_of(sl)->bordercol = LOADPROP(node, "bordercol", 0);
  ellipse_of(sl)->fillcol = LOADPROP(node, "fillcol", 0);
}

Slice* NEWLINESLICE(Slice* parent, const LineSliceData& dat) {
  Slice* sl = NEWSLICE(parent);
  if (!sl) return nullptr;
  sl->SliceType = slLine;
  sl->SliceData = new LineSliceData{dat.col};
  sl->Draw = &DRAWLINESLICE;
  sl->Dispose = &DISPOSELINESLICE;
  sl->Clone = &CLONELINESLICE;
  sl->Save = &SAVELINESLICE;
  sl->Load = &LOADLINESLICE;
  return sl;
}

LineSliceData* GETLINESLICEDATA(Slice* sl) { return sl ? line_of(sl) : nullptr; }

void DRAWLINESLICE(Slice* sl, int32_t page) {
  if (!sl || !sl->SliceData) return;
  DRAWLINE(sl->ScreenX, sl->ScreenY, sl->ScreenX + sl->Width, sl->ScreenY + sl->Height,
           COLORINDEX(line_of(sl)->col, true), page);
}

void DISPOSELINESLICE(Slice* sl) {
  if (!sl || !sl->SliceData) return;
  delete line_of(sl);
  sl->SliceData = nullptr;
}

void CLONELINESLICE(Slice* source, Slice* copy) {
  if (!source || !copy) {
    DEBUG("CloneLineSlice null ptr");
    return;
  }
  if (!source->SliceData || !copy->SliceData) return;
  line_of(copy)->col = line_of(source)->col;
}

void SAVELINESLICE(Slice* sl, RELOAD::Node* node) {
  if (!sl || !node) {
    DEBUG("SaveLineSlice null ptr");
    return;
  }
  if (!sl->SliceData) return;
  SAVEPROPALWAYS(node, "col", line_of(sl)->col);
}

void LOADLINESLICE(Slice* sl, RELOAD::Node* node) {
  if (!sl || !node) {
    DEBUG("LoadLineSlice null ptr");
    return;
  }
  if (!sl->SliceData) return;
  line_of(sl)->col = LOADPROP(node, "col", 0);
}

void install_ellipse_and_line_slices() {
  SliceTypeEntry& e = slice_type_table[slEllipse];
  e.make_data = [] { return static_cast<void*>(new EllipseSliceData()); };
  e.Draw = &DRAWELLIPSESLICE;
  e.Dispose = &DISPOSEELLIPSESLICE;
  e.Clone = &CLONEELLIPSESLICE;
  e.Save = &SAVEELLIPSESLICE;
  e.Load = &LOADELLIPSESLICE;
  SliceTypeEntry& l = slice_type_table[slLine];
  l.make_data = [] { return static_cast<void*>(new LineSliceData()); };
  l.Draw = &DRAWLINESLICE;
  l.Dispose = &DISPOSELINESLICE;
  l.Clone = &CLONELINESLICE;
  l.Save = &SAVELINESLICE;
  l.Load = &LOADLINESLICE;
}
