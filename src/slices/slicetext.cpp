#include "slices/slicetext.h"

#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "gfx/frame.h"
#include "gfx/drawing.h"
#include "os/debug.h"
#include "slices/slicesrecords.h"
#include "slices/slicetype.h"
#include "text/font.h"
#include "text/text.h"
#include "util/strings.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

constexpr int32_t kCellWidth = 8, kLineHeight = 10;  // character-grid layout
constexpr int32_t kUnwrapped = 999999999;             // rendered-mode width without wrapping

TextSliceData* data_of(Slice* sl) { return slicetype::record_of<TextSliceData>(sl); }

int32_t font_of(const TextSliceData& d) { return d.outline ? 1 : 0; }

// Room to the right edge of the screen for a slice too narrow to wrap in.
int32_t room_right_of(const Slice* sl) { return std::max(resolution.x - sl->ScreenX, 1); }

void flip_insert_tog(TextSliceData& d) { d.insert_tog = d.insert_tog ? 0 : 1; }

int32_t cursor_colour(const TextSliceData& d) { return gamedata_run.uilook[uiHighlightA + d.insert_tog]; }

// A number that changes whenever the font table may measure differently: a
// font made or freed, or an entry of the table replaced.
uint64_t font_table_stamp() {
  SlicesGame& g = slices_game;
  if (g.font_table_generation != font_generation || !std::equal(g.font_table.begin(), g.font_table.end(), fonts)) {
    ++g.font_table_stamp;
    g.font_table_generation = font_generation;
    std::copy(fonts, fonts + 4, g.font_table.begin());
  }
  return g.font_table_stamp;
}

// Byte scans by hand: the texts are a few bytes long, shorter than a library
// search takes to start.
bool has_markup_tag(const std::string& s) {
  for (size_t i = 0; i + 1 < s.size(); ++i)
    if (s[i] == '$' && s[i + 1] == '{') return true;
  return false;
}
bool has_newline(const std::string& s) {
  for (const char c : s)
    if (c == '\n') return true;
  return false;
}

// TEXTWIDTH of font 0 with markup and newlines, the width an unwrapped text
// slice takes. Many slices show the same few texts (a plank list), so widths
// are kept for the font table they were measured with. A text with a markup
// tag is measured each time: a tag's validity can depend on game data.
int32_t unwrapped_width(const std::string& s) {
  if (has_markup_tag(s)) return TEXTWIDTH(s, 0, true, true);
  uint32_t h = 2166136261u;
  for (const char c : s) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  TextWidthKept& k = slices_game.unwrapped_widths[(h ^ (h >> 8) ^ (h >> 16)) & 255];
  const uint64_t stamp = font_table_stamp();
  if (k.stamp != stamp || k.s != s) {
    k.s = s;
    k.width = TEXTWIDTH(s, 0, true, true);
    k.stamp = stamp;
  }
  return k.width;
}

// Characters a line of the character-grid wrap; 0 unwrapped.
int32_t grid_chars(const Slice* sl, const TextSliceData& d) {
  if (!d.wrap) return 0;
  return sl->Width < kCellWidth ? std::max(room_right_of(sl) / kCellWidth, 1) : sl->Width / kCellWidth;
}

// The lines of the slice's kept character-grid wrap.
class GridLines {
 public:
  explicit GridLines(const TextSliceData& d) : d_(d) {}
  int32_t size() const { return d_.grid_single ? 1 : static_cast<int32_t>(d_.grid_lines.size()); }
  const std::string& operator[](int32_t i) const {
    return d_.grid_single ? d_.grid_s : d_.grid_lines[static_cast<size_t>(i)];
  }
  std::vector<std::string> copy() const {
    return d_.grid_single ? std::vector<std::string>{d_.grid_s} : d_.grid_lines;
  }

 private:
  const TextSliceData& d_;
};

