#include "slices/slicetext.h"

#include "slicetypestest.h"
#include "util/strings.h"

#include <algorithm>
#include <optional>
#include <random>

namespace {

constexpr int32_t kText = 33, kOutline = 34, kHiA = 50, kHiB = 51;

class TextSliceTest : public SliceTypesTest {
 protected:
  void SetUp() override {
    SliceTypesTest::SetUp();
    gamedata_run.uilook[13] = kText;
    gamedata_run.uilook[7] = kHiA;
    gamedata_run.uilook[8] = kHiB;
    gamedata_run.uilook[14] = kOutline;
  }
  static TextSliceData& data(Slice* sl) { return *GETTEXTSLICEDATA(sl); }
  // A text slice at (x, y) with text s, not yet laid out.
  Slice* text_at(int32_t x, int32_t y, const std::string& s) {
    Slice* sl = placed(slText, x, y, 0, 0);
    data(sl).s = s;
    return sl;
  }
  // Whether every pixel of the cell is c.
  static bool cell_is(int32_t x, int32_t y, int32_t size, int32_t c) {
    return count_in(c, x, y, size, size) == size * size;
  }
  // The rightmost column x0..x1 of rows y..y+7 holding a pixel; -1 when none.
  static int32_t right_edge(int32_t y, int32_t x0 = 0, int32_t x1 = 319) {
    int32_t edge = -1;
    for (int32_t x = x0; x <= x1; ++x)
      if (count_in(0, x, y, 1, 8) < 8) edge = x;
    return edge;
  }
};

TEST_F(TextSliceTest, ChangeSizesTheSliceToItsText) {
  Slice* sl = root(slText);
  CHANGETEXTSLICE(sl, "hello");
  EXPECT_EQ(sl->Width, 40);
  EXPECT_EQ(sl->Height, 10);
  CHANGETEXTSLICE(sl, "\x01\xff", 5);
  EXPECT_EQ(data(sl).s, "hello");
  EXPECT_EQ(data(sl).col, 5);
  CHANGETEXTSLICE(sl, "one\ntwo2");
  EXPECT_EQ(sl->Width, 32);
  EXPECT_EQ(sl->Height, 20);
  CHANGETEXTSLICE(sl, "");
  EXPECT_EQ(sl->Width, 0);
  EXPECT_EQ(sl->Height, 10);
  for (const char* one : {"\x01", "\xff"}) {
    CHANGETEXTSLICE(sl, one);
    EXPECT_EQ(data(sl).s, one);
  }
}

TEST_F(TextSliceTest, ChangeStoresFlagsAsBooleansAndKeepsBelowMinusOne) {
  struct Case {
    int32_t arg;
    bool start, want;
  };
  for (const Case& c : {Case{5, false, true}, Case{-1, false, true}, Case{-2, true, true},
                        Case{-2, false, false}, Case{0, true, false}}) {
    SCOPED_TRACE(testing::Message() << c.arg << " from " << c.start);
    Slice* sl = root(slText);
    data(sl).outline = data(sl).wrap = c.start;
    sl->Width = 100;
    CHANGETEXTSLICE(sl, "\x01\xff", -999, c.arg, c.arg);
    EXPECT_EQ(data(sl).outline, c.want);
    EXPECT_EQ(data(sl).wrap, c.want);
  }
}

TEST_F(TextSliceTest, CharacterGridWrapsAtTheWidthOrTheRoomToTheScreenEdge) {
  struct Case {
    int32_t x, width;
    size_t first_line;
  };
  for (const Case& c : {Case{0, 80, 10}, Case{0, 87, 10}, Case{100, 5, 27}, Case{318, 2, 1}}) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " width " << c.width);
    Slice* sl = text_at(c.x, 0, std::string(40, 'a'));
    sl->Width = c.width;
    data(sl).wrap = true;
    std::vector<std::string> lines;
    WRAPTEXTSLICE(sl, lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].size(), c.first_line);
    EXPECT_EQ(data(sl).line_count, static_cast<int32_t>(lines.size()));
    UPDATETEXTSLICE(sl);
    EXPECT_EQ(sl->Width, c.width);  // a wrapping slice keeps its width
    EXPECT_EQ(sl->Height, 10 * data(sl).line_count);
  }
}

