// Laying out, measuring and drawing text in the fonts of the font table, with
// markup, newlines, wrapping, hidden spans, outlines and backgrounds; and the
// print helpers that draw onto video pages in the engine-wide text colours.
#pragma once

#include "util/util.h"

#include <cstdint>
#include <string>
#include <vector>

struct Font;
struct Frame;
struct Palette16;

// Stands for "no limit" as a wrap width, character limit or line limit.
inline constexpr int32_t kNoLimit = 999999;

// The state of one text operation. Copies share the palette (one more
// reference each); DUPLICATE_FROM gives the copy a palette of its own.
struct TextRenderState {
  Font* font = nullptr;  // the font in force
  int32_t fg_col = 0;    // master-palette index; -1: colour 1 as the "KP" palette left it
  int32_t bg_col = 0;
  int32_t show_bg = 0;   // nonzero: main-layer glyph cells are drawn with bg_col
  Font* initial_font = nullptr;  // what ${F-1} returns to
  int32_t left_margin = 0;       // where wrapped lines start, from start_x
  int32_t right_margin = 0;      // from start_x to the wrap limit
  XYPair pos = {0, 0};  // pen; y is the top of the next line (its bottom while it is drawn)
  int32_t start_x = 0;  // the text's left edge
  int32_t next_char = 0;           // 0-based index of the next character to lay out
  Palette16* palette = nullptr;    // the text palette; made on first use
  int32_t initial_fg_col = 0;      // what negative "K" and "KB" arguments return to
  int32_t initial_bg_col = 0;
  int32_t initial_show_bg = 0;

  TextRenderState() = default;
  TextRenderState(const TextRenderState& other);
  TextRenderState& operator=(const TextRenderState& other);
  ~TextRenderState();
  // This state becomes other with its own uncached duplicate of other's palette.
  void DUPLICATE_FROM(const TextRenderState& other);
};

// Items of a laid-out line; any other byte is a character of the text.
enum TextLineItem : uint8_t {
  tliSetField = 15,        // 16-bit LE field selector, 32-bit LE value (7 bytes)
  tliPalette = 16,         // 32-bit LE 16-colour palette number (5 bytes)
  tliFont = 17,            // 32-bit LE font number, -1 the initial font (5 bytes)
  tliRebuildPalette = 18,  // 1 byte
};
// Field selectors of tliSetField.
enum TextStateField : int32_t {
  tsfFgCol = 4,
  tsfBgCol = 8,
  tsfShowBg = 12,
  tsfLeftMargin = 20,
  tsfRightMargin = 24,
  tsfPosX = 28,
  tsfNextChar = 40,
};

// Lays out the line that starts at state.next_char, moving state on as it goes
// (callers pass a copy and replay the result on their own state). line_width
// gets the line-end x, line_height the line's height. Characters from endchar
// on are left out but the line still breaks where the whole text does.
// record_positions keeps next_char exact across tags, hidden spans and dropped
// bytes when the line is replayed.
std::string LAYOUT_LINE_FRAGMENT(const std::string& text, int32_t endchar, TextRenderState& state,
                                 int32_t& line_width, int32_t& line_height, int32_t wide,
                                 bool with_markup, bool with_newlines, bool record_positions);

struct TextLayoutSize {
  int32_t w;                 // largest line-end x
  int32_t h;                 // y after the last line
  int32_t next_char;         // after the last character laid out
  int32_t last_line_x;       // line-end x of the last line (the x of endchar when it stops there)
  int32_t last_line_height;
  int32_t lines;
  Font* final_font;          // the font in force after the last line
};

TextLayoutSize TEXT_LAYOUT_DIMENSIONS(const std::string& text, int32_t endchar, int32_t maxlines,
                                      int32_t wide, Font* font, bool with_markup,
                                      bool with_newlines);
// Newlines honoured; page -1 is the current page; wide may be a relative
// position code, resolved against the page's width.
XYPair TEXTSIZE(const std::string& text, int32_t wide = kNoLimit, int32_t fontnum = 0,
                bool with_markup = false, int32_t page = -1);
