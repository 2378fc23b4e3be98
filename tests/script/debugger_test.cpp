// The script debugger's state line (SCRIPTSTATE) read from live interpreter
// snapshots, the profiler's counters and report under an injected clock, and
// the debugger's keys and the stuck-script dialog by recorded input.
#include "script/debugger.h"

#include "../ui/uitest.h"
#include "gamedata/gen.h"
#include "gamedata/scripttables.h"
#include "input/input.h"
#include "input/keys.h"
#include "os/debug.h"
#include "script/commandnames.h"
#include "script/fibrerig.h"
#include "script/fibres.h"
#include "script/interpreter.h"
#include "script/interrupt.h"
#include "script/profiler.h"
#include "script/scriptcommands.h"
#include "script/scriptdata.h"
#include "script/scripterr.h"
#include "script/scriptstate.h"
#include "script/scriptstatedisplay.h"
#include "state/gamestate.h"
#include "state/plotstr.h"
#include "support/scriptasm.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace scriptasm;
using fibrerig::kEcho;
using fibrerig::kWait;

namespace {

constexpr int32_t kCapture = 20;   // capture(args...): records SCRIPTSTATE() and SCRIPTSTATE(0); 1
constexpr int32_t kAdvance = 21;   // advance(ms): moves the profiler's clock

std::vector<std::string> captured;       // SCRIPTSTATE() at each capture
std::vector<std::string> captured_root;  // SCRIPTSTATE(0) at each capture
double fake_now = 0;

void capture_body(int32_t) {
  captured.push_back(SCRIPTSTATE());
  captured_root.push_back(SCRIPTSTATE(0));
  script_game.script_return_value = 1;
}
void advance_body(int32_t) {
  fake_now += script_game.retvals[0] / 1000.0;
  script_game.script_return_value = 0;
}

Node echo(Node v) { return cmd(kEcho, v); }
template <typename... A>
Node capture(A... a) {
  return cmd(kCapture, a...);
}
Node advance(int32_t ms) { return cmd(kAdvance, ms); }

Script script(int32_t id, Node root, int32_t vars = 4, int32_t args = 0) {
  Script s;
  s.id = id;
  s.root = std::move(root);
  s.vars = vars;
  s.args = args;
  return s;
}

void install_test_commands() {
  INSTALL_SCRIPT_COMMAND(kCapture, "capture", &capture_body);
  INSTALL_SCRIPT_COMMAND(kAdvance, "advance", &advance_body);
  captured.clear();
  captured_root.clear();
}

class ScriptStateDisplayTest : public fibrerig::FibreRigTest {
 protected:
  void SetUp() override {
    FibreRigTest::SetUp();
    install_test_commands();
  }
};

TEST(ScriptVariableNames, LocalAndMathForms) {
  EXPECT_EQ(LOCALVARIABLENAME(300, 2), "nonloc1_44");
  EXPECT_EQ(LOCALVARIABLENAME(1, 2), "arg1");
  EXPECT_EQ(LOCALVARIABLENAME(5, 2), "var3");
  EXPECT_EQ(LOCALVARIABLENAME(7, 999), "local7");
  EXPECT_EQ(MATHVARIABLENAME(12, 2), "global12");
  EXPECT_EQ(MATHVARIABLENAME(-1, 2), "arg0");
  EXPECT_EQ(MATHVARIABLENAME(-5, 2), "var2");
  EXPECT_EQ(MATHVARIABLENAME(-3, 999), "local2");
}

// Snapshots taken by a command while it runs: its own node is the innermost,
// its evaluated arguments (popped by then) show as a complete list.
TEST_F(ScriptStateDisplayTest, SnapshotsOfRunningScripts) {
  const std::string s1 = SCRIPTNAME(1);
  const std::string cap = COMMANDNAME(kCapture);
  const std::string ech = COMMANDNAME(kEcho);
  struct Case {
    const char* what;
    Node root;
    std::string want;
  };
  const Case cases[] = {
      {"a root of one statement shows ': '", do_(capture()), s1 + ": " + cap},
      {"a complete argument list ends with ')'", do_(capture(7, 8)), s1 + ": " + cap + "(7,8)"},
      {"an argument list in progress ends with ','", do_(echo(add(5, capture()))),
       s1 + ": " + ech + "(add(5," + cap},
      {"the statement count of the root", do_(echo(1), echo(2), capture(), echo(3)), s1 + ":3/4 " + cap},
      {"for shows four arguments, its variable by name", do_(for_(global(3), 1, 10, capture(), do_(break_()))),
       s1 + ": for(global3,1,10," + cap},
      {"setvar's variable by name", do_(setvar(local(1), capture())), s1 + ": setvar(var1," + cap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    captured.clear();
    fibrerig::add_script(script(1, c.root));
    FREESCRIPTS(0);
    ASSERT_EQ(RUNSCRIPT(1, true, false, "test"), 1);
    fibrerig::run_until_idle(5);
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured[0], c.want);
  }
}

TEST_F(ScriptStateDisplayTest, NoScriptAndJustStarted) {
  EXPECT_EQ(SCRIPTSTATE(), "");
  const std::string s1 = SCRIPTNAME(1);
  fibrerig::add_script(script(1, do_(echo(1))));
  ASSERT_EQ(RUNSCRIPT(1, true, false, "test"), 1);
  EXPECT_EQ(SCRIPTSTATE(), s1);
  KILLALLSCRIPTS();
  fibrerig::add_script(script(1, do_()));
  FREESCRIPTS(0);
  ASSERT_EQ(RUNSCRIPT(1, true, false, "test"), 1);
  EXPECT_EQ(SCRIPTSTATE(), s1 + "()");
  KILLALLSCRIPTS();
}

// A called script: the full walk shows the caller outside, the target walk
// only the chosen script's line.
TEST_F(ScriptStateDisplayTest, WalkDownTheCallingScripts) {
  const std::string s1 = SCRIPTNAME(1), s2 = SCRIPTNAME(2), cap = COMMANDNAME(kCapture);
  fibrerig::add_script(script(2, do_(echo(1), capture(4))));
  fibrerig::add_script(script(1, do_(echo(call(2)))));
  ASSERT_EQ(RUNSCRIPT(1, true, false, "test"), 1);
  fibrerig::run_until_idle(5);
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_EQ(captured[0], s1 + ": " + COMMANDNAME(kEcho) + "(" + s2 + " " + s2 + ":2/2 " + cap + "(4)");
  EXPECT_EQ(captured_root[0], s1 + ": " + COMMANDNAME(kEcho) + "(" + s2);
}

// ---- Profiler ----

class ProfilerTest : public ScriptStateDisplayTest {
 protected:
  void SetUp() override {
    ScriptStateDisplayTest::SetUp();
    fake_now = 1000;
    clock_source.monotonic = [] { return fake_now; };
    script_run.script_profiling = true;
  }
  void TearDown() override {
    script_run.script_profiling = false;
    script_run.fibre_timing = false;
    ScriptStateDisplayTest::TearDown();
  }
};

TEST_F(ProfilerTest, CallsSplitTimeBetweenCallerAndCallee) {
  fibrerig::add_script(script(2, do_(advance(4))));
  fibrerig::add_script(script(1, do_(advance(1), call(2), advance(2))));
  ASSERT_EQ(RUNSCRIPT(1, true, false, "test"), 1);
  fibrerig::run_until_idle(5);
  ScriptData* one = SCRIPTCACHE_FIND(1);
  ScriptData* two = SCRIPTCACHE_FIND(2);
  ASSERT_TRUE(one && two);
  EXPECT_NEAR(one->totaltime, 0.003, 1e-9);
  EXPECT_NEAR(one->childtime, 0.007, 1e-9);
  EXPECT_NEAR(two->totaltime, 0.004, 1e-9);
  EXPECT_NEAR(two->childtime, 0.004, 1e-9);
  EXPECT_EQ(one->numswitches, 2);  // its start and the return into it
  EXPECT_EQ(two->numswitches, 1);
  EXPECT_EQ(one->numcalls, 1);
  EXPECT_EQ(one->calls_in_stack, 0);
  EXPECT_FALSE(script_run.fibre_timing);

  const std::vector<std::string> report = script_profiling_report();
  auto has = [&](const std::string& line) { return std::find(report.begin(), report.end(), line) != report.end(); };
  EXPECT_TRUE(has("Total time recorded in interpreter: 0.007sec"));
  EXPECT_TRUE(has("(Timer overhead = 0.00us per measurement)"));
  EXPECT_TRUE(has("(Estimated time wasted profiling: 0.000sec)"));
  // Columns: %time 6, time 10 + "ms", childtime 10 + "ms", time/call 11 + "us",
  // #calls 12, #switches 12, the name; the callee (more own time) first.
  const std::string row2 = " 57.14         4ms         4ms       4000us           1           1  " + SCRIPTNAME(2);
  const std::string row1 = " 42.86         3ms         7ms       3000us           1           2  " + SCRIPTNAME(1);
  const auto at2 = std::find(report.begin(), report.end(), row2);
  const auto at1 = std::find(report.begin(), report.end(), row1);
  ASSERT_NE(at2, report.end());
  ASSERT_NE(at1, report.end());
  EXPECT_EQ(at1 - at2, 1);
  // Only the triggered script is in the second table; its percentage is of
  // the total of own times.
  const auto second = std::find(report.begin(), report.end(), "  -- Triggered scripts sorted by childtime --");
  ASSERT_NE(second, report.end());
  ASSERT_EQ(report.end() - second, 4);  // title, header, one row, the final empty line
  EXPECT_EQ(second[2], "100.00         7ms         7.0ms         1                test  " + SCRIPTNAME(1));
}

// Calls the compiled form makes itself (nested, in a recursion, and into a
// callee whose command makes its call visible halfway) count and split time
// as the walker's calls do. The clock moves 1 ms a reading, so a reading
// missed, added or moved shows in the times.
TEST_F(ProfilerTest, CompiledCallsAreTimedAsTheWalkersAre) {
  fibrerig::add_script(script(1, do_(for_(local(0), 1, 4, 1,
                                          do_(setvar(local(1), add(local(1), call(2, local(0)))),
                                              setvar(local(2), call(3, local(0))), advance(2),
                                              setvar(local(3), call(5, 2)))),
                                     setvar(global(0), local(1)))));
  fibrerig::add_script(script(2, do_(return_(add(local(0), call(4, local(0))))), 2, 1));
  fibrerig::add_script(script(3, do_(advance(3), return_(local(0))), 1, 1));
  fibrerig::add_script(script(4, do_(return_(multiply(local(0), 2))), 1, 1));
  fibrerig::add_script(script(5, do_(if_(greater(local(0), 0), then_(return_(add(1, call(5, subtract(local(0), 1))))))),
                              1, 1));
  struct Counts {
    int32_t numcalls, numswitches, calls_in_stack;
    double totaltime, childtime, laststart;
  };
  std::vector<Counts> counts[2];
  std::vector<std::string> report[2];
  int64_t direct_calls[2] = {};
  for (int form = 0; form < 2; ++form) {
    reset_script_engine_state(ResetScope::game);
    compiled_form_seam.enabled = form == 1;
    fake_now = 1000;
    clock_source.monotonic = [] { return fake_now += 0.001; };
    ASSERT_EQ(RUNSCRIPT(1, true, false, "test"), 1);
    fibrerig::run_until_idle(5);
    ASSERT_EQ(script_play.nowscript, -1);
    EXPECT_EQ(script_play.script_globals[0], 30);  // 3 * (1 + 2 + 3 + 4)
    EXPECT_FALSE(script_run.fibre_timing);
    for (int32_t id = 1; id <= 5; ++id) {
      const ScriptData* s = SCRIPTCACHE_FIND(id);
      ASSERT_NE(s, nullptr) << id;
      counts[form].push_back(
          {s->numcalls, s->numswitches, s->calls_in_stack, s->totaltime, s->childtime, s->laststart});
    }
    report[form] = script_profiling_report();
    direct_calls[form] = compiled_form_seam.direct_calls;
  }
  EXPECT_EQ(direct_calls[0], 0);
  EXPECT_GT(direct_calls[1], 8);
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE("script " + std::to_string(i + 1));
    const Counts& w = counts[0][i];
    const Counts& c = counts[1][i];
    EXPECT_EQ(w.numcalls, c.numcalls);
    EXPECT_EQ(w.numswitches, c.numswitches);
    EXPECT_EQ(c.calls_in_stack, 0);
    EXPECT_DOUBLE_EQ(w.totaltime, c.totaltime);
    EXPECT_DOUBLE_EQ(w.childtime, c.childtime);
    EXPECT_DOUBLE_EQ(w.laststart, c.laststart);
  }
  // The walker's own counts: 4 calls of 2, 3 and 4; 5 called 3 deep 4 times;
  // 2 switched to at each call and each return from 4.
  EXPECT_EQ(counts[0][1].numcalls, 4);
  EXPECT_EQ(counts[0][1].numswitches, 8);
  EXPECT_EQ(counts[0][4].numcalls, 12);
  EXPECT_EQ(counts[0][4].numswitches, 20);
  EXPECT_NEAR(counts[0][2].totaltime, 4 * 0.004, 1e-9);  // its advance(3) and the reading at its end
  EXPECT_EQ(report[0], report[1]);
}

