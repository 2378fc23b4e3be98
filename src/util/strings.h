// Strings and text helpers over byte strings of the 8-bit character set.
#pragma once

#include <string>
#include <string_view>

// A copy with every "\r\n" (and, unless newline is "\n", every "\n") turned into
// newline. A lone "\r" is left alone.
std::string NORMALIZE_NEWLINES(std::string_view text, std::string_view newline);
