#include "text/text.h"

#include "text/font.h"
#include "text/markup.h"

#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "input/input.h"
#include "os/debug.h"
#include "os/fontdata.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

// ---------------------------------------------------------------------------
// TextRenderState

TextRenderState::TextRenderState(const TextRenderState& other) {
  std::memcpy(static_cast<void*>(this), &other, sizeof *this);
  if (palette) palette->refcount++;
}

TextRenderState& TextRenderState::operator=(const TextRenderState& other) {
  if (this == &other) return *this;
  Palette16* old = palette;
  std::memcpy(static_cast<void*>(this), &other, sizeof *this);
  if (palette) palette->refcount++;
  PALETTE16_UNLOAD(&old);
  return *this;
}

TextRenderState::~TextRenderState() { PALETTE16_UNLOAD(&palette); }

void TextRenderState::DUPLICATE_FROM(const TextRenderState& other) {
  if (this == &other) return;
  Palette16* old = palette;
  std::memcpy(static_cast<void*>(this), &other, sizeof *this);
  palette = other.palette ? PALETTE16_DUPLICATE(other.palette) : nullptr;
  PALETTE16_UNLOAD(&old);
}

namespace {

// ---------------------------------------------------------------------------
// Laid-out lines

void put_le(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; i++) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t get_le(const std::string& line, size_t at, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; i++)
    value |= uint32_t{static_cast<uint8_t>(line[at + i])} << (8 * i);
  return value;
}

int32_t* state_field(TextRenderState& state, int32_t field) {
  switch (field) {
    case tsfFgCol: return &state.fg_col;
    case tsfBgCol: return &state.bg_col;
    case tsfShowBg: return &state.show_bg;
    case tsfLeftMargin: return &state.left_margin;
    case tsfRightMargin: return &state.right_margin;
    case tsfPosX: return &state.pos.x;
    case tsfNextChar: return &state.next_char;
    default: return nullptr;
  }
}

// Appends a set-field item and stores the value in the state too.
void set_field(std::string& out, TextRenderState& state, int32_t field, int32_t value) {
  const uint32_t f = static_cast<uint32_t>(field), v = static_cast<uint32_t>(value);
  const char item[7] = {static_cast<char>(tliSetField), static_cast<char>(f & 0xFF),
                        static_cast<char>((f >> 8) & 0xFF), static_cast<char>(v & 0xFF),
                        static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
                        static_cast<char>((v >> 24) & 0xFF)};
  out.append(item, sizeof item);
  *state_field(state, field) = value;
}

void put_item(std::string& out, TextLineItem item, int32_t value) {
  out += static_cast<char>(item);
  put_le(out, static_cast<uint32_t>(value), 4);
}

// Font n of the table for a font item (-1 the initial font); null when the
// number is outside -1..3 or names an empty slot, after reporting it.
Font* font_for_item(const TextRenderState& state, int32_t n) {
  if (n < -1 || n > 3) {
    showbug("draw_line_fragment: invalid font!");
    return nullptr;
  }
  Font* font = n == -1 ? state.initial_font : fonts[n];
  if (!font) showbug("draw_line_fragment: NULL font!");
  return font;
}

// Walks the items of a laid-out line. on_char gets each character and returns
// false to stop the walk; on_font and on_palette get the font and palette
// items (the font one after the state's font changed); set-field items are
// stored in the state.
// Items from..to-1 of the line only; dx is added to the pen x items set (a
// line laid out dx pixels to the left of where it is replayed).
template <typename OnChar, typename OnFont, typename OnPalette>
bool walk_line(TextRenderState& state, const std::string& line, OnChar on_char, OnFont on_font,
               OnPalette on_palette, size_t from = 0, size_t to = std::string::npos, int32_t dx = 0) {
  size_t i = from;
  const size_t end = std::min(to, line.size());
  while (i < end) {
    const uint8_t b = static_cast<uint8_t>(line[i]);
    if (b == tliSetField && i + 7 <= line.size()) {
      int32_t field = static_cast<int32_t>(get_le(line, i + 1, 2));
      if (int32_t* f = state_field(state, field))
        *f = static_cast<int32_t>(get_le(line, i + 3, 4)) + (field == tsfPosX ? dx : 0);
      i += 7;
    } else if (b == tliFont && i + 5 <= line.size()) {
      if (Font* font = font_for_item(state, static_cast<int32_t>(get_le(line, i + 1, 4))))
        state.font = font;
      on_font();
      i += 5;
    } else if (b == tliPalette && i + 5 <= line.size()) {
      on_palette(static_cast<int32_t>(get_le(line, i + 1, 4)), false);
      i += 5;
    } else if (b == tliRebuildPalette) {
      on_palette(0, true);
      i += 1;
    } else {
      if (!on_char(b)) return false;
      i += 1;
    }
  }
  return true;
}

int32_t page_width(int32_t page) {
  Frame* fr = VPAGE_FRAME(page == -1 ? vpage : page);
  return fr ? fr->w : resolution.x;
}

int32_t text_length(const std::string& text) {
  return static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
}

// The width in font of the first `count` bytes of text when they are a line
// of plain characters: no markup tag, newline, hidden span or byte
// that a laid-out line uses as an item. -1 otherwise (then the layout decides).
int64_t plain_line_width(const std::string& text, int32_t count, const Font* font, bool with_markup,
                         bool with_newlines) {
  if (with_markup && text.find("${") != std::string::npos) return -1;
  int64_t width = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (c == 8 || (c >= 15 && c <= 18) || (c == '\n' && with_newlines)) return -1;
    width += font->widths[c];
  }
  return width;
}

}  // namespace

// ---------------------------------------------------------------------------
// Layout