TEST_F(TextSliceTest, LineLimitDrawsAWindowOfLines) {
  Slice* sl = text_at(0, 0, "a\nbbbbbb\nccc\ndd\ne");
  data(sl).line_limit = 2;
  data(sl).first_line = -3;
  UPDATETEXTSLICE(sl);
  EXPECT_EQ(sl->Height, 20);
  sl->Draw(sl, 0);
  EXPECT_EQ(data(sl).first_line, 0);
  EXPECT_EQ(right_edge(0) / 8, 0);   // "a"
  EXPECT_EQ(right_edge(10) / 8, 5);  // "bbbbbb"
  EXPECT_EQ(right_edge(20), -1);

  FRAME_CLEAR(page(), 0);
  data(sl).first_line = 1;
  sl->Draw(sl, 0);
  EXPECT_EQ(sl->Height, 20);
  EXPECT_EQ(right_edge(0) / 8, 5);
  EXPECT_EQ(right_edge(10) / 8, 2);  // "ccc"
  EXPECT_EQ(right_edge(20), -1);
}

TEST_F(TextSliceTest, ColourZeroIsTheUiTextColourAndBackgroundsFillOnlyWhenNotZero) {
  struct Case {
    int32_t col, bgcol;
    bool outline, rendered;
    int32_t fg;
  };
  for (const Case& c : {Case{0, 0, false, false, kText}, Case{5, 0, false, false, 5},
                        Case{-14, 7, false, false, kText}, Case{0, 7, true, false, kText},
                        Case{0, 0, false, true, kText}, Case{5, 7, true, true, 5}}) {
    SCOPED_TRACE(testing::Message() << "col " << c.col << " bg " << c.bgcol << " outline "
                                    << c.outline << " rendered " << c.rendered);
    FRAME_CLEAR(page(), 0);
    Slice* sl = text_at(10, 10, "Hi");
    data(sl).col = c.col;
    data(sl).bgcol = c.bgcol;
    data(sl).outline = c.outline;
    data(sl).use_render_text = c.rendered;
    sl->Draw(sl, 0);
    EXPECT_GT(count_in(c.fg, 0, 0, 320, 200), 10);
    EXPECT_EQ(count_in(0, 0, 0, 320, 200) + count_in(c.fg, 0, 0, 320, 200) +
                  count_in(c.bgcol, 0, 0, 320, 200) * (c.bgcol != 0) +
                  count_in(gamedata_run.uilook[14], 0, 0, 320, 200) * c.outline,
              320 * 200);
    // The plain grid fills its cells behind the glyphs; the edged grid has no background.
    const bool filled = c.bgcol != 0 && (c.rendered || !c.outline);
    if (c.bgcol) {
      EXPECT_EQ(count_in(c.bgcol, 10, 10, 16, 8) > 0, filled);
    }
  }
}

