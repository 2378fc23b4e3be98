// Inline markup of drawn text: ${...} tags that change the font, the colours,
// the 16-colour palette and the wrap margins part-way through a text. The tag
// parser shared with the line breaker, the tag scanner, and helpers that build,
// extract or strip tags.
#pragma once

#include <cstdint>
#include <string>

// Links to the game's data, installed by the layer that owns it. The default
// answers as if no game were loaded.
struct MarkupHooks {
  // The game's highest 16-colour palette number (gen 38); default 0.
  int32_t (*last_palette_number)();
};
extern MarkupHooks markup_hooks;
void reset_markup_hooks();

// Parses the tag whose content starts at the 0-based position content_start
// (just after "${"). Returns the 0-based position of its closing "}" with the
// upper-cased letters in action and the value in arg, or 0 when there is no
// closing brace or the content is not 1-4 letters and a strict integer (a
// number too large for 32 bits included). action and arg mean nothing then.
int32_t PARSE_TAG(const std::string& text, int32_t content_start, std::string& action, int32_t& arg);

// Finds the next valid tag from the 1-based position on: true with position at
// its "$" and tag_end just after its "}". Tags with unknown letters or values
// out of range are skipped; a "${" that does not parse ends the search.
bool NEXT_TEXT_MARKUP(const std::string& text, int32_t& position, int32_t& tag_end);
// Every valid tag of text, in order, with nothing between them.
std::string JUST_MARKUP(const std::string& text);
// text without the tags that NEXT_TEXT_MARKUP finds.
std::string REMOVE_MARKUP(const std::string& text);
// "${K" colour "}" text "${K-1}".
std::string FGCOL_TEXT(const std::string& text, int32_t colour);
// "${KB" colour "}" text "${KB-1}".
std::string BGCOL_TEXT(const std::string& text, int32_t colour);