std::string LAYOUT_LINE_FRAGMENT(const std::string& text, int32_t endchar, TextRenderState& state,
                                 int32_t& line_width, int32_t& line_height, int32_t wide,
                                 bool with_markup, bool with_newlines, bool record_positions) {
  const int32_t len = text_length(text);
  std::string out;
  if (state.right_margin == INT32_MAX) state.right_margin = kNoLimit;
  line_height = state.font->line_height;
  int32_t ch = state.next_char;
  // A short line and the two items that end it in one piece (a long text
  // grows the line as it goes).
  out.reserve(static_cast<size_t>(std::clamp(len - ch, 0, 64)) + 14);
  int32_t lastspace = -1, endpos = kNoLimit;
  int32_t endx = 0, lastspace_x = 0, lastspace_outlen = 0, lastspace_height = 0;
  int32_t pending = 0, placed = 0;
  int32_t& x = state.pos.x;
  int32_t line_end_x = 0;  // x before a character moved to the next line
  bool char_moved = false;

  auto flush = [&] {
    out.append(text, static_cast<size_t>(ch - pending), static_cast<size_t>(pending));
    pending = 0;
  };
  auto cut = [&](int32_t n) {
    if (static_cast<size_t>(n) < out.size()) out.resize(static_cast<size_t>(n));
  };
  auto out_len = [&] { return static_cast<int32_t>(out.size()) + pending; };

  while (ch >= 0 && ch < len) {
    const uint8_t c = static_cast<uint8_t>(text[ch]);
    if (ch >= endchar && endpos == kNoLimit) {
      endx = x;
      endpos = out_len();
    }
    if (c == '\n' && with_newlines) {
      flush();
      ch++;
      if (ch - 1 >= endchar) {
        cut(endpos);
        line_width = endx;
        set_field(out, state, tsfPosX, endx);
      } else {
        line_width = x;
        set_field(out, state, tsfPosX, state.start_x);
      }
      set_field(out, state, tsfNextChar, ch);
      return out;
    }
    if (c == 8 && ch + 1 < len && text[ch + 1] == '{') {
      size_t close = text.find('}', static_cast<size_t>(ch) + 2);
      if (close != std::string::npos) {
        flush();
        ch = static_cast<int32_t>(close);
        if (record_positions) set_field(out, state, tsfNextChar, ch + 1);
        ch++;
        continue;
      }
    }
    if (c >= 15 && c <= 18) {
      flush();
      ch++;
      if (record_positions) set_field(out, state, tsfNextChar, std::min(ch + 1, len));
      ch = std::min(ch + 1, len);
      continue;
    }
    if (c == '$' && with_markup && ch + 1 < len && text[ch + 1] == '{') {
      std::string action;
      int32_t arg = 0;
      int32_t close = PARSE_TAG(text, ch + 2, action, arg);
      bool valid = false;
      if (close) {
        flush();
        if (action == "F") {
          Font* font = arg == -1 ? state.initial_font : arg >= 0 && arg <= 3 ? fonts[arg] : nullptr;
          if (arg >= -1 && arg <= 3 && font) {
            valid = true;
            state.font = font;
            put_item(out, tliFont, arg);
            line_height = std::max(line_height, font->line_height);
          }
        } else if (action == "K") {
          if (arg <= 255) {
            valid = true;
            set_field(out, state, tsfFgCol, arg >= 0 ? arg : state.initial_fg_col);
            out += static_cast<char>(tliRebuildPalette);
          }
        } else if (action == "KB") {
          if (arg <= 255) {
            valid = true;
            int32_t colour;
            if (arg >= 0) {
              colour = arg;
              if (state.show_bg == 0) set_field(out, state, tsfShowBg, -1);
            } else {
              colour = state.initial_bg_col;
              if (state.show_bg != state.initial_show_bg)
                set_field(out, state, tsfShowBg, state.initial_show_bg);
            }
            set_field(out, state, tsfBgCol, colour);
            out += static_cast<char>(tliRebuildPalette);
          }
        } else if (action == "KP") {
          if (arg >= 0 && arg <= markup_hooks.last_palette_number()) {
            valid = true;
            put_item(out, tliPalette, arg);
          }
        } else if (action == "LM") {
          valid = true;
          set_field(out, state, tsfLeftMargin, arg);
        } else if (action == "RM") {
          valid = true;
          set_field(out, state, tsfRightMargin, wide - arg);
        }
      }
      if (valid) {
        ch = close;
        if (record_positions) set_field(out, state, tsfNextChar, ch + 1);
        ch++;
        continue;
      }
    }
    if (c == ' ') {
      lastspace = ch;
      lastspace_outlen = out_len();
      lastspace_x = x;
      lastspace_height = line_height;
    }
    const int32_t before = x;
    x += state.font->widths[c];
    if (x <= state.start_x + state.right_margin) {
      pending++;
      placed++;
      ch++;
      continue;
    }
    // The line is full.
    if (lastspace >= 0 && x - lastspace_x < (3 * (state.right_margin - state.left_margin)) / 5) {
      flush();
      cut(std::min(endpos, lastspace_outlen));
      if (lastspace < endchar) {
        line_width = lastspace_x;
        set_field(out, state, tsfPosX, state.start_x + state.left_margin);
      } else {
        line_width = endx;
      }
      line_height = lastspace_height;
      set_field(out, state, tsfNextChar, lastspace + 1);
      return out;
    }
    if (placed == 0) {
      pending++;
      ch++;
    } else {
      char_moved = true;
      line_end_x = before;
    }
    break;
  }

  flush();
  if (endpos == kNoLimit) {
    line_width = char_moved ? line_end_x : x;
    set_field(out, state, tsfPosX, state.start_x + state.left_margin);
  } else {
    cut(endpos);
    line_width = endx;
    set_field(out, state, tsfPosX, endx);
  }
  set_field(out, state, tsfNextChar, ch);
  return out;
}

// ---------------------------------------------------------------------------
// Measuring

namespace {

// A state for laying out text in font from origin: the pen at origin plus the
// font's offset, lines starting at that x.
TextRenderState layout_state(Font* font, XYPair origin, int32_t wide) {
  TextRenderState state;
  state.font = state.initial_font = font;
  state.next_char = 0;
  state.pos = {origin.x + font->offset.x, origin.y + font->offset.y};
  state.start_x = state.pos.x;
  state.left_margin = 0;
  state.right_margin = wide;
  return state;
}

}  // namespace

TextLayoutSize TEXT_LAYOUT_DIMENSIONS(const std::string& text, int32_t endchar, int32_t maxlines,
                                      int32_t wide, Font* font, bool with_markup,
                                      bool with_newlines) {
  TextLayoutSize size{};
  size.final_font = font;
  if (!font) return size;
  const int32_t len = text_length(text);
  // Lines start at the font's offset, as drawn, so they break as drawn.
  TextRenderState state = layout_state(font, {0, 0}, wide);
  endchar = std::min(endchar, len);
  int32_t line_width = 0, line_height = 0;
  while (state.next_char < len) {
    if (state.next_char > endchar || size.lines >= maxlines) break;
    const bool at_end = state.next_char == endchar;
    TextRenderState copy = state;
    std::string line = LAYOUT_LINE_FRAGMENT(text, endchar, copy, line_width, line_height, wide,
                                            with_markup, with_newlines, false);
    size.lines++;
    size.w = std::max(size.w, line_width);
    state.pos.y += line_height;
    DRAW_LINE_FRAGMENT(nullptr, state, 1, line, false);
    if (at_end) break;
  }
  size.h = state.pos.y;
  size.next_char = state.next_char;
  size.last_line_x = line_width;
  size.last_line_height = line_height;
  size.final_font = state.font;
  return size;
}

