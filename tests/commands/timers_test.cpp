/*
 * Runs the timer commands and then the per-tick timer step, and checks when timers run out and
 * what they trigger. The fixture's hooks record each triggered script with the tick it came on,
 * and the arguments that follow are added to the latest record. A timer counts its speed in ticks
 * per step, and when finished it stores that speed in negative form so that a restart can recover
 * it.
 */
#include "commands/commandtest.h"
#include "gamedata/gen.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/playtimer.h"
#include "state/plotstr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace commandtest;

constexpr int32_t kSetTimer = 260, kStopTimer = 261, kReadTimer = 262, kSetNumberOfTimers = 470,
                  kSetTimerArgs = 703;

struct Trigger {
  int32_t tick;
  int32_t script;
  std::vector<int32_t> args;
};
std::vector<Trigger> triggered;
// Advanced only by ticks(), before each timer step, so the first step is tick 1.
int32_t fake_tick = 0;

class TimerCommandsTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    reset_timers();
    triggered.clear();
    fake_tick = 0;
    game_hooks.TRIGGER_SCRIPT = [](int32_t id, int32_t, bool, const std::string& kind, const std::string&, int32_t) {
      EXPECT_EQ(kind, "timer");
      triggered.push_back({fake_tick, id, {}});
    };
    // Arguments belong to the last recorded trigger, so one has to be recorded before they arrive.
    // The list grows to fit the argument number.
    game_hooks.TRIGGER_SCRIPT_ARG = [](int32_t argno, int32_t value, const char*) {
      auto& args = triggered.back().args;
      if (static_cast<int32_t>(args.size()) <= argno) args.resize(static_cast<size_t>(argno) + 1);
      args[static_cast<size_t>(argno)] = value;
    };
  }
  void TearDown() override {
    reset_game_hooks();
    reset_timers();
    CommandTest::TearDown();
  }
  // The game loop's timer step, once a tick.
  static void ticks(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      ++fake_tick;
      DOTIMER(kTimerModeNormal);
    }
  }
  // Passing -1 for count, trigger or string keeps what the timer already has. For speed it means
  // the old speed, or the default of 18 if there is none.
  static int32_t settimer(int32_t id, int32_t count, int32_t speed, int32_t trigger, int32_t string, int32_t flags) {
    return run_command(kSetTimer, {id, count, speed, trigger, string, flags});
  }
};

TEST_F(TimerCommandsTest, DefaultSpeedRunsOutAfterCountPlusOneSteps) {
  settimer(2, 10, -1, 5, -1, -1);
  EXPECT_EQ(state_play.timers[2].speed, 18);
  // A count of 10 takes eleven steps, because the timer fires on going below 0 and not on reaching
  // it. At 18 ticks a step that is tick 198, and one tick earlier the count reads 0.
  ticks(11 * 18 - 1);
  EXPECT_TRUE(triggered.empty());
  EXPECT_EQ(run_command(kReadTimer, {2}), 0);
  ticks(1);
  ASSERT_EQ(triggered.size(), 1u);
  EXPECT_EQ(triggered[0].tick, 11 * 18);
  EXPECT_EQ(triggered[0].script, 5);
  EXPECT_EQ(triggered[0].args, std::vector<int32_t>{2});  // the timer id
  EXPECT_EQ(run_command(kReadTimer, {2}), -1);
  // A finished speed is stored as -1 minus the speed, so 18 becomes -19. The value is negative
  // even for speed 0, and the same sum turns it back.
  EXPECT_EQ(state_play.timers[2].speed, -19);
  ticks(100);
  EXPECT_EQ(triggered.size(), 1u);  // a finished timer never advances

  // Restarted with only a count: its old speed again.
  settimer(2, 3, -1, -1, -1, -1);
  EXPECT_EQ(state_play.timers[2].speed, 18);
  ticks(4 * 18);
  EXPECT_EQ(triggered.size(), 2u);
  // Restarted without a count: still negative, so it runs out after one step.
  settimer(2, -1, -1, -1, -1, -1);
  ticks(18);
  EXPECT_EQ(triggered.size(), 3u);
}

TEST_F(TimerCommandsTest, SpeedArgumentStates) {
  // A speed of 0 or more is stored as given. A negative one keeps a running speed of 7 and decodes
  // a finished -19 to 18. Only -1 turns a stored 0 into the default 18; -5 leaves it 0.
  const struct {
    int32_t stored, arg, want;
  } cases[] = {
      {0, -1, 18}, {7, -1, 7}, {7, 0, 0}, {7, 3, 3}, {0, -5, 0}, {-19, -1, 18}, {-19, -5, 18}, {-19, 4, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "stored " << c.stored << " arg " << c.arg);
    state_play.timers[0].speed = c.stored;
    settimer(0, -1, c.arg, -1, -1, -1);
    EXPECT_EQ(state_play.timers[0].speed, c.want);
  }
  state_play.timers[1].speed = 5;
  state_play.timers[1].count = 9;
  // Stopping clears only the speed, so the remaining count is kept.
  run_command(kStopTimer, {1});
  EXPECT_EQ(state_play.timers[1].speed, 0);
  EXPECT_EQ(state_play.timers[1].count, 9);
}

