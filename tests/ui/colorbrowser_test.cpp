#include "ui/colorbrowser.h"

#include "slices/slices.h"
#include "uitest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace uitest;

// What the test does at given SETKEYS calls (the mouse it moves is read by
// that same call); the call before the loop is 1.
std::map<int32_t, std::function<void()>> script;
void run_script(int32_t tick) {
  if (auto it = script.find(tick + 1); it != script.end()) it->second();
}
std::map<int32_t, std::string> seen;
// What the tick of SETKEYS call `tick` drew, shown until call tick + 2 ends.
void look(int32_t tick, int x, int y, int w, int h);
void at(int32_t tick, std::function<void()> f) {
  auto& slot = script[tick];
  slot = [before = slot, f] {
    if (before) before();
    f();
  };
}
void move_to(int32_t tick, int32_t x, int32_t y) {
  at(tick, [=] {
    mouse.x = x;
    mouse.y = y;
  });
}

void look(int32_t tick, int x, int y, int w, int h) {
  at(tick + 2, [=] { seen[tick] = page_pic(vpage, x, y, w, h); });
}

// The bottom line in 8-pixel cells: ' ' for background, else the colour's digit.
std::string status_line(int32_t page) {
  std::string row;
  for (int32_t x = 4; x < 320; x += 8) {
    const int v = vpages[page]->image[(192 + 4) * vpages[page]->pitch + x];
    row += v == 0 ? ' ' : pixel_char(v);
  }
  return row;
}

class ColorBrowserTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The pointer, character 2, a solid block too.
    std::vector<int32_t> font(kFontArrayLength, 0);
    for (int c = 33; c < 127; c++)
      for (int k = 0; k < 4; k++) font[4 * c + k] = 0xFFFF;
    for (int k = 0; k < 4; k++) font[4 * 2 + k] = 0xFFFF;
    SETFONT(font);
    std::copy(masterpal, masterpal + 256, saved_pal_);
    script.clear();
    seen.clear();
    on_tick = &run_script;
    mouse.x = 0;
    mouse.y = 199;  // off the grid
  }
  void TearDown() override {
    script.clear();
    std::copy(std::begin(saved_pal_), std::end(saved_pal_), masterpal);
    UiTest::TearDown();
  }
  RGBcolor saved_pal_[256];
};

