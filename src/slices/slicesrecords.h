// The slice module's state: what one game's scripts use of the handle table
// (SlicesGame), what the run keeps (SlicesRun) and the machinery that lasts
// the process, which no reset starts afresh (SlicesProcess).
#pragma once

#include "slices/slices.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct Font;

// The handle table's last index at start-up and after init_plotslices.
inline constexpr int32_t kPlotSlicesStartLast = 64;

// Text slices' measurements (slices/slicetext.cpp), kept while the fonts
// they were measured with stand.
struct TextWidthKept {
  std::string s;
  int32_t width = 0;   // TEXTWIDTH of s in font 0
  uint64_t stamp = 0;  // the font-table stamp it was measured under
  bool operator==(const TextWidthKept&) const = default;
};

// The handle search of one game (RESET_PLOTSLICES starts it afresh when the
// game's slice tree goes) and the text measurements.
struct SlicesGame {
  int32_t next_handle_search = 1;          // where the next search for a free handle starts
  int32_t handles_freed_below_search = 0;  // entries freed below the search point since it went back to 1
  int32_t highest_handle = 0;              // the largest handle given out or restored this game
  // ---- Text slices' measurements
  uint32_t font_table_generation = 0;      // font_generation when the font table was last compared
  std::array<Font*, 4> font_table{};       // the font table as it was then
  uint64_t font_table_stamp = 1;           // changed whenever either of them did
  std::array<TextWidthKept, 256> unwrapped_widths{};  // by a hash of the text, the last one measured
  bool operator==(const SlicesGame&) const = default;
};
extern SlicesGame slices_game;

// What lasts the run: the screen slice, the handle table (kept with its size
// from game to game) and the default hooks.
struct SlicesRun {
  Slice* screen_slice = nullptr;                // the page; places every slice without a parent
  bool screen_resize_pending = false;           // UPDATESCREENSLICE saw a size change not yet cleared
  SliceDrawFn default_child_draw = &DEFAULTCHILDDRAW;  // the ChildDraw hook NEWSLICE installs
  SliceContext** context_stack = nullptr;       // contexts of the slices being drawn; null outside DRAWSLICE
  std::vector<Slice*> plotslices = std::vector<Slice*>(kPlotSlicesStartLast + 1, nullptr);  // handle -> slice
  bool operator==(const SlicesRun&) const = default;
};
extern SlicesRun slices_run;

// The slices below one search root in drawing order (pre-order), so the hit
// tests walk an array instead of chasing sibling links: size counts the entry
// and its subtree's. A change of a child list inside root's subtree marks
// them changed, one elsewhere leaves them.
struct SliceHitEntry {
  Slice* sl;
  uint32_t size;
  uint32_t flags;  // kHitShown, kHitClips: the slice's Visible and Clip, with the boxes
};
inline constexpr uint32_t kHitShown = 1, kHitClips = 2;
// An entry's screen rectangle as the pixels it holds, first to last of each
// axis; an empty one holds none (first above last).
struct SliceHitBox {
  int32_t x0, x1, y0, y1;
};
struct SliceHitOrder {
  Slice* root = nullptr;  // the search root of the last search; null none
  bool changed = false;   // a child list in root's subtree changed since root was searched
  bool built = false;     // entries hold root's subtree as it is
  bool in_use = false;    // a search is walking entries
  std::vector<SliceHitEntry> entries;
  // The entries' rectangles, kept while slice_placement_changed stays clear
  // (the check that made them cleared it): a tree every slice of which stood
  // where placing it again puts it, each parent placing its children by the
  // ordinary rule. The searches then test the boxes without placing
  // (placing would change nothing).
  bool boxes_ok = false;
  bool boxes_tried = false;  // checked since the flag was last set, and unsettled
  bool boxes_other_rule = false;  // a parent in the listed tree has another rule: no boxes until it is listed again
  bool boxes_clip = false;    // a slice with children clips them
  bool boxes_hidden = false;  // a slice is invisible
  std::vector<SliceHitBox> boxes;  // entries' boxes, then empty ones to a multiple of 8
};

// What lasts the process and no reset touches: the type table init_slices
// fills, and the list of every live slice, which must keep counting slices
// made before a reset (trees a test or a screen still holds) so that
// DELETESLICE can unlink them and release_detached_slice_trees find them.
struct SlicesProcess {
  // Indexed by type code; entry 0 is unused.
  SliceTypeEntry type_table[kLastSliceType + 1] = {
      {.name = "Unknown"},
      {.name = "Special", .protect = true},
      {.name = "Container"},
      {.name = "Rectangle"},
      {.name = "Sprite"},
      {.name = "Text"},
      {.name = "Map", .protect = true},
      {.name = "Grid"},
      {.name = "Ellipse"},
      {.name = "Scroll"},
      {.name = "Select"},
      {.name = "Panel"},
      {.name = "Layout"},
      {.name = "Line"},
  };
  Slice* live_first = nullptr;  // the oldest slice NEWSLICE made that DELETESLICE has not freed
  Slice* live_last = nullptr;   // the newest of them
  int64_t live_count = 0;       // how many there are
  SliceHitOrder hit_order;      // the subtree the hit-test searches walked last, in drawing order
};
extern SlicesProcess slices_process;

// Marks the kept list changed when parent lies in its root's subtree
// (slicehit.cpp).
void slice_hit_order_parent_changed(Slice* parent);
// Every change of a Parent, FirstChild, LastChild, PrevSibling or NextSibling
// link calls this with the parent whose child list changes (null: none).
inline void slice_links_changed(Slice* parent) {
  const SliceHitOrder& order = slices_process.hit_order;
  if (parent && order.root && !order.changed) slice_hit_order_parent_changed(parent);
}
// DELETESLICE calls this before sl's memory goes, so a later slice made at
// the same address isn't taken for a kept root.
inline void slice_hit_order_forget(Slice* sl) {
  SliceHitOrder& order = slices_process.hit_order;
  if (order.root == sl) {
    order.root = nullptr;
    order.built = false;
  }
}

// A fresh handle search (what RESET_PLOTSLICES does).
void reset_slices_game();
// Deletes ScreenSlice with every slice it holds, then a fresh record: the
// default hooks and the handle table as at start-up. init_slices makes the
// screen slice again.
void reset_slices_run();
