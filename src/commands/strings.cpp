// String registers: editing, comparing, converting, the display fields, and
// the value display text.
#include "commands/commands.h"

#include "gamedata/texthelpers.h"
#include "script/embedtext.h"
#include "script/scriptcommands.h"
#include "script/scriptdata.h"
#include "script/scriptstate.h"
#include "script/validators.h"
#include "state/gamestate.h"
#include "state/plotstr.h"
#include "util/strings.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// appendnumber's widest field: a larger width is refused (a script could ask
// for gigabytes of padding).
constexpr int32_t kMaxNumberWidth = 65535;

// Highest register number, for the two table commands that check their id with BOUND_ARG and a
// message of their own instead of VALID_PLOTSTR.
constexpr int32_t kLastPlotstr = kPlotStrings - 1;

// Neither helper checks id, so a caller must have validated it first. The reference is to the
// register itself, and edits through it take effect in place.
std::string& text_of(int32_t id) { return state_play.plotstr[id].str; }
// The length counts bytes, which is also the unit of the 1-based positions the commands below
// accept.
int32_t length_of(int32_t id) { return static_cast<int32_t>(state_play.plotstr[id].str.size()); }

// n in decimal in a field of |width| characters: right-aligned for a positive
// width (zero-padded after the sign with pad_zeros), left-aligned with blanks
// for a negative one. Widths -1..1 give the plain number.
std::string format_number(int32_t n, int32_t width, bool pad_zeros) {
  // The value is widened before its sign is dropped, because the magnitude of -2147483648 doesn't
  // fit in 32 bits.
  std::string digits = std::to_string(std::llabs(static_cast<int64_t>(n)));
  const std::string sign = n < 0 ? "-" : "";
  // The lowest 32-bit value has no absolute value in range; appendnumber keeps width within
  // kMaxNumberWidth either way before it calls this.
  const size_t field = static_cast<size_t>(std::abs(width));
  const size_t used = sign.size() + digits.size();
  // The sign counts towards the field, and a number that fills or exceeds it is never cut: -42 at
  // width 3 or 2 is still "-42".
  if ((width >= -1 && width <= 1) || used >= field) return sign + digits;
  // For -42 at width 6, used is 3 and fill is 3, giving "   -42", or "-00042" with pad_zeros.
  // Width -6 gives "-42   ", and pad_zeros has no effect there because the negative case returns
  // first.
  const size_t fill = field - used;
  if (width < 0) return sign + digits + std::string(fill, ' ');
  if (pad_zeros) return sign + std::string(fill, '0') + digits;
  return std::string(fill, ' ') + sign + digits;
}

// Blanks, line feeds and tabs; a carriage return stays.
bool trimmed_byte(char c) { return c == ' ' || c == '\n' || c == '\t'; }

// ---- The value display ----

void showvalue(int32_t) { GAMESTATE.shown_string = std::to_string(script_game.retvals[0]); }

void shownovalue(int32_t) { GAMESTATE.shown_string.clear(); }

void showstring(int32_t) {
  // The text is copied, so later edits to the register don't alter shown_string until a command
  // sets it again.
  if (VALID_PLOTSTR(script_game.retvals[0], 4)) GAMESTATE.shown_string = text_of(script_game.retvals[0]);
}

// ---- Editing ----

void clearstring(int32_t) {
  if (VALID_PLOTSTR(script_game.retvals[0], 4)) text_of(script_game.retvals[0]).clear();
}

void appendascii(int32_t) {
  const int32_t id = script_game.retvals[0], code = script_game.retvals[1];
  // A code outside one byte is dropped without an error. The sum is made in 64 bits so that adding
  // 1 can't overflow before the limit is tested.
  if (!VALID_PLOTSTR(id, 4) || code < 0 || code > 255 || !SCRIPT_STRING_FITS(int64_t{length_of(id)} + 1)) return;
  text_of(id) += static_cast<char>(code);
  script_game.script_return_value = length_of(id);
}