XYPair TEXTSIZE(const std::string& text, int32_t wide, int32_t fontnum, bool with_markup,
                int32_t page) {
  wide = RELATIVE_POS(wide, page_width(page), 0);
  TextLayoutSize size =
      TEXT_LAYOUT_DIMENSIONS(text, kNoLimit, kNoLimit, wide, GET_FONT(fontnum), with_markup, true);
  return {size.w, size.h};
}

int32_t TEXTWIDTH(const std::string& text, int32_t fontnum, bool with_markup, bool with_newlines) {
  Font* font = GET_FONT(fontnum);
  if (font && !text.empty()) {
    // One line of plain characters ends at the font's x offset plus their widths.
    const int64_t plain = plain_line_width(text, text_length(text), font, with_markup, with_newlines);
    if (plain >= 0 && plain < kNoLimit)
      return static_cast<int32_t>(std::max<int64_t>(0, font->offset.x + plain));
  }
  return TEXT_LAYOUT_DIMENSIONS(text, kNoLimit, kNoLimit, kNoLimit, font, with_markup, with_newlines).w;
}

int32_t LINEHEIGHT(int32_t fontnum) {
  Font* font = GET_FONT(fontnum, true);
  return font ? font->line_height : 0;
}

XYPair CHARSIZE(int32_t ch, const Font* font) {
  if (!font) return {0, 0};
  return {font->widths[ch >= 1 && ch <= 255 ? ch : ' '], font->height};
}

XYPair CHARSIZE(int32_t ch, int32_t fontnum) { return CHARSIZE(ch, GET_FONT(fontnum)); }

namespace {

int32_t char_at(const std::string& text, int32_t index) {
  return index >= 0 && index < text_length(text) ? static_cast<uint8_t>(text[index]) : 0;
}

}  // namespace

TextCharPosition FIND_TEXT_CHAR_POSITION(const std::string& text, int32_t charnum, int32_t wide,
                                         int32_t fontnum, bool with_markup, int32_t page) {
  wide = RELATIVE_POS(wide, page_width(page), 0);
  Font* font = GET_FONT(fontnum);
  TextLayoutSize size = TEXT_LAYOUT_DIMENSIONS(text, charnum, kNoLimit, wide, font, with_markup, true);
  TextCharPosition result{};
  result.charnum = charnum;
  result.exacthit = -1;
  result.pos = {size.last_line_x, size.h - size.last_line_height};
  result.size = CHARSIZE(char_at(text, charnum), size.final_font);
  result.lineh = size.last_line_height;
  return result;
}

TextCharPosition FIND_POINT_IN_TEXT(XYPair point, const std::string& text, int32_t wide,
                                    XYPair origin, int32_t fontnum, bool with_markup,
                                    bool with_newlines) {
  TextCharPosition result{};
  Font* font = GET_FONT(fontnum);
  if (!font) return result;
  const int32_t len = text_length(text);
  TextRenderState state = layout_state(font, origin, wide);
  bool found = false, done = false;
  int32_t line_width = 0, line_height = 0;
  while (!done && state.next_char < len) {
    TextRenderState copy = state;
    std::string line = LAYOUT_LINE_FRAGMENT(text, len, copy, line_width, line_height, wide,
                                            with_markup, with_newlines, true);
    state.pos.y += line_height;
    auto on_char = [&](uint8_t c) {
      if (found) return false;
      const int32_t w = state.font->widths[c];
      state.pos.x += w;
      if (point.y < state.pos.y && point.x < state.pos.x) {
        result.exacthit = -1;
        state.pos.x -= w;
        return false;
      }
      state.next_char++;
      return true;
    };
    if (!walk_line(state, line, on_char, [] {}, [](int32_t, bool) {})) break;
    if (point.y < state.pos.y) {
      int32_t before = char_at(text, state.next_char - 1);
      if (state.next_char > 0 && (before == ' ' || (before == '\n' && with_newlines))) {
        result.exacthit = -1;
        state.pos.x = line_width;
        state.next_char--;
        done = true;
      } else {
        found = true;
      }
    }
  }
  result.charnum = state.next_char;
  result.pos = {state.pos.x, state.pos.y - font->line_height};
  result.size = CHARSIZE(char_at(text, result.charnum), state.font);
  result.lineh = line_height;
  return result;
}

// ---------------------------------------------------------------------------
// Drawing

void BUILD_TEXT_PALETTE(TextRenderState& state, const Palette16* fontpal) {
  if (!state.palette) state.palette = PALETTE16_NEW();
  if (!state.palette) return;
  if (fontpal) {
    std::memcpy(state.palette->col, fontpal->col, sizeof state.palette->col);
    state.palette->numcolors = fontpal->numcolors;
  }
  state.palette->col[0] = static_cast<uint8_t>(state.bg_col);
  if (state.fg_col >= 0) state.palette->col[1] = static_cast<uint8_t>(state.fg_col);
  if (!fontpal && state.fg_col == -1)
    DEBUG("render_text: Drawing a font without a palette or foreground colour!");
  if (state.font && state.font->outline_colour > 0 && state.font->outline_colour < 256)
    state.palette->col[state.font->outline_colour] = static_cast<uint8_t>(drawing_hooks.uilook(14));
}