// The character-grid lines of the text: the kept wrap, made again when the
// text or the characters a line changed. Sets line_count.
GridLines grid_lines_of(Slice* sl, TextSliceData& d) {
  const int32_t chars = grid_chars(sl, d);
  if (chars != d.grid_chars || d.s != d.grid_s) {
    d.grid_s = d.s;
    d.grid_chars = chars;
    d.grid_have_starts = false;
    d.grid_width_stamp = 0;
    d.grid_layouts.clear();
    d.grid_reach_stamp = 0;
    // Most texts are one unwrapped line: no list to make.
    d.grid_single = chars == 0 && !has_newline(d.s);
    d.grid_lines.clear();
    if (chars > 0)
      SPLIT(WORDWRAP(d.s, chars, "\n"), d.grid_lines, "\n");
    else if (!d.grid_single)
      SPLIT(d.s, d.grid_lines, "\n");
  }
  const GridLines lines(d);
  d.line_count = lines.size();
  return lines;
}

// Positions the text code takes as they stand (larger ones read as
// relative), with room for any line count.
bool plain_position(int64_t v) { return v >= -50000 && v <= 50000; }

// Lines printed below this y could be read as relative positions.
constexpr int64_t kLowestLiteralY = 10050000;

// The kept layouts of the lines, one per line, unmade until drawn.
void fit_grid_layouts(TextSliceData& d, int32_t count) {
  if (d.grid_layouts.size() != static_cast<size_t>(count))
    d.grid_layouts.assign(static_cast<size_t>(count), TextLayout{});
}

// Line i of the character grid laid out as printing it lays it out.
const TextLayout& grid_layout(TextSliceData& d, const GridLines& lines, int32_t i, Font* font) {
  TextLayout& l = d.grid_layouts[static_cast<size_t>(i)];
  if (!TEXT_LAYOUT_HOLDS(l, kNoLimit, font, false, false, l.fg_col, l.bg_col, l.show_bg))
    TEXT_LAYOUT_MAKE(l, lines[i], kNoLimit, font, false, false, 0, 0, 0);
  return l;
}

// How many printed lines the longest line of the grid takes: one, unless a
// line is wider than printing's width limit (then it is laid out now).
int32_t grid_reach(TextSliceData& d, const GridLines& lines, Font* font) {
  const uint64_t stamp = font_table_stamp();
  if (d.grid_reach_stamp == stamp && d.grid_reach_font == font) return d.grid_reach;
  int32_t reach = 1;
  for (int32_t i = 0; i < lines.size(); ++i) {
    int64_t width = 0;
    for (const char c : lines[i]) width += font->widths[static_cast<uint8_t>(c)];
    if (width > kNoLimit)
      reach = std::max(reach, static_cast<int32_t>(grid_layout(d, lines, i, font).lines.size()));
  }
  d.grid_reach = reach;
  d.grid_reach_stamp = stamp;
  d.grid_reach_font = font;
  return reach;
}

// Rendered mode: the kept layout of the text, made again when the text or
// anything it was made from changed. Colours matter only to a layout whose
// markup uses the starting ones.
const TextLayout& render_layout(TextSliceData& d, int32_t wide, Font* font, int32_t fg, int32_t bg,
                                int32_t show_bg) {
  if (d.render_s != d.s) {
    d.render_s = d.s;
    d.render_layout = TextLayout{};
  }
  if (!TEXT_LAYOUT_HOLDS(d.render_layout, wide, font, true, true, fg, bg, show_bg))
    TEXT_LAYOUT_MAKE(d.render_layout, d.s, wide, font, true, true, fg, bg, show_bg);
  return d.render_layout;
}

// The width of the current page, as TEXTSIZE reads it for page -1.
int32_t current_page_width() {
  Frame* fr = VPAGE_FRAME(vpage);
  return fr ? fr->w : resolution.x;
}

}  // namespace

Slice* NEWTEXTSLICE(Slice* parent, const TextSliceData& dat) {
  Slice* sl = NEWSLICEOFTYPE(slText, parent);
  if (!sl) return nullptr;
  *data_of(sl) = dat;
  sl->Width = TEXTWIDTH(dat.s, 0, true, true);
  return sl;
}

