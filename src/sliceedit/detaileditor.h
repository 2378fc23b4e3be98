// The slice detail editor: the modal screen over the edited tree with one
// row per property of a slice (identity rows, then collapsible sections),
// the rows of every slice type's own section, and the caption helpers that
// turn values into texts. Each row's rule (detailrules.h) says how it edits.
#pragma once

#include "sliceedit/detailrules.h"
#include "sliceedit/sliceedit.h"
#include "ui/menus.h"

#include <cstdint>
#include <string>
#include <vector>

struct Slice;
struct DrawOptions;

// The screen's state between ticks.
struct DetailScreen {
  SliceEditorSession* ses = nullptr;
  Slice* edited = nullptr;  // the collection root, handed to the common keys
  Slice* sl = nullptr;      // the slice shown
  std::vector<std::string> menu;
  std::vector<DetailRule> rules;
  MenuState state;
  MenuOptions options;
};

// Runs the screen on sl until the author leaves; nothing for a null sl.
void SLICE_EDIT_DETAIL(SliceEditorSession& ses, Slice*& edited, Slice* sl);
// The screen as it opens (cursor at remembered_detail_row, rows to build).
void detail_screen_open(DetailScreen& screen, SliceEditorSession& ses, Slice* edited, Slice* sl);
// One tick after SETKEYS: the keys, the rebuild, the editing and the drawing
// on dpage. False when the author left (remembered_detail_row is set then).
bool detail_screen_tick(DetailScreen& screen);
// Rebuilds menu and rules from sl's values and puts the cursor back on the
// same property.
void SLICE_EDIT_DETAIL_REFRESH(SliceEditorSession& ses, MenuState& state, std::vector<std::string>& menu,
                               MenuOptions& options, Slice* sl, std::vector<DetailRule>& rules);
// The rows of sl's own type section (appended while it is open).
void SLICE_EDIT_DETAIL_TYPE_ROWS(SliceEditorSession& ses, std::vector<std::string>& menu, Slice* sl,
                                 std::vector<DetailRule>& rules);
void SLICEED_ADD_BLEND_EDIT_RULES(std::vector<std::string>& menu, std::vector<DetailRule>& rules, DrawOptions& opts);

// ---- Captions ---------------------------------------------------------------------------

// Values outside 0..2 give the "Invalid alignment" text.
std::string ALIGN_CAPTION(int32_t align, bool vertical);
std::string DIR_ALIGN_CAPTION(int32_t dir, int32_t align);
// "No" for 1 and for any value outside 0..2 (those clamp nothing either).
std::string CLAMP_CAPTION(int32_t clamp, bool vertical);
// 0 zero_caption, 1..255 the number, -54..-1 the UI colour's caption, else
// the number and "(!?)".
std::string SLICE_COLOR_CAPTION(int32_t colour, const std::string& zero_caption);

// Test seam: replaces the whole screen when set (the tree view's tests).
extern void (*slice_edit_detail_seam)(SliceEditorSession& ses, Slice*& edited, Slice* sl);