TEST_F(ColorBrowserTest, KeysMoveAndWrapTheCursor) {
  struct Case {
    const char* name;
    int32_t start;
    std::vector<Tap> keys;
    int32_t want;
  } cases[] = {
      {"enter at once", 37, {{1, SC_ENTER}}, 37},
      {"left from column 0 wraps in the row", 32, {{1, SC_LEFT}, {3, SC_SPACE}}, 47},
      {"right from column 15 wraps in the row", 47, {{1, SC_RIGHT}, {3, SC_ENTER}}, 32},
      {"up from row 0 wraps to row 15", 5, {{1, SC_UP}, {3, SC_ENTER}}, 245},
      {"down from row 15 wraps to row 0", 250, {{1, SC_DOWN}, {3, SC_DOWN}, {5, SC_ENTER}}, 26},
      {"cancel gives the start colour", 37, {{1, SC_RIGHT}, {3, SC_ESC}}, 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ticks_seen = 0;
    play(taps(c.keys));
    EXPECT_EQ(COLOR_BROWSER_256(c.start), c.want);
    if (input_replay_active) STOP_REPLAYING_INPUT("", 0);
  }
}

// Cells 0-2, 16-18 and 32-34 at the grid's top-left, the pointer (the font's
// character 2, edged) over cell 18: before the mouse moves the box (flash
// colour 9, UI colour 0) marks the keyboard cursor on cell 1; once it moves
// the box follows the mouse and the cursor gets marching ants, both in the
// flash colour that has meanwhile advanced to UI colour 1.
TEST_F(ColorBrowserTest, GoldenPagesBeforeAndAfterTheMouseMoves) {
  masterpal[1] = RGBcolor{};
  masterpal[18].r = 5;
  masterpal[18].g = 100;
  masterpal[18].b = 255;
  mouse.x = 88;
  mouse.y = 20;
  look(2, 64, 0, 36, 30);
  at(4, [] { seen[102] = status_line(vpage); });
  move_to(4, 89, 20);
  look(4, 64, 0, 36, 30);
  at(6, [] { seen[104] = status_line(vpage); });
  play(taps({{6, SC_ESC}}));
  EXPECT_EQ(COLOR_BROWSER_256(1), 1);

  EXPECT_EQ(seen[2],
            "............999999999999222222222222\n"
            "............911111111119222222222222\n"
            "............911111111119222222222222\n"
            "............911111111119222222222222\n"
            "............911111111119222222222222\n"
            "............911111111119222222222222\n"
            "............911111111119222222222222\n"
            "............911111111119222222222222\n"
            "............911111111119222222222222\n"
            "............911111111119222222222222\n"
            "............911111111119222222222222\n"
            "............999999999999222222222222\n"
            "GGGGGGGGGGGGHHHHHHHHHHHHIIIIIIIIIIII\n"
            "GGGGGGGGGGGGHHHHHHHHHHHHIIIIIIIIIIII\n"
            "GGGGGGGGGGGGHHHHHHHHHHHHIIIIIIIIIIII\n"
            "GGGGGGGGGGGGHHHHHHHHHHHHIIIIIIIIIIII\n"
            "GGGGGGGGGGGGHHHHHHHHHHHHIIIIIIIIIIII\n"
            "GGGGGGGGGGGGHHHHHHHHHHHHIIIIIIIIIIII\n"
            "GGGGGGGGGGGGHHHHHHHHHHHEEEEEEEEIIIII\n"
            "GGGGGGGGGGGGHHHHHHHHHHE99999999EIIII\n"
            "GGGGGGGGGGGGHHHHHHHHHHE99999999EIIII\n"
            "GGGGGGGGGGGGHHHHHHHHHHE99999999EIIII\n"
            "GGGGGGGGGGGGHHHHHHHHHHE99999999EIIII\n"
            "GGGGGGGGGGGGHHHHHHHHHHE99999999EIIII\n"
            "WWWWWWWWWWWWXXXXXXXXXXE99999999EYYYY\n"
            "WWWWWWWWWWWWXXXXXXXXXXE99999999EYYYY\n"
            "WWWWWWWWWWWWXXXXXXXXXXE99999999EYYYY\n"
            "WWWWWWWWWWWWXXXXXXXXXXXEEEEEEEEYYYYY\n"
            "WWWWWWWWWWWWXXXXXXXXXXXXYYYYYYYYYYYY\n"
            "WWWWWWWWWWWWXXXXXXXXXXXXYYYYYYYYYYYY");
  EXPECT_EQ(seen[4],
            "............119119119119222222222222\n"
            "............111111111111222222222222\n"
            "............911111111119222222222222\n"
            "............111111111111222222222222\n"
            "............111111111111222222222222\n"
            "............911111111119222222222222\n"
            "............111111111111222222222222\n"
            "............111111111111222222222222\n"
            "............911111111119222222222222\n"
            "............111111111111222222222222\n"
            "............111111111111222222222222\n"
            "............919119119119222222222222\n"
            "GGGGGGGGGGGGHHHHHHHHHHHH111111111111\n"
            "GGGGGGGGGGGGHHHHHHHHHHHH1IIIIIIIIII1\n"
            "GGGGGGGGGGGGHHHHHHHHHHHH1IIIIIIIIII1\n"
            "GGGGGGGGGGGGHHHHHHHHHHHH1IIIIIIIIII1\n"
            "GGGGGGGGGGGGHHHHHHHHHHHH1IIIIIIIIII1\n"
            "GGGGGGGGGGGGHHHHHHHHHHHH1IIIIIIIIII1\n"
            "GGGGGGGGGGGGHHHHHHHHHHHHEEEEEEEEIII1\n"
            "GGGGGGGGGGGGHHHHHHHHHHHE11111111EII1\n"
            "GGGGGGGGGGGGHHHHHHHHHHHE11111111EII1\n"
            "GGGGGGGGGGGGHHHHHHHHHHHE11111111EII1\n"
            "GGGGGGGGGGGGHHHHHHHHHHHE11111111EII1\n"
            "GGGGGGGGGGGGHHHHHHHHHHHE11111111E111\n"
            "WWWWWWWWWWWWXXXXXXXXXXXE11111111EYYY\n"
            "WWWWWWWWWWWWXXXXXXXXXXXE11111111EYYY\n"
            "WWWWWWWWWWWWXXXXXXXXXXXE11111111EYYY\n"
            "WWWWWWWWWWWWXXXXXXXXXXXXEEEEEEEEYYYY\n"
            "WWWWWWWWWWWWXXXXXXXXXXXXYYYYYYYYYYYY\n"
            "WWWWWWWWWWWWXXXXXXXXXXXXYYYYYYYYYYYY");
  // "RGB" and the shown colour's components padded to 4, then "Color <n>"
  // ending at x 320, in UI colour 1.
  EXPECT_EQ(seen[102], "111   1   1   1                  11111 1");
  EXPECT_EQ(seen[104], "111   1 111 111                 11111 11");
}

TEST_F(ColorBrowserTest, MouseButtonsOnAndOffTheGrid) {
  // Cell centres: colour 35 is column 3 of row 2, 85 column 5 of row 5.
  constexpr int32_t x35 = 64 + 3 * 12 + 6, y35 = 2 * 12 + 6, x85 = 64 + 5 * 12 + 6, y85 = 5 * 12 + 6;
  struct Case {
    const char* name;
    std::function<void()> mouse_script;
    std::vector<Tap> keys;  // replay ticks; call n reads tick n - 1
    int32_t want;
  } cases[] = {
      {"a left release over the grid chooses the colour under the mouse",
       [] {
         move_to(3, x35, y35);
         at(4, [] { mouse_down(1); });
         at(5, [] { mouse_up(1); });
       },
       {{20, SC_ESC}}, 35},
      {"a right release over the grid chooses nothing; the held button moved the cursor",
       [] {
         move_to(3, x35, y35);
         at(4, [] { mouse_down(2); });
         at(5, [] { mouse_up(2); });
       },
       {{8, SC_ENTER}}, 35},
      {"a right release off the grid cancels",
       [] {
         move_to(3, 10, 100);
         at(4, [] { mouse_down(2); });
         at(5, [] { mouse_up(2); });
       },
       {{1, SC_RIGHT}, {8, SC_ENTER}}, 7},
      {"a left drag moves the cursor; released off the grid it chooses nothing",
       [] {
         move_to(3, x35, y35);
         at(4, [] { mouse_down(1); });
         move_to(5, x85, y85);
         move_to(6, 10, 100);
         at(7, [] { mouse_up(1); });
       },
       {{10, SC_ENTER}}, 85},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ticks_seen = 0;
    script.clear();
    mouse = FakeMouse{0, 199};
    c.mouse_script();
    play(taps(c.keys));
    EXPECT_EQ(COLOR_BROWSER_256(7), c.want);
    if (input_replay_active) STOP_REPLAYING_INPUT("", 0);
  }
}

TEST_F(ColorBrowserTest, HelpAndTheCursorVisibilityPutBack) {
  SETCURSORVISIBILITY(-1);
  int32_t visibility_inside = 99;
  at(3, [&] { visibility_inside = GETCURSORVISIBILITY(); });
  // F1 opens the help viewer, which takes the Esc at 40; the one at 70 leaves
  // the browser.
  init_slices();  // the viewer is built of slices
  play(taps({{1, SC_F1}, {40, SC_ESC}, {70, SC_ESC}}));
  EXPECT_EQ(COLOR_BROWSER_256(200), 200);
  EXPECT_GT(ticks_seen, 70);
  EXPECT_EQ(visibility_inside, 0);
  EXPECT_EQ(GETCURSORVISIBILITY(), -1);
}

}  // namespace
