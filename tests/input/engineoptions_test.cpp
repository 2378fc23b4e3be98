/*
 * Feeds command-line options to ALLMODEX_SETOPTION and checks what comes back: the number of
 * arguments used up, the globals changed, the lines logged and, for refused values, a program
 * exit. The handler keeps its results in globals shared with the input, pacing and replay code, so
 * the table test resets them before each row and the fixture stops recordings and replays
 * afterwards. File options resolve their path against orig_dir, which the fixture points at the
 * current folder. Refusals end the process and therefore run in child processes through
 * EXPECT_EXIT.
 */
#include "input/engineoptions.h"

#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/replay.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "support/testutil.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// Every setting the handler touches is as at program load.
bool all_defaults() {
  // Recording and replaying count as settings here, so a row that left either running would fail
  // the check made before the next row.
  return !disable_native_text_input && !native_text_input_explicit && speedcontrol && maxfps == 60 &&
         giffps == 30 && !recordoverlays && overlays_enabled && !record_state.active && !replay_state.active &&
         !joysticks_disabled && numpad_remapping_enabled && !showkeys && !showmouse && !input_debugging &&
         !modex_hooks.input_debugging() && !logslow;
}

// The rows of the option table share one process and its globals. Without this between them,
// maxfps would still be 30 when the "1" row begins, and "native-kbd" would start with the explicit
// flag already set.
void reset_all() {
  reset_engineoptions_state();
  reset_input_state();
  reset_pacing_state();
  reset_replay_state();
  maxfps = 60;
  recordoverlays = false;
  logslow = false;
}

// The loaded backend's gfx_setoption calls.
std::vector<std::pair<std::string, std::string>> setoption_calls;
// Answers 0, yet the handler is still expected to return 1 for the option, so the backend's answer
// must not be passed on as the argument count.
int32_t record_setoption(const char* name, const char* value) {
  setoption_calls.emplace_back(name, value);
  return 0;
}

// Makes the current folder the start folder, so a relative path given to an option lands where the
// test looks for it, and puts the old start folder back afterwards.
class EngineOptionsTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_orig_dir_ = orig_dir;
    orig_dir = fs::current_path().string();
  }
  void TearDown() override {
    // Some tests end with a recording or replay still running, such as the one that replays
    // made.twkkeys. Stopping both here keeps the next test from starting with one active.
    STOP_RECORDING_INPUT("", errInfo);
    STOP_REPLAYING_INPUT("", errInfo);
    clear_openfile_hook();
    modex_hooks.STOP_RECORDING_INPUT = default_modex_hooks.STOP_RECORDING_INPUT;
    orig_dir = saved_orig_dir_;
  }
  std::string saved_orig_dir_;
};

TEST_F(EngineOptionsTest, EveryOptionSetsItsStateAndAnswersItsCount) {
  struct Case {
    const char* name;
    const char* value;
    // Arguments used up: 1 for a switch, 2 for an option and its value, 0 when the name isn't
    // recognised. {"runfast", "30"} gives 1, which leaves "30" to be read as the next argument.
    int32_t result;
    std::function<bool()> state;  // true when the option had its effect
    const char* log;              // line the option adds to g_debug.txt; "" none
  };
  const Case cases[] = {
      {"no-native-kbd", "", 1, [] { return disable_native_text_input && native_text_input_explicit; },
       "Native text input disabled"},
      {"native-kbd", "", 1, [] { return !disable_native_text_input && native_text_input_explicit; },
       "Native text input enabled"},
      {"runfast", "", 1, [] { return !speedcontrol; }, "Running without speed control"},
      {"maxfps", "30", 2, [] { return maxfps == 30; }, ""},
      {"maxfps", "1", 2, [] { return maxfps == 1; }, ""},
      {"giffps", "12", 2, [] { return giffps == 12; }, ""},
      {"recordoverlays", "", 1, [] { return recordoverlays; }, ""},
      {"hideoverlays", "", 1, [] { return !overlays_enabled; }, ""},
      {"nojoy", "", 1, [] { return joysticks_disabled; }, "Joystick/gamepad disabled by -nojoy"},
      {"nonumpad", "", 1, [] { return !numpad_remapping_enabled; }, "Numpad remapping disabled by -nonumpad"},
      {"showkeys", "", 1, [] { return showkeys; }, ""},
      {"showmouse", "", 1, [] { return showmouse; }, ""},
      {"input-debug", "", 1, [] { return input_debugging && modex_hooks.input_debugging(); }, ""},
      {"debug-input", "", 1, [] { return input_debugging && modex_hooks.input_debugging(); }, ""},
      {"logslow", "", 1, [] { return logslow; }, ""},
      // A switch leaves the next argument alone.
      {"runfast", "30", 1, [] { return !speedcontrol && maxfps == 60; }, "Running without speed control"},
      {"showkeys", "showmouse", 1, [] { return showkeys && !showmouse; }, ""},
      // Not this handler's: the chain asks the next one.
      {"zoom", "2", 0, all_defaults, ""},
      {"RUNFAST", "", 0, all_defaults, ""},
      {"-runfast", "", 0, all_defaults, ""},
      {"gfx", "sdl2", 0, all_defaults, ""},
      {"", "", 0, all_defaults, ""},
  };
  // Names must match exactly: "RUNFAST" and "-runfast" both answer 0 and leave the defaults alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " '" + c.value + "'");
    reset_all();
    ASSERT_TRUE(all_defaults());
    LogWatch log;
    EXPECT_EQ(ALLMODEX_SETOPTION(c.name, c.value), c.result);
    EXPECT_TRUE(c.state());
    // An empty string starts with the null character, so this is false for rows without a log
    // line. Those rows then demand that nothing at all was logged.
    if (*c.log) {
      EXPECT_THAT(log.text(), HasSubstr(c.log));
    } else {
      EXPECT_EQ(log.text(), "");
    }
  }
}