TEST_F(ProfilerTest, AWaitingFibreIsSwitchedToOnEachResumption) {
  fibrerig::add_script(script(1, do_(cmd(kWait, 1), cmd(kWait, 1), cmd(kWait, 1))));
  ASSERT_EQ(RUNSCRIPT(1, true, false, "test"), 1);
  fibrerig::run_until_idle(20);
  ASSERT_EQ(script_play.nowscript, -1);
  EXPECT_EQ(SCRIPTCACHE_FIND(1)->numswitches, 4);
  EXPECT_EQ(SCRIPTCACHE_FIND(1)->calls_in_stack, 0);
  CLEAR_PROFILING_STATS();
  EXPECT_EQ(SCRIPTCACHE_FIND(1)->numswitches, 0);
  EXPECT_EQ(SCRIPTCACHE_FIND(1)->numcalls, 0);
}

// Nothing timed, so 0 / 0 percent: the same six characters on every processor
// (printf writes the sign of a NaN on some and not on others).
TEST_F(ProfilerTest, UntimedScriptShowsTheSamePercentEverywhere) {
  fibrerig::add_script(script(1, do_(echo(1))));
  ASSERT_EQ(RUNSCRIPT(1, true, false, "test"), 1);
  fibrerig::run_until_idle(5);
  const std::vector<std::string> report = script_profiling_report();
  const std::string name = SCRIPTNAME(1);
  EXPECT_NE(std::find(report.begin(), report.end(),
                      "   nan         0ms         0ms          0us           1           1  " + name),
            report.end());
  EXPECT_NE(std::find(report.begin(), report.end(), "   nan         0ms         0.0ms         1                test  " + name),
            report.end());
}

