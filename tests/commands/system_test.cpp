/*
 * Runs the general-purpose script commands: globals and general data, arithmetic, resolution and
 * tick length, clocks, the random seed, and queries on vehicles, sound slots, slice handles, text
 * boxes and map layers. Most tests list their calls as Case rows, which run_cases executes in
 * order on shared game state, so a row can read what an earlier row wrote. The fixture replaces
 * the clocks and the window and speed hooks with fakes, so results don't depend on the machine's
 * time and the hook calls can be compared as strings.
 */
#include "commands/commandtest.h"
#include "gamedata/gen.h"
#include "gfx/pacing.h"
#include "script/scriptmisc.h"
#include "slices/plotslices.h"
#include "slices/slices.h"
#include "sprites/tilemapdraw.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/textboxstate.h"
#include "state/vehiclestate.h"
#include "util/clock.h"
#include "util/startup.h"
#include "util/util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace commandtest;

constexpr int32_t kPlaytimedays = 92, kSeedrandom = 108, kReadglobal = 114, kWriteglobal = 115,
                  kReadgeneral = 147, kWritegeneral = 148, kSystemhour = 200, kSystemminute = 201,
                  kSystemsecond = 202, kSystemday = 226, kSystemmonth = 227, kSystemyear = 228,
                  kMilliseconds = 273, kEnableinputtext = 532, kInputtextenabled = 533, kMicroseconds = 542,
                  kBattlemeterpause = 570, kSetbattlemeterpause = 571, kRandombattlecountdown = 621,
                  kSetrandombattlecountdown = 622, kSetresolution = 645, kEnablespeedcontrol = 647,
                  kDisablespeedcontrol = 648, kMultdiv = 649, kCurrentvehicle = 666, kCurrentvehiclenpc = 667,
                  kSettickmilliseconds = 683, kResettickmilliseconds = 684, kLastmapid = 707,
                  kLastmaplayer = 723, kMaplayerbelowwalkabouts = 724;

// One command call with its expected result. Reports default to an empty list, so a row that names
// none also asserts that the command reported nothing.
struct Case {
  const char* what;
  int32_t id;
  std::vector<int32_t> args;
  int32_t result;
  std::vector<Report> reports = {};
};

// Nothing is reset between rows, so their order matters. The whole report list is compared, so a
// row passes only when the list holds the reports of its own command and none from earlier rows.
void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No row expects 77, so a return value left over from before the call can't pass for the
    // command's answer.
    script_game.script_return_value = 77;
    EXPECT_EQ(run_command(c.id, c.args), c.result);
    EXPECT_EQ(reports, c.reports);
  }
}

// What the shell's hooks were asked.
std::vector<std::string> shell_calls;
// The clocks the commands read.
std::tm fake_local_time{};
// Counts calls of the fake wall clock, so a test can tell whether commands share a reading.
int32_t local_time_reads = 0;
// The monotonic clock's reading, in seconds.
double fake_timer = 0;

class SystemCommandsTest : public CommandTest {
 protected:
  // The base setup runs first and the fakes go in on top of it. The two fake clock values are not
  // reset here, so a test that depends on one sets it itself.
  void SetUp() override {
    CommandTest::SetUp();
    shell_calls.clear();
    local_time_reads = 0;
    // The size is read from gen when the hook is called, so the recorded text also proves that the
    // command stored the new size before asking for the window change.
    command_hooks.APPLY_GAME_WINDOW_SETTINGS = [](int32_t) {
      shell_calls.push_back("window " + std::to_string(gamedata_game.gen[genScreenWidth]) + "x" +
                            std::to_string(gamedata_game.gen[genScreenHeight]));
    };
    command_hooks.SET_SPEEDCONTROL = [](int32_t ms) { shell_calls.push_back("speed " + std::to_string(ms)); };
    clock_source.wall = [] {
      local_time_reads++;
      // mktime normalizes the struct it is given, so it works on a copy and the test's fields stay
      // as set.
      std::tm t = fake_local_time;
      // Minus one lets mktime work out whether daylight saving applies on that date. A fixed 0
      // would move the hour in a zone where it does.
      t.tm_isdst = -1;
      return std::chrono::system_clock::from_time_t(std::mktime(&t));
    };
    clock_source.monotonic = [] { return fake_timer; };
  }
};