TEST_F(EngineOptionsTest, NativeKeyboardOptionsLastOneWins) {
  EXPECT_EQ(ALLMODEX_SETOPTION("no-native-kbd", ""), 1);
  EXPECT_EQ(ALLMODEX_SETOPTION("native-kbd", ""), 1);
  EXPECT_FALSE(disable_native_text_input);
  EXPECT_EQ(ALLMODEX_SETOPTION("no-native-kbd", ""), 1);
  EXPECT_TRUE(disable_native_text_input);
  // The explicit flag records that an option made the choice, whichever way it went, so it stays
  // set after the reversal.
  EXPECT_TRUE(native_text_input_explicit);
}

// The whole text must be a positive integer: "30x" and "2.5" begin with a good number and are
// still refused. The smallest value, 1, is accepted in the table test above.
TEST_F(EngineOptionsTest, RefusedFpsValuesEndTheProgramWithStatus1) {
  const char* const names[] = {"maxfps", "giffps"};
  const char* const values[] = {"0", "abc", "-5", "", "30x", "2.5"};
  for (const char* name : names) {
    for (const char* value : values) {
      SCOPED_TRACE(std::string(name) + " '" + value + "'");
      // The block runs in a child process, so the exit ends the child and the loops go on through
      // all 12 pairs. EXPECT_EXIT matches its text against the child's stderr, which is why the
      // output is sent there first.
      EXPECT_EXIT(
          {
            child_output_to_stderr();
            ALLMODEX_SETOPTION(name, value);
          },
          testing::ExitedWithCode(1), HasSubstr(std::string("--") + name + ": invalid fps"));
    }
  }
  EXPECT_EQ(maxfps, 60);
  EXPECT_EQ(giffps, 30);
}

TEST_F(EngineOptionsTest, InputDebugReachesALoadedBackendUnderTheNameTyped) {
  setoption_calls.clear();
  // Set while gfx_backend_name is still empty. The handler has to go by the name, not by this
  // pointer, to decide whether a backend is loaded.
  gfx_setoption = &record_setoption;
  // Not loaded yet: the engine start-up tells the backend later.
  EXPECT_EQ(ALLMODEX_SETOPTION("input-debug", ""), 1);
  EXPECT_TRUE(setoption_calls.empty());

  gfx_backend_name = "fake";
  EXPECT_EQ(ALLMODEX_SETOPTION("debug-input", "x"), 1);
  EXPECT_EQ(ALLMODEX_SETOPTION("input-debug", ""), 1);
  // The "x" given with debug-input isn't passed on: the option is a switch, so the backend gets an
  // empty value.
  EXPECT_EQ(setoption_calls, (std::vector<std::pair<std::string, std::string>>{{"debug-input", ""},
                                                                               {"input-debug", ""}}));
  gfx_backend_name.clear();
  gfx_setoption = nullptr;
  EXPECT_TRUE(input_debugging);
}

