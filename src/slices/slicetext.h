// Text slices: a string at the slice's position, sized by its text, in one of
// two layouts: the character grid (8-pixel cells, 10-pixel lines, no markup,
// a window of lines) or rendered text (markup, the font's widths, pixel wrap).
#pragma once

#include "slices/slices.h"
#include "text/text.h"

#include <cstdint>
#include <string>
#include <vector>

struct TextSliceData {
  int32_t col = 0;    // colour code; 0 is the UI "Text" colour
  int32_t bgcol = 0;  // colour code; one resolving to index 0 draws no background
  bool outline = false;  // font 1 instead of font 0
  std::string s;
  std::string s_orig;  // the text with its insert codes, kept for the plank menus
  bool wrap = false;   // wrap to the slice's width, which is then set from outside
  bool use_render_text = false;
  // Set by text editors and prompts; never saved, loaded or cloned
  int32_t insert = 0;  // 0-based index in s of the insert cursor
  bool show_insert = false;
  int32_t insert_tog = 0;  // 0 or 1, flipped every draw: the cursor colour
  int32_t first_line = 0;   // character grid: first line drawn
  int32_t line_limit = -1;  // character grid: most lines drawn and counted; -1 none
  int32_t line_count = 0;   // character grid: lines of the last wrap
  // Character grid: the last wrap, kept while the text and the characters a
  // line stay the same; never saved, loaded or cloned
  std::string grid_s{};
  int32_t grid_chars = -1;  // characters a line, 0 unwrapped; -1 nothing kept
  bool grid_single = false;  // one unwrapped line: grid_s itself, grid_lines unused
  std::vector<std::string> grid_lines{};
  std::vector<int32_t> grid_starts{};  // offsets in grid_s of grid_lines, made on demand
  bool grid_have_starts = false;
  int32_t grid_width = 0;          // grid_s unwrapped, in pixels
  uint64_t grid_width_stamp = 0;   // the font table it was measured with; 0 none
  std::vector<TextLayout> grid_layouts{};  // each line's as printed, made when first drawn
  int32_t grid_reach = 1;          // printed lines of the longest line (one wider than the
  uint64_t grid_reach_stamp = 0;   // print width breaks); the font table it holds for; 0 none
  Font* grid_reach_font = nullptr;
  // Rendered mode: the layout of render_s, kept while it and what it was made
  // from stay the same; never saved, loaded or cloned
  std::string render_s{};
  TextLayout render_layout{};
};

// The width follows the template's text (font 0, markup); the height is left.
Slice* NEWTEXTSLICE(Slice* parent, const TextSliceData& dat = TextSliceData{});
// The text marker "\x01\xff", col or bgcol -999, outline or wrap below -1
// keep their field; outline and wrap store any other value as a boolean.
// Re-lays-out the slice in every case.
void CHANGETEXTSLICE(Slice* sl, const std::string& text = "\x01\xff", int32_t col = -999,
                     int32_t outline = -2, int32_t wrap = -2, int32_t bgcol = -999);
// Sets the height (and the width when not wrapping) from the text.
void UPDATETEXTSLICE(Slice* sl);
void NEWUPDATETEXTSLICE(Slice* sl);
// Character-grid lines into lines; sets line_count.
void WRAPTEXTSLICE(Slice* sl, std::vector<std::string>& lines);
// Character-grid height from line_count and line_limit; lines is not read.
void UPDATETEXTSLICEHEIGHT(Slice* sl, const std::vector<std::string>& lines);
// Rendered-mode wrap width in pixels.
int32_t TEXTSLICERENDERTEXTWIDE(Slice* sl, const TextSliceData& dat);
// Top-left of character charnum of the rendered layout, from the slice's corner.
XYPair TEXTSLICECHARPOS(Slice* sl, int32_t charnum);
// No type check.
TextSliceData* GETTEXTSLICEDATA(Slice* sl);
std::string GETTEXTSLICESTRING(Slice* sl);
// Rendered-mode drawing in master index col.
void NEWDRAWTEXTSLICE(Slice* sl, int32_t page, int32_t col);

// Both modes draw from layouts kept with the slice, and only the lines that
// can reach the clip rectangle: a long text or a plank list scrolled away
// costs no layout and no rendering. The pixels and what drawing leaves behind
// besides them (size, cursor toggle, text colour) are those of printing every
// line afresh.
void DRAWTEXTSLICE(Slice* sl, int32_t page);
void DISPOSETEXTSLICE(Slice* sl);
void CLONETEXTSLICE(Slice* source, Slice* copy);
void SAVETEXTSLICE(Slice* sl, RELOAD::Node* node);
void LOADTEXTSLICE(Slice* sl, RELOAD::Node* node);

// Fills slice_type_table's Text entry (resizable while wrapping).
void install_text_slices();
