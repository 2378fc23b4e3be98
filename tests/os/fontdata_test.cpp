/*
 * Checks the two built-in 8 by 8 pixel fonts and the texts that identify the build. A font is a
 * flat array of 1024 values, four for each of 256 characters, and each value packs two pixel
 * columns. The helpers at the top fetch a fresh font and decode single pixels, so tests can check
 * the layout as well as raw numbers. The build tests tie the version strings to each other and to
 * TW_VERSION.
 */
#include "os/fontdata.h"
#include "os/buildinfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<int32_t> default_font() {
  std::vector<int32_t> font;
  GETDEFAULTFONT(font);
  return font;
}

std::vector<int32_t> browser_font() {
  std::vector<int32_t> font;
  GETBROWSERFONT(font);
  return font;
}

// Pixel of character c at column x, row y (0-7 each).
bool ink(const std::vector<int32_t>& font, int c, int x, int y) {
  // The low byte holds the even column, the high byte the odd one, and bit y is row y. For 'L'
  // (76) at column 5, row 6, this reads element 4 * 76 + 2 = 306, takes its high byte and tests
  // bit 6.
  int32_t word = font[4 * c + x / 2];
  int column = x % 2 ? word >> 8 : word & 0xFF;
  return (column >> y) & 1;
}

bool blank(const std::vector<int32_t>& font, int c) {
  for (int k = 0; k < 4; ++k)
    if (font[4 * c + k] != 0) return false;
  return true;
}

// These hold for the default font; the browser font also has a blank 160. Character 0 is absent
// because it has one pixel.
const std::set<int> kBlankCodes = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                                   28, 29, 30, 31, 32, 173};
const std::set<int> kBrowserChanges = {130, 133, 134, 157, 160};

}  // namespace

TEST(FontDataTest, DefaultFontFixedValues) {
  std::vector<int32_t> font = default_font();
  ASSERT_EQ(font.size(), 1024u);
  EXPECT_EQ(font[0], 1);  // character 0 is one pixel at column 0, row 0
  for (int i = 1; i < 4; ++i) EXPECT_EQ(font[i], 0) << "element " << i;
  // The space is character 32, so its four values start at 4 * 32 = 128.
  for (int i = 128; i <= 131; ++i) EXPECT_EQ(font[i], 0) << "space, element " << i;
}

TEST(FontDataTest, BlankExactlyWhereExpected) {
  std::vector<int32_t> font = default_font();
  for (int c = 0; c < 256; ++c)
    EXPECT_EQ(blank(font, c), kBlankCodes.count(c) == 1) << "character " << c;
}

TEST(FontDataTest, ValuesAreUnsigned16Bit) {
  std::vector<int32_t> font = default_font();
  // Without one value that really uses bit 15, the range check alone couldn't show that such
  // values are kept positive.
  bool high_bit_seen = false;
  for (int i = 0; i < 1024; ++i) {
    EXPECT_GE(font[i], 0) << "element " << i;
    EXPECT_LE(font[i], 0xFFFF) << "element " << i;
    high_bit_seen |= (font[i] & 0x8000) != 0;
  }
  EXPECT_TRUE(high_bit_seen);
  // '_' inks row 7 of columns 0 and 1: bit 15 set, kept positive.
  EXPECT_EQ(font[4 * '_'], 0x8080);
}

// Catches transposed rows and columns or swapped column bytes: 'L' is a stem in
// column 0 over rows 0-6 and a foot on row 6.
TEST(FontDataTest, LayoutIsColumnsOfRowBits) {
  std::vector<int32_t> font = default_font();
  // 0x7F sets bits 0 to 6, the seven rows of the stem, and leaves row 7 empty.
  EXPECT_EQ(font[4 * 'L'] & 0xFF, 0x7F);
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      // The foot spans columns 0 to 5, so pixel (5, 6) is set while (6, 6) and (0, 7) are not.
      bool expected = (x == 0 && y <= 6) || (y == 6 && x <= 5);
      EXPECT_EQ(ink(font, 'L', x, y), expected) << "column " << x << " row " << y;
    }
  }
}

