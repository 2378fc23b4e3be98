/*
 * Keeps the look of a rectangle slice in a RectangleSliceData record on the slice, and creates,
 * changes, draws, clones, saves and loads it. A box style is a source of colours and border that
 * is copied in late: choosing one marks it not loaded, and the next change or draw copies its
 * values. A colour or border set by hand then detaches the record from the style.
 * install_rectangle_slices puts the handlers in the type table, from which NEWSLICEOFTYPE takes
 * them, so it has to run before the first rectangle is made.
 */
#include "slices/slicerect.h"

#include "gamedata/boxes.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "os/debug.h"
#include "slices/slicetype.h"

namespace {

RectangleSliceData* data_of(Slice* sl) { return slicetype::record_of<RectangleSliceData>(sl); }

// Hand-set colours and borders detach the rectangle from its style.
void drop_style(RectangleSliceData& d) {
  // With -1 here apply_pending_style has nothing to load, and SAVERECTANGLESLICE writes the
  // separate colours instead of a style number.
  d.style = -1;
  d.style_loaded = false;
}

void apply_pending_style(RectangleSliceData& d) {
  if (d.style >= 0 && !d.style_loaded) UPDATERECTANGLESLICESTYLE(d);
}

}  // namespace

// dat replaces the whole record that NEWSLICEOFTYPE made. If its style is set but not loaded, the
// colours arrive at the first change or draw.
Slice* NEWRECTANGLESLICE(Slice* parent, const RectangleSliceData& dat) {
  Slice* sl = NEWSLICEOFTYPE(slRectangle, parent);
  if (!sl) return nullptr;
  *data_of(sl) = dat;
  return sl;
}

void CHANGERECTANGLESLICE(Slice* sl, int32_t style, int32_t bgcol, int32_t fgcol, int32_t border,
                          int32_t translucent, int32_t fuzzfactor, int32_t raw_box_border) {
  RectangleSliceData* d = slicetype::changeable<RectangleSliceData>(
      sl, slRectangle, "ChangeRectangleSlice null ptr");
  if (!d) return;
  // The default -2 leaves the style alone, while -1 removes it and keeps the colours and border it
  // had supplied.
  if (style >= -1) {
    d->use_raw_box_border = false;
    d->style = style;
    d->style_loaded = false;
  }
  // This has to come before the colours. With style 3 and bgcol 20, style 3's colours and border
  // are copied first, then bgcol becomes 20 and the style -1; the other way round, drop_style
  // would cancel the load and the edge and border would keep their old values.
  apply_pending_style(*d);
  if (bgcol != -999) {
    d->bgcol = bgcol;
    drop_style(*d);
  }
  if (fgcol != -999) {
    d->fgcol = fgcol;
    drop_style(*d);
  }
  if (raw_box_border >= 0) {
    d->use_raw_box_border = true;
    d->raw_box_border = raw_box_border;
    drop_style(*d);
  } else if (raw_box_border >= -2) {
    border = raw_box_border;
  }
  // Tested after the raw border, so when a call gives both, border wins.
  if (border >= -2) {
    d->use_raw_box_border = false;
    d->border = border;
    drop_style(*d);
  }
  // Translucency and fuzziness are no part of a box style, so setting them keeps the style.
  if (translucent != -1) d->translucent = translucent;
  if (fuzzfactor >= 1) d->fuzzfactor = fuzzfactor;
}

void UPDATERECTANGLESLICESTYLE(RectangleSliceData& dat) {
  if (dat.style >= 0 && dat.style < kBoxStyles) {
    const BoxLookEntry& box = gamedata_run.boxlook[dat.style];
    dat.bgcol = box.bgcol;
    dat.fgcol = box.edgecol;
    // The border code of a style is the style's own number.
    dat.border = dat.style;
    dat.use_raw_box_border = false;
  } else {
    DEBUG("bad rect style " + std::to_string(dat.style));
  }
  dat.style_loaded = true;
}

RectangleSliceData* GETRECTANGLESLICEDATA(Slice* sl) {
  if (!sl) {
    DEBUG("GetRectangleSliceData null ptr");
    return nullptr;
  }
  return data_of(sl);
}

