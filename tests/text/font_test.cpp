/*
 * Tests the bitmap font module from the raw font array up to the installed font slots. A test
 * usually draws glyphs into a blank array, loads it as a plain font, derives edged or shadowed
 * fonts from it, and compares glyph pictures, metrics and layer reference counts. Derived fonts
 * share the base's main layer, so the counts show who still holds it and each font is unloaded
 * separately. Tests that go through SETFONT use the global fonts array instead, and error paths
 * are checked through the debug log.
 */
#include "text/font.h"

#include "gfx/frame.h"
#include "os/fontdata.h"
#include "support/testutil.h"
#include "texttest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class FontTest : public TextTestBase {};

// The two lone pixels in the bottom corners make a mirrored, turned or shifted glyph differ from
// the expected picture.
const std::vector<std::string> kLetterA = {
    "..##....",  //
    ".#..#...",  //
    "#....#..",  //
    "######..",  //
    "#....#..",  //
    "#....#..",  //
    "........",  //
    "#......#",  //
};

// Ink in the very corner forces an outline to reach outside the 8x8 cell.
const std::vector<std::string> kDotTopLeft = {
    "#.......", "........", "........", "........",
    "........", "........", "........", "........",
};

TEST_F(FontTest, PlainFontUnpacksColumnBytesIntoGlyphRows) {
  std::vector<int32_t> fa = blank_font_array();
  set_glyph(fa, 'A', kLetterA);
  Font* font = FONT_LOADOLD1BIT(fa);
  ASSERT_NE(font, nullptr);
  // Layer 0 is for an outline or shadow, which a plain font lacks; layer 1 holds the glyphs
  // themselves.
  EXPECT_EQ(font->layers[0], nullptr);
  EXPECT_EQ(glyph_pic(font->layers[1], 'A'),
            "..11....\n"
            ".1..1...\n"
            "1....1..\n"
            "111111..\n"
            "1....1..\n"
            "1....1..\n"
            "........\n"
            "1......1");
  // Each glyph takes 8 x 8 = 64 pixels in one strip, so 'A' (65) starts at pixel 4160.
  EXPECT_EQ(font->layers[1]->chdata[int{'A'}].pixel_offset, 64 * 'A');
  EXPECT_EQ(font->widths[int{'A'}], 8);
  EXPECT_EQ(font->height, 8);
  EXPECT_EQ(font->line_height, 10);
  EXPECT_EQ(font->colour_count, 1);
  EXPECT_EQ(font->outline_colour, 0);
  EXPECT_EQ(font->layers[1]->refcount, 1);
  FONT_UNLOAD(&font);
  EXPECT_EQ(font, nullptr);
}

TEST_F(FontTest, TypeWordIsCharacterZerosFirstColumns) {
  std::vector<int32_t> fa = blank_font_array();
  SET_FONT_TYPE(fa, 1);
  Font* font = FONT_LOADOLD1BIT(fa);
  ASSERT_NE(font, nullptr);
  // The type shares its word with character zero's first columns, so type 1 shows up as one ink
  // pixel at the top left. Nine characters are one row of eight and its newline.
  EXPECT_EQ(glyph_pic(font->layers[1], 0).substr(0, 9), "1.......\n");
  EXPECT_EQ(glyph_pic(font->layers[1], 0).find('1', 1), std::string::npos);
  FONT_UNLOAD(&font);
}

TEST_F(FontTest, FontTypeReadsAndWritesWordZero) {
  std::vector<int32_t> fa = blank_font_array();
  EXPECT_EQ(GET_FONT_TYPE(fa), 0);
  fa[0] = 1;
  EXPECT_EQ(GET_FONT_TYPE(fa), 1);
  {
    LogWatch log;
    fa[0] = 2;
    EXPECT_EQ(GET_FONT_TYPE(fa), 0);
    // log_count searches the whole debug log, not just the part since the LogWatch, so this also
    // needs the log to hold no such line from before.
    EXPECT_EQ(log_count("Unknown font type ID 2"), 1);
  }
  {
    LogWatch log;
    SET_FONT_TYPE(fa, 5);
    EXPECT_TRUE(log.has("SET_FONT_TYPE: bad type 5"));
    // A refused type leaves the word as it was, here the 2 written above.
    EXPECT_EQ(fa[0], 2);
  }
  SET_FONT_TYPE(fa, 1);
  EXPECT_EQ(fa[0], 1);
}

