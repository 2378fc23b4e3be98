/*
 * Checks strings kept in three layouts: a length word and then two characters per word, low byte
 * first; a length word and then one character per word; and a 32-bit length followed by bytes. The
 * readers of the two word layouts cut a bad length to what the maximum and the buffer allow, while
 * READ32BITSTRING reports it and returns an empty string.
 */
#include "gamedata/binstring.h"

#include "support/testutil.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Words = std::vector<int32_t>;

TEST(BinStringTest, ReadPacked) {
  // "abc" packed: length 3, then 0x6261, 0x0063.
  const Words abc = {3, 0x6261, 0x63};
  // A length of 9 with one word behind it gives just two characters. 0xE961 is held as a negative
  // word, and its high byte must still come out as 0xE9.
  struct Case {
    const char* name;
    Words buf;
    int32_t index, maxlen;
    std::string want;
  } cases[] = {
      {"whole", abc, 0, 10, "abc"},
      {"cut to maxlen", abc, 0, 2, "ab"},
      {"negative length", {-5, 0x6261}, 0, 10, ""},
      {"length past the buffer", {9, 0x6261}, 0, 10, "ab"},
      {"index past the buffer", abc, 3, 10, ""},
      {"high byte of a negative word", {2, static_cast<int16_t>(0xE961)}, 0, 10, "a\xE9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(READBINSTRING(std::span<const int32_t>(c.buf), c.index, c.maxlen), c.want);
  }
  // A stored length of 50 read with maximum 38 gives 38 characters.
  Words fifty(30, 0x7878);
  // The 29 words behind the length have room for 58 characters, so it is the maximum that cuts the
  // string, not the buffer.
  fifty[0] = 50;
  EXPECT_EQ(READBINSTRING(std::span<const int32_t>(fifty), 0, 38), std::string(38, 'x'));
  // The 16-bit word form reads alike.
  const std::vector<int16_t> shorts = {3, 0x6261, 0x63};
  EXPECT_EQ(READBINSTRING(std::span<const int16_t>(shorts), 0, 10), "abc");
}

TEST(BinStringTest, WritePackedRoundsAnOddMaximumUp) {
  // A maximum of 5 counts as 6, so six characters of abcdefg are kept. Words behind the text are
  // zeroed up to the maximum: with maximum 4 those are words 1 and 2, and word 3 keeps its 0x7777.
  struct Case {
    const char* text;
    int32_t maxlen;
    Words want;  // words 0..3 after writing into 0x7777s
  } cases[] = {
      {"ab", 5, {2, 0x6261, 0, 0}},
      {"abcdefg", 5, {6, 0x6261, 0x6463, 0x6665}},
      {"abcdefg", 6, {6, 0x6261, 0x6463, 0x6665}},
      {"", 4, {0, 0, 0, 0x7777}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " max " + std::to_string(c.maxlen));
    Words buf(4, 0x7777);
    WRITEBINSTRING(c.text, buf, 0, c.maxlen);
    EXPECT_EQ(buf, c.want);
    // Reads with one more than the maximum, since an odd maximum of 5 may have stored 6
    // characters.
    EXPECT_EQ(READBINSTRING(std::span<const int32_t>(buf), 0, c.maxlen + 1),
              std::string(c.text).substr(0, static_cast<size_t>(buf[0])));
  }
  // Words past the end of the buffer are skipped.
  Words tiny(2, 0);
  WRITEBINSTRING("abcdef", tiny, 0, 6);
  // The length word still says 6 although only two characters fitted.
  EXPECT_EQ(tiny, (Words{6, 0x6261}));
}

TEST(BinStringTest, OnePerWord) {
  // Writing abc with maximum 8 and skip 1 at offset 2.
  Words buf(14, 0x7777);
  // The length goes to word 2, word 3 is skipped and left as it was, and words 4 to 11 take the
  // characters, with zeros after the text.
  WRITEBADBINSTRING("abc", buf, 2, 8, 1);
  EXPECT_EQ(buf, (Words{0x7777, 0x7777, 3, 0x7777, 97, 98, 99, 0, 0, 0, 0, 0, 0x7777, 0x7777}));
  EXPECT_EQ(READBADBINSTRING(buf, 2, 8, 1), "abc");

  // The length counts words, not characters returned: after the skipped 300, the c in the third
  // word is still read.
  struct Case {
    const char* name;
    Words buf;
    int32_t maxlen;
    std::string want;
  } cases[] = {
      {"plain", {2, 'h', 'i'}, 8, "hi"},
      {"cut to maxlen", {3, 'a', 'b', 'c'}, 2, "ab"},
      {"negative length", {-1, 'a'}, 8, ""},
      {"a character word of 300 is skipped", {3, 'a', 300, 'c'}, 8, "ac"},
      {"a negative character word is skipped", {2, -65, 'z'}, 8, "z"},
      {"length past the buffer", {5, 'a', 'b'}, 8, "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(READBADBINSTRING(c.buf, 0, c.maxlen, 0), c.want);
  }
}

TEST(BinStringTest, Read32BitStringRefusesLengthsPastItsBuffer) {
  const std::string stored = bytes({3, 0, 0, 0, 'a', 'b', 'c', 'd'});
  const auto* p = reinterpret_cast<const unsigned char*>(stored.data());
  EXPECT_EQ(READ32BITSTRING(p, p + stored.size()), "abc");
  const std::string empty = bytes({0, 0, 0, 0});
  const auto* e = reinterpret_cast<const unsigned char*>(empty.data());
  EXPECT_EQ(READ32BITSTRING(e, e + 4), "");

  struct Case {
    const char* name;
    std::string bytes;
  } bad[] = {
      {"length one past the end", bytes({5, 0, 0, 0, 'a', 'b', 'c', 'd'})},
      {"negative length", bytes({0xFF, 0xFF, 0xFF, 0xFF, 'a'})},
      {"huge length", bytes({0xFF, 0xFF, 0xFF, 0x7F, 'a'})},
      {"no room for the length", bytes({1, 0, 0})},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.name);
    ReportCapture reports;
    const auto* q = reinterpret_cast<const unsigned char*>(c.bytes.data());
    EXPECT_EQ(READ32BITSTRING(q, q + c.bytes.size()), "");
    EXPECT_NE(reports.only().find("read32bitstring"), std::string::npos);
  }
}

}  // namespace
