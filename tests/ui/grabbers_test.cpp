/*
 * Checks the grabbers, which edit a value in place from one tick of input and normally return
 * whether it changed. Each step sets the tick's keys and text with press_now and then calls the
 * grabber. A pending minus or half-typed percentage lives outside the value and survives between
 * calls, so the tables that edit over several ticks call RESET_MENU_EDIT_STATE before each case.
 * Copied values pass through the clipboards in ui_run.
 */
#include "ui/grabbers.h"

#include "gamedata/texthelpers.h"
#include "ui/lineedit.h"
#include "uitest.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using namespace uitest;

class GrabbersTest : public UiTest {};

// One tick's input: keys that go down together, and typed text.
struct Tick {
  std::vector<int32_t> keys;
  std::string text = "";
};

struct IntCase {
  const char* name;
  int32_t min, max, start;
  std::vector<Tick> ticks;
  int32_t want;
};

TEST_F(GrabbersTest, IntGrabberTypingSignsStepsAndLimits) {
  // Typing works on the decimal digits: 5 then 7 gives 5 * 10 + 7 = 57, and another 7 gives 577,
  // held to 100. Backspace divides by ten towards zero, so -57 becomes -5. Typing clamps at the
  // limits, while stepping wraps to the other end.
  const IntCase cases[] = {
      {"minus on 0 then a digit gives a negative", -5, 5, 0, {{{SC_MINUS}}, {{SC_3}}}, -3},
      {"minus on 0 alone shows nothing", -5, 5, 0, {{{SC_MINUS}}}, 0},
      {"plus makes a negative positive", -5, 5, -3, {{{SC_EQUALS}}}, 3},
      {"minus flips a nonzero value", -5, 5, 4, {{{SC_NUMPAD_MINUS}}}, -4},
      {"minus is ignored when the range has no negatives", 0, 5, 4, {{{SC_MINUS}}}, 4},
      {"digits in a non-positive range are negative", -10, 0, 0, {{{SC_7}}}, -7},
      {"typing appends digits", 0, 100, 5, {{{SC_7}}}, 57},
      {"typing past max clamps", 0, 100, 57, {{{SC_7}}}, 100},
      {"stepping past max wraps", 0, 100, 100, {{{SC_RIGHT}}}, 0},
      {"stepping below min wraps", 0, 100, 0, {{{SC_LEFT}}}, 100},
      {"backspace drops the last digit", 0, 100, 57, {{{SC_BACKSPACE}}}, 5},
      {"backspace on a negative keeps the sign", -100, 100, -57, {{{SC_BACKSPACE}}}, -5},
      {"shift blocks the top row", 0, 100, 1, {{{SC_SHIFT, SC_5}}}, 1},
      {"shift leaves the numpad", 0, 100, 1, {{{SC_SHIFT, SC_NUMPAD_5}}}, 15},
      {"numpad 0 and 9", 0, 1000, 1, {{{SC_NUMPAD_0}}, {{SC_NUMPAD_9}}}, 109},
      {"zero key multiplies by ten", 0, 1000, 4, {{{SC_0}}}, 40},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A minus typed on 0 is remembered until a digit follows; without the reset the second case
    // would pass its minus on to the next one.
    RESET_MENU_EDIT_STATE();
    int32_t n = c.start;
    for (const Tick& t : c.ticks) {
      press_now(t.keys, t.text);
      INTGRABBER(n, c.min, c.max);
    }
    EXPECT_EQ(n, c.want);
  }
}

TEST_F(GrabbersTest, IntGrabberResultAndAutoClamp) {
  int32_t n = 250;
  press_now({});
  // The last argument turns the automatic clamp off, so 250 stays. With the defaults, a call
  // without any keys pulls it to 100 and reports a change.
  EXPECT_FALSE(INTGRABBER(n, 0, 100, CC_LEFT, CC_RIGHT, false, true, false));
  EXPECT_EQ(n, 250);
  EXPECT_TRUE(INTGRABBER(n, 0, 100));
  EXPECT_EQ(n, 100);
  // With return_input an edit that leaves the value as it was still counts.
  press_now({SC_BACKSPACE});
  n = 0;
  EXPECT_FALSE(INTGRABBER(n, 0, 100));
  EXPECT_TRUE(INTGRABBER(n, 0, 100, CC_LEFT, CC_RIGHT, true));
}

