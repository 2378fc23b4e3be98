// The slice editor: one instance per SLICE_EDITOR call, its record, the draw
// root that holds the edited tree, the modal loop with its key map, and the
// module's data (offered slice types, caption tables, the last draw root
// position). The tree view, tree edits, lookup codes and drawing aids are in
// slicetree.h, lookupcodes.h and drawingaids.h.
#pragma once

#include "sliceedit/sliceeditrecords.h"
#include "ui/menus.h"
#include "util/util.h"

#include <cstdint>
#include <string>
#include <vector>

struct Slice;

// One allowed special lookup code of an instance; code 0 marks a free entry.
struct SpecialCodeEntry {
  int32_t code = 0;
  std::string caption;     // SLICELOOKUPCODENAME of the code, with blanks
  int32_t kind_limit = 0;  // a KINDLIMIT_* value
};

enum SliceEditorRowKind : int32_t {
  rowSlice = 1,
  rowExit = 2,
  rowFile = 3,
  rowCollectionName = 4,
  rowSettings = 5,
};

struct SliceEditorRow {
  std::string caption;    // may hold colour markup
  Slice* slice = nullptr;  // not owned; null on the fixed rows
  int32_t kind = rowSlice;
};

struct SliceEditorSession {
  int32_t collection_group = 0;  // -1 an engine collection known by its file name; 0 none
  std::string collection_file;   // "" when there is none
  bool editing_existing = false;
  bool matched_file_at_start = false;
  // Expanded sections of the detail editor
  bool dims_open = false;
  bool visibility_open = false;
  bool alignment_open = false;
  bool type_settings_open = false;
  bool padding_open = false;
  bool extra_open = false;
  bool sorting_open = false;

  bool in_place = false;         // the edited slice is the draw root
  Slice* clipboard = nullptr;    // owned: a Container of copied slices
  Slice* draw_root = nullptr;    // owned unless in_place
  // Owned: the draw root of a file opened from the tree menu (then draw_root
  // too); the tree the instance was given stays where it was.
  Slice* opened_draw_root = nullptr;
  int32_t hide_level = 0;        // 0 all shown, 1 no menu backing, 2 slices hidden, 3 menu hidden
  bool show_root = true;
  bool show_ants = true;
  bool show_sizes = false;
  bool show_positions = false;
  bool full_access = false;
  bool lookup_name_typing = false;
  double lookup_name_time = 0;  // seconds of the engine clock
  std::vector<std::string> lookup_names;  // index = user code
  std::vector<SpecialCodeEntry> special_code_table;
  std::vector<SliceEditorRow> menu_rows;
  MenuState menu_state;
};

// ---- Module data -----------------------------------------------------------------------
// (editable_slice_types, draw_root_pos and own_working_copy: sliceeditrecords.h)

// Captions of the detail editor and the settings menu. border_captions is
// indexed from -2: border_captions[b + 2].
extern const char* const horiz_captions[3];
extern const char* const vert_captions[3];
extern const char* const border_captions[2];
extern const char* const trans_captions[4];
extern const char* const autosort_captions[6];
extern const char* const fillmode_captions[3];
extern const char* const cover_captions[4];
extern const char* const dir_captions[4];
extern const char* const blend_mode_captions[3];
extern const char* const blend_algo_captions[3];

// Test seam: the shared function keys each tick of the tree view and the
// detail editor; SLICE_EDITOR_COMMON_FUNCTION_KEYS (sliceedit/editortools.h) by default.
using SliceEditorKeysFn = void (*)(SliceEditorSession& ses, Slice* edited, MenuState& state, bool in_detail_editor);
extern SliceEditorKeysFn slice_editor_keys_seam;

// ---- The instance --------------------------------------------------------------------------

// Runs an instance on sl's subtree until the author leaves; the caller's tree
// is where it was before, and sl still names it after another file was
// opened (that file's tree is freed after the save question). group: -1 or
// 0; file "" for none.
void SLICE_EDITOR(Slice*& sl, int32_t group, const std::string& file, bool in_place, bool full_access);
// The modal loop; edited is replaced when the author opens another file.
void SLICE_EDITOR_MAIN(SliceEditorSession& ses, Slice*& edited);
// The group's special codes into special_code_table (emptied first).
void INIT_SLICE_EDITOR_FOR_COLLECTION_GROUP(SliceEditorSession& ses, int32_t group);
// A new parentless Rectangle of the screen's size at draw_root_pos, right-aligned
// and centred vertically, moved back onto the screen when off its top or left.
Slice* CREATE_DRAW_ROOT(SliceEditorSession& ses);
// editable_slice_types for an instance: the ten types, then Layout with full access.
void SET_EDITABLE_SLICE_TYPES(bool full_access);

// Fills editor_hooks.SLICE_EDITOR (ui/prompts.h) with SLICE_EDITOR.
void INSTALL_SLICE_EDITOR_HOOKS();
