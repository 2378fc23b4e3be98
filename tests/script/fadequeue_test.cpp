/*
 * Checks that a queued fade-in outlasts as many checks as its delay, runs at the next one and runs
 * only once, judged by both GAMESTATE.fade_in_queued and the fade lines in the script log.
 */
#include "script/fadequeue.h"

#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "script/scriptlog.h"
#include "state/gamestate.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class FadeQueueTest : public testing::Test {
 protected:
  void SetUp() override {
    VPAGES_INIT();
    speedcontrol = false;  // the fades don't wait for real ticks
  }
  void TearDown() override {
    speedcontrol = true;
    VPAGES_QUIT();
  }
};

TEST_F(FadeQueueTest, QueuedFadeInRunsAtTheCheckAfterItsDelay) {
  GAMESTATE.script_log.filename = std::filesystem::absolute("script_log.txt").string();
  START_SCRIPT_TRIGGER_LOG();
  const auto fades_logged = [] {
    const std::string text = read_file_bytes(GAMESTATE.script_log.filename);
    int n = 0;
    for (size_t at = text.find("Fading in the screen"); at != std::string::npos;
         at = text.find("Fading in the screen", at + 1))
      ++n;
    return n;
  };
  // The log keeps growing from one delay to the next, so the expected count carries over as well.
  int logged = 0;
  for (int32_t delay : {0, 1, 3}) {
    SCOPED_TRACE(delay);
    QUEUE_FADE_IN(delay, 0);
    // With delay 3, checks 1 to 3 leave the fade queued and the fourth runs it; with delay 0 this
    // loop is skipped.
    for (int32_t check = 1; check <= delay; ++check) {
      CHECK_FOR_QUEUED_FADE_IN();
      EXPECT_NE(GAMESTATE.fade_in_queued, 0) << "check " << check;
    }
    EXPECT_EQ(fades_logged(), logged);
    CHECK_FOR_QUEUED_FADE_IN();
    EXPECT_EQ(GAMESTATE.fade_in_queued, 0);
    EXPECT_EQ(fades_logged(), ++logged);
    CHECK_FOR_QUEUED_FADE_IN();
    EXPECT_EQ(fades_logged(), logged) << "nothing queued: nothing happens";
  }
}

}  // namespace