TEST_F(GrabbersTest, IntGrabberTypingSaturatesInsteadOfWrapping) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  // Ten times this is already past the largest int64_t, so the digit cannot be appended in plain
  // 64-bit arithmetic.
  int64_t n = kMax / 10 + 1;
  press_now({SC_9});
  INTGRABBER(n, int64_t{0}, kMax);
  EXPECT_EQ(n, kMax);
  int64_t low = std::numeric_limits<int64_t>::min();
  press_now({SC_9});
  INTGRABBER(low, std::numeric_limits<int64_t>::min(), int64_t{0});
  // Typing on the negative side stops at -kMax, one short of the range's own minimum.
  EXPECT_EQ(low, -kMax);
  // 300000000 * 10 + 9 fits in 64 bits but not in int32_t, and comes out as the type's maximum.
  int32_t m = 300000000;
  press_now({SC_9});
  INTGRABBER(m, 0, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(m, std::numeric_limits<int32_t>::max());
}

TEST_F(GrabbersTest, IntGrabberWheelModesAndClipboard) {
  int32_t n = 10;
  mouse.wheel = -240;  // two notches towards the end of a list
  press_now({});
  ASSERT_EQ(READMOUSE().wheel_clicks, 2);
  // Three copies of 10 see the same two notches. Only wheel mode 1 adds them without a button
  // held, giving 12.
  int32_t a = n, b = n, c = n;
  INTGRABBER(a, 0, 100, CC_LEFT, CC_RIGHT, false, true, true, 0);
  INTGRABBER(b, 0, 100, CC_LEFT, CC_RIGHT, false, true, true, 1);
  INTGRABBER(c, 0, 100, CC_LEFT, CC_RIGHT, false, true, true, 2);
  EXPECT_EQ(a, 10);
  EXPECT_EQ(b, 12);
  EXPECT_EQ(c, 10);
  mouse.buttons = 2;
  // The wheel value is a running total: going from -240 to -360 is one more notch, so the value
  // rises by 1.
  mouse.wheel = -360;
  press_now({});
  INTGRABBER(c, 0, 100);
  EXPECT_EQ(c, 11);

  int32_t src = 42, dst = 7;
  press_now({SC_CTRL, SC_C});
  INTGRABBER(src, 0, 100);
  EXPECT_EQ(ui_run.int_clipboard, 42);
  press_now({SC_CTRL, SC_V});
  EXPECT_TRUE(INTGRABBER(dst, 0, 100));
  EXPECT_EQ(dst, 42);
  dst = 7;
  // Ctrl+V is still the tick's input, but with the clipboard argument off it is ignored.
  INTGRABBER(dst, 0, 100, CC_LEFT, CC_RIGHT, false, false);
  EXPECT_EQ(dst, 7);
}

// start and want are codes, not the values they stand for.
struct CodeCase {
  const char* name;
  int32_t start;
  std::vector<int32_t> keys;
  int32_t want;
};

TEST_F(GrabbersTest, ZintAndXintCodes) {
  // Code 0 means none and code n + 1 means value n, so 0..10 become 1..11. Typing 4 on none gives
  // code 5; typing 7 after code 3 (value 2) makes 27, held to 10, which is code 11.
  const CodeCase zint[] = {
      {"a digit on none starts from 0", 0, {SC_4}, 5},
      {"backspace on value 0 gives none", 1, {SC_BACKSPACE}, 0},
      {"left on value 0 wraps to max", 1, {SC_LEFT}, 11},
      {"typing past max clamps", 3, {SC_7}, 11},
  };
  for (const CodeCase& c : zint) {
    SCOPED_TRACE(c.name);
    int32_t n = c.start;
    press_now(c.keys);
    const bool changed = ZINTGRABBER(n, 0, 10);
    EXPECT_EQ(changed, c.want != c.start);
    EXPECT_EQ(n, c.want);
  }
  // Values 1..10 as codes 1..10, values -1..-5 as codes -1..-5.
  const CodeCase xint[] = {
      {"right on the highest code wraps to the lowest", 10, {SC_RIGHT}, -5},
      {"left on the lowest code wraps to the highest", -5, {SC_LEFT}, 10},
      {"typing on nothing picks a value", 0, {SC_3}, 3},
      {"typing a negative is bounded by the far end", -2, {SC_4}, -5},
      {"typing past max clamps", 3, {SC_7}, 10},
      {"backspace below min gives nothing", 3, {SC_BACKSPACE}, 0},
      {"backspace on nothing stays nothing", 0, {SC_BACKSPACE}, 0},
  };
  for (const CodeCase& c : xint) {
    SCOPED_TRACE(c.name);
    int32_t n = c.start;
    press_now(c.keys);
    XINTGRABBER(n, 1, 10, -1, -5);
    EXPECT_EQ(n, c.want);
  }
  // Offset ranges: code 1 is value 5.
  int32_t n = 2;  // value 6
  press_now({SC_BACKSPACE});
  // Value 6 loses its only digit and becomes 0, which is below the minimum of 5, so the result is
  // the code for nothing.
  EXPECT_TRUE(XINTGRABBER(n, 5, 20, 1, 1));
  EXPECT_EQ(n, 0);
  n = 0;
  press_now({SC_LEFT});
  XINTGRABBER(n, 5, 20, 1, 1);
  // The highest code is 20 - 5 + 1 = 16, and stepping left from 0 wraps straight to it.
  EXPECT_EQ(n, 16);  // no negative codes when negmin is 1

  // KEYGRABBER only steps: it wraps from 3 to 1 and ignores the digit key.
  int32_t k = 3;
  press_now({SC_RIGHT});
  EXPECT_TRUE(KEYGRABBER(k, 1, 3));
  EXPECT_EQ(k, 1);
  press_now({SC_5});
  EXPECT_FALSE(KEYGRABBER(k, 1, 3));
}