TEST(FontDataTest, BrowserFontReplacesFiveCharacters) {
  std::vector<int32_t> def = default_font();
  std::vector<int32_t> browser = browser_font();
  ASSERT_EQ(browser.size(), 1024u);
  for (int c = 0; c < 256; ++c) {
    bool same = true;
    for (int k = 0; k < 4; ++k) same &= def[4 * c + k] == browser[4 * c + k];
    // Works both ways: a listed character must differ in at least one value, and an unlisted one
    // must match in all four.
    EXPECT_EQ(same, kBrowserChanges.count(c) == 0) << "character " << c;
  }
  for (int k = 0; k < 4; ++k) {
    // 628 is 4 * 157 and 640 is 4 * 160. The browser font moves this glyph down to 157 and leaves
    // its own 160 blank.
    EXPECT_EQ(browser[628 + k], def[640 + k]) << "157 takes the default font's 160";
    EXPECT_EQ(browser[4 * 134 + k], def[4 * 169 + k]) << "134 takes the default font's 169";
  }
  EXPECT_TRUE(blank(browser, 160));
  EXPECT_FALSE(blank(browser, 130));
  EXPECT_FALSE(blank(browser, 133));
}

TEST(FontDataTest, FillsGivenArray) {
  std::vector<int32_t> expected = default_font();

  // -7 lies outside the range of font values, so any element that still holds it was clearly not
  // written.
  std::vector<int32_t> longer(1030, -7);
  GETDEFAULTFONT(longer);
  ASSERT_EQ(longer.size(), 1030u);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), longer.begin()));
  for (size_t i = 1024; i < longer.size(); ++i) EXPECT_EQ(longer[i], -7) << "element " << i;

  std::vector<int32_t> shorter(10, -7);
  GETBROWSERFONT(shorter);
  // A vector that is too short has to grow to full size, and its old -7 values must be
  // overwritten; comparing whole vectors checks both.
  EXPECT_EQ(shorter, browser_font());
}

TEST(BuildInfoTest, FixedTexts) {
  EXPECT_EQ(short_version, "TARNWICK wip 20210414");
  EXPECT_EQ(version_editor_string, "TARNWICK Editor version wip");
  EXPECT_EQ(version_branch, "wip");
  EXPECT_EQ(supported_gfx_backends, "sdl2 directx classic ");
  EXPECT_EQ(version_date, 20210414);
}

TEST(BuildInfoTest, RevisionComesFromVersion) {
  int major = -1, minor = -1, patch = -1;
  // sscanf counts converted numbers, so 3 means all parts were read; text after the third is
  // ignored. A version 1.2.3 would give the revision 10203.
  ASSERT_EQ(std::sscanf(TW_VERSION, "%d.%d.%d", &major, &minor, &patch), 3) << TW_VERSION;
  EXPECT_EQ(version_revision, major * 10000 + minor * 100 + patch);
  EXPECT_EQ(version_build, "20210414." + std::to_string(version_revision) +
                               " gfx_sdl2+directx+classic music_sdl2");
}

TEST(BuildInfoTest, LongVersionLayout) {
  const std::string start = "TARNWICK wip 20210414." + std::to_string(version_revision) +
                            " gfx_sdl2+directx+classic/music_sdl2 ";
  // Must be an ASSERT: it proves that long_version is at least as long as start, and substr below
  // would throw if it were shorter.
  ASSERT_EQ(long_version.compare(0, start.size(), start), 0) << long_version;
  // compiler name and version, optional C compiler, processor, optional "pdb",
  // then the build machine
  std::regex rest(R"(^[a-z+]+ \d+\.\d+\.\d+( C .+)? [a-z0-9_]+( pdb)? Built on \S.*$)");
  // regex_match needs the whole remainder to fit, so unexpected text between the known parts fails
  // the test too.
  EXPECT_TRUE(std::regex_match(long_version.substr(start.size()), rest)) << long_version;
  EXPECT_EQ(long_version.find('\n'), std::string::npos);
}