TEST_F(ProfilerTest, ReportWithNoScripts) {
  FREESCRIPTS(0);
  const std::vector<std::string> report = script_profiling_report();
  ASSERT_EQ(report.size(), 23u);
  EXPECT_EQ(report[0], "=== Script profiling information ===");
  EXPECT_EQ(report[13], "Total time recorded in interpreter: 0.000sec");
  EXPECT_EQ(report[17], "  -- All scripts sorted by time --");
  EXPECT_EQ(report[18], " %time        time   childtime    time/call      #calls   #switches  script name");
  EXPECT_EQ(report[19], "");
  EXPECT_EQ(report[21], "%chdtime   chdtime  chdtime/call    #calls                type  script name");
  EXPECT_EQ(report[22], "");
}

// ---- The interactive screens, by recorded keys ----

// Opening and closing the screen each read a tick (saving and restoring the
// input state), and its key wait reads one before it waits and one after the
// key: keys 6 ticks apart reach it one by one, whether they step or redraw.
std::vector<uitest::Tap> every_6_ticks(const std::vector<int32_t>& scancodes) {
  std::vector<uitest::Tap> out;
  for (size_t i = 0; i < scancodes.size(); ++i) out.push_back({static_cast<int32_t>(2 + 6 * i), scancodes[i]});
  return out;
}

