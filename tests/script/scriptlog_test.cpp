/*
 * Queues small assembled scripts, steps them through the fibre rig and compares the script trigger
 * log on disk with the expected text. The fixture fixes the game name, the log path and the wall
 * clock, then starts the log, so a test begins with a header already written. Triggers and run
 * steps add the log lines, tick() moves the counter shown in them, and body() cuts the header off.
 * GAMESTATE.script_log is shared with the logger, so some tests set its counters directly.
 */
#include "script/scriptlog.h"

#include "os/workingdir.h"
#include "script/fibrerig.h"
#include "script/profiler.h"
#include "state/gamestate.h"
#include "support/testutil.h"
#include "util/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>

namespace {

using namespace scriptasm;
using namespace fibrerig;

// A script that reads an argument needs both counts: script 21 below passes 1, 1, since its
// argument sits in local 0.
Script script(int32_t id, Node root, int32_t vars = 0, int32_t args = 0) {
  Script s;
  s.id = id;
  s.vars = vars;
  s.args = args;
  s.root = std::move(root);
  return s;
}

// Lets the expected texts use a bare \n. Text that already holds \r\n must not pass through here,
// as it would come out as \r\r\n.
std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += "\r\n";
    else out += c;
  }
  return out;
}

// body() finds the end of the header by these words, so a change to the header's last line has to
// be made here too.
constexpr const char* kHeaderEnd = "- -- A previously started script finished\r\n\r\n";

class ScriptLogTest : public FibreRigTest {
 protected:
  void SetUp() override {
    FibreRigTest::SetUp();
    source_game = std::filesystem::absolute("Moor Walk.rpg").string();
    GAMESTATE.script_log.filename = std::filesystem::absolute("script_log.txt").string();
    // tm_mon counts from 0, so 2 is March and the header reads 03-04-2026. mktime takes the fields
    // as local time, and -1 for tm_isdst leaves summer time for the library to work out.
    clock_source.wall = [] {
      std::tm t{};
      t.tm_year = 2026 - 1900;
      t.tm_mon = 2;
      t.tm_mday = 4;
      t.tm_hour = 5;
      t.tm_min = 6;
      t.tm_sec = 7;
      t.tm_isdst = -1;
      return std::chrono::system_clock::from_time_t(std::mktime(&t));
    };
    // Comes last because the header it writes uses the game name, the file name and the clock set
    // above.
    START_SCRIPT_TRIGGER_LOG();
  }
  void TearDown() override {
    source_game.clear();
    FibreRigTest::TearDown();
  }
  // One script step as the main loop runs it: the scripts, then the tick.
  void tick() {
    run_step();
    // Counted after the step, so the first step's line reads tick 0.
    GAMESTATE.script_log.tick += 1;
  }
  static void queue(int32_t id) { TRIGGER_SCRIPT(id, 0, false, "test", "", script_play.script_queue, 0); }
  // The log after its header.
  static std::string body() {
    const std::string text = read_file_bytes(GAMESTATE.script_log.filename);
    const size_t at = text.find(kHeaderEnd);
    EXPECT_NE(at, std::string::npos) << text;
    return at == std::string::npos ? text : text.substr(at + std::string(kHeaderEnd).size());
  }
};

