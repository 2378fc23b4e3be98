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