class DebuggerScreenTest : public uitest::UiTest {
 protected:
  DebugHooksGuard guard;
  void SetUp() override {
    UiTest::SetUp();
    fibrerig::install_rig();
    install_test_commands();
    GAMESTATE.debug_scripts = 0;
    reset_debugger_state();
    stops.clear();
    uitest::on_tick = &record_stop;
  }
  void TearDown() override {
    STOP_REPLAYING_INPUT("", 0);
    GAMESTATE.debug_scripts = 0;
    UiTest::TearDown();
  }

  // Each time the screen waits for keys with a new state line: the line and
  // the echoes so far.
  struct Stop {
    std::string state;
    size_t echoes;
    bool operator==(const Stop&) const = default;
  };
  static inline std::vector<Stop> stops;
  static void record_stop(int32_t) {
    if (GAMESTATE.debug_scripts < 2) return;
    Stop s{script_play.nowscript >= 0 ? SCRIPTSTATE() : "(none)", fibrerig::rig.echoes.size()};
    if (stops.empty() || !(stops.back() == s)) stops.push_back(s);
  }
};

// Entered paused at the first step: S walks node by node (a command's
// arguments are shown once evaluated, each echo between two stops). F runs
// the script to its end; with no script below it no spot stops, so the word
// keeps its step bits until the main loop's spot: there the first call drops
// the pending step (no script runs) and the next opens the screen, where Esc
// turns the debugger off.
TEST_F(DebuggerScreenTest, StepKeys) {
  fibrerig::add_script(script(1, do_(echo(1), echo(2), echo(3))));
  ASSERT_EQ(RUNSCRIPT(1, true, false, "test"), 1);
  GAMESTATE.debug_scripts = 2 | 8 | 64;
  script_game.script_debugger.step_mode = 1;
  script_game.script_debugger.step_target_script = 999;
  play(uitest::taps(every_6_ticks({SC_S, SC_S, SC_S, SC_F, SC_ESC})));
  fibrerig::run_until_idle(5);
  EXPECT_EQ(script_play.nowscript, -1);
  EXPECT_EQ(fibrerig::rig.echoes.size(), 3u);
  EXPECT_EQ(GAMESTATE.debug_scripts, 2 | 8 | 64);
  const std::string s1 = SCRIPTNAME(1), ech = COMMANDNAME(kEcho);
  const std::vector<Stop> want = {
      {s1 + ":1/3", 0},
      {s1 + ":1/3 " + ech + "(1)", 0},
      {s1 + ":2/3 " + ech + "(2)", 1},
      {s1 + ":3/3 " + ech + "(3)", 2},
  };
  EXPECT_EQ(stops, want);
  BREAKPOINT(GAMESTATE.debug_scripts, 4);
  EXPECT_EQ(script_game.script_debugger.step_mode, 0);
  EXPECT_EQ(stops.size(), want.size());
  BREAKPOINT(GAMESTATE.debug_scripts, 4);
  ASSERT_EQ(stops.size(), want.size() + 1);
  EXPECT_EQ(stops.back(), (Stop{"(none)", 3}));
  EXPECT_EQ(GAMESTATE.debug_scripts, 0);
}