// ---- Percentages

struct PercentCase {
  const char* name;
  double start;
  std::vector<Tick> ticks;
  double want;
  const char* want_text;
};

TEST_F(GrabbersTest, PercentGrabberTypingAndSteps) {
  // Values are fractions, with 1.0 for 100%. A step follows the decimals on show: 12.5% moves by
  // 0.1, and 12% by 1. In "1.2.345" the second point is dropped and the rest is cut to 1.23.
  const PercentCase cases[] = {
      {"right adds one unit of the last decimal", 0.125, {{{SC_RIGHT}}}, 0.126, "12.6%"},
      {"right adds one percent without decimals", 0.12, {{{SC_RIGHT}}}, 0.13, "13%"},
      {"leading zeros go", 0, {{{}, "0"}, {{}, "0"}, {{}, "7"}}, 0.07, "7%"},
      {"a lone point", 0, {{{}, "."}}, 0, "0.%"},
      {"only the first point counts and decimals are cut", 0, {{{}, "1.2.345"}}, 0.0123, "1.23%"},
      {"letters are ignored", 0.05, {{{}, "a1"}}, 0.51, "51%"},
      {"backspace drops a character", 0.125, {{{SC_BACKSPACE}}}, 0.12, "12.%"},
      {"minus negates when min is below 0", 0.5, {{{SC_MINUS}}}, -0.5, "-50%"},
      {"plus takes the absolute value", -0.5, {{{SC_EQUALS}}}, 0.5, "50%"},
      {"typing past max clamps and reformats", 0.5, {{{}, "99"}}, 1.0, "100%"},
  };
  for (const PercentCase& c : cases) {
    SCOPED_TRACE(c.name);
    RESET_MENU_EDIT_STATE();
    double value = c.start;
    std::string text;
    // This call without input turns the starting value into text, which the typing that follows
    // then edits.
    press_now({});
    PERCENT_GRABBER(value, text, -1.0, 1.0, 4);
    for (const Tick& t : c.ticks) {
      press_now(t.keys, t.text);
      PERCENT_GRABBER(value, text, -1.0, 1.0, 4);
    }
    EXPECT_NEAR(value, c.want, 1e-9);
    EXPECT_EQ(text, c.want_text);
  }
}

TEST_F(GrabbersTest, PercentGrabberPendingTextAndClipboard) {
  float f = 0.25f;
  std::string text;
  press_now({}, "1.");
  // Typed "1." after "25": 251.%, then bounded to 200%.
  EXPECT_TRUE(PERCENT_GRABBER(f, text, 0.0, 2.0, 3));
  EXPECT_FLOAT_EQ(f, 2.0f);
  press_now({SC_BACKSPACE});
  text.clear();  // the row rebuilt its caption: the pending text comes back
  PERCENT_GRABBER(f, text, 0.0, 2.0, 3);
  EXPECT_EQ(text, "20%");
  EXPECT_EQ(FORMAT_PERCENT(f, 3), "20%");
  press_now({}, ".");
  PERCENT_GRABBER(f, text, 0.0, 2.0, 3);
  // The pending "20.%" belongs to the variable being edited, not to its value: other is also 0.2
  // and shows "20%". The reset forgets the pending text.
  EXPECT_EQ(FORMAT_PERCENT(f, 3), "20.%");
  float other = 0.2f;
  EXPECT_EQ(FORMAT_PERCENT(other, 3), "20%");
  RESET_MENU_EDIT_STATE();
  EXPECT_EQ(FORMAT_PERCENT(f, 3), "20%");

  // Copy one value and paste it into another; the paste is kept.
  double a = 0.375, b = 0.1;
  std::string ta, tb;
  press_now({SC_CTRL, SC_C});
  PERCENT_GRABBER(a, ta, 0.0, 1.0, 4);
  EXPECT_DOUBLE_EQ(ui_run.percent_clipboard, 0.375);
  press_now({SC_CTRL, SC_V});
  EXPECT_TRUE(PERCENT_GRABBER(b, tb, 0.0, 1.0, 4));
  EXPECT_DOUBLE_EQ(b, 0.375);
  EXPECT_EQ(tb, "37.5%");
}

