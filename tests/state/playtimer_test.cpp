/*
 * Exercises the play time counter and the plot timers against a fake clock that moves only when a
 * test or a fake sleep changes fake_now. PLAYTIMER compares that clock with the last second it
 * counted and carries into the four play time values in gen, while DOTIMER and DOTIMERBATTLE
 * advance timers by one tick a call without the clock moving. A timer that runs out reports
 * through the script hooks into rec, as one trigger line followed by its argument lines. Setup
 * puts the clock back to 100 and empties rec before a test starts.
 */
#include "state/playtimer.h"

#include "../gamedata/gfxresourcetest.h"
#include "gamedata/gen.h"
#include "gamedata/names.h"
#include "os/folders.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/plotstr.h"
#include "state/tempfiles.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

double fake_now = 100.0;
double fake_clock() { return fake_now; }
// Moves the clock instead of waiting: a sleep of 500 ms adds 0.5 to fake_now.
void fake_sleep(int32_t ms) { fake_now += ms / 1000.0; }
void no_setpal(const RGBcolor*) {}

// What the timers asked of plot strings and the script engine.
struct Recorded {
  std::vector<std::string> calls;  // "trigger 7 n=1 timer" / "arg 0 id=3"
};
Recorded rec;

// Optional parts appear only when set, so a plain timer trigger reads "trigger 7 n=1 timer p0",
// without dbl or a location.
void rec_trigger(int32_t id, int32_t numargs, bool dbl, const std::string& kind, const std::string& loc,
                 int32_t priority) {
  rec.calls.push_back("trigger " + std::to_string(id) + " n=" + std::to_string(numargs) + " " + kind +
                      (dbl ? " dbl" : "") + (loc.empty() ? "" : " @" + loc) + " p" + std::to_string(priority));
}
void rec_arg(int32_t argno, int32_t value, const char* name) {
  rec.calls.push_back("arg " + std::to_string(argno) + " " + std::string(name ? name : "") + "=" + std::to_string(value));
}

// has_args follows from the list, so a timer made without args is one that has none of its own.
// The tick counter keeps its default, which lets a test count ticks from the first DOTIMER call.
PlotTimer timer(int32_t count, int32_t speed, int32_t trigger = 0, int32_t flags = 0, int32_t st = 0,
                std::vector<int32_t> args = {}) {
  PlotTimer t;
  t.count = count;
  t.speed = speed;
  t.trigger = trigger;
  t.flags = flags;
  t.st = st;
  t.has_args = !args.empty();
  t.args = std::move(args);
  return t;
}

class PlayTimerTest : public GfxResourceTest {
 protected:
  void SetUp() override {
    GfxResourceTest::SetUp();
    SET_DEFAULT_GFX_FUNCTION_PTRS();
    // This has to come after the call that fills in the default pointers, or it would be replaced.
    gfx_setpal = &no_setpal;
    fake_now = 100.0;
    clock_source.monotonic = &fake_clock;
    pacing_hooks.sleep_ms = &fake_sleep;
    rec = Recorded{};
    game_hooks.TRIGGER_SCRIPT = &rec_trigger;
    game_hooks.TRIGGER_SCRIPT_ARG = &rec_arg;
    std::filesystem::create_directories("run");
    // The slash at the end matters, since file names are appended to tmpdir directly.
    tmpdir = std::filesystem::absolute("run").string() + "/";
  }
  static void set_play(int32_t d, int32_t h, int32_t m, int32_t s) {
    gamedata_game.gen[genPlayDays] = d;
    gamedata_game.gen[genPlayHours] = h;
    gamedata_game.gen[genPlayMinutes] = m;
    gamedata_game.gen[genPlaySeconds] = s;
  }
  static std::vector<int32_t> play() {
    return {gamedata_game.gen[genPlayDays], gamedata_game.gen[genPlayHours], gamedata_game.gen[genPlayMinutes], gamedata_game.gen[genPlaySeconds]};
  }
  static void run_ticks(int32_t n, int32_t mode = kTimerModeNormal) {
    for (int32_t i = 0; i < n; i++) DOTIMER(mode);
  }
};

