#include "ui/stringeditor.h"

#include "gamedata/uilook.h"
#include "slices/slices.h"
#include "ui/prompts.h"
#include "uitest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace uitest;

int32_t browse_calls = 0;
std::string no_file(int32_t, const std::string&, const std::string&, const std::string&) {
  ++browse_calls;
  return "";
}

class StringEditorTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    init_slices();
    for (size_t role = 0; role < uilook.size(); ++role) uilook[role] = small_uilook(static_cast<int32_t>(role));
    reset_prompts_state();
    editor_hooks.BROWSE = &no_file;
    browse_calls = 0;
  }
  void TearDown() override {
    reset_prompts_state();
    reset_uilook();
    UiTest::TearDown();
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
    EXPECT_EQ(modal_depth, 0);
    STOP_REPLAYING_INPUT("", 0);
  }
}

TEST_F(StringEditorTest, ImportWaitsForTheCountdown) {
  play(taps({{5, SC_F3}, {40, SC_F3}, {44, SC_ESC}}));
  EXPECT_EQ(MULTILINE_STRING_EDITOR("", "", true), "");
  EXPECT_EQ(browse_calls, 1);
}

}  // namespace
