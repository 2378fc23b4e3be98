/*
 * Runs the debugging script commands as real scripts and checks what they leave behind: log lines,
 * captured error reports, string registers and script globals. A test builds a small command tree,
 * and `run` registers it, queues it and steps the interpreter once, so the effects can be checked
 * as soon as it returns. The first fixture sends error dialogs into `reports`; the second feeds
 * recorded keys to the debugger's screen, so its keys have to be set up before the script runs.
 */
#include "commands/commands.h"

#include "../ui/uitest.h"
#include "commands/commandtest.h"
#include "input/input.h"
#include "input/keys.h"
#include "script/debugger.h"
#include "gamedata/scripttables.h"
#include "os/debug.h"
#include "os/folders.h"
#include "script/fibrerig.h"
#include "script/scripterr.h"
#include "slices/plotslices.h"
#include "slices/slices.h"
#include "state/gameglobals.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/playtimer.h"
#include "state/plotstr.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace commandtest;
using namespace scriptasm;

constexpr int32_t kTrace = 232, kTracevalue = 466, kCheckpoint = 516, kScripterror = 566, kGetscriptname = 567,
                  kDumpslicetree = 605, kAssertequal = 659, kScriptdebugger = 714;

class DebuggingCommandsTest : public fibrerig::FibreRigTest {
 protected:
  void SetUp() override {
    FibreRigTest::SetUp();
    INSTALL_SCRIPT_COMMANDS();
    // The names match the prefixes in the expected reports below, such as "trace: invalid string
    // ID 100".
    write_file_bytes(tmpdir + "commands.bin",
                     commands_bin_lump({{kTrace, "trace"},
                                        {kTracevalue, "tracevalue"},
                                        {kScripterror, "scripterror"},
                                        {kGetscriptname, "getscriptname"},
                                        {kDumpslicetree, "dumpslicetree"},
                                        {kAssertequal, "assertequal"}}));
    gamedata_game.gen[genDebugMode] = 1;
    reports.clear();
    // The seam passes the message first, but a Report holds the level first, hence the swapped
    // order.
    scripterr_dialog_seam = [](const std::string& msg, int32_t level) { reports.push_back({level, msg}); };
  }
  void TearDown() override {
    // The seam is a global that outlives the fixture, so it is cleared before the base class tears
    // down.
    scripterr_dialog_seam = nullptr;
    FibreRigTest::TearDown();
  }
  // Goes up with each run, so a second script in the same test never shares an id with the first.
  int32_t next_id = 100;
  // Runs a new script to its end (or its first wait).
  void run(Node body) {
    Script s;
    s.id = next_id++;
    s.root = std::move(body);
    // Adding comes before triggering, because the trigger names the script by id alone.
    fibrerig::add_script(s);
    TRIGGER_SCRIPT(s.id, 0, false, "test", "", script_play.script_queue, 0);
    fibrerig::run_step();
  }
};

// The arguments of tracevalue are taken as label and value pairs: a label without a value still
// gives "odd = ", and no arguments at all give an empty trace line. Only the bad register 100 ends
// up in `reports`.
TEST_F(DebuggingCommandsTest, TraceAndTracevalueWriteTraceLines) {
  state_play.plotstr[2].str = "hello";
  LogWatch log;
  run(do_(cmd(kTrace, 2), cmd(kTracevalue, text("x"), 5, text("y"), -2), cmd(kTracevalue),
          cmd(kTracevalue, text("odd")), cmd(kTrace, 100)));
  EXPECT_TRUE(log.has("TRACE: hello"));
  EXPECT_TRUE(log.has("TRACE: x = 5, y = -2"));
  EXPECT_TRUE(log.has("TRACE: odd = "));
  EXPECT_TRUE(log.has("! TRACE: "));
  EXPECT_EQ(reports, (std::vector<Report>{{4, "trace: invalid string ID 100"}}));
}

// A second argument of 1 drops the prefix line, while 0 or none keeps it; -1 stands for no
// message. All five reports come from one script, so an error doesn't stop the commands after it.
TEST_F(DebuggingCommandsTest, ScripterrorReportsAtLevel5WithOrWithoutThePrefixLine) {
  state_play.plotstr[3].str = "the door is stuck";
  run(do_(cmd(kScripterror, -1), cmd(kScripterror, 3), cmd(kScripterror, 3, 1), cmd(kScripterror, 3, 0),
          cmd(kScripterror, 100)));
  EXPECT_EQ(reports, (std::vector<Report>{
                         {5, "(Triggered with \"scripterror\", no message)"},
                         {5, "(Triggered with \"scripterror\"):\nthe door is stuck"},
                         {5, "the door is stuck"},
                         {5, "(Triggered with \"scripterror\"):\nthe door is stuck"},
                         {5, "scripterror: invalid string ID 100"},
                     }));
}

TEST_F(DebuggingCommandsTest, GetscriptnameNamesKnownScriptsOnly) {
  gamedata_game.script_names = {IdNamePair{}, IdNamePair{77, "open gate"}};
  state_play.plotstr[4].str = "kept";
  run(do_(cmd(kGetscriptname, 4, 78)));
  EXPECT_EQ(state_play.plotstr[4].str, "kept");
  EXPECT_EQ(reports, (std::vector<Report>{{5, "getscriptname: invalid script ID 78"}}));
  // Emptied so that the next comparison sees the second script's reports alone.
  reports.clear();
  run(do_(cmd(kGetscriptname, 4, 77), cmd(kGetscriptname, 100, 77)));
  EXPECT_EQ(state_play.plotstr[4].str, "open gate");
  EXPECT_EQ(reports, (std::vector<Report>{{5, "getscriptname: invalid string ID 100"}}));
}

