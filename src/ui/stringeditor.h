// The full-screen editor of a longer text: word-wrapped, scrolled to keep the
// cursor's line in view, sliding up from below the screen and back.
#pragma once

#include <string>

// The edited text, or text itself when the user chose not to keep the
// changes (asked only when ask_to_keep and the text changed).
std::string MULTILINE_STRING_EDITOR(const std::string& text, const std::string& helpkey, bool ask_to_keep);