namespace {

// A glyph of w x h colour numbers at (x, y) on a plain 8-bit Frame, mapped
// through map and clipped: the pixels FRAME_DRAW_INTERNAL draws, without its
// general path (its per-pixel branches keep mispredicting on glyph edges).
// Transparent rows go eight pixels at a time as 64-bit words; usual is the
// colour number the layer's ink mostly has, so those pixels need no look-up.
void draw_glyph_8bit(const uint8_t* src, int32_t w, int32_t h, int32_t x, int32_t y,
                     const uint8_t* map, uint8_t usual, bool trans, Frame* dest,
                     const ClipState& clip) {
  const int64_t left = std::max({int64_t{x}, int64_t{clip.left}, int64_t{0}});
  const int64_t top = std::max({int64_t{y}, int64_t{clip.top}, int64_t{0}});
  const int64_t right = std::min({int64_t{x} + w - 1, int64_t{clip.right}, int64_t{dest->w} - 1});
  const int64_t bottom = std::min({int64_t{y} + h - 1, int64_t{clip.bottom}, int64_t{dest->h} - 1});
  if (right < left || bottom < top) return;
  const int32_t cols = static_cast<int32_t>(right - left + 1);
  const uint8_t* s = src + (top - y) * w + (left - x);
  uint8_t* d = dest->image + top * dest->pitch + left;
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
  const uint64_t usual_mapped = uint64_t{map[usual]} * 0x0101010101010101ull;
  // Eight pixels from column i as one 64-bit word.
  auto blend8 = [&](const uint8_t* sp, uint8_t* dp) {
    uint64_t sv, dv;
    std::memcpy(&sv, sp, 8);
    // 0x01 in every byte whose source pixel is not 0.
    const uint64_t ink = ((((sv & kLow7) + kLow7) | sv) & kHigh) >> 7;
    uint64_t mapped;
    if (sv == ink * usual) {
      mapped = usual_mapped;
    } else {
      mapped = 0;
      for (int k = 0; k < 8; k++) mapped |= uint64_t{map[sp[k]]} << (8 * k);
    }
    const uint64_t mask = ink * 0xFF;
    std::memcpy(&dv, dp, 8);
    dv = (mapped & mask) | (dv & ~mask);
    std::memcpy(dp, &dv, 8);
  };
  for (int64_t row = top; row <= bottom; row++, s += w, d += dest->pitch) {
    if (!trans) {
      for (int32_t i = 0; i < cols; i++) d[i] = map[s[i]];
    } else {
      int32_t i = 0;
      for (; i + 8 <= cols; i += 8) blend8(s + i, d + i);
      for (; i < cols; i++) {
        const uint8_t keep = static_cast<uint8_t>(-(s[i] == 0));  // 0xFF where transparent
        d[i] = static_cast<uint8_t>((d[i] & keep) | (map[s[i]] & ~keep));
      }
    }
  }
}

}  // namespace

namespace {

// Layer `layer` of character c at the state's pen onto dest, unless it lies
// right of the clip rectangle (the pen does not move). glyph is a view frame
// the caller keeps for the line.
void draw_char(Frame* dest, const TextRenderState& state, int32_t layer, uint8_t c,
               const ClipState& clip, Frame& glyph) {
  const Font* font = state.font;
  const FontLayer* fl = font->layers[layer];
  if (state.pos.x > clip.right || !fl || !fl->sprite || !fl->sprite->image) return;
  const FontChar& ch = fl->chdata[c];
  if (ch.w <= 0 || ch.h <= 0 || ch.pixel_offset < 0 ||
      ch.pixel_offset + int64_t{ch.w} * ch.h > int64_t{fl->sprite->w} * fl->sprite->h)
    return;
  const uint8_t* pixels = fl->sprite->image + ch.pixel_offset;
  const bool trans = !(layer == 1 && state.show_bg);
  const int32_t gx = state.pos.x + ch.offx, gy = state.pos.y + ch.offy - font->line_height;
  if (!dest->surface && dest->image && state.palette) {
    const int32_t usual = layer == 0 ? font->outline_colour : 1;
    draw_glyph_8bit(pixels, ch.w, ch.h, gx, gy, state.palette->col, static_cast<uint8_t>(usual), trans,
                    dest, clip);
  } else {
    glyph.w = glyph.pitch = ch.w;
    glyph.h = ch.h;
    glyph.image = const_cast<uint8_t*>(pixels);
    FRAME_DRAW_INTERNAL(&glyph, masterpal, state.palette, gx, gy, trans, dest, default_drawoptions);
  }
}

Frame glyph_view() {
  // One glyph at a time: a view onto the layer frame's pixels, row length w.
  Frame glyph{};
  glyph.refcount = NOREFC;
  glyph.arraylen = 1;
  glyph.defpal = -1;
  return glyph;
}

// DRAW_LINE_FRAGMENT of items from..to-1, with pen x items moved by dx.
void draw_line_items(Frame* dest, TextRenderState& state, int32_t layer, const std::string& line,
                     bool draw, size_t from, size_t to, int32_t dx) {
  const ClipState& clip = GET_CLIPRECT();
  layer = layer ? 1 : 0;
  Frame glyph = glyph_view();
  auto on_char = [&](uint8_t c) {
    if (layer == 1 && dest && gfx_printchar) gfx_printchar(c, state.pos.x, state.pos.y, state.fg_col);
    if (draw && dest) draw_char(dest, state, layer, c, clip, glyph);
    state.pos.x += state.font->widths[c];
    return true;
  };
  auto on_font = [&] {
    if (!draw) return;
    if (state.fg_col == -1) state.fg_col = state.initial_fg_col;
    BUILD_TEXT_PALETTE(state, state.font->palette);
  };
  auto on_palette = [&](int32_t n, bool rebuild) {
    if (!draw) return;
    if (rebuild) {
      BUILD_TEXT_PALETTE(state, state.font->palette);
      return;
    }
    Palette16* pal = PALETTE16_LOAD(n, -2, 0, true);
    if (!pal) return;
    state.fg_col = -1;
    BUILD_TEXT_PALETTE(state, pal);
    PALETTE16_UNLOAD(&pal);
  };
  walk_line(state, line, on_char, on_font, on_palette, from, to, dx);
}

// What a render starts from: the palette of the state's colours, which a
// reset of markup returns to, and the text's first character.
void start_render(TextRenderState& state) {
  BUILD_TEXT_PALETTE(state, state.font->palette);
  state.initial_font = state.font;
  state.initial_fg_col = state.fg_col;
  state.initial_bg_col = state.bg_col;
  state.initial_show_bg = state.show_bg;
  state.next_char = 0;
}

// Whether a text of one line at the state's position can show between the
// clip's top and bottom (a glyph may reach a font's height past its line);
// the position moves down by the line.
bool step_single_line(TextRenderState& state, int32_t clip_top, int32_t clip_bottom) {
  const int32_t line_height = state.font->line_height;
  const int32_t margin = state.font->height;
  const bool visible = int64_t{state.pos.y} + line_height > int64_t{clip_top} - margin &&
                       int64_t{state.pos.y} < int64_t{clip_bottom} + margin;
  state.pos.y += line_height;
  return visible;
}

}  // namespace