TEST_F(SystemCommandsTest, GlobalsAndGeneralData) {
  script_play.script_globals[0] = 5;
  script_play.script_globals[50000] = 6;
  gamedata_game.gen[499] = 8;
  // Globals run from 0 to 50000 and a bad index is reported at level 5. General data runs from 0
  // to 499, and a bad index there reads 0 or writes nothing, with no report.
  run_cases({
      {"readglobal 0", kReadglobal, {0}, 5},
      {"readglobal 50000", kReadglobal, {50000}, 6},
      {"readglobal 50001", kReadglobal, {50001}, 0, {{5, "readglobal: Cannot read global 50001. Out of range"}}},
      {"readglobal -1", kReadglobal, {-1}, 0, {{5, "readglobal: Cannot read global -1. Out of range"}}},
      {"writeglobal 50001", kWriteglobal, {50001, 3}, 0, {{5, "writeglobal: Cannot write global 50001. Out of range"}}},
      {"writeglobal 7", kWriteglobal, {7, 3}, 0},
      {"readgeneral 499", kReadgeneral, {499}, 8},
      {"readgeneral -1", kReadgeneral, {-1}, 0},
      {"readgeneral 500", kReadgeneral, {500}, 0},
      {"writegeneral 500", kWritegeneral, {500, 7}, 0},
      {"writegeneral -1", kWritegeneral, {-1, 7}, 0},
      {"writegeneral 498", kWritegeneral, {498, 9}, 0},
  });
  EXPECT_EQ(script_play.script_globals[7], 3);
  EXPECT_EQ(gamedata_game.gen[498], 9);
  // The refused write to 500 must not have landed on the last valid entry either.
  EXPECT_EQ(gamedata_game.gen[499], 8);
}

// Halves round towards positive infinity: 3.5 becomes 4 and -3.5 becomes -3. The product needs
// more than 32 bits, as 100000 * 300000 is 30000000000 before the division brings it back to
// 1500000. INT32_MIN / -1 is 2147483648, one above the highest value, so it clamps. A zero divisor
// is reported and gives 0.
TEST_F(SystemCommandsTest, MultdivRoundsHalvesUpAfterClamping) {
  run_cases({
      {"7*1/2", kMultdiv, {7, 1, 2}, 4},
      {"-7*1/2", kMultdiv, {-7, 1, 2}, -3},
      {"5*1/2", kMultdiv, {5, 1, 2}, 3},
      {"-5*1/2", kMultdiv, {-5, 1, 2}, -2},
      {"no overflow in the product", kMultdiv, {100000, 300000, 20000}, 1500000},
      {"clamped high", kMultdiv, {100000, 100000, 1}, 2147483647},
      {"clamped low", kMultdiv, {-100000, 100000, 1}, -2147483647 - 1},
      {"lowest by -1", kMultdiv, {INT32_MIN, 1, -1}, 2147483647},
      {"division by zero", kMultdiv, {1, 2, 0}, 0, {{5, "division by zero: 1*2/0"}}},
  });
}

