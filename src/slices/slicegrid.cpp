// Grid slices: children placed in a table of equal cells, row by row.
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "os/debug.h"
#include "slices/slicearrange.h"

using slicetype::changeable;

namespace {

// A plain cast without a type check, so the caller must know that sl is a grid. The result can be
// null.
GridSliceData* grid_data(Slice* sl) { return static_cast<GridSliceData*>(sl->SliceData); }

// Counts below 1 (a script's direct change) count as 1.
struct Cells {
  int32_t cols, rows, w, h;
};
// Cell sizes are whole pixels and the remainder stays unused at the right and bottom: Width 100
// with 3 columns gives cells of 33 and leaves 1 pixel over. A slice without data counts as a
// single cell.
Cells cells_of(Slice* sl) {
  const GridSliceData* d = grid_data(sl);
  Cells c{1, 1, 0, 0};
  if (d) {
    c.cols = LARGE(1, d->cols);
    c.rows = LARGE(1, d->rows);
  }
  c.w = sl->Width / c.cols;
  c.h = sl->Height / c.rows;
  return c;
}

// The range first..last of lines 0..count-1 at start + i * step (step >= 0)
// that lie inside 0..limit-1; false when none does.
bool lines_on_page(int32_t start, int32_t step, int32_t count, int32_t limit, int32_t& first,
                   int32_t& last) {
  int64_t lo = 0, hi = count - 1;
  if (step == 0) {
    // The step is 0 when there are more cells than pixels; one line then stands for all of them.
    hi = 0;  // all on one line
    if (start < 0 || start >= limit) return false;
  } else {
    if (start < 0) lo = (-int64_t{start} + step - 1) / step;
    hi = SMALL(hi, (int64_t{limit} - 1 - start) / step);
    if (int64_t{limit} - 1 - start < 0) return false;
  }
  if (lo > hi) return false;
  first = static_cast<int32_t>(lo);
  last = static_cast<int32_t>(hi);
  return true;
}

}  // namespace

Slice* NEWGRIDSLICE(Slice* parent, const GridSliceData& tmpl) {
  Slice* sl = NEWSLICEOFTYPE(slGrid, parent);
  if (!sl) return nullptr;
  GridSliceData* d = grid_data(sl);
  *d = tmpl;
  // A new grid has one cell whatever the template says; show is taken from the template.
  d->rows = d->cols = 1;
  return sl;
}

void CHANGEGRIDSLICE(Slice* sl, int32_t rows, int32_t cols, int32_t show) {
  GridSliceData* d = changeable<GridSliceData>(sl, slGrid, "ChangeGridSlice null ptr");
  if (!d) return;
  // Counts below 1 and a show below -1 leave the old value, so one setting can be changed without
  // knowing the others.
  if (rows > 0) d->rows = rows;
  if (cols > 0) d->cols = cols;
  if (show >= -1) d->show = show;
}

GridSliceData* GETGRIDSLICEDATA(Slice* sl) {
  if (!sl) {
    DEBUG("GetGridSliceData null ptr");
    return nullptr;
  }
  return grid_data(sl);
}

// Places a child in the cell its index falls in, counting along each row. Drawing passes
// visible_only and skips hidden children; the hit searches pass false and have them placed too.
void GRIDCHILDREFRESH(Slice* parent, Slice* child, int32_t index, bool visible_only) {
  if (!child) {
    DEBUG("GridChildRefresh null ptr");
    return;
  }
  if (visible_only && !child->Visible) return;
  const Cells c = cells_of(parent);
  // DRAWSLICE passes -1 for the root of its walk, which may itself be a grid's child.
  if (index < 0) index = SLICEINDEXAMONGSIBLINGS(child);
  // With 3 columns, index 7 is column 1 of row 2. Rows aren't limited here, so in a grid of 2 rows
  // that child lands below the grid.
  const int32_t col = index % c.cols;
  const int32_t row = index / c.cols;
  // The padding applies inside each cell, not around the whole grid: a cell 40 wide with 3 on both
  // sides leaves 34 for the child.
  const RectType support{parent->ScreenX + parent->PaddingLeft + col * c.w,
                         parent->ScreenY + parent->PaddingTop + row * c.h,
                         c.w - parent->PaddingLeft - parent->PaddingRight,
                         c.h - parent->PaddingTop - parent->PaddingBottom};
  REFRESHCHILD(child, support);
}