// N runs until another script is the running one (the called script's first
// step); W with the caller viewed runs until the caller is on top again (the
// called script's end), not at the called script's own steps.
TEST_F(DebuggerScreenTest, NextScriptAndWatchedScriptStopAtTheirScript) {
  fibrerig::add_script(script(2, do_(echo(20), echo(21))));
  fibrerig::add_script(script(1, do_(echo(1), call(2), echo(3))));
  ASSERT_EQ(RUNSCRIPT(1, true, false, "test"), 1);
  GAMESTATE.debug_scripts = 2 | 8 | 64;
  script_game.script_debugger.step_mode = 1;
  script_game.script_debugger.step_target_script = 999;
  struct At {
    int32_t script;
    size_t echoes;
    bool operator==(const At&) const = default;
  };
  static std::vector<At> at;
  at.clear();
  uitest::on_tick = [](int32_t) {
    if (GAMESTATE.debug_scripts < 2) return;
    const At a{script_play.nowscript, fibrerig::rig.echoes.size()};
    if (at.empty() || !(at.back() == a)) at.push_back(a);
  };
  play(uitest::taps(every_6_ticks({SC_N, SC_PAGE_DOWN, SC_W, SC_ESC})));
  fibrerig::run_until_idle(5);
  EXPECT_EQ(script_play.nowscript, -1);
  EXPECT_EQ(fibrerig::echoed_values(), (std::vector<int32_t>{1, 20, 21, 3}));
  const std::vector<At> want = {{0, 0}, {1, 1}, {0, 3}};
  EXPECT_EQ(at, want);
  EXPECT_EQ(GAMESTATE.debug_scripts, 0);
}

