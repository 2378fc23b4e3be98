/*
 * Tests text layout, measuring, hit testing and drawing with two tiny hand-made glyphs, so
 * expected pixels can be written out as pictures. A text goes through layout, which turns a line
 * into characters mixed with command items, and then through drawing, which also moves the render
 * state on to the next line. The measuring and position functions are held to the same line
 * breaks. The fixture installs the fonts, the colour hook and the pages, and the tests share a
 * global record of printed characters. The last tests run the error screen with a simulated key
 * press, since it waits for a key before returning.
 */
#include "text/text.h"

#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "input/input.h"
#include "os/debug.h"
#include "support/enginetest.h"
#include "support/testutil.h"
#include "texttest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// UI colours: 6 "Text", 7 "Text outline", 0 otherwise.
int32_t test_uilook(int32_t role) { return role == 13 ? 6 : role == 14 ? 7 : 0; }

// What the main layer's gfx_printchar saw: character, pen x, line bottom y.
struct PrintedChar {
  int32_t ch, x, y;
  // Lets whole vectors of records be compared with EXPECT_EQ.
  bool operator==(const PrintedChar&) const = default;
};
// Global because the hook is a plain function pointer and can't carry a reference to the fixture.
// Tests that print more than once clear it between runs.
std::vector<PrintedChar> printed;
void record_printchar(int32_t ch, int32_t x, int32_t y, int32_t) { printed.push_back({ch, x, y}); }

// Gives the tests fonts 0 (plain), 1 (edged) and 2 (shadowed), pages to print on, and one
// destination Frame that it owns.
class TextTest : public TextTestBase {
 protected:
  void SetUp() override {
    TextTestBase::SetUp();
    // Edges and shadows take their colour from here, which is why the expected pictures show
    // outline pixels as 7.
    drawing_hooks.uilook = &test_uilook;
    // 'a': one ink pixel at the top left; 'b': a 2x2 block.
    std::vector<int32_t> fa = blank_font_array();
    set_glyph(fa, 'a', {"#.......", "........", "........", "........", "........", "........",
                        "........", "........"});
    set_glyph(fa, 'b', {"##......", "##......", "........", "........", "........", "........",
                        "........", "........"});
    // The glyphs have to be in the array before this call, as the fonts are made from it.
    // Characters without ink still take 8 pixels of width.
    SETFONT(fa);
    printed.clear();
    // Recording is off by default; a test that wants the characters installs record_printchar
    // itself.
    gfx_printchar = nullptr;
    VPAGES_INIT();
  }
  void TearDown() override {
    gfx_printchar = nullptr;
    FRAME_UNLOAD(&dest);
    VPAGES_QUIT();
    TextTestBase::TearDown();
  }

  // A w x h destination filled with 9.
  Frame* canvas(int w, int h) {
    // The previous canvas is released first, so a pointer from an earlier call is dead after this
    // one. Tests must not unload the result, because TearDown does.
    FRAME_UNLOAD(&dest);
    dest = FRAME_NEW(w, h);
    // 9 is used by neither the text nor the outline colours, so an untouched pixel can be told
    // from one drawn in colour 0.
    FRAME_CLEAR(dest, 9);
    return dest;
  }

  // A fourth font: the plain glyphs with lines height tall.
  void add_tall_font(int32_t height) {
    fonts[3] = FONT_LOADOLD1BIT(blank_font_array());
    // Copies 256 glyphs of 8 x 8 one-byte pixels, 16384 bytes, into the blank font. Only the line
    // height then differs from font 0.
    std::memcpy(fonts[3]->layers[1]->sprite->image, fonts[0]->layers[1]->sprite->image, 8 * 2048);
    // The glyphs stay 8 pixels tall; just the space reserved for a line grows.
    fonts[3]->line_height = height;
  }

  Frame* dest = nullptr;
};

// One laid-out line as the tests look at it.
struct Line {
  std::string chars;  // the characters, without the command items
  int32_t start_x;    // pen x when the line starts
  int32_t width;
  int32_t height;
  bool operator==(const Line&) const = default;
};
// GoogleTest finds this overload through the namespace of Line and uses it to print readable
// values when a comparison fails.
void PrintTo(const Line& l, std::ostream* os) {
  *os << "{\"" << l.chars << "\", x " << l.start_x << ", w " << l.width << ", h " << l.height << "}";
}

