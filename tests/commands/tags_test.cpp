/*
 * Runs the commands that read and write tags and one-time tags, and the ones that show and name
 * the current text box. Tag numbers from 1000 up reach the one-time bits through the ordinary tag
 * commands, while the newer commands take the bit number directly. The fixture counts calls of the
 * VISNPC hook, so the tests can tell which writes refresh the NPCs.
 */
#include "commands/commandtest.h"
#include "gamedata/gen.h"
#include "state/gamestate.h"
#include "state/tags.h"
#include "state/textboxstate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace commandtest;

constexpr int32_t kShowtextbox = 11, kChecktag = 12, kSettag = 13, kCurrenttextbox = 320, kCheckonetimetag = 540,
                  kSetonetimetag = 541;

int32_t refreshes = 0;

class TagCommandsTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    refreshes = 0;
    tag_hooks.VISNPC = [] { refreshes++; };
  }
};

TEST_F(TagCommandsTest, ChecktagAnswers1Or0) {
  SETTAG(state_play.tags, 5, 1);
  SETTAG(state_play.onetime, 3, 1);
  struct Case {
    int32_t tag, result;
  };
  // A negative number asks whether the tag is off, so -6 answers 1 while tag 6 is unset. Tag 1 is
  // always off, which makes -1 true, and 0 answers 0. 1003 reads one-time bit 3.
  for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{-1, 1}, Case{5, 1}, Case{-5, 0}, Case{6, 0}, Case{-6, 1},
                        Case{1003, 1}, Case{-1003, 0}, Case{1004, 0}}) {
    EXPECT_EQ(run_command(kChecktag, {c.tag}), c.result) << c.tag;
  }
}

TEST_F(TagCommandsTest, SettagWritesTagsOrDeprecatedOneTimeBitsAndRefreshes) {
  const std::string deprecated = "Setting onetime tags with the settag command is deprecated";
  struct Case {
    const char* what;
    int32_t tag, value;
    int32_t tag_bit, onetime_bit;  // the bit that must be set afterwards; -1 none
    std::vector<Report> reports;
    int32_t refreshes;
  };
  // Numbers from 1000 up lose 1000 to give the bit, so INT32_MAX becomes 2147482647, which is
  // refused without a refresh. Bit 0 is a valid target, so it still refreshes although it stays
  // off.
  const Case cases[] = {
      {"tag 2", 2, 1, 2, -1, {}, 1},
      {"tag 999", 999, 7, 999, -1, {}, 1},
      {"tag 1", 1, 1, -1, -1, {}, 0},
      {"a negative tag", -5, 1, -1, -1, {}, 0},
      {"1000 is one-time bit 0, which never changes", 1000, 1, -1, -1, {{1, deprecated}}, 1},
      {"1005 is one-time bit 5", 1005, 1, -1, 5, {{1, deprecated}}, 1},
      {"a bit beyond the one-time bits is the script's error",
       INT32_MAX, 1, -1, -1, {{1, deprecated}, {4, "settag: invalid onetime use tag 2147482647"}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state_play.tags.fill(0);
    state_play.onetime.fill(0);
    refreshes = 0;
    run_command(kSettag, {c.tag, c.value});
    // Every bit of both arrays is checked, so a write to a wrong place shows up too.
    for (int32_t bit = 0; bit < 16 * kTagElements; bit++) {
      EXPECT_EQ(ISTAG(state_play.tags, bit, 0) == -1, bit == c.tag_bit && bit > 1) << "tag " << bit;
      EXPECT_EQ(ISTAG(state_play.onetime, bit, 0) == -1, bit == c.onetime_bit && bit > 1) << "one-time " << bit;
    }
    EXPECT_EQ(reports, c.reports);
    EXPECT_EQ(refreshes, c.refreshes);
  }
  SETTAG(state_play.tags, 9, 1);
  run_command(kSettag, {9, 0});
  EXPECT_EQ(ISTAG(state_play.tags, 9, 0), 0);
}

TEST_F(TagCommandsTest, OneTimeTagCommandsCheckTheirBit) {
  EXPECT_EQ(run_command(kSetonetimetag, {15999, 1}), 0);
  EXPECT_EQ(run_command(kCheckonetimetag, {15999}), 1);
  EXPECT_EQ(refreshes, 1);
  run_command(kSetonetimetag, {1, 1});  // the always-off bit
  EXPECT_EQ(run_command(kCheckonetimetag, {1}), 0);
  EXPECT_TRUE(reports.empty());
  run_command(kSetonetimetag, {16000, 1});
  EXPECT_EQ(reports, (std::vector<Report>{{4, "cmd541: invalid onetime use tag 16000"}}));
  EXPECT_EQ(run_command(kCheckonetimetag, {0}), 0);
  EXPECT_EQ(reports, (std::vector<Report>{{4, "cmd540: invalid onetime use tag 0"}}));
  // Bits 15999 and 1 were accepted and refreshed once each; the refused 16000 did not.
  EXPECT_EQ(refreshes, 2);
}

TEST_F(TagCommandsTest, CurrenttextboxPrefersARequestedBox) {
  EXPECT_EQ(run_command(kCurrenttextbox, {}), -1);
  state_play.text_box_display.on_screen = -1;
  state_play.text_box_display.box_id = 3;
  EXPECT_EQ(run_command(kCurrenttextbox, {}), 3);
  run_command(kShowtextbox, {7});
  EXPECT_EQ(GAMESTATE.want.box, 7);
  EXPECT_EQ(run_command(kCurrenttextbox, {}), 7);
  // A negative number clears the request, so the box on screen is the answer again.
  run_command(kShowtextbox, {-4});
  EXPECT_EQ(GAMESTATE.want.box, 0);
  EXPECT_EQ(run_command(kCurrenttextbox, {}), 3);
}

}  // namespace
