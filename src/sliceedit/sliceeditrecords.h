// The slice editor's state that outlives its instances: all of it lasts the
// run (an instance's own record is SliceEditorSession).
#pragma once

#include "slices/slices.h"
#include "util/util.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The ten types every instance offers to add or retype a slice, in menu order.
inline constexpr std::array<int32_t, 10> kEditableSliceTypes = {
    slContainer, slSprite, slText, slRectangle, slLine, slEllipse, slScroll, slSelect, slGrid, slPanel};

// slicelookup.txt as read for one rebuild of the tree view: read on the first
// caption that needs it, dropped when the rebuild ends.
struct RebuildNames {
  bool active = false;             // a rebuild is running
  bool loaded = false;             // lines holds the file
  std::vector<std::string> lines;  // the file's lines
  bool operator==(const RebuildNames&) const = default;
};

// What SLICE_EDITOR_MOUSE_OVER left in the row list it coloured last, so that
// the next call on the same, unchanged list resets only the rows it coloured.
struct MouseOverColours {
  const void* data = nullptr;  // the row vector's storage then
  size_t size = 0;             // and its length
  uint64_t rows_version = 0;     // the row lists' version then
  int32_t menu_colour = 0;       // what every other row's slice was given
  std::vector<Slice*> row_slices;  // the list's slices, open-addressed (null: free)
  std::vector<Slice*> coloured;    // row slices that were hit
  bool operator==(const MouseOverColours&) const = default;
};

struct SliceeditRun {
  // The types offered to add or retype a slice: the ten, then Layout while the running instance has full access.
  std::vector<int32_t> editable_slice_types{kEditableSliceTypes.begin(), kEditableSliceTypes.end()};
  XYPair draw_root_pos = {0, 0};  // where the last draw root was; each new draw root starts there
  bool own_working_copy = true;   // false under the live-preview link: slicelookup.txt is never written
  int32_t remembered_detail_row = 0;  // the cursor row when the detail screen was last left
  // Read on the first caption of a rebuild that needs it, dropped when the
  // rebuild ends; outside a rebuild each caption that needs it reads the file.
  RebuildNames rebuild_names;         // the names file during a tree view rebuild
  // Rows past it are overwritten in place, so their captions keep their storage.
  size_t* rows_written = nullptr;     // during a rebuild: how many rows of menu_rows it has written
  uint64_t row_lists_version = 0;     // changes with every row written to or removed from a row list
  MouseOverColours mouse_over;        // the last call of SLICE_EDITOR_MOUSE_OVER
  bool operator==(const SliceeditRun&) const = default;
};
extern SliceeditRun sliceedit_run;

// The record and the test seams as at program load (process scope only: the
// draw root position lasts the run).
void reset_sliceedit_run();