void DRAW_LINE_FRAGMENT(Frame* dest, TextRenderState& state, int32_t layer, const std::string& line,
                        bool draw) {
  draw_line_items(dest, state, layer, line, draw, 0, line.size(), 0);
}

void RENDER_TEXT(Frame* dest, TextRenderState& state, const std::string& text, int32_t endchar,
                 int32_t xpos, int32_t ypos, int32_t wide, bool with_markup, bool with_newlines) {
  if (!dest) {
    debugc(errShowBug, "RENDER_TEXT: NULL dest");
    return;
  }
  if (!state.font) {
    debugc(errShowBug, "RENDER_TEXT: NULL font");
    return;
  }
  const ClipState& clip = GET_CLIPRECT(dest);
  const int32_t clip_top = clip.top, clip_bottom = clip.bottom;
  wide = RELATIVE_POS(wide, dest->w, 0);

  XYPair size = {0, 0};
  int32_t offset, anchor, align, clamp;
  bool measure = false;
  for (int32_t v : {xpos, ypos}) {
    RELPOS_DECODE(v, offset, anchor, align, clamp);
    if (align != 0 || clamp != 1) measure = true;
  }
  if (measure) {
    TextLayoutSize m = TEXT_LAYOUT_DIMENSIONS(text, endchar, kNoLimit, wide, state.font,
                                              with_markup, with_newlines);
    size = {m.w, m.h};
  }

  start_render(state);
  state.pos = RELATIVE_POS(XYPair{xpos, ypos}, XYPair{dest->w, dest->h}, size);
  state.pos += state.font->offset;
  state.start_x = state.pos.x;
  state.left_margin = 0;
  state.right_margin = wide;

  endchar = std::min(endchar, text_length(text));
  // Lines break where the whole text breaks, also when only its start is drawn.
  const int64_t plain = plain_line_width(text, text_length(text), state.font, with_markup, with_newlines);
  if (plain >= 0 && plain <= wide) {
    // One line of plain characters that fits: drawn as is, without laying it
    // out (the outline layer first, then the main one).
    const bool visible = step_single_line(state, clip_top, clip_bottom);
    TextRenderState main_layer = state;
    const bool whole = endchar >= text_length(text);
    const std::string cut = whole ? std::string() : text.substr(0, static_cast<size_t>(std::max(endchar, 0)));
    const std::string& line = whole ? text : cut;
    DRAW_LINE_FRAGMENT(dest, state, 0, line, visible);
    DRAW_LINE_FRAGMENT(dest, main_layer, 1, line, visible);
    return;
  }

  // Layer 1 of each line is drawn a line behind layer 0, from a state of its
  // own. Only markup ("${...}") changes the palette in the middle of a text, so
  // without it the two states can share one.
  TextRenderState prev_state;
  if (with_markup && text.find("${") != std::string::npos) prev_state.DUPLICATE_FROM(state);
  else prev_state = state;
  bool have_prev = false, prev_visible = false;
  std::string prev_line;

  while (true) {
    if (have_prev && state.next_char >= endchar) {
      // The rest would lay out no character: only the last line's layer 1 is left.
      DRAW_LINE_FRAGMENT(dest, prev_state, 1, prev_line, prev_visible);
      break;
    }
    int32_t line_width = 0, line_height = 0;
    std::string line;
    {
      TextRenderState copy = state;
      line = LAYOUT_LINE_FRAGMENT(text, endchar, copy, line_width, line_height, wide, with_markup,
                                  with_newlines, false);
    }
    const int32_t margin = state.font->height;
    const bool visible = int64_t{state.pos.y} + line_height > int64_t{clip_top} - margin &&
                         int64_t{state.pos.y} < int64_t{clip_bottom} + margin;
    state.pos.y += line_height;
    DRAW_LINE_FRAGMENT(dest, state, 0, line, visible);
    if (have_prev) {
      DRAW_LINE_FRAGMENT(dest, prev_state, 1, prev_line, prev_visible);
      if (prev_state.next_char >= endchar ||
          int64_t{prev_state.pos.y} > int64_t{clip_bottom} + prev_state.font->height)
        break;
    }
    have_prev = true;
    prev_line = std::move(line);
    prev_visible = visible;
    prev_state.pos.y += line_height;
  }
}

// ---------------------------------------------------------------------------
// Kept layouts