TEST_F(SystemCommandsTest, ResolutionAndTickLength) {
  gamedata_game.gen[genScreenWidth] = 320;
  gamedata_game.gen[genScreenHeight] = 200;
  gamedata_game.gen[genTickMilliseconds] = 55;
  const std::string range = " should be in the range of 10,10 to 1280,960";
  // Each row is one step outside a limit: 9 is below the minimum of 10, 1281 above the widest and
  // 961 above the tallest.
  run_cases({
      {"width 9", kSetresolution, {9, 100}, 0, {{4, "cmd645: invalid resolution 9,100" + range}}},
      {"width 1281", kSetresolution, {1281, 100}, 0, {{4, "cmd645: invalid resolution 1281,100" + range}}},
      {"height 9", kSetresolution, {100, 9}, 0, {{4, "cmd645: invalid resolution 100,9" + range}}},
      {"height 961", kSetresolution, {100, 961}, 0, {{4, "cmd645: invalid resolution 100,961" + range}}},
  });
  // A refused size must neither reach the window hook nor be stored.
  EXPECT_TRUE(shell_calls.empty());
  EXPECT_EQ(gamedata_game.gen[genScreenWidth], 320);
  // Both limits themselves are accepted, here and for the 200 ms tick.
  run_cases({
      {"10 by 10", kSetresolution, {10, 10}, 0},
      {"1280 by 960", kSetresolution, {1280, 960}, 0},
      {"15 ms", kSettickmilliseconds, {15}, 0,
       {{4, "cmd683: invalid milliseconds (must be in the range 16 to 200) 15"}}},
      {"201 ms", kSettickmilliseconds, {201}, 0,
       {{4, "cmd683: invalid milliseconds (must be in the range 16 to 200) 201"}}},
      {"200 ms", kSettickmilliseconds, {200}, 0},
  });
  EXPECT_EQ(animation_ms, 200);
  // Setting the tick length changes only the running value. The game's own 55 stays in gen, and
  // that is what the reset command goes back to.
  EXPECT_EQ(gamedata_game.gen[genTickMilliseconds], 55);
  run_command(kResettickmilliseconds, {});
  EXPECT_EQ(animation_ms, 55);
  // The list has no entry for the refused 15 and 201, and the reset goes through the same speed
  // hook as a set.
  EXPECT_EQ(shell_calls, (std::vector<std::string>{"window 10x10", "window 1280x960", "speed 200", "speed 55"}));

  run_command(kDisablespeedcontrol, {});
  EXPECT_FALSE(speedcontrol);
  run_command(kEnablespeedcontrol, {});
  EXPECT_TRUE(speedcontrol);
}

TEST_F(SystemCommandsTest, EachClockCommandTakesItsOwnReading) {
  fake_local_time.tm_hour = 23;
  fake_local_time.tm_min = 59;
  fake_local_time.tm_sec = 7;
  fake_local_time.tm_mday = 5;
  fake_local_time.tm_mon = 2;  // March
  // tm_year counts from 1900, so 126 is 2026; tm_mon counts from 0, so the month command has to
  // add one to the 2 above.
  fake_local_time.tm_year = 126;
  run_cases({
      {"hour", kSystemhour, {}, 23},
      {"minute", kSystemminute, {}, 59},
      {"second", kSystemsecond, {}, 7},
      {"day", kSystemday, {}, 5},
      {"month", kSystemmonth, {}, 3},
      {"year", kSystemyear, {}, 2026},
  });
  // Six commands make six readings, so none reuses an earlier one. A script that asks for the hour
  // and then the minute can therefore see the clock move between the two.
  EXPECT_EQ(local_time_reads, 6);
}

// The count is rounded to a whole number and its low 32 bits are kept as a signed value.
// 2147483.648 seconds are 2147483648 ms, or 2^31, which reads as INT32_MIN; 4294967.297 seconds
// are 2^32 + 1 ms, which reads as 1.
TEST_F(SystemCommandsTest, MillisecondsAndMicrosecondsWrapInto32Bits) {
  struct Clock {
    const char* what;
    int32_t id;
    double seconds;  // after the program's start for milliseconds
    int32_t result;
  };
  const Clock cases[] = {
      {"ms rounds halves to even", kMilliseconds, 1.2345, 1234},
      {"ms rounds up past the half", kMilliseconds, 1.2346, 1235},
      {"ms just below the wrap", kMilliseconds, 2147483.647, 2147483647},
      {"ms at the wrap", kMilliseconds, 2147483.648, INT32_MIN},
      {"ms rounding up onto the wrap", kMilliseconds, 2147483.6478, INT32_MIN},
      {"ms a whole turn on", kMilliseconds, 4294967.297, 1},
      {"us", kMicroseconds, 12.5, 12500000},
      {"us wraps", kMicroseconds, 4294.967297, 1},
      {"us past half a turn", kMicroseconds, 2147.483649, INT32_MIN + 1},
  };
  program_start_time = 1000.0;
  for (const Clock& c : cases) {
    SCOPED_TRACE(c.what);
    // The milliseconds command counts from program_start_time, so the start is added for it to
    // subtract again. The microseconds command uses the raw clock reading.
    fake_timer = c.seconds + (c.id == kMilliseconds ? program_start_time : 0);
    EXPECT_EQ(run_command(c.id, {}), c.result);
  }
  // A clock the conversion can't hold gives the lowest integer.
  fake_timer = 1e300;
  EXPECT_EQ(run_command(kMicroseconds, {}), INT32_MIN);
}