// Without Clip the ordinary child drawing is enough, as placement comes from the ChildRefresh
// hook. With Clip each child is cut to its own padded cell, and children beyond rows times cols
// aren't drawn.
void GRIDCHILDDRAW(Slice* sl, int32_t page) {
  if (sl->SliceType != slGrid) {
    DEBUG("GridChildDraw illegal slice type");
    return;
  }
  if (!sl->Clip) {
    DEFAULTCHILDDRAW(sl, page);
    return;
  }
  const Cells c = cells_of(sl);
  Frame* fr = VPAGE_FRAME(page);
  Slice* child = sl->FirstChild;
  int32_t index = 0;
  for (int32_t row = 0; row < c.rows && child; ++row) {
    for (int32_t col = 0; col < c.cols && child; ++col, ++index, child = child->NextSibling) {
      // SHRINKCLIP narrows the current clip, so it is put back after each cell, drawn or not.
      // Otherwise the second cell would be cut to the first one's area.
      const ClipState saved = GET_CLIPRECT();
      const int32_t left = sl->ScreenX + col * c.w;
      const int32_t top = sl->ScreenY + row * c.h;
      if (SHRINKCLIP(left + sl->PaddingLeft, top + sl->PaddingTop,
                     left + c.w - sl->PaddingRight - 1, top + c.h - sl->PaddingBottom - 1, fr))
        DRAWSLICERECURSE(child, page, index);
      GET_CLIPRECT() = saved;
    }
  }
}

void DRAWGRIDSLICE(Slice* sl, int32_t page) {
  // show governs only the lines; the children are drawn by GRIDCHILDDRAW either way.
  if (!sl || !sl->SliceData || !grid_data(sl)->show) return;
  Frame* fr = VPAGE_FRAME(page);
  const int32_t col = drawing_hooks.uilook(13);
  DRAWBOX(fr, sl->ScreenX, sl->ScreenY, sl->Width, sl->Height, col, 1);
  // Each cell's top and left line. The cells' top lines along a row join
  // into one line, as do their left lines down a column; only lines that
  // can reach the page are drawn, so a huge count loaded from a file costs
  // no more than the page's size.
  const Cells c = cells_of(sl);
  int32_t first, last;
  if (lines_on_page(sl->ScreenY, c.h, c.rows, fr->h, first, last))
    for (int32_t row = first; row <= last; ++row)
      RECTANGLE(fr, sl->ScreenX, sl->ScreenY + row * c.h, c.cols * c.w, 1, col);
  if (lines_on_page(sl->ScreenX, c.w, c.cols, fr->w, first, last))
    for (int32_t column = first; column <= last; ++column)
      RECTANGLE(fr, sl->ScreenX + column * c.w, sl->ScreenY, 1, c.rows * c.h, col);
}

void CLONEGRIDSLICE(Slice* source, Slice* copy) {
  slicetype::clone_data<GridSliceData>(source, copy, "CloneGridSlice null ptr");
}

void DISPOSEGRIDSLICE(Slice* sl) { slicetype::dispose_data<GridSliceData>(sl); }

void SAVEGRIDSLICE(Slice* sl, RELOAD::Node* node) {
  const auto* data = slicetype::saved_record<GridSliceData>(sl, node, "SaveGridSlice null ptr");
  if (!data) return;
  const GridSliceData& d = *data;
  SAVEPROPALWAYS(node, "cols", d.cols);
  SAVEPROPALWAYS(node, "rows", d.rows);
  SAVEPROPALWAYS(node, "show", d.show);
}

void LOADGRIDSLICE(Slice* sl, RELOAD::Node* node) {
  auto* data = slicetype::loaded_record<GridSliceData>(sl, node, "LoadGridSlice null ptr");
  if (!data) return;
  GridSliceData& d = *data;
  // A file's count below 1 is stored as 1. There is no upper limit here; DRAWGRIDSLICE copes with
  // huge counts by skipping lines off the page.
  d.cols = LARGE(1, LOADPROP(node, "cols", 1));
  d.rows = LARGE(1, LOADPROP(node, "rows", 1));
  d.show = LOADPROPBOOL(node, "show", 0);
}

void install_grid_slices() {
  SliceTypeEntry& e = slices_process.type_table[slGrid];
  e.make_data = &slicetype::make_data<GridSliceData>;
  e.Draw = &DRAWGRIDSLICE;
  e.Dispose = &DISPOSEGRIDSLICE;
  e.Clone = &CLONEGRIDSLICE;
  e.Save = &SAVEGRIDSLICE;
  e.Load = &LOADGRIDSLICE;
  // The searches in slicehit.cpp place children through this hook as well, so hit tests find them
  // in the cells where they are drawn.
  e.ChildRefresh = &GRIDCHILDREFRESH;
  e.ChildDraw = &GRIDCHILDDRAW;
}