namespace {

// Margins and pen positions a kept layout may hold and be drawn at: a pen x
// from them stays far inside 32 bits wherever the layout is drawn, so it
// breaks and draws as a layout made in place would.
constexpr int32_t kFarthestMargin = 1 << 28;
constexpr int32_t kFarthestRightMargin = (1 << 30) + (1 << 28);
constexpr int32_t kFarthestPosition = 1 << 26;

bool margin_in_range(int32_t v, bool right) {
  return v >= -kFarthestMargin && v <= (right ? kFarthestRightMargin : kFarthestMargin);
}

TextLayout::At at_of(const TextRenderState& s) {
  return {s.font, s.fg_col, s.bg_col, s.show_bg, s.left_margin, s.right_margin, s.pos.x, s.next_char};
}

// The state as a replay of lines that draws nothing leaves it at `at`; with
// keep_fg the foreground stays (the lines skipped set none, and a drawn line
// before them may have left another one than the layout's replay). A layout
// without colour items keeps the colours of this draw, whatever it was made
// with.
void restore_at(TextRenderState& s, const TextLayout& layout, const TextLayout::At& at, int32_t dx, bool keep_fg) {
  s.font = at.font;
  if (!layout.colour_free) {
    if (!keep_fg) s.fg_col = at.fg_col;
    s.bg_col = at.bg_col;
    s.show_bg = at.show_bg;
  }
  s.left_margin = at.left_margin;
  s.right_margin = at.right_margin;
  s.pos.x = at.pos_x + dx;
  s.next_char = at.next_char;
}

// Pen steps of a plain line's characters, for finding where the clip starts.
void note_pens(TextLayout::Line& line, const Font* font) {
  line.pens.clear();
  int32_t pen = 0;
  for (int32_t i = 0; i < line.body_end; ++i) {
    if (i % TextLayout::kPenStep == 0) line.pens.push_back(pen);
    pen += font->widths[static_cast<uint8_t>(line.items[static_cast<size_t>(i)])];
  }
}

// Sorts out a laid-out line: its body, whether it is plain, whether it sets
// the foreground, whether the colours it holds come from the starting ones,
// and whether its margins stay in range.
void examine_line(TextLayout& layout, TextLayout::Line& line) {
  const std::string& items = line.items;
  size_t i = 0, body_end = 0;
  bool item_seen = false, item_in_body = false;
  while (i < items.size()) {
    const uint8_t b = static_cast<uint8_t>(items[i]);
    if (b == tliSetField && i + 7 <= items.size()) {
      const int32_t field = static_cast<int32_t>(get_le(items, i + 1, 2));
      const int32_t value = static_cast<int32_t>(get_le(items, i + 3, 4));
      if (field == tsfFgCol) line.sets_fg = true;
      if (field == tsfFgCol || field == tsfBgCol || field == tsfShowBg) layout.colour_free = false;
      if ((field == tsfLeftMargin && !margin_in_range(value, false)) ||
          (field == tsfRightMargin && !margin_in_range(value, true)))
        layout.drawable = false;
      item_seen = true;
      i += 7;
      continue;
    }
    if ((b == tliFont || b == tliPalette) && i + 5 <= items.size()) {
      i += 5;
      item_in_body = true;
      body_end = i;
      continue;
    }
    if (b == tliRebuildPalette) {
      item_in_body = true;
    } else if (item_seen) {
      item_in_body = true;  // a character after a set-field item
    }
    ++i;
    body_end = i;
  }
  line.body_end = static_cast<int32_t>(body_end);
  line.plain = !item_in_body;
}

// The fonts a line can start in: the text's own and the table's.
template <typename F>
void for_each_font(Font* font, F f) {
  f(font);
  for (Font* t : fonts)
    if (t) f(t);
}

}  // namespace

void TEXT_LAYOUT_MAKE(TextLayout& layout, const std::string& text, int32_t wide, Font* font,
                      bool with_markup, bool with_newlines, int32_t fg_col, int32_t bg_col,
                      int32_t show_bg) {
  layout = TextLayout{};
  layout.made = true;
  layout.font = font;
  layout.wide = wide;
  layout.with_markup = with_markup;
  layout.with_newlines = with_newlines;
  layout.fg_col = fg_col;
  layout.bg_col = bg_col;
  layout.show_bg = show_bg;
  layout.font_generation = font_generation;
  std::copy(fonts, fonts + 4, layout.table);
  layout.last_palette = with_markup ? markup_hooks.last_palette_number() : 0;
  if (!font) return;
  layout.drawable = margin_in_range(wide, true);
  layout.colour_free = true;
  bool monotone = true;
  layout.most_margin = INT32_MIN;
  layout.least_margin = INT32_MAX;
  for_each_font(font, [&](Font* f) {
    layout.most_margin = std::max(layout.most_margin, f->height);
    layout.least_margin = std::min(layout.least_margin, f->height);
    for (const int32_t w : f->widths) monotone = monotone && w >= 0;
    for (const FontLayer* fl : f->layers) {
      if (!fl) continue;
      for (const FontChar& ch : fl->chdata)
        if (ch.w > 0 && ch.h > 0) layout.most_right = std::max(layout.most_right, ch.offx + ch.w);
    }
  });
  // Pens that go back would let a glyph past the clip's right edge be followed
  // by one inside it.
  if (!monotone) layout.drawable = false;

  const int32_t len = text_length(text);
  layout.endchar = std::min(kNoLimit, len);
  TextRenderState state;
  state.font = state.initial_font = font;
  state.fg_col = state.initial_fg_col = fg_col;
  state.bg_col = state.initial_bg_col = bg_col;
  state.show_bg = state.initial_show_bg = show_bg;
  state.pos = font->offset;
  state.start_x = state.pos.x;
  state.right_margin = wide;

  const int64_t plain = plain_line_width(text, len, font, with_markup, with_newlines);
  if (plain >= 0 && plain <= wide) {
    layout.single = true;
    TextLayout::Line line;
    line.items = layout.endchar >= len ? text : text.substr(0, static_cast<size_t>(layout.endchar));
    line.top = state.pos.y;
    line.height = font->line_height;
    line.body_end = static_cast<int32_t>(line.items.size());
    line.plain = true;
    note_pens(line, font);
    layout.lines.push_back(std::move(line));
    const TextLayoutSize m = TEXT_LAYOUT_DIMENSIONS(text, kNoLimit, kNoLimit, wide, font, with_markup, with_newlines);
    layout.size = {m.w, m.h};
    return;
  }
  layout.own_palettes = with_markup && text.find("${") != std::string::npos;
  int64_t w = 0;
  while (layout.lines.empty() || state.next_char < layout.endchar) {
    layout.at.push_back(at_of(state));
    if (!margin_in_range(state.right_margin, true) || !margin_in_range(state.left_margin, false))
      layout.drawable = false;
    TextLayout::Line line;
    int32_t line_width = 0, line_height = 0;
    {
      TextRenderState copy = state;
      line.items = LAYOUT_LINE_FRAGMENT(text, layout.endchar, copy, line_width, line_height, wide,
                                        with_markup, with_newlines, false);
    }
    line.top = state.pos.y;
    line.height = line_height;
    line.width = line_width;
    if (line_height < 0) layout.drawable = false;  // lines must go down the page
    w = std::max<int64_t>(w, line_width);
    state.pos.y += line_height;
    walk_line(state, line.items, [&](uint8_t c) {
      state.pos.x += state.font->widths[c];
      return true;
    }, [] {}, [](int32_t, bool) {});
    examine_line(layout, line);
    if (line.plain) note_pens(line, layout.at.back().font);
    layout.lines.push_back(std::move(line));
  }
  layout.at.push_back(at_of(state));
  if (len > 0 && len <= kNoLimit) {
    // The lines TEXTSIZE measures are these.
    layout.size = {static_cast<int32_t>(w), state.pos.y};
  } else {
    const TextLayoutSize m = TEXT_LAYOUT_DIMENSIONS(text, kNoLimit, kNoLimit, wide, font, with_markup, with_newlines);
    layout.size = {m.w, m.h};
  }
}

