/*
 * Feeds text helpers small inputs and compares the exact strings they return: escape codes, number
 * and time formats, colour markup, cutting to a pixel width, trigger lookup, and finally a text
 * box drawn on a page. Warnings leave the helpers through hooks, so the fixture routes
 * notifications into one shared vector and empties it before each test. Results that depend on the
 * font need it chosen first, by use_latin1_font for the character set or by use_block_font for
 * glyphs 8 pixels wide. The box test measures its drawing by scanning page 0 for the colour of
 * each part.
 */
#include "gamedata/texthelpers.h"

#include "blockfont.h"
#include "gamedata/scripttables.h"
#include "gfxresourcetest.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<std::string> notifications;
// Installed by SetUp as the notification hook: it keeps the text, ignores the number and returns
// 0.
int record_notification(const std::string& msg, int) {
  notifications.push_back(msg);
  return 0;
}
// A game font whose character set is Latin-1.
void use_latin1_font() {
  std::vector<int32_t> font(kFontArrayLength, 0);
  SET_FONT_TYPE(font, 1);
  SETFONT(font);
}

class TextHelpersTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    notifications.clear();
    debug_hooks.NOTIFICATION = &record_notification;
  }
  void TearDown() override {
    input_hooks = default_input_hooks;
    // The trigger table is a global that DecodeTrigger fills, so it is emptied here, before the
    // base class tears down the rest.
    gamedata_game.trigger_table.clear();
    GameDataTest::TearDown();
  }
};

// A numeric code is a backslash and three decimal digits, not octal: \065 is 65, the letter A.
// Codes start with 0, 1 or 2, so \300 passes through untouched, while \256 is read as a code,
// found too large and dropped with a message. A raw tab becomes spaces up to the next multiple of
// 4, two of them at column 2 and four at column 4, whereas the code \t yields a real tab.
TEST_F(TextHelpersTest, DecodeBackslashCodes) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;
    std::string shown;  // part of the one message shown, "" for none
  } cases[] = {
      {"double backslash", "a\\\\b", "a\\b", ""},
      {"decimal code", "\\065", "A", ""},
      {"named codes", "\\n\\r\\t", "\n\r\t", ""},
      {"above 255", "x\\256y", "xy", "ctx Bogus backslash ascii escape code (larger than 255) in string \"x\\256y\""},
      {"3 starts no code", "\\300", "\\300", ""},
      {"not an escape", "\\9", "\\9", ""},
      {"bogus digit run", "\\0x5", "5", "ctx Bogus backslash ascii escape code in string \"\\0x5\""},
      {"ends after a backslash", "ab\\", "ab", "ctx Bogus backslash code (mode=1) at end of string \"ab\\\""},
      {"ends inside digits", "\\02", "", "(mode=2)"},
      {"tab at column 2", "ab\tc", "ab  c", ""},
      {"tab at column 4", "abcd\te", "abcd    e", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notifications.clear();
    bool warn = true;
    EXPECT_EQ(DECODE_BACKSLASH_CODES(c.text, "ctx", warn), c.want);
    if (c.shown.empty()) {
      EXPECT_TRUE(notifications.empty());
    } else {
      ASSERT_EQ(notifications.size(), 1u);
      EXPECT_NE(notifications[0].find(c.shown), std::string::npos) << notifications[0];
    }
  }
}

TEST_F(TextHelpersTest, NonprintableCharactersAreLoggedAndShownWhenAsked) {
  LogWatch log;
  bool warn = false;
  // The literal is split because a hex escape swallows every hex digit after it: \x07b would be
  // the single character 0x7B.
  EXPECT_EQ(DECODE_BACKSLASH_CODES("a\x07" "b", "list.txt", warn), "a\x07" "b");
  EXPECT_TRUE(log.has("decode_backslash_codes: found nonprintable char 7"));
  EXPECT_TRUE(notifications.empty());
  warn = true;
  DECODE_BACKSLASH_CODES("\xC8", "list.txt", warn);
  ASSERT_EQ(notifications.size(), 1u);
  EXPECT_NE(notifications[0].find("list.txt This string contains characters which apparently aren't in your font. "
                                  "Maybe your text editor saved the file using the wrong encoding? Expected 7-bit "
                                  "ASCII. (Press ESC to skip warnings)\n\n\xC8"),
            std::string::npos);
  // The message offers ESC to skip warnings; the flag still being true means that the next string
  // is checked and reported too.
  EXPECT_TRUE(warn);
  // A Latin-1 font shows 200.
  notifications.clear();
  use_latin1_font();
  DECODE_BACKSLASH_CODES("\xC8", "list.txt", warn);
  EXPECT_TRUE(notifications.empty());
}