// A nonzero seed restarts the same sequence each time. Seed 0 takes the seed from the clock
// instead, so moving the fake timer from 1.25 to 1.5 has to change the draws. Five draws from a
// wide range make a match by chance very unlikely.
TEST_F(SystemCommandsTest, SeedrandomReplaysItsSequence) {
  auto draws = [] {
    std::vector<int32_t> v;
    for (int i = 0; i < 5; i++) v.push_back(RANDINT(1000000));
    return v;
  };
  run_command(kSeedrandom, {42});
  const std::vector<int32_t> first = draws();
  run_command(kSeedrandom, {42});
  EXPECT_EQ(draws(), first);
  fake_timer = 1.25;
  run_command(kSeedrandom, {0});
  const std::vector<int32_t> from_clock = draws();
  EXPECT_NE(from_clock, first);
  fake_timer = 1.5;
  run_command(kSeedrandom, {0});
  EXPECT_NE(draws(), from_clock);
}

TEST_F(SystemCommandsTest, SettingsAndGameStateQueries) {
  gamedata_game.gen[genPlayDays] = 3;
  gamedata_game.gen[genHighestMap] = 12;
  // Setter rows come just before the row that reads their value back. The three settings treat it
  // differently: a battle meter pause of 5 reads as 1, an input text value of 7 stays 7, and a
  // countdown of -5 is raised to 0.
  run_cases({
      {"playtimedays", kPlaytimedays, {}, 3},
      {"lastmapid", kLastmapid, {}, 12},
      {"553", 553, {}, 1},
      {"595", 595, {}, 1},
      {"596", 596, {}, 0},
      {"597", 597, {}, 0},
      {"runningonmobile", 554, {}, 0},
      {"runningonconsole", 555, {}, 0},
      {"runningonouya", 600, {}, 0},
      {"setbattlemeterpause 5", kSetbattlemeterpause, {5}, 0},
      {"battlemeterpause set", kBattlemeterpause, {}, 1},
      {"setbattlemeterpause 0", kSetbattlemeterpause, {0}, 0},
      {"battlemeterpause clear", kBattlemeterpause, {}, 0},
      {"enableinputtext 7", kEnableinputtext, {7}, 0},
      {"inputtextenabled", kInputtextenabled, {}, 7},
      {"setrandombattlecountdown -5", kSetrandombattlecountdown, {-5}, 0},
      {"randombattlecountdown 0", kRandombattlecountdown, {}, 0},
      {"setrandombattlecountdown 40", kSetrandombattlecountdown, {40}, 0},
      {"randombattlecountdown 40", kRandombattlecountdown, {}, 40},
      {"currentvehicle not riding", kCurrentvehicle, {}, -1},
      {"currentvehiclenpc not riding", kCurrentvehiclenpc, {}, 0},
  });
  // An NPC reference is -1 minus the instance number, so instance 0 gives -1 and instance 299
  // gives -300. That leaves 0 free to mean that no vehicle is being ridden.
  state_play.vstate.active = -1;
  state_play.vstate.id = 4;
  state_play.vstate.npc = 0;
  run_cases({
      {"currentvehicle", kCurrentvehicle, {}, 4},
      {"currentvehiclenpc of instance 0", kCurrentvehiclenpc, {}, -1},
  });
  state_play.vstate.npc = 299;
  EXPECT_EQ(run_command(kCurrentvehiclenpc, {}), -300);
}

