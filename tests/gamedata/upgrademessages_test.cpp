#include "gamedata/upgrademessages.h"

#include "blockfont.h"
#include "gfxresourcetest.h"
#include "gfx/frame.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int32_t kBefore = 9;      // what the page held before the console
constexpr int32_t kBackground = 3;  // uilook(0)
constexpr int32_t kInk = 15;

double fake_now = 0;
double fake_clock() { return fake_now; }

class UpgradeMessagesTest : public GfxResourceTest {
 protected:
  void SetUp() override {
    GfxResourceTest::SetUp();
    use_block_font();
    TEXTCOLOR(kInk, 0);
    gamedata_run.uilook[0] = kBackground;
    FRAME_CLEAR(page(), kBefore);
    saved_clock_ = clock_source.monotonic;
    fake_now = 100;
    clock_source.monotonic = &fake_clock;
    gamedata_run.time_upgrade = false;
    gamedata_run.upgrade_messages = true;
    gamedata_run.upgrade_console_started = false;
    gamedata_run.upgrade_last_message_time = 0;
    gamedata_run.upgrade_wasted_time = 0;
  }
  void TearDown() override {
    clock_source.monotonic = saved_clock_;
    GfxResourceTest::TearDown();
  }
  static Frame* page() { return vpages[vpage]; }
  static int32_t pixel(int32_t x, int32_t y) { return page()->image[y * page()->pitch + x]; }

  double (*saved_clock_)() = nullptr;
};

TEST_F(UpgradeMessagesTest, FirstShownMessageClearsTheRegionAndTitlesTheConsole) {
  LogWatch log;
  const int32_t shown = setvispage_count;
  UPGRADE_MESSAGE("Hi");
  EXPECT_TRUE(log.has("rpgfix:Hi")) << log.text();
  EXPECT_FALSE(log.has("Auto-updating game")) << "the title is only drawn";
  // Rows above 20 are kept; the region below is the background colour.
  EXPECT_EQ(pixel(0, 19), kBefore);
  EXPECT_EQ(pixel(0, 20), kBackground);
  EXPECT_EQ(pixel(319, 199), kBackground);
  // "Auto-updating game" at (4, 24), the message on the next line.
  EXPECT_EQ(pixel(3, 24), kBackground);
  EXPECT_EQ(pixel(4, 24), kInk);
  EXPECT_EQ(pixel(4, 31), kInk);
  EXPECT_EQ(pixel(4, 32), kInk);
  EXPECT_EQ(pixel(4 + 16, 32), kBackground);  // "Hi" is two characters
  EXPECT_EQ(setvispage_count - shown, 2);     // the title and the message
  EXPECT_EQ(gamedata_run.console_state.x, 4 + 16);
  EXPECT_EQ(gamedata_run.console_state.y, 32);

  // A second message doesn't start the console again.
  UPGRADE_MESSAGE("Again");
  EXPECT_EQ(gamedata_run.console_state.y, 40);
  EXPECT_EQ(pixel(4, 24), kInk);
}

TEST_F(UpgradeMessagesTest, WithoutConsoleMessagesAreOnlyLogged) {
  gamedata_run.upgrade_messages = false;
  LogWatch log;
  const int32_t shown = setvispage_count;
  UPGRADE_MESSAGE("Quiet");
  EXPECT_TRUE(log.has("rpgfix:Quiet"));
  EXPECT_EQ(setvispage_count, shown);
  EXPECT_FALSE(gamedata_run.upgrade_console_started);
  for (int32_t y = 0; y < 200; y += 7)
    for (int32_t x = 0; x < 320; x += 7) ASSERT_EQ(pixel(x, y), kBefore) << x << "," << y;
}

TEST_F(UpgradeMessagesTest, TimingLinesReportTheWorkBetweenMessages) {
  gamedata_run.time_upgrade = true;
  gamedata_run.upgrade_messages = false;
  LogWatch log;
  UPGRADE_MESSAGE("first");
  EXPECT_FALSE(log.has("...done in")) << log.text();
  fake_now += 0.25;  // the work after the first message
  UPGRADE_MESSAGE("second");
  fake_now += 0.0123456;
  UPGRADE_MESSAGE("third");
  const std::string text = log.text();
  const size_t first = text.find("rpgfix:first");
  const size_t done = text.find("...done in 250ms");
  const size_t second = text.find("rpgfix:second");
  ASSERT_NE(done, std::string::npos) << text;
  EXPECT_LT(first, done);
  EXPECT_LT(done, second);
  EXPECT_TRUE(log.has("...done in 12.3ms")) << text;
  EXPECT_EQ(gamedata_run.upgrade_last_message_time, fake_now);
  EXPECT_EQ(gamedata_run.upgrade_wasted_time, 0);  // the fake clock doesn't move inside a message
}