bool TEXT_LAYOUT_HOLDS(const TextLayout& layout, int32_t wide, Font* font, bool with_markup,
                       bool with_newlines, int32_t fg_col, int32_t bg_col, int32_t show_bg) {
  if (!layout.made || layout.font != font || layout.wide != wide || layout.with_markup != with_markup ||
      layout.with_newlines != with_newlines || layout.font_generation != font_generation ||
      !std::equal(fonts, fonts + 4, layout.table))
    return false;
  if (with_markup && layout.last_palette != markup_hooks.last_palette_number()) return false;
  return layout.colour_free ||
         (layout.fg_col == fg_col && layout.bg_col == bg_col && layout.show_bg == show_bg);
}

namespace {

bool plain_position(int32_t v) {
  int32_t offset, anchor, align, clamp;
  RELPOS_DECODE(v, offset, anchor, align, clamp);
  return anchor == 0 && align == 0 && clamp == 1 && offset == v && v >= -kFarthestPosition &&
         v <= kFarthestPosition;
}

// Draws layer `layer` of line i of the layout with the state, as
// DRAW_LINE_FRAGMENT of its items would, then leaves the state as that would
// (the palette and, when the line sets none, the foreground as they were
// unless the line was drawn). A line that isn't drawn, and a plain one's
// characters outside the clip rectangle, are not walked.
void draw_kept_line(Frame* dest, TextRenderState& state, int32_t layer, const TextLayout& layout, size_t i,
                    bool draw, int32_t dx) {
  const TextLayout::Line& line = layout.lines[i];
  if (!draw) {
    if (!layout.single) restore_at(state, layout, layout.at[i + 1], dx, !line.sets_fg);
    return;
  }
  if (!line.plain) {
    draw_line_items(dest, state, layer, line.items, true, 0, line.items.size(), dx);
    return;
  }
  const ClipState& clip = GET_CLIPRECT();
  const int32_t start = state.pos.x;
  // The last stretch of characters none of whose glyphs before it reach the clip.
  size_t k = 0;
  {
    size_t lo = 0, hi = line.pens.size();
    while (hi - lo > 1) {
      const size_t mid = (lo + hi) / 2;
      if (int64_t{start} + line.pens[mid] + layout.most_right <= clip.left) lo = mid;
      else hi = mid;
    }
    if (!line.pens.empty() && int64_t{start} + line.pens[lo] + layout.most_right <= clip.left) k = lo;
  }
  state.pos.x = start + (line.pens.empty() ? 0 : line.pens[k]);
  Frame glyph = glyph_view();
  const int32_t* widths = state.font->widths;
  for (size_t c = k * TextLayout::kPenStep; c < static_cast<size_t>(line.body_end); ++c) {
    if (state.pos.x > clip.right) break;  // pens only go right: nothing more shows
    const uint8_t ch = static_cast<uint8_t>(line.items[c]);
    draw_char(dest, state, layer, ch, clip, glyph);
    state.pos.x += widths[ch];
  }
  if (layout.single) return;  // no set-field items: nothing follows
  restore_at(state, layout, layout.at[i + 1], dx, true);
}

}  // namespace