// Typed text (the input layer, through INSTALL_TEXT_HOOKS) and the printable
// range follow font 0's character set.
TEST_F(FontTest, CurrentFontTypeFollowsTheInstalledFont) {
  EXPECT_EQ(current_font_type(), 0);  // no font yet
  std::vector<int32_t> fa = blank_font_array();
  SET_FONT_TYPE(fa, 1);
  SETFONT(fa);
  EXPECT_EQ(current_font_type(), 1);
  EXPECT_EQ(GET_FONT(1)->type, 1);  // the edged and shadowed copies too
  EXPECT_EQ(GET_FONT(2)->type, 1);
  fa[0] = 2;  // not a type: read as ASCII, without an error
  LogWatch log;
  SETFONT(fa);
  EXPECT_EQ(current_font_type(), 0);
  EXPECT_EQ(log_count("Unknown font type ID"), 0);
}

TEST_F(FontTest, EdgedGlyphOutlinesTheFourNeighboursOfEachInkPixel) {
  std::vector<int32_t> fa = blank_font_array();
  set_glyph(fa, 'a', kDotTopLeft);
  // Two ink pixels next to each other, to see how their outlines meet.
  set_glyph(fa, 'b', {"##......", "........", "........", "........", "........", "........",
                      "........", "........"});
  Font* base = FONT_LOADOLD1BIT(fa);
  Font* edged = FONT_CREATE_EDGED(base);
  ASSERT_NE(edged, nullptr);
  const FontLayer* outline = edged->layers[0];
  const FontChar& ch = outline->chdata[int{'a'}];
  // The 8x8 cell grows by one pixel on each side. The offset of -1 moves the larger picture back
  // so that the ink still lines up with the main layer.
  EXPECT_EQ(ch.w, 10);
  EXPECT_EQ(ch.h, 10);
  EXPECT_EQ(ch.offx, -1);
  EXPECT_EQ(ch.offy, -1);
  // Outline glyphs take 10 x 10 = 100 pixels each, so 'a' (97) starts at 9700.
  EXPECT_EQ(ch.pixel_offset, 100 * 'a');
  EXPECT_EQ(edged->outline_colour, 2);
  EXPECT_EQ(edged->colour_count, 2);
  const std::string a = glyph_pic(outline, 'a');
  // 44 characters are four rows of ten plus newlines. The ink at (0, 0) sits at (1, 1) in the
  // larger cell; its four direct neighbours are marked, while its own place and the diagonals stay
  // empty.
  EXPECT_EQ(a.substr(0, 44),
            ".2........\n"
            "2.2.......\n"
            ".2........\n"
            "..........\n");
  EXPECT_EQ(std::count(a.begin(), a.end(), '2'), 4);
  // Two ink pixels side by side: each one's ink sets the other's place.
  EXPECT_EQ(glyph_pic(outline, 'b').substr(0, 32),
            ".22.......\n"
            "2222......\n"
            ".22.......");
  // No ink, no outline.
  EXPECT_EQ(glyph_pic(outline, 'c').find('2'), std::string::npos);
  EXPECT_EQ(edged->layers[1], base->layers[1]);
  // The edged font holds a reference to the base's main layer instead of a copy, and unloading it
  // must give back just that one.
  EXPECT_EQ(base->layers[1]->refcount, 2);
  FONT_UNLOAD(&edged);
  EXPECT_EQ(base->layers[1]->refcount, 1);
  FONT_UNLOAD(&base);
}