TEST_F(PlayTimerTest, OneSecondCarriesThroughMinutesHoursAndDays) {
  struct Case {
    std::vector<int32_t> before, after;
    bool hour_done;
  };
  // Values run days, hours, minutes, seconds. The keepalive file is expected just where the hour
  // turns over: 3:10:59 moves to 3:11:00 and leaves none, while 23:59:59 wraps and writes it.
  const Case cases[] = {
      {{5, 23, 59, 59}, {6, 0, 0, 0}, true},
      {{32767, 23, 59, 59}, {32767, 0, 0, 0}, true},  // days stop, hours still wrap
      {{0, 3, 59, 58}, {0, 3, 59, 59}, false},
      {{0, 3, 10, 59}, {0, 3, 11, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.before));
    // The clock stands still between cases, so without this reset the second case would find its
    // second already counted and change nothing. The file is removed too, or one left by an
    // earlier case would pass for a new one.
    reset_playtimer_state();
    std::filesystem::remove(tmpdir + "keepalive.tmp");
    set_play(c.before[0], c.before[1], c.before[2], c.before[3]);
    PLAYTIMER();  // the first call of a run counts at once
    EXPECT_EQ(play(), c.after);
    EXPECT_EQ(std::filesystem::exists(tmpdir + "keepalive.tmp"), c.hour_done);
  }
}

TEST_F(PlayTimerTest, CountsAtMostOneSecondACallAndFollowsTheClock) {
  set_play(0, 0, 0, 0);
  PLAYTIMER();
  EXPECT_EQ(gamedata_game.gen[genPlaySeconds], 1);
  fake_now = 100.99;
  PLAYTIMER();
  EXPECT_EQ(gamedata_game.gen[genPlaySeconds], 1);  // last counted is floor(100.0)
  fake_now = 101.0;
  PLAYTIMER();
  EXPECT_EQ(gamedata_game.gen[genPlaySeconds], 2);
  fake_now = 150.0;  // a jump forward is one second
  PLAYTIMER();
  EXPECT_EQ(gamedata_game.gen[genPlaySeconds], 3);

  // Back by 30 minutes: nothing until the clock passes the old mark.
  fake_now = 10000.0;
  PLAYTIMER();
  EXPECT_EQ(gamedata_game.gen[genPlaySeconds], 4);
  // A step back of 1800 seconds keeps the old mark of 10000. At 10000.5 the floor is still 10000,
  // so nothing is counted before 10001.
  fake_now = 10000.0 - 1800.0;
  PLAYTIMER();
  fake_now = 10000.5;
  PLAYTIMER();
  EXPECT_EQ(gamedata_game.gen[genPlaySeconds], 4);
  fake_now = 10001.0;
  PLAYTIMER();
  EXPECT_EQ(gamedata_game.gen[genPlaySeconds], 5);

  // Back by 2 hours: one second, then counting from the new time.
  fake_now = 10001.0 - 7200.0;
  PLAYTIMER();
  EXPECT_EQ(gamedata_game.gen[genPlaySeconds], 6);
  fake_now += 1.0;
  PLAYTIMER();
  EXPECT_EQ(gamedata_game.gen[genPlaySeconds], 7);
}

TEST_F(PlayTimerTest, AutosnapWritesACheckpointOnMultiplesOfTheInterval) {
  std::vector<int32_t> written;
  for (int32_t interval : {0, 3}) {
    state_run.autosnap_interval = interval;
    // The loop runs on the global tick count itself, which PLAYTIMER reads. Interval 0 has to mean
    // no snaps rather than a division by zero, and interval 3 over ticks 1 to 7 snaps at 3 and 6.
    for (tickcount = 1; tickcount <= 7; tickcount++) {
      int32_t before = state_run.checkpoint_counter;
      PLAYTIMER();  // counts a second only on the first call: the snaps don't depend on it
      if (state_run.checkpoint_counter != before) written.push_back(tickcount);
    }
  }
  EXPECT_EQ(written, (std::vector<int32_t>{3, 6}));
}

TEST_F(PlayTimerTest, DefaultCheckpointIsANumberedBitmapInTheStartFolder) {
  orig_dir = std::filesystem::current_path().string();
  // With interval 1 any tick is a multiple, so two calls give two files although the tick count
  // doesn't move between them. The number in the name comes from the checkpoint counter.
  state_run.autosnap_interval = 1;
  PLAYTIMER();
  PLAYTIMER();
  EXPECT_TRUE(std::filesystem::exists("checkpoint00000.bmp"));
  EXPECT_TRUE(std::filesystem::exists("checkpoint00001.bmp"));
  orig_dir.clear();
}