TEST_F(TextSliceTest, CursorCellsAtLineEnds) {
  struct Case {
    const char* name;
    const char* s;
    int32_t wrap_width;  // 0: no wrapping
    int32_t line_limit, insert;
    bool outline;
    std::optional<XYPair> cell;
  };
  const Case cases[] = {
      {"after the last character", "abc", 0, -1, 3, false, XYPair{24, 0}},
      {"first character", "abc", 0, -1, 0, false, XYPair{0, 0}},
      {"outlined cell", "abc", 0, -1, 3, true, XYPair{24, 0}},
      {"at the dropped space of a wrap", "abc def", 24, -1, 3, false, XYPair{24, 0}},
      {"after the last character of a wrapped text", "abc def", 24, -1, 7, false, XYPair{24, 10}},
      {"after an explicit newline's line", "ab\ncd", 0, -1, 2, false, XYPair{16, 0}},
      {"on a line below the window", "abc def", 24, 1, 7, false, std::nullopt},
      {"beyond the text", "abc", 0, -1, 4, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FRAME_CLEAR(page(), 0);
    Slice* sl = text_at(40, 40, c.s);
    TextSliceData& d = data(sl);
    d.wrap = c.wrap_width != 0;
    sl->Width = c.wrap_width;
    d.line_limit = c.line_limit;
    d.insert = c.insert;
    d.show_insert = true;
    d.outline = c.outline;
    const int32_t size = c.outline ? 9 : 8;
    sl->Draw(sl, 0);
    EXPECT_EQ(d.insert_tog, 1);
    if (!c.cell) {
      EXPECT_EQ(count_in(kHiB, 0, 0, 320, 200), 0);
      continue;
    }
    const int32_t x = 40 + c.cell->x, y = 40 + c.cell->y;
    EXPECT_GT(count_in(kHiB, x, y, size, size), 0);
    EXPECT_EQ(count_in(kHiB, 0, 0, 320, 200), count_in(kHiB, x, y, size, size));
    if (c.insert == static_cast<int32_t>(std::string(c.s).size())) {
      EXPECT_TRUE(cell_is(x, y, size, kHiB));  // no glyph over the cell after the text
    }
    sl->Draw(sl, 0);
    EXPECT_EQ(count_in(kHiB, 0, 0, 320, 200), 0);
    EXPECT_GT(count_in(kHiA, x, y, size, size), 0);
  }
}

TEST_F(TextSliceTest, RenderedModeMeasuresMarkupAndFindsCharacters) {
  Slice* sl = text_at(20, 30, "${K5}ab${K-1}\ncde");
  data(sl).use_render_text = true;
  UPDATETEXTSLICE(sl);
  EXPECT_EQ(sl->Width, 24);
  EXPECT_EQ(sl->Height, 20);
  EXPECT_EQ(TEXTSLICECHARPOS(sl, 15), (XYPair{8, 10}));

  data(sl).show_insert = true;
  data(sl).insert = 16;
  sl->Width = sl->Height = 0;
  sl->Draw(sl, 0);
  EXPECT_EQ(sl->Width, 24);  // measured again on every draw
  EXPECT_GT(count_in(5, 20, 30, 16, 8), 0);  // the markup's colour
  EXPECT_GT(count_in(kText, 20, 40, 24, 8), 0);
  EXPECT_GT(count_in(kHiB, 36, 40, 8, 8), 0);  // the cursor cell of "e"

  // Wrapping in pixels: a slice 5 wide at x 300 wraps to the 20 pixels left.
  Slice* narrow = text_at(300, 0, "abcd");
  data(narrow).use_render_text = data(narrow).wrap = true;
  narrow->Width = 5;
  EXPECT_EQ(TEXTSLICERENDERTEXTWIDE(narrow, data(narrow)), 20);
  UPDATETEXTSLICE(narrow);
  EXPECT_EQ(narrow->Width, 5);
  EXPECT_EQ(narrow->Height, 20);
}

TEST_F(TextSliceTest, SavedPropertiesAndClones) {
  Slice* sl = root(slText);
  EXPECT_EQ(props(saved_props(sl)), "s=");
  TextSliceData& d = data(sl);
  d = {.col = 3, .bgcol = -4, .outline = true, .s = "Hi there", .s_orig = "", .wrap = true,
       .use_render_text = true, .insert = 2, .show_insert = true, .line_limit = 1};
  DocumentPtr doc = saved_props(sl);
  EXPECT_EQ(props(doc), "s=Hi there col=3 outline=-1 wrap=-1 bgcol=-4");

  Slice* back = root(slText);
  back->Width = 40;
  back->Load(back, RELOAD::DOCUMENTROOT(doc.get()));
  EXPECT_EQ(data(back).s, "Hi there");
  EXPECT_EQ(data(back).col, 3);
  EXPECT_EQ(data(back).bgcol, -4);
  EXPECT_TRUE(data(back).outline);
  EXPECT_TRUE(data(back).wrap);
  EXPECT_EQ(back->Height, 20);  // laid out after loading: "Hi" / "there"

  Slice* copy = CLONESLICETREE(sl);
  roots_.push_back(copy);
  const TextSliceData& c = data(copy);
  EXPECT_EQ(c.s, "Hi there");
  EXPECT_EQ(c.col, 3);
  EXPECT_EQ(c.bgcol, -4);
  EXPECT_TRUE(c.outline);
  EXPECT_TRUE(c.wrap);
  EXPECT_FALSE(c.use_render_text);
  EXPECT_EQ(c.line_limit, -1);
  EXPECT_EQ(c.insert, 0);
  EXPECT_FALSE(c.show_insert);
  EXPECT_TRUE(SLICEPOSSIBLYRESIZABLE(copy));
}

TEST_F(TextSliceTest, NullSlicesAndOtherTypes) {
  Slice* rect = root(slRectangle);
  LogWatch log;
  CHANGETEXTSLICE(nullptr, "x");
  EXPECT_EQ(GETTEXTSLICESTRING(nullptr), "");
  EXPECT_EQ(GETTEXTSLICESTRING(rect), "");
  CHANGETEXTSLICE(rect, "x");
  EXPECT_EQ(TEXTSLICECHARPOS(nullptr, 3), (XYPair{0, 0}));
  EXPECT_TRUE(log.has("ChangeTextSlice null ptr"));
  EXPECT_TRUE(log.has("GetTextSliceString null ptr"));
  EXPECT_TRUE(log.has("as a Text"));
  EXPECT_EQ(GETRECTANGLESLICEDATA(rect)->border, -1);
}

TEST_F(TextSliceTest, NewTextSliceTakesTheTemplateAndItsWidth) {
  Slice* sl = NEWTEXTSLICE(nullptr, {.col = 4, .s = "${K3}abc", .s_orig = "", .line_limit = 2});
  roots_.push_back(sl);
  EXPECT_EQ(sl->SliceType, slText);
  EXPECT_EQ(sl->Width, 24);  // markup measured
  EXPECT_EQ(sl->Height, 0);
  EXPECT_EQ(data(sl).line_limit, 2);
  EXPECT_EQ(sl->Draw, &DRAWTEXTSLICE);
}

// Text near and beyond the clip rectangle draws exactly the clipped part of
// what it draws unclipped, whether its printing is left out or not, and
// leaves the same size, cursor toggle and text colour behind.
class TextClipTest : public TextSliceTest {
 protected:
  static constexpr int32_t kLeft = 100, kTop = 50, kRight = 199, kBottom = 149;
  struct Placed {
    const char* s;
    int32_t x, y;
    bool outline;
    int32_t line_limit = -1;
  };
  Slice* make(const Placed& p) {
    Slice* sl = text_at(p.x, p.y, p.s);
    data(sl).outline = p.outline;
    data(sl).line_limit = p.line_limit;
    data(sl).col = 5;
    data(sl).bgcol = p.outline ? 0 : 7;
    return sl;
  }
  // Draws p clipped onto page 0 and checks it against the clip's part of it
  // drawn unclipped onto page 1; whether any of it shows.
  bool check(const Placed& p) {
    Slice* whole = make(p);
    FRAME_CLEAR(VPAGE_FRAME(1), 0);
    GET_CLIPRECT(VPAGE_FRAME(1));
    whole->Draw(whole, 1);
    std::vector<int32_t> expected, got;
    bool shows = false;
    for (int32_t y = 0; y < 200; ++y)
      for (int32_t x = 0; x < 320; ++x) {
        const bool in = x >= kLeft && x <= kRight && y >= kTop && y <= kBottom;
        expected.push_back(in ? READPIXEL(VPAGE_FRAME(1), x, y) : 0);
        shows = shows || expected.back() != 0;
      }
    Slice* clipped = make(p);
    FRAME_CLEAR(page(), 0);
    TEXTCOLOR(99, 98);
    SETCLIP(kLeft, kTop, kRight, kBottom, page());
    clipped->Draw(clipped, 0);
    SETCLIP(0, 0, 319, 199, page());
    for (int32_t y = 0; y < 200; ++y)
      for (int32_t x = 0; x < 320; ++x) got.push_back(px(x, y));
    EXPECT_EQ(got, expected);
    EXPECT_EQ(clipped->Height, whole->Height);
    EXPECT_EQ(data(clipped).line_count, data(whole).line_count);
    EXPECT_EQ(data(clipped).insert_tog, 1);
    EXPECT_EQ(textfg, 5);
    EXPECT_EQ(textbg, p.outline ? 0 : 7);
    return shows;
  }
};

TEST_F(TextClipTest, TextAcrossEachEdgeOfTheClipDrawsWhatClippingLeaves) {
  int32_t shown = 0, hidden = 0;
  for (const bool outline : {false, true}) {
    std::vector<Placed> sweep;
    for (int32_t y = kTop - 14; y <= kTop + 1; ++y) sweep.push_back({"ab", 120, y, outline});
    for (int32_t y = kBottom - 1; y <= kBottom + 3; ++y) sweep.push_back({"ab", 120, y, outline});
    for (int32_t x = kLeft - 20; x <= kLeft + 1; ++x) sweep.push_back({"ab", x, 60, outline});
    for (int32_t x = kRight - 1; x <= kRight + 3; ++x) sweep.push_back({"ab", x, 60, outline});
    // Lines of one slice on both sides of the edge; a window of lines above it.
    sweep.push_back({"ab\ncd\nef", 120, kTop - 25, outline});
    sweep.push_back({"ab\ncd\nef", 120, kTop - 25, outline, 2});
    for (const Placed& p : sweep) {
      SCOPED_TRACE(testing::Message() << p.s << " at " << p.x << "," << p.y << (outline ? " edged" : "")
                                      << " limit " << p.line_limit);
      (check(p) ? shown : hidden)++;
    }
  }
  EXPECT_GT(shown, 10);
  EXPECT_GT(hidden, 10);
}

// A glyph may hang outside its character cell: what decides is where the
// font's pixels land, not the slice's rectangle.
TEST_F(TextClipTest, AGlyphHangingIntoTheClipIsDrawn) {
  FontChar& a = fonts[0]->layers[1]->chdata[int{'a'}];
  const FontChar kept = a;
  a.offy = -5;
  ++font_generation;  // the font changed in place
  EXPECT_TRUE(check({"a", 120, kBottom + 3, false}));
  EXPECT_GT(count_in(5, 120, kBottom - 2, 8, 3), 0);
  a = kept;
  ++font_generation;
}

// The kept wrap and width follow the text, the wrap width and the font.
TEST_F(TextSliceTest, KeptLayoutFollowsItsInputs) {
  Slice* sl = text_at(0, 0, "aaaa");
  UPDATETEXTSLICE(sl);
  EXPECT_EQ(sl->Width, 32);
  data(sl).s = "aaaaaa bbb";  // written straight into the record
  CHANGETEXTSLICE(sl, "\x01\xff", 3);
  EXPECT_EQ(sl->Width, 80);
  EXPECT_EQ(sl->Height, 10);

  data(sl).wrap = true;
  sl->Width = 48;
  UPDATETEXTSLICE(sl);
  EXPECT_EQ(sl->Height, 20);  // "aaaaaa" / "bbb"
  sl->Width = 80;
  UPDATETEXTSLICE(sl);
  EXPECT_EQ(sl->Height, 10);

  data(sl).wrap = false;
  fonts[0]->widths[int{'a'}] = 5;
  ++font_generation;
  CHANGETEXTSLICE(sl, "\x01\xff", 4);
  EXPECT_EQ(sl->Width, 6 * 5 + 4 * 8);
  fonts[0]->widths[int{'a'}] = 8;
  ++font_generation;
  UPDATETEXTSLICE(sl);
  EXPECT_EQ(sl->Width, 80);

  // Another font table measures again, and so does the old one once back.
  Font* plain = fonts[0];
  fonts[0] = fonts[2];
  UPDATETEXTSLICE(sl);
  EXPECT_EQ(sl->Width, TEXTWIDTH("aaaaaa bbb", 0, true, true));
  fonts[0] = plain;
  UPDATETEXTSLICE(sl);
  EXPECT_EQ(sl->Width, 80);
}


// Drawing from kept layouts, skipping what the clip can't show, gives the
// pixels, size, cursor toggle and text colours of the drawing that wraps,
// measures and prints everything afresh, for random texts, modes, widths,
// positions (negative ones too) and clip rectangles, with the slice moved, its
// text or its font changed in place between a first draw and the compared one.
class TextKeptLayoutTest : public TextSliceTest {
 protected:
  // The drawing of a text slice, step by step, with nothing kept: onto page
  // 1, with sl's fields; the slice's size and cursor toggle are set on sl.
  static void draw_afresh(Slice* sl) {
    TextSliceData& d = data(sl);
    const int32_t page = 1;
    const int32_t col = COLORINDEX(d.col == 0 ? gamedata_run.uilook[13] : d.col, true);
    const int32_t fontnum = d.outline ? 1 : 0;
    if (d.use_render_text) {
      const int32_t wide = !d.wrap ? 999999999 : sl->Width < 8 ? std::max(resolution.x - sl->ScreenX, 1) : sl->Width;
      const XYPair size = TEXTSIZE(d.s, wide, fontnum, true, -1);
      sl->Height = size.y;
      if (!d.wrap) sl->Width = size.x;
      d.insert_tog = d.insert_tog ? 0 : 1;
      if (d.show_insert) {
        const TextCharPosition at = FIND_TEXT_CHAR_POSITION(d.s, d.insert, wide, fontnum, true, page);
        RECTANGLE(VPAGE_FRAME(page), sl->ScreenX + at.pos.x, sl->ScreenY + at.pos.y, at.size.x, at.size.y,
                  gamedata_run.uilook[7 + d.insert_tog]);
      }
      TEXTCOLOR(col, COLORINDEX(d.bgcol, true));
      WRAPPRINT(d.s, sl->ScreenX, sl->ScreenY, -1, page, wide, true, fontnum);
      return;
    }
    std::vector<std::string> lines;
    if (d.wrap) {
      const int32_t chars = sl->Width < 8 ? std::max((resolution.x - sl->ScreenX) / 8, 1) : sl->Width / 8;
      SPLIT(WORDWRAP(d.s, chars, "\n"), lines, "\n");
    } else {
      SPLIT(d.s, lines, "\n");
    }
    std::vector<int32_t> starts;
    SPLIT_LINE_POSITIONS(d.s, lines, starts, "\n");
    const int32_t count = static_cast<int32_t>(lines.size());
    sl->Height = 10 * (d.line_limit >= 0 ? std::min(count, d.line_limit) : count);
    d.insert_tog = d.insert_tog ? 0 : 1;
    const int32_t cell = d.outline ? 9 : 8;
    if (d.first_line < 0) d.first_line = 0;
    int32_t last = count - 1;
    if (d.line_limit != -1) last = std::min(last, d.first_line + d.line_limit - 1);
    for (int32_t i = d.first_line; i <= last; ++i) {
      const int32_t y = sl->ScreenY + 10 * (i - d.first_line);
      const int32_t end = i < count - 1 ? starts[i + 1] : static_cast<int32_t>(d.s.size()) + 1;
      if (d.show_insert && d.insert >= starts[i] && d.insert < end)
        RECTANGLE(VPAGE_FRAME(page), sl->ScreenX + 8 * (d.insert - starts[i]), y, cell, cell,
                  gamedata_run.uilook[7 + d.insert_tog]);
      if (d.outline) {
        EDGEPRINT(lines[i], sl->ScreenX, y, col, page, false, false);
      } else {
        TEXTCOLOR(col, COLORINDEX(d.bgcol, true));
        PRINTSTR(lines[i], sl->ScreenX, y, page, false, 0);
      }
    }
  }

  static std::vector<int32_t> pixels(int32_t page) {
    std::vector<int32_t> v;
    for (int32_t y = 0; y < 200; ++y)
      for (int32_t x = 0; x < 320; ++x) v.push_back(READPIXEL(VPAGE_FRAME(page), x, y));
    return v;
  }
};

TEST_F(TextKeptLayoutTest, DrawsAsPrintingAfresh) {
  std::mt19937 rng(20251229);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  const std::vector<std::string> pieces = {
      "a", "bb", "word", " ", "  ", "\n", "\n\n", "$", "{", "}", "${K5}", "${K-1}", "${KB3}", "${KB-1}",
      "${F1}", "${F2}", "${F-1}", "${F7}", "${LM8}", "${LM-4}", "${RM30}", "${X}", "${K", "\x08{hid}",
      "\x08", std::string(1, '\x0f') + "q", std::string(1, '\x12'), "\xe9", "W", "verylongwordwithoutspaces"};
  auto random_text = [&] {
    std::string t;
    const int32_t n = pick(0, 3) == 0 ? pick(0, 4) : pick(5, 60);
    for (int32_t k = 0; k < n; ++k) t += pieces[static_cast<size_t>(pick(0, static_cast<int32_t>(pieces.size()) - 1))];
    return t;
  };
  int32_t shown = 0;
  for (int32_t round = 0; round < 600; ++round) {
    std::string text = random_text();
    // Now and then one line wider than printing's width limit, which breaks it.
    if (round % 97 == 3) text = std::string(static_cast<size_t>(pick(125000, 250000)), "ai"[round % 2]) + text;
    const bool rendered = pick(0, 2) == 0, outline = pick(0, 1) == 1, wrap = pick(0, 1) == 1;
    const int32_t width = pick(0, 4) == 0 ? pick(0, 7) : pick(8, 400);
    const int32_t line_limit = pick(0, 2) == 0 ? pick(0, 6) : -1, first_line = pick(0, 3) == 0 ? pick(-2, 8) : 0;
    const bool cursor = pick(0, 4) == 0;
    const int32_t insert = pick(-1, static_cast<int32_t>(text.size()) + 1);
    const int32_t col = pick(0, 3) == 0 ? 0 : pick(1, 255), bgcol = pick(0, 1) ? 0 : pick(1, 255);
    auto place = [&] {
      return pick(0, 5) == 0 ? XYPair{pick(-3000, -300), pick(-3000, 400)} : XYPair{pick(-40, 200), pick(-30, 180)};
    };
    auto make = [&](XYPair at) {
      Slice* sl = text_at(at.x, at.y, text);
      TextSliceData& d = data(sl);
      d.use_render_text = rendered;
      d.outline = outline;
      d.wrap = wrap;
      d.line_limit = line_limit;
      d.first_line = first_line;
      d.show_insert = cursor;
      d.insert = insert;
      d.col = col;
      d.bgcol = bgcol;
      sl->Width = width;
      return sl;
    };
    SCOPED_TRACE(testing::Message() << "round " << round << ": \"" << text.substr(0, 80) << "\" rendered " << rendered
                                    << " outline " << outline << " wrap " << wrap << " width " << width);
    // A first draw elsewhere makes the layouts; then the slice moves, and its
    // text or a font may change in place.
    Slice* kept = make(place());
    FRAME_CLEAR(page(), 0);
    SETCLIP(0, 0, 319, 199, page());
    kept->Draw(kept, 0);
    // The whole page, a large part of it, or any rectangle (empty ones too).
    int32_t left = 0, top = 0, right = 319, bottom = 199;
    if (const int32_t kind = pick(0, 2); kind == 1) {
      left = pick(-10, 150), top = pick(-10, 90), right = pick(160, 340), bottom = pick(100, 220);
    } else if (kind == 2) {
      left = pick(-10, 330), top = pick(-10, 210);
      right = pick(0, 4) == 0 ? left - 1 : pick(left, 340), bottom = pick(0, 4) == 0 ? top - 1 : pick(top, 220);
    }
    XYPair at = place();
    // Sometimes a long line's character-block starts land just left of the clip.
    if (pick(0, 3) == 0) at.x = left - 8 * TextLayout::kPenStep * pick(1, 3) + pick(-14, 14);
    kept->ScreenX = at.x;
    kept->ScreenY = at.y;
    const int32_t change = pick(0, 5);
    if (change == 0) {
      text = random_text();
      data(kept).s = text;  // written straight into the record
    }
    // Glyphs that hang out of their cells to the left or the right.
    Font* changed = fonts[outline ? 1 : 0];
    FontLayer* layer = changed->layers[1];
    std::vector<FontChar> old_glyphs(std::begin(layer->chdata), std::end(layer->chdata));
    const int32_t old_width = changed->widths[int{'a'}];
    if (change <= 2) {
      for (FontChar& g : layer->chdata) g.offx = static_cast<int8_t>(g.offx + (change == 1 ? -3 : 6));
      changed->widths[int{'a'}] = 11;
      ++font_generation;
    }
    Slice* afresh = make(at);
    data(afresh).insert_tog = data(kept).insert_tog;
    data(afresh).s = text;
    afresh->Width = kept->Width;
    FRAME_CLEAR(page(), 0);
    FRAME_CLEAR(VPAGE_FRAME(1), 0);
    SETCLIP(left, top, right, bottom, page());
    TEXTCOLOR(91, 92);
    kept->Draw(kept, 0);
    const int32_t kept_fg = textfg, kept_bg = textbg;
    SETCLIP(left, top, right, bottom, VPAGE_FRAME(1));
    TEXTCOLOR(91, 92);
    draw_afresh(afresh);
    SETCLIP(0, 0, 319, 199, page());
    SETCLIP(0, 0, 319, 199, VPAGE_FRAME(1));
    const std::vector<int32_t> expected = pixels(1);
    EXPECT_EQ(pixels(0), expected);
    EXPECT_EQ(kept->Height, afresh->Height);
    EXPECT_EQ(kept->Width, afresh->Width);
    EXPECT_EQ(data(kept).insert_tog, data(afresh).insert_tog);
    EXPECT_EQ(data(kept).first_line, data(afresh).first_line);
    EXPECT_EQ(kept_fg, textfg);
    EXPECT_EQ(kept_bg, textbg);
    shown += std::any_of(expected.begin(), expected.end(), [](int32_t c) { return c != 0; });
    if (change <= 2) {
      std::copy(old_glyphs.begin(), old_glyphs.end(), layer->chdata);
      changed->widths[int{'a'}] = old_width;
      ++font_generation;
    }
    if (HasFailure()) break;
  }
  EXPECT_GT(shown, 150);  // the cases draw something, not only blank pages
}


// A long line scrolled left past the clip: glyphs that hang right out of
// their cells still reach into the clip from the characters just left of it.
TEST_F(TextKeptLayoutTest, GlyphsHangingIntoTheClipFromALongLineLeftOfIt) {
  FontLayer* layer = fonts[0]->layers[1];
  std::vector<FontChar> old_glyphs(std::begin(layer->chdata), std::end(layer->chdata));
  for (FontChar& g : layer->chdata) g.offx = static_cast<int8_t>(g.offx + 6);
  ++font_generation;
  const std::string text(600, 'x');
  for (int32_t x = 100 - 8 * 2 * TextLayout::kPenStep - 16; x <= 100 - 8 * 2 * TextLayout::kPenStep + 16; ++x) {
    SCOPED_TRACE(x);
    Slice* kept = text_at(x, 20, text);
    Slice* afresh = text_at(x, 20, text);
    data(kept).col = data(afresh).col = 5;
    FRAME_CLEAR(page(), 0);
    FRAME_CLEAR(VPAGE_FRAME(1), 0);
    SETCLIP(100, 0, 319, 199, page());
    kept->Draw(kept, 0);
    SETCLIP(100, 0, 319, 199, VPAGE_FRAME(1));
    draw_afresh(afresh);
    SETCLIP(0, 0, 319, 199, page());
    EXPECT_EQ(pixels(0), pixels(1));
    EXPECT_GT(count_in(5, 100, 20, 6, 8), 0);
  }
  std::copy(old_glyphs.begin(), old_glyphs.end(), layer->chdata);
  ++font_generation;
}

// A kept layout made with other colours than a draw's (the first layout of a
// rendered slice is made with the default ones; a grid line's always is)
// draws in the colours of the draw: after a line break, after lines skipped
// above the clip, and after a font change that rebuilds the palette.
TEST_F(TextKeptLayoutTest, LinesAfterTheFirstTakeTheColoursOfEachDraw) {
  const struct {
    const char* name;
    bool rendered;
    std::string text;
    int32_t clip_top;
  } cases[] = {
      {"rendered, two lines", true, "aaa\nbbb\nccc", 0},
      {"a grid line too long for one print", false, std::string(130000, 'a'), 0},
      {"rendered, lines skipped, then a font change", true, "a\nb\nc\n${F2}d", 52},
  };
  for (const auto& c : cases) {
    for (const auto& [first_bg, bg] : {std::pair{0, 7}, {7, 7}, {7, 0}, {7, 9}}) {
      SCOPED_TRACE(testing::Message() << c.name << ", background " << first_bg << " then " << bg);
      Slice* kept = text_at(10, 20, c.text);
      Slice* afresh = text_at(10, 20, c.text);
      data(kept).use_render_text = data(afresh).use_render_text = c.rendered;
      data(kept).col = 6;
      data(kept).bgcol = first_bg;
      kept->Draw(kept, 0);  // its layout made
      data(kept).col = data(afresh).col = 5;
      data(kept).bgcol = data(afresh).bgcol = bg;
      data(afresh).insert_tog = data(kept).insert_tog;
      FRAME_CLEAR(page(), 3);
      FRAME_CLEAR(VPAGE_FRAME(1), 3);
      SETCLIP(0, c.clip_top, 319, 199, page());
      kept->Draw(kept, 0);
      SETCLIP(0, c.clip_top, 319, 199, VPAGE_FRAME(1));
      draw_afresh(afresh);
      SETCLIP(0, 0, 319, 199, page());
      SETCLIP(0, 0, 319, 199, VPAGE_FRAME(1));
      EXPECT_EQ(pixels(0), pixels(1));
    }
  }
}

}  // namespace
