// The typed-text limit of the on-screen keyboards (gamepad and touch): its
// starting value and the test each key press makes against it.
#pragma once

#include <cstdint>
#include <string_view>

// The maximum length a keyboard's state starts with: no limit.
inline constexpr int32_t kTextEntryNoLimit = -1;

// A key press may add a character: there is no limit (-1), or the text is
// shorter than max_length bytes. Any other negative limit admits nothing.
inline bool text_entry_has_room(std::string_view text, int32_t max_length) {
  return max_length == kTextEntryNoLimit || static_cast<int64_t>(text.size()) < max_length;
}