// Sound numbers pass through unchanged until the first valid slot is set. From then on they are
// looked up in the eight old slots: slot 3 gives its sound 10, an empty slot gives -1, and 20,
// which is no slot, gives 0.
TEST_F(SystemCommandsTest, OldSoundSlots) {
  constexpr int32_t kSet = 195, kClear = 196, kSlots = 237;
  run_command(kSet, {8, 1});  // no slot 8: nothing at all, the numbering stays new
  EXPECT_EQ(run_command(kSlots, {}), 0);
  EXPECT_EQ(BACKCOMPAT_SOUND_ID(20), 20);
  run_command(kSet, {3, 10});
  EXPECT_EQ(run_command(kSlots, {}), 8);
  EXPECT_EQ(BACKCOMPAT_SOUND_ID(3), 10);
  EXPECT_EQ(BACKCOMPAT_SOUND_ID(5), -1);
  EXPECT_EQ(BACKCOMPAT_SOUND_ID(20), 0);
  run_command(kClear, {3});
  EXPECT_EQ(BACKCOMPAT_SOUND_ID(3), -1);
  EXPECT_EQ(run_command(kSlots, {}), 8);  // the old numbering stays on
  EXPECT_TRUE(reports.empty());
}

TEST_F(SystemCommandsTest, SlicehandleisvalidAnswers1OnlyForALiveHandle) {
  constexpr int32_t kSlicehandleisvalid = 439;
  init_plotslices();
  Slice* sl = NEWSLICE(nullptr);
  const int32_t handle = CREATE_PLOTSLICE_HANDLE(sl);
  EXPECT_EQ(run_command(kSlicehandleisvalid, {handle}), 1);
  // Covers zero, a negative number, the next handle after the live one, one past the last table
  // entry and the largest integer. Each has to answer 0 without a report.
  for (int32_t h : {0, -1, handle + 1, plotslices_last() + 1, INT32_MAX})
    EXPECT_EQ(run_command(kSlicehandleisvalid, {h}), 0) << h;
  // The handle keeps its number when its slice is deleted, so the command has to notice that the
  // slice is gone.
  DELETESLICE(sl);
  EXPECT_EQ(run_command(kSlicehandleisvalid, {handle}), 0);
  EXPECT_TRUE(reports.empty());
}

// Uses the same reference form as the vehicle's NPC: speaker 12 gives -13, and a speaker of -1,
// which is none, gives 0.
TEST_F(SystemCommandsTest, TextboxnpcIsTheSpeakersReference) {
  constexpr int32_t kTextboxnpc = 675;
  state_play.text_box_display.speaker_npc = -1;
  EXPECT_EQ(run_command(kTextboxnpc, {}), 0);
  state_play.text_box_display.speaker_npc = 0;
  EXPECT_EQ(run_command(kTextboxnpc, {}), -1);
  state_play.text_box_display.speaker_npc = 12;
  EXPECT_EQ(run_command(kTextboxnpc, {}), -13);
}

// The last layer is the layer count less one, so -1 without layers. For the other query, a
// gmap(31) of 1 or more is capped at the layer count and reduced by one: 9 with three layers gives
// 2. Zero or less gives 0 even when there are no layers, and INT32_MIN checks that the subtraction
// doesn't overflow.
TEST_F(SystemCommandsTest, MapLayerQueries) {
  struct Layers {
    int32_t layers;
    int32_t below;  // gmap(31)
    int32_t last, under_walkabouts;
  };
  const Layers cases[] = {
      {3, 2, 2, 1}, {3, 9, 2, 2}, {3, 0, 2, 0}, {0, 1, -1, -1}, {0, 0, -1, 0}, {1, 1, 0, 0}, {3, INT32_MIN, 2, 0},
  };
  for (const Layers& c : cases) {
    SCOPED_TRACE(std::to_string(c.layers) + " layers, gmap(31) " + std::to_string(c.below));
    state_game.maplayers.assign(static_cast<size_t>(c.layers), TileMap{});
    // Forty entries, so that index 31 exists.
    state_game.gmap.assign(40, 0);
    state_game.gmap[31] = c.below;
    EXPECT_EQ(run_command(kLastmaplayer, {}), c.last);
    EXPECT_EQ(run_command(kMaplayerbelowwalkabouts, {}), c.under_walkabouts);
  }
}

}  // namespace