TEST_F(PlayTimerTest, PlaytimeWords) {
  struct Case {
    int32_t d, h, m;
    const char* text;
  };
  // Parts that are zero or negative are left out, a value of 1 takes the singular, and the space
  // after the last part stays.
  const Case cases[] = {
      {0, 0, 1, "1 minute "}, {2, 0, 0, "2 days "}, {1, 2, 5, "1 day 2 hours 5 minutes "},
      {0, 1, 0, "1 hour "},   {0, 0, 0, ""},        {-3, 0, 59, "59 minutes "},
  };
  for (const Case& c : cases) EXPECT_EQ(PLAYTIME(c.d, c.h, c.m), c.text) << c.d << " " << c.h << " " << c.m;
}

TEST_F(PlayTimerTest, TimerStepsEverySpeedTicksAndRunsOutAfterCountZero) {
  // Steps fall on ticks 18, 36, 54 and 72. The first three bring the count from 3 to 0, and the
  // fourth finds 0 and runs the timer out, so it lasts (3 + 1) * 18 = 72 ticks. An st of 6 shows
  // in plotstr[5], one lower.
  state_play.timers[2] = timer(3, 18, 7, 0, 6);
  // The value is copied into finished_tick when the timer runs out.
  GAMESTATE.script_log.tick = 41;
  std::vector<std::string> shown;
  for (int32_t tick = 1; tick <= 72; tick++) {
    std::string before = state_play.plotstr[5].str;
    DOTIMER(kTimerModeNormal);
    if (state_play.plotstr[5].str != before) shown.push_back(std::to_string(tick) + ":" + state_play.plotstr[5].str);
    if (tick == 71) {
      EXPECT_EQ(state_play.timers[2].speed, 18);
      EXPECT_TRUE(rec.calls.empty());
    }
  }
  // The empty string is filled at once, then each step writes the count left.
  EXPECT_EQ(shown, (std::vector<std::string>{"1: 0: 03", "18: 0: 02", "36: 0: 01", "54: 0: 00"}));
  EXPECT_EQ(state_play.timers[2].count, -1);
  EXPECT_EQ(state_play.timers[2].speed, -19);  // stopped, old speed kept complemented
  EXPECT_EQ(state_play.timers[2].finished_tick, 41);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"trigger 7 n=1 timer p0", "arg 0 id=2"}));
  run_ticks(100);
  EXPECT_EQ(rec.calls.size(), 2u);  // a run-out timer stays stopped
}

TEST_F(PlayTimerTest, ClearedPlotStringIsWrittenAgainBetweenSteps) {
  // Four ticks are fewer than the speed of 10, so the count must still be 5 and the text can only
  // come from the refill of an empty string.
  state_play.timers[0] = timer(5, 10, 0, 0, 6);
  run_ticks(3);
  state_play.plotstr[5].str.clear();  // a script cleared it
  run_ticks(1);
  EXPECT_EQ(state_play.plotstr[5].str, " 0: 05");
  EXPECT_EQ(state_play.timers[0].count, 5);
}

TEST_F(PlayTimerTest, ModesAndFlagsDecideWhichTimersAdvance) {
  struct Case {
    int32_t mode, flags;
    bool advances;
  };
  // A flag admits a timer to its own mode alone: the menu flag doesn't help in battle, nor the
  // battle flag in menus. Mode 7 has no rule of its own and lets the timer run.
  const Case cases[] = {
      {kTimerModeNormal, 0, true},
      {kTimerModeBattle, 0, false},
      {kTimerModeBattle, kTimerInBattle, true},
      {kTimerModeBattle, kTimerInMenus, false},
      {kTimerModeMenu, 0, false},
      {kTimerModeMenu, kTimerInMenus, true},
      {kTimerModeMenu, kTimerInBattle, false},
      {7, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " flags " << c.flags);
    reset_timers();
    // Speed 5 leaves the single tick visible in ticks, where a speed of 1 would step at once.
    state_play.timers[4] = timer(9, 5, 0, c.flags);
    EXPECT_EQ(SHOULD_SKIP_THIS_TIMER(c.mode, state_play.timers[4]), !c.advances);
    DOTIMER(c.mode);
    EXPECT_EQ(state_play.timers[4].ticks, c.advances ? 1 : 0);
  }
}