// In the paused screen keys that only redraw keep it up; P switches to
// tick-by-tick, where any key lets the tick go on.
TEST_F(DebuggerScreenTest, PausedScreenStaysUntilALeavingKey) {
  GAMESTATE.debug_scripts = 2;
  play(uitest::taps(every_6_ticks({SC_V, SC_Q, SC_PAGE_UP, SC_P, SC_Q})));
  SCRIPTWATCHER(GAMESTATE.debug_scripts, false);
  EXPECT_EQ(GAMESTATE.debug_scripts, 3);
  EXPECT_EQ(script_game.script_debugger.page, 1);
  EXPECT_EQ(script_game.script_debugger.viewed_script, -1);  // re-clamped: no script runs
}

TEST_F(DebuggerScreenTest, ScrollLimits) {
  // 10 variables: = stops at the third (10 - 8); 16 timers: the list never moves.
  fibrerig::add_script(script(1, do_(echo(1)), 10));
  ASSERT_EQ(RUNSCRIPT(1, true, false, "test"), 1);
  GAMESTATE.debug_scripts = 2;
  script_game.script_debugger.page = 1;
  play(uitest::taps(every_6_ticks({SC_EQUALS, SC_EQUALS, SC_V, SC_V, SC_V, SC_EQUALS, SC_MINUS, SC_ESC})));
  int32_t locals_seen = 0, timers_seen = -1;
  uitest::on_tick = [](int32_t) {};
  static int32_t* lp;
  static int32_t* tp;
  lp = &locals_seen;
  tp = &timers_seen;
  uitest::on_tick = [](int32_t) {
    if (script_game.script_debugger.page == 1) *lp = std::max(*lp, script_game.script_debugger.locals_scroll);
    if (script_game.script_debugger.page == 4) *tp = std::max(*tp, script_game.script_debugger.timers_scroll);
  };
  SCRIPTWATCHER(GAMESTATE.debug_scripts, false);
  EXPECT_EQ(locals_seen, 2);
  EXPECT_EQ(timers_seen, 0);
  EXPECT_EQ(GAMESTATE.debug_scripts, 0);
  KILLALLSCRIPTS();
}

// The timer page's column header is a label like the others (edged font: its
// outline in the "Text outline" colour); the rows below it are plain text.
TEST_F(DebuggerScreenTest, TimerHeaderIsEdgedAndRowsArePlain) {
  GAMESTATE.debug_scripts = 3;
  script_game.script_debugger.page = 4;
  CLEARPAGE(ui_run.dpage, 0);
  SCRIPTWATCHER(GAMESTATE.debug_scripts, true);
  const int32_t h = vpages[ui_run.dpage]->h, line = LINEHEIGHT(1);
  const std::string header = uitest::page_pic(ui_run.dpage, 0, h - line, 64, line);
  const std::string row = uitest::page_pic(ui_run.dpage, 0, h - line - 9, 64, 8);
  const char outline = uitest::pixel_char(gamedata_run.uilook[14]);
  EXPECT_NE(header.find(outline), std::string::npos) << header;
  EXPECT_NE(row.find(uitest::pixel_char(gamedata_run.uilook[13])), std::string::npos) << row;
  EXPECT_EQ(row.find(outline), std::string::npos) << row;
}

