// Panel slices: the inner area split in two parts along one axis, one part
// for each of the first two children.
#include <climits>
#include <cmath>

#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "os/debug.h"
#include "slices/slicearrange.h"

using slicetype::changeable;

namespace {
PanelSliceData* panel_data(Slice* sl) { return static_cast<PanelSliceData*>(sl->SliceData); }

// floor(v) as an integer; a loaded percent can make v NaN or huge, which
// gives INT32_MIN as the other conversions of doubles do.
int32_t floor_to_int(double v) {
  const double f = std::floor(v);
  // NaN fails both comparisons and so takes the second branch. The test comes before the cast
  // because casting a double outside the integer's range is undefined.
  return f >= -2147483648.0 && f <= 2147483647.0 ? static_cast<int32_t>(f) : INT32_MIN;
}
}  // namespace

Slice* NEWPANELSLICE(Slice* parent, const PanelSliceData& tmpl) {
  Slice* sl = NEWSLICEOFTYPE(slPanel, parent);
  if (!sl) return nullptr;
  PanelSliceData* data = panel_data(sl);
  *data = tmpl;
  // The template's percent gives way to an even split; set another share afterwards, for instance
  // with CHANGEPANELSLICE.
  data->percent = 0.5;
  return sl;
}

// Values that keep the current setting: -2 for vertical, exactly -1.0 for percent, and any
// negative number for primary, pixels and padding. A primary above 1 becomes 1.
void CHANGEPANELSLICE(Slice* sl, int32_t vertical, int32_t primary, int32_t pixels, double percent,
                      int32_t padding) {
  PanelSliceData* data = changeable<PanelSliceData>(sl, slPanel, "ChangePanelSlice null ptr");
  if (!data) return;
  if (vertical != -2) data->vertical = vertical ? -1 : 0;
  if (primary >= 0) data->primary = SMALL(primary, 1);
  if (pixels >= 0) data->pixels = pixels;
  if (percent != -1.0) data->percent = percent;
  if (padding >= 0) data->padding = padding;
}

PanelSliceData* GETPANELSLICEDATA(Slice* sl) {
  if (!sl) {
    DEBUG("GetPanelSliceData null ptr");
    return nullptr;
  }
  return panel_data(sl);
}

// Returns the part for child 0 or 1 in screen coordinates. For a width of 210, no outer padding, a
// gap of 10, 20 pixels, 0.25 percent and primary 0, 200 are available and the primary part gets 20
// + 50 = 70: child 0 covers 0 to 70, and child 1 starts at 80 with 130. With primary 1, child 0
// gets 130 and child 1 starts at 140 with 70.
RectType CALCPANELSUPPORT(Slice* panel, int32_t index) {
  if (!panel) {
    DEBUG("CalcPanelArea null par ptr");
    return {0, 0, 0, 0};
  }
  // Later children have no part and get an empty area at the panel's corner.
  if (index >= 2 || !panel->SliceData) return {panel->ScreenX, panel->ScreenY, 0, 0};
  const PanelSliceData& d = *panel_data(panel);
  const bool vertical = d.vertical != 0;
  // The suffix a means along the split and o across it, so the sums below serve both orientations.
  const int32_t size_a = vertical ? panel->Height : panel->Width;
  const int32_t size_o = vertical ? panel->Width : panel->Height;
  const int32_t near_a = vertical ? panel->PaddingTop : panel->PaddingLeft;
  const int32_t far_a = vertical ? panel->PaddingBottom : panel->PaddingRight;
  const int32_t near_o = vertical ? panel->PaddingLeft : panel->PaddingTop;
  const int32_t far_o = vertical ? panel->PaddingRight : panel->PaddingBottom;

  // The gap is taken off before percent applies, so the two parts together with the gap fill the
  // inner area exactly.
  const int32_t avail = size_a - near_a - far_a - d.padding;
  const int32_t cross = size_o - near_o - far_o;
  const int32_t p = d.pixels + floor_to_int(d.percent * avail);
  const int32_t len_a = index == d.primary ? p : avail - p;
  int32_t start_a = near_a;
  if (index == 1) start_a += (d.primary == 1 ? avail - p : p) + d.padding;

  RectType r;
  if (vertical)
    r = {near_o, start_a, cross, len_a};
  else
    r = {start_a, near_o, len_a, cross};
  r.x += panel->ScreenX;
  r.y += panel->ScreenY;
  return r;
}