void CHANGETEXTSLICE(Slice* sl, const std::string& text, int32_t col, int32_t outline, int32_t wrap,
                     int32_t bgcol) {
  TextSliceData* d = slicetype::changeable<TextSliceData>(sl, slText, "ChangeTextSlice null ptr");
  if (!d) return;
  if (text != "\x01\xff") d->s = text;
  if (col != -999) d->col = col;
  if (bgcol != -999) d->bgcol = bgcol;
  if (outline >= -1) d->outline = outline != 0;
  if (wrap >= -1) d->wrap = wrap != 0;
  UPDATETEXTSLICE(sl);
}

void UPDATETEXTSLICE(Slice* sl) {
  if (!sl || !sl->SliceData) return;
  TextSliceData& d = *data_of(sl);
  if (d.use_render_text) {
    NEWUPDATETEXTSLICE(sl);
    return;
  }
  grid_lines_of(sl, d);
  UPDATETEXTSLICEHEIGHT(sl, {});
  if (!d.wrap) {
    // A colour change re-lays out too: the slice keeps its text's width.
    const uint64_t stamp = font_table_stamp();
    if (d.grid_width_stamp != stamp) {
      d.grid_width = unwrapped_width(d.grid_s);
      d.grid_width_stamp = stamp;
    }
    sl->Width = d.grid_width;
  }
}

void WRAPTEXTSLICE(Slice* sl, std::vector<std::string>& lines) {
  if (!sl || !sl->SliceData) return;
  lines = grid_lines_of(sl, *data_of(sl)).copy();
}

void UPDATETEXTSLICEHEIGHT(Slice* sl, const std::vector<std::string>& /*lines*/) {
  if (!sl || !sl->SliceData) return;
  const TextSliceData& d = *data_of(sl);
  int32_t count = d.line_count;
  if (d.line_limit >= 0) count = std::min(count, d.line_limit);
  sl->Height = count * kLineHeight;
}

int32_t TEXTSLICERENDERTEXTWIDE(Slice* sl, const TextSliceData& dat) {
  if (!dat.wrap) return kUnwrapped;
  return sl->Width < kCellWidth ? room_right_of(sl) : sl->Width;
}

void NEWUPDATETEXTSLICE(Slice* sl) {
  if (!sl || !sl->SliceData) return;
  TextSliceData& d = *data_of(sl);
  // TEXTSIZE's measure, kept: the layout's colours don't change its size.
  const int32_t wide = RELATIVE_POS(TEXTSLICERENDERTEXTWIDE(sl, d), current_page_width(), 0);
  const TextLayout& kept = d.render_layout;
  const TextLayout& layout =
      render_layout(d, wide, GET_FONT(font_of(d)), kept.fg_col, kept.bg_col, kept.show_bg);
  sl->Height = layout.size.y;
  if (!d.wrap) sl->Width = layout.size.x;
}

XYPair TEXTSLICECHARPOS(Slice* sl, int32_t charnum) {
  if (!sl || !sl->SliceData) return {0, 0};
  const TextSliceData& d = *data_of(sl);
  return FIND_TEXT_CHAR_POSITION(d.s, charnum, TEXTSLICERENDERTEXTWIDE(sl, d), font_of(d), true, -1)
      .pos;
}

TextSliceData* GETTEXTSLICEDATA(Slice* sl) {
  if (!sl) {
    DEBUG("GetTextSliceData null ptr");
    return nullptr;
  }
  return data_of(sl);
}

std::string GETTEXTSLICESTRING(Slice* sl) {
  if (!sl) {
    DEBUG("GetTextSliceString null ptr");
    return "";
  }
  if (sl->SliceType != slText) {
    REPORT_SLICE_TYPE_ERR(sl, slText);
    return "";
  }
  return sl->SliceData ? data_of(sl)->s : "";
}

