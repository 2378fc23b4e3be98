#include "slices/slicetext.h"

#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "os/debug.h"
#include "slices/slicetype.h"
#include "text/text.h"
#include "util/strings.h"

#include <algorithm>

namespace {

constexpr int32_t kCellWidth = 8, kLineHeight = 10;  // character-grid layout
constexpr int32_t kUnwrapped = 999999999;             // rendered-mode width without wrapping
constexpr int32_t kUiText = 13, kUiHighlightA = 7;     // uilook roles

TextSliceData* data_of(Slice* sl) { return slicetype::record_of<TextSliceData>(sl); }

int32_t font_of(const TextSliceData& d) { return d.outline ? 1 : 0; }

// Room to the right edge of the screen for a slice too narrow to wrap in.
int32_t room_right_of(const Slice* sl) { return std::max(resolution.x - sl->ScreenX, 1); }

void flip_insert_tog(TextSliceData& d) { d.insert_tog = d.insert_tog ? 0 : 1; }

int32_t cursor_colour(const TextSliceData& d) { return uilook[kUiHighlightA + d.insert_tog]; }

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
  std::vector<std::string> lines;
  WRAPTEXTSLICE(sl, lines);
  UPDATETEXTSLICEHEIGHT(sl, lines);
  if (!d.wrap) sl->Width = TEXTWIDTH(d.s, 0, true, true);
}

void WRAPTEXTSLICE(Slice* sl, std::vector<std::string>& lines) {
  if (!sl || !sl->SliceData) return;
  TextSliceData& d = *data_of(sl);
  if (d.wrap) {
    const int32_t chars =
        sl->Width < kCellWidth ? std::max(room_right_of(sl) / kCellWidth, 1) : sl->Width / kCellWidth;
    SPLIT(WORDWRAP(d.s, chars, "\n"), lines, "\n");
  } else {
    SPLIT(d.s, lines, "\n");
  }
  d.line_count = static_cast<int32_t>(lines.size());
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
  const TextSliceData& d = *data_of(sl);
  const XYPair size = TEXTSIZE(d.s, TEXTSLICERENDERTEXTWIDE(sl, d), font_of(d), true, -1);
  sl->Height = size.y;
  if (!d.wrap) sl->Width = size.x;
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
  WRAPPRINT(d.s, sl->ScreenX, sl->ScreenY, -1, page, wide, true, fontnum);
}

void DRAWTEXTSLICE(Slice* sl, int32_t page) {
  if (!sl || !sl->SliceData) return;
  TextSliceData& d = *data_of(sl);
  const int32_t col = COLORINDEX(d.col == 0 ? uilook[kUiText] : d.col, true);
  if (d.use_render_text) {
    NEWDRAWTEXTSLICE(sl, page, col);
    return;
  }
  std::vector<std::string> lines;
  std::vector<int32_t> starts;
  WRAPTEXTSLICE(sl, lines);
  SPLIT_LINE_POSITIONS(d.s, lines, starts, "\n");
  UPDATETEXTSLICEHEIGHT(sl, lines);
  flip_insert_tog(d);
  const int32_t cursor = d.outline ? 9 : 8;
  if (d.first_line < 0) d.first_line = 0;
  const int32_t last_line = static_cast<int32_t>(lines.size()) - 1;
  int32_t last_drawn = last_line;
  if (d.line_limit != -1)
    last_drawn = static_cast<int32_t>(std::min<int64_t>(last_drawn, int64_t{d.first_line} + d.line_limit - 1));
  const int32_t len = static_cast<int32_t>(d.s.size());
  Frame* fr = VPAGE_FRAME(page);
  for (int32_t i = d.first_line; i <= last_drawn; ++i) {
    const int32_t y = sl->ScreenY + kLineHeight * (i - d.first_line);
    if (d.show_insert) {
      // The text's last line also owns the cell after its last character.
      const int32_t start = starts[i];
      const int32_t end = i < last_line ? starts[i + 1] : len + 1;
      if (d.insert >= start && d.insert < end)
        RECTANGLE(fr, sl->ScreenX + kCellWidth * (d.insert - start), y, cursor, cursor,
                  cursor_colour(d));
    }
    if (d.outline) {
      EDGEPRINT(lines[i], sl->ScreenX, y, col, page, false, false);
    } else {
      TEXTCOLOR(col, COLORINDEX(d.bgcol, true));
      PRINTSTR(lines[i], sl->ScreenX, y, page, false, 0);
    }
  }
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
  SliceTypeEntry& e = slice_type_table[slText];
  e.make_data = &slicetype::make_data<TextSliceData>;
  e.Draw = &DRAWTEXTSLICE;
  e.Dispose = &DISPOSETEXTSLICE;
  e.Clone = &CLONETEXTSLICE;
  e.Save = &SAVETEXTSLICE;
  e.Load = &LOADTEXTSLICE;
  e.resizable = [](Slice* sl) { return sl->SliceData && data_of(sl)->wrap; };
  e.text = [](Slice* sl) -> const std::string* { return sl->SliceData ? &data_of(sl)->s : nullptr; };
}
