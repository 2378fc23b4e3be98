#include "gfx/pacing.h"

#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The simulated clock: it moves only when a test or a sleep moves it.
double now_s = 1000.0;
std::vector<int32_t> sleeps;
int32_t waitprocessing_calls = 0;
double extra_sleep_s = 0;  // added once to the next sleep (a late wake-up)

double fake_clock() { return now_s; }
void fake_sleep(int32_t ms) {
  sleeps.push_back(ms);
  now_s += ms / 1000.0 + extra_sleep_s;
  extra_sleep_s = 0;
}
void count_waitprocessing() { waitprocessing_calls++; }

class PacingTest : public testing::Test {
 protected:
  void SetUp() override {
    clock_source.monotonic = &fake_clock;
    pacing_hooks.sleep_ms = &fake_sleep;
    now_s = 1000.0;
    sleeps.clear();
    waitprocessing_calls = 0;
    extra_sleep_s = 0;
    saved_waitprocessing_ = io_waitprocessing;
    io_waitprocessing = &count_waitprocessing;
  }
  void TearDown() override {
    io_waitprocessing = saved_waitprocessing_;
    logslow = false;
  }
  void (*saved_waitprocessing_)() = nullptr;
};

TEST_F(PacingTest, DeadlineIsOneTickAfterThePreviousWithinHalfAndOneAndAHalfTicks) {
  struct Case {
    const char* name;
    double previous;  // previous deadline relative to now; NAN: never set (0)
    double ms;
    double multiplier;
    bool speedcontrol;
    double deadline;  // relative to now
    double fps;
  };
  const Case cases[] = {
      {"first tick: half a tick ahead", NAN, 55, 1, true, 0.0275, 1000 / 55.0},
      {"steady: previous + one tick", 0.010, 55, 1, true, 0.065, 1000 / 55.0},
      {"after a stall: half a tick", -0.145, 55, 1, true, 0.0275, 1000 / 55.0},
      {"far ahead: pulled in to 1.5 ticks", 0.050, 16.67, 1, true, 0.025005, 1000 / 16.67},
      {"speed multiplier 6", 0, 55, 6, true, 0.055 / 6, 6000 / 55.0},
      {"speed control off", NAN, 55, 1, false, 0.0000005, 1e6},
      {"zero length: now", NAN, 0, 1, true, 0, INFINITY},
      {"negative length: already past", NAN, -10, 1, true, -0.005, -100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_pacing_state();
    clock_source.monotonic = &fake_clock;
    pacing_hooks.sleep_ms = &fake_sleep;
    if (!std::isnan(c.previous)) waittime = now_s + c.previous;
    speed_multiplier = c.multiplier;
    speedcontrol = c.speedcontrol;
    SETWAIT(c.ms);
    EXPECT_NEAR(waittime - now_s, c.deadline, 1e-9);
    if (std::isinf(c.fps))
      EXPECT_TRUE(std::isinf(requested_fps));
    else
      EXPECT_NEAR(requested_fps, c.fps, 1e-6);
  }
}

TEST_F(PacingTest, SteadyTicksKeepTheAverageRate) {
  SETWAIT(55);
  DOWAIT();
  double first = waittime;
  for (int i = 1; i <= 20; i++) {
    SETWAIT(55);
    EXPECT_NEAR(waittime - first, 0.055 * i, 1e-9);
    now_s += 0.010;  // the tick's work
    sleeps.clear();
    int32_t calls = waitprocessing_calls;
    DOWAIT();
    // The backend handles events before every slice: at least 9 of 45 ms.
    EXPECT_EQ(waitprocessing_calls - calls, static_cast<int32_t>(sleeps.size()));
    EXPECT_GE(sleeps.size(), 9u);
    // Wakes within half a millisecond of the deadline, in slices of 1 to 5 ms.
    EXPECT_GE(now_s, waittime - 0.0005);
    EXPECT_LE(now_s, waittime + 0.0005);
    ASSERT_FALSE(sleeps.empty());
    for (int32_t ms : sleeps) {
      EXPECT_GE(ms, 1);
      EXPECT_LE(ms, 5);
    }
  }
}

TEST_F(PacingTest, StallIsNotCaughtUpWithABurst) {
  SETWAIT(55);
  DOWAIT();
  SETWAIT(55);
  now_s += 0.200;  // the tick's work took 200 ms
  int32_t calls = waitprocessing_calls;
  sleeps.clear();
  DOWAIT();  // the deadline has passed: no waiting at all
  EXPECT_EQ(waitprocessing_calls, calls);
  EXPECT_TRUE(sleeps.empty());
  SETWAIT(55);
  EXPECT_NEAR(waittime - now_s, 0.0275, 1e-9);
}

TEST_F(PacingTest, WithoutSpeedControlDowaitNeverSleeps) {
  speedcontrol = false;
  for (int i = 0; i < 10; i++) {
    SETWAIT(55);
    EXPECT_LE(waittime - now_s, 1.5e-6 + 1e-12);
    DOWAIT();
  }
  EXPECT_TRUE(sleeps.empty());
  EXPECT_EQ(waitprocessing_calls, 0);
  EXPECT_EQ(requested_fps, 1e6);
}

TEST_F(PacingTest, FlagDeadlineKeepsItsOwnRate) {
  // 17 ms ticks with a 55 ms flag: true about every 55 ms, never twice running.
  std::string flags;
  for (int i = 0; i < 110; i++) {
    SETWAIT(17, 55);
    flags += DOWAIT() ? 'T' : '.';
  }
  int32_t trues = static_cast<int32_t>(std::count(flags.begin(), flags.end(), 'T'));
  EXPECT_NEAR(trues, 110 * 17 / 55.0, 1.5) << flags;
  EXPECT_EQ(flags.find("TT"), std::string::npos) << flags;

  // Without a flag interval the flag deadline follows the ticks.
  reset_pacing_state();
  clock_source.monotonic = &fake_clock;
  pacing_hooks.sleep_ms = &fake_sleep;
  int32_t every_tick = 0;
  for (int i = 0; i < 20; i++) {
    SETWAIT(55);
    every_tick += DOWAIT();
  }
  EXPECT_GE(every_tick, 19);
}

TEST_F(PacingTest, FirstFlagDeadlineAndShortFlagIntervals) {
  SETWAIT(55);
  EXPECT_NEAR(flagtime - now_s, 0.0165, 1e-9);
  // While it lies ahead it does not move.
  SETWAIT(55, 5);
  EXPECT_NEAR(flagtime - now_s, 0.0165, 1e-9);
  now_s += 0.020;
  SETWAIT(55, 5);  // an interval below 11 ms always gives now + 16.5 ms
  EXPECT_NEAR(flagtime - now_s, 0.0165, 1e-9);
}

TEST_F(PacingTest, SlowWaitIsLoggedOnlyWithLogslow) {
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    logslow = on;
    std::string before = read_file_bytes("g_debug.txt");
    SETWAIT(50);
    DOWAIT();  // woke on time
    extra_sleep_s = 0.2;
    SETWAIT(50);
    DOWAIT();  // the first 5 ms sleep overran by 200 ms: 155 ms late
    std::string added = read_file_bytes("g_debug.txt").substr(before.size());
    EXPECT_EQ(added.find("DOWAIT() took 155ms") != std::string::npos, on) << added;
    EXPECT_EQ(added.find("DOWAIT() took"), added.rfind("DOWAIT() took")) << added;
  }
}

