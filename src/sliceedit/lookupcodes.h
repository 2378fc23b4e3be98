// Lookup codes in the slice editor: the special codes an instance allows and
// on which slice types, their captions, the author's names of user codes
// (slicelookup.txt in the working folder), the modal code chooser and the
// in-place code and name editor.
#pragma once

#include "sliceedit/sliceedit.h"

#include <cstdint>
#include <string>
#include <vector>

enum KindLimit : int32_t {
  KINDLIMIT_NONE = -1,
  KINDLIMIT_ANY = 0,
  KINDLIMIT_GRID = 1,
  KINDLIMIT_SELECT = 2,
  KINDLIMIT_SPRITE = 3,
  KINDLIMIT_TEXT_RECT_SELECT = 4,
  KINDLIMIT_TEXT = 5,
  KINDLIMIT_GRID_OR_LAYOUT = 6,
};

struct EditorLookupCodeName {
  int32_t code;
  const char* name;  // underscores for blanks
};
// Every special code under its editor name, in the chooser's order.
extern const EditorLookupCodeName editor_lookup_code_names[94];

// Into the first free entry of the allowed table, else a new last entry.
void APPEND_SPECIALCODE(SliceEditorSession& ses, int32_t code, int32_t kind_limit);
// Index of code's entry, or -1 (always for a code that isn't negative).
int32_t FIND_SPECIAL_LOOKUP_CODE(const std::vector<SpecialCodeEntry>& table, int32_t code);
// A negative code the table doesn't hold.
bool LOOKUP_CODE_FORBIDDEN(const std::vector<SpecialCodeEntry>& table, int32_t code);
// An unknown kind limit is logged and allows nothing.
bool SPECIAL_CODE_KINDLIMIT_CHECK(int32_t kind_limit, int32_t slice_type);
// "None", "<n> sli:<name>", "<n> (Unnamed)" or "[sl:<special name>]".
std::string SLICE_LOOKUP_CODE_CAPTION(int32_t code, const std::vector<std::string>& names);
// The list ends with exactly one blank entry after the last named code.
void SHRINK_LOOKUP_LIST(std::vector<std::string>& names);
// The chooser's rows: captions (with the current-code mark) and per row the
// code it picks, -1 for "Previous Menu..." and the headers.
struct LookupCodeMenu {
  std::vector<BasicMenuItem> items;
  std::vector<int32_t> codes;
  int32_t user_header = 0;  // row of "User Defined Lookup Codes"
};
LookupCodeMenu lookup_code_menu(const SliceEditorSession& ses, const std::vector<std::string>& names, int32_t code,
                                int32_t slice_type);
// The chooser; the chosen code, or code when nothing was chosen. Writes the
// names file on leaving (own_working_copy only).
int32_t EDIT_SLICE_LOOKUP_CODES(SliceEditorSession& ses, std::vector<std::string>& names, int32_t code,
                                int32_t slice_type);
// One tick of editing code (or its name) in place; true when either changed.
bool LOOKUP_CODE_GRABBER(int32_t& code, SliceEditorSession& ses, int32_t min, int32_t max);

// workingdir's "slicelookup.txt".
std::string slice_lookup_file();
// The names file from names (own_working_copy only; SAVE_STRING_LIST's safe write).
void save_lookup_names(const std::vector<std::string>& names);
