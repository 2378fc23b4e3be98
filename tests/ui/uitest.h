// The headless rig of the menu and dialog tests: 8-bit start-up pages, a
// simulated clock, a font of solid 8x8 blocks, UI colours that are small
// distinct indices, the fake backend with a mouse the test moves, and keys
// fed through recorded input.
#pragma once

#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "input/replay.h"
#include "os/fontdata.h"
#include "support/fakebackend.h"
#include "support/gamebuilder.h"
#include "support/testutil.h"
#include "text/font.h"
#include "text/text.h"
#include "ui/dialogs.h"
#include "ui/menus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace uitest {

inline double now_s = 100.0;
inline double fake_clock() { return now_s; }
inline void fake_sleep(int32_t ms) { now_s += ms / 1000.0; }

// What io_mousebits reports: the backend's wheel total (negative scrolls
// towards the end of a list), held buttons and this read's new clicks.
struct FakeMouse {
  int32_t x = 0, y = 0, wheel = 0, buttons = 0, clicks = 0;
};
inline FakeMouse mouse;
inline void fake_mousebits(int32_t* x, int32_t* y, int32_t* wheel, int32_t* buttons, int32_t* clicks) {
  *x = mouse.x;
  *y = mouse.y;
  *wheel = mouse.wheel;
  *buttons = mouse.buttons;
  *clicks = mouse.clicks;
  mouse.clicks = 0;
}
inline void mouse_down(int32_t mask) {
  mouse.buttons |= mask;
  mouse.clicks |= mask;
}
inline void mouse_up(int32_t mask) { mouse.buttons &= ~mask; }

// UI colour n is index n (37 "Mouse hover" is 17, Background 0 is 9), so
// pictures show roles as digits and letters.
inline int32_t small_uilook(int32_t role) {
  if (role == 0) return 9;
  if (role == 37) return 17;
  return role <= 35 ? role : 35;
}
// The game's tables in those colours; every box style a plain box of the
// Background colour edged in UI colour 1 ("Menu item").
inline void use_small_ui_colours() {
  for (int32_t role = 0; role < kUiColors; ++role) gamedata_run.uilook[role] = small_uilook(role);
  for (BoxLookEntry& box : gamedata_run.boxlook) box = {.edgecol = small_uilook(1), .bgcol = small_uilook(0), .border = 0};
  drawing_hooks.uilook = &small_uilook;
}

// A modal loop that outlives its recorded input would wait for ever: stop the
// test program instead.
// on_tick, when set, runs at the end of every SETKEYS with the count of
// SETKEYS calls so far (from 1); what it changes is read by the next one.
inline int32_t ticks_seen = 0;
inline void (*on_tick)(int32_t tick) = nullptr;
inline void tick_limit() {
  if (++ticks_seen > 3000) {
    std::fprintf(stderr, "modal screen still running after 3000 ticks\n");
    std::_Exit(3);
  }
  if (on_tick) on_tick(ticks_seen);
}

// '.' for 0, else the value's digit (or letter from 10).
inline char pixel_char(int v) {
  if (v == 0) return '.';
  return static_cast<char>(v < 10 ? '0' + v : 'A' + v - 10);
}
inline std::string page_pic(int32_t page, int x0, int y0, int w, int h) {
  const Frame* fr = vpages[page];
  std::string s;
  for (int y = y0; y < y0 + h; y++) {
    if (y > y0) s += '\n';
    for (int x = x0; x < x0 + w; x++) s += pixel_char(fr->image[y * fr->pitch + x]);
  }
  return s;
}

class UiTest : public testing::Test {
 protected:
  // The test program's reset runs before and after every test
  // (tests/support/test_main.cpp): only what differs from program load is set.
  void SetUp() override {
    now_s = 100.0;
    clock_source.monotonic = &fake_clock;
    pacing_hooks.sleep_ms = &fake_sleep;
    INSTALL_REPLAY_HOOKS();
    input_hooks.GLOBAL_SETKEYS_HOOK = &tick_limit;
    ticks_seen = 0;
    on_tick = nullptr;
    use_small_ui_colours();
    VPAGES_INIT();
    std::vector<int32_t> font(kFontArrayLength, 0);
    for (int c = 33; c < 127; c++)
      for (int k = 0; k < 4; k++) font[4 * c + k] = 0xFFFF;  // solid 8x8 blocks; space stays blank
    SETFONT(font);
    fake_ = FakeBackend{};
    load_fake_backend(fake_);
    io_mousebits = &fake_mousebits;
    mouse = FakeMouse{};
  }
  void TearDown() override { on_tick = nullptr; }

  // Replays ticks from the next SETKEYS on.
  void play(const std::vector<TwkkeysTick>& ticks) {
    write_file_bytes("keys.twkkeys", twkkeys_lump(ticks));
    START_REPLAYING_INPUT("keys.twkkeys", 1);
    ASSERT_TRUE(input_replay_active);
  }
  // One tick in which the keys go down (then nothing), read at once.
  void press_now(std::vector<int32_t> scancodes, const std::string& text = "") {
    TwkkeysTick::Keys keys;
    for (int32_t sc : scancodes) keys.push_back({static_cast<uint8_t>(sc), 7});
    play({{0, 55, keys, text}});
    SETKEYS(true);
  }

  FakeBackend fake_;
};

// Taps: each key goes down at its tick and up at the next.
struct Tap {
  int32_t tick;
  int32_t scancode;
};
inline std::vector<TwkkeysTick> taps(const std::vector<Tap>& list) {
  std::vector<TwkkeysTick> ticks;
  for (const Tap& t : list) {
    ticks.push_back({t.tick, 55, {{static_cast<uint8_t>(t.scancode), 7}}});
    ticks.push_back({t.tick + 1, 55, {{static_cast<uint8_t>(t.scancode), 0}}});
  }
  return ticks;
}

}  // namespace uitest
