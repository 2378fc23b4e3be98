// The demo game whose new-game script "stuck" loops without waiting long
// enough for the stuck-script check to catch it, then calls noop once; for
// the script debugger and the stuck-script dialog end to end.
#pragma once

#include "support/gamebuilder.h"

#include <cstdint>

// Passes of "stuck"'s loop (local 0 counts them): a few seconds in the
// compiled form, whose loops are fastest, past the check's first delay.
inline constexpr int32_t kStuckLoopPasses = 500000000;
GameBuilder stuck_script_game();