void appendnumber(int32_t) {
  const int32_t id = script_game.retvals[0], n = script_game.retvals[1];
  if (!VALID_PLOTSTR(id, 4)) return;
  const int32_t width = GET_OPTIONAL_ARG(2, 0);
  // The fourth argument is looked at only when a width was given, as padding means nothing for a
  // plain number.
  const bool pad_zeros = width != 0 && GET_OPTIONAL_ARG(3, 0) != 0;
  // The width must pass before format_number runs, since that call builds the padding in memory.
  if (!BOUND_ARG(width, -kMaxNumberWidth, kMaxNumberWidth, "width", nullptr, 5)) return;
  const std::string number = format_number(n, width, pad_zeros);
  // The digits and padding are built first because their length is needed for the limit; the
  // register changes only after the test.
  if (!SCRIPT_STRING_FITS(static_cast<int64_t>(text_of(id).size() + number.size()))) return;
  text_of(id) += number;
  script_game.script_return_value = length_of(id);
}

void copystring(int32_t) {
  if (!VALID_PLOTSTR(script_game.retvals[0], 4) || !VALID_PLOTSTR(script_game.retvals[1], 4)) return;
  if (script_game.retvals[0] != script_game.retvals[1])
    text_of(script_game.retvals[0]) = text_of(script_game.retvals[1]);
}

void concatenatestrings(int32_t) {
  if (!VALID_PLOTSTR(script_game.retvals[0], 4) || !VALID_PLOTSTR(script_game.retvals[1], 4)) return;
  const std::string source = text_of(script_game.retvals[1]);  // a copy: the two may be one register
  if (!SCRIPT_STRING_FITS(static_cast<int64_t>(text_of(script_game.retvals[0]).size() + source.size()))) return;
  text_of(script_game.retvals[0]) += source;
  script_game.script_return_value = length_of(script_game.retvals[0]);
}

void deletechar(int32_t) {
  const int32_t id = script_game.retvals[0], pos = script_game.retvals[1];
  if (!VALID_PLOTSTR(id, 4)) return;
  // Positions start at 1, so position 1 erases index 0. A position outside the text is ignored,
  // which also keeps erase from throwing.
  if (pos >= 1 && pos <= length_of(id)) text_of(id).erase(static_cast<size_t>(pos - 1), 1);
}

void replacechar(int32_t) {
  const int32_t id = script_game.retvals[0], pos = script_game.retvals[1], code = script_game.retvals[2];
  if (!VALID_PLOTSTR(id, 4)) return;
  // Both the byte and the position must be in range, otherwise nothing changes. The text never
  // grows here, so no length check is needed.
  if (code >= 0 && code <= 255 && pos >= 1 && pos <= length_of(id))
    text_of(id)[static_cast<size_t>(pos - 1)] = static_cast<char>(code);
}

void trimstring(int32_t) {
  const int32_t id = script_game.retvals[0];
  if (!VALID_PLOTSTR(id, 4)) return;
  std::string& text = text_of(id);
  // A second argument of -1 selects stripping blanks from both ends; with any other value the
  // command cuts out a piece by start and length.
  if (script_game.retvals[1] == -1) {
    // The ends move inwards and blanks between words stay. For "  a b " first stops at 2 and last
    // at 5, leaving "a b". Testing first < last stops the scan on an all-blank text, which becomes
    // empty.
    size_t first = 0, last = text.size();
    while (first < last && trimmed_byte(text[first])) first++;
    while (last > first && trimmed_byte(text[last - 1])) last--;
    text = text.substr(first, last - first);
    return;
  }
  // A start of 0 or below, other than the -1 handled above, counts as 1.
  const int64_t start = std::max(script_game.retvals[1], 1);
  const int64_t length = script_game.retvals[2];
  // A start past the end must be caught here, because substr throws when its offset lies beyond
  // the text.
  if (start > static_cast<int64_t>(text.size()) || length == 0) {
    text.clear();
    return;
  }
  const size_t from = static_cast<size_t>(start - 1);
  // A negative length keeps everything from start on, and one that reaches past the end is cut
  // short by substr. With "hello", start 2 and length 3, from is 1 and the result is "ell".
  text = length < 0 ? text.substr(from) : text.substr(from, static_cast<size_t>(length));
}

// The string constant at the offset of the running script's table, or "" (reported).
std::string running_script_constant(int32_t offset) { return SCRIPT_STRING_CONSTANT(script_play.nowscript, offset); }