TEST_F(TextHelpersTest, EscapingAndFiltering) {
  // The codes written are decimal, so 0xC8 becomes \200, and a backslash is doubled so that
  // decoding can tell it from the start of a code.
  EXPECT_EQ(ESCAPE_NONPRINTABLE_ASCII("a\\b\n\r\t\x07\xC8~"), "a\\\\b\\n\\r\\t\\007\\200~");
  std::string every;
  // Appending char by char gets byte 0 in as well, where a C string would end. Escaping all 256
  // values and decoding them again must lose nothing.
  for (int c = 0; c < 256; ++c) every += static_cast<char>(c);
  bool warn = false;
  EXPECT_EQ(DECODE_BACKSLASH_CODES(ESCAPE_NONPRINTABLE_ASCII(every), "", warn), every);
  EXPECT_EQ(REMOVE_NONPRINTABLE_ASCII("a\nb\tc\x7F\xA0\xC8"), "abc");
  // With Latin-1, 200 counts as printable, but 160, the no-break space, is still escaped and
  // removed.
  use_latin1_font();
  EXPECT_EQ(ESCAPE_NONPRINTABLE_ASCII("\xC8\xA0"), "\xC8\\160");
  EXPECT_EQ(REMOVE_NONPRINTABLE_ASCII("a\nb\tc\x7F\xA0\xC8"), "abc\xC8");

  // Punctuation is dropped rather than replaced, and the flag decides whether spaces stay. Of the
  // punctuation tried below, only the underscore, colon, apostrophe and question mark survive.
  EXPECT_EQ(SANITIZE_SCRIPT_IDENTIFIER("my.lookup code", false), "mylookupcode");
  EXPECT_EQ(SANITIZE_SCRIPT_IDENTIFIER("my.lookup code", true), "mylookup code");
  EXPECT_EQ(SANITIZE_SCRIPT_IDENTIFIER("`!@#$%^&*()-+=[]{}\\|<>,.;/\"_:'?\t", false), "_:'?");
}