TEST_F(FontTest, ShadowedGlyphIsAnOffsetRecolouredCopy) {
  std::vector<int32_t> fa = blank_font_array();
  set_glyph(fa, 'A', kLetterA);
  Font* base = FONT_LOADOLD1BIT(fa);
  Font* shadowed = FONT_CREATE_SHADOWED(base, 1, 2);
  ASSERT_NE(shadowed, nullptr);
  const FontLayer* shadow = shadowed->layers[0];
  ASSERT_NE(shadow, nullptr);
  // Recolouring writes pixels, so the shadow needs a sprite of its own; a shared one would turn
  // the base's glyphs into colour 2 as well.
  EXPECT_NE(shadow->sprite, base->layers[1]->sprite);
  EXPECT_EQ(shadow->refcount, 1);
  // The shift is kept in the offsets alone: the picture below has the same shape in the same
  // place, with 1 replaced by 2.
  EXPECT_EQ(shadow->chdata[int{'A'}].offx, 1);
  EXPECT_EQ(shadow->chdata[int{'A'}].offy, 2);
  EXPECT_EQ(shadowed->outline_colour, 2);
  EXPECT_EQ(glyph_pic(shadow, 'A'),
            "..22....\n"
            ".2..2...\n"
            "2....2..\n"
            "222222..\n"
            "2....2..\n"
            "2....2..\n"
            "........\n"
            "2......2");
  EXPECT_EQ(glyph_pic(shadow, 'B').find('2'), std::string::npos);
  EXPECT_EQ(glyph_pic(base->layers[1], 'A')[2], '1');  // the base keeps its own pixels
  // The shadow reaches two pixels lower, yet the font's height doesn't grow.
  EXPECT_EQ(shadowed->height, 8);
  EXPECT_EQ(shadowed->offset.x, 0);
  EXPECT_EQ(shadowed->offset.y, 0);
  FONT_UNLOAD(&shadowed);
  FONT_UNLOAD(&base);
}

TEST_F(FontTest, DerivedFontsKeepAnOutlineColourTheBaseAlreadyHas) {
  std::vector<int32_t> fa = blank_font_array();
  set_glyph(fa, 'a', kDotTopLeft);
  Font* base = FONT_LOADOLD1BIT(fa);
  Font* edged = FONT_CREATE_EDGED(base);
  Font* shadow_of_edged = FONT_CREATE_SHADOWED(edged, 1, 1);
  ASSERT_NE(shadow_of_edged, nullptr);
  // The colour stays 2 and the count stays 2, where adding another colour for the shadow would
  // have made them 3.
  EXPECT_EQ(shadow_of_edged->outline_colour, 2);
  EXPECT_EQ(shadow_of_edged->colour_count, 2);
  // The shadow replaces the outline layer; the edged font keeps its own.
  EXPECT_NE(shadow_of_edged->layers[0], edged->layers[0]);
  EXPECT_EQ(edged->layers[0]->refcount, 1);
  // One reference each for the base, the edged font and the shadowed font.
  EXPECT_EQ(base->layers[1]->refcount, 3);
  FONT_UNLOAD(&shadow_of_edged);
  FONT_UNLOAD(&edged);
  FONT_UNLOAD(&base);
}