TEST_F(PlayTimerTest, SuspendedTimersDoNotAdvance) {
  state_play.timers[0] = timer(9, 5);
  // Bit 11 is the one that holds the timers.
  gamedata_game.gen[genSuspendBits] = 1 << 11;
  run_ticks(3);
  EXPECT_EQ(state_play.timers[0].ticks, 0);
  gamedata_game.gen[genSuspendBits] = ~(1 << 11) & 0xFFFF;  // every other suspension leaves timers alone
  run_ticks(3);
  EXPECT_EQ(state_play.timers[0].ticks, 3);
}

TEST_F(PlayTimerTest, BattleTimerEndsThisAndEveryLaterBattle) {
  // Speed 2 with count 0 runs out on the second battle tick, so the first call still returns
  // false. From then on the negative speed marks the timer as run out, and that mark keeps ending
  // battles.
  state_play.timers[1] = timer(0, 2, 0, kTimerEndsBattle | kTimerInBattle);
  state_play.timers[3] = timer(0, 1, 0, kTimerEndsBattle);  // doesn't run in battle
  EXPECT_FALSE(DOTIMERBATTLE());
  EXPECT_EQ(state_play.timers[3].ticks, 0);
  EXPECT_TRUE(DOTIMERBATTLE());
  EXPECT_LT(state_play.timers[1].speed, 0);
  EXPECT_TRUE(DOTIMERBATTLE());  // the next battle, without a restart
  // Speed 0 is a plain stop, unlike the negative speed of a timer that ran out, so battles go on
  // again.
  state_play.timers[1].speed = 0;           // a script stopped it
  EXPECT_FALSE(DOTIMERBATTLE());
  // A timer without the battle-ending flag runs out without ending anything.
  state_play.timers[5] = timer(0, 1, 0, kTimerInBattle);
  EXPECT_FALSE(DOTIMERBATTLE());
  EXPECT_LT(state_play.timers[5].speed, 0);
}

TEST_F(PlayTimerTest, TimersRunningOutTogetherQueueInIdOrderAndGameOverEndsThePass) {
  // A timer with its own args passes those three in place of its id; timer 9 has none and passes
  // id=9.
  state_play.timers[3] = timer(0, 1, 20, 0, 0, {5, -6, 7});
  state_play.timers[9] = timer(0, 1, 21);
  DOTIMER(kTimerModeNormal);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"trigger 20 n=3 timer p0", "arg 0 arg=5", "arg 1 arg=-6",
                                                 "arg 2 arg=7", "trigger 21 n=1 timer p0", "arg 0 id=9"}));
  EXPECT_EQ(GAMESTATE.gameover, 0);

  rec.calls.clear();
  reset_timers();
  gamedata_run.uilook[45] = 17;
  // The game over value takes the place of a script id, so no trigger is recorded. Timer 1 would
  // have queued script 22 on this same tick had the pass gone on.
  state_play.timers[0] = timer(0, 1, kTimerTriggerGameOver);
  state_play.timers[1] = timer(0, 1, 22);
  DOTIMER(kTimerModeNormal);
  EXPECT_EQ(GAMESTATE.gameover, -1);
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_EQ(state_play.timers[1].ticks, 0);  // not reached this tick
  EXPECT_EQ(state_play.timers[1].speed, 1);
}

TEST_F(PlayTimerTest, TimerWithoutTriggerRunsOutSilently) {
  // Neither 0 nor -1 as trigger starts a script. Timer 0 steps to 0 on the first tick and runs out
  // on the second, leaving its last text in place.
  state_play.timers[0] = timer(1, 1, 0, 0, 1);
  state_play.timers[1] = timer(0, 1, -1);
  run_ticks(2);
  EXPECT_LT(state_play.timers[0].speed, 0);
  EXPECT_LT(state_play.timers[1].speed, 0);
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_EQ(GAMESTATE.gameover, 0);
  EXPECT_EQ(state_play.plotstr[0].str, " 0: 00");
}

TEST_F(PlayTimerTest, GameResetGivesSixteenZeroedTimers) {
  // Shrinking the list first shows that the reset restores its size as well as the values.
  state_play.timers.resize(3);
  state_play.timers[0].speed = 4;
  reset_timers();
  ASSERT_EQ(state_play.timers.size(), 16u);
  EXPECT_EQ(state_play.timers[0].speed, 0);
  EXPECT_TRUE(state_play.timers[0].args.empty());
}

}  // namespace