// ---- Flags, strings and grids

TEST_F(GrabbersTest, ToggleGrabbers) {
  MenuState state;
  LogWatch log;
  // A flag is stored as 0 or -1. A 1 is corrected to -1 and logged even without input, but this
  // does not count as an edit, so the call returns false.
  int32_t b = 1;
  press_now({});
  EXPECT_FALSE(BOOLGRABBER(b, state));
  EXPECT_EQ(b, -1);
  EXPECT_TRUE(log.has("boolgrabber: fixed badness"));
  press_now({SC_LEFT});
  EXPECT_TRUE(BOOLGRABBER(b, state));
  EXPECT_EQ(b, 0);
  EXPECT_EQ(state.need_update, -1);

  // The mask 0x4 flips that bit alone: 0x5 becomes 0x1.
  int32_t bits = 0x5;
  state.need_update = 0;
  press_now({SC_SPACE});
  EXPECT_TRUE(BITGRABBER(bits, 0x4, state));
  EXPECT_EQ(bits, 0x1);
  EXPECT_EQ(state.need_update, -1);

  std::vector<int32_t> set = {0, 0};
  press_now({SC_RIGHT});
  EXPECT_TRUE(BITSETGRABBER(set, 1, 3, state));
  EXPECT_EQ(set[0], 0);
  EXPECT_EQ(set[1], 8);
  // Words hold 16 bits here, so 19 - 16 = 3. The Right key from above is still in force and turns
  // off the bit it has just set.
  EXPECT_TRUE(BITSETGRABBER(set, 0, 19, state));  // bit 19 of word 0 is bit 3 of word 1
  EXPECT_EQ(set[1], 0);
  press_now({SC_5});
  EXPECT_FALSE(BITSETGRABBER(set, 1, 3, state));
}

TEST_F(GrabbersTest, StrGrabberDeletesAndTypesUpToTheLimit) {
  std::string s = "hello world";
  press_now({SC_BACKSPACE}, "");
  EXPECT_TRUE(STRGRABBER(s, 12));
  EXPECT_EQ(s, "hello worl");
  // Removes the last word but keeps the space before it.
  press_now({SC_CTRL, SC_BACKSPACE});
  STRGRABBER(s, 12);
  EXPECT_EQ(s, "hello ");
  // Six characters are there and the limit is 12, so six of the seven typed fit and the last "!"
  // is dropped.
  press_now({}, "there!!");
  STRGRABBER(s, 12);
  EXPECT_EQ(s, "hello there!");
  press_now({}, "x");
  EXPECT_FALSE(STRGRABBER(s, 12));
  press_now({SC_DELETE});
  EXPECT_FALSE(STRGRABBER(s, 12));
}

TEST_F(GrabbersTest, GridIndexes) {
  struct Case {
    int32_t n, w, h, x, y;
  };
  // Indexes wrap over the w * h = 12 cells: -1 and -13 both become 11, which is row 2, column 3. A
  // width of 0 gives (0, 0), as there is no cell to divide into.
  const Case from_int[] = {{-1, 4, 3, 3, 2}, {0, 4, 3, 0, 0}, {5, 4, 3, 1, 1}, {12, 4, 3, 0, 0}, {-13, 4, 3, 3, 2},
                           {7, 0, 3, 0, 0}};
  for (const Case& c : from_int) {
    SCOPED_TRACE(testing::Message() << c.n << " in " << c.w << "x" << c.h);
    const XYPair p = XY_FROM_INT(c.n, c.w, c.h);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
  }
  // In this direction coordinates are clamped, not wrapped: (5, 5) becomes (3, 2), and 2 * 4 + 3 =
  // 11.
  EXPECT_EQ(INT_FROM_XY({5, 5}, 4, 3), 11);
  EXPECT_EQ(INT_FROM_XY({1, 2}, 4, 3), 9);
  EXPECT_EQ(INT_FROM_XY({-3, 0}, 4, 3), 0);
}

}  // namespace