TEST_F(FontTest, BuildersRefuseMissingOrBlankFonts) {
  struct Case {
    const char* name;
    // The lambdas capture nothing, so they convert to this plain pointer and both builders can run
    // through the same checks.
    Font* (*build)(Font*);
  };
  const Case cases[] = {
      {"FONT_CREATE_EDGED", [](Font* f) { return FONT_CREATE_EDGED(f); }},
      {"FONT_CREATE_SHADOWED", [](Font* f) { return FONT_CREATE_SHADOWED(f, 1, 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogWatch log;
    EXPECT_EQ(c.build(nullptr), nullptr);
    EXPECT_TRUE(log.has(std::string(c.name) + ": NULL font"));
    Font blank{};
    EXPECT_EQ(c.build(&blank), nullptr);
    EXPECT_TRUE(log.has(std::string(c.name) + ": blank font"));
    // A layer without a sprite gets past the blank font check and reaches the image check. It
    // lives on the stack like the font, so neither may be unloaded.
    FontLayer no_image{};
    no_image.refcount = 1;
    blank.layers[1] = &no_image;
    EXPECT_EQ(c.build(&blank), nullptr);
    EXPECT_TRUE(log.has(std::string(c.name) + ":  NULL Frame.image"));
    // A failed build must not keep a reference to the layer it was given.
    EXPECT_EQ(no_image.refcount, 1);
  }
}

TEST_F(FontTest, SetfontFillsThreeSlotsSharingTheMainLayer) {
  std::vector<int32_t> fa;
  GETDEFAULTFONT(fa);
  SETFONT(fa);
  ASSERT_NE(fonts[0], nullptr);
  ASSERT_NE(fonts[1], nullptr);
  ASSERT_NE(fonts[2], nullptr);
  EXPECT_EQ(fonts[3], nullptr);
  // One reference per filled slot: plain in 0, edged in 1, shadowed in 2.
  EXPECT_EQ(fonts[0]->layers[1]->refcount, 3);
  EXPECT_EQ(fonts[1]->layers[1], fonts[0]->layers[1]);
  EXPECT_EQ(fonts[2]->layers[1], fonts[0]->layers[1]);
  for (int c = 0; c < 256; c++) {
    EXPECT_EQ(fonts[1]->widths[c], fonts[0]->widths[c]);
    EXPECT_EQ(fonts[2]->widths[c], fonts[0]->widths[c]);
  }
  // The edged font is 8 + 2 high and drawn one pixel further in, which makes room for the outline
  // on each side; the shadowed one keeps the plain size.
  EXPECT_EQ(fonts[1]->height, 10);
  EXPECT_EQ(fonts[1]->offset.x, 1);
  EXPECT_EQ(fonts[1]->offset.y, 1);
  EXPECT_EQ(fonts[2]->height, 8);
  EXPECT_EQ(fonts[2]->offset.x, 0);

  // Again: the earlier fonts and layers go (the sanitizer build sees leaks).
  SETFONT(fa);
  // Still 3 and not more, since the second call builds a new main layer and doesn't add to the old
  // one.
  EXPECT_EQ(fonts[0]->layers[1]->refcount, 3);
  unload_fonts();
  for (Font* f : fonts) EXPECT_EQ(f, nullptr);
}

TEST_F(FontTest, BadFontNumbersGiveFontZero) {
  SETFONT(blank_font_array());
  // One number below the range, the slot SETFONT leaves empty, and one above it.
  for (int n : {-1, 3, 4}) {
    SCOPED_TRACE(n);
    {
      LogWatch log;
      // Without the second argument the fallback to font 0 is silent; with true, as below, it is
      // also logged.
      EXPECT_EQ(GET_FONT(n), fonts[0]);
      EXPECT_FALSE(log.has("invalid font num"));
    }
    LogWatch log;
    EXPECT_EQ(GET_FONT(n, true), fonts[0]);
    EXPECT_TRUE(log.has("invalid font num " + std::to_string(n)));
  }
  EXPECT_EQ(GET_FONT(2, true), fonts[2]);
}

TEST_F(FontTest, UnloadingThroughANullVariableIsReported) {
  LogWatch log;
  // Here the pointer to the variable is itself null, which is an error. The last call passes a
  // real variable that holds null.
  FONT_UNLOAD(nullptr);
  FONTLAYER_UNLOAD(nullptr);
  EXPECT_TRUE(log.has("FONT_UNLOAD: NULL font"));
  EXPECT_TRUE(log.has("FONTLAYER_UNLOAD: NULL ptr"));
  Font* none = nullptr;
  FONT_UNLOAD(&none);  // a null font is left alone
}

}  // namespace
