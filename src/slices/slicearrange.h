// The slice types that arrange their children: Panel (two parts of a split),
// Layout (rows of children flowing like words), Grid (equal cells), Scroll (a
// clipping window with scrollbars) and Select (one child shown).
#pragma once

#include <cstdint>
#include <vector>

#include "slices/slices.h"
#include "slices/slicetype.h"

// ---------------------------------------------------------------------------
// Panel

struct PanelSliceData {
  int32_t vertical = 0;  // boolean: false splits along x, true along y
  int32_t primary = 0;   // 0 or 1: the child that gets the primary size
  int32_t pixels = 0;    // fixed part of the primary size
  double percent = 0.5;  // fraction of the available length added to it
  int32_t padding = 0;   // gap between the two parts
};

// The record's percent is 0.5 whatever the template holds.
Slice* NEWPANELSLICE(Slice* parent, const PanelSliceData& tmpl = {});
// -2 keeps vertical, -1.0 keeps percent, negative values keep the others;
// primary is bounded to 1.
void CHANGEPANELSLICE(Slice* sl, int32_t vertical = -2, int32_t primary = -1, int32_t pixels = -1,
                      double percent = -1.0, int32_t padding = -1);
PanelSliceData* GETPANELSLICEDATA(Slice* sl);
// Support rectangle of child 0 or 1; later children get (ScreenX, ScreenY, 0, 0).
RectType CALCPANELSUPPORT(Slice* panel, int32_t index);
void PANELCHILDREFRESH(Slice* panel, Slice* child, int32_t index, bool visible_only);
void PANELCHILDDRAW(Slice* panel, int32_t page);
void CLONEPANELSLICE(Slice* source, Slice* copy);
void DISPOSEPANELSLICE(Slice* sl);
void SAVEPANELSLICE(Slice* sl, RELOAD::Node* node);
void LOADPANELSLICE(Slice* sl, RELOAD::Node* node);

// ---------------------------------------------------------------------------
// Layout. Direction codes: 0 up, 1 right, 2 down, 3 left; others are replaced
// by the defaults (VALIDATE). Alignment codes: 0 start, 1 centre, 2 end.

struct LayoutSliceData {
  int32_t dir0 = 1;                // the direction a row grows
  int32_t dir1 = 2;                // the direction rows stack
  int32_t padding0 = 0;            // gap between children of a row (least gap when justified)
  int32_t padding1 = 0;            // gap between rows
  int32_t skip_hidden = 0;         // boolean: invisible children take no place
  int32_t min_breadth = 0;         // least thickness of a row
  int32_t justified = 0;           // boolean: spread each row over the inner length
  int32_t last_row_justified = 0;  // boolean
  int32_t cell_align = 0;          // of each child inside its row's thickness
  int32_t row_align = 0;           // of rows that are not spread
  double last_row_gap = 0.0;       // working value of a refresh: the gap of the row placed last
};

Slice* NEWLAYOUTSLICE(Slice* parent, const LayoutSliceData& tmpl = {});
LayoutSliceData* GETLAYOUTSLICEDATA(Slice* sl);
void LAYOUTCHILDRENREFRESH(Slice* layout);
// One row from first: the children's offsets along axis (0 x, 1 y) with sign
// (+1 or -1) and the row's thickness. The offsets vector is the caller's.
void SPACEROW(LayoutSliceData& data, Slice* layout, Slice* first, int32_t axis, int32_t sign,
              std::vector<int32_t>& offsets, int32_t& breadth);
Slice* SKIPFORWARD(const LayoutSliceData& data, Slice* child);
// Replaces directions outside 0..3 by the defaults, then puts the two
// directions on different axes.
void VALIDATE(LayoutSliceData& data);
void CLONELAYOUTSLICE(Slice* source, Slice* copy);
void DISPOSELAYOUTSLICE(Slice* sl);
void SAVELAYOUTSLICE(Slice* sl, RELOAD::Node* node);
void LOADLAYOUTSLICE(Slice* sl, RELOAD::Node* node);

