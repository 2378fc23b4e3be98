/*
 * Draws marching ants from the geometry already stored in a slice, subdividing grids and panels,
 * and makes Select ancestors show the branch being edited. The two functions share no state and
 * accept a null slice. Neither refreshes positions, so the ants are only as current as the last
 * refresh.
 */
#include "sliceedit/drawingaids.h"

#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "slices/slicearrange.h"
#include "slices/slices.h"

#include <cstdlib>

void DRAWSLICEANTS(Slice* sl, int32_t page) {
  if (!sl) return;
  Frame* fr = VPAGE_FRAME(page);
  if (!fr) return;
  const int32_t x = sl->ScreenX, y = sl->ScreenY, w = sl->Width, h = sl->Height;
  // An empty slice would leave nothing to see, so a 3x3 box marks its corner.
  if (w == 0 || h == 0) DRAWANTS(fr, x - 1, y - 1, 3, 3);
  DRAWANTS(fr, x, y, w, h);
  if (sl->SliceType == slGrid && sl->SliceData) {
    const GridSliceData* grid = GETGRIDSLICEDATA(sl);
    // Rows and columns may be 0, which would otherwise divide by zero.
    const int32_t cols = LARGE(1, grid->cols), rows = LARGE(1, grid->rows);
    const int32_t cell_w = w / cols, cell_h = h / rows;
    for (int32_t i = 1; i < grid->cols; ++i) DRAWANTS(fr, x + i * cell_w, y, 1, LARGE(3, std::abs(h)));
    for (int32_t j = 1; j < grid->rows; ++j) DRAWANTS(fr, x, y + j * cell_h, LARGE(3, std::abs(w)), 1);
  } else if (sl->SliceType == slPanel && sl->SliceData) {
    for (int32_t part = 0; part <= 1; ++part) {
      const RectType r = CALCPANELSUPPORT(sl, part);
      DRAWANTS(fr, r.x, r.y, r.wide, r.high);
    }
  }
}

void PREVIEW_SELECTSLICE_PARENTS(Slice* sl) {
  if (!sl) return;
  Slice* child = sl;
  // child trails one step behind ancestor, so each Select gets the index of its own direct child.
  for (Slice* ancestor = sl->Parent; ancestor; child = ancestor, ancestor = ancestor->Parent)
    if (ancestor->SliceType == slSelect) CHANGESELECTSLICE(ancestor, -2, SLICEINDEXAMONGSIBLINGS(child));
}
