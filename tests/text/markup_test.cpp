/*
 * Checks the markup functions bottom up: the parser for one tag, the scanner that also judges
 * whether a tag is known and in range, then the functions that keep, strip or build tags. The
 * parser works on 0-based offsets, while the scanner is called with 1-based positions. The palette
 * limit comes from a global hook, so the scanner test installs its own and resets it before
 * checking the default.
 */
#include "text/markup.h"

#include "texttest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class MarkupTest : public TextTestBase {};

// The hook gives the highest palette number, not the count: 2 admits palettes 0, 1 and 2, so
// "${KP2}" is a tag and "${KP3}" is not.
int32_t three_palettes() { return 2; }

// Whether text, from its start, is one valid tag to its very end.
bool is_tag(const std::string& text) {
  // Positions count from 1 and tag_end is one past the closing brace: for the 6 characters of
  // "${K15}" it must be 7.
  int32_t position = 1, tag_end = 0;
  return NEXT_TEXT_MARKUP(text, position, tag_end) && position == 1 &&
         tag_end == static_cast<int32_t>(text.size()) + 1;
}

TEST_F(MarkupTest, ParseTagSplitsLettersAndAStrictInteger) {
  struct Case {
    std::string text;
    int32_t close;  // 0: not parsed
    std::string action;
    int32_t arg;
  };
  const Case cases[] = {
      {"${K15}", 5, "K", 15},
      {"${k15}", 5, "K", 15},
      {"${Kb3}", 5, "KB", 3},
      {"${K-7}", 5, "K", -7},
      {"${KP0}", 5, "KP", 0},
      {"${ABCD1}", 7, "ABCD", 1},
      {"${X1}", 4, "X", 1},
      {"${K-2147483648}", 14, "K", INT32_MIN},
      {"${K2147483647}", 13, "K", INT32_MAX},
      {"${ABCDE1}", 0, "", 0},  // a fifth letter starts the number
      {"${K}", 0, "", 0},
      {"${K015}", 0, "", 0},
      {"${K+5}", 0, "", 0},
      {"${K 5}", 0, "", 0},
      {"${K15 }", 0, "", 0},
      {"${15}", 0, "", 0},
      {"${K1", 0, "", 0},
      {"${}}", 0, "", 0},  // the first two content places can't end it
      // Too many digits for 32 bits: not the number written, so not a tag.
      {"${K4294967297}", 0, "", 0},
      {"${K2147483648}", 0, "", 0},
      {"${K-2147483649}", 0, "", 0},
      {"${K99999999999999999999}", 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string action = "?";
    int32_t arg = -99;
    // Offset 2 is the first character after "${". The result is the 0-based offset of the closing
    // brace, 5 for "${K15}", which leaves 0 free to mean failure.
    int32_t close = PARSE_TAG(c.text, 2, action, arg);
    EXPECT_EQ(close, c.close);
    if (c.close) {
      EXPECT_EQ(action, c.action);
      EXPECT_EQ(arg, c.arg);
    }
  }
}

TEST_F(MarkupTest, ScannerAcceptsOnlyKnownTagsInRange) {
  markup_hooks.last_palette_number = &three_palettes;
  struct Case {
    const char* text;
    bool tag;
  };
  const Case cases[] = {
      {"${F-1}", true},  {"${F3}", true},    {"${F4}", false},   {"${F-2}", false},
      {"${K255}", true}, {"${K256}", false}, {"${K-7}", true},   {"${KB255}", true},
      {"${KB256}", false}, {"${KP0}", true}, {"${KP2}", true},   {"${KP3}", false},
      {"${KP-1}", false}, {"${LM-5}", true}, {"${RM99999}", true}, {"${X5}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_tag(c.text), c.tag);
  }
  reset_markup_hooks();
  EXPECT_TRUE(is_tag("${KP0}"));
  EXPECT_FALSE(is_tag("${KP1}"));  // no game: palette 0 only
}

TEST_F(MarkupTest, JustAndRemoveMarkupFollowTheScanner) {
  struct Case {
    const char* text;
    const char* just;
    const char* removed;
  };
  const Case cases[] = {
      {"${K15}Hi${K-1}", "${K15}${K-1}", "Hi"},
      {"${X5}abc${K1}", "${K1}", "${X5}abc"},
      // A "${" that does not parse stops the scan: later tags stay.
      {"${hello}abc${K1}", "", "${hello}abc${K1}"},
      {"a${K1}b${hello}c${K2}", "${K1}", "ab${hello}c${K2}"},
      {"$", "", "$"},
      {"x${", "", "x${"},
      {"${K1", "", "${K1"},
      {"", "", ""},
      {"${K1}", "${K1}", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A tag with valid syntax but an unknown action, such as "${X5}", stays as text and the scan
    // goes on past it.
    EXPECT_EQ(JUST_MARKUP(c.text), c.just);
    EXPECT_EQ(REMOVE_MARKUP(c.text), c.removed);
  }
}

TEST_F(MarkupTest, ColourWrappersBuildTags) {
  EXPECT_EQ(FGCOL_TEXT("Sword", 44), "${K44}Sword${K-1}");
  EXPECT_EQ(BGCOL_TEXT("x", -1), "${KB-1}x${KB-1}");
}

}  // namespace