// ---------------------------------------------------------------------------
// Grid. Cells are Width / max(1, cols) by Height / max(1, rows); child n
// goes into column n mod cols, row n div cols.

struct GridSliceData {
  int32_t show = 0;  // boolean: draw the outline and cell lines
  int32_t rows = 1;
  int32_t cols = 1;
};

// Only the template's show is kept: a new grid is 1 by 1.
Slice* NEWGRIDSLICE(Slice* parent, const GridSliceData& tmpl = {});
// Counts of 0 or less keep the field, show below -1 keeps it.
void CHANGEGRIDSLICE(Slice* sl, int32_t rows = 0, int32_t cols = 0, int32_t show = -2);
GridSliceData* GETGRIDSLICEDATA(Slice* sl);
void DRAWGRIDSLICE(Slice* sl, int32_t page);
void GRIDCHILDREFRESH(Slice* parent, Slice* child, int32_t index, bool visible_only);
void GRIDCHILDDRAW(Slice* sl, int32_t page);
void CLONEGRIDSLICE(Slice* source, Slice* copy);
void DISPOSEGRIDSLICE(Slice* sl);
void SAVEGRIDSLICE(Slice* sl, RELOAD::Node* node);
void LOADGRIDSLICE(Slice* sl, RELOAD::Node* node);

// ---------------------------------------------------------------------------
// Scroll

struct ScrollSliceData {
  int32_t style = 0;        // box style 0..kLastBoxStyle of the scrollbars
  int32_t check_depth = 0;  // levels of descendants that count as contents; 0 all
};

// A new scroll slice clips its children.
Slice* NEWSCROLLSLICE(Slice* parent, const ScrollSliceData& tmpl = {});
// Negative values keep a field; a style past the last box style is bounded.
void CHANGESCROLLSLICE(Slice* sl, int32_t style = -1, int32_t check_depth = -1);
ScrollSliceData* GETSCROLLSLICEDATA(Slice* sl);
// Moves the direct children of any slice but a Grid, except along the axes
// they fill.
void SCROLLALLCHILDREN(Slice* sl, int32_t dx, int32_t dy);
// Moves the children of sl just enough to bring the descendant into view.
void SCROLLTOCHILD(Slice* sl, Slice* descendant, bool apply_padding);
void SCROLLCHILDDRAW(Slice* sl, int32_t page);
void CLONESCROLLSLICE(Slice* source, Slice* copy);
void DISPOSESCROLLSLICE(Slice* sl);
void SAVESCROLLSLICE(Slice* sl, RELOAD::Node* node);
void LOADSCROLLSLICE(Slice* sl, RELOAD::Node* node);

// ---------------------------------------------------------------------------
// Select

struct SelectSliceData {
  int32_t index = 0;      // the child shown, counting from 0
  int32_t override = -1;  // when 0 or more, shown instead of index; never saved
};

Slice* NEWSELECTSLICE(Slice* parent, const SelectSliceData& tmpl = {});
// Values below -1 keep a field.
void CHANGESELECTSLICE(Slice* sl, int32_t index = -2, int32_t override = -2);
void SELECTSLICENEXT(Slice* sl, bool wrap = true);
SelectSliceData* GETSELECTSLICEDATA(Slice* sl);
void SELECTCHILDREFRESH(Slice* parent, Slice* child, int32_t index, bool visible_only);
void CLONESELECTSLICE(Slice* source, Slice* copy);
void DISPOSESELECTSLICE(Slice* sl);
void SAVESELECTSLICE(Slice* sl, RELOAD::Node* node);
void LOADSELECTSLICE(Slice* sl, RELOAD::Node* node);

// ---------------------------------------------------------------------------
// Start-up: each fills its type's entry of slice_type_table (init_slices).

void install_panel_slices();
void install_layout_slices();
void install_grid_slices();
void install_scroll_slices();
void install_select_slices();
