// Layout slices: children flowed in rows along a primary direction, rows
// stacked along a secondary one, placed all at once by ChildrenRefresh.
#include <cmath>

#include "os/debug.h"
#include "slices/slicearrange.h"

namespace {

// Casts without a check: callers make sure first that the slice is a layout whose SliceData is not
// null.
LayoutSliceData* layout_data(Slice* sl) { return static_cast<LayoutSliceData*>(sl->SliceData); }

// Direction codes: 0 up, 1 right, 2 down, 3 left.
inline int32_t dir_axis(int32_t dir) { return dir % 2 == 0 ? 1 : 0; }  // 0 x, 1 y
// Screen coordinates grow rightwards and downwards, so up and left count as negative.
inline int32_t dir_sign(int32_t dir) { return dir == 0 || dir == 3 ? -1 : 1; }

inline int32_t size_along(const Slice* sl, int32_t axis) {
  return axis == 0 ? sl->Width : sl->Height;
}

}  // namespace

// The template is copied whole and then validated, so a caller may pass direction codes that are
// out of range or share an axis. Returns null if no slice could be made.
Slice* NEWLAYOUTSLICE(Slice* parent, const LayoutSliceData& tmpl) {
  Slice* sl = NEWSLICEOFTYPE(slLayout, parent);
  if (!sl) return nullptr;
  *layout_data(sl) = tmpl;
  VALIDATE(*layout_data(sl));
  return sl;
}

LayoutSliceData* GETLAYOUTSLICEDATA(Slice* sl) { return sl ? layout_data(sl) : nullptr; }

// Leaves dir0 and dir1 within 0..3 and on different axes. LAYOUTCHILDRENREFRESH relies on that:
// with one shared axis the offset along the row would overwrite the cursor that steps from row to
// row.
void VALIDATE(LayoutSliceData& data) {
  if (data.dir0 < 0 || data.dir0 > 3) data.dir0 = LayoutSliceData{}.dir0;
  if (data.dir1 < 0 || data.dir1 > 3) data.dir1 = LayoutSliceData{}.dir1;
  // Runs after the range checks, so both remainders are 0 or 1. With dir0 = 2 and dir1 = 0, both
  // vertical, dir1 becomes 1; with dir0 = 1 and dir1 = 3 it becomes 0.
  if (data.dir0 % 2 == data.dir1 % 2) data.dir1 = data.dir0 % 2 == 0 ? 1 : 0;
}

// Returns the given child itself if it counts, so callers pass NextSibling to move on. With
// skip_hidden off, hidden children keep their place in the row.
Slice* SKIPFORWARD(const LayoutSliceData& data, Slice* child) {
  if (!data.skip_hidden) return child;
  while (child && !child->Visible) child = child->NextSibling;
  return child;
}

