/*
 * Tests how triggers become fibres, each a script with its nested calls, and how fibres wait,
 * suspend, resume and end. Most tests write small scripts to files, queue one, advance in steps
 * and compare the echoes, whose step numbers show when a command ran as well as in what order. A
 * trigger raised outside a command stays queued until the next step; one raised inside a command
 * goes on top of its caller at once. Fibres below the top stay suspended. The state is global, so
 * cases that rewrite a script reset the interpreter first.
 */
#include "script/fibres.h"

#include "gamedata/gen.h"
#include "os/debug.h"
#include "os/folders.h"
#include "script/scripting.h"
#include "script/fibrerig.h"
#include "script/triggers.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/mapstate.h"
#include "state/playtimer.h"
#include "state/plotstr.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

namespace {

using namespace scriptasm;
using namespace fibrerig;

// Arguments fill the first local variables, so args is part of vars: with vars 1 and args 1, the
// argument passed arrives in local 0.
Script script(int32_t id, Node root, int32_t vars = 0, int32_t args = 0) {
  Script s;
  s.id = id;
  s.vars = vars;
  s.args = args;
  s.root = std::move(root);
  return s;
}

// Called outside a command, this only adds to the queue; the script starts in the next step.
void queue(int32_t id, int32_t priority = 0, bool check = false) {
  TRIGGER_SCRIPT(id, 0, check, "test", "", script_play.script_queue, priority);
}

using TriggerTest = FibreRigTest;
using FibreTest = FibreRigTest;

TEST_F(TriggerTest, QueuedTriggersRunHighestPriorityFirstThenLastTriggeredFirst) {
  for (int32_t id : {11, 12, 13}) add_script(script(id, do_(cmd(kEcho, id))));
  queue(11, 0);
  queue(12, 100);
  queue(13, 0);
  // The queue runs from its back. 13 goes in above 11, which has the same priority and came
  // earlier, but below 12 with its priority of 100.
  ASSERT_EQ(script_play.script_queue.size(), 3u);
  EXPECT_EQ(script_play.script_queue[0]->script_id, 11);
  EXPECT_EQ(script_play.script_queue[1]->script_id, 13);
  EXPECT_EQ(script_play.script_queue[2]->script_id, 12);
  run_step();
  EXPECT_EQ(rig.echoes, (std::vector<Echo>{{1, 12}, {1, 13}, {1, 11}}));
  EXPECT_TRUE(script_play.script_queue.empty());
  EXPECT_EQ(script_play.last_trigger, nullptr);
  EXPECT_EQ(script_play.nowscript, -1);
}

TEST_F(TriggerTest, TriggerRaisedInsideACommandRunsAtOnceAboveItsCaller) {
  add_script(script(20, do_(cmd(kEcho, 1), cmd(kTrigger, 21, 0), cmd(kEcho, 3))));
  add_script(script(21, do_(cmd(kEcho, 2), cmd(kWait, 1), cmd(kEcho, 4))));
  queue(20);
  run_step();
  // 21 waits on top; its caller stays suspended until it ends.
  EXPECT_EQ(echoed_values(), (std::vector<int32_t>{1, 2}));
  // Slot 1 holds 21 and slot 0 its caller 20, whose negative state marks it as suspended.
  EXPECT_EQ(script_play.nowscript, 1);
  EXPECT_LT(script_play.scrat[0].state, 0);
  run_step();
  EXPECT_EQ(rig.echoes, (std::vector<Echo>{{1, 1}, {1, 2}, {2, 4}, {2, 3}}));
  EXPECT_EQ(script_play.nowscript, -1);
}

// The argument must never land in the caller's local 0. If it did after a failed start, script 30
// would echo 5 instead of 7.
TEST_F(TriggerTest, ArgumentsOfAnImmediateTriggerReachOnlyAScriptThatStarted) {
  struct Case {
    int32_t target;
    std::vector<int32_t> echoed;
  };
  const Case cases[] = {
      {31, {5, 7}},  // started: its argument is 5, the caller's local stays 7
      {99, {7}},     // no such script: the argument goes nowhere
      {0, {7}},      // no script at all
  };
  add_script(script(31, do_(cmd(kEcho, local(0))), 1, 1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    RESETINTERPRETER();  // script 30 is rewritten
    rig = Rig{};
    add_script(script(30, do_(setvar(local(0), 7), cmd(kTrigger, c.target, 0, 5), cmd(kEcho, local(0))), 1));
    queue(30);
    run_until_idle();
    EXPECT_EQ(echoed_values(), c.echoed);
  }
}

TEST_F(TriggerTest, NoScriptIsQueuedAndSkippedAndArgumentsStopAt32) {
  add_script(script(40, do_(cmd(kEcho, local(0)), cmd(kEcho, local(31))), 32, 32));
  LogWatch log;
  TRIGGER_SCRIPT(0, 0, false, "test", "", script_play.script_queue, 0);
  TRIGGER_SCRIPT(40, 40, false, "test", "", script_play.script_queue, 0);
  // Arguments 0 to 31 are stored as 100 to 131; 32 to 39 are each reported and dropped, so the
  // script's last local reads 131.
  for (int32_t i = 0; i < 40; i++) TRIGGER_SCRIPT_ARG(i, 100 + i, "arg");
  ASSERT_EQ(script_play.script_queue.size(), 2u);
  EXPECT_EQ(script_play.script_queue[0]->script_id, 0);
  EXPECT_EQ(script_play.script_queue[1]->argc, 32);
  EXPECT_TRUE(log.has("trigger_script: too many args: 40"));
  EXPECT_TRUE(log.has("TRIGGER_SCRIPT_ARG: test triggering is broken: bad arg num 32"));
  EXPECT_TRUE(log.has("bad arg num 39"));
  run_step();
  EXPECT_EQ(echoed_values(), (std::vector<int32_t>{100, 131}));
}

TEST_F(TriggerTest, TriggerLogLineNamesTheArguments) {
  GAMESTATE.script_log.enabled = -1;
  TRIGGER_SCRIPT(7, 2, true, "NPC", "NPC ID 1 at 2,3", script_play.script_queue, 0);
  TRIGGER_SCRIPT_ARG(0, 3, "arg");
  TRIGGER_SCRIPT_ARG(1, -2, "npcref");
  ASSERT_NE(script_play.last_trigger, nullptr);
  // The bracket is still open because more arguments may follow; the line written to the log when
  // a script starts has it closed.
  EXPECT_EQ(script_play.last_trigger->log_line, "[id 7](arg=3, npcref=-2");
  EXPECT_EQ(script_play.last_trigger->double_trigger_check, -1);
  EXPECT_EQ(script_play.last_trigger->trigger_loc, "NPC ID 1 at 2,3");
}

TEST_F(TriggerTest, TriggerLogSeesQueuedAndImmediateTriggersStart) {
  GAMESTATE.script_log.enabled = -1;
  GAMESTATE.script_log.filename = tmpdir + "script_log.txt";
  add_script(script(140, do_(cmd(kEcho, 1), cmd(kTrigger, 141, 0, 9), cmd(kEcho, 3))));
  add_script(script(141, do_(cmd(kEcho, local(0))), 1, 1));
  queue(140);
  run_step();
  EXPECT_EQ(echoed_values(), (std::vector<int32_t>{1, 9, 3}));
  const std::string logged = read_file_bytes(tmpdir + "script_log.txt");
  // The queued 140 is marked with + and the immediate 141 with !, one level deeper.
  EXPECT_NE(logged.find("\r\n           +[id 140]() test script\r\n           | ![id 141](arg=9) test script"),
            std::string::npos)
      << logged;
  EXPECT_NE(script_play.script_calls[1].watched, 0);
}

TEST_F(FibreTest, CommandWaitEndsWithItsStopValueAfterItsTicks) {
  struct Case {
    int32_t ticks;
    Echo echo;
  };
  // wait n resumes at its n-th test, one step later each; 0 or less doesn't wait.
  const Case cases[] = {{2, {3, 42}}, {1, {2, 42}}, {0, {1, 42}}, {-4, {1, 42}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    RESETINTERPRETER();  // script 50 is rewritten
    rig = Rig{};
    add_script(script(50, do_(cmd(kEcho, cmd(kWait, c.ticks, 42)))));
    queue(50);
    run_until_idle();
    EXPECT_EQ(rig.echoes, (std::vector<Echo>{c.echo}));
  }
}

TEST_F(FibreTest, NestedCallsStopAt128ScriptsAndTheCallerGoesOn) {
  // Script 60 calls itself with n + 1 until n is 200; each level echoes n.
  add_script(script(60, do_(if_(less(local(0), 200), then_(call(60, add(local(0), 1)))), cmd(kEcho, local(0))), 1, 1));
  LogWatch log;
  queue(60);
  run_step();
  std::vector<int32_t> expected;
  // The 128th script has n = 127 and its own call is refused, so it goes on to its echo. Each echo
  // comes after the nested call, which is why the values run from 127 down to 0, all in one step.
  for (int32_t n = 127; n >= 0; n--) expected.push_back(n);
  EXPECT_EQ(echoed_values(), expected);
  EXPECT_TRUE(log.has("Can't load called script [id 60], too many scripts running"));
  EXPECT_EQ(script_play.nowscript, -1);
}

// The check compares the new trigger with the top script only. With 71 above it, a waiting 70 no
// longer blocks a second 70, so both reach their echo.
TEST_F(FibreTest, DoubleTriggerOfTheRunningScriptIsRefusedUnlessPreferenceBit10) {
  struct Case {
    const char* name;
    bool pref10;
    bool other_on_top;
    int32_t echoes_of_70;
  };
  const Case cases[] = {
      {"running script", false, false, 1},
      {"running script, bit 10", true, false, 2},
      {"same id below the top", false, true, 2},
  };
  add_script(script(70, do_(cmd(kWait, 2), cmd(kEcho, 70))));
  add_script(script(71, do_(cmd(kWait, 3), cmd(kEcho, 71))));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RESETINTERPRETER();
    rig = Rig{};
    SETPREFBIT(10, c.pref10);
    queue(70);
    run_step();
    if (c.other_on_top) {
      queue(71);
      run_step();
    }
    // Only this second trigger asks for the check, and by now the first 70 is waiting in its
    // fibre.
    queue(70, 0, true);
    run_until_idle();
    int32_t seventies = 0;
    for (int32_t v : echoed_values()) seventies += v == 70;
    EXPECT_EQ(seventies, c.echoes_of_70);
  }
}

TEST_F(FibreTest, KilledFibreResumesTheOneBelowAsANormalEndWould) {
  for (bool kill : {false, true}) {
    SCOPED_TRACE(kill ? "killed three calls deep" : "normal end");
    RESETINTERPRETER();  // script 83 is rewritten
    rig = Rig{};
    add_script(script(80, do_(cmd(kEcho, 1), cmd(kWait, 2), cmd(kEcho, 4))));
    add_script(script(81, do_(cmd(kEcho, 2), call(82), cmd(kEcho, 98))));
    add_script(script(82, do_(call(83), cmd(kEcho, 97))));
    // The kill must end 81, 82 and 83 together, so 99, 97 and 98 are never echoed. An empty 83
    // instead returns to 82 and then 81, which echo 97 and 98.
    add_script(kill ? script(83, do_(cmd(kKillFibre), cmd(kEcho, 99))) : script(83, do_()));
    queue(80);
    run_step();
    queue(81);
    LogWatch log;
    run_until_idle();
    // A plain log line, not an important one.
    EXPECT_EQ(log.has("Killing script fibre; last script = "), kill);
    EXPECT_FALSE(log.has("! Killing")) << log.text();
    // The waiting fibre below is tested in the step the fibre above ends.
    const std::vector<Echo> expected =
        kill ? std::vector<Echo>{{1, 1}, {2, 2}, {3, 4}} : std::vector<Echo>{{1, 1}, {2, 2}, {2, 97}, {2, 98}, {3, 4}};
    // Either way the wait of 80 drops from 2 to 1 in step 2 and ends in step 3.
    EXPECT_EQ(rig.echoes, expected);
    EXPECT_EQ(script_stack_depth(), 0);
  }
}

TEST_F(FibreTest, KillingAFibreACommandJustTriggeredEndsItBeforeItRuns) {
  // The command triggers 121 (a new fibre, not started yet) and its fibre is
  // stopped at once, as the error dialog's "Stop this script" would.
  INSTALL_SCRIPT_COMMAND(7, "triggerthenkill", [](int32_t) {
    TRIGGER_SCRIPT(script_game.retvals[0], 0, false, "test", "", script_play.script_queue, 0);
    KILLSCRIPTTHREAD();
  });
  add_script(script(120, do_(cmd(kEcho, 1), cmd(7, 121), cmd(kEcho, 2))));
  add_script(script(121, do_(cmd(kEcho, 99))));
  LogWatch log;
  queue(120);
  run_until_idle();
  // The kill hits 121, which is already on top, and not 120, whose command raised it. So 99 is
  // missing and 120 goes on to echo 2.
  EXPECT_EQ(echoed_values(), (std::vector<int32_t>{1, 2}));
  EXPECT_FALSE(log.has("SETSTACKPOSITION")) << log.text();
  EXPECT_EQ(script_stack_depth(), 0);
}

TEST_F(FibreTest, SuspendedFibresWaitDoesNotRunDown) {
  add_script(script(90, do_(cmd(kWait, 2), cmd(kEcho, 1))));
  add_script(script(91, do_(cmd(kWait, 3), cmd(kEcho, 2))));
  queue(90);
  run_step();
  queue(91);
  run_until_idle();
  // 90 is first tested in step 5, when 91 ends above it.
  EXPECT_EQ(rig.echoes, (std::vector<Echo>{{5, 2}, {6, 1}}));
}

TEST_F(FibreTest, ResumedFibreThatWaitsAgainIsTestedTheSameStepOnlyWithPreferenceBit33) {
  for (bool pref33 : {false, true}) {
    SCOPED_TRACE(pref33);
    RESETINTERPRETER();
    rig = Rig{};
    SETPREFBIT(33, pref33);
    add_script(script(100, do_(cmd(kEcho, 1), cmd(kTrigger, 101, 0), cmd(kWait, 1), cmd(kEcho, 3))));
    add_script(script(101, do_(cmd(kWait, 1), cmd(kEcho, 2))));
    queue(100);
    run_until_idle();
    // 101 ends in step 2 and 100 resumes, beginning a new wait of 1. With bit 33 that wait is
    // tested at once and ends in step 2; without it the first test comes in step 3.
    EXPECT_EQ(rig.echoes, (std::vector<Echo>{{1, 1}, {2, 2}, {pref33 ? 2 : 3, 3}}));
  }
}

TEST_F(FibreTest, KillingAllScriptsInsideACommandStopsTheLoopAndEveryFibre) {
  add_script(script(110, do_(cmd(kWait, 5), cmd(kEcho, 9))));
  add_script(script(111, do_(cmd(kEcho, 1), cmd(kKillAll), cmd(kEcho, 2))));
  queue(110);
  run_step();
  queue(111);
  run_step();
  EXPECT_EQ(script_play.nowscript, -1);
  EXPECT_TRUE(script_play.script_queue.empty());
  // Ten steps are enough for the wait of 5 in 110 to run out, so a fibre that survived the kill
  // would show up as an echo of 9.
  run_until_idle(10);
  EXPECT_EQ(echoed_values(), (std::vector<int32_t>{1}));
  EXPECT_EQ(script_stack_depth(), 0);
}

TEST_F(FibreTest, MisusedFibreOperationsReportAndChangeNothing) {
  LogWatch log;
  // Without a new fibre, a call needs a running script to belong to, and here there is none.
  EXPECT_EQ(RUNSCRIPT(5, false, false, "called"), 0);
  EXPECT_TRUE(log.has("RUNSCRIPT: newcall=NO outside interpreter"));
  KILLSCRIPTTHREAD();
  EXPECT_TRUE(log.has("KILLSCRIPTTHREAD: Inappropriate call"));
  EXPECT_EQ(script_play.nowscript, -1);
}

TEST_F(FibreTest, WaitMisuseIsReportedAndGoesOn) {
  LogWatch log;
  SCRIPT_START_WAITING(1, 0);
  EXPECT_TRUE(log.has("Scripterr(8): : script_start_waiting called outside interpreter"));
  add_script(script(130, do_(cmd(kEcho, 1))));
  ASSERT_EQ(RUNSCRIPT(130, true, false, "test"), 1);
  // Raised by hand because no step is running; the calls below then get past the check for being
  // outside the interpreter.
  script_game.insideinterpreter = true;
  // Not inside a command (the script hasn't started): reported, the wait still begins.
  SCRIPT_START_WAITING(4, 6);
  EXPECT_TRUE(log.has("script_start_waiting called outside of command handler"));
  EXPECT_EQ(script_play.script_calls[0].waiting, 1);
  EXPECT_EQ(script_play.script_calls[0].waitarg, 4);
  EXPECT_EQ(script_play.script_calls[0].waitarg2, 6);
  EXPECT_EQ(script_play.scrat[0].state, stwait);
  SCRIPT_STOP_WAITING(9);
  EXPECT_EQ(script_play.scrat[0].state, streturn);
  EXPECT_EQ(script_game.script_return_value, 9);
  // The first stop already ended the wait, so this one is reported and the return value stays 9.
  SCRIPT_STOP_WAITING(3);
  EXPECT_TRUE(log.has("script_stop_waiting: script isn't waiting"));
  EXPECT_EQ(script_game.script_return_value, 9);
  // Forces a mismatch: marked as waiting, but in the start state. The stop clears the mark, yet
  // leaves the state alone and sets no result.
  script_play.script_calls[0].waiting = 1;
  script_play.scrat[0].state = ststart;
  SCRIPT_STOP_WAITING(3);
  EXPECT_TRUE(log.has("script_stop_waiting: unexpected scrat().state = 2"));
  EXPECT_EQ(script_play.script_calls[0].waiting, 0);
  EXPECT_EQ(script_play.scrat[0].state, ststart);
  script_game.insideinterpreter = false;
  KILLALLSCRIPTS();
}

TEST_F(FibreTest, WaitWithoutATestReportsAndEndsWithZero) {
  constexpr int32_t kUntested = 7;
  // No wait condition is installed for this id. The wait begins in step 1, and the test in step 2
  // reports the missing condition and ends it with 0.
  INSTALL_SCRIPT_COMMAND(kUntested, "untested", [](int32_t) { SCRIPT_START_WAITING(1, 0); });
  add_script(script(120, do_(cmd(kEcho, cmd(kUntested)))));
  LogWatch log;
  queue(120);
  run_until_idle();
  EXPECT_EQ(rig.echoes, (std::vector<Echo>{{2, 0}}));
  EXPECT_TRUE(log.has("illegal wait substate 7"));
}

}  // namespace

namespace {

using namespace fibrerig;

using ScriptWiringTest = FibreRigTest;

TEST_F(ScriptWiringTest, LayersBelowReachTheTriggerQueueAndCommandNames) {
  // The script timers trigger through game_hooks.
  game_hooks.TRIGGER_SCRIPT(7, 1, false, "timer", "", 0);
  game_hooks.TRIGGER_SCRIPT_ARG(0, 3, "id");
  ASSERT_EQ(script_play.script_queue.size(), 1u);
  EXPECT_EQ(script_play.script_queue[0]->trigger_type, "timer");
  EXPECT_EQ(script_play.script_queue[0]->args[0], 3);
  EXPECT_FALSE(debug_hooks.interpreter_running());
  EXPECT_EQ(mapstate_hooks.CURRENT_COMMAND_NAME(), "(no command)");
}

TEST_F(ScriptWiringTest, GameResetEndsScriptsButKeepsInstalledCommands) {
  add_script(script(130, do_(cmd(kWait, 5))));
  queue(130);
  run_step();
  // Leaves one 130 waiting and another queued, so the reset has to clear a running fibre, the
  // queue and a global.
  queue(130);
  script_play.script_globals[9] = 4;
  reset_script_engine_state(ResetScope::game);
  EXPECT_EQ(script_play.nowscript, -1);
  EXPECT_TRUE(script_play.script_queue.empty());
  EXPECT_EQ(script_play.script_globals[9], 0);
  // Installed at start-up: the next game still has them.
  EXPECT_STREQ(script_run.script_commands[kEcho].name, "echo");
  add_script(script(131, do_(cmd(kEcho, 6))));
  queue(131);
  // Echoing only 6 shows that the installed command still works and that nothing from before the
  // reset runs on.
  run_step();
  EXPECT_EQ(echoed_values(), (std::vector<int32_t>{6}));
}

}  // namespace
