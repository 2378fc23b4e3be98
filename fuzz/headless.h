// For the targets that draw, fade, play and wait: the test programs' fake
// backend (with variable resolution), a clock that each wait moves on at once, 8-bit pages and a font of
// solid blocks. headless() sets it up the first time; each call empties the
// backend's notes, which would otherwise grow with every input.
#pragma once

#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "os/fontdata.h"
#include "support/fakebackend.h"
#include "text/font.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace fuzz {

inline double headless_now = 100.0;
// Called at each wait, before the clock moves on (null: nothing).
inline void (*headless_on_wait)() = nullptr;
inline double headless_clock() { return headless_now; }
inline void headless_sleep(int32_t ms) {
  if (headless_on_wait) headless_on_wait();
  headless_now += ms / 1000.0;
}

inline void headless() {
  static FakeBackend fake;
  static const bool ready = [] {
    // A game of any screen size plays on it: without this the player would
    // switch to a real backend, which can't start without a display.
    fake.supports_variable_resolution = [] { return int32_t{1}; };
    clock_source.monotonic = &headless_clock;
    pacing_hooks.sleep_ms = &headless_sleep;
    load_fake_backend(fake);
    VPAGES_INIT();
    std::atexit(&VPAGES_QUIT);  // before the page list itself goes
    std::vector<int32_t> font(kFontArrayLength, 0);
    for (int c = 33; c < 127; c++)
      for (int k = 0; k < 4; k++) font[4 * c + k] = 0xFFFF;
    SETFONT(font);
    return true;
  }();
  (void)ready;
  clear_noted_calls();
}

}  // namespace fuzz