// Measures one row from first on and leaves in offsets the position of each child that fits,
// counted from the layout's outer edge. The caller must step through the children with SKIPFORWARD
// too, or offsets and children no longer pair up. data is writable because last_row_gap carries
// over from row to row.
void SPACEROW(LayoutSliceData& data, Slice* layout, Slice* first, int32_t axis, int32_t sign,
              std::vector<int32_t>& offsets, int32_t& breadth) {
  offsets.clear();
  const int32_t avail = axis == 0 ? layout->Width - layout->PaddingLeft - layout->PaddingRight
                                  : layout->Height - layout->PaddingTop - layout->PaddingBottom;
  breadth = data.min_breadth;
  int32_t used = 0;
  Slice* cur = SKIPFORWARD(data, first);
  if (!cur) {
    showbug("SpaceRow: no children");
    return;
  }
  const int32_t other = 1 - axis;
  while (cur) {
    const int32_t size = size_along(cur, axis);
    // The first child is taken even if it is larger than the space; an empty row would keep the
    // caller's loop on the same child for ever.
    if (!offsets.empty() && avail < used + size) break;
    // Offsets name the left or top edge in both directions. With 100 available, padding0 2 and
    // children of 30 and 20, a negative direction gives 70 and 48, a positive one 0 and 32.
    offsets.push_back(sign == -1 ? avail - used - size : used);
    used += size + data.padding0;
    breadth = LARGE(breadth, size_along(cur, other));
    cur = SKIPFORWARD(data, cur->NextSibling);
  }
  const bool last_row = cur == nullptr;
  // The loop adds padding0 after the last child as well; it is taken off again here.
  const int32_t length = used - data.padding0;
  const int32_t slack = avail - length;
  const int32_t count = static_cast<int32_t>(offsets.size());

  int32_t shift = 0;
  if (count >= 2 && data.justified) {
    double gap = static_cast<double>(slack) / (count - 1);
    // An unjustified last row takes over the gap of the row before if its own would be wider: 4.5
    // before and 20 now gives 4.5. In a layout of a single row the gap before is 0, so the
    // children stay packed.
    if (!data.last_row_justified && last_row) gap = SMALL(gap, data.last_row_gap);
    data.last_row_gap = gap;
    // The first child stays at its edge. Rounding the product and not the gap keeps errors from
    // adding up: a gap of 4.5 moves the next two children by 4 and 9.
    for (int32_t i = 1; i < count; ++i)
      offsets[i] += sign * static_cast<int32_t>(std::floor(i * gap));
  } else {
    // A row in a negative direction was packed against the far edge; taking off the slack brings
    // it to the near one, so row_align means near, middle and far for both directions. With 100
    // available and a length of 60, a child at 70 goes to 30, then to 50 if centred or back to 70
    // if far.
    shift = sign == -1 ? -slack : 0;
    if (data.row_align == 1)
      shift += slack / 2;
    else if (data.row_align == 2)
      shift += slack;
  }
  shift += data.dir0 % 2 == 0 ? layout->PaddingTop : layout->PaddingLeft;
  if (shift != 0)
    for (int32_t& off : offsets) off += shift;
}

// Places all children in one pass, since where a child goes depends on those before it. The
// layout's own ScreenX and ScreenY must be up to date, as the positions build on them.
void LAYOUTCHILDRENREFRESH(Slice* layout) {
  if (!layout) {
    DEBUG("LayoutChildrenRefresh null ptr");
    return;
  }
  if (!layout->SliceData) return;
  LayoutSliceData& data = *layout_data(layout);
  // GETLAYOUTSLICEDATA hands out the record for writing, so the directions are checked again
  // before use.
  VALIDATE(data);
  const int32_t a = dir_axis(data.dir0);
  const int32_t o = 1 - a;
  const int32_t s = dir_sign(data.dir0);
  const int32_t t = dir_sign(data.dir1);

  int32_t c[2] = {0, 0};  // row cursor relative to the layout's top-left corner
  switch (data.dir1) {
    case 0:
      c[1] = layout->Height - layout->PaddingBottom;
      break;
    case 1:
      c[0] = layout->PaddingLeft;
      break;
    case 2:
      c[1] = layout->PaddingTop;
      break;
    default:
      c[0] = layout->Width - layout->PaddingRight;
      break;
  }
  // A gap left from the previous refresh would otherwise limit the last row of this one.
  data.last_row_gap = 0.0;

  // Filling children get their size before any row is measured, because SPACEROW reads Width and
  // Height.
  for (Slice* child = layout->FirstChild; child; child = child->NextSibling) {
    if (!child->Visible || !child->Fill) continue;
    if (FILLHORIZ(child)) child->Width = layout->Width - layout->PaddingLeft - layout->PaddingRight;
    if (FILLVERT(child))
      child->Height = layout->Height - layout->PaddingTop - layout->PaddingBottom;
  }

  std::vector<int32_t> offsets;
  int32_t breadth = 0;
  Slice* child = SKIPFORWARD(data, layout->FirstChild);
  while (child) {
    SPACEROW(data, layout, child, a, s, offsets, breadth);
    for (size_t i = 0; i < offsets.size() && child; ++i) {
      c[a] = offsets[i];
      child->ScreenX = child->X + layout->ScreenX + c[0];
      child->ScreenY = child->Y + layout->ScreenY + c[1];
      Placed<int32_t>& across = o == 0 ? child->ScreenX : child->ScreenY;
      const int32_t extra = breadth - size_along(child, o);
      // When rows stack up or left, the cursor stands at the row's far edge. From 200 with breadth
      // 30 the row starts at 170; with padding1 5 the cursor goes on to 165, and a next row of
      // breadth 20 starts at 145.
      if (t == -1) across -= breadth;
      if (data.cell_align == 1)
        across += extra / 2;
      else if (data.cell_align == 2)
        across += extra;
      child = SKIPFORWARD(data, child->NextSibling);
    }
    c[o] += t * (data.padding1 + breadth);
  }
}