void setstringfromtable(int32_t) {
  const int32_t id = script_game.retvals[0];
  if (!BOUND_ARG(id, 0, kLastPlotstr, "string ID", "$# = \"...\"", 4)) return;
  text_of(id) = running_script_constant(script_game.retvals[1]);
  // The table commands and formatstring return the register's id, not the new length that
  // appendascii, appendnumber and concatenatestrings return.
  script_game.script_return_value = id;
}

void appendstringfromtable(int32_t) {
  const int32_t id = script_game.retvals[0];
  if (!BOUND_ARG(id, 0, kLastPlotstr, "string ID", "$# + \"...\"", 4)) return;
  const std::string constant = running_script_constant(script_game.retvals[1]);
  // A constant that would make the text too long is not added in part: the register stays as it
  // was and no id is returned.
  if (!SCRIPT_STRING_FITS(static_cast<int64_t>(text_of(id).size() + constant.size()))) return;
  text_of(id) += constant;
  script_game.script_return_value = id;
}

void formatstring(int32_t) {
  // Both checks run before either result is used, so a bad destination doesn't hide a bad format
  // id.
  const bool dest_ok = VALID_PLOTSTR(script_game.retvals[0], 5);
  const bool format_ok = VALID_PLOTSTR(script_game.retvals[1], 5);
  if (!dest_ok || !format_ok) return;
  const int32_t dest = script_game.retvals[0];
  // The whole format is read before the destination is written.
  std::string text = SCRIPT_SPRINTF();
  if (!SCRIPT_STRING_FITS(static_cast<int64_t>(text.size()))) return;
  text_of(dest) = std::move(text);
  script_game.script_return_value = dest;
}

void replacesubstring(int32_t) {
  const int32_t id = script_game.retvals[0];
  if (!VALID_PLOTSTR(id, 5) || !VALID_PLOTSTR(script_game.retvals[1], 5) || !VALID_PLOTSTR(script_game.retvals[2], 5))
    return;
  // Copies: search and replacement may be the register being changed.
  const std::string search = text_of(script_game.retvals[1]);
  const std::string replacement = text_of(script_game.retvals[2]);
  const bool case_insensitive = script_game.retvals[4] != 0;
  // Only a longer replacement can lengthen the text, so the extra counting pass is skipped
  // otherwise. The condition also keeps the unsigned subtraction below from wrapping.
  if (replacement.size() > search.size()) {
    // Count the matches first: the result's length must pass the bound
    // before it is built.
    const int64_t matches = COUNTSTR(text_of(id), search, script_game.retvals[3], case_insensitive);
    const int64_t grows = static_cast<int64_t>(replacement.size() - search.size());
    if (!SCRIPT_STRING_FITS(static_cast<int64_t>(text_of(id).size()) + matches * grows)) return;
  }
  script_game.script_return_value =
      REPLACESTR(text_of(id), search, replacement, script_game.retvals[3], case_insensitive);
}

// ---- Reading, comparing, converting ----

void stringlength(int32_t) {
  if (VALID_PLOTSTR(script_game.retvals[0], 4)) script_game.script_return_value = length_of(script_game.retvals[0]);
}

void asciifromstring(int32_t) {
  const int32_t id = script_game.retvals[0], pos = script_game.retvals[1];
  if (!VALID_PLOTSTR(id, 4)) return;
  // The cast to unsigned char keeps high bytes positive: a byte stored as 200 by appendascii reads
  // back as 200. A position outside the text leaves the return value alone.
  if (pos >= 1 && pos <= length_of(id))
    script_game.script_return_value = static_cast<unsigned char>(text_of(id)[static_cast<size_t>(pos - 1)]);
}

void stringcompare(int32_t) {
  const bool a_ok = VALID_PLOTSTR(script_game.retvals[0], 4);
  const bool b_ok = VALID_PLOTSTR(script_game.retvals[1], 4);
  // The comparison is exact, byte for byte, so case matters. With a bad id no answer is written.
  if (a_ok && b_ok)
    script_game.script_return_value = script_truth(text_of(script_game.retvals[0]) == text_of(script_game.retvals[1]));
}

