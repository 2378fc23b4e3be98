/*
 * Edits a string by one tick of keyboard and wheel input, and names the key chords other editors
 * share. STREDIT does the clipboard first, then moves the cursor, then splits the text at the
 * cursor so that deleting and typing work on the two halves, and joins them again. The caller
 * keeps the text and cursor between ticks and must have read the keys before the call. Wrapping
 * only serves to find lines for moving up and down; it puts no line ends into the text.
 */
#include "ui/lineedit.h"

#include "gfx/backendtable.h"
#include "input/input.h"
#include "util/encodings.h"
#include "util/report.h"
#include "util/strings.h"
#include "util/util.h"
#include "util/vector.h"

#include <algorithm>
#include <cstdlib>
#include <vector>


namespace {

// A key value of 1 counts as held but not as pressed.
bool pressed(int32_t key) { return KEYVAL(key) > 1; }
bool held(int32_t key) { return KEYVAL(key) > 0; }
bool ctrl_or_alt() { return held(SC_CTRL) || held(SC_ALT); }

bool is_word_break(char c) { return c == ' ' || c == '\n'; }

// A negative maxlen counts as 0 and empties the string.
void cut_to(std::string& s, int32_t maxlen) {
  if (static_cast<int64_t>(s.size()) > std::max(maxlen, 0)) s.resize(std::max(maxlen, 0));
}

}  // namespace

// ---- Chords --------------------------------------------------------------------------------

bool COPY_KEYCHORD() {
  return (held(SC_CTRL) && pressed(SC_INSERT)) || (held(SC_SHIFT) && held(SC_DELETE)) ||
         (held(SC_CTRL) && pressed(SC_C));
}

bool PASTE_KEYCHORD() { return (held(SC_SHIFT) && pressed(SC_INSERT)) || (held(SC_CTRL) && pressed(SC_V)); }

bool CROPAFTER_KEYCOMBO(bool allow_delete_key) {
  return (allow_delete_key && pressed(SC_DELETE)) || (held(SC_SHIFT) && pressed(SC_BACKSPACE));
}

int32_t FIND_NEXT_OR_PREV_KEYCHORD() {
  if (held(SC_CTRL) && pressed(SC_S)) return 1;
  if (held(SC_CTRL) && pressed(SC_R)) return -1;
  if (pressed(SC_F3)) return held(SC_SHIFT) ? -1 : 1;
  if ((held(SC_LEFT_COMMAND_WIN) || held(SC_RIGHT_COMMAND_WIN)) && pressed(SC_G)) return held(SC_SHIFT) ? -1 : 1;
  return 0;
}

// ---- Editing -------------------------------------------------------------------------------

void HANDLE_TEXT_COPY_PASTE(std::string& text, std::string& clipboard) {
  if (COPY_KEYCHORD()) {
    clipboard = text;
    if (io_set_clipboard_text) io_set_clipboard_text(LATIN1_TO_UTF8(text).c_str());
  }
  if (PASTE_KEYCHORD()) {
    // Text from the system clipboard wins over the internal one, which serves when the hook is
    // unset or gives null or empty text. The buffer belongs to the caller and must be freed.
    if (char* system = io_get_clipboard_text ? io_get_clipboard_text() : nullptr) {
      crlf_to_lf(system);
      const std::string utf8 = system;
      std::free(system);
      if (!utf8.empty()) clipboard = UTF8_TO_LATIN1(utf8);
    }
    // Pasting replaces the whole text rather than inserting at the cursor, so STREDIT has to bound
    // length and cursor afterwards.
    text = clipboard;
  }
}

void STREDIT_DELETE_KEYS(std::string& before, std::string& after) {
  if (!ctrl_or_alt()) {
    if (pressed(SC_BACKSPACE) && !before.empty()) before.pop_back();
    if (pressed(SC_DELETE) && !after.empty()) after.erase(0, 1);
    return;
  }
  // Word deletion takes the breaks next to the cursor and then the word, but keeps the break
  // beyond it. Backspace turns "one two  " into "one "; Delete turns "  two three" into " three".
  if (pressed(SC_BACKSPACE)) {
    while (!before.empty() && is_word_break(before.back())) before.pop_back();
    const size_t brk = before.find_last_of(" \n");
    before.resize(brk == std::string::npos ? 0 : brk + 1);
  }
  if (pressed(SC_DELETE)) {
    size_t lead = 0;
    while (lead < after.size() && is_word_break(after[lead])) ++lead;
    after.erase(0, lead);
    const size_t brk = after.find_first_of(" \n");
    after.erase(0, brk == std::string::npos ? after.size() : brk);
  }
}