// Every line of text, as RENDER_TEXT lays them out from (0, 0) in font 0.
std::vector<Line> lay_out(const std::string& text, int32_t wide, bool markup, bool newlines,
                          int32_t endchar = kNoLimit, int32_t fontnum = 0) {
  TextRenderState state;
  // Both fonts are set because layout starts from a state that RENDER_TEXT has not prepared.
  state.font = state.initial_font = GET_FONT(fontnum);
  state.right_margin = wide;
  std::vector<Line> lines;
  // kNoLimit and other large limits come down to the text's length, so the loop's end test
  // compares real offsets.
  endchar = std::min<int32_t>(endchar, static_cast<int32_t>(text.size()));
  // The cap of 100 lines turns a layout that makes no progress into a failed comparison instead of
  // an endless loop.
  while (state.next_char < static_cast<int32_t>(text.size()) && lines.size() < 100) {
    // Layout gets a copy so that the real state is moved on only by the drawing step below,
    // starting from the line's beginning.
    TextRenderState copy = state;
    Line line{"", state.pos.x, 0, 0};
    std::string laid = LAYOUT_LINE_FRAGMENT(text, endchar, copy, line.width, line.height, wide,
                                            markup, newlines, false);
    // Command items are stepped over by their full length, 7, 5 or 1 bytes, because their data
    // bytes could look like characters or other commands.
    for (size_t i = 0; i < laid.size();) {
      uint8_t b = static_cast<uint8_t>(laid[i]);
      if (b == tliSetField) i += 7;
      else if (b == tliPalette || b == tliFont) i += 5;
      else if (b == tliRebuildPalette) i += 1;
      else line.chars += laid[i++];
    }
    // With no destination nothing is painted, but the state still takes in the line's commands and
    // moves to the next line. Without this call the loop would lay out the first line again and
    // again.
    DRAW_LINE_FRAGMENT(nullptr, state, 1, laid, false);
    lines.push_back(line);
    // A limit inside the text ends the list after the line that reaches it, even though characters
    // remain.
    if (state.next_char >= endchar) break;
  }
  return lines;
}

// ---- Layout