TEST_F(UpgradeMessagesTest, NumbersHaveAtMostTheirDecimalsAndNoTrailingZeros) {
  struct Case {
    double value;
    int32_t decimals;
    const char* want;
  } cases[] = {{0.5, 1, "0.5"},   {12, 1, "12"},      {3.14159, 3, "3.142"}, {2.5, 3, "2.5"},
               {0.04, 1, "0"},    {0.0004, 3, "0"},   {-0.0001, 3, "0"},     {1999.96, 1, "2000"},
               {0.125, 3, "0.125"}, {250.0, 1, "250"}};
  for (const Case& c : cases) EXPECT_EQ(format_upgrade_seconds(c.value, c.decimals), c.want) << c.value;
}

TEST_F(UpgradeMessagesTest, LinesWrapBeforeTextThatDoesNotFitAndLongTextRunsPastTheEdge) {
  CONSOLE_RESET(20, 0);
  CONSOLE_APPEND_MESSAGE(std::string(30, 'a'));  // 240 pixels from x 4
  EXPECT_EQ(gamedata_run.console_state.x, 244);
  CONSOLE_APPEND_MESSAGE(std::string(9, 'b'));  // 244 + 72 = 316 = 320 - margin: fits
  EXPECT_EQ(gamedata_run.console_state.y, 24);
  EXPECT_EQ(gamedata_run.console_state.x, 316);
  CONSOLE_APPEND_MESSAGE("c");  // doesn't fit: a new line
  EXPECT_EQ(gamedata_run.console_state.y, 32);
  EXPECT_EQ(pixel(4, 32), kInk);
  // Wider than the whole line: drawn from the margin, not broken.
  CONSOLE_SHOW_MESSAGE(std::string(50, 'd'));
  EXPECT_EQ(gamedata_run.console_state.y, 40);
  EXPECT_EQ(gamedata_run.console_state.x, 4 + 400);
  EXPECT_EQ(pixel(319, 40), kInk);
}

TEST_F(UpgradeMessagesTest, ACommaEndedMessageIsDrawnButNotPresentedUnlessItWraps) {
  CONSOLE_RESET(20, 0);
  int32_t shown = setvispage_count;
  CONSOLE_APPEND_MESSAGE("Loading, ");
  EXPECT_EQ(setvispage_count, shown) << "a trailing comma (blanks trimmed) waits for the next message";
  EXPECT_EQ(pixel(4, 24), kInk);
  CONSOLE_APPEND_MESSAGE("done");
  EXPECT_EQ(setvispage_count, shown + 1);

  shown = setvispage_count;
  CONSOLE_APPEND_MESSAGE(std::string(40, 'w') + ",");  // wraps, so it is presented
  EXPECT_EQ(setvispage_count, shown + 1);
}

TEST_F(UpgradeMessagesTest, TheRegionScrollsUpTwoLinesNearItsBottom) {
  CONSOLE_RESET(20, 0);
  // Lines at y 24, 32, ... ; a line whose top reaches 200 - 4 - 8 = 188 scrolls first.
  for (int32_t line = 0; line < 21; ++line) CONSOLE_SHOW_MESSAGE(line % 2 ? "o" : "x");
  EXPECT_EQ(gamedata_run.console_state.y, 184);  // the 21st line would have been at 184: no scroll yet
  EXPECT_EQ(pixel(4, 24), kInk);
  CONSOLE_SHOW_MESSAGE("z");  // would be at 192: scrolled to 176
  EXPECT_EQ(gamedata_run.console_state.y, 176);
  // The old third line (y 40, "x") is now at y 24; the bottom 16 rows are background.
  EXPECT_EQ(pixel(4, 24), kInk);
  EXPECT_EQ(pixel(4, 19), kBefore);
  EXPECT_EQ(pixel(4, 184), kBackground);  // the last line moved up to 168
  EXPECT_EQ(pixel(4, 192), kBackground);
  EXPECT_EQ(pixel(4, 176), kInk);
}

}  // namespace
