#include "ui/stringeditor.h"

#include "gamedata/uilook.h"
#include "slices/slices.h"
#include "ui/browse.h"
#include "ui/prompts.h"
#include "uitest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace uitest;

class StringEditorTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    init_slices();
    for (size_t role = 0; role < gamedata_run.uilook.size(); ++role) gamedata_run.uilook[role] = small_uilook(static_cast<int32_t>(role));
  }
};

std::vector<TwkkeysTick> keys_and_text(const std::vector<Tap>& keys,
                                       const std::vector<std::pair<int32_t, std::string>>& typed) {
  std::vector<TwkkeysTick> ticks = taps(keys);
  for (const auto& [tick, text] : typed) ticks.push_back({tick, 55, {}, text});
  std::stable_sort(ticks.begin(), ticks.end(), [](const TwkkeysTick& a, const TwkkeysTick& b) { return a.tick < b.tick; });
  return ticks;
}

// Typing at tick 2 lands inside the start-up countdown: it edits all the same.
// A question that the recording doesn't answer would run the test out of ticks.
TEST_F(StringEditorTest, CancelAsksToKeepOnlyChangedText) {
  struct Case {
    const char* name;
    bool ask;
    std::vector<Tap> keys;
    std::vector<std::pair<int32_t, std::string>> typed;
    std::string want;
  };
  const Case cases[] = {
      {"unchanged leaves at once", true, {{2, SC_ESC}}, {}, "text"},
      {"changed, not asked, kept", false, {{4, SC_ESC}}, {{2, "Z"}}, "Ztext"},
      {"keep: yes", true, {{4, SC_ESC}, {6, SC_ENTER}}, {{2, "Z"}}, "Ztext"},
      {"keep: no", true, {{4, SC_ESC}, {6, SC_DOWN}, {8, SC_ENTER}}, {{2, "Z"}}, "text"},
      {"question cancelled: editing goes on", true, {{4, SC_ESC}, {6, SC_ESC}, {10, SC_ESC}, {12, SC_ENTER}},
       {{2, "Z"}, {8, "Y"}}, "ZYtext"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    play(keys_and_text(c.keys, c.typed));
    EXPECT_EQ(MULTILINE_STRING_EDITOR("text", "", c.ask), c.want);
    EXPECT_EQ(ui_run.modal_depth, 0);
    STOP_REPLAYING_INPUT("", 0);
  }
}

// The text's first shown line, read off the screen at tick 40: line i of the
// test texts is i + 1 solid characters in the "Text" colour (13), drawn 12
// pixels in from the screen's corner.
int32_t top_line_seen = -1;
void read_top_line(int32_t tick) {
  if (tick != 40) return;
  const Frame* fr = VPAGE_FRAME(vpage);
  int32_t lit = 0;
  for (int32_t x = 0; x < fr->w; ++x) lit += fr->image[14 * fr->pitch + x] == 13;
  top_line_seen = lit / 8 - 1;
}

TEST_F(StringEditorTest, ScrollsToKeepTheCursorLineInView) {
  struct Case {
    int32_t lines;
    int32_t top;
  };
  for (const Case& c : {Case{18, 0}, Case{30, 12}}) {
    SCOPED_TRACE(c.lines);
    std::string text;
    for (int32_t i = 0; i < c.lines; ++i) text += std::string(i + 1, 'x') + (i + 1 < c.lines ? "\n" : "");
    on_tick = &read_top_line;
    top_line_seen = -1;
    ticks_seen = 0;
    // Ctrl+End puts the cursor on the last line.
    play({{30, 55, {{SC_CTRL, 7}, {SC_END, 7}}}, {31, 55, {{SC_CTRL, 0}, {SC_END, 0}}}, {45, 55, {{SC_ESC, 7}}}});
    EXPECT_EQ(MULTILINE_STRING_EDITOR(text, "", true), text);
    EXPECT_EQ(top_line_seen, c.top);
    STOP_REPLAYING_INPUT("", 0);
  }
}

TEST_F(StringEditorTest, ImportWaitsForTheCountdown) {
  // The F3 at 40 opens the file browser (Esc at 44 cancels it), the Esc at 50
  // leaves the editor; an F3 taken at 5 would have left the browser open.
  play(taps({{5, SC_F3}, {40, SC_F3}, {44, SC_ESC}, {50, SC_ESC}}));
  EXPECT_EQ(MULTILINE_STRING_EDITOR("", "", true), "");
  EXPECT_FALSE(ui_run.browse_default.empty()) << "a cancelled browser leaves its folder as the default";
}

}  // namespace