TEST(DebuggerPlotStrings, LinesOf37CharactersAndLineFeeds) {
  RESET_PLOTSTRINGS();
  state_play.plotstr[0].str = std::string(80, 'a');
  state_play.plotstr[12].str = "one\ntwo\n";
  const std::vector<std::string> lines = debugger_plotstr_lines();
  ASSERT_EQ(lines.size(), 100u + 2 + 1);
  EXPECT_EQ(lines[0], "0: " + std::string(37, 'a'));
  EXPECT_EQ(lines[1], "   " + std::string(37, 'a'));
  EXPECT_EQ(lines[2], "   " + std::string(6, 'a'));
  EXPECT_EQ(lines[3], "1: ");
  EXPECT_EQ(lines[14], "12:one\n");
  EXPECT_EQ(lines[15], "   two\n");  // a last line feed starts no line
  EXPECT_EQ(lines[16], "13:");
  RESET_PLOTSTRINGS();
}

// ---- The stuck-script dialog ----

// A loop long enough to pass the check deadline on the fake clock, then an
// echo of its count. The recording presses Space in the tick being replayed
// when the loop runs: the first check past the deadline ignores it, the next
// opens the dialog, which the recording's later keys answer.
class InterruptDialogTest : public DebuggerScreenTest {
 protected:
  static inline double now = 0;
  static inline int exits = 0;
  void SetUp() override {
    DebuggerScreenTest::SetUp();
    now = 100;
    clock_source.monotonic = [] { return now += 0.01; };
    exits = 0;
    debug_hooks.EXITPROGRAM = [](bool, int) { ++exits; };
  }
  void TearDown() override {
    reset_clock_source();
    DebuggerScreenTest::TearDown();
  }
};

TEST_F(InterruptDialogTest, ChoicesByRecordedKeys) {
  struct Case {
    const char* what;
    std::vector<uitest::Tap> keys;
    bool echoed;  // the script went on to its end
    int want_exits;
    bool debugger_opened;
  };
  const Case cases[] = {
      {"cancel continues", {{2, SC_ESC}}, true, 0, false},
      {"continue running", {{2, SC_ENTER}}, true, 0, false},
      {"stop the script fibre", {{2, SC_DOWN}, {4, SC_ENTER}}, false, 0, false},
      {"stop all scripts", {{2, SC_DOWN}, {4, SC_DOWN}, {6, SC_ENTER}}, false, 0, false},
      {"exit game", {{2, SC_DOWN}, {4, SC_DOWN}, {6, SC_DOWN}, {8, SC_ENTER}}, true, 1, false},
      // Five items without the editor link: up from the first is the debugger.
      {"enter script debugger", {{2, SC_UP}, {4, SC_ENTER}, {8, SC_ESC}}, true, 0, true},
  };
  const std::string s1 = SCRIPTNAME(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fibrerig::rig.echoes.clear();
    stops.clear();
    exits = 0;
    fibrerig::add_script(script(1, do_(while_(less(local(0), 60000), do_(inc(local(0)))), echo(local(0)))));
    FREESCRIPTS(0);
    LogWatch log;
    std::vector<uitest::Tap> keys = {{0, SC_SPACE}};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    play(uitest::taps(keys));
    SETKEYS(false);  // the tick with Space pressed
    ASSERT_EQ(RUNSCRIPT(1, true, false, "test"), 1);
    fibrerig::run_until_idle(3);
    STOP_REPLAYING_INPUT("", 0);
    EXPECT_EQ(script_play.nowscript, -1);
    EXPECT_TRUE(log.has("Script interpreter: ignoring interruption"));
    EXPECT_TRUE(log.has("Script interrupted: " + s1));
    EXPECT_EQ(fibrerig::echoed_values(), c.echoed ? std::vector<int32_t>{60000} : std::vector<int32_t>{});
    EXPECT_EQ(exits, c.want_exits);
    EXPECT_EQ(!stops.empty(), c.debugger_opened);
    EXPECT_EQ(GAMESTATE.debug_scripts, 0);
  }
}

}  // namespace