void NEWDRAWTEXTSLICE(Slice* sl, int32_t page, int32_t col) {
  if (!sl || !sl->SliceData) return;
  TextSliceData& d = *data_of(sl);
  NEWUPDATETEXTSLICE(sl);
  const int32_t wide = TEXTSLICERENDERTEXTWIDE(sl, d);
  const int32_t fontnum = font_of(d);
  flip_insert_tog(d);
  if (d.show_insert) {
    const TextCharPosition at = FIND_TEXT_CHAR_POSITION(d.s, d.insert, wide, fontnum, true, page);
    RECTANGLE(VPAGE_FRAME(page), sl->ScreenX + at.pos.x, sl->ScreenY + at.pos.y, at.size.x,
              at.size.y, cursor_colour(d));
  }
  TEXTCOLOR(col, COLORINDEX(d.bgcol, true));
  // WRAPPRINT in the text colours, from the kept layout.
  Frame* fr = VPAGE_FRAME(page);
  if (fr) {
    TextRenderState state;
    state.font = GET_FONT(fontnum);
    state.fg_col = textfg;
    state.bg_col = textbg;
    state.show_bg = textbg != 0 ? -1 : 0;
    if (state.font) {
      const TextLayout& layout = render_layout(d, RELATIVE_POS(wide, fr->w, 0), state.font, state.fg_col,
                                               state.bg_col, state.show_bg);
      if (RENDER_TEXT_LAYOUT(fr, state, layout, sl->ScreenX, sl->ScreenY)) return;
    }
  }
  WRAPPRINT(d.s, sl->ScreenX, sl->ScreenY, -1, page, wide, true, fontnum);
}

void DRAWTEXTSLICE(Slice* sl, int32_t page) {
  if (!sl || !sl->SliceData) return;
  TextSliceData& d = *data_of(sl);
  const int32_t col = COLORINDEX(d.col == 0 ? gamedata_run.uilook[uiText] : d.col, true);
  if (d.use_render_text) {
    NEWDRAWTEXTSLICE(sl, page, col);
    return;
  }
  const GridLines lines = grid_lines_of(sl, d);
  UPDATETEXTSLICEHEIGHT(sl, {});
  flip_insert_tog(d);
  const int32_t cursor = d.outline ? 9 : 8;
  if (d.first_line < 0) d.first_line = 0;
  const int32_t last_line = lines.size() - 1;
  int32_t last_drawn = last_line;
  if (d.line_limit != -1)
    last_drawn = static_cast<int32_t>(std::min<int64_t>(last_drawn, int64_t{d.first_line} + d.line_limit - 1));
  Frame* fr = VPAGE_FRAME(page);
  if (d.show_insert && !d.grid_have_starts) {
    SPLIT_LINE_POSITIONS(d.s, lines.copy(), d.grid_starts, "\n");
    d.grid_have_starts = true;
  }
  const int32_t bg = d.outline ? 0 : COLORINDEX(d.bgcol, true);
  Font* font = GET_FONT(font_of(d));
  // Printing a line through its kept layout, in the font, colours and
  // background of EDGEPRINT (outline) or PRINTSTR.
  const bool kept = fr && font && !gfx_printchar && plain_position(sl->ScreenX) &&
                    plain_position(sl->ScreenY) &&
                    int64_t{sl->ScreenY} + int64_t{kLineHeight} * (int64_t{last_drawn} - d.first_line) <
                        kLowestLiteralY;
  if (kept) fit_grid_layouts(d, lines.size());
  const int32_t len = static_cast<int32_t>(d.s.size());
  auto draw_line = [&](int32_t i) {
    const int32_t y = sl->ScreenY + kLineHeight * (i - d.first_line);
    if (d.show_insert) {
      // The text's last line also owns the cell after its last character.
      const int32_t start = d.grid_starts[i];
      const int32_t end = i < last_line ? d.grid_starts[i + 1] : len + 1;
      if (d.insert >= start && d.insert < end)
        RECTANGLE(fr, sl->ScreenX + kCellWidth * (d.insert - start), y, cursor, cursor,
                  cursor_colour(d));
    }
    if (kept) {
      TextRenderState state;
      state.font = font;
      state.fg_col = col;
      state.bg_col = bg;
      state.show_bg = bg != 0 ? -1 : 0;
      if (RENDER_TEXT_LAYOUT(fr, state, grid_layout(d, lines, i, font), sl->ScreenX, y)) return;
    }
    if (d.outline) {
      EDGEPRINT(lines[i], sl->ScreenX, y, col, page, false, false);
    } else {
      TEXTCOLOR(col, bg);
      PRINTSTR(lines[i], sl->ScreenX, y, page, false, 0);
    }
  };
  int32_t from = d.first_line, to = last_drawn;
  if (kept && !d.show_insert && from <= to) {
    // Only the lines some printed line of which can show: a line's printed
    // lines show when they come within the font's height of the clip.
    const ClipState& clip = GET_CLIPRECT(fr);
    const int64_t top = int64_t{sl->ScreenY} + font->offset.y;  // of line first_line
    const int64_t reach = int64_t{grid_reach(d, lines, font)} * font->line_height;
    const int64_t above = int64_t{clip.top} - font->height - top - reach;  // lines down to it end above
    const int64_t below = int64_t{clip.bottom} + font->height - top;       // lines from it start below
    if (above >= 0) from = static_cast<int32_t>(std::min<int64_t>(to + int64_t{1}, from + above / kLineHeight + 1));
    if (below <= 0) to = from - 1;
    else to = static_cast<int32_t>(std::min<int64_t>(to, d.first_line + (below - 1) / kLineHeight));
  }
  for (int32_t i = from; i <= to; ++i) draw_line(i);
  // The text colours the prints leave, whichever were left out.
  if (d.first_line <= last_drawn) TEXTCOLOR(col, bg);
}