TEST_F(TextTest, LinesBreakAtSpacesNewlinesAndLongWords) {
  // Widths are 8 per character, so 80 pixels hold ten. A word that overflows moves down whole if
  // it is narrower than 3/5 of the width, here 48: "ghijk" at 40 moves, "cdefghijkl" at 80 is cut.
  // A line's width is its right end measured from the text's origin, so "kl" behind a left margin
  // of 8 gives 8 + 16 = 24.
  struct Case {
    const char* name;
    std::string text;
    int32_t wide;
    bool markup, newlines;
    std::vector<Line> lines;
  };
  const std::string forty(40, 'x');
  const std::string ten(10, 'x');
  const Case cases[] = {
      {"space leaves both lines", "abcdefgh ij", 80, false, false,
       {{"abcdefgh", 0, 64, 10}, {"ij", 0, 16, 10}}},
      {"long word cut every 10", forty, 80, false, false,
       {{ten, 0, 80, 10}, {ten, 0, 80, 10}, {ten, 0, 80, 10}, {ten, 0, 80, 10}}},
      {"word narrower than 3/5 moves", "abcdef ghijk", 80, false, false,
       {{"abcdef", 0, 48, 10}, {"ghijk", 0, 40, 10}}},
      {"word wider than 3/5 is cut", "ab cdefghijkl", 80, false, false,
       {{"ab cdefghi", 0, 80, 10}, {"jkl", 0, 24, 10}}},
      {"newline honoured", "ab\ncd", 80, false, true, {{"ab", 0, 16, 10}, {"cd", 0, 16, 10}}},
      {"newline as a character", "ab\ncd", 80, false, false, {{"ab\ncd", 0, 40, 10}}},
      {"left margin after a wrap", "${LM8}abcdefghijkl", 80, true, true,
       {{"abcdefghij", 0, 80, 10}, {"kl", 8, 24, 10}}},
      {"no left margin after a newline", "${LM8}ab\ncd", 80, true, true,
       {{"ab", 0, 16, 10}, {"cd", 0, 16, 10}}},
      {"right margin", "${RM16}abcdefghij", 80, true, false,
       {{"abcdefgh", 0, 64, 10}, {"ij", 0, 16, 10}}},
      {"hidden span with markup", "ab\x08{hidden}cd", 80, true, false, {{"abcd", 0, 32, 10}}},
      {"hidden span without markup", "ab\x08{hidden}cd", 80, false, false, {{"abcd", 0, 32, 10}}},
      {"byte 8 without a brace", "a\x08{b", 80, false, false, {{"a\x08{b", 0, 32, 10}}},
      {"command bytes dropped with the next", "a\x0fZb\x12", 80, false, false, {{"ab", 0, 16, 10}}},
      {"tags take no room", "${K15}Hi${K-1}", 80, true, false, {{"Hi", 0, 16, 10}}},
      {"tags as text without markup", "${K15}Hi${K-1}", 200, false, false,
       {{"${K15}Hi${K-1}", 0, 112, 10}}},
      {"invalid tags are text", "${X1}a${K256}", 200, true, false, {{"${X1}a${K256}", 0, 104, 10}}},
      {"missing font is no tag", "${F3}a", 200, true, false, {{"${F3}a", 0, 48, 10}}},
      {"wrap narrower than a character", "abc", 4, false, false,
       {{"a", 0, 8, 10}, {"b", 0, 8, 10}, {"c", 0, 8, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lay_out(c.text, c.wide, c.markup, c.newlines), c.lines);
  }
}

TEST_F(TextTest, APartlyShownTextBreaksWhereTheWholeTextDoes) {
  // The limit cuts what is shown, not what is measured. With 10 characters shown, "abcdefgh i"
  // would fit 80 pixels exactly, yet "i" stays on the second line because the whole word "ij"
  // doesn't fit. Text being revealed gradually therefore never jumps between lines.
  EXPECT_EQ(lay_out("abcdefgh ij", 80, false, false, 3), (std::vector<Line>{{"abc", 0, 24, 10}}));
  EXPECT_EQ(lay_out("abcdefgh ij", 80, false, false, 10),
            (std::vector<Line>{{"abcdefgh", 0, 64, 10}, {"i", 0, 8, 10}}));
  EXPECT_EQ(lay_out("ab\ncd", 80, false, true, 1), (std::vector<Line>{{"a", 0, 8, 10}}));
}

TEST_F(TextTest, ATallerFontEnlargesTheLineOnlyBeforeTheBreakingSpace) {
  add_tall_font(20);
  // The font change comes before the space where the line breaks, so the first line is 20 tall.
  // The second line is as tall because font 3 is still in use.
  EXPECT_EQ(lay_out("a${F3}bcdefg hijk", 80, true, false),
            (std::vector<Line>{{"abcdefg", 0, 56, 20}, {"hijk", 0, 32, 20}}));
  // Here the tag follows the breaking space and belongs to the second line, so the first keeps its
  // height of 10.
  EXPECT_EQ(lay_out("abcdefg ${F3}hijk", 80, true, false),
            (std::vector<Line>{{"abcdefg", 0, 56, 10}, {"hijk", 0, 32, 20}}));
  // Going back to a lower font does not shrink a line that has already grown.
  EXPECT_EQ(lay_out("${F3}ab${F-1}c", 80, true, false), (std::vector<Line>{{"abc", 0, 24, 20}}));
}

// ---- Measuring

TEST_F(TextTest, TextsMeasureAsTheyAreLaidOut) {
  // The edged font adds one pixel to each dimension once, not per line: 12 characters give 80 + 1
  // wide and 2 * 10 + 1 high. That pixel is there even for an empty text, whose height is 1. A
  // newline at the very end opens no further line, so "abc\nd\n" counts two.
  struct Case {
    const char* name;
    std::string text;
    int32_t wide, fontnum;
    bool markup;
    int32_t w, h, lines;
  };
  const Case cases[] = {
      {"empty, plain", "", 80, 0, false, 0, 0, 0},
      {"empty, edged", "", 80, 1, false, 0, 1, 0},
      {"two lines", "abcdefgh ij", 80, 0, false, 64, 20, 2},
      {"long word", std::string(40, 'x'), 80, 0, false, 80, 40, 4},
      {"markup", "${K5}abc${K-1}", 80, 0, true, 24, 10, 1},
      {"no markup", "${K5}abc", 200, 0, false, 64, 10, 1},
      {"newlines", "abc\nd\n", 80, 0, false, 24, 20, 2},
      // Edged lines start at the font's offset, so they break as they are drawn.
      {"edged fills the width", std::string(10, 'x'), 80, 1, false, 81, 11, 1},
      {"edged second line", std::string(12, 'x'), 80, 1, false, 81, 21, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextLayoutSize size = TEXT_LAYOUT_DIMENSIONS(c.text, kNoLimit, kNoLimit, c.wide,
                                                 GET_FONT(c.fontnum), c.markup, true);
    EXPECT_EQ(size.w, c.w);
    EXPECT_EQ(size.h, c.h);
    EXPECT_EQ(size.lines, c.lines);
    // TEXTSIZE takes a font number instead of a font and must agree with the layout measurement in
    // both dimensions.
    XYPair ts = TEXTSIZE(c.text, c.wide, c.fontnum, c.markup, -1);
    EXPECT_EQ(ts.x, c.w);
    EXPECT_EQ(ts.y, c.h);
  }
  // The third argument limits the lines: 40 characters would need four, but counting stops at two.
  EXPECT_EQ(TEXT_LAYOUT_DIMENSIONS(std::string(40, 'x'), kNoLimit, 2, 80, GET_FONT(0), false, true).lines, 2);
  // With newlines honoured the widest line counts, "cdef" at 4 * 8. Without them the newline is a
  // seventh character, giving 7 * 8 = 56.
  EXPECT_EQ(TEXTWIDTH("ab\ncdef", 0, false, true), 32);
  EXPECT_EQ(TEXTWIDTH("ab\ncdef", 0, false, false), 56);
  EXPECT_EQ(TEXTWIDTH(std::string(200, 'x')), 1600);  // not wrapped
}

TEST_F(TextTest, CharacterSizesAndLineHeights) {
  // Making the space narrower than other glyphs shows that character codes outside 1 to 255 are
  // measured as a space.
  fonts[0]->widths[int{' '}] = 5;
  EXPECT_EQ(CHARSIZE('a', 0).x, 8);
  EXPECT_EQ(CHARSIZE('a', 1).y, 10);
  for (int32_t ch : {0, -3, 256}) {
    SCOPED_TRACE(ch);
    EXPECT_EQ(CHARSIZE(ch, 0).x, 5);
    EXPECT_EQ(CHARSIZE(ch, 0).y, 8);
  }
  EXPECT_EQ(LINEHEIGHT(2), 10);
  LogWatch log;
  // An unknown font number is logged and still gives a usable height, so callers don't divide by
  // or advance by zero.
  EXPECT_EQ(LINEHEIGHT(7), 10);
  EXPECT_TRUE(log.has("invalid font num 7"));
}

TEST_F(TextTest, CharacterPositionsFollowTheLineBreaks) {
  struct Case {
    int32_t charnum;
    XYPair pos;
    int32_t width;
  };
  // Offset 8 is the space that broke the line: it keeps its place at x = 64 on the first line.
  // Offset 11 equals the text's length and gives the place just after "j", where a cursor would
  // stand.
  const Case cases[] = {{0, {0, 0}, 8}, {4, {32, 0}, 8}, {8, {64, 0}, 8},
                        {9, {0, 10}, 8}, {11, {16, 10}, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charnum);
    TextCharPosition p = FIND_TEXT_CHAR_POSITION("abcdefgh ij", c.charnum, 80, 0, false, -1);
    EXPECT_EQ(p.charnum, c.charnum);
    EXPECT_EQ(p.exacthit, -1);
    EXPECT_EQ(p.pos.x, c.pos.x);
    EXPECT_EQ(p.pos.y, c.pos.y);
    EXPECT_EQ(p.size.x, c.width);
    EXPECT_EQ(p.size.y, 8);
    EXPECT_EQ(p.lineh, 10);
  }
}

TEST_F(TextTest, PointsFindTheCharacterUnderThem) {
  struct Case {
    const char* name;
    XYPair point;
    int32_t charnum, exacthit, x;
  };
  // The point (20, 5) lies in the cell from 16 to 23, so it finds character 2. A point beyond the
  // end gives the text's length, 11, with exacthit 0, which tells it apart from a real hit at -1.
  const Case cases[] = {
      {"on a character", {20, 5}, 2, -1, 16},
      {"past a line ending in a space", {70, 5}, 8, -1, 64},
      {"second line", {4, 15}, 9, -1, 0},
      {"past the end", {50, 15}, 11, 0, -1},  // x: unspecified
      {"below the text", {4, 50}, 11, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextCharPosition p = FIND_POINT_IN_TEXT(c.point, "abcdefgh ij", 80, {0, 0}, 0, false, true);
    EXPECT_EQ(p.charnum, c.charnum);
    EXPECT_EQ(p.exacthit, c.exacthit);
    if (c.x >= 0) {
      EXPECT_EQ(p.pos.x, c.x);
    }
  }
  // Relative to the origin; a newline at the end of a line answers like a space.
  TextCharPosition p = FIND_POINT_IN_TEXT({130, 105}, "ab\ncd", 80, {100, 100}, 0, false, true);
  // Relative to the origin the point is (30, 5), right of the 16-pixel "ab", so the newline at
  // offset 2 is the answer.
  EXPECT_EQ(p.charnum, 2);
  EXPECT_EQ(p.exacthit, -1);
  p = FIND_POINT_IN_TEXT({109, 115}, "${K4}ab\ncd", 80, {100, 100}, 0, true, true);
  // Offsets count the tag's characters too: "${K4}" fills 0 to 4, so "d" is at 9. The returned
  // position includes the origin, hence 100 + 8 and 100 + 10.
  EXPECT_EQ(p.charnum, 9);
  EXPECT_EQ(p.pos.x, 108);
  EXPECT_EQ(p.pos.y, 110);
}

// ---- Drawing

TEST_F(TextTest, PlainTextIsTransparentUnlessTheTextBackgroundIsSet) {
  FRAME_CLEAR(vpages[0], 9);
  // Background 0 means transparent here: only the ink pixels change and the 9s between them
  // survive.
  TEXTCOLOR(5, 0);
  PRINTSTR("ab", 0, 0, 0);
  EXPECT_EQ(frame_pic(vpages[0], 0, 0, 16, 3),
            "5999999955999999\n"
            "9999999955999999\n"
            "9999999999999999");
  // A nonzero background fills the whole 8 x 8 cell of each character. The picture is one pixel
  // wider and taller than the two cells to show that the fill stops there.
  TEXTCOLOR(5, 3);
  PRINTSTR("ab", 0, 0, 0);
  EXPECT_EQ(frame_pic(vpages[0], 0, 0, 17, 9),
            "5333333355333333" "9\n"
            "3333333355333333" "9\n"
            "3333333333333333" "9\n"
            "3333333333333333" "9\n"
            "3333333333333333" "9\n"
            "3333333333333333" "9\n"
            "3333333333333333" "9\n"
            "3333333333333333" "9\n"
            "9999999999999999" "9");
}

TEST_F(TextTest, EdgedTextOutlinesEachLineUnderItsOwnGlyphs) {
  FRAME_CLEAR(vpages[0], 9);
  // The newline is honoured, so the second line shows that the outline moves down together with
  // its glyphs.
  EDGEPRINT("a\nb", 0, 0, 15, 0, false, true);
  EXPECT_EQ(textfg, 15);
  EXPECT_EQ(textbg, 0);
  // 'a' lands on its outline at (1, 1); 'b' one line (10 pixels) lower.
  EXPECT_EQ(frame_pic(vpages[0], 0, 0, 5, 15),
            "97999\n"
            "7F799\n"
            "97999\n"
            "99999\n"
            "99999\n"
            "99999\n"
            "99999\n"
            "99999\n"
            "99999\n"
            "99999\n"
            "97799\n"
            "7FF79\n"
            "7FF79\n"
            "97799\n"
            "99999");
  // A following PRINTSTR uses the colours EDGEPRINT left.
  FRAME_CLEAR(vpages[0], 9);
  // No TEXTCOLOR call comes in between, so a 15 here can only come from the colours left behind.
  PRINTSTR("a", 0, 0, 0);
  EXPECT_EQ(vpages[0]->image[0], 15);
}

TEST_F(TextTest, ShadowedTextDropsItsShadowRightAndDown) {
  Frame* fr = canvas(4, 4);
  TextRenderState state;
  state.font = GET_FONT(2);
  state.fg_col = 4;
  // The single ink pixel at (0, 0) has its shadow at (1, 2): one to the right and two down.
  RENDER_TEXT(fr, state, "a", kNoLimit, 0, 0, kNoLimit, false, false);
  EXPECT_EQ(frame_pic(fr, 0, 0, 4, 4),
            "4999\n"
            "9999\n"
            "9799\n"
            "9999");
}

TEST_F(TextTest, ColourTagsChangeAndRestoreTheColours) {
  Frame* fr = canvas(32, 2);
  TextRenderState state;
  state.font = GET_FONT(0);
  state.fg_col = 5;
  // A negative K number brings back the foreground the text started with, 5, and KB-1 makes the
  // background transparent again. The four cells show one state each, from left to right.
  RENDER_TEXT(fr, state, "${K4}a${K-7}a${KB3}a${KB-1}a", kNoLimit, 0, 0, kNoLimit, true, false);
  EXPECT_EQ(frame_pic(fr, 0, 0, 32, 2),
            "4999999959999999" "5333333359999999\n"
            "9999999999999999" "3333333399999999");
  // A "KP" palette colours the glyphs until a font change brings the colour back.
  fr = canvas(16, 1);
  state.fg_col = 5;
  RENDER_TEXT(fr, state, "${KP0}a${F0}a", kNoLimit, 0, 0, kNoLimit, true, false);
  EXPECT_EQ(frame_pic(fr, 0, 0, 16, 1), ".9999999" "59999999");
}

TEST_F(TextTest, SmallerFontsSitOnTheBottomOfATallLine) {
  add_tall_font(20);
  Frame* fr = canvas(16, 12);
  TextRenderState state;
  state.font = GET_FONT(0);
  state.fg_col = 5;
  RENDER_TEXT(fr, state, "a${F3}a", kNoLimit, 0, 0, kNoLimit, true, false);
  EXPECT_EQ(fr->image[8], 5);             // font 3 at the line's top
  EXPECT_EQ(fr->image[10 * 16 + 0], 5);   // font 0 ten pixels lower
  EXPECT_EQ(fr->image[0], 9);
}

TEST_F(TextTest, RenderTextPlacesLimitsAndClipsLines) {
  gfx_printchar = &record_printchar;
  Frame* fr = canvas(32, 30);
  TextRenderState state;
  state.font = GET_FONT(0);
  state.fg_col = 5;

  // Centred: the measured width is taken into account (measuring prints nothing).
  RENDER_TEXT(fr, state, "ab", kNoLimit, 40400000, 0, kNoLimit, false, false);
  // The text is 16 pixels wide on a 32-pixel canvas, so it starts at (32 - 16) / 2 = 8. Having
  // just two records proves that the measuring pass didn't report its characters.
  EXPECT_EQ(printed, (std::vector<PrintedChar>{{'a', 8, 10}, {'b', 16, 10}}));

  // endchar 10 of a wrapped text: the whole text's breaks.
  printed.clear();
  RENDER_TEXT(fr, state, "abcdefgh ij", 10, 0, 0, 80, false, false);
  // Eight letters and the "i" make nine; the space at the break is not printed.
  ASSERT_EQ(printed.size(), 9u);
  EXPECT_EQ(printed[8], (PrintedChar{'i', 0, 20}));

  // Lines wholly below the clip rectangle (plus the font height) end the text.
  printed.clear();
  std::string many;
  for (int i = 0; i < 20; i++) many += "a\n";
  RENDER_TEXT(fr, state, many, kNoLimit, 0, 0, kNoLimit, false, true);
  // Lines end at y = 10, 20, 30 and 40. The fourth starts at 30, just below the canvas, but is
  // within the font height's allowance; the fifth starts at 40 and stops the drawing.
  EXPECT_EQ(printed.size(), 4u);
  EXPECT_EQ(printed.back().y, 40);

  LogWatch log;
  RENDER_TEXT(nullptr, state, "a", kNoLimit, 0, 0, kNoLimit, false, false);
  EXPECT_TRUE(log.has("RENDER_TEXT: NULL dest"));
}

// A line of plain characters is drawn without being laid out; a colour tag
// that changes nothing sends the same text through the layout: both must
// draw the same pixels, show the same characters and measure alike.
TEST_F(TextTest, PlainLinesDrawAndMeasureAsTheirLaidOutForm) {
  gfx_printchar = &record_printchar;
  struct Case {
    const char* what;
    std::string text;
    int32_t fontnum, x, y, endchar, wide;
  };
  const Case cases[] = {
      {"plain font", "ab ba", 0, 3, 4, kNoLimit, kNoLimit},
      {"edged font", "ab ba", 1, 3, 4, kNoLimit, kNoLimit},
      {"clipped at the left and bottom", "babab", 1, -5, 26, kNoLimit, kNoLimit},
      {"only the start shown", "abab", 1, 0, 0, 3, kNoLimit},
      {"exactly as wide as the limit", "abab", 0, 0, 0, kNoLimit, 32},
      {"centred", "ab", 1, 40400000, 2, kNoLimit, kNoLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Draws on a fresh canvas with a fresh state each time, so the two runs can differ only in the
    // path the text takes. The returned string holds the canvas's raw pixels.
    auto draw = [&](const std::string& text, bool markup, std::vector<PrintedChar>& seen) {
      printed.clear();
      Frame* fr = canvas(40, 30);
      TextRenderState state;
      state.font = GET_FONT(c.fontnum);
      state.fg_col = 5;
      RENDER_TEXT(fr, state, text, c.endchar, c.x, c.y, c.wide, markup, false);
      seen = printed;
      return std::string(reinterpret_cast<const char*>(fr->image), static_cast<size_t>(fr->pitch) * fr->h);
    };
    std::vector<PrintedChar> plain_chars, laid_out_chars;
    const std::string plain = draw(c.text, false, plain_chars);
    // With a foreground of 5 to start with, "${K-1}" restores 5 and so changes nothing, but its
    // presence rules out the shortcut for plain lines.
    const std::string laid_out = draw(c.text + "${K-1}", true, laid_out_chars);
    EXPECT_EQ(plain, laid_out);
    EXPECT_EQ(plain_chars, laid_out_chars);
    // Two blank canvases would also be equal, so this guards the comparisons above against passing
    // when nothing is drawn.
    EXPECT_NE(plain, std::string(plain.size(), 9)) << "something was drawn";
    EXPECT_EQ(TEXTWIDTH(c.text, c.fontnum), TEXTWIDTH(c.text + "${K-1}", c.fontnum, true));
  }
}

// Glyphs reach plain 8-bit Frames by their own path and Surface-backed ones
// through FRAME_DRAW_INTERNAL: both must put the same colours in the same
// places, clipped alike.
TEST_F(TextTest, EightBitAndSurfaceFramesGetTheSameGlyphs) {
  RGBcolor saved[256];
  // The palette is global; it is saved here and put back at the end so that later tests see their
  // usual colours.
  std::memcpy(saved, masterpal, sizeof saved);
  // With a grey ramp, a 32-bit pixel's red value equals the palette index it was drawn from, which
  // lets it be compared directly with the 8-bit Frame.
  for (int i = 0; i < 256; i++) masterpal[i] = rgb(i, i, i);  // red = index
  struct Case {
    const char* name;
    int32_t x, y, fontnum;
    RectType clip;  // x, y as left, top; wide, high as right, bottom
    int32_t bg;
  };
  const Case cases[] = {
      {"edged, whole", 2, 1, 1, {0, 0, 999, 999}, 0},
      {"edged, cut on all sides", -3, -2, 1, {2, 0, 13, 6}, 0},
      {"shadowed with background", 1, 0, 2, {0, 0, 999, 999}, 3},
      {"plain, cut at a word's middle", 0, 3, 0, {0, 0, 21, 8}, 0},
  };
  // The tag, the wrap at 30 pixels and the newline make the glyphs arrive in several pieces, in
  // two colours and on several lines.
  const std::string text = "abb${K4}ab a\nb";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame* fr8 = canvas(40, 24);
    Frame* fr32 = FRAME_NEW(40, 24, 1, true, false, true);
    ASSERT_NE(fr32, nullptr);
    FRAME_CLEAR(fr32, 9);
    // The state is built anew inside the loop, so nothing the first drawing leaves in it can
    // affect the second.
    for (Frame* fr : {fr8, fr32}) {
      SETCLIP(c.clip.x, c.clip.y, c.clip.wide, c.clip.high, fr);
      TextRenderState state;
      state.font = GET_FONT(c.fontnum);
      state.fg_col = 5;
      state.bg_col = c.bg;
      state.show_bg = c.bg ? -1 : 0;
      RENDER_TEXT(fr, state, text, kNoLimit, c.x, c.y, 30, true, true);
    }
    int differences = 0;
    Surface* surf = fr32->surface;
    for (int y = 0; y < 24; y++)
      for (int x = 0; x < 40; x++)
        if (surf->pixels32[y * surf->pitch + x].r != fr8->image[y * fr8->pitch + x]) differences++;
    EXPECT_EQ(differences, 0);
    // Makes sure that the clipped cases still left some text visible to compare.
    EXPECT_GT(COUNTCOLOR(fr8, 5), 0);
    FRAME_UNLOAD(&fr32);
  }
  std::memcpy(masterpal, saved, sizeof saved);
}

TEST_F(TextTest, StateCopiesShareThePaletteAndDuplicatesDoNot) {
  TextRenderState a;
  a.font = GET_FONT(0);
  BUILD_TEXT_PALETTE(a, nullptr);
  ASSERT_NE(a.palette, nullptr);
  EXPECT_EQ(a.palette->refcount, 1);
  {
    TextRenderState b = a;
    // Copying a state adds a reference to the same palette, whereas DUPLICATE_FROM gives the new
    // state a palette of its own.
    EXPECT_EQ(b.palette, a.palette);
    EXPECT_EQ(a.palette->refcount, 2);
    TextRenderState c;
    c.DUPLICATE_FROM(a);
    EXPECT_NE(c.palette, a.palette);
    // Rebuilding c's palette with another background must leave a's entry 0 alone.
    c.bg_col = 12;
    BUILD_TEXT_PALETTE(c, nullptr);
    EXPECT_EQ(a.palette->col[0], 0);
  }
  // Leaving the block destroyed b and c, and with b its reference, so a is the only owner again.
  EXPECT_EQ(a.palette->refcount, 1);
}

// ---- The error screen

int32_t keybits_calls = 0;
void press_k(int32_t* keybd) {
  // The whole array is written at each call, so no key from an earlier state stays down.
  for (int32_t k = 0; k < 128; k++) keybd[k] = 0;
  if (++keybits_calls >= 2) keybd[37] = 3;  // K, after the wait's first look
}

TEST_F(TextTest, ErrorScreenDrawsTheTextCentredAndWaitsForAKey) {
  DebugHooksGuard hooks;
  reset_backend_table();
  reset_input_state();
  unload_fonts();  // the error screen installs the built-in font when none is set
  INSTALL_TEXT_HOOKS();
  EXPECT_EQ(modex_hooks.unload_fonts, &unload_fonts);
  io_keybits = &press_k;
  keybits_calls = 0;
  // 37 is the key that press_k reports, so the screen returns the key that ended its wait.
  EXPECT_EQ(debug_hooks.show_error_screen("Something", " broke"), 37);
  ASSERT_NE(fonts[0], nullptr);
  // The extremes start at the opposite ends, so the first ink pixel found replaces both.
  int ink = 0, left = 320, right = 0;
  Frame* page = vpages[vpage];
  for (int y = 0; y < page->h; y++)
    for (int x = 0; x < page->w; x++)
      if (page->image[y * page->pitch + x] == 6) {
        ink++;
        left = std::min(left, x);
        right = std::max(right, x);
      }
  EXPECT_GT(ink, 50);
  // For ink centred on a page 320 wide, left + right is about 320. A difference under 16 allows
  // the middle to be off by less than 8 pixels.
  EXPECT_LT(std::abs((left + right) - 320), 16);  // centred across the page
  reset_modex_state();
  reset_backend_table();
  reset_input_state();
}

// The lines gfx_printchar saw, a new line at each change of y; every y lies
// within 0..page_height.
std::string printed_text(int32_t page_height) {
  std::string text;
  for (size_t i = 0; i < printed.size(); i++) {
    // Lines without characters leave no records, so blank lines in the message don't show up as
    // extra newlines.
    if (i > 0 && printed[i].y != printed[i - 1].y) text += '\n';
    text += static_cast<char>(printed[i].ch);
    EXPECT_GE(printed[i].y, 0);
    EXPECT_LE(printed[i].y, page_height);
  }
  return text;
}

// A message too long for the page still shows its start and the whole foot:
// wrapped wider first, and cut short only when that doesn't do.
TEST_F(TextTest, ErrorScreenFitsALongMessageOnThePage) {
  DebugHooksGuard hooks;
  reset_backend_table();
  reset_input_state();
  unload_fonts();
  INSTALL_TEXT_HOOKS();
  io_keybits = &press_k;
  gfx_printchar = &record_printchar;
  std::string words;
  // Each word with its space takes 64 pixels. At 450 pixels seven fit, and 250 / 7 rounds up to 36
  // lines; at 620 pixels nine fit, making 28.
  for (int i = 0; i < 250; i++) words += "corrupt ";  // 36 lines at 450 pixels, 28 at 620
  const std::string heading = "        --  FATAL ERROR  --\n";
  const std::string foot =
      "\n\nIf this error is unexpected, please send an e-mail to someone@example.org\n\nPress any key to quit.";
  struct Case {
    const char* what;
    int32_t w, h;
    std::string message;
    bool cut;
  };
  const Case cases[] = {
      {"short", 320, 200, "game.rpg appears to be corrupt ENDMARK", false},
      {"fits wrapped wider", 640, 400, words + "ENDMARK", false},  // not at 450 pixels
      {"cut short", 320, 200, words + "ENDMARK", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The page is replaced to give each case its own size; the old one is released first.
    FRAME_UNLOAD(&vpages[vpage]);
    vpages[vpage] = FRAME_NEW(c.w, c.h, 1, true);
    printed.clear();
    // Starting the count again makes every wait see its first look without a key, as in the first
    // case.
    keybits_calls = 0;
    debug_hooks.show_error_screen(heading + c.message, foot);
    const std::string shown = printed_text(c.h);
    EXPECT_NE(shown.find("--  FATAL ERROR  --"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Press any key to quit."), std::string::npos) << shown;
    // The marker ends the message, so it is missing exactly when the message was cut, and the
    // notice must appear in just those cases.
    EXPECT_EQ(shown.find("ENDMARK") == std::string::npos, c.cut) << shown;
    EXPECT_EQ(shown.find("(Cut short: see g_debug.txt)") != std::string::npos, c.cut)
        << shown;
  }
  reset_modex_state();
  reset_backend_table();
  reset_input_state();
}

}  // namespace