void PANELCHILDREFRESH(Slice* panel, Slice* child, int32_t index, bool visible_only) {
  if (!child) {
    DEBUG("PanelChildRefresh null ptr");
    return;
  }
  if (visible_only && !child->Visible) return;
  // REFRESHSLICESCREENPOS passes -1 because it does not know the index, which decides the part
  // here.
  if (index < 0) index = SLICEINDEXAMONGSIBLINGS(child);
  // A third or later child is left where it is.
  if (index <= 1) REFRESHCHILD(child, CALCPANELSUPPORT(panel, index));
}

// Hidden children count towards the index as well, so hiding the first does not move the second
// into its part.
void PANELCHILDDRAW(Slice* panel, int32_t page) {
  Slice* child = panel->FirstChild;
  for (int32_t index = 0; index < 2 && child; ++index, child = child->NextSibling) {
    ClipState saved{};
    bool drawable = true;
    if (panel->Clip) {
      const RectType part = CALCPANELSUPPORT(panel, index);
      // The clip is shared drawing state. It is saved before it shrinks and put back after the
      // child, or the second part would be cut down to its overlap with the first.
      saved = GET_CLIPRECT();
      // The corners are inclusive, hence the -1: a part at 10 that is 50 wide ends at 59. If
      // nothing of the clip is left, the child is not drawn.
      drawable = SHRINKCLIP(part.x, part.y, part.x + part.wide - 1, part.y + part.high - 1,
                            VPAGE_FRAME(page));
    }
    if (drawable) DRAWSLICERECURSE(child, page, index);
    if (panel->Clip) GET_CLIPRECT() = saved;
  }
}

void CLONEPANELSLICE(Slice* source, Slice* copy) {
  slicetype::clone_data<PanelSliceData>(source, copy, "ClonePanelSlice null ptr");
}

void DISPOSEPANELSLICE(Slice* sl) { slicetype::dispose_data<PanelSliceData>(sl); }

void SAVEPANELSLICE(Slice* sl, RELOAD::Node* node) {
  const auto* data = slicetype::saved_record<PanelSliceData>(sl, node, "SavePanelSlice null ptr");
  if (!data) return;
  const PanelSliceData& d = *data;
  SAVEPROPALWAYS(node, "vertical", d.vertical ? -1 : 0);
  SAVEPROPALWAYS(node, "primary", d.primary);
  SAVEPROP(node, "pixels", d.pixels);
  SAVEPROPALWAYS(node, "percent", d.percent);
  SAVEPROP(node, "padding", d.padding);
}

void LOADPANELSLICE(Slice* sl, RELOAD::Node* node) {
  auto* data = slicetype::loaded_record<PanelSliceData>(sl, node, "LoadPanelSlice null ptr");
  if (!data) return;
  PanelSliceData& d = *data;
  d.vertical = LOADPROPBOOL(node, "vertical", 0);
  // CALCPANELSUPPORT compares the index with primary, so any value but 0 or 1 would leave neither
  // child as the primary one.
  d.primary = BOUND(LOADPROP(node, "primary", 0), 0, 1);
  d.pixels = LOADPROP(node, "pixels", 0);
  d.percent = LOADPROPFLOAT(node, "percent", 0.0);
  d.padding = LOADPROP(node, "padding", 0);
}

void install_panel_slices() {
  SliceTypeEntry& e = slices_process.type_table[slPanel];
  e.make_data = &slicetype::make_data<PanelSliceData>;
  e.Dispose = &DISPOSEPANELSLICE;
  e.Clone = &CLONEPANELSLICE;
  e.Save = &SAVEPANELSLICE;
  e.Load = &LOADPANELSLICE;
  e.ChildRefresh = &PANELCHILDREFRESH;
  e.ChildDraw = &PANELCHILDDRAW;
}