int32_t STREDIT(std::string& s, int32_t& cursor, int32_t maxlen, int32_t shown_lines, int32_t wrap_width) {
  HANDLE_TEXT_COPY_PASTE(s, ui_run.stredit_clipboard);
  cut_to(s, maxlen);
  const int32_t length = static_cast<int32_t>(s.size());
  // A negative cursor asks for the end of the text.
  if (cursor < 0) cursor = length;
  cursor = BOUND(cursor, 0, length);

  if (!ctrl_or_alt()) {
    if (pressed(CC_LEFT)) cursor = std::max(cursor - 1, 0);
    if (pressed(CC_RIGHT)) cursor = std::min(cursor + 1, length);
  } else {
    // At 0 the search start cursor - 1 would wrap to a huge index and scan the whole text. In "one
    // two" the cursor goes from 7 to 3, the space, and then to 0.
    if (pressed(CC_LEFT) && cursor >= 1) {
      const size_t brk = s.find_last_of(" \n", cursor - 1);
      cursor = brk == std::string::npos ? 0 : static_cast<int32_t>(brk);
    }
    if (pressed(CC_RIGHT)) {
      const size_t brk = s.find_first_of(" \n", cursor + 1);
      cursor = brk == std::string::npos ? length : static_cast<int32_t>(brk);
    }
    if (pressed(SC_HOME)) cursor = 0;
    if (pressed(SC_END)) cursor = length;
  }

  int32_t result = 0;
  const bool multiline = shown_lines >= 2;
  if (multiline) {
    std::vector<std::string> lines;
    std::vector<int32_t> starts;
    SPLIT(WORDWRAP(s, std::max(1, wrap_width)), lines);
    SPLIT_LINE_POSITIONS(s, lines, starts, "\n");
    const int32_t last = static_cast<int32_t>(lines.size()) - 1;
    int32_t line = -1;
    for (int32_t i = 0; i <= last && i < static_cast<int32_t>(starts.size()); ++i) {
      // The last line reaches to length + 1 so that a cursor standing behind the final character
      // still belongs to it.
      const int32_t next = i < last ? starts[i + 1] : length + 1;
      if (cursor < next) {
        line = i;
        break;
      }
    }
    if (line < 0) {
      showbug("Ignorable engine bug: stredit couldn't find line");
      line = 0;
    }
    const int32_t column = cursor - (line < static_cast<int32_t>(starts.size()) ? starts[line] : 0);

    int32_t move = 0;
    if (pressed(CC_UP)) move = -1;
    if (pressed(CC_DOWN)) move = 1;
    // Two lines less than a full page: 20 shown lines move by 18.
    if (pressed(SC_PAGE_UP)) move = 2 - shown_lines;
    if (pressed(SC_PAGE_DOWN)) move = shown_lines - 2;
    move += 3 * READMOUSE().wheel_clicks;
    if (move != 0) {
      // One past the last line is allowed and means the end of the text, so moving down from the
      // last line goes there.
      line = BOUND(line + move, 0, last + 1);
      if (line == last + 1 || line >= static_cast<int32_t>(starts.size()))
        cursor = length;
      else
        cursor = starts[line] + std::min(column, static_cast<int32_t>(lines[line].size()));
    }
    result = line;

    // Home and End here look for real line ends in s, so they cross the wrapped rows of a long
    // paragraph.
    if (!held(SC_CTRL)) {
      if (pressed(SC_HOME) && cursor >= 1) {
        const size_t nl = s.rfind('\n', cursor - 1);
        cursor = nl == std::string::npos ? 0 : static_cast<int32_t>(nl) + 1;
      }
      if (pressed(SC_END)) {
        const size_t nl = s.find('\n', cursor);
        cursor = nl == std::string::npos ? length : static_cast<int32_t>(nl);
      }
    }
  }

  std::string before = s.substr(0, cursor);
  std::string after = s.substr(cursor);
  STREDIT_DELETE_KEYS(before, after);
  // Tested before typing, so longer input can overshoot maxlen; cut_to below trims the end and the
  // cursor is lowered to match. Enter adds a line end only in a multiline field, and Ctrl+Space
  // types nothing.
  if (static_cast<int64_t>(before.size() + after.size()) < maxlen && !(pressed(SC_SPACE) && held(SC_CTRL))) {
    if (!pressed(SC_ANY_ENTER))
      before += GETINPUTTEXT();
    else if (multiline)
      before += "\n";
  }
  s = before + after;
  cut_to(s, maxlen);
  cursor = std::min(static_cast<int32_t>(before.size()), static_cast<int32_t>(s.size()));
  return result;
}