void CLONELAYOUTSLICE(Slice* source, Slice* copy) {
  slicetype::clone_data<LayoutSliceData>(source, copy, "CloneLayoutSlice null ptr");
}

void DISPOSELAYOUTSLICE(Slice* sl) { slicetype::dispose_data<LayoutSliceData>(sl); }

void SAVELAYOUTSLICE(Slice* sl, RELOAD::Node* node) {
  const auto* data =
      slicetype::saved_record<LayoutSliceData>(sl, node, "SaveLayoutSlice null ptr");
  if (!data) return;
  const LayoutSliceData& d = *data;
  SAVEPROPALWAYS(node, "dir0", d.dir0);
  SAVEPROPALWAYS(node, "dir1", d.dir1);
  SAVEPROP(node, "padding0", d.padding0);
  SAVEPROP(node, "padding1", d.padding1);
  SAVEPROP(node, "skip_hidden", d.skip_hidden ? -1 : 0);
  SAVEPROP(node, "min_breadth", d.min_breadth);
  SAVEPROP(node, "justified", d.justified ? -1 : 0);
  // A justified layout keeps no row alignment.
  if (!d.justified)
    SAVEPROP(node, "row_align", d.row_align);
  else
    SAVEPROP(node, "last_row_justified", d.last_row_justified ? -1 : 0);
  SAVEPROP(node, "cell_align", d.cell_align);
}

void LOADLAYOUTSLICE(Slice* sl, RELOAD::Node* node) {
  auto* data = slicetype::loaded_record<LayoutSliceData>(sl, node, "LoadLayoutSlice null ptr");
  if (!data) return;
  LayoutSliceData& d = *data;
  d.dir0 = LOADPROP(node, "dir0", 0);
  d.dir1 = LOADPROP(node, "dir1", 0);
  d.padding0 = LOADPROP(node, "padding0", 0);
  d.padding1 = LOADPROP(node, "padding1", 0);
  d.skip_hidden = LOADPROPBOOL(node, "skip_hidden", 0);
  d.justified = LOADPROPBOOL(node, "justified", 0);
  d.last_row_justified = LOADPROPBOOL(node, "last_row_justified", 0);
  d.min_breadth = LOADPROP(node, "min_breadth", 0);
  d.cell_align = LOADPROP(node, "cell_align", 0);
  d.row_align = LOADPROP(node, "row_align", 0);
  // Directions loaded as 0 and 0 share the vertical axis; this turns dir1 into 1.
  VALIDATE(d);
}

void install_layout_slices() {
  SliceTypeEntry& e = slices_process.type_table[slLayout];
  e.make_data = &slicetype::make_data<LayoutSliceData>;
  e.Dispose = &DISPOSELAYOUTSLICE;
  e.Clone = &CLONELAYOUTSLICE;
  e.Save = &SAVELAYOUTSLICE;
  e.Load = &LOADLAYOUTSLICE;
  // The refresh walks call ChildRefresh after the parent's ChildrenRefresh, so a handler that
  // placed children here would overwrite the row positions.
  e.ChildRefresh = &NULLCHILDREFRESH;
  e.ChildrenRefresh = &LAYOUTCHILDRENREFRESH;
}
