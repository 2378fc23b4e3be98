/*
 * Finds the colour, font and margin tags inside text, and extracts, strips or adds them.
 * NEXT_TEXT_MARKUP does the scanning and leaves the reading of each tag to PARSE_TAG; JUST_MARKUP
 * and REMOVE_MARKUP loop over it and keep opposite parts of the text. Scanner positions count from
 * 1, while PARSE_TAG works with string indexes from 0.
 */
#include "text/markup.h"

#include "util/strings.h"

#include <cstdlib>
#include <cstring>

namespace {

int32_t no_palettes() { return 0; }

constexpr MarkupHooks kDefaultMarkupHooks = {.last_palette_number = &no_palettes};

// True when the strict integer that SPLIT_STR_INT read from digits (with its
// optional "-") is the number written, not a value wrapped in 32 bits.
bool fits_32_bits(const std::string& number_text, int32_t value) {
  bool negative = !number_text.empty() && number_text[0] == '-';
  std::string digits = negative ? number_text.substr(1) : number_text;
  int64_t magnitude = std::llabs(int64_t{value});
  // Comparing the digits as text catches wrapping: 4294967297 wrapped to 1 doesn't match "1".
  // Leading zeros fail as well.
  if (digits != std::to_string(magnitude)) return false;
  return value == 0 || (value < 0) == negative;
}

}  // namespace

MarkupHooks markup_hooks = kDefaultMarkupHooks;

void reset_markup_hooks() { markup_hooks = kDefaultMarkupHooks; }

int32_t PARSE_TAG(const std::string& text, int32_t content_start, std::string& action, int32_t& arg) {
  if (content_start < 0 || static_cast<size_t>(content_start) + 2 > text.size()) return 0;
  // Content needs at least two characters, so the search starts past them. The brace's index is
  // therefore at least 2, which leaves 0 free to mean failure.
  size_t close = text.find('}', static_cast<size_t>(content_start) + 2);
  if (close == std::string::npos) return 0;
  std::string content = text.substr(static_cast<size_t>(content_start), close - content_start);
  // SPLIT_STR_INT gets a C string, which would end at an embedded zero byte and hide the rest.
  if (content.find('\0') != std::string::npos) return 0;
  std::string letters;
  int32_t value = 0;
  if (!SPLIT_STR_INT(content.c_str(), letters, value)) return 0;
  if (!fits_32_bits(content.substr(letters.size()), value)) return 0;
  for (char& ch : letters)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  // The outputs are written only once the whole tag has been accepted.
  action = letters;
  arg = value;
  return static_cast<int32_t>(close);
}

bool NEXT_TEXT_MARKUP(const std::string& text, int32_t& position, int32_t& tag_end) {
  const int64_t len = static_cast<int64_t>(text.size());
  if (position < 1) position = 1;
  while (position <= len - 3) {
    if (text[position - 1] == '$' && text[position] == '{') {
      std::string action;
      int32_t arg = 0;
      int32_t close = PARSE_TAG(text, position + 1, action, arg);
      // A tag that can't be parsed ends the whole search, whereas a well-formed one with an
      // unknown action or a bad argument is stepped over below.
      if (close == 0) return false;
      // Turns the index into a position just past the tag: in "${K5}" the brace has index 4, so
      // tag_end is 6.
      tag_end = close + 2;
      bool valid = false;
      if (action == "F")
        valid = arg >= -1 && arg <= 3;
      else if (action == "K" || action == "KB")
        valid = arg <= 255;
      else if (action == "KP")
        valid = arg >= 0 && arg <= markup_hooks.last_palette_number();
      else if (action == "LM" || action == "RM")
        valid = true;
      if (valid) return true;
      position = tag_end;
      continue;
    }
    position++;
  }
  return false;
}

std::string JUST_MARKUP(const std::string& text) {
  std::string out;
  int32_t position = 1, tag_end = 0;
  while (NEXT_TEXT_MARKUP(text, position, tag_end)) {
    out.append(text, position - 1, tag_end - position);
    position = tag_end;
  }
  return out;
}

std::string REMOVE_MARKUP(const std::string& text) {
  std::string out;
  int32_t position = 1, tag_end = 0;
  while (true) {
    // The scanner moves position even when it finds nothing, so the start of the pending plain
    // text is kept here. Tags it stepped over lie in that stretch and stay in the output.
    int32_t start = position;
    if (!NEXT_TEXT_MARKUP(text, position, tag_end)) {
      if (static_cast<size_t>(start - 1) < text.size()) out.append(text, start - 1, std::string::npos);
      return out;
    }
    out.append(text, start - 1, position - start);
    position = tag_end;
  }
}

std::string FGCOL_TEXT(const std::string& text, int32_t colour) {
  return "${K" + std::to_string(colour) + "}" + text + "${K-1}";
}

std::string BGCOL_TEXT(const std::string& text, int32_t colour) {
  return "${KB" + std::to_string(colour) + "}" + text + "${KB-1}";
}