// The second number counts significant digits but doesn't round away the integer part: 1234.4 at 2
// digits gives 1234, not 1200. A value as large as 123456789 goes to exponent form, trailing zeros
// are dropped, a tiny value reads as 0, and 99.95 at 3 digits rounds up to 100.
TEST_F(TextHelpersTest, FormatFloat) {
  struct Case {
    double value;
    int32_t sig;
    const char* want;
  } cases[] = {
      {3.14159, 3, "3.14"}, {2.0, 3, "2"},        {0.000012345, 3, "0"}, {0.0, 3, "0"},
      {123456789, 3, "1.23e+08"}, {1234.4, 2, "1234"}, {-0.5, 2, "-0.5"}, {99.95, 3, "100"},
      {NAN, 3, "nan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " " + std::to_string(c.sig));
    EXPECT_EQ(FORMAT_FLOAT(c.value, c.sig), c.want);
  }
  EXPECT_EQ(_FORMAT_PERCENT(0.125, 3), "12.5%");
}

TEST_F(TextHelpersTest, MarkupAndSmallTexts) {
  // Without a text the tag is left open; with one, a -1 tag follows the text and ends the colour.
  EXPECT_EQ(FGTAG(5), "${K5}");
  EXPECT_EQ(FGTAG(5, "hi"), "${K5}hi${K-1}");
  EXPECT_EQ(BGTAG(-3, "hi"), "${KB-3}hi${KB-1}");
  const int32_t colour = 9;
  EXPECT_EQ(_HIGHLIGHT_TEXT("hi", &colour), "${KB9}hi${KB-1}");
  // Backticks work in pairs, the first opening the colour and the second closing it. Text without
  // them comes back unmarked, while HILITE wraps the whole string.
  EXPECT_EQ(TICKLITE("a`b`c", 5), "a${K5}b${K-1}c");
  EXPECT_EQ(TICKLITE("plain", 5), "plain");
  EXPECT_EQ(HILITE("x", 7), "${K7}x${K-1}");

  // Colour -1 flashes between UI colours 3 and 4 with the tick toggle.
  drawing_hooks.uilook = [](int32_t role) { return 100 + role; };
  // The hook returns 100 + role, so 103 and 104 in the tags reveal that roles 3 and 4 were asked
  // for.
  dowait_parity = 0;
  EXPECT_EQ(HILITE("x"), "${K103}x${K-1}");
  dowait_parity = 1;
  EXPECT_EQ(TICKLITE("`x`"), "${K104}x${K-1}");

  // Zero reads as ON and -1 as OFF, the reverse of a plain truth test.
  EXPECT_EQ(ONOROFF(0), "ON");
  EXPECT_EQ(ONOROFF(-1), "OFF");
}

// 3725 seconds are 1 hour, 2 minutes and 5 seconds. %M and %S give two-digit remainders, while %m
// and %s count the whole time, 62 minutes or 3725 seconds. An unknown letter stands for itself,
// and a lone % at the end vanishes.
TEST_F(TextHelpersTest, Seconds2Str) {
  struct Case {
    int32_t seconds;
    const char* format;
    const char* want;
  } cases[] = {
      {3725, "%h:%M:%S", "1:02:05"}, {3725, "%m min", "62 min"}, {3725, "%q", "q"},
      {3725, "%s%%", "3725%"},       {36005, "%H.%M", "10.00"},  {5, "%S%", "05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(SECONDS2STR(c.seconds, c.format), c.want);
  }
  INSTALL_TEXT_HELPER_HOOKS();
  EXPECT_EQ(pacing_hooks.SECONDS2STR(125, "%m:%S and %s"), "2:05 and 125");
}

TEST_F(TextHelpersTest, CuttingToAWidth) {
  // Each glyph is 8 pixels wide, so 40 pixels hold five. The dots take up three of those, which
  // leaves two letters; at 72 pixels six letters remain.
  use_block_font();
  EXPECT_EQ(TEXT_LEFT("abcdefghij", 80), "abcdefghij");
  EXPECT_EQ(TEXT_LEFT("abcdefghij", 40, false, false), "abcde");
  // With the last argument true, closing tags go in at the cut, ahead of the dots, so that markup
  // opened in the kept part doesn't run on past it.
  EXPECT_EQ(TEXT_LEFT("abcdefghij", 40, true, true), "ab${K-1}${KB-1}${F-1}...");
  EXPECT_EQ(TEXT_RIGHT("abcdefghij", 40, false, false), "fghij");
  EXPECT_EQ(TEXT_RIGHT("abcdefghij", 40, true, false), "...ij");
  EXPECT_EQ(TEXT_RIGHT("abcdefghij", 72, true, false), "...efghij");

  // Markup takes no room, and the cut-off beginning's markup is kept.
  EXPECT_EQ(TEXT_LEFT("${K5}abcdefghij", 40, false, true), "${K5}abcde${K-1}${KB-1}${F-1}");
  EXPECT_EQ(TEXT_RIGHT("${K5}ab${KB2}cdefghij", 40, false, true), "${K5}${KB2}fghij");
}

TEST_F(TextHelpersTest, DecodeTrigger) {
  gamedata_game.trigger_table = {{"on_start", 7}, {"lost", 0}};
  std::vector<std::pair<std::string, int>> errors;
  // A lambda without captures can still use a static, so the hook reaches the local vector through
  // this pointer.
  static std::vector<std::pair<std::string, int>>* sink;
  sink = &errors;
  debug_hooks.SCRIPTERR = [](const std::string& msg, int level) { sink->push_back({msg, level}); };
  // Numbers from 16384 on index the trigger table, so 16384 is entry 0 and yields its id 7.
  // Smaller numbers are ids already and come back unchanged. Entry 1 has id 0, which gives 0, with
  // an error only when the second argument asks for one.
  EXPECT_EQ(DECODETRIGGER(12), 12);
  EXPECT_EQ(DECODETRIGGER(16384), 7);
  EXPECT_EQ(DECODETRIGGER(16386), 16386);  // past the table
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(DECODETRIGGER(16385, false), 0);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(DECODETRIGGER(16385, true), 0);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].first, "Tried to use script 'lost' but none with that name. (It was missing last time "
                             "scripts were re-imported. Use \"Find broken script triggers\" in the editor.)");
  EXPECT_EQ(errors[0].second, 6);
}