void DRAWRECTANGLESLICE(Slice* sl, int32_t page) {
  if (!sl || !sl->SliceData) return;
  RectangleSliceData& d = *data_of(sl);
  apply_pending_style(d);
  const int32_t sprite = d.use_raw_box_border ? d.raw_box_border : LOOKUP_BOX_BORDER(d.border);
  Frame* fr = VPAGE_FRAME(page);
  const XYPair pos = {sl->ScreenX, sl->ScreenY};
  const XYPair size = {sl->Width, sl->Height};
  DRAW_BOX_BACK(fr, pos, size, COLORINDEX(d.bgcol, true), d.translucent, d.fuzzfactor,
                d.fuzz_stationary, d.fuzz_zoom);
  DRAW_BOX_BORDER(fr, pos, size, COLORINDEX(d.fgcol, true), sprite, d.translucent);
}

void DISPOSERECTANGLESLICE(Slice* sl) { slicetype::dispose_data<RectangleSliceData>(sl); }

void CLONERECTANGLESLICE(Slice* source, Slice* copy) {
  slicetype::clone_data<RectangleSliceData>(source, copy, "CloneRectangleSlice null ptr");
}

void SAVERECTANGLESLICE(Slice* sl, RELOAD::Node* node) {
  const auto* data =
      slicetype::saved_record<RectangleSliceData>(sl, node, "SaveRectangleSlice null ptr");
  if (!data) return;
  const RectangleSliceData& d = *data;
  // With a style only its number is saved; loading fetches the colours from the game's box styles
  // again.
  if (d.style < 0) {
    SAVEPROP(node, "fg", d.fgcol);
    SAVEPROP(node, "bg", d.bgcol);
    // Border 0 is a real value, but loading reads a missing node as -1, so either border is
    // written even when it is 0.
    if (d.use_raw_box_border)
      SAVEPROPALWAYS(node, "raw_box_border", d.raw_box_border);
    else
      SAVEPROPALWAYS(node, "border", d.border);
  } else {
    SAVEPROPALWAYS(node, "style", d.style);
  }
  SAVEPROP(node, "trans", d.translucent);
  if (d.fuzzfactor != 50) SAVEPROPALWAYS(node, "fuzzfactor", d.fuzzfactor);
  SAVEPROP(node, "fz_stationary", d.fuzz_stationary ? -1 : 0);
  if (d.fuzz_zoom != 1) SAVEPROPALWAYS(node, "fz_zoom", d.fuzz_zoom);
}

void LOADRECTANGLESLICE(Slice* sl, RELOAD::Node* node) {
  auto* data =
      slicetype::loaded_record<RectangleSliceData>(sl, node, "LoadRectangleSlice null ptr");
  if (!data) return;
  RectangleSliceData& d = *data;
  d.translucent = LOADPROP(node, "trans", 0);
  d.fuzzfactor = LOADPROP(node, "fuzzfactor", 50);
  d.fuzz_stationary = LOADPROPBOOL(node, "fz_stationary", 0) != 0;
  d.fuzz_zoom = LOADPROP(node, "fz_zoom", 1);
  d.style = LOADPROP(node, "style", -1);
  if (d.style < 0) {
    d.fgcol = LOADPROP(node, "fg", 0);
    d.bgcol = LOADPROP(node, "bg", 0);
    d.border = LOADPROP(node, "border", -1);
    d.raw_box_border = LOADPROP(node, "raw_box_border", -1);
    // A missing node gives -1, which selects border and resets the field to 0; a saved 0 selects
    // raw border 0.
    d.use_raw_box_border = d.raw_box_border >= 0;
    if (d.raw_box_border == -1) d.raw_box_border = 0;
  } else {
    d.style_loaded = false;
    UPDATERECTANGLESLICESTYLE(d);
  }
}

void install_rectangle_slices() {
  SliceTypeEntry& e = slices_process.type_table[slRectangle];
  e.make_data = &slicetype::make_data<RectangleSliceData>;
  e.Draw = &DRAWRECTANGLESLICE;
  e.Dispose = &DISPOSERECTANGLESLICE;
  e.Clone = &CLONERECTANGLESLICE;
  e.Save = &SAVERECTANGLESLICE;
  e.Load = &LOADRECTANGLESLICE;
}
