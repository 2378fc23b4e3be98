/*
 * String helpers for parsing, splitting and wrapping, replacing, padding, comparing, captions,
 * packed bytes and bits, a small string cache, and key names. Most are independent functions that
 * take views and return new strings; variants for C strings, vectors or literal replacements
 * forward to one core routine. Letter case is handled for ASCII only, whatever the locale. Text
 * positions passed in or out are 1-based, with 0 for not found, while array elements and line
 * starts count from 0. The string cache keeps its state in the caller's entries, and a search must
 * come before an add because only the search checks the tag.
 */
#include "util/strings.h"

#include "util/report.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cerrno>
#include <termios.h>
#include <unistd.h>

namespace {

// Character classes of the C locale, fixed whatever locale is set.
bool is_c_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_ascii_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// Bytes outside A-Z stay as they are and the length never changes, so a position in the copy is
// also valid in the original; for_each_match relies on this.
std::string lower_copy(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

namespace {

// A view ends at its first zero byte, as the C string it stands for would.
std::string_view as_cstring(std::string_view s) { return s.substr(0, s.find('\0')); }

// Building a string_view from a null pointer is undefined, so null becomes an empty view here.
std::string_view as_view(const char* s) { return s ? std::string_view(s) : std::string_view(); }

std::string printf_string(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string printf_string(const char* fmt, ...) {
  // Longer results are cut to 255 characters, so use this for short texts only.
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

// C++ division truncates toward zero; one is taken off when there is a remainder and the signs
// differ. floor_div(-1, 12) is 0 - 1 = -1.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days from 1970-01-01 to y-m-d of the proleptic Gregorian calendar; months
// outside 1..12 carry into the year and days outside the month into the next or
// previous months.

int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  // Month 0 gives carry -1 and becomes month 12 of the year before; month 14 gives carry 1 and
  // becomes month 2 of the next year.
  int64_t carry = floor_div(m - 1, 12);
  y += carry;
  int64_t month = m - carry * 12;
  // Count from March so the leap day falls at the end of the year.
  int64_t yy = month <= 2 ? y - 1 : y;
  // Eras are blocks of 400 years, after which the calendar repeats. Subtracting 399 first makes
  // negative years round down: year -1 lands in era -1 with yoe 399, so yoe stays in 0..399.
  int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
  int64_t yoe = yy - era * 400;
  // March becomes 0 and February 11. The next line gives the days before that month within the
  // March-based year: April (1) gives 155 / 5 = 31, May (2) gives 308 / 5 = 61.
  int64_t mp = (month + 9) % 12;
  int64_t doy = (153 * mp + 2) / 5;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era has 146097 days, and 719468 is the day number of 1970-01-01 counted from 0000-03-01.
  // For that date era is 4 and doe is 135080, so 584388 + 135080 - 719468 = 0. The day is simply
  // added, which is why days outside the month carry over.
  return era * 146097 + doe - 719468 + (d - 1);
}

// 1-based position of search in text at or after start; 0 when absent, when
// start < 1 or when search is empty.
int32_t instr(int32_t start, std::string_view text, std::string_view search) {
  if (start < 1 || search.empty() || static_cast<size_t>(start) > text.size()) return 0;
  size_t at = text.find(search, static_cast<size_t>(start) - 1);
  return at == std::string_view::npos ? 0 : static_cast<int32_t>(at) + 1;
}

std::string pad_text(std::string_view text, std::string_view pad, int32_t size, int32_t clip, bool left) {
  // With clip 0 a text that already fills size comes back whole, even when it is longer.
  if (!(static_cast<int64_t>(text.size()) < size || clip != 0)) return std::string(text);
  size_t keep = static_cast<size_t>(size < 0 ? 0 : size);
  std::string_view cut = text;
  // Clip 2 keeps the start and any other nonzero clip keeps the end: "abcde" at size 3 gives "abc"
  // with clip 2 and "cde" with clip 1.
  if (cut.size() > keep) cut = clip == 2 ? cut.substr(0, keep) : cut.substr(cut.size() - keep);
  std::string padding;
  // Only the first character of pad is used, and an empty pad leaves the text short.
  if (!pad.empty() && cut.size() < keep) padding.assign(keep - cut.size(), pad[0]);
  return left ? padding + std::string(cut) : std::string(cut) + padding;
}

// Bounds of an element of a bit array; false (after the bug report) when outside.
bool bit_address(int32_t count, int32_t wordnum, int32_t bitnum, int32_t& element, int32_t& bit) {
  // An element carries 16 bits, so wordnum 2 with bitnum 35 means element 4, bit 3. The sum is
  // taken in 64 bits to keep large arguments from overflowing before the range check. element is
  // written only on success.
  int64_t e = static_cast<int64_t>(wordnum) + bitnum / 16;
  bit = bitnum % 16;
  if (e < 0 || e >= count || bit < 0) return false;
  element = static_cast<int32_t>(e);
  return true;
}

std::string caption_or(std::span<const std::string> captions, int32_t index, int32_t lbound, bool* found) {
  // lbound is the index of the first caption: with lbound 3, index 5 reads element 2. The result
  // flag is separate because a caption inside the range may itself be empty.
  int64_t i = static_cast<int64_t>(index) - lbound;
  *found = i >= 0 && i < static_cast<int64_t>(captions.size());
  return *found ? captions[static_cast<size_t>(i)] : std::string();
}

// The key-name table, scancodes -9..121 (index = code + 9); "" means no name.
constexpr const char* key_names[131] = {
    "Cancel", "Flee", "Menu", "Use", "Right", "Left", "Down", "Up", "Any Key",  // -9..-1
    "",                                                                           // 0
    "Esc", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "=", "Backspace", "Tab",  // 1..15
    "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P",                                     // 16..25
    "[ Left Bracket", "] Right Bracket", "Enter", "Ctrl",                                 // 26..29
    "A", "S", "D", "F", "G", "H", "J", "K", "L",                                          // 30..38
    "; Semicolon", "' Quote", "` Backquote", "Left Shift", "\\ Backslash",                // 39..43
    "Z", "X", "C", "V", "B", "N", "M",                                                    // 44..50
    ", Comma", ". Period", "/ Slash", "Right Shift", "Numpad Asterisk",                   // 51..55
    "Unfiltered Alt", "Space", "Caps Lock",                                               // 56..58
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10",                          // 59..68
    "Num Lock", "Scroll Lock", "Home", "Up", "Page Up", "Numpad Minus", "Left",           // 69..75
    "",                                                                                   // 76
    "Right", "Numpad Plus", "End", "Down", "Page Down", "Insert", "Delete",               // 77..83
    "", "", "",                                                                           // 84..86
    "F11", "F12",                                                                         // 87..88
    "", "",                                                                               // 89..90
    "Left Command/Win", "Right Command/Win", "Context", "F13", "F14", "F15",              // 91..96
    "Shift", "Left Alt", "Right Alt", "Left Ctrl", "Right Ctrl",                          // 97..101
    "Numpad Slash", "Numpad Enter", "Numpad 7", "Numpad 8", "Numpad 9",                   // 102..106
    "",                                                                                   // 107
    "Numpad 4", "Numpad 5", "Numpad 6",                                                   // 108..110
    "",                                                                                   // 111
    "Numpad 1", "Numpad 2", "Numpad 3", "Numpad 0", "Numpad Period",                      // 112..116
    "Print Screen", "Pause", "Alt", "Any Enter", "Command/Win",                           // 117..121
};

// The gamepad table, scancodes 128..151 (index = code - 128).
constexpr const char* gamepad_names[24] = {
    "Gamepad A", "Gamepad B", "Gamepad X", "Gamepad Y",                             // 128..131
    "Gamepad Left Stick", "Gamepad Right Stick",                                    // 132..133
    "Gamepad Back", "Gamepad Guide", "Gamepad Start",                               // 134..136
    "Gamepad L1", "Gamepad R1", "Gamepad L2", "Gamepad R2",                         // 137..140
    "", "", "",                                                                     // 141..143
    "Gamepad Left", "Gamepad Right", "Gamepad Up", "Gamepad Down",                  // 144..147
    "Gamepad R Stick Left", "Gamepad R Stick Right", "Gamepad R Stick Up",          // 148..150
    "Gamepad R Stick Down",                                                         // 151
};

// Entry sizes of the tables: 18 and 21 characters at most.
constexpr bool names_fit(const char* const* names, int n, size_t limit) {
  // Runs at compile time in the static_asserts below, so a table name that is too long stops the
  // build.
  for (int i = 0; i < n; ++i)
    if (std::char_traits<char>::length(names[i]) > limit) return false;
  return true;
}
static_assert(names_fit(key_names, 131, 18));
static_assert(names_fit(gamepad_names, 24, 21));

}  // namespace

// ---------------------------------------------------------------------------
// Parsing

bool PARSE_INT(std::string_view text, int32_t* out, bool strict) {
  // Accepts an optional '-' followed by decimal digits up to the end of the text; a '+' or
  // anything trailing, even a space, makes it fail. *out is written only on success, so callers
  // can preload a default, and a null out just tests the text.
  text = as_cstring(text);
  size_t i = 0;
  if (!strict)
    while (i < text.size() && is_c_space(text[i])) ++i;
  if (i == text.size()) return false;
  bool negative = false;
  if (text[i] == '-') {
    negative = true;
    if (++i == text.size()) return false;
  }
  // Strict mode refuses leading zeros: "007" and "-07" fail here, while a lone "0" passes.
  if (strict && text[i] == '0' && i + 1 < text.size()) return false;
  // Unsigned arithmetic: the value wraps in 32 bits by design.
  uint32_t value = 0;
  for (; i < text.size(); ++i) {
    if (!is_digit(text[i])) return false;
    uint32_t digit = static_cast<uint32_t>(text[i] - '0');
    // Subtracting each digit builds a negative number directly, so "-2147483648" needs no positive
    // counterpart: "-12" goes 0, -1, -12.
    value = negative ? value * 10u - digit : value * 10u + digit;
  }
  if (out) *out = static_cast<int32_t>(value);
  return true;
}

bool PARSE_INT(const char* text, int32_t* out, bool strict) {
  return text ? PARSE_INT(std::string_view(text), out, strict) : false;
}

int32_t STR2INT(std::string_view text, int32_t default_value, bool strict) {
  int32_t value = default_value;
  return PARSE_INT(text, &value, strict) ? value : default_value;
}

int32_t STR2INT(const char* text, int32_t default_value, bool strict) {
  return text ? STR2INT(std::string_view(text), default_value, strict) : default_value;
}

// True is -1 and false is 0. Only spaces are trimmed around the word; text that is neither a known
// word nor a number gives default_value, and any nonzero number counts as true.
int32_t STR2BOOL(std::string_view text, int32_t default_value) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return default_value;
  std::string word = lower_copy(text.substr(first, text.find_last_not_of(' ') - first + 1));
  if (word == "yes" || word == "true" || word == "on") return -1;
  if (word == "no" || word == "false" || word == "off") return 0;
  int32_t n = 0;
  if (PARSE_INT(std::string_view(word), &n, false)) return n != 0 ? -1 : 0;
  return default_value;
}

bool SPLIT_STR_INT(const char* text, std::string& prefix, int32_t& number) {
  if (!text) return false;
  // Takes up to four leading letters; everything after them must be a strict integer. "abc12"
  // gives "abc" and 12, while "abcde1" fails because "e1" is left for the number.
  size_t letters = 0;
  while (letters < 4 && is_ascii_alpha(text[letters])) ++letters;
  if (letters == 0) return false;
  // prefix is already overwritten when the number turns out not to parse, so callers must check
  // the result before using either output.
  prefix.assign(text, letters);
  return PARSE_INT(text + letters, &number, true);
}

int32_t DAYS_SINCE_DATESTR(std::string_view date) { return DAYS_SINCE_DATESTR(date, std::chrono::system_clock::now()); }

int32_t DAYS_SINCE_DATESTR(std::string_view date, std::chrono::system_clock::time_point now) {
  if (date.size() != 10) {
    debugc(errDebug, "days_since_datestr: bad datestr " + std::string(date));
    return 0;
  }
  // Only the length was checked; the characters between the fields are not looked at, and a field
  // that does not parse counts as 0, which days_from_civil still turns into some date.
  int64_t year = STR2INT(date.substr(0, 4), 0);
  int64_t month = STR2INT(date.substr(5, 2), 0);
  int64_t day = STR2INT(date.substr(8, 2), 0);

  using namespace std::chrono;
  std::time_t t = system_clock::to_time_t(now);
  // localtime_r fills this local record, whereas localtime would share a static one between
  // threads.
  std::tm local{};
  localtime_r(&t, &local);
  double fraction = duration<double>(now - system_clock::from_time_t(t)).count();
  double today = static_cast<double>(days_from_civil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
  double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
  // A real-valued day count: local midnight today plus the part of the day gone by, minus midnight
  // of the given date.
  double days = today + seconds / 86400.0 - static_cast<double>(days_from_civil(year, month, day));
  // Rounding to nearest makes the count step at local noon: at 18:00 on the date itself 0.75
  // becomes 1, at 06:00 it is 0.
  return static_cast<int32_t>(std::nearbyint(days));
}

// ---------------------------------------------------------------------------
// Splitting, wrapping, replacing

void SPLIT(std::string_view text, std::vector<std::string>& pieces, std::string_view sep) {
  // pieces is overwritten before text is read, so text must not be a view into one of its strings.
  // There is always at least one piece, an empty one for empty text.
  pieces.assign(1, std::string());
  if (sep.empty() || text.find(sep) == std::string_view::npos) {
    pieces[0] = std::string(text);
    return;
  }
  pieces.clear();
  size_t from = 0;
  for (;;) {
    size_t at = text.find(sep, from);
    // The tail is added even when it is empty, and adjacent separators give empty pieces: "a,,b,"
    // split at "," gives "a", "", "b" and "".
    if (at == std::string_view::npos) {
      pieces.emplace_back(text.substr(from));
      return;
    }
    pieces.emplace_back(text.substr(from, at - from));
    from = at + sep.size();
  }
}

std::string WORDWRAP(std::string_view text, int32_t width, std::string_view sep) {
  // A width below 1 counts as 1, so every round of the loop removes at least one character and the
  // loop ends.
  size_t w = static_cast<size_t>(width < 1 ? 1 : width);
  if (text.size() <= w) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / w * sep.size() + sep.size());
  std::string_view rest = text;
  while (!rest.empty()) {
    // An existing line break within the first width + 1 characters ends the line.
    if (!sep.empty()) {
      // A break may start at character width + 1, since the line before it is then exactly full.
      // The search window is sep.size() - 1 longer so that a separator starting there is seen
      // whole, and at < n rejects one that starts later.
      size_t n = std::min(w + 1, rest.size());
      size_t at = rest.substr(0, std::min(rest.size(), n + sep.size() - 1)).find(sep);
      if (at != std::string_view::npos && at < n) {
        out.append(rest.substr(0, at));
        out.append(sep);
        rest.remove_prefix(at + sep.size());
        continue;
      }
    }
    if (rest.size() <= w) {
      out.append(rest);
      break;
    }
    // Break at the last space from position width + 1 back to width \ 2 (1-based).
    size_t lowest = std::max<size_t>(1, w / 2);
    size_t space = 0;
    // rest is longer than w here, so rest[w] exists, and lowest is at least 1, which keeps the
    // unsigned j from wrapping. With width 5, "hello world" has its space at position 6 and gives
    // a full first line "hello".
    for (size_t j = w + 1; j >= lowest; --j) {
      if (rest[j - 1] == ' ') {
        space = j;
        break;
      }
    }
    if (space) {
      out.append(rest.substr(0, space - 1));
      out.append(sep);
      // The space itself is dropped because the line break takes its place.
      rest.remove_prefix(space);
    } else {
      // With no space in reach, the word is cut at exactly w characters and nothing is dropped.
      out.append(rest.substr(0, w));
      out.append(sep);
      rest.remove_prefix(w);
    }
  }
  return out;
}

void SPLIT_LINE_POSITIONS(std::string_view text, const std::vector<std::string>& lines,
                          std::vector<int32_t>& starts, std::string_view sep) {
  // Finds the 0-based offset of each line in text by walking along the line lengths. For "hello
  // world" split into "hello" and "world", the starts are 0 and 6.
  starts.assign(lines.size(), 0);
  size_t offset = 0;
  size_t i = 0;
  bool stopped = false;
  for (; i < lines.size(); ++i) {
    starts[i] = static_cast<int32_t>(offset);
    offset += lines[i].size();
    if (offset >= text.size()) {
      stopped = true;
      break;
    }
    // A wrap drops one space and a split drops a separator, so one such character is stepped over;
    // after a cut inside a word there is none and the next line starts right here. offset is below
    // text.size() because of the test above.
    if (text[offset] == ' ' || (!sep.empty() && text[offset] == sep[0])) ++offset;
  }
  // The walk must reach the end of text exactly on the last line; otherwise lines does not belong
  // to text. The starts found so far stay in place after the report.
  if (!stopped || i + 1 != lines.size() || offset != text.size())
    showbug("split_line_positions buggy or called with bad args");
}

namespace {

// Calls visit(at, length) for each match REPLACESTR replaces, left to right,
// and returns their number. Matches are found in the text (in case-insensitive
// mode a lower-cased copy of it, byte for byte in place), each search resuming
// after the last match, so the work stays linear however many there are.
template <class Visit>
int32_t for_each_match(std::string_view text, std::string_view search, int32_t maxcount, bool caseinsensitive,
                       Visit visit) {
  // A negative maxcount means no limit, while 0 finds nothing.
  if (search.empty() || text.empty() || maxcount == 0) return 0;
  const std::string lowered = caseinsensitive ? lower_copy(text) : std::string();
  const std::string needle = caseinsensitive ? lower_copy(search) : std::string(search);
  const std::string_view haystack = caseinsensitive ? std::string_view(lowered) : text;
  int32_t count = 0;
  // Matches never overlap: "aa" is found once in "aaa", because the next search starts after the
  // whole match.
  for (size_t at = haystack.find(needle); at != std::string_view::npos && (maxcount < 0 || count < maxcount);
       at = haystack.find(needle, at + needle.size())) {
    visit(at, needle.size());
    ++count;
  }
  return count;
}

}  // namespace

int32_t REPLACESTR(std::string& text, std::string_view search, ReplaceCallback replacer, void* arg,
                   int32_t maxcount, bool caseinsensitive) {
  // Matches are located in the unchanged text, so text brought in by a replacement is never
  // searched again. The replacer gets the match in its original letter case, as a view into text
  // that is valid only during the call, and it must not change text.
  if (!replacer) return 0;
  // The result is built once, from the first match on.
  std::string out;
  size_t from = 0;
  const int32_t count = for_each_match(text, search, maxcount, caseinsensitive, [&](size_t at, size_t length) {
    if (out.empty()) out.reserve(text.size());
    out.append(text, from, at - from);
    out += replacer(std::string_view(text).substr(at, length), arg);
    from = at + length;
  });
  // Without a match, text is left as it was and no result is built.
  if (count == 0) return 0;
  out.append(text, from, std::string::npos);
  text = std::move(out);
  return count;
}

int32_t COUNTSTR(std::string_view text, std::string_view search, int32_t maxcount, bool caseinsensitive) {
  return for_each_match(text, search, maxcount, caseinsensitive, [](size_t, size_t) {});
}

std::string GET_REPLACEMENT(std::string_view, void* arg) {
  // arg must point to a std::string, not to characters; null stands for an empty replacement.
  return arg ? *static_cast<const std::string*>(arg) : std::string();
}

int32_t REPLACESTR(std::string& text, std::string_view search, std::string_view replacement,
                   int32_t maxcount, bool caseinsensitive) {
  // GET_REPLACEMENT needs a real std::string behind arg. This one lives until the replacing call
  // has returned.
  std::string repl(replacement);
  return REPLACESTR(text, search, &GET_REPLACEMENT, &repl, maxcount, caseinsensitive);
}

std::string NORMALIZE_NEWLINES(std::string_view text, std::string_view newline) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Both "\r\n" and a single '\n' become newline, but a '\r' without '\n' after it is kept as an
    // ordinary character. Skipping the '\n' stops the pair from producing two breaks.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += newline;
      ++i;
    } else if (text[i] == '\n') {
      out += newline;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string ESCAPE_STRING(std::string_view text, std::string_view chars) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // A backslash in the text is doubled only when chars contains the backslash too; without it
    // the escaping cannot be undone unambiguously.
    if (chars.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// ---------------------------------------------------------------------------
// Padding, case and character filters

std::string LPAD(std::string_view text, std::string_view pad, int32_t size, int32_t clip) {
  return pad_text(text, pad, size, clip, true);
}

std::string RPAD(std::string_view text, std::string_view pad, int32_t size, int32_t clip) {
  return pad_text(text, pad, size, clip, false);
}

std::string RLPAD(std::string_view text, std::string_view pad, int32_t inner_size, int32_t outer_size,
                  int32_t clip) {
  // Pads on the right first, without clipping, then on the left, which lines up texts of unequal
  // length: "7" with inner size 2 and outer size 4 becomes "7 " and then "  7 ". clip applies to
  // the outer step alone.
  return LPAD(RPAD(text, pad, inner_size, 0), pad, outer_size, clip);
}

std::string TITLECASE(std::string_view text) {
  // Only the first character of the whole text ends up as a capital: "HELLO WORLD" becomes "Hello
  // world".
  std::string out = lower_copy(text);
  if (!out.empty()) out[0] = ascii_upper(out[0]);
  return out;
}

std::string EXCLUDE(std::string_view text, std::string_view chars) {
  std::string out;
  for (char c : text)
    if (chars.find(c) == std::string_view::npos) out += c;
  return out;
}

std::string EXCLUSIVE(std::string_view text, std::string_view chars) {
  std::string out;
  for (char c : text)
    if (chars.find(c) != std::string_view::npos) out += c;
  return out;
}

std::string SPECIAL_CHAR_SANITIZE(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // char may be signed, so bytes from 128 up are compared as unsigned. Bytes outside 32..126
    // disappear, tabs and line breaks included, except the two codes that become "(C)".
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 32 && c <= 126)
      out += ch;
    else if (c == 134 || c == 169)
      out += "(C)";
  }
  return out;
}

std::string ROTASCII(std::string_view text, int32_t shift) {
  std::string out(text);
  for (char& c : out) {
    const uint32_t code = static_cast<unsigned char>(c);
    // Unsigned arithmetic modulo 256 makes negative shifts work too: byte 0 shifted by -1 becomes
    // 255, and a shift of 3 is undone by -3.
    c = static_cast<char>((code + static_cast<uint32_t>(shift)) & 0xFFu);
  }
  return out;
}

std::string ANYCASE(std::string_view pattern) { return std::string(pattern); }

// ---------------------------------------------------------------------------
// Comparing and searching

int32_t NUMERIC_STRING_COMPARE(const char* const* a, const char* const* b, bool caseinsensitive) {
  // The arguments are pointers to string pointers, and null at either level counts as an empty
  // string.
  const char* p1 = (a && *a) ? *a : "";
  const char* p2 = (b && *b) ? *b : "";
  for (;;) {
    char c1 = caseinsensitive ? ascii_lower(*p1) : *p1;
    char c2 = caseinsensitive ? ascii_lower(*p2) : *p2;
    if (c1 == 0 && c2 == 0) return 0;
    // Digit runs compare by value, so "item9" sorts before "item10" (9 < 10). A run must start
    // with 1..9 on both sides; one with a leading zero is compared character by character, which
    // puts "a01" before "a1".
    if (c1 >= '1' && c1 <= '9' && c2 >= '1' && c2 <= '9') {
      // Digit runs as signed 64-bit values, saturating like strtoll.
      auto read_run = [](const char*& p) {
        int64_t v = 0;
        for (; is_digit(*p); ++p) {
          int d = *p - '0';
          // Tests for overflow before multiplying. Once v is INT64_MAX it stays there while the
          // rest of the digits are consumed.
          v = v > (INT64_MAX - d) / 10 ? INT64_MAX : v * 10 + d;
        }
        return v;
      };
      const char* e1 = p1;
      const char* e2 = p2;
      int64_t n1 = read_run(e1);
      int64_t n2 = read_run(e2);
      if (n1 < n2) return -1;
      if (n1 > n2) return 1;
      // Equal values mean identical digits here, since neither run starts with 0, so both runs can
      // be skipped. At INT64_MAX the true values may differ, and the digits have to decide.
      if (n1 != INT64_MAX) {
        p1 = e1;
        p2 = e2;
        continue;
      }
      // An overlong run: fall through to comparing characters one by one.
    }
    // Compared as unsigned, so bytes from 128 up sort after ASCII. When just one string has ended,
    // its zero byte is the smaller one and a result is returned, so the pointers never move past
    // an end.
    unsigned char u1 = static_cast<unsigned char>(c1);
    unsigned char u2 = static_cast<unsigned char>(c2);
    if (u1 < u2) return -1;
    if (u1 > u2) return 1;
    ++p1;
    ++p2;
  }
}

bool STARTS_WITH(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }

bool ENDS_WITH(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

bool EQUALS_IN_UPPER_CASE(std::string_view text, std::string_view upper) {
  // Only text is converted, so upper must already be in upper case; a small letter in it never
  // matches. Comparing in place avoids a copy.
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
    if (c != upper[i]) return false;
  }
  return true;
}

int32_t LENGTH_MATCHING(const char* a, const char* b) {
  if (!a || !b) return 0;
  // If b ends first, its zero byte differs from a's character and stops the loop, so neither
  // string is read past its end.
  int32_t n = 0;
  while (a[n] != 0 && a[n] == b[n]) ++n;
  return n;
}

int32_t INSTR_NTH(int32_t start, std::string_view text, std::string_view search, int32_t n) {
  if (n < 1) return 0;
  int32_t position = start - 1;
  for (int32_t i = 0; i < n; ++i) {
    // Each search resumes one character after the start of the last match, so overlapping matches
    // count, unlike in COUNTSTR: the second "aa" in "aaaa" is at position 2.
    position = instr(position + 1, text, search);
    if (position == 0) return 0;
  }
  return position;
}

int32_t INSTR_NTH(std::string_view text, std::string_view search, int32_t n) {
  return INSTR_NTH(1, text, search, n);
}

int32_t SKIP_OVER(std::string_view text, int32_t& position, std::string_view token, int32_t maxcount) {
  if (text.empty() || token.empty()) return 0;
  int32_t count = 0;
  while (maxcount < 0 || count < maxcount) {
    // position is 1-based and moves past each copy of token found. It may end at text.size() + 1,
    // which stops the loop here: skipping " " in "  x" from 1 leaves 3 and returns 2.
    if (position < 1 || static_cast<size_t>(position) > text.size()) break;
    if (text.substr(static_cast<size_t>(position) - 1, token.size()) != token) break;
    position += static_cast<int32_t>(token.size());
    ++count;
  }
  return count;
}

// ---------------------------------------------------------------------------
// Captions and number texts

std::string SAFE_CAPTION(std::span<const std::string> captions, int32_t index, std::string_view description,
                         int32_t lbound) {
  // The flag, not the text, decides: an empty caption within range is returned as it is, and only
  // an index outside gives the "Invalid" text.
  bool found = false;
  std::string caption = caption_or(captions, index, lbound, &found);
  if (found) return caption;
  return "Invalid " + std::string(description) + " " + std::to_string(index);
}

std::string SAFE_CAPTIONZ(std::span<const char* const> captions, int32_t index, std::string_view description,
                          int32_t lbound) {
  int64_t i = static_cast<int64_t>(index) - lbound;
  if (i >= 0 && i < static_cast<int64_t>(captions.size()))
    return std::string(as_view(captions[static_cast<size_t>(i)]));
  return "Invalid " + std::string(description) + " " + std::to_string(index);
}

std::string CAPTION_OR_INT(std::span<const std::string> captions, int32_t index, int32_t lbound) {
  bool found = false;
  std::string caption = caption_or(captions, index, lbound, &found);
  return found ? caption : std::to_string(index);
}

std::string ZERO_DEFAULT(int32_t n, std::string_view caption) {
  return n == 0 ? std::string(caption) : std::to_string(n);
}

std::string DEFAULTINT(int32_t n, std::string_view caption, int32_t default_value) {
  return n == default_value ? std::string(caption) : std::to_string(n);
}

std::string BLANK_DEFAULT(std::string_view text, std::string_view default_text) {
  return std::string(text.empty() ? default_text : text);
}

std::string SIGN_STRING(int32_t n, std::string_view negative, std::string_view zero, std::string_view positive) {
  return std::string(n < 0 ? negative : n == 0 ? zero : positive);
}

std::string FORMAT_DURATION(double seconds, int32_t places) {
  int digits = places > 0 ? (places > 20 ? 20 : places) : 0;
  // Infinity and NaN must leave here, because neither can be converted to the integer minute count
  // below.
  if (!std::isfinite(seconds)) return printf_string("%.*f", digits, seconds) + "s";
  double secpart = std::fmod(seconds, 60.0);
  // Clamped so that absurd durations can't overflow the minute count.
  int64_t minutes = static_cast<int64_t>(std::floor(std::fmin(std::fmax(seconds, -9e15), 9e15))) / 60;
  // Seconds that would print as 60 move into the next minute. With one place the limit is 59.95,
  // so 119.97 has secpart 59.97 and prints "2m00.0s" instead of "1m60.0s".
  if (secpart > 60.0 - 0.5 * std::pow(0.1, digits)) {
    secpart = 0;
    ++minutes;
  }
  if (minutes == 0) return printf_string("%.*f", digits, secpart) + "s";
  std::string out;
  if (minutes >= 60) out = std::to_string(minutes / 60) + "h";
  // The width covers two digits plus, when there are places, the point and the places. 3725
  // seconds with no places give 62 minutes and 5 seconds: "1h2m05s". Minutes are not zero-padded.
  int width = digits > 0 ? 3 + digits : 2;
  out += std::to_string(minutes % 60) + "m" + printf_string("%0*.*f", width, digits, secpart) + "s";
  return out;
}

// ---------------------------------------------------------------------------
// Bytes and C strings

char* COPY_ZSTRING(const char* text) {
  // The copy comes from malloc, so its owner must release it with free, not delete. Null comes
  // back both for null input and when memory runs out.
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

// The pointer belongs to s and is valid only until s changes or is destroyed; the result for a
// temporary string must not be stored.
const char* CSTRING(const std::string& s) { return s.c_str(); }

std::string BLOB_TO_STRING(const void* mem, int32_t length) {
  // The length is explicit, so zero bytes in the block are kept in the string.
  if (!mem || length < 1) return std::string();
  return std::string(static_cast<const char*>(mem), static_cast<size_t>(length));
}

namespace {
// Bytes of text that fit in count elements of two bytes each from byte offset
// on; less than the text (reported as the caller, who) when they don't.
int64_t packed_length(const char* who, const int32_t* arr, int32_t count, int32_t offset, size_t text_size) {
  // A null array counts as having no elements, so any nonempty text is reported as not fitting.
  if (!arr || count < 0) count = 0;
  const int64_t end = static_cast<int64_t>(offset) + static_cast<int64_t>(text_size);
  const int64_t capacity = static_cast<int64_t>(count) * 2;  // bytes: upper bound * 2 + 2
  if (offset >= 0 && capacity >= end) return static_cast<int64_t>(text_size);
  showbug(printf_string("%s: input array too small: %d", who, count - 1));
  // The part that still fits is processed after the report: 3 elements hold 6 bytes, so 5 bytes
  // from offset 4 are cut to 2. A negative offset processes nothing.
  return offset < 0 ? 0 : std::max<int64_t>(0, capacity - offset);
}
}  // namespace

void ARRAY2STR(const int32_t* arr, int32_t count, int32_t offset, std::string& text) {
  // The current size of text sets how many bytes are read, so callers must size it first. It is
  // not resized, and characters beyond the returned length keep their old values.
  const int64_t length = packed_length("array2str", arr, count, offset, text.size());
  for (int64_t k = 0; k < length; ++k) {
    int64_t p = offset + k;
    int32_t element = arr[p / 2];
    // The low byte comes first: element 0x4241 yields "AB". Bits above the lowest 16 are ignored.
    text[static_cast<size_t>(k)] = static_cast<char>(p % 2 == 0 ? element & 0xFF : (element >> 8) & 0xFF);
  }
}

void ARRAY2STR(const std::vector<int32_t>& arr, int32_t offset, std::string& text) {
  ARRAY2STR(arr.data(), static_cast<int32_t>(arr.size()), offset, text);
}

void STR2ARRAY(std::string_view text, int32_t* arr, int32_t count, int32_t offset) {
  const int64_t length = packed_length("str2array", arr, count, offset, text.size());
  for (int64_t k = 0; k < length; ++k) {
    int64_t p = offset + k;
    int32_t byte = static_cast<unsigned char>(text[static_cast<size_t>(k)]);
    int32_t& element = arr[p / 2];
    // An even byte replaces the whole element and so clears its upper byte; the odd byte that
    // follows is merged over it. "AB" stores 65, then 16961 (0x4241). Starting at an odd offset
    // keeps the low byte already there, and ending on an even one leaves the upper byte 0.
    if (p % 2 == 0) {
      element = byte;
    } else {
      // The element holds the signed 16-bit value of its two bytes.
      element = static_cast<int16_t>(static_cast<uint16_t>((byte << 8) | (element & 0xFF)));
    }
  }
}

void STR2ARRAY(std::string_view text, std::vector<int32_t>& arr, int32_t offset) {
  STR2ARRAY(text, arr.data(), static_cast<int32_t>(arr.size()), offset);
}

std::string URL_HOSTNAME(std::string_view url) {
  size_t scheme = url.find("://");
  // Text without a scheme is taken as starting with the host. Everything up to the first '/' is
  // kept, including a port.
  if (scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  return std::string(url.substr(0, url.find('/')));
}

// ---------------------------------------------------------------------------
// Bit arrays

int32_t READBIT(const int32_t* bits, int32_t count, int32_t wordnum, int32_t bitnum) {
  int32_t element = 0, bit = 0;
  // A failed read is reported and gives 0, which the caller cannot tell from a clear bit.
  if (!bits || !bit_address(count, wordnum, bitnum, element, bit)) {
    showbug(printf_string("readbit overflow: ub %d, wordnum %d, bitnum %d", count - 1, wordnum, bitnum));
    return 0;
  }
  return (bits[element] >> bit) & 1;
}

int32_t READBIT(const std::vector<int32_t>& bits, int32_t wordnum, int32_t bitnum) {
  return READBIT(bits.data(), static_cast<int32_t>(bits.size()), wordnum, bitnum);
}

void SETBIT(int32_t* bits, int32_t count, int32_t wordnum, int32_t bitnum, int32_t value) {
  int32_t element = 0, bit = 0;
  if (!bits || !bit_address(count, wordnum, bitnum, element, bit)) {
    showbug(printf_string("setbit overflow: ub %d, wordnum %d, bitnum %d, v %d", count - 1, wordnum, bitnum, value));
    return;
  }
  SETBITMASK(bits[element], 1 << bit, value);
}

void SETBIT(std::vector<int32_t>& bits, int32_t wordnum, int32_t bitnum, int32_t value) {
  SETBIT(bits.data(), static_cast<int32_t>(bits.size()), wordnum, bitnum, value);
}

int32_t XREADBIT(const int32_t* bits, int32_t count, int32_t bitnum, int32_t wordnum) {
  // Takes bitnum before wordnum, the reverse of READBIT, and gives -1 instead of 1 for a set bit.
  return READBIT(bits, count, wordnum, bitnum) ? -1 : 0;
}

int32_t XREADBIT(const std::vector<int32_t>& bits, int32_t bitnum, int32_t wordnum) {
  return READBIT(bits, wordnum, bitnum) ? -1 : 0;
}

void SETBITMASK(int32_t& var, int32_t mask, int32_t value) {
  // Clearing first makes the result independent of the old bits. Any nonzero value sets every bit
  // of mask, so value is a flag and not a bit pattern.
  var &= ~mask;
  if (value != 0) var |= mask;
}

// ---------------------------------------------------------------------------
// String cache

std::string SEARCH_STRING_CACHE(std::span<StringCacheEntry> cache, int32_t key, std::string_view tag) {
  if (cache.empty()) return std::string();
  // Entry 0 is the control entry: its text is the tag the cache belongs to and its key the entry
  // last overwritten. A different tag empties all other entries, so texts stored under the old tag
  // are never returned for the new one.
  if (cache[0].text != tag) {
    cache[0].text = std::string(tag);
    cache[0].key = 0;
    for (size_t i = 1; i < cache.size(); ++i) {
      cache[i].key = string_cache_free_key;
      cache[i].text.clear();
    }
  }
  for (size_t i = 1; i < cache.size(); ++i)
    if (cache[i].key == key) return cache[i].text;
  // An empty result means either a miss or a cached empty text.
  return std::string();
}

void ADD_STRING_CACHE(std::span<StringCacheEntry> cache, int32_t key, std::string_view text) {
  if (cache.size() < 2) return;  // no entry to store into
  // Free entries are filled first. The key is not checked for being there already; with
  // duplicates, search and remove both act on the one with the lowest index. The tag is not
  // checked either, so the text is stored under whichever tag the last search set.
  for (size_t i = 1; i < cache.size(); ++i) {
    if (cache[i].key == string_cache_free_key) {
      cache[i].key = key;
      cache[i].text = std::string(text);
      return;
    }
  }
  int64_t n = static_cast<int64_t>(cache.size()) - 1;
  // When full, entries 1..n are overwritten in turn. With n = 3, control keys 0, 1, 2 and 3 give
  // remainders 0, 1, 2 and 0, and so the victims 1, 2, 3 and 1.
  int64_t last = cache[0].key % n;
  if (last < 0) last += n;  // a damaged control entry still picks a real entry
  size_t victim = static_cast<size_t>(last + 1);
  cache[victim].key = key;
  cache[victim].text = std::string(text);
  cache[0].key = static_cast<int32_t>(victim);
}

void REMOVE_STRING_CACHE(std::span<StringCacheEntry> cache, int32_t key) {
  for (size_t i = 1; i < cache.size(); ++i) {
    if (cache[i].key == key) {
      // The freed entry is taken by a later add before any used one is overwritten; the turn kept
      // in entry 0 does not change.
      cache[i].key = string_cache_free_key;
      cache[i].text.clear();
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Key names

std::string SCANCODENAME(int32_t code, bool longform) {
  std::string name;
  if (code >= -9 && code <= 121)
    name = key_names[code + 9];
  else if (code >= 128 && code <= 151)
    name = gamepad_names[code - 128];
  // Fills the unnamed gap in the gamepad table and the codes after it, numbering from 1 at code
  // 128: 141 becomes "Gamepad Button 14" and 163 "Gamepad Button 36".
  if (name.empty() && code >= 128 && code <= 163) name = "Gamepad Button " + std::to_string(code - 127);
  if (name.empty()) return "Scancode " + std::to_string(code);
  // Names whose second character is a space pair a symbol with its word: "; Semicolon" gives
  // "Semicolon" in long form and ";" otherwise. A new table entry of that shape is split in the
  // same way.
  if (name.size() >= 3 && name[1] == ' ') return longform ? name.substr(2) : name.substr(0, 1);
  return name;
}

std::string READKEY() {
  termios saved;
  // Terminal settings are touched only when stdin is a terminal; piped input is read as it comes.
  bool raw = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
  if (raw) {
    termios t = saved;
    // Without ICANON a key arrives before Enter is pressed, and without ECHO it is not shown. VMIN
    // 1 with VTIME 0 makes the read wait for one byte without a timeout.
    t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    raw = tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0;
  }
  char c;
  ssize_t n;
  do {
    // A signal can interrupt the wait, in which case the read is repeated. One byte is taken, so a
    // key that sends several leaves the rest for the next call.
    n = read(STDIN_FILENO, &c, 1);
  } while (n < 0 && errno == EINTR);
  // Restored on success and failure alike, since the changed mode would otherwise outlast this
  // call. End of input or a read error then gives an empty string.
  if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return n == 1 ? std::string(1, c) : std::string();
}
