// The built-in slice collections that LOAD_SLICE_COLLECTION builds for a game
// without its own "slicetree_<kind>_<id>.reld". Each kind is a table of slice
// records that one routine turns into a tree under the caller's root.
#pragma once

#include <cstdint>
#include <span>

struct Slice;

// Keep values of the type change operations, used where a record gives nothing.
constexpr int32_t kDefaultKeepColor = -999;

// One slice of a default collection. Generic properties default to those of a
// new slice; type data defaults to the change operations' keep values, so only
// what a record gives is set.
struct DefaultSliceRecord {
  int32_t parent = 0;  // 1-based index of the parent record; 0 is the root
  int32_t type = 0;    // a SliceType code
  int32_t lookup = 0;
  int32_t x = 0, y = 0, w = 0, h = 0;
  int32_t clip = -1;  // -1: as a new slice of the type has it
  int32_t alignh = 0, alignv = 0, anchorh = 0, anchorv = 0;
  int32_t padt = 0, padl = 0, padr = 0, padb = 0;
  int32_t fill = 0, fillmode = 0;
  // Rectangle
  int32_t rect_style = -2, bg = kDefaultKeepColor, fg = kDefaultKeepColor, border = -3, trans = -1,
          fuzzfactor = 0;
  // Text (the text is always given for a text slice)
  const char* s = "";
  int32_t col = kDefaultKeepColor, outline = -2, wrap = -2, bgcol = kDefaultKeepColor;
  // Grid
  int32_t rows = 0, cols = 0, show = -2;
  // Scroll
  int32_t scroll_style = -1, check_depth = -1;
  // Select
  int32_t index = -2;
  // Panel
  int32_t vertical = -2, primary = -1, pixels = -1, padding = -1;
  double percent = -1.0;
  // Sprite
  int32_t sprtype = -2, rec = -1, pal = -2, frame = -1;
};

// Makes root a Container that fills its parent (keeping its position, size,
// lookup code, visibility, children and context) and appends the records'
// tree after its children. Records come before their children; a record's
// parent index must be below its own.
void BUILD_DEFAULT_COLLECTION(Slice* root, std::span<const DefaultSliceRecord> records);

// Kind 1, the item screen, and kind 2, one item plank.
void DEFAULT_ITEM_SCREEN(Slice* root);
void DEFAULT_ITEM_PLANK(Slice* root);
// Kind 5, the spell screen (the list of spell lists, the spell grid and the
// description strip); kinds 6 and 7, one spell-list row and one spell.
void DEFAULT_SPELL_SCREEN(Slice* root);
void DEFAULT_SPELL_LIST_PLANK(Slice* root);
void DEFAULT_SPELL_SPELL_PLANK(Slice* root);
// Kind 21, the on-screen keyboard: an entry box over lower-case, upper-case
// and symbol layouts in a Select, with SHIFT, DEL, "123" and ENTER over them.
void DEFAULT_VIRTUAL_KEYBOARD_SCREEN(Slice* root);

// Kind 3, the status screen, and kind 4, one row of its stat list.
void DEFAULT_STATUS_SCREEN(Slice* root);
void DEFAULT_STATUS_STAT_PLANK(Slice* root);