TEST_F(EngineOptionsTest, RecordInputStartsARecordingRelativeToTheStartFolder) {
  fs::create_directory("start");
  // The start folder now differs from the current folder, so a path resolved against the wrong one
  // would create the file outside "start".
  orig_dir = (fs::current_path() / "start").string();
  EXPECT_EQ(ALLMODEX_SETOPTION("recordinput", "from_start.twkkeys"), 2);
  EXPECT_TRUE(record_state.active);
  EXPECT_NE(record_state.file, -1);
  // Ends the recording before its file is read back. The 12 bytes compared are the length of
  // "TARNWICKkeys".
  STOP_RECORDING_INPUT("", errInfo);
  EXPECT_EQ(read_file_bytes("start/from_start.twkkeys").substr(0, 12), "TARNWICKkeys");
  EXPECT_FALSE(fs::exists("from_start.twkkeys"));
}

TEST_F(EngineOptionsTest, RecordInputIntoAMissingFolderEndsTheProgram) {
  std::string path = orig_dir + "/no/such/run.twkkeys";
  EXPECT_EXIT(
      {
        child_output_to_stderr();
        ALLMODEX_SETOPTION("recordinput", "no/such/run.twkkeys");
      },
      testing::ExitedWithCode(1),
      HasSubstr("input cannot be recorded to \"" + path + "\" because the file is not writeable."));
  // A refused recording must not create the missing folders either.
  EXPECT_FALSE(fs::exists("no"));
}

TEST_F(EngineOptionsTest, ReplayInputReplaysAReadableFileOnce) {
  // Makes a valid file to replay. The recording has to be over before the option is tried, because
  // a replay is refused while recording.
  START_RECORDING_INPUT("made.twkkeys");
  STOP_RECORDING_INPUT("", errInfo);
  ASSERT_FALSE(record_state.active);

  EXPECT_EQ(ALLMODEX_SETOPTION("replayinput", "made.twkkeys"), 2);
  EXPECT_TRUE(replay_state.active);
  EXPECT_EQ(replay_state.repeat_count, 1);
  EXPECT_EQ(replay_state.filename, orig_dir + "/made.twkkeys");
}

TEST_F(EngineOptionsTest, ReplayInputOfAMissingFileEndsTheProgram) {
  std::string path = orig_dir + "/missing.twkkeys";
  EXPECT_EXIT(
      {
        child_output_to_stderr();
        ALLMODEX_SETOPTION("replayinput", "missing.twkkeys");
      },
      testing::ExitedWithCode(1),
      HasSubstr("input cannot be replayed from \"" + path + "\" because the file is not readable."));
}

// The file an earlier option holds open is not probed again (the file layer
// takes a second open for a bug); the recorder and replayer decide.
TEST_F(EngineOptionsTest, OptionsNamingTheFileInUseReportNoBug) {
  ReportCapture capture;
  EXPECT_EQ(ALLMODEX_SETOPTION("recordinput", "run.twkkeys"), 2);
  EXPECT_EQ(ALLMODEX_SETOPTION("recordinput", "run.twkkeys"), 2);  // starts over
  EXPECT_TRUE(record_state.active);
  // The answer is still 2 when the replay is refused: it counts the arguments used up and doesn't
  // say whether the option took effect.
  EXPECT_EQ(ALLMODEX_SETOPTION("replayinput", "run.twkkeys"), 2);  // refused while recording
  EXPECT_FALSE(replay_state.active);
  EXPECT_TRUE(record_state.active);
  STOP_RECORDING_INPUT("", errInfo);

  EXPECT_EQ(ALLMODEX_SETOPTION("replayinput", "run.twkkeys"), 2);
  EXPECT_EQ(ALLMODEX_SETOPTION("replayinput", "run.twkkeys"), 2);  // starts over
  EXPECT_TRUE(replay_state.active);
  EXPECT_EQ(ALLMODEX_SETOPTION("recordinput", "run.twkkeys"), 2);  // refused while replaying
  EXPECT_FALSE(record_state.active);
  // Other report levels may occur, since a refusal can be reported; just the three bug levels fail
  // the test.
  for (const ReportCapture::Report& r : capture.reports())
    EXPECT_TRUE(r.level != errBug && r.level != errShowBug && r.level != errFatalBug) << r.message;
}

}  // namespace