void DISPOSETEXTSLICE(Slice* sl) { slicetype::dispose_data<TextSliceData>(sl); }

void CLONETEXTSLICE(Slice* source, Slice* copy) {
  const auto r = slicetype::clone_records<TextSliceData>(source, copy, "CloneTextSlice null ptr");
  if (!r.from) return;
  const TextSliceData& from = *r.from;
  TextSliceData& to = *r.to;
  to.s = from.s;
  to.col = from.col;
  to.outline = from.outline;
  to.wrap = from.wrap;
  to.bgcol = from.bgcol;
}

void SAVETEXTSLICE(Slice* sl, RELOAD::Node* node) {
  const auto* data = slicetype::saved_record<TextSliceData>(sl, node, "SaveTextSlice null ptr");
  if (!data) return;
  const TextSliceData& d = *data;
  SAVEPROPALWAYS(node, "s", d.s);
  SAVEPROP(node, "col", d.col);
  SAVEPROP(node, "outline", d.outline ? -1 : 0);
  SAVEPROP(node, "wrap", d.wrap ? -1 : 0);
  SAVEPROP(node, "bgcol", d.bgcol);
}

void LOADTEXTSLICE(Slice* sl, RELOAD::Node* node) {
  auto* data = slicetype::loaded_record<TextSliceData>(sl, node, "LoadTextSlice null ptr");
  if (!data) return;
  TextSliceData& d = *data;
  d.s = LOADPROPSTR(node, "s", "");
  d.col = LOADPROP(node, "col", 0);
  d.outline = LOADPROPBOOL(node, "outline", 0) != 0;
  d.wrap = LOADPROPBOOL(node, "wrap", 0) != 0;
  d.bgcol = LOADPROP(node, "bgcol", 0);
  UPDATETEXTSLICE(sl);
}

void install_text_slices() {
  SliceTypeEntry& e = slices_process.type_table[slText];
  e.make_data = &slicetype::make_data<TextSliceData>;
  e.Draw = &DRAWTEXTSLICE;
  e.Dispose = &DISPOSETEXTSLICE;
  e.Clone = &CLONETEXTSLICE;
  e.Save = &SAVETEXTSLICE;
  e.Load = &LOADTEXTSLICE;
  e.resizable = [](Slice* sl) { return sl->SliceData && data_of(sl)->wrap; };
  e.text = [](Slice* sl) -> const std::string* { return sl->SliceData ? &data_of(sl)->s : nullptr; };
}