// Without wrapping.
int32_t TEXTWIDTH(const std::string& text, int32_t fontnum = 0, bool with_markup = false,
                  bool with_newlines = true);
// A bad font number is reported.
int32_t LINEHEIGHT(int32_t fontnum = 0);
// (advance width, font height); codes outside 1..255 measure as a space.
XYPair CHARSIZE(int32_t ch, const Font* font);
XYPair CHARSIZE(int32_t ch, int32_t fontnum);

struct TextCharPosition {
  int32_t charnum;   // 0-based character index
  int32_t exacthit;  // -1 when the point lay on the character (or a line's trailing space or newline)
  XYPair pos;        // top-left of the character's cell
  XYPair size;       // CHARSIZE of the character
  int32_t lineh;     // height of its line
};

// Where character charnum lies in the laid-out text (newlines honoured).
TextCharPosition FIND_TEXT_CHAR_POSITION(const std::string& text, int32_t charnum, int32_t wide,
                                         int32_t fontnum = 0, bool with_markup = false,
                                         int32_t page = -1);
// The character under point, for a text drawn at origin.
TextCharPosition FIND_POINT_IN_TEXT(XYPair point, const std::string& text, int32_t wide,
                                    XYPair origin, int32_t fontnum = 0, bool with_markup = false,
                                    bool with_newlines = true);

// ---------------------------------------------------------------------------
// Drawing

// Draws text onto dest with state's font, fg_col, bg_col and show_bg (the rest
// is set here). xpos, ypos and wide may be relative position codes resolved
// against dest. Only the first endchar characters are drawn.
void RENDER_TEXT(Frame* dest, TextRenderState& state, const std::string& text, int32_t endchar,
                 int32_t xpos, int32_t ypos, int32_t wide, bool with_markup, bool with_newlines);
// Replays one laid-out line on state, drawing layer 0 or 1 of its glyphs when
// draw (dest may be null otherwise). The backend's gfx_printchar sees each
// character of layer 1 unless dest is null (measuring).
void DRAW_LINE_FRAGMENT(Frame* dest, TextRenderState& state, int32_t layer, const std::string& line,
                        bool draw);
// The text palette: entry 0 bg_col, 1 fg_col (when >= 0), the outline colour
// the "Text outline" UI colour, the rest from fontpal when given.
void BUILD_TEXT_PALETTE(TextRenderState& state, const Palette16* fontpal);

// ---------------------------------------------------------------------------
// Kept layouts

// A whole text laid out once as RENDER_TEXT lays it out, for a user that
// draws the same text again and again (a text slice): TEXT_LAYOUT_HOLDS tells
// whether it still stands for everything but the text, which the user
// compares itself, and RENDER_TEXT_LAYOUT draws it at any position with the
// pixels RENDER_TEXT gives, laying out nothing and walking only the lines and
// characters that can reach the clip rectangle.
struct TextLayout {
  struct Line {
    std::string items;     // the laid-out line
    int32_t top = 0;       // pen y before the line, from the layout's origin
    int32_t height = 0;
    int32_t width = 0;     // line-end x, from the layout's origin
    int32_t body_end = 0;  // items from here on are the set-field items that end it
    bool plain = false;    // nothing but characters before body_end
    bool sets_fg = false;  // an item sets fg_col
    std::vector<int32_t> pens;  // plain: pen x from the line's start before every kPenStep-th character
    bool operator==(const Line&) const = default;
  };
  // The state before a line (and after the last), as a replay that draws nothing leaves it.
  struct At {
    Font* font = nullptr;
    int32_t fg_col = 0, bg_col = 0, show_bg = 0, left_margin = 0, right_margin = 0, pos_x = 0,
            next_char = 0;
    bool operator==(const At&) const = default;
  };
  static constexpr int32_t kPenStep = 64;