TEST_F(TimerCommandsTest, ArgumentListsFollowTheTrigger) {
  // A count of 0 at speed 1 runs out on the very next tick.
  settimer(1, 0, 1, 7, -1, -1);
  run_command(kSetTimerArgs, {1});  // only the id: no arguments
  EXPECT_TRUE(reports.empty());
  ticks(1);
  ASSERT_EQ(triggered.size(), 1u);
  EXPECT_TRUE(triggered[0].args.empty());

  run_command(kSetTimerArgs, {1, 40, 41});
  // The finished timer holds speed -2, which -1 decodes to 1, so a single tick is enough again.
  settimer(1, 0, -1, 7, -1, -1);  // the same trigger keeps the list
  ticks(1);
  ASSERT_EQ(triggered.size(), 2u);
  EXPECT_EQ(triggered[1].args, (std::vector<int32_t>{40, 41}));

  settimer(1, 0, -1, 8, -1, -1);  // a new trigger: the timer id again
  ticks(1);
  ASSERT_EQ(triggered.size(), 3u);
  EXPECT_EQ(triggered[2].script, 8);
  EXPECT_EQ(triggered[2].args, std::vector<int32_t>{1});
}

TEST_F(TimerCommandsTest, ChecksAndTheirMessages) {
  const struct {
    int32_t id;
    std::vector<int32_t> args;
    Report report;
  } cases[] = {
      {kSetTimer, {16, 1, 1, 1, -1, -1}, {4, "invalid timer ID 16"}},
      {kReadTimer, {-1}, {4, "invalid timer ID -1"}},
      {kStopTimer, {16}, {4, "invalid timer ID 16"}},
      {kSetNumberOfTimers, {100001}, {5, "invalid number of timers 100001"}},
      {kSetTimerArgs, {}, {5, "set_timer_args needs at least one argument: ID"}},
      {kSetTimerArgs, {0, 5},
       {5, "Timer 0 isn't set to trigger a script. Call \"set timer\" before \"set timer args\"."}},
  };
  // A game-over trigger is not a script, so the timer has nothing to pass arguments to.
  state_play.timers[0].trigger = kTimerTriggerGameOver;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report.message);
    EXPECT_EQ(run_command(c.id, c.args), 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].level, c.report.level);
    // Only part of the message is matched, as other text may surround it.
    EXPECT_NE(reports[0].message.find(c.report.message), std::string::npos) << reports[0].message;
  }
  EXPECT_EQ(state_play.timers.size(), 16u);
  EXPECT_FALSE(state_play.timers[0].has_args);
}

TEST_F(TimerCommandsTest, ResizingKeepsLowerTimers) {
  for (int32_t id = 0; id < 16; ++id) settimer(id, 100 + id, 2, -1, -1, -1);
  run_command(kSetNumberOfTimers, {3});
  ASSERT_EQ(state_play.timers.size(), 3u);
  EXPECT_EQ(state_play.timers[2].count, 102);
  run_command(kReadTimer, {3});
  EXPECT_EQ(reports.size(), 1u);
  // Asking for 0 leaves one timer, and it is blank: its earlier count of 100 is gone.
  run_command(kSetNumberOfTimers, {0});
  ASSERT_EQ(state_play.timers.size(), 1u);
  EXPECT_EQ(state_play.timers[0].count, 0);
  EXPECT_EQ(state_play.timers[0].speed, 0);
  // The largest number accepted, as 100001 is refused.
  run_command(kSetNumberOfTimers, {100000});
  EXPECT_EQ(state_play.timers.size(), 100000u);
}

TEST_F(TimerCommandsTest, StringRegisterShowsTheTimeLeft) {
  settimer(0, 10, 1, -1, 4, -1);
  EXPECT_EQ(state_play.plotstr[4].str, " 0: 10");
  // 125 steps show as 2 minutes and 5 seconds. The string argument of -1 keeps register 4.
  settimer(0, 125, -1, -1, -1, -1);
  EXPECT_EQ(state_play.plotstr[4].str, " 2: 05");
  // Emptied first, so the text found after the tick must have been written by it.
  state_play.plotstr[4].str.clear();
  ticks(1);
  EXPECT_EQ(state_play.plotstr[4].str, " 2: 04");
  // A bad register is reported and the other steps still run.
  settimer(0, 3, -1, -1, 100, 6);
  EXPECT_EQ(reports.size(), 1u);
  // The register is stored plus one, so 5 is still register 4 and the bad 100 was not taken over.
  EXPECT_EQ(state_play.timers[0].st, 5);
  EXPECT_EQ(state_play.timers[0].flags, 6);
  EXPECT_EQ(state_play.timers[0].count, 3);
}

}  // namespace