TEST_F(PacingTest, TickCounterParityAndTimeRemaining) {
  SETWAIT(55);
  EXPECT_NEAR(SETWAIT_TIME_REMAINING(), 0.0275, 1e-9);
  now_s += 0.030;
  EXPECT_LT(SETWAIT_TIME_REMAINING(), 0);
  for (int i = 1; i <= 3; i++) {
    DOWAIT();
    EXPECT_EQ(GET_TICKCOUNT(), i);
    EXPECT_EQ(dowait_parity, i % 2);
  }
}

TEST_F(PacingTest, AnimationFrames) {
  const std::pair<int32_t, int32_t> rates[] = {{10, 16}, {1000, 200}, {55, 55}, {-3, 16}};
  for (auto [ms, bounded] : rates) {
    SET_ANIMATION_FRAMERATE(ms);
    EXPECT_EQ(animation_ms, bounded) << ms;
  }
  SET_ANIMATION_FRAMERATE(55);
  const std::pair<int32_t, int32_t> frames[] = {{0, 1}, {109, 1}, {110, 2}, {-200, 1}, {5500, 100}};
  for (auto [ms, n] : frames) EXPECT_EQ(MS_TO_FRAMES(ms), n) << ms;
  EXPECT_EQ(FRAMES_TO_MS(3), 165);
  EXPECT_EQ(FRAMES_TO_MS(-2), -110);
}

std::string last_format;
int32_t last_seconds = -1;
std::string recording_seconds2str(int32_t seconds, const std::string& format) {
  last_seconds = seconds;
  last_format = format;
  return "t";
}

TEST_F(PacingTest, MsToString) {
  const std::pair<int32_t, const char*> cases[] = {
      {3723400, "1:02:03"}, {1600, "0:00:02"}, {2500, "0:00:02"}, {3500, "0:00:04"}, {0, "0:00:00"}};
  for (auto [ms, text] : cases) EXPECT_EQ(MS_TO_STRING(ms), text) << ms;

  // The game-data layer's formatter gets the whole seconds and the format.
  pacing_hooks.SECONDS2STR = &recording_seconds2str;
  EXPECT_EQ(MS_TO_STRING(3723400), "t");
  EXPECT_EQ(last_seconds, 3723);
  EXPECT_EQ(last_format, "%h:%M:%S");
}

}  // namespace