bool RENDER_TEXT_LAYOUT(Frame* dest, TextRenderState& state, const TextLayout& layout, int32_t xpos,
                        int32_t ypos) {
  if (!dest || gfx_printchar || !layout.made || !layout.drawable || !state.font || state.font != layout.font ||
      layout.lines.empty() || !plain_position(xpos) || !plain_position(ypos))
    return false;
  if (!layout.colour_free && (state.fg_col != layout.fg_col || state.bg_col != layout.bg_col ||
                              state.show_bg != layout.show_bg))
    return false;
  const ClipState& clip = GET_CLIPRECT(dest);
  const int32_t clip_top = clip.top, clip_bottom = clip.bottom;
  start_render(state);
  state.pos = {xpos + state.font->offset.x, ypos + state.font->offset.y};
  state.start_x = state.pos.x;
  state.left_margin = 0;
  state.right_margin = layout.wide;
  const int32_t dx = xpos;  // the layout was made at 0

  if (layout.single) {
    const bool visible = step_single_line(state, clip_top, clip_bottom);
    TextRenderState main_layer = state;
    draw_kept_line(dest, state, 0, layout, 0, visible, dx);
    draw_kept_line(dest, main_layer, 1, layout, 0, visible, dx);
    return true;
  }

  TextRenderState prev_state;
  if (layout.own_palettes) prev_state.DUPLICATE_FROM(state);
  else prev_state = state;
  const size_t n = layout.lines.size();
  // Lines whose bottom lies above the clip by the tallest font's height can't
  // show, and stopping needs a bottom below the clip by the shortest one's:
  // until the first line that may do either the loop below would only replay
  // lines without drawing them.
  auto first_bottom_past = [&](int64_t limit) {
    size_t lo = 0, hi = n;  // the first line whose bottom is past limit
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      const TextLayout::Line& l = layout.lines[mid];
      if (int64_t{ypos} + l.top + l.height > limit) hi = mid;
      else lo = mid + 1;
    }
    return lo;
  };
  const size_t s = std::min({first_bottom_past(int64_t{clip_top} - layout.most_margin),
                             first_bottom_past(int64_t{clip_bottom} + layout.least_margin), n - 1});
  bool have_prev = false, prev_visible = false;
  size_t prev = 0;
  if (s > 0) {
    restore_at(state, layout, layout.at[s], dx, false);
    state.pos.y = ypos + layout.lines[s].top;
    restore_at(prev_state, layout, layout.at[s - 1], dx, false);
    prev_state.pos.y = state.pos.y;
    have_prev = true;
    prev = s - 1;
  }
  for (size_t i = s;; ++i) {
    if (have_prev && state.next_char >= layout.endchar) {
      draw_kept_line(dest, prev_state, 1, layout, prev, prev_visible, dx);
      break;
    }
    const TextLayout::Line& line = layout.lines[i];
    const int32_t margin = state.font->height;
    const bool visible = int64_t{state.pos.y} + line.height > int64_t{clip_top} - margin &&
                         int64_t{state.pos.y} < int64_t{clip_bottom} + margin;
    state.pos.y += line.height;
    draw_kept_line(dest, state, 0, layout, i, visible, dx);
    if (have_prev) {
      draw_kept_line(dest, prev_state, 1, layout, prev, prev_visible, dx);
      if (prev_state.next_char >= layout.endchar ||
          int64_t{prev_state.pos.y} > int64_t{clip_bottom} + prev_state.font->height)
        break;
    }
    have_prev = true;
    prev = i;
    prev_visible = visible;
    prev_state.pos.y += line.height;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Print helpers

int32_t textfg = 0;
int32_t textbg = 0;

void TEXTCOLOR(int32_t fg, int32_t bg) {
  textfg = fg;
  textbg = bg;
}

namespace {

// RENDER_TEXT of the whole text onto a video page with a fresh state.
void print_on_page(const std::string& text, int32_t x, int32_t y, int32_t page, Font* font,
                   int32_t fg, int32_t bg, bool show_bg, int32_t wide, bool with_markup,
                   bool with_newlines) {
  TextRenderState state;
  state.font = font;
  state.fg_col = fg;
  state.bg_col = bg;
  state.show_bg = show_bg ? -1 : 0;
  RENDER_TEXT(VPAGE_FRAME(page), state, text, kNoLimit, x, y, wide, with_markup, with_newlines);
}

}  // namespace

void PRINTSTR(const std::string& text, int32_t x, int32_t y, int32_t page, bool with_markup,
              int32_t fontnum) {
  print_on_page(text, x, y, page, GET_FONT(fontnum), textfg, textbg, textbg != 0, kNoLimit,
                with_markup, false);
}

void EDGEPRINT(const std::string& text, int32_t x, int32_t y, int32_t colour, int32_t page,
               bool with_markup, bool with_newlines) {
  TEXTCOLOR(colour, 0);
  print_on_page(text, x, y, page, GET_FONT(1), colour, 0, false, kNoLimit, with_markup,
                with_newlines);
}

void WRAPPRINT(const std::string& text, int32_t x, int32_t y, int32_t colour, int32_t page,
               int32_t wide, bool with_markup, int32_t fontnum) {
  if (colour == -1)
    print_on_page(text, x, y, page, GET_FONT(fontnum), textfg, textbg, textbg != 0, wide,
                  with_markup, true);
  else
    print_on_page(text, x, y, page, GET_FONT(fontnum), colour, 0, false, wide, with_markup, true);
}

void WRAPPRINTBG(const std::string& text, int32_t x, int32_t y, int32_t colour, int32_t page,
                 bool draw_bg, int32_t wide, bool with_markup, int32_t fontnum) {
  if (draw_bg) {
    RectType strip = {x, y, TEXTWIDTH(text, 0, true, true), 10};
    TRANS_RECTANGLE(VPAGE_FRAME(page), strip, masterpal[drawing_hooks.uilook(0) & 255], 0.55);
  }
  WRAPPRINT(text, x, y, colour, page, wide, with_markup, fontnum);
}

// ---------------------------------------------------------------------------
// Start-up

namespace {

void keep_palette() {}

constexpr TextHooks kDefaultTextHooks = {.use_default_palette = &keep_palette};

constexpr int32_t kErrorScreenMargin = 10;  // pixels left clear at each edge of the page
constexpr int32_t kErrorScreenWidth = 450;  // widest wrap while the text fits
constexpr char kErrorCutShort[] = "\n(Cut short: see g_debug.txt)";

// The error screen's text fitted to a page of page_size: wrapped at the usual
// width, else at the page's, and when still too tall the message (text) keeps
// only the lines that leave room for a note and all of foot; the log and
// stderr have it whole. wide gets the width to wrap at.
std::string fit_error_screen_text(const std::string& text, const std::string& foot, Font* font,
                                  XYPair page_size, int32_t& wide) {
  const int32_t room = page_size.y - 2 * kErrorScreenMargin;
  auto layout = [&](const std::string& t, int32_t maxlines) {
    return TEXT_LAYOUT_DIMENSIONS(t, kNoLimit, maxlines, wide, font, false, true);
  };
  const std::string whole = text + foot;
  wide = std::min(page_size.x - 2 * kErrorScreenMargin, kErrorScreenWidth);
  if (layout(whole, kNoLimit).h <= room) return whole;
  wide = page_size.x - 2 * kErrorScreenMargin;
  if (layout(whole, kNoLimit).h <= room) return whole;
  // The first lines of text, the note and foot.
  auto cut_after = [&](int32_t lines) {
    std::string kept = text.substr(0, static_cast<size_t>(layout(text, lines).next_char));
    while (!kept.empty() && (kept.back() == '\n' || kept.back() == ' ')) kept.pop_back();
    return kept + kErrorCutShort + foot;
  };
  // The most lines that fit, at least one (the heading); the height grows with them.
  int32_t lo = 1, hi = layout(text, kNoLimit).lines - 1;
  if (hi < lo) return whole;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo + 1) / 2;
    if (layout(cut_after(mid), kNoLimit).h <= room)
      lo = mid;
    else
      hi = mid - 1;
  }
  return cut_after(lo);
}

// The error screen: the text wrapped and centred on the cleared current page
// in the "Text" UI colour; answers the scancode of the key that closes it.
int draw_error_screen(const std::string& text, const std::string& foot) {
  text_hooks.use_default_palette();
  if (!fonts[0]) {
    std::vector<int32_t> font_array;
    GETDEFAULTFONT(font_array);
    SETFONT(font_array);
  }
  if (vpage < 0 || static_cast<size_t>(vpage) >= vpages.size() || !vpages[vpage]) return 0;
  CLEARPAGE(vpage, -1);
  Frame* page = vpages[vpage];
  TextRenderState state;
  state.font = GET_FONT(0);
  state.fg_col = drawing_hooks.uilook(13);
  int32_t wide = 0;
  const std::string shown = fit_error_screen_text(text, foot, state.font, XYPair{page->w, page->h}, wide);
  constexpr int32_t kCentred = 40400000;  // anchor and alignment both centre
  RENDER_TEXT(page, state, shown, kNoLimit, kCentred, kCentred, wide, false, true);
  SETVISPAGE(vpage, false);
  return WAITFORANYKEY(false, 4);
}

}  // namespace

TextHooks text_hooks = kDefaultTextHooks;

void INSTALL_TEXT_HOOKS() {
  debug_hooks.show_error_screen = &draw_error_screen;
  modex_hooks.unload_fonts = &unload_fonts;
  input_hooks.current_font_type = &current_font_type;
}

void reset_text_state() {
  TEXTCOLOR(0, 0);
  unload_fonts();
  reset_markup_hooks();
  text_hooks = kDefaultTextHooks;
}