  bool made = false;
  // What it was made from, besides the text
  Font* font = nullptr;
  int32_t wide = 0;
  bool with_markup = false, with_newlines = false;
  int32_t fg_col = 0, bg_col = 0, show_bg = 0;
  uint32_t font_generation = 0;
  Font* table[4] = {};
  int32_t last_palette = 0;
  // What RENDER_TEXT_LAYOUT reads
  bool drawable = false;      // margins stay far from wrapping: it may draw
  bool colour_free = false;   // no item holds one of the starting colours
  bool single = false;        // one line of plain characters that fits, drawn as it is
  bool own_palettes = false;  // the two layers' states need palettes of their own
  int32_t endchar = 0;
  int32_t most_margin = 0, least_margin = 0;  // tallest and shortest font a line can start in
  int32_t most_right = 0;  // the farthest right of its pen any glyph of those fonts reaches
  std::vector<Line> lines;
  std::vector<At> at;    // one more than lines
  XYPair size = {0, 0};  // TEXTSIZE's (w, h)
  bool operator==(const TextLayout&) const = default;
};

// Lays out the whole of text as RENDER_TEXT would at (0, 0) with a state of
// font, fg_col, bg_col and show_bg, wrapping at wide (a plain width, no
// relative code).
void TEXT_LAYOUT_MAKE(TextLayout& layout, const std::string& text, int32_t wide, Font* font,
                      bool with_markup, bool with_newlines, int32_t fg_col, int32_t bg_col,
                      int32_t show_bg);
// Whether layout was made with these inputs while the font table, its fonts and
// the markup's palette limit are as they were then.
bool TEXT_LAYOUT_HOLDS(const TextLayout& layout, int32_t wide, Font* font, bool with_markup,
                       bool with_newlines, int32_t fg_col, int32_t bg_col, int32_t show_bg);
// RENDER_TEXT of the layout's whole text with the state's font, colours and
// background and the layout's wrap width, at a position that is no relative
// code. False, having drawn nothing, when it can't (no destination, a backend
// told of every character, a state the layout wasn't made for, a position or
// layout too far out): then RENDER_TEXT must do it.
bool RENDER_TEXT_LAYOUT(Frame* dest, TextRenderState& state, const TextLayout& layout, int32_t xpos,
                        int32_t ypos);

// The engine-wide text colours read by PRINTSTR and WRAPPRINT's colour -1;
// a background of 0 means none. Both 0 at start.
extern int32_t textfg;
extern int32_t textbg;
void TEXTCOLOR(int32_t fg, int32_t bg);

// On video page `page`, unwrapped, in the text colours; newlines not honoured.
void PRINTSTR(const std::string& text, int32_t x, int32_t y, int32_t page, bool with_markup = false,
              int32_t fontnum = 0);
// Sets the text colours to (colour, 0) and draws in the edged font, no background.
void EDGEPRINT(const std::string& text, int32_t x, int32_t y, int32_t colour, int32_t page,
               bool with_markup = false, bool with_newlines = false);
// Wrapped at wide, newlines honoured; colour -1 uses the text colours.
void WRAPPRINT(const std::string& text, int32_t x, int32_t y, int32_t colour, int32_t page,
               int32_t wide = kNoLimit, bool with_markup = true, int32_t fontnum = 0);
// WRAPPRINT over a translucent strip in the "Background" UI colour when draw_bg.
void WRAPPRINTBG(const std::string& text, int32_t x, int32_t y, int32_t colour, int32_t page,
                 bool draw_bg, int32_t wide = kNoLimit, bool with_markup = true,
                 int32_t fontnum = 0);

// ---------------------------------------------------------------------------
// Start-up

// Installs what the layers below leave to text: the error screen's drawing and
// the unloading of the fonts at graphics shut-down.
void INSTALL_TEXT_HOOKS();

// Links to what the error screen needs from the game's graphics resources.
// The default leaves the palette and UI colours as they are.
struct TextHooks {
  // The built-in default master palette made current, UI colours reset for it.
  void (*use_default_palette)();
};
extern TextHooks text_hooks;

// Back to the state at program load: text colours, font table, hooks.
void reset_text_state();
