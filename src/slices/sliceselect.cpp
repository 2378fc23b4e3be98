// Select slices: of their children only the selected one is visible; the
// visible flags are set each time a child is placed.
#include "os/debug.h"
#include "slices/slicearrange.h"

using slicetype::changeable;

namespace {
SelectSliceData* select_data(Slice* sl) { return static_cast<SelectSliceData*>(sl->SliceData); }
}  // namespace

Slice* NEWSELECTSLICE(Slice* parent, const SelectSliceData& tmpl) {
  Slice* sl = NEWSLICEOFTYPE(slSelect, parent);
  if (!sl) return nullptr;
  *select_data(sl) = tmpl;
  // An override in the template is discarded, so a new slice starts out showing its index.
  select_data(sl)->override = -1;
  return sl;
}

// An index of -1 is accepted and matches no child, so nothing is shown; an override of -1 hands
// control back to the index. Values below -1 leave the setting alone.
void CHANGESELECTSLICE(Slice* sl, int32_t index, int32_t override) {
  SelectSliceData* d = changeable<SelectSliceData>(sl, slSelect, "ChangeSelectSlice null ptr");
  if (!d) return;
  if (index >= -1) d->index = index;
  if (override >= -1) d->override = override;
}

void SELECTSLICENEXT(Slice* sl, bool wrap) {
  SelectSliceData* d = changeable<SelectSliceData>(sl, slSelect, "SelectSliceNext null ptr");
  if (!d) return;
  d->index++;
  // With three children, index 2 steps to 3 and becomes 0 when wrapping or stays at 2 otherwise.
  // Without children the result is 0 or -1.
  if (d->index >= sl->NumChildren) d->index = wrap ? 0 : sl->NumChildren - 1;
}

SelectSliceData* GETSELECTSLICEDATA(Slice* sl) {
  if (!sl) {
    DEBUG("GetSelectSliceData null ptr");
    return nullptr;
  }
  return select_data(sl);
}

void SELECTCHILDREFRESH(Slice* parent, Slice* child, int32_t index, bool visible_only) {
  if (!child) {
    DEBUG("SelectChildRefresh null ptr");
    return;
  }
  const SelectSliceData* d = select_data(parent);
  if (!d) return;
  // A negative index means the caller doesn't know the position, so it is looked up.
  if (index < 0) index = SLICEINDEXAMONGSIBLINGS(child);
  const int32_t shown = d->override < 0 ? d->index : d->override;
  // The flag is set before the default refresh, which is told through visible_only whether hidden
  // children matter. A Visible value set on a child by hand lasts only until this runs.
  child->Visible = index == shown ? -1 : 0;
  DEFAULTCHILDREFRESH(parent, child, index, visible_only);
}

void CLONESELECTSLICE(Slice* source, Slice* copy) {
  const auto r =
      slicetype::clone_records<SelectSliceData>(source, copy, "CloneSelectSlice null ptr");
  if (!r.from) return;
  r.to->index = r.from->index;
  // The override is temporary state: cloning, saving and loading carry the index alone.
  r.to->override = -1;
}

void DISPOSESELECTSLICE(Slice* sl) { slicetype::dispose_data<SelectSliceData>(sl); }

void SAVESELECTSLICE(Slice* sl, RELOAD::Node* node) {
  const auto* d = slicetype::saved_record<SelectSliceData>(sl, node, "SaveSelectSlice null ptr");
  if (!d) return;
  SAVEPROPALWAYS(node, "index", d->index);
}

void LOADSELECTSLICE(Slice* sl, RELOAD::Node* node) {
  auto* d = slicetype::loaded_record<SelectSliceData>(sl, node, "LoadSelectSlice null ptr");
  if (!d) return;
  d->index = LOADPROP(node, "index", 0);
  d->override = -1;
}

void install_select_slices() {
  SliceTypeEntry& e = slices_process.type_table[slSelect];
  e.make_data = &slicetype::make_data<SelectSliceData>;
  e.Dispose = &DISPOSESELECTSLICE;
  e.Clone = &CLONESELECTSLICE;
  e.Save = &SAVESELECTSLICE;
  e.Load = &LOADSELECTSLICE;
  e.ChildRefresh = &SELECTCHILDREFRESH;
}