TEST_F(ScriptLogTest, HeaderNamesTheGameAndTheTimeWithCrLfLines) {
  const std::string text = read_file_bytes(GAMESTATE.script_log.filename);
  EXPECT_EQ(text.rfind("Script trigger log for Moor Walk.rpg, 03-04-2026 05:06:07\r\n\r\n"
                       "Solid lines '|' show triggered scripts",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("\r\n     such as running \"close menu\", interrupting that script.\r\n"), std::string::npos);
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
    EXPECT_TRUE(at > 0 && text[at - 1] == '\r') << "a bare line feed at " << at;
  EXPECT_EQ(body(), "");
  EXPECT_NE(GAMESTATE.script_log.enabled, 0);
}

TEST_F(ScriptLogTest, AStartedLogReplacesTheOldFile) {
  SCRIPT_LOG_OUT("\nold line");
  START_SCRIPT_TRIGGER_LOG();
  EXPECT_EQ(body(), "");
}

// Queueing 12 on top of 11 closes 11's line with (queued). 12 then runs to its end, and 11 gets a
// second line, marked *, when its turn comes.
TEST_F(ScriptLogTest, TwoScriptsQueuedInOneTickTheSecondRunsFirst) {
  add_script(script(11, do_(cmd(kEcho, 1))));
  add_script(script(12, do_(cmd(kEcho, 2))));
  queue(11);
  queue(12);
  tick();
  EXPECT_EQ(body(), crlf("\n           +[id 11]() test script (queued)"
                         "\n           : +[id 12]() test script ... finished"
                         "\n           * [id 11] started ... finished"
                         "\ntick 0     "));
}

TEST_F(ScriptLogTest, ATriggerInsideACommandGetsABangLineOneColumnFurther) {
  // The wait keeps script 20 alive past the tick, so its column still shows | and the tick line
  // names what it waits on.
  add_script(script(20, do_(cmd(kTrigger, 21, 0, 4), cmd(kWait, 1))));
  add_script(script(21, do_(cmd(kEcho, local(0))), 1, 1));
  queue(20);
  tick();
  EXPECT_EQ(body(), crlf("\n           +[id 20]() test script"
                         "\n           | ![id 21](arg=4) test script ... finished"
                         "\ntick 0     |      (waiting on wait in [id 20])"));
}

TEST_F(ScriptLogTest, ARepeatedWaitIsShownTwiceThenNothingUntilItChanges) {
  add_script(script(30, do_(cmd(kWait, 4), cmd(kEcho, 1))));
  queue(30);
  // Ticks 0 and 1 print the wait, 2 and 3 print nothing, and in tick 4 the script ends, which
  // starts the tick lines again.
  for (int i = 0; i < 6; i++) tick();
  EXPECT_EQ(body(), crlf("\n           +[id 30]() test script"
                         "\ntick 0     | "
                         "     (waiting on wait in [id 30])"
                         "\ntick 1     |      (...as above...)"
                         "\n           - [id 30] finished"
                         "\ntick 4     "
                         "\ntick 5     "));
}

TEST_F(ScriptLogTest, AScriptStartedAndFinishedInOneTickHasOneLine) {
  add_script(script(40, do_(cmd(kEcho, 1))));
  // Six digits, to show that the line keeps the last five. Three ticks then give two lines, since
  // a third empty tick in a row is not shown.
  GAMESTATE.script_log.tick = 123456;
  queue(40);
  tick();
  tick();
  tick();
  EXPECT_EQ(body(), crlf("\n           +[id 40]() test script ... finished"
                         "\ntick 23456 "
                         "\ntick 23457 "));
}

TEST_F(ScriptLogTest, WithProfilingAFinishedLineSaysHowLongTheScriptTook) {
  add_script(script(50, do_(cmd(kWait, 1))));
  queue(50);
  tick();
  // The profiler's clock moves 12.34 ms a reading.
  double (*const saved_clock)() = clock_source.monotonic;
  // The reading is kept in a static because only a lambda without captures converts to a plain
  // function pointer.
  clock_source.monotonic = [] {
    static double now = 0;
    return now += 0.01234;
  };
  script_run.script_profiling = true;
  tick();
  script_run.script_profiling = false;
  clock_source.monotonic = saved_clock;
  const std::string log = body();
  EXPECT_TRUE(std::regex_search(log, std::regex("\r\n           - \\[id 50\\] finished  \\(took [1-9][0-9]*\\.[0-9]ms\\)\r\n"
                                                "tick 1     $")))
      << log;
  // The time is in seconds. Rounding to tenths of a millisecond before dropping the tenth agrees
  // with the printed rounding: 0.01296 gives 130, then 13, as in 13.0ms.
  EXPECT_NE(log.find("(took " + std::to_string(std::lrint(GAMESTATE.script_log.last_script_time * 10000) / 10)),
            std::string::npos)
      << log;
}

TEST_F(ScriptLogTest, OtherLinesAndTheGameEnd) {
  SCRIPT_LOG_OUT("\nLoading map 3");
  GAMESTATE.script_log.tick = 9;
  GAMESTATE.script_log.wait_repeats = 5;
  SCRIPT_LOG_RESETGAME();
  EXPECT_EQ(body(), "\r\nLoading map 3\r\n--- Game ended ---\r\n\r\n");
  EXPECT_EQ(GAMESTATE.script_log.tick, 0);
  EXPECT_EQ(GAMESTATE.script_log.wait_repeats, 0);
  // Off: nothing is written, the counters still reset.
  GAMESTATE.script_log.enabled = 0;
  GAMESTATE.script_log.tick = 9;
  SCRIPT_LOG_RESETGAME();
  SCRIPT_LOG_OUT("\nmore");
  EXPECT_EQ(body(), "\r\nLoading map 3\r\n--- Game ended ---\r\n\r\n");
  EXPECT_EQ(GAMESTATE.script_log.tick, 0);
}

TEST_F(ScriptLogTest, AFileThatCannotBeOpenedTurnsLoggingOff) {
  GAMESTATE.script_log.filename = std::filesystem::absolute("no such folder/script_log.txt").string();
  LogWatch log;
  START_SCRIPT_TRIGGER_LOG();
  EXPECT_TRUE(log.has("Could not open " + GAMESTATE.script_log.filename + ". Script logging disabled."));
  EXPECT_EQ(GAMESTATE.script_log.enabled, 0);
  EXPECT_FALSE(std::filesystem::exists(GAMESTATE.script_log.filename));
}

TEST_F(ScriptLogTest, TheLogIsNeverWrittenThroughALinkInItsPlace) {
  namespace fs = std::filesystem;
  const std::string path = GAMESTATE.script_log.filename;
  // A link put in the log's place while logging runs: the next line replaces it.
  write_file_bytes("victim.txt", "keep");
  fs::remove(path);
  fs::create_symlink(fs::absolute("victim.txt"), path);
  SCRIPT_LOG_OUT("\nafter the link");
  EXPECT_EQ(read_file_bytes("victim.txt"), "keep");
  EXPECT_FALSE(fs::is_symlink(path));
  // The replacement file holds no header, so body() would fail here.
  EXPECT_EQ(read_file_bytes(path), "\r\nafter the link");
  EXPECT_NE(GAMESTATE.script_log.enabled, 0);
  // A dangling link at the start: its target is not created.
  fs::remove(path);
  fs::create_symlink(fs::absolute("made.txt"), path);
  START_SCRIPT_TRIGGER_LOG();
  EXPECT_FALSE(fs::exists("made.txt"));
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_EQ(body(), "");
}

}  // namespace
