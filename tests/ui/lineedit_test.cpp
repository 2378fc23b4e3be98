/*
 * Tests the text editor by feeding it one simulated tick of keys and typed text at a time, then
 * checking the text, the cursor and the returned line number. The chord, clipboard and delete
 * helpers are called directly after a key press, while the later tests go through STREDIT by way
 * of edit(). Text and cursor stay in the fixture between ticks, so within a test each step starts
 * from the result of the one before. An in-memory string stands in for the system clipboard.
 */
#include "ui/lineedit.h"

#include "gfx/backendtable.h"
#include "uitest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace uitest;

// The system clipboard of the tests, in UTF-8.
std::string system_clipboard;
// The caller gets its own malloc'd copy, so freeing it leaves system_clipboard intact.
char* fake_get_clipboard() { return strdup(system_clipboard.c_str()); }
void fake_set_clipboard(const char* text) { system_clipboard = text; }

class LineEditTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The string is global to the file, so text from an earlier test would otherwise still be
    // there to paste.
    system_clipboard.clear();
    io_get_clipboard_text = &fake_get_clipboard;
    io_set_clipboard_text = &fake_set_clipboard;
  }
  // One STREDIT tick.
  int32_t edit(std::vector<int32_t> keys, const std::string& text = "", int32_t maxlen = 100, int32_t lines = 1,
               int32_t wrap = 0) {
    // The keys and text must be in place before STREDIT reads them. The default lines = 1 and wrap
    // = 0 select one-line editing.
    press_now(std::move(keys), text);
    return STREDIT(s_, cursor_, maxlen, lines, wrap);
  }
  std::string s_;
  int32_t cursor_ = 0;
};