// The result is 1 only if the message was really stored. In the last run 3 and 4 differ, but
// register 100 is invalid, so the result is 0 and a report is made.
TEST_F(DebuggingCommandsTest, AssertequalStoresTheMessageOnlyWhenTheValuesDiffer) {
  state_play.plotstr[5].str = "untouched";
  // Equal values: 0, and the register isn't looked at.
  run(do_(setvar(global(0), cmd(kAssertequal, 4, 4, 200, text("a == 4")))));
  EXPECT_EQ(script_play.script_globals[0], 0);
  EXPECT_TRUE(reports.empty());
  run(do_(setvar(global(0), cmd(kAssertequal, 3, 4, 5, text("a == 4")))));
  EXPECT_EQ(script_play.script_globals[0], 1);
  EXPECT_EQ(state_play.plotstr[5].str, "a == 4 [actual values were 3 == 4]");
  run(do_(setvar(global(0), cmd(kAssertequal, 3, 4, 100, text("a == 4")))));
  EXPECT_EQ(script_play.script_globals[0], 0);
  EXPECT_EQ(reports, (std::vector<Report>{{4, "assert expression string: invalid string ID 100"}}));
}

TEST_F(DebuggingCommandsTest, CheckpointOutsideAutotestOnlyLogs) {
  state_run.autotest_mode = false;
  LogWatch log;
  run(do_(cmd(kCheckpoint)));
  EXPECT_TRUE(log.has("_checkpoint ignored"));
  EXPECT_EQ(state_run.checkpoint_counter, 0);
}

// The tree is root with children `first` and `after`, and `child` under `first`. The handle is for
// `first`, so X 12 must show up in the log and X 34 must not.
TEST_F(DebuggingCommandsTest, DumpslicetreeDumpsTheSliceAndItsChildrenOnly) {
  Slice* root = NEWSLICE(nullptr);
  Slice* first = NEWSLICE(root);
  Slice* child = NEWSLICE(first);
  Slice* after = NEWSLICE(root);
  child->X = 12;
  after->X = 34;
  const int32_t handle = CREATE_PLOTSLICE_HANDLE(first);
  LogWatch log;
  run(do_(cmd(kDumpslicetree, handle), cmd(kDumpslicetree, 9999)));
  EXPECT_TRUE(log.has(" pos:12,0"));
  EXPECT_FALSE(log.has(" pos:34,0")) << "a later sibling is no part of the slice's tree";
  // The dump must leave the link to the next sibling as it was.
  EXPECT_EQ(first->NextSibling, after);
  EXPECT_EQ(reports.size(), 1u);
  // Handle 0 dumps from the table's root, so the sibling at 34 appears now. The log still holds
  // the first dump, which is why the check for its absence had to come earlier.
  state_game.SliceTable.Root = root;
  run(do_(cmd(kDumpslicetree, 0)));
  EXPECT_TRUE(log.has(" pos:34,0"));
  // Unhooked before the delete so that the table doesn't keep a pointer to a freed slice.
  state_game.SliceTable.Root = nullptr;
  DELETESLICE(root);
}

// The debugger's screen takes recorded keys while the command runs.
class ScriptdebuggerTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The base class here is UiTest, so the script rig that the other fixture inherits has to be
    // installed by hand.
    fibrerig::install_rig();
    INSTALL_SCRIPT_COMMANDS();
    reset_debugger_state();
  }
  void TearDown() override {
    // Ends the replay, so that unused keys don't reach a later test.
    STOP_REPLAYING_INPUT("", 0);
    GAMESTATE.debug_scripts = 0;
    UiTest::TearDown();
  }
  int32_t next_id = 100;
  void run(Node body) {
    Script s;
    s.id = next_id++;
    s.root = std::move(body);
    fibrerig::add_script(s);
    TRIGGER_SCRIPT(s.id, 0, false, "test", "", script_play.script_queue, 0);
    fibrerig::run_step();
  }
};

// Off or silent, the command opens the paused screen, where Esc leaves and
// turns the debugger off; P switches it to tick by tick, which a key leaves.
TEST_F(ScriptdebuggerTest, OpensThePausedScreen) {
  GAMESTATE.debug_scripts = 1;
  // The keys go in before the script runs, since the screen opens in the middle of `run` and needs
  // them to be left again.
  play(uitest::taps({{2, SC_ESC}}));
  // Cleared first, so a 7 can only come from the command after the debugger.
  script_play.script_globals[0] = 0;
  run(do_(cmd(kScriptdebugger), setvar(global(0), 7)));
  EXPECT_EQ(GAMESTATE.debug_scripts, 0);
  EXPECT_EQ(script_play.script_globals[0], 7) << "the script goes on after the screen";
}

TEST_F(ScriptdebuggerTest, TickByTickStaysTickByTick) {
  GAMESTATE.debug_scripts = 3;
  play(uitest::taps({{2, SC_Q}}));
  run(do_(cmd(kScriptdebugger)));
  // The mask compares the two low bits alone; 3 is tick by tick, and leaving with Q keeps it.
  EXPECT_EQ(GAMESTATE.debug_scripts & 3, 3);
}

}  // namespace
