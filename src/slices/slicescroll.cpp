// Scroll slices: a clipping window with scrollbars along the axes its
// contents overflow, and scrolling the children of any slice.
#include <cmath>

#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "os/debug.h"
#include "slices/slicearrange.h"

using slicetype::changeable;

namespace {

ScrollSliceData* scroll_data(Slice* sl) { return static_cast<ScrollSliceData*>(sl->SliceData); }

// The style indexes the boxlook table in draw_bar, so a value outside it is pulled to the nearest
// end: -3 becomes 0.
inline int32_t bounded_style(int32_t style) { return BOUND(style, 0, kLastBoxStyle); }

// Halves to even, as every conversion of a double here.
inline int32_t round_even(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

// The bar along one axis (0 x, 1 y): nothing when the slice holds its range.
void draw_bar(Frame* fr, Slice* sl, int32_t axis, int32_t min, int32_t max, int32_t style) {
  const int32_t range = max - min;
  const int32_t pos = axis == 0 ? sl->ScreenX : sl->ScreenY;
  const int32_t size = axis == 0 ? sl->Width : sl->Height;
  if (size >= range || range <= 0) return;  // range 0: a negative size, nothing to show
  const int32_t offset = pos - min;
  // The bar lies just outside the slice, along its bottom edge for the x axis and its right edge
  // for the y axis, and is 4 pixels thick.
  const int32_t across = axis == 0 ? sl->ScreenY + sl->Height : sl->ScreenX + sl->Width;
  // The cast makes the product and the quotient doubles, so neither overflows nor truncates. With
  // pos 0, size 100 and contents from -50 to 150, range is 200 and offset 50: the thumb starts at
  // 50 * 100 / 200 = 25 and is 101 * 100 / 200 = 50.5 long, rounded to 50.
  const int32_t thumb_start = pos + round_even(static_cast<double>(offset) * size / range);
  const int32_t thumb_len = round_even(static_cast<double>(size + 1) * size / range);
  const int32_t bg = gamedata_run.boxlook[style].bgcol;
  const int32_t edge = gamedata_run.boxlook[style].edgecol;
  if (axis == 0) {
    RECTANGLE(fr, pos, across, size, 4, bg);
    RECTANGLE(fr, thumb_start, across, thumb_len, 4, edge);
  } else {
    RECTANGLE(fr, across, pos, 4, size, bg);
    RECTANGLE(fr, across, thumb_start, 4, thumb_len, edge);
  }
}

}  // namespace

Slice* NEWSCROLLSLICE(Slice* parent, const ScrollSliceData& tmpl) {
  Slice* sl = NEWSLICEOFTYPE(slScroll, parent);
  if (!sl) return nullptr;
  *scroll_data(sl) = tmpl;
  // The template was copied whole, so its style is bounded afterwards.
  scroll_data(sl)->style = bounded_style(tmpl.style);
  return sl;
}

// A negative argument leaves its setting as it is, so either one can be changed alone.
void CHANGESCROLLSLICE(Slice* sl, int32_t style, int32_t check_depth) {
  ScrollSliceData* d = changeable<ScrollSliceData>(sl, slScroll, "ChangeScrollSlice null ptr");
  if (!d) return;
  if (style >= 0) d->style = bounded_style(style);
  if (check_depth >= 0) d->check_depth = check_depth;
}

ScrollSliceData* GETSCROLLSLICEDATA(Slice* sl) {
  if (!sl) {
    DEBUG("GetScrollSliceData null ptr");
    return nullptr;
  }
  return scroll_data(sl);
}

// The bars are drawn after the children and so lie over anything a child draws in the same place.
// The contents are measured anew on each draw, so the bars follow moved children without any
// stored scroll position.
void SCROLLCHILDDRAW(Slice* sl, int32_t page) {
  DEFAULTCHILDDRAW(sl, page);
  const ScrollSliceData* d = scroll_data(sl);
  if (!d) return;
  XYPair min{}, max{};
  CALCSLICECONTENTSSIZE(sl, min, max, d->check_depth);
  // A style set straight into the record is bounded here too.
  const int32_t style = bounded_style(d->style);
  Frame* fr = VPAGE_FRAME(page);
  draw_bar(fr, sl, 0, min.x, max.x, style);
  draw_bar(fr, sl, 1, min.y, max.y, style);
}

// Scrolling changes the stored X and Y of the direct children and nothing on the slice itself. A
// child that fills the slice along one axis is not shifted along that axis but still moves along
// the other.
void SCROLLALLCHILDREN(Slice* sl, int32_t dx, int32_t dy) {
  if (!sl) {
    DEBUG("ScrollAllChildren: null scroll slice ptr");
    return;
  }
  if (sl->SliceType == slGrid) {
    REPORTERR("ScrollAllChildren: can't scroll a Grid slice", 5);
    return;
  }
  for (Slice* child = sl->FirstChild; child; child = child->NextSibling) {
    if (!FILLHORIZ(child)) child->X += dx;
    if (!FILLVERT(child)) child->Y += dy;
  }
}

// Shifts the children just far enough to bring the descendant into view, and leaves them alone
// when it is already there. Passing the slice itself or a stranger is reported and ignored by way
// of ISANCESTOR.
void SCROLLTOCHILD(Slice* sl, Slice* descendant, bool apply_padding) {
  if (!sl) {
    DEBUG("ScrollToChild: null scroll slice ptr");
    return;
  }
  if (!descendant) {
    DEBUG("ScrollToChild: null descendent slice ptr");
    return;
  }
  if (!ISANCESTOR(descendant, sl)) {
    REPORTERR("ScrollToChild: can't scroll to a slice that's not a descendant", 5);
    return;
  }
  // The shift is worked out in screen coordinates, so the descendant's position has to be current
  // before it is compared with the view.
  REFRESHSLICESCREENPOS(descendant);
  RectType view{sl->ScreenX, sl->ScreenY, sl->Width, sl->Height};
  if (apply_padding) {
    // Padding narrows the view on both sides: a width of 100 with 5 left and 10 right leaves 85,
    // starting 5 further in.
    view.x += sl->PaddingLeft;
    view.y += sl->PaddingTop;
    view.wide -= sl->PaddingLeft + sl->PaddingRight;
    view.high -= sl->PaddingTop + sl->PaddingBottom;
  }
  // Far edge first; the near edge wins when the descendant is larger.
  auto shift = [](int32_t view_pos, int32_t view_len, int32_t pos, int32_t len) {
    // The result is how far the children move. In a view from 0 to 100, a descendant at 120 with
    // length 20 gives 100 - 140 = -40, and one at -10 gives 10.
    int32_t d = 0;
    if (pos + len > view_pos + view_len) d = view_pos + view_len - (pos + len);
    if (pos < view_pos) d = view_pos - pos;
    return d;
  };
  const int32_t dx = shift(view.x, view.wide, descendant->ScreenX, descendant->Width);
  const int32_t dy = shift(view.y, view.high, descendant->ScreenY, descendant->Height);
  if (dx != 0 || dy != 0) SCROLLALLCHILDREN(sl, dx, dy);
}

void CLONESCROLLSLICE(Slice* source, Slice* copy) {
  slicetype::clone_data<ScrollSliceData>(source, copy, "CloneScrollSlice null ptr");
}

void DISPOSESCROLLSLICE(Slice* sl) { slicetype::dispose_data<ScrollSliceData>(sl); }

void SAVESCROLLSLICE(Slice* sl, RELOAD::Node* node) {
  const auto* d = slicetype::saved_record<ScrollSliceData>(sl, node, "SaveScrollSlice null ptr");
  if (!d) return;
  SAVEPROPALWAYS(node, "style", d->style);
  SAVEPROP(node, "check_depth", d->check_depth);
}

void LOADSCROLLSLICE(Slice* sl, RELOAD::Node* node) {
  auto* d = slicetype::loaded_record<ScrollSliceData>(sl, node, "LoadScrollSlice null ptr");
  if (!d) return;
  // The number comes from a file, so it is bounded like any other style.
  d->style = bounded_style(LOADPROP(node, "style", 0));
  d->check_depth = LOADPROP(node, "check_depth", 0);
}

namespace {
// Without the clip flag, children scrolled past the edge would still be drawn outside the window.
void scroll_clips(Slice* sl) { sl->Clip = -1; }
}  // namespace

void install_scroll_slices() {
  SliceTypeEntry& e = slices_process.type_table[slScroll];
  e.make_data = &slicetype::make_data<ScrollSliceData>;
  e.Dispose = &DISPOSESCROLLSLICE;
  e.Clone = &CLONESCROLLSLICE;
  e.Save = &SAVESCROLLSLICE;
  e.Load = &LOADSCROLLSLICE;
  // This hook takes the place of plain child drawing and calls DEFAULTCHILDDRAW itself.
  e.ChildDraw = &SCROLLCHILDDRAW;
  e.init = &scroll_clips;
}