TEST_F(TextHelpersTest, BoundArg) {
  LogWatch log;
  // Both bounds belong to the range: 3 passes with an upper bound of 3, and 4 is refused and
  // logged.
  EXPECT_TRUE(BOUND_ARG(3, 0, 3, "slot", "setslot", 1));
  EXPECT_FALSE(BOUND_ARG(4, 0, 3, "slot", "setslot", 1));
  EXPECT_TRUE(log.has("setslot: invalid slot 4"));
}

// Gives the edge, the background and the text colours of their own, 21, 22 and 100 + role, so that
// extent can find each part of a drawn box by colour alone.
class BasicTextboxTest : public GfxResourceTest {
 protected:
  void SetUp() override {
    GfxResourceTest::SetUp();
    use_block_font();
    gamedata_run.boxlook[2] = {.edgecol = 21, .bgcol = 22, .border = 0};
    drawing_hooks.uilook = [](int32_t role) { return 100 + role; };
  }
  // The smallest rectangle holding every pixel of colour, or w 0.
  static RectType extent(int32_t colour) {
    Frame* fr = vpages[0];
    // The bounds start inside out, so the first match sets all four; x1 still being -1 afterwards
    // means that no pixel matched.
    int32_t x0 = fr->w, y0 = fr->h, x1 = -1, y1 = -1;
    for (int32_t y = 0; y < fr->h; ++y)
      for (int32_t x = 0; x < fr->w; ++x)
        if (READPIXEL(fr, x, y) == colour) {
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    if (x1 < 0) return {0, 0, 0, 0};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  }
};

TEST_F(BasicTextboxTest, TheBoxIsStyle2AroundTheWrappedText) {
  Frame* fr = vpages[0];
  ASSERT_EQ(fr->w, 320);
  const XYPair text = TEXTSIZE("Hello", 300, 1, true);  // the edged font: 11 high

  // Full width 300 on the 320-wide page; the y code 0 puts the text's top at 6.
  CLEARPAGE(0, 0);
  // The box reaches 5 pixels beyond the text on each side: 300 becomes 310, centred at (320 - 310)
  // / 2 = 5, and the text top 6 puts the edge at 1. The result lies 5 rows below the box, so a
  // next box given it as its text top starts right where this one ends.
  EXPECT_EQ(BASIC_TEXTBOX("Hello", -1, 0, 0), 6 + text.y + 10);
  const RectType box = extent(21);
  EXPECT_EQ(box.x, 5);
  EXPECT_EQ(box.y, 1);
  EXPECT_EQ(box.wide, 310);
  EXPECT_EQ(box.high, text.y + 10);
  EXPECT_EQ(READPIXEL(fr, 6, 2), 22) << "the background inside the edge";
  // Colour -1 is UI colour 13 "Text"; the edged font draws its glyphs one
  // pixel in from the pen, inside their outline.
  const RectType words = extent(113);
  EXPECT_EQ(words.x, 10 + 1) << "the text starts at the left of the 300-pixel column";
  EXPECT_EQ(words.y, 6 + 1);
  EXPECT_EQ(words.wide, 5 * 8);  // five blocks
  EXPECT_EQ(words.high, 8);

  // Shrunk to the text, its top at 50, in colour 7; no border sprite, the edge stays.
  CLEARPAGE(0, 0);
  const XYPair hi = TEXTSIZE("Hi", 200, 1, true);
  ASSERT_EQ(hi.x, 17);  // two blocks and the outline
  EXPECT_EQ(BASIC_TEXTBOX("Hi", 7, 0, 50, 200, true, true), 50 + hi.y + 10);
  // 17 pixels of text and 5 on each side make 27. (320 - 27) / 2 = 146.5 goes up to 147, and the
  // text begins 5 further on, at 152.
  const RectType small = extent(21);
  EXPECT_EQ(small.wide, 27);
  EXPECT_EQ(small.x, 147) << "centred, the half pixel to the right";
  EXPECT_EQ(small.y, 45);
  EXPECT_EQ(small.high, hi.y + 10);
  const RectType shown = extent(7);
  EXPECT_EQ(shown.y, 50 + 1);
  EXPECT_EQ(shown.wide, 16);
  EXPECT_EQ(shown.x, 152 + 1) << "the 17-pixel text centred";
}

}  // namespace
