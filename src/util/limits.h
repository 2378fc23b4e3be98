// Bounds on what outside data (saves, scripts, game files) may make the
// player carry. Each is far above anything a real game needs; past one, the
// reader gives a clear error or warning instead of carrying the data.
#pragma once

#include <cstdint>

// Longest string, in bytes, kept from outside data: a hero name, a plot
// string, a script's string. Real games stay below a few kilobytes; 1 MiB
// leaves that a thousandfold while keeping the cost of a string that is
// measured or drawn every frame bounded.
inline constexpr int64_t kMaxStringLength = int64_t{1} << 20;

// A 64-bit sum saturated to the ends of int32.
constexpr int32_t clamp32(int64_t v) {
  return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}
