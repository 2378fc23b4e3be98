/*
 * Checks the string helpers of util/strings.h one at a time, from parsing, wrapping and replacing
 * to bit arrays, a small string cache, key names and reading keys. Where a helper has many edge
 * cases, a table of rows is run through one loop, and a trace built from the row's input tells
 * which row failed. Output arguments start with values that no correct call would leave there by
 * accident, so both a missing write and a stray one show. Helpers that report bad arguments are
 * called while a LogWatch is alive, and its text is then searched for the message. Within a test
 * the order of statements often matters, because later checks build on an array, position or cache
 * that earlier calls changed.
 */
#include "util/strings.h"

#include "support/testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

using testing::HasSubstr;
using testing::Not;

namespace {

// ---------------------------------------------------------------------------
// Parsing

TEST(StringsTest, ParseIntAcceptsOnlyWholeDecimalIntegers) {
  // On rows with ok false the value is only filler: the loop then expects the output to be
  // unchanged instead.
  struct Case {
    const char* text;
    bool strict;
    bool ok;
    int32_t value;
  };
  // Strict mode refuses leading blanks and leading zeros, yet accepts "0" and "-0". Loose mode
  // skips whitespace in front, but in both modes a plus sign or anything after the digits fails.
  // Values beyond 32 bits are not errors: 2147483648 is 2^31, which wraps to INT32_MIN.
  const Case cases[] = {
      {"12", false, true, 12},
      {" 12", false, true, 12},
      {" 12", true, false, 0},
      {"\t\n\v\f\r 7", false, true, 7},
      {"12 ", false, false, 0},
      {"1 2", false, false, 0},
      {"-", false, false, 0},
      {"-", true, false, 0},
      {" -", false, false, 0},
      {"", false, false, 0},
      {"   ", false, false, 0},
      {"-12", false, true, -12},
      {"+12", false, false, 0},
      {"--1", false, false, 0},
      {"- 1", false, false, 0},
      {"1a", false, false, 0},
      {"0x10", false, false, 0},
      {"0", true, true, 0},
      {"-0", true, true, 0},
      {"007", true, false, 0},
      {"-07", true, false, 0},
      {"007", false, true, 7},
      {"10", true, true, 10},
      {"2147483647", false, true, INT32_MAX},
      {"-2147483648", false, true, INT32_MIN},
      {"2147483648", false, true, INT32_MIN},   // wraps
      {"-2147483649", false, true, INT32_MAX},  // wraps
      {"4294967297", false, true, 1},           // 2^32 + 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\" strict " + (c.strict ? "yes" : "no"));
    // No row expects 99, so a success that stored nothing would show as well.
    int32_t out = 99;
    EXPECT_EQ(PARSE_INT(c.text, &out, c.strict), c.ok);
    EXPECT_EQ(out, c.ok ? c.value : 99);  // untouched on failure
  }
}

// A null text is a failed parse, not a crash, and a null output pointer asks only whether the text
// is valid.
TEST(StringsTest, ParseIntNullsAndCStringEnd) {
  EXPECT_FALSE(PARSE_INT(static_cast<const char*>(nullptr), nullptr, false));
  EXPECT_TRUE(PARSE_INT("5", nullptr, false));
  int32_t out = 0;
  EXPECT_TRUE(PARSE_INT(std::string_view("12\0x", 4), &out, false));  // ends at the zero byte
  EXPECT_EQ(out, 12);

  // STR2INT has no success flag: the second argument comes back when parsing fails, so a caller
  // can't tell that default from the same number in the text. The optional third argument turns on
  // strict parsing, which is why " 42" gives -1 here.
  EXPECT_EQ(STR2INT("42", -1), 42);
  EXPECT_EQ(STR2INT("4 2", -1), -1);
  EXPECT_EQ(STR2INT(" 42", -1, true), -1);
  EXPECT_EQ(STR2INT(static_cast<const char*>(nullptr), 5), 5);
  EXPECT_EQ(STR2INT(std::string("-3"), 0), -3);
}

TEST(StringsTest, Str2BoolWordsNumbersAndDefault) {
  struct Case {
    const char* text;
    int32_t expected;
  };
  // True is -1 and false is 0, and the default 9 is neither, so a fallback can't pass for an
  // answer. Blanks around the text and letter case don't matter, but the whole text must be one
  // known word or an integer: "yes please" and "1.0" both fall back.
  const Case cases[] = {
      {" Yes ", -1}, {"TRUE", -1}, {"on", -1}, {"No", 0}, {"  off", 0}, {"False", 0},
      {"2", -1},     {"-5", -1},   {"0", 0},   {" 1 ", -1},
      {"maybe", 9},  {"", 9},      {"   ", 9}, {"yes please", 9}, {"y", 9}, {"1.0", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(STR2BOOL(c.text, 9), c.expected);
  }
}

TEST(StringsTest, SplitStrIntTakesUpToFourLettersThenAStrictInteger) {
  struct Case {
    const char* text;
    bool ok;
    const char* prefix;  // what prefix holds afterwards (it starts as "old")
    int32_t number;      // what number holds afterwards (it starts as 77)
  };
  // The prefix is stored as soon as there is at least one letter, even if the number then fails.
  // For "abcde5" the four-letter limit leaves "e5", which is no integer, so prefix becomes "abcd"
  // while number stays 77. The literal "\xe9" "5" is in two parts because a hex escape would
  // otherwise take in the 5.
  const Case cases[] = {
      {"lv12", true, "lv", 12},    {"abcd5", true, "abcd", 5}, {"x-3", true, "x", -3},
      {"X0", true, "X", 0},        {"abcde5", false, "abcd", 77}, {"x03", false, "x", 77},
      {"x 3", false, "x", 77},     {"x", false, "x", 77},        {"12", false, "old", 77},
      {"", false, "old", 77},      {"\xe9" "5", false, "old", 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    std::string prefix = "old";
    int32_t number = 77;
    EXPECT_EQ(SPLIT_STR_INT(c.text, prefix, number), c.ok);
    EXPECT_EQ(prefix, c.prefix);
    EXPECT_EQ(number, c.number);
  }
  std::string prefix = "old";
  int32_t number = 77;
  // With a null text the call must fail before it needs either output.
  EXPECT_FALSE(SPLIT_STR_INT(nullptr, prefix, number));
}

// The result depends on the current day, so the fixed dates below are compared by subtracting two
// ages, which cancels today out. The earlier date has the larger age. The junk text is ten
// characters long like a real date, and so gets past the length check.
TEST(StringsTest, DaysSinceDatestrCountsCalendarDays) {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char today[16];
  std::strftime(today, sizeof today, "%Y-%m-%d", &local);
  // Both answers are accepted so that the test can run at any hour.
  int32_t d = DAYS_SINCE_DATESTR(today);
  EXPECT_TRUE(d == 0 || d == 1) << d;  // 1 from noon on

  // Leap year 2000: 31 + 29 days from January 1st to March 1st.
  EXPECT_EQ(DAYS_SINCE_DATESTR("2000-01-01") - DAYS_SINCE_DATESTR("2000-03-01"), 60);
  // A year from March to March is 366 days here because February 29th, 2000 lies in between.
  EXPECT_EQ(DAYS_SINCE_DATESTR("1999-03-01") - DAYS_SINCE_DATESTR("2000-03-01"), 366);
  // Separators are not checked; a month past 12 carries into the next year.
  EXPECT_EQ(DAYS_SINCE_DATESTR("2000/03/01"), DAYS_SINCE_DATESTR("2000-03-01"));
  EXPECT_EQ(DAYS_SINCE_DATESTR("2000-13-01"), DAYS_SINCE_DATESTR("2001-01-01"));
  // Junk reads as year 0: very long ago.
  EXPECT_GT(DAYS_SINCE_DATESTR("keepalive!"), 700000);
}

TEST(StringsTest, DaysSinceDatestrLogsABadLength) {
  LogWatch log;
  // The text has 8 characters where a date has 10, so the answer is 0 and the message quotes the
  // text. A caller that sees only the 0 can't tell this from today.
  EXPECT_EQ(DAYS_SINCE_DATESTR("2000-1-1"), 0);
  EXPECT_THAT(log.text(), HasSubstr("! days_since_datestr: bad datestr 2000-1-1"));
}

// ---------------------------------------------------------------------------
// Splitting, wrapping, replacing

TEST(StringsTest, SplitKeepsEmptyPieces) {
  struct Case {
    const char* text;
    const char* sep;
    std::vector<std::string> pieces;
  };
  // The number of pieces is one more than the number of separators found, so an empty text still
  // gives one empty piece. An empty separator splits nothing, and a longer one must match as a
  // whole: the single colon in "b:c" stays.
  const Case cases[] = {
      {"", ",", {""}},
      {"abc", ",", {"abc"}},
      {"a,b,", ",", {"a", "b", ""}},
      {",a", ",", {"", "a"}},
      {"a,,b", ",", {"a", "", "b"}},
      {",", ",", {"", ""}},
      {"a,b", "", {"a,b"}},
      {"a::b:c", "::", {"a", "b:c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\" at \"" + c.sep + "\"");
    // The old entries must be gone afterwards, which shows that SPLIT replaces the contents and
    // doesn't append.
    std::vector<std::string> pieces = {"stale", "stale"};
    SPLIT(c.text, pieces, c.sep);
    EXPECT_EQ(pieces, c.pieces);
  }
  std::vector<std::string> pieces;
  // Without a third argument the separator is a line feed, and the one at the end of the text
  // yields a last empty piece.
  SPLIT("x\ny\n", pieces);
  EXPECT_EQ(pieces, (std::vector<std::string>{"x", "y", ""}));
}

TEST(StringsTest, WordwrapBreaksAtSpacesLineBreaksAndTheWidth) {
  struct Case {
    int32_t width;
    const char* text;
    const char* expected;
  };
  // A space or line break used as the break is replaced, while a cut inside a word drops nothing.
  // At width 6, "one two three" has its last space within reach at index 3, so the first line is
  // "one"; the rest is wrapped afresh and gives "two" and "three". A line break that comes right
  // after a full line serves as that line's end, so "ab\n" at width 2 gains no second one.
  const Case cases[] = {
      {3, "abc def", "abc\ndef"},
      {3, "abc", "abc"},
      {5, "abc", "abc"},
      {3, "abcdefgh", "abc\ndef\ngh"},         // words cut at the width
      {3, "abc ", "abc\n"},                    // the break falls on the last space
      {3, "abc\ndef", "abc\ndef"},             // line break right after width characters
      {10, "ab\ncd efgh ijkl", "ab\ncd efgh\nijkl"},
      {10, "a bcdefghijklmnop", "a bcdefghi\njklmnop"},  // a space in the front half is not used
      {6, "one two three", "one\ntwo\nthree"},
      {1, "ab", "a\nb"},
      {0, "ab", "a\nb"},                       // widths below 1 count as 1
      {3, "x\n\ny", "x\n\ny"},
      {2, "ab\n", "ab\n"},
      {1, "ab\n", "a\nb\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\" width " + std::to_string(c.width));
    EXPECT_EQ(WORDWRAP(c.text, c.width), c.expected);
  }
  // The third argument is both the break that is inserted and the one recognised in the input: the
  // space becomes "|", and the "|" already there ends the second line.
  EXPECT_EQ(WORDWRAP("abc def|gh", 3, "|"), "abc|def|gh");
}

// Wraps each text, splits the result and asks where every line began in the unwrapped text. For
// "abc def" at width 3 the starts are 0 and 4, since the space was dropped, but "abcdefgh" cut at
// width 3 gives 0, 3 and 6.
TEST(StringsTest, SplitLinePositionsFollowsWrappedText) {
  const char* texts[] = {"abc def", "abc ", "abcdefgh ijk", "one two\nthree four five\n\nsix",
                         "a  b   c", "", "word"};
  for (const char* text : texts) {
    for (int32_t width : {1, 2, 3, 4, 7}) {
      SCOPED_TRACE(std::string("\"") + text + "\" width " + std::to_string(width));
      LogWatch log;
      std::vector<std::string> lines;
      SPLIT(WORDWRAP(text, width), lines);
      // The -5 must disappear, as starts is refilled and not extended.
      std::vector<int32_t> starts = {-5};
      SPLIT_LINE_POSITIONS(text, lines, starts, "\n");
      // This has to stop the test on a mismatch, because the loop indexes both vectors with the
      // same i.
      ASSERT_EQ(starts.size(), lines.size());
      for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(std::string(text).substr(static_cast<size_t>(starts[i]), lines[i].size()), lines[i]);
      EXPECT_THAT(log.text(), Not(HasSubstr("split_line_positions")));
    }
  }
}

// One starts vector serves all three calls, so its expected size also shows that each call begins
// anew. The positions are filled in even when the lines don't fit: the first call still gives 0
// for "abc", and the second gives one entry for each of its two lines.
TEST(StringsTest, SplitLinePositionsReportsLinesThatDontFit) {
  std::vector<int32_t> starts;
  {
    LogWatch log;
    SPLIT_LINE_POSITIONS("abcdef", {"abc"}, starts, "\n");  // text left over
    EXPECT_THAT(log.text(), HasSubstr("split_line_positions buggy or called with bad args"));
    EXPECT_EQ(starts, (std::vector<int32_t>{0}));
  }
  {
    LogWatch log;
    SPLIT_LINE_POSITIONS("ab", {"ab", "cd"}, starts, "\n");  // lines left over
    EXPECT_THAT(log.text(), HasSubstr("split_line_positions buggy or called with bad args"));
    EXPECT_EQ(starts.size(), 2u);
  }
  {
    LogWatch log;
    SPLIT_LINE_POSITIONS("ab", {"abcdef"}, starts, "\n");  // past the end
    EXPECT_THAT(log.text(), HasSubstr("split_line_positions buggy or called with bad args"));
  }
}

TEST(StringsTest, ReplacestrCountsAndNeverRescans) {
  struct Case {
    const char* text;
    const char* search;
    const char* replacement;
    int32_t maxcount;
    bool caseinsensitive;
    const char* expected;
    int32_t count;
  };
  // A maxcount of -1 sets no limit and 0 replaces nothing. Searching goes on after the inserted
  // text: with "a" to "aa" and a limit of 2, "aaa" becomes "aa" + "aa" + "a", five letters.
  // Matches don't overlap, so "aaaa" holds "aa" twice, and an empty search text matches nowhere.
  const Case cases[] = {
      {"aaa", "a", "aa", -1, false, "aaaaaa", 3},
      {"aaa", "a", "aa", 2, false, "aaaaa", 2},
      {"aaa", "a", "b", 0, false, "aaa", 0},
      {"aaaa", "aa", "a", -1, false, "aa", 2},
      {"Foo foo FOO", "foo", "x", -1, false, "Foo x FOO", 1},
      {"Foo foo FOO", "fOO", "x", -1, true, "x x x", 3},
      {"abab", "ab", "", -1, false, "", 2},
      {"abc", "", "x", -1, false, "abc", 0},
      {"", "a", "x", -1, false, "", 0},
      {"abc", "abcd", "x", -1, false, "abc", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\" \"" + c.search + "\" -> \"" + c.replacement + "\"");
    // Counting must agree with replacing for the same arguments, so each row checks both against
    // one number.
    EXPECT_EQ(COUNTSTR(c.text, c.search, c.maxcount, c.caseinsensitive), c.count);
    // REPLACESTR edits its first argument in place, hence the copy.
    std::string text = c.text;
    EXPECT_EQ(REPLACESTR(text, c.search, c.replacement, c.maxcount, c.caseinsensitive), c.count);
    EXPECT_EQ(text, c.expected);
  }
}

TEST(StringsTest, ReplacestrCallbackSeesTheMatchAsWritten) {
  struct Seen {
    std::vector<std::string> matches;
  } seen;
  // The lambda captures nothing and reaches its state through arg, so it can be passed as a plain
  // function. Ignoring letter case affects only the comparison: the callback gets "Ab" from the
  // text, not the "AB" searched for.
  auto bracket = [](std::string_view matched, void* arg) {
    static_cast<Seen*>(arg)->matches.emplace_back(matched);
    return "[" + std::string(matched) + "]";
  };
  std::string text = "Ab ab aB";
  EXPECT_EQ(REPLACESTR(text, "AB", bracket, &seen, -1, true), 3);
  EXPECT_EQ(text, "[Ab] [ab] [aB]");
  EXPECT_EQ(seen.matches, (std::vector<std::string>{"Ab", "ab", "aB"}));

  std::string repl = "zz";
  // GET_REPLACEMENT has the same shape as a callback: it ignores the match and returns the string
  // that its pointer refers to.
  EXPECT_EQ(GET_REPLACEMENT("ignored", &repl), "zz");
}

// A carriage return and line feed together count as one newline, as does a lone line feed, but a
// lone carriage return is ordinary text. So in "\r\r\n" the first character stays and the pair is
// replaced once. An existing pair must not grow to "\r\r\n", and an empty replacement removes the
// newlines.
TEST(StringsTest, NormalizeNewlines) {
  EXPECT_EQ(NORMALIZE_NEWLINES("a\r\nb\nc\rd", "\r\n"), "a\r\nb\r\nc\rd");
  EXPECT_EQ(NORMALIZE_NEWLINES("a\r\nb\n\r", "\n"), "a\nb\n\r");
  EXPECT_EQ(NORMALIZE_NEWLINES("\r\r\n", "\r\n"), "\r\r\n");
  EXPECT_EQ(NORMALIZE_NEWLINES("a\nb\r\n", ""), "ab");
}

TEST(StringsTest, EscapeString) {
  // The backslash is in the set too, so the one in the input is doubled. Backslashes that the call
  // itself adds are not escaped again.
  EXPECT_EQ(ESCAPE_STRING("say \"hi\\\"", "\"\\"), "say \\\"hi\\\\\\\"");
  EXPECT_EQ(ESCAPE_STRING("abc", ""), "abc");
}

// ---------------------------------------------------------------------------
// Padding, case and filters

TEST(StringsTest, PadsClipOnlyWhenAsked) {
  struct Case {
    bool left;
    const char* text;
    const char* pad;
    int32_t size;
    int32_t clip;
    const char* expected;
  };
  // Clip 2 keeps the left end and 1 the right end, for both functions, and a negative clip acts
  // like 1. With 0 a long text is left whole. Only the first character of pad is used, so "*-"
  // fills with stars; an empty pad adds nothing, and size -1 counts as 0.
  const Case cases[] = {
      {true, "abcdef", " ", 4, 1, "cdef"},
      {true, "abcdef", " ", 4, 2, "abcd"},
      {true, "abcdef", " ", 4, 0, "abcdef"},
      {true, "abcdef", " ", 4, -3, "cdef"},
      {true, "ab", "*", 4, 0, "**ab"},
      {true, "ab", "*", 4, 2, "**ab"},
      {true, "ab", "*", 2, 0, "ab"},
      {true, "ab", "*", 2, 1, "ab"},
      {true, "ab", " ", -1, 1, ""},
      {true, "ab", "", 4, 0, "ab"},
      {false, "ab", "*-", 4, 0, "ab**"},
      {false, "abcdef", " ", 4, 2, "abcd"},
      {false, "abcdef", " ", 4, 1, "cdef"},
      {false, "abcdef", " ", 4, 0, "abcdef"},
      {false, "", ".", 3, 0, "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.left ? "LPAD" : "RPAD") + " \"" + c.text + "\" size " + std::to_string(c.size) +
                 " clip " + std::to_string(c.clip));
    EXPECT_EQ(c.left ? LPAD(c.text, c.pad, c.size, c.clip) : RPAD(c.text, c.pad, c.size, c.clip), c.expected);
  }
  EXPECT_EQ(LPAD("150", " ", 2), "150");  // never cut by default
  // The right side is filled first, to 3 ("ab."), then the left side to 5.
  EXPECT_EQ(RLPAD("ab", ".", 3, 5), "..ab.");
  // Had the inner pad cut to 3 characters as well, the result would be ".def".
  EXPECT_EQ(RLPAD("abcdef", ".", 3, 4, 1), "cdef");  // the inner pad never cuts
}

TEST(StringsTest, CaseAndCharacterFilters) {
  // Only the first character of the whole text keeps its capital or gains one; the second word
  // becomes lower case.
  EXPECT_EQ(TITLECASE("hELLO wORLD"), "Hello world");
  EXPECT_EQ(TITLECASE("\xe9" "AB"), "\xe9" "ab");
  EXPECT_EQ(TITLECASE(""), "");
  EXPECT_EQ(EXCLUDE("a-b_c-", "-_"), "abc");
  EXPECT_EQ(EXCLUSIVE("a1b22c", "0123456789"), "122");
  // Bytes 0x86 and 0xA9 are each written out as "(C)", while control characters, 0x7F and 0xFF are
  // dropped.
  EXPECT_EQ(SPECIAL_CHAR_SANITIZE("A\x86 \xA9\x7F\x01\x1F z~\xFF"), "A(C) (C) z~");
  // The shift is modulo 256: 0xFF plus 1 is a zero byte. Both strings are given a length, because
  // a zero byte would otherwise end the expected one early.
  EXPECT_EQ(ROTASCII(std::string("az\xFF", 3), 1), std::string("b{\0", 3));
  // 300 is 256 + 44, so the shift goes beyond a full turn, and the opposite shift still restores
  // the text.
  EXPECT_EQ(ROTASCII(ROTASCII("Hello", 300), -300), "Hello");
  EXPECT_EQ(ROTASCII("A", -1), "@");
  EXPECT_EQ(ANYCASE("*.RPG"), "*.RPG");
}

// ---------------------------------------------------------------------------
// Comparing and searching

int32_t numcmp(const char* a, const char* b, bool ci) { return NUMERIC_STRING_COMPARE(&a, &b, ci); }

TEST(StringsTest, NumericStringCompare) {
  struct Case {
    const char* a;
    const char* b;
    bool caseinsensitive;
    int32_t expected;
  };
  // Digit runs compare by value, so in "a2" and "a10" it is 2 against 10. In "a02" and "a1" the
  // zero makes the run text, and '0' sorts before '1'. A null string sorts before "a", and a text
  // sorts after its own beginning.
  const Case cases[] = {
      {"a2", "a10", false, -1},
      {"a10", "a2", false, 1},
      {"a02", "a1", false, -1},  // a run starting with 0 is text
      {"A1", "a1", false, -1},
      {"A1", "a1", true, 0},
      {"x12y3", "x12y10", false, -1},
      {"item9b", "item9a", false, 1},
      {"10", "9", false, 1},
      {"abc", "abd", false, -1},
      {"abc", "ab", false, 1},
      {"", "", false, 0},
      {"a", nullptr, false, 1},
      {nullptr, nullptr, false, 0},
      {"\xe9", "a", false, 1},  // bytes compare unsigned
      // Overlong runs saturate and are then compared character by character.
      {"99999999999999999999", "99999999999999999998", false, 1},
      {"99999999999999999999a", "99999999999999999999b", false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " vs " + (c.b ? c.b : "(null)"));
    EXPECT_EQ(numcmp(c.a, c.b, c.caseinsensitive), c.expected);
    // Swapping the arguments must flip the sign, which sorting relies on.
    EXPECT_EQ(numcmp(c.b, c.a, c.caseinsensitive), -c.expected);
  }
  // Here the outer pointers are null, unlike the table rows, where they point to a null string.
  EXPECT_EQ(NUMERIC_STRING_COMPARE(nullptr, nullptr, false), 0);

  std::vector<const char*> names = {"map10", "Map2", "map1", "map02"};
  // The comparison takes pointers to the strings, while std::sort hands over the elements
  // themselves, so the lambda passes the addresses of its parameters.
  std::sort(names.begin(), names.end(),
            [](const char* a, const char* b) { return NUMERIC_STRING_COMPARE(&a, &b, true) < 0; });
  // "map02" comes first because its run is text and '0' is below '1'; the other three are ordered
  // by 1, 2 and 10.
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()),
            (std::vector<std::string>{"map02", "map1", "Map2", "map10"}));
}

TEST(StringsTest, PrefixesSuffixesAndCommonLength) {
  // An empty prefix or suffix always fits, and one longer than the text never does.
  EXPECT_TRUE(STARTS_WITH("abc", ""));
  EXPECT_TRUE(STARTS_WITH("abc", "ab"));
  EXPECT_FALSE(STARTS_WITH("ab", "abc"));
  EXPECT_TRUE(ENDS_WITH("abc", "bc"));
  EXPECT_TRUE(ENDS_WITH("abc", ""));
  EXPECT_FALSE(ENDS_WITH("bc", "abc"));
  EXPECT_FALSE(ENDS_WITH("abc", "ab"));
  EXPECT_EQ(LENGTH_MATCHING("abcd", "abxy"), 2);
  EXPECT_EQ(LENGTH_MATCHING("abc", "abc"), 3);
  EXPECT_EQ(LENGTH_MATCHING("abc", "abcd"), 3);
  EXPECT_EQ(LENGTH_MATCHING(nullptr, "a"), 0);
}

// Positions count from 1, and 0 means not found. In "aaa" the matches of "aa" are at 1 and 2,
// whereas REPLACESTR would take just one.
TEST(StringsTest, InstrNthCountsOverlappingOccurrences) {
  EXPECT_EQ(INSTR_NTH(1, "aaa", "aa", 2), 2);
  EXPECT_EQ(INSTR_NTH(1, "aaa", "aa", 3), 0);
  EXPECT_EQ(INSTR_NTH(1, "aaa", "aa", 0), 0);
  EXPECT_EQ(INSTR_NTH(1, "aaa", "aa", -1), 0);
  // The search starts at position 2, but the result still counts from the start of the text. A
  // match that begins exactly at the starting position counts, as the next line shows.
  EXPECT_EQ(INSTR_NTH(2, "abab", "ab", 1), 3);
  EXPECT_EQ(INSTR_NTH(3, "abab", "ab", 1), 3);
  EXPECT_EQ(INSTR_NTH(4, "abab", "ab", 1), 0);
  EXPECT_EQ(INSTR_NTH("xaxa", "a", 2), 4);
  EXPECT_EQ(INSTR_NTH("xaxa", "", 1), 0);
}

// SKIP_OVER returns how many tokens it passed and moves pos, which counts from 1, by reference.
// From 1, two "ab" tokens take pos to 5; a limit of 1 stops it at 3, and -1 sets no limit.
TEST(StringsTest, SkipOverAdvancesPastRepeatedTokens) {
  int32_t pos = 1;
  EXPECT_EQ(SKIP_OVER("ababx", pos, "ab", -1), 2);
  EXPECT_EQ(pos, 5);
  pos = 1;
  EXPECT_EQ(SKIP_OVER("ababx", pos, "ab", 1), 1);
  EXPECT_EQ(pos, 3);
  pos = 2;
  EXPECT_EQ(SKIP_OVER("xab", pos, "ab", -1), 1);
  EXPECT_EQ(pos, 4);
  pos = 3;
  EXPECT_EQ(SKIP_OVER("xab", pos, "ab", -1), 0);  // only part of the token left
  EXPECT_EQ(pos, 3);
  pos = 1;
  EXPECT_EQ(SKIP_OVER("", pos, "ab", -1), 0);
  // An empty token would match without moving forward, so it must count as no match and leave pos
  // alone.
  EXPECT_EQ(SKIP_OVER("aaa", pos, "", -1), 0);
  EXPECT_EQ(pos, 1);
}

// ---------------------------------------------------------------------------
// Captions and number texts

TEST(StringsTest, CaptionFallbacks) {
  const std::vector<std::string> levels = {"Show", "Hide"};
  EXPECT_EQ(SAFE_CAPTION(levels, 1, "value"), "Hide");
  EXPECT_EQ(SAFE_CAPTION(levels, 2, "value"), "Invalid value 2");
  EXPECT_EQ(SAFE_CAPTION(levels, -1, "value"), "Invalid value -1");

  // The size comes from the array itself, so the null at index 2 is inside the bounds and reads as
  // an empty caption. Index 3 is outside and gets the fallback text.
  const char* smoothing[] = {"None", "Smooth", nullptr};
  EXPECT_EQ(SAFE_CAPTIONZ(smoothing, 1, "value"), "Smooth");
  EXPECT_EQ(SAFE_CAPTIONZ(smoothing, 2, "value"), "");
  EXPECT_EQ(SAFE_CAPTIONZ(smoothing, 3, "value"), "Invalid value 3");

  // The last argument of the calls below is the index of the first caption. With -2, index -1 is
  // element -1 - (-2) = 1, and index 0 would be element 2, which is past the end.
  const std::vector<std::string> borders = {"None", "Line"};  // indices -2 and -1
  EXPECT_EQ(CAPTION_OR_INT(borders, -2, -2), "None");
  EXPECT_EQ(CAPTION_OR_INT(borders, -1, -2), "Line");
  EXPECT_EQ(CAPTION_OR_INT(borders, 0, -2), "0");
  EXPECT_EQ(CAPTION_OR_INT(borders, -3, -2), "-3");
  EXPECT_EQ(SAFE_CAPTION(borders, -3, "border", -2), "Invalid border -3");

  EXPECT_EQ(ZERO_DEFAULT(0, "none"), "none");
  EXPECT_EQ(ZERO_DEFAULT(-5, "none"), "-5");
  // The third argument names the value that stands for the default, so here 0 is an ordinary
  // number.
  EXPECT_EQ(DEFAULTINT(-1, "default", -1), "default");
  EXPECT_EQ(DEFAULTINT(0, "default", -1), "0");
  EXPECT_EQ(BLANK_DEFAULT("", "(empty)"), "(empty)");
  EXPECT_EQ(BLANK_DEFAULT(" ", "(empty)"), " ");
  EXPECT_EQ(SIGN_STRING(-3, "neg", "zero", "pos"), "neg");
  EXPECT_EQ(SIGN_STRING(0, "neg", "zero", "pos"), "zero");
  EXPECT_EQ(SIGN_STRING(INT32_MAX, "neg", "zero", "pos"), "pos");
}

TEST(StringsTest, FormatDuration) {
  struct Case {
    double seconds;
    int32_t places;
    const char* expected;
  };
  // Seconds are rounded before they are split into minutes and hours. 59.96 at one place is 60.0
  // and so prints as "1m00.0s", not "60.0s"; 3599.99 likewise carries into a full hour. Seconds
  // get two digits once minutes are shown, but minutes are never padded.
  const Case cases[] = {
      {5.26, 1, "5.3s"},         {0, 0, "0s"},          {0.4, 2, "0.40s"},
      {59.94, 1, "59.9s"},       {59.96, 1, "1m00.0s"},  // rounds up to a whole minute
      {65.5, 1, "1m05.5s"},      {125, 2, "2m05.00s"},   {3725, 0, "1h2m05s"},
      {7200, 1, "2h0m00.0s"},    {3599.99, 1, "1h0m00.0s"}, {600.4, 0, "10m00s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.seconds) + " places " + std::to_string(c.places));
    EXPECT_EQ(FORMAT_DURATION(c.seconds, c.places), c.expected);
  }
}

// ---------------------------------------------------------------------------
// Bytes and C strings

TEST(StringsTest, CStringsAndBlobs) {
  char* copy = COPY_ZSTRING("abc");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "abc");
  // The copy belongs to the caller and is released with free, not delete.
  std::free(copy);
  EXPECT_EQ(COPY_ZSTRING(nullptr), nullptr);

  std::string empty;
  EXPECT_STREQ(CSTRING(empty), "");
  std::string s = "xy";
  // This compares addresses: CSTRING hands out the string's own buffer, so the pointer is good
  // only while s lives and is not changed.
  EXPECT_EQ(CSTRING(s), s.c_str());

  // The length is passed separately because the zero byte in the middle is part of the data. A
  // null pointer or a negative length gives an empty string.
  const char bytes[] = {'a', 0, 'b'};
  EXPECT_EQ(BLOB_TO_STRING(bytes, 3), std::string("a\0b", 3));
  EXPECT_EQ(BLOB_TO_STRING(nullptr, 3), "");
  EXPECT_EQ(BLOB_TO_STRING(bytes, -1), "");
}

TEST(StringsTest, Str2ArrayWritesSigned16BitElements) {
  // An element carries two text bytes, the low byte first, and offsets count bytes, not elements.
  // Element 2 lies beyond the three bytes written and must keep its 9.
  std::vector<int32_t> arr = {0x7711, 0x5555, 9};
  STR2ARRAY(std::string("\x01\x02\x03", 3), arr, 1);
  // Offset 1: high byte of element 0, then the whole of element 1 (its high byte
  // from the last byte).
  EXPECT_EQ(arr, (std::vector<int32_t>{0x0111, 0x0302, 9}));

  arr = {0x1234, 0x1234};
  STR2ARRAY(std::string("\x00\x80\x41", 3), arr, 0);
  EXPECT_EQ(arr[0], -32768);  // sign extended
  EXPECT_EQ(arr[1], 0x41);    // a lone low byte clears the high byte

  arr = {0, 0};
  STR2ARRAY("\xFF\xFF", arr, 0);
  EXPECT_EQ(arr[0], -1);
}

TEST(StringsTest, Array2StrReadsLowByteFirst) {
  // Only the low 16 bits are read: the second element gives 0x43 and 0x80, and its upper FFFF is
  // ignored.
  const std::vector<int32_t> arr = {0x4241, static_cast<int32_t>(0xFFFF8043)};
  // The length of text decides how many bytes are read, so it must be sized before the call.
  std::string text(3, '?');
  ARRAY2STR(arr, 0, text);
  EXPECT_EQ(text, "ABC");
  text.assign(3, '?');
  ARRAY2STR(arr, 1, text);
  EXPECT_EQ(text, "BC\x80");

  // An odd offset makes the six bytes straddle the elements: they fill bytes 1 to 6 of the eight,
  // and reading from the same offset must restore them.
  std::vector<int32_t> store(4, 0);
  STR2ARRAY("Hello!", store, 1);
  std::string back(6, ' ');
  ARRAY2STR(store, 1, back);
  EXPECT_EQ(back, "Hello!");
}

TEST(StringsTest, ByteCopiesPastTheArrayAreReportedAndClipped) {
  // The first call is told of two elements only, so the 77s behind them reveal a write past that
  // count. All three blocks share buf.
  int32_t buf[4] = {0, 0, 77, 77};
  {
    LogWatch log;
    STR2ARRAY("abcdef", buf, 2, 1);  // room for 3 bytes at offset 1
    // Two elements hold 4 bytes, and offset 1 leaves 3, so "abc" is stored. The number in the
    // message is the highest index, 2 - 1, not the count.
    EXPECT_THAT(log.text(), HasSubstr("str2array: input array too small: 1"));
    EXPECT_EQ(buf[0], 'a' << 8);
    EXPECT_EQ(buf[1], ('c' << 8) | 'b');
    EXPECT_EQ(buf[2], 77);
    EXPECT_EQ(buf[3], 77);
  }
  {
    LogWatch log;
    const std::vector<int32_t> arr = {0x4241};
    std::string text = "xyz";
    ARRAY2STR(arr, 0, text);
    EXPECT_THAT(log.text(), HasSubstr("array2str: input array too small: 0"));
    // One element supplies two characters, and the third keeps what was there.
    EXPECT_EQ(text, "ABz");
  }
  {
    LogWatch log;
    std::string text = "xy";
    ARRAY2STR(buf, 4, 9, text);  // starts past the end
    EXPECT_THAT(log.text(), HasSubstr("array2str: input array too small: 3"));
    EXPECT_EQ(text, "xy");
    STR2ARRAY("ab", buf, 4, -1);  // a negative offset copies nothing
    EXPECT_THAT(log.text(), HasSubstr("str2array: input array too small: 3"));
    // The value is still the one stored by the first block.
    EXPECT_EQ(buf[0], 'a' << 8);
  }
}

TEST(StringsTest, UrlHostname) {
  // The result ends at the first slash after the scheme, and the scheme may be absent. A port
  // stays attached to the host.
  EXPECT_EQ(URL_HOSTNAME("http://example.com/a/b"), "example.com");
  EXPECT_EQ(URL_HOSTNAME("https://host:8080"), "host:8080");
  EXPECT_EQ(URL_HOSTNAME("example.com/x"), "example.com");
  EXPECT_EQ(URL_HOSTNAME(""), "");
}

// ---------------------------------------------------------------------------
// Bit arrays

TEST(StringsTest, BitsAreAddressedAcrossElements) {
  const std::vector<int32_t> bits = {0, 1, 0x8000};
  struct Case {
    int32_t wordnum, bitnum, expected;
  };
  // The element is wordnum plus bitnum / 16, and the rest of the division is the bit within it.
  // Bit 47 from word 0 is 47 = 2 * 16 + 15, so element 2, bit 15, which 0x8000 has set; bit 31
  // from word 1 ends up at the same place.
  const Case cases[] = {
      {0, 16, 1},   // bit 0 of element 1
      {1, 0, 1},    {0, 15, 0},  {0, 17, 0},
      {0, 47, 1},   // bit 15 of element 2
      {1, 31, 1},   {2, 15, 1},  {2, -16, 1},  // -16 \ 16 = -1: element 1, bit 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("wordnum " + std::to_string(c.wordnum) + " bitnum " + std::to_string(c.bitnum));
    EXPECT_EQ(READBIT(bits, c.wordnum, c.bitnum), c.expected);
    // XREADBIT takes the bit before the word and returns -1 for a set bit, where READBIT returns
    // 1.
    EXPECT_EQ(XREADBIT(bits, c.bitnum, c.wordnum), c.expected ? -1 : 0);
    EXPECT_EQ(READBIT(bits.data(), 3, c.wordnum, c.bitnum), c.expected);
  }
}

TEST(StringsTest, SetbitChangesOneBitOnly) {
  // The upper half starts out filled so that a write to more than the low 16 bits would show.
  std::vector<int32_t> bits = {0x7FFF0000, 0, 0};
  SETBIT(bits, 0, 3, 1);
  EXPECT_EQ(bits[0], 0x7FFF0008);  // bits 16-31 are left alone
  // Bit 17 is bit 1 of element 1, hence the 2. Any nonzero value sets the bit, so 5 works like 1.
  SETBIT(bits, 0, 17, 5);
  EXPECT_EQ(bits[1], 2);
  SETBIT(bits, 1, 1, 0);
  EXPECT_EQ(bits[1], 0);
  SETBIT(bits, 2, 15, -1);
  EXPECT_EQ(bits[2], 0x8000);  // not sign extended
  SETBIT(bits.data(), 3, 0, 47, 0);
  EXPECT_EQ(bits[2], 0);

  // The same rule applies to a whole mask: 0 clears its bits and any other value sets them. 0xFF
  // without 0x0F is 0xF0.
  int32_t var = 0xFF;
  SETBITMASK(var, 0x0F, 0);
  EXPECT_EQ(var, 0xF0);
  SETBITMASK(var, 0x0F, 2);
  EXPECT_EQ(var, 0xFF);
}

TEST(StringsTest, BitAccessOutsideTheArrayIsReportedAndIgnored) {
  // Every usable bit is 1, so clearing the wrong one would be seen.
  std::vector<int32_t> bits = {0xFFFF, 0xFFFF, 0xFFFF};
  {
    LogWatch log;
    SETBIT(bits, 0, 48, 0);
    // Bit 48 is 3 * 16, the first bit of element 3, while the highest index (ub) is 2.
    EXPECT_THAT(log.text(), HasSubstr("setbit overflow: ub 2, wordnum 0, bitnum 48, v 0"));
    EXPECT_EQ(bits, (std::vector<int32_t>{0xFFFF, 0xFFFF, 0xFFFF}));
  }
  {
    LogWatch log;
    EXPECT_EQ(READBIT(bits, -1, 0), 0);
    EXPECT_THAT(log.text(), HasSubstr("readbit overflow: ub 2, wordnum -1, bitnum 0"));
  }
  {
    LogWatch log;
    // Since -1 / 16 is 0, the element would be in range, but the remaining bit number is negative,
    // so the call is refused. The -16 in the earlier table works because its remainder is 0.
    EXPECT_EQ(READBIT(bits, 1, -1), 0);  // no bit -1
    EXPECT_THAT(log.text(), HasSubstr("readbit overflow: ub 2, wordnum 1, bitnum -1"));
    // The message comes under the name readbit and with the word first, although XREADBIT was
    // called with the bit first.
    EXPECT_EQ(XREADBIT(bits, 0, 3), 0);
    EXPECT_THAT(log.text(), HasSubstr("readbit overflow: ub 2, wordnum 3, bitnum 0"));
  }
  {
    // The count given with a pointer is the bound, whatever lies beyond it.
    int32_t buf[4] = {0, 0, 0, 0};
    LogWatch log;
    SETBIT(buf, 2, 0, 32, 1);
    EXPECT_THAT(log.text(), HasSubstr("setbit overflow: ub 1, wordnum 0, bitnum 32, v 1"));
    EXPECT_EQ(buf[2], 0);
    // An empty vector has the highest index -1, so even word 0, bit 0 is out of bounds.
    std::vector<int32_t> none;
    EXPECT_EQ(READBIT(none, 0, 0), 0);
    EXPECT_THAT(log.text(), HasSubstr("readbit overflow: ub -1, wordnum 0, bitnum 0"));
  }
}

// ---------------------------------------------------------------------------
// String cache

TEST(StringsTest, StringCacheResetsOnANewTag) {
  // Entry 0 holds no cached string: its text is the tag the cache belongs to, and its key is the
  // round-robin place. Cached strings start at index 1, so a cache of size n has room for n - 1.
  std::vector<StringCacheEntry> cache = {{3, "game0"}, {5, "old"}, {6, "older"}};
  EXPECT_EQ(SEARCH_STRING_CACHE(cache, 5, "game0"), "old");  // same tag: kept
  // A different tag empties the cache before the lookup, so key 5 is no longer found; the new tag
  // and a place of 0 go into entry 0.
  EXPECT_EQ(SEARCH_STRING_CACHE(cache, 5, "game1"), "");
  EXPECT_EQ(cache[0].text, "game1");
  EXPECT_EQ(cache[0].key, 0);
  for (size_t i = 1; i < cache.size(); ++i) {
    EXPECT_EQ(cache[i].key, string_cache_free_key);
    EXPECT_EQ(cache[i].text, "");
  }
}

TEST(StringsTest, StringCacheOverwritesRoundRobinWhenFull) {
  std::vector<StringCacheEntry> cache(3);  // N = 2
  // The search sets the tag before anything is added. Without it, the later searches for "game"
  // would see a new tag and wipe the entries.
  SEARCH_STRING_CACHE(cache, 0, "game");
  ADD_STRING_CACHE(cache, 1, "one");
  ADD_STRING_CACHE(cache, 2, "two");
  // Both entries are taken, so the place of 0 leads to entry 1, key 1 is lost and the place moves
  // on to 1. Key 4 then overwrites entry 2, and key 5 comes round to entry 1 again.
  ADD_STRING_CACHE(cache, 3, "three");
  EXPECT_EQ(cache[1].key, 3);
  EXPECT_EQ(cache[1].text, "three");
  EXPECT_EQ(cache[0].key, 1);
  ADD_STRING_CACHE(cache, 4, "four");
  EXPECT_EQ(cache[2].key, 4);
  EXPECT_EQ(cache[0].key, 2);
  ADD_STRING_CACHE(cache, 5, "five");
  EXPECT_EQ(cache[1].key, 5);

  EXPECT_EQ(SEARCH_STRING_CACHE(cache, 4, "game"), "four");
  EXPECT_EQ(SEARCH_STRING_CACHE(cache, 1, "game"), "");

  REMOVE_STRING_CACHE(cache, 5);
  EXPECT_EQ(cache[1].key, string_cache_free_key);
  ADD_STRING_CACHE(cache, 6, "six");  // the freed entry is used first
  EXPECT_EQ(cache[1].key, 6);
  EXPECT_EQ(cache[0].key, 1);         // and the round-robin place is kept
}

// Adding a key that is already present doesn't replace it but takes another entry. Searching and
// removing both stop at the first match from the front, so removing "first" uncovers "second".
TEST(StringsTest, StringCacheFirstEntryWins) {
  std::vector<StringCacheEntry> cache(4);
  SEARCH_STRING_CACHE(cache, 0, "t");
  ADD_STRING_CACHE(cache, 7, "first");
  ADD_STRING_CACHE(cache, 7, "second");
  EXPECT_EQ(SEARCH_STRING_CACHE(cache, 7, "t"), "first");
  REMOVE_STRING_CACHE(cache, 7);
  EXPECT_EQ(SEARCH_STRING_CACHE(cache, 7, "t"), "second");
  REMOVE_STRING_CACHE(cache, 8);  // absent: nothing happens
  EXPECT_EQ(cache[2].text, "second");
}

// ---------------------------------------------------------------------------
// Key names

TEST(StringsTest, ScancodeNames) {
  struct Case {
    int32_t code;
    bool longform;
    const char* expected;
  };
  // The two forms differ for punctuation keys, which are spelled out in the long one. Codes 128 to
  // 163 belong to the gamepad, and those without a name of their own are numbered from 1: 141 -
  // 127 is 14. Other codes without a name, negative ones included, show the plain code.
  const Case cases[] = {
      {-9, true, "Cancel"},
      {-1, false, "Any Key"},
      {0, true, "Scancode 0"},
      {1, false, "Esc"},
      {11, true, "0"},
      {26, true, "Left Bracket"},
      {26, false, "["},
      {39, true, "Semicolon"},
      {39, false, ";"},
      {41, true, "Backquote"},
      {43, false, "\\"},
      {56, false, "Unfiltered Alt"},
      {68, true, "F10"},
      {76, true, "Scancode 76"},
      {87, false, "F11"},
      {107, true, "Scancode 107"},
      {116, true, "Numpad Period"},
      {121, true, "Command/Win"},
      {122, true, "Scancode 122"},
      {125, true, "Scancode 125"},
      {127, true, "Scancode 127"},
      {128, true, "Gamepad A"},
      {140, false, "Gamepad R2"},
      {141, true, "Gamepad Button 14"},
      {143, true, "Gamepad Button 16"},
      {149, true, "Gamepad R Stick Right"},
      {151, true, "Gamepad R Stick Down"},
      {152, true, "Gamepad Button 25"},
      {163, false, "Gamepad Button 36"},
      {164, true, "Scancode 164"},
      {-10, true, "Scancode -10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + (c.longform ? " long" : " short"));
    EXPECT_EQ(SCANCODENAME(c.code, c.longform), c.expected);
  }
}

// Standard input is a pipe here: each key comes whole, then "" at its end.
TEST(StringsTest, ReadKeyTakesOneKeyAtATimeFromStandardInput) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "xy", 2), 2);
  // The end of input is reached only once no write end is open; otherwise the third READKEY could
  // wait for more instead of returning "".
  close(fds[1]);
  ASSERT_EQ(dup2(fds[0], STDIN_FILENO), STDIN_FILENO);
  // The duplicate keeps the read end open as standard input, so this descriptor is no longer
  // needed.
  close(fds[0]);
  EXPECT_EQ(READKEY(), "x");
  EXPECT_EQ(READKEY(), "y");
  EXPECT_EQ(READKEY(), "");
}

}  // namespace