void searchstring(int32_t) {
  const int32_t id = script_game.retvals[0], search_id = script_game.retvals[1];
  if (!VALID_PLOTSTR(id, 4) || !VALID_PLOTSTR(search_id, 4)) return;
  const std::string& text = text_of(id);
  const std::string& search = text_of(search_id);
  // The upper bound first: in an empty text any start becomes 0.
  int32_t start = script_game.retvals[2];
  // In a 5-byte text a start of 9 becomes 5, and 0 or -3 becomes 1.
  if (start > length_of(id)) start = length_of(id);
  if (start < 1 && !text.empty()) start = 1;
  // start can be below 1 only for an empty text. An empty search is turned away as well, because
  // find would report a match right at the start.
  if (start < 1 || search.empty()) return;
  const size_t at = text.find(search, static_cast<size_t>(start - 1));
  // The index is turned back into a 1-based position: looking for "an" in "banana" from 3 searches
  // from index 2, finds index 3 and returns 4. Without a match the return value isn't written.
  if (at != std::string::npos) script_game.script_return_value = static_cast<int32_t>(at) + 1;
}

void numberfromstring(int32_t) {
  if (VALID_PLOTSTR(script_game.retvals[0], 4))
    script_game.script_return_value =
        STR2INT(std::string_view(text_of(script_game.retvals[0])), script_game.retvals[1]);
}

// ---- Display fields ----

void positionstring(int32_t) {
  if (!VALID_PLOTSTR(script_game.retvals[0], 4)) return;
  state_play.plotstr[script_game.retvals[0]].x = script_game.retvals[1];
  state_play.plotstr[script_game.retvals[0]].y = script_game.retvals[2];
}

void setstringbit(int32_t) {
  const int32_t id = script_game.retvals[0], bit = script_game.retvals[1];
  // Only bits 0 to 15 can be reached; another number is ignored without an error, here and in
  // getstringbit.
  if (!VALID_PLOTSTR(id, 4) || bit < 0 || bit > 15) return;
  // Any nonzero third argument sets the bit. For bit 3 the mask is 8, and the other bits are kept
  // either way.
  if (script_game.retvals[2] != 0) state_play.plotstr[id].bits |= 1 << bit;
  else state_play.plotstr[id].bits &= ~(1 << bit);
}

void getstringbit(int32_t) {
  const int32_t id = script_game.retvals[0], bit = script_game.retvals[1];
  if (!VALID_PLOTSTR(id, 4) || bit < 0 || bit > 15) return;
  script_game.script_return_value = script_truth((state_play.plotstr[id].bits >> bit) & 1);
}

void stringcolor(int32_t) {
  if (!VALID_PLOTSTR(script_game.retvals[0], 4)) return;
  // Colours out of range are pulled to the nearest limit, not refused: 300 becomes 255. The lower
  // limits differ, so -1 survives in col but becomes 0 in bgcol.
  state_play.plotstr[script_game.retvals[0]].col = std::clamp(script_game.retvals[1], -1, 255);
  state_play.plotstr[script_game.retvals[0]].bgcol = std::clamp(script_game.retvals[2], 0, 255);
}

void stringx(int32_t) {
  if (VALID_PLOTSTR(script_game.retvals[0], 4))
    script_game.script_return_value = state_play.plotstr[script_game.retvals[0]].x;
}

void stringy(int32_t) {
  if (VALID_PLOTSTR(script_game.retvals[0], 4))
    script_game.script_return_value = state_play.plotstr[script_game.retvals[0]].y;
}

}  // namespace

// None of these functions looks at the id it is called with, so an id can be changed in its row
// alone.
void install_string_commands() {
  struct Row {
    int32_t id;
    ScriptCommandBody body;
  };
  static constexpr Row kRows[] = {
      {77, &showvalue},          {79, &shownovalue},        {210, &showstring},
      {211, &clearstring},       {212, &appendascii},       {213, &appendnumber},
      {214, &copystring},        {215, &concatenatestrings}, {216, &stringlength},
      {217, &deletechar},        {218, &replacechar},       {219, &asciifromstring},
      {220, &positionstring},    {221, &setstringbit},      {222, &getstringbit},
      {223, &stringcolor},       {224, &stringx},           {225, &stringy},
      {229, &stringcompare},     {238, &searchstring},      {239, &trimstring},
      {251, &setstringfromtable}, {252, &appendstringfromtable}, {358, &numberfromstring},
      {565, &formatstring},      {690, &replacesubstring},
  };
  for (const Row& row : kRows) INSTALL_SCRIPT_COMMAND(row.id, nullptr, row.body);
}