TEST_F(LineEditTest, Chords) {
  struct Case {
    const char* name;
    std::vector<int32_t> keys;
    bool copy, paste, crop;
    // 1 searches forward, -1 backward and 0 means no search chord.
    int32_t find;
  };
  const Case cases[] = {
      {"ctrl+insert copies", {SC_CTRL, SC_INSERT}, true, false, false, 0},
      {"shift+delete copies and crops nothing", {SC_SHIFT, SC_DELETE}, true, false, true, 0},
      {"ctrl+c copies", {SC_CTRL, SC_C}, true, false, false, 0},
      {"shift+insert pastes", {SC_SHIFT, SC_INSERT}, false, true, false, 0},
      {"ctrl+v pastes", {SC_CTRL, SC_V}, false, true, false, 0},
      {"c alone does nothing", {SC_C}, false, false, false, 0},
      {"shift+backspace crops", {SC_SHIFT, SC_BACKSPACE}, false, false, true, 0},
      {"ctrl+s finds next", {SC_CTRL, SC_S}, false, false, false, 1},
      {"ctrl+r finds previous", {SC_CTRL, SC_R}, false, false, false, -1},
      {"f3 finds next", {SC_F3}, false, false, false, 1},
      {"shift+f3 finds previous", {SC_SHIFT, SC_F3}, false, false, false, -1},
      {"command+g finds next", {SC_LEFT_COMMAND_WIN, SC_G}, false, false, false, 1},
      {"shift+command+g finds previous", {SC_SHIFT, SC_RIGHT_COMMAND_WIN, SC_G}, false, false, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    press_now(c.keys);
    EXPECT_EQ(COPY_KEYCHORD(), c.copy);
    EXPECT_EQ(PASTE_KEYCHORD(), c.paste);
    EXPECT_EQ(CROPAFTER_KEYCOMBO(true), c.crop || (c.keys.size() == 2 && c.keys[1] == SC_DELETE));
    // The argument decides whether Shift+Delete counts: that row is true in the call above and
    // false here, while Shift+Backspace is true in both.
    EXPECT_EQ(CROPAFTER_KEYCOMBO(false), c.crop && c.keys.back() == SC_BACKSPACE);
    EXPECT_EQ(FIND_NEXT_OR_PREV_KEYCHORD(), c.find);
  }
}

TEST_F(LineEditTest, CopyAndPasteGoThroughTheSystemClipboard) {
  // The editor's text holds one byte per character, so E9 has to reach the UTF-8 clipboard as C3
  // A9.
  std::string text = "caf\xE9";
  std::string clip;
  press_now({SC_CTRL, SC_C});
  HANDLE_TEXT_COPY_PASTE(text, clip);
  EXPECT_EQ(clip, "caf\xE9");
  EXPECT_EQ(system_clipboard, "caf\xC3\xA9");

  system_clipboard = "one\r\ntwo\rthree \xC3\xBC";
  press_now({SC_CTRL, SC_V});
  HANDLE_TEXT_COPY_PASTE(text, clip);
  // Both CR LF and a lone CR become a single LF, and the two bytes C3 BC become FC.
  EXPECT_EQ(text, "one\ntwo\nthree \xFC");
  EXPECT_EQ(clip, text);

  // An empty system clipboard brings back the last text.
  system_clipboard.clear();
  clip = "kept";
  press_now({SC_SHIFT, SC_INSERT});
  HANDLE_TEXT_COPY_PASTE(text, clip);
  EXPECT_EQ(text, "kept");
}

TEST_F(LineEditTest, DeleteKeysRemoveCharactersAndWords) {
  struct Case {
    const char* name;
    std::vector<int32_t> keys;
    // The text is split at the cursor: backspace eats the end of before, delete eats the start of
    // after.
    const char *before, *after, *want_before, *want_after;
  };
  // Word deletion first skips separators next to the cursor, then takes one word. So "hello world
  // " loses both spaces and "world", and "  foo bar" keeps " bar". A line break right at the
  // cursor is skipped too ("word\n"), but one beyond the word stops it ("a\nbc").
  const Case cases[] = {
      {"backspace", {SC_BACKSPACE}, "ab", "cd", "a", "cd"},
      {"delete", {SC_DELETE}, "ab", "cd", "ab", "d"},
      {"backspace at the start", {SC_BACKSPACE}, "", "cd", "", "cd"},
      {"ctrl+backspace drops a word and trailing spaces", {SC_CTRL, SC_BACKSPACE}, "hello world  ", "", "hello ", ""},
      {"alt+backspace on one word", {SC_ALT, SC_BACKSPACE}, "word\n", "x", "", "x"},
      {"ctrl+backspace stops at a line break", {SC_CTRL, SC_BACKSPACE}, "a\nbc", "", "a\n", ""},
      {"ctrl+delete keeps the separator", {SC_CTRL, SC_DELETE}, "", "  foo bar", "", " bar"},
      {"ctrl+delete on the last word", {SC_CTRL, SC_DELETE}, "x", " foo", "x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string before = c.before, after = c.after;
    press_now(c.keys);
    STREDIT_DELETE_KEYS(before, after);
    EXPECT_EQ(before, c.want_before);
    EXPECT_EQ(after, c.want_after);
  }
}

TEST_F(LineEditTest, OneLineCursorTypingAndLimits) {
  s_ = "hello";
  // A cursor out of range on either side lands at the end of the text, here 5.
  cursor_ = -1;
  edit({});
  EXPECT_EQ(cursor_, 5);
  cursor_ = 99;
  edit({});
  EXPECT_EQ(cursor_, 5);

  edit({SC_LEFT});
  edit({SC_LEFT});
  EXPECT_EQ(cursor_, 3);
  edit({}, "XY");
  EXPECT_EQ(s_, "helXYlo");
  EXPECT_EQ(cursor_, 5);
  edit({SC_HOME});
  EXPECT_EQ(cursor_, 5);  // Home needs Ctrl or Alt on one line
  edit({SC_CTRL, SC_HOME});
  EXPECT_EQ(cursor_, 0);
  edit({SC_ALT, SC_END});
  EXPECT_EQ(cursor_, 7);

  // Enter inserts nothing and drops the text typed with it; Ctrl+Space types nothing.
  edit({SC_ENTER, SC_ANY_ENTER}, "z");
  edit({SC_CTRL, SC_SPACE}, " ");
  EXPECT_EQ(s_, "helXYlo");
  // At the maximum length typing adds nothing.
  edit({}, "abc", 7);
  EXPECT_EQ(s_, "helXYlo");
  // Typing beyond the limit is cut.
  edit({}, "abc", 9);
  // Seven characters are there already, so only two of the three typed fit within 9.
  EXPECT_EQ(s_, "helXYloab");
  EXPECT_EQ(cursor_, 9);

  // Pasting replaces the whole text, then cuts it.
  system_clipboard = "0123456789";
  edit({SC_CTRL, SC_V}, "", 6);
  EXPECT_EQ(s_, "012345");
  EXPECT_EQ(cursor_, 6);
  EXPECT_EQ(edit({}), 0);
}

TEST_F(LineEditTest, WordMovesWithCtrl) {
  s_ = "one two\nthree";
  cursor_ = 13;
  // Stops are the separators at 3 and 7 and the two ends of the text, the same in both directions;
  // at 0 another move left stays put.
  const int32_t left[] = {7, 3, 0, 0};
  for (int32_t want : left) {
    edit({SC_CTRL, SC_LEFT});
    EXPECT_EQ(cursor_, want);
  }
  const int32_t right[] = {3, 7, 13};
  for (int32_t want : right) {
    edit({SC_CTRL, SC_RIGHT});
    EXPECT_EQ(cursor_, want);
  }
}

TEST_F(LineEditTest, MultiLineMovesByWrappedLines) {
  // Wrapped at 10: "aaaa bbbb" / "cccc dddd" / "ee" with line starts 0, 10, 20.
  s_ = "aaaa bbbb cccc dddd ee";
  cursor_ = 12;
  EXPECT_EQ(edit({}, "", 100, 3, 10), 1);
  EXPECT_EQ(edit({SC_UP}, "", 100, 3, 10), 0);
  EXPECT_EQ(cursor_, 2);
  EXPECT_EQ(edit({SC_DOWN}, "", 100, 3, 10), 1);
  EXPECT_EQ(edit({SC_DOWN}, "", 100, 3, 10), 2);
  EXPECT_EQ(cursor_, 22);  // column 2 is the end of the short last line
  // Down on the last line goes to the end of the text.
  cursor_ = 20;
  // The result is 3, one past the last line's index, although the cursor itself stops at 22.
  EXPECT_EQ(edit({SC_DOWN}, "", 100, 3, 10), 3);
  EXPECT_EQ(cursor_, 22);

  // Enter starts a new line; Home and End keep to the cursor's line.
  s_ = "first\nsecond";
  cursor_ = 9;
  edit({SC_HOME}, "", 100, 3, 40);
  EXPECT_EQ(cursor_, 6);
  edit({SC_END}, "", 100, 3, 40);
  EXPECT_EQ(cursor_, 12);
  cursor_ = 2;
  edit({SC_END}, "", 100, 3, 40);
  EXPECT_EQ(cursor_, 5);
  edit({SC_ENTER, SC_ANY_ENTER}, "ignored", 100, 3, 40);
  EXPECT_EQ(s_, "first\n\nsecond");
  EXPECT_EQ(cursor_, 6);
}

TEST_F(LineEditTest, MultiLinePagesAndWheel) {
  std::string text;
  // The single digit makes each line six bytes, so line n starts at 6 * n; at wrap 20 none of them
  // wraps.
  for (int i = 0; i < 40; i++) text += "line" + std::to_string(i % 10) + "\n";
  s_ = text;
  cursor_ = 30 * 6 + 2;  // line 30, column 2
  EXPECT_EQ(edit({SC_PAGE_UP}, "", 1000, 18, 20), 14);
  EXPECT_EQ(cursor_, 14 * 6 + 2);
  EXPECT_EQ(edit({SC_PAGE_DOWN}, "", 1000, 18, 20), 30);
  mouse.wheel = -120;  // one notch towards the end: three lines down
  EXPECT_EQ(edit({}, "", 1000, 18, 20), 33);
  EXPECT_EQ(edit({SC_PAGE_UP, SC_PAGE_DOWN}, "", 1000, 18, 20), 41);  // 40 lines and the empty one after
  EXPECT_EQ(cursor_, static_cast<int32_t>(text.size()));  // past the last line: the end
}

}  // namespace
