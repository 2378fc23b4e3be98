// The slice editor's tree view: the rows of the tree menu and their captions,
// the slice under the mouse, focusing the view, the arrow-key position editor
// and the search for what an instance without full access may not touch; and
// the tree edits behind Shift+arrows and R.
#pragma once

#include "sliceedit/sliceedit.h"
#include "util/util.h"

#include <cstdint>
#include <string>
#include <vector>

struct Slice;
class SliceCollectionContext;

// ---- Rows ------------------------------------------------------------------------------

// Rebuilds menu_rows from the tree; the cursor goes to jump's row when it has
// one, and jump becomes null then.
void SLICE_EDITOR_REFRESH(SliceEditorSession& ses, Slice* edited, Slice*& jump);
void SLICE_EDITOR_REFRESH_APPEND(SliceEditorSession& ses, int32_t kind, const std::string& caption, Slice* sl);
// The rows of sl and its listed descendants, in pre-order; hidden gets no row.
void SLICE_EDITOR_REFRESH_RECURSE(SliceEditorSession& ses, int32_t& indent, Slice* edited, Slice* sl,
                                  Slice* hidden);
// Deletes the slice of row index with its subtree and removes that row.
void SLICE_EDITOR_REFRESH_DELETE(int32_t index, std::vector<SliceEditorRow>& rows);
// The caption of a slice row, without indentation. Positive lookup codes the
// instance doesn't name read slicelookup.txt; during a rebuild the file is
// read once.
std::string SLICE_CAPTION(SliceEditorSession& ses, Slice* edited, Slice* sl);
// The collection context of sl or its nearest ancestor that has one, or null.
SliceCollectionContext* COLLECTION_CONTEXT(Slice* sl);

// ---- Searches and pointing ----------------------------------------------------------------

// True when the subtree holds a protected slice, a forbidden lookup code or a
// type that isn't offered; message names the first such slice in pre-order.
bool SLICE_EDITOR_FORBIDDEN_SEARCH(Slice* sl, const std::vector<SpecialCodeEntry>& allowed, std::string& message);
// Recolours the rows' slices and returns the topmost pickable slice under the
// mouse, or null. All hits come from one walk of the tree.
Slice* SLICE_EDITOR_MOUSE_OVER(Slice* edited, std::vector<SliceEditorRow>& rows);
// The slices under point in drawing order, as FINDSLICEATPOINT counts them
// (visible slices only, Special slices never), from one walk below start.
void SLICES_AT_POINT(Slice* start, XYPair point, std::vector<Slice*>& hits);
// Moves the top of the tree so that the current slice (or the edited root)
// is centred, 70 pixels right of the screen's centre.
void SLICE_EDITOR_FOCUS_ON_SLICE(SliceEditorSession& ses, Slice* edited);
// A position or size edited by SLICE_EDITOR_XY: two fields of a slice (or
// any two integers), so that each step can name the field it changed.
struct XYFields {
  Placed<int32_t>* x;
  Placed<int32_t>* y;
};
// Arrow keys move pos, or with Ctrl held change size, until cancel, Enter or
// Space; SLICE_EDIT_UPDATES(sl, field) follows each step. size.x null (the
// whole-view move): Ctrl with an arrow changes nothing.
void SLICE_EDITOR_XY(XYFields pos, XYFields size, Slice* sl, Slice* draw_sl, bool& show_ants,
                     const std::string& extra_text);

// ---- Tree edits ------------------------------------------------------------------------------

// The slice of the cursor row, or null.
Slice* CURSLICE(const SliceEditorSession& ses);
// Keeps a slice that just changed parent where it was drawn (0, 0 under a
// Grid, Panel or Layout, which place their children themselves).
void ADJUSTSLICEPOSTONEWPARENT(Slice* sl, Slice* newparent);
// sl becomes its previous sibling's last child; nothing for a first child.
void SLICEADOPTSISTER(Slice* sl);
// sl moves out of its parent to just after it; nothing without a grandparent.
void SLICEADOPTNIECE(Slice* sl);
// Fill off, position 0, 0, left and top alignment and anchors.
void SLICE_EDITOR_RESET_SLICE(SliceEditorSession& ses, Slice* sl);
