/*
 * Runs command line handling against scripted option handlers and checks which options are
 * offered, which arguments are used up and which are left as plain ones. The handlers write to
 * shared logs and take their answers from a shared map, so a test fills the map, sets the process
 * arguments, runs the parser and then reads the logs. Some tests pass one handler straight to the
 * parser; others install handlers in the numbered slots of the option chain and pass the chain
 * itself. Cases that end the process run in a child process and are judged by exit status and
 * stderr text.
 */
#include "os/cmdline.h"

#include "os/buildinfo.h"
#include "os/debug.h"
#include "os/folders.h"
#include "util/startup.h"

#include "support/testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using Args = std::vector<std::string>;
using Call = std::pair<std::string, std::string>;

// What the recording handlers were offered, and what they answer per name.
std::vector<Call> calls;
// Keyed by bare option name for recording_handler and by "slot:name" for slot_handler, as in
// "3:errlvl". A name without an entry is answered with 0, meaning the option is not taken.
std::map<std::string, int32_t> answers;

// The answer is the number of arguments used: 0 leaves the option unclaimed, 1 takes the option
// alone, 2 takes its value too. The call is logged before the answer is looked up, so refused
// options show in calls as well.
int32_t recording_handler(const std::string& name, const std::string& value) {
  calls.emplace_back(name, value);
  auto it = answers.find(name);
  return it == answers.end() ? 0 : it->second;
}

// Slot handlers that log which slot was asked.
std::vector<std::string> asked;
// The slot number is a template parameter so that each slot gets its own plain function, which can
// be installed by address and still knows its number. Slot 3 asked about "errlvl" logs "3:errlvl"
// and looks up its answer under that same string.
template <int Slot>
int32_t slot_handler(const std::string& name, const std::string&) {
  asked.push_back(std::to_string(Slot) + ":" + name);
  auto it = answers.find(std::to_string(Slot) + ":" + name);
  return it == answers.end() ? 0 : it->second;
}

class CmdlineTest : public testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    answers.clear();
    asked.clear();
    // Both folders are process-wide and are changed by the -log tests, so they are put back in
    // TearDown for the tests that follow.
    saved_log_dir_ = log_dir;
    saved_orig_dir_ = orig_dir;
  }
  void TearDown() override {
    log_dir = saved_log_dir_;
    orig_dir = saved_orig_dir_;
  }
  // Sets the process arguments; argument 0 is the program.
  static void set_args(Args args) {
    // The insertion must come before the pointers are collected: it can move the strings, which
    // would leave earlier c_str() pointers dangling.
    args.insert(args.begin(), "/opt/games/tarnwick");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    set_process_arguments(static_cast<int>(argv.size()), argv.data());
  }
  static Args process(OptionHandler handler = &recording_handler, const std::string& args_file = "") {
    // The leftover entry shows that the parser empties its output list first, since no expected
    // result contains "stale".
    Args plain = {"stale"};
    PROCESSCOMMANDLINE(plain, handler, args_file);
    return plain;
  }

 private:
  std::string saved_log_dir_, saved_orig_dir_;
};

TEST_F(CmdlineTest, OptionSyntax) {
  struct Case {
    const char* arg;
    bool option;
    const char* name;
  };
  // At most two dashes come off, so "---log" is an option named "-log", and a lone "-" or "--" is
  // an option with an empty name. A dash anywhere but at the start does not count.
  const Case cases[] = {
      {"-log", true, "log"},
      {"--log", true, "log"},
      {"---log", true, "-log"},
      {"-", true, ""},
      {"--", true, ""},
      {"-5", true, "5"},
      {"/log", false, "/log"},  // a leading "/" is a path
      {"/-log", false, "/-log"},
      {"/usr/share/games/x.rpg", false, "/usr/share/games/x.rpg"},
      {"game.rpg", false, "game.rpg"},
      {"a-b", false, "a-b"},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    // A writable copy is needed because the call strips the dashes from the string it is given; a
    // string that is no option must come back unchanged.
    std::string arg = c.arg;
    EXPECT_EQ(COMMANDLINE_FLAG(arg), c.option);
    EXPECT_EQ(arg, c.name);
  }
}

// An option is offered together with the next argument, unless that is itself an option or there
// is none, in which case the value is empty. Whatever the answer does not use up is looked at
// again as an argument of its own.
TEST_F(CmdlineTest, DispatchOffersOptionsWithTheirValues) {
  struct Case {
    const char* name;
    Args args;
    std::map<std::string, int32_t> answers;
    std::vector<Call> calls;
    Args plain;
  };
  // In "-maxfps -5 g", "-5" reads as an option, so maxfps is offered an empty value. Then "5" is
  // offered with "g" and refused, which leaves both "-5" and "g" plain. Answers outside 0 to 2 are
  // clamped: 5 uses two arguments and -1 uses none.
  const Case cases[] = {
      {"plain arguments pass through", {"game.rpg", "/abs/dir"}, {}, {}, {"game.rpg", "/abs/dir"}},
      {"an option taken alone", {"game.rpg", "-w"}, {{"w", 1}}, {{"w", ""}}, {"game.rpg"}},
      {"an unknown option stays with its prefix", {"--zzz", "x"}, {}, {{"zzz", "x"}}, {"--zzz", "x"}},
      {"a value used skips it", {"-log", "logs", "game.rpg"}, {{"log", 2}}, {{"log", "logs"}}, {"game.rpg"}},
      {"a value not used is plain", {"-f", "game.rpg"}, {{"f", 1}}, {{"f", "game.rpg"}}, {"game.rpg"}},
      {"an option is no value", {"-maxfps", "-5", "g"}, {{"maxfps", 1}}, {{"maxfps", ""}, {"5", "g"}}, {"-5", "g"}},
      {"--options alike", {"--a", "--b"}, {{"a", 1}, {"b", 1}}, {{"a", ""}, {"b", ""}}, {}},
      {"a lone dash", {"-"}, {}, {{"", ""}}, {"-"}},
      {"a slash path is never offered", {"/log", "x"}, {{"log", 2}}, {}, {"/log", "x"}},
      {"a count above 2 uses 2", {"-a", "b", "c"}, {{"a", 5}}, {{"a", "b"}}, {"c"}},
      {"a negative count uses nothing", {"-a", "b"}, {{"a", -1}}, {{"a", "b"}}, {"-a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_args(c.args);
    // SetUp runs once for the whole test, not for each table row, so the answers and the log have
    // to be replaced here.
    answers = c.answers;
    calls.clear();
    EXPECT_EQ(process(), c.plain);
    EXPECT_EQ(calls, c.calls);
  }
}

TEST_F(CmdlineTest, ExtraArgumentsFileComesFirst) {
  // Each line is one argument, so "with space" stays whole, and the blank line becomes an empty
  // argument. The final line end adds nothing.
  write_file_bytes("tarnwick_arguments.txt", "-runfast\r\ngame.rpg\r\n\r\nwith space\n");
  set_args({"-nojoy", "other", "", "ignored after an empty argument"});
  answers = {{"runfast", 1}, {"nojoy", 1}};
  // The file's arguments precede those of the process. An empty argument is kept when it comes
  // from the file, but in the process's own list it ends the reading, so the text after it is
  // dropped.
  EXPECT_EQ(process(&recording_handler, "tarnwick_arguments.txt"), (Args{"game.rpg", "", "with space", "other"}));
  EXPECT_EQ(calls, (std::vector<Call>{{"runfast", "game.rpg"}, {"nojoy", "other"}}));
  EXPECT_THAT(read_file_bytes("g_debug.txt"),
              HasSubstr("Reading additional commandline arguments from tarnwick_arguments.txt"));

  // No file, or no name: only the process's arguments.
  EXPECT_EQ(process(&recording_handler, "absent.txt"), (Args{"other"}));
  EXPECT_EQ(process(&recording_handler, ""), (Args{"other"}));
}

TEST_F(CmdlineTest, TheChainStopsAtTheFirstNonZeroAnswer) {
  set_option_handler(optchainAllmodex, &slot_handler<optchainAllmodex>);
  set_option_handler(optchainCommon, &slot_handler<optchainCommon>);
  set_option_handler(optchainGame, &slot_handler<optchainGame>);
  set_option_handler(optchainBackends, &slot_handler<optchainBackends>);
  set_option_handler(optchainGfxBackend, &slot_handler<optchainGfxBackend>);
  // Both slot 3 and slot 4 would take errlvl, with different answers, so getting 2 rather than 1
  // shows that slot 3 decided and slot 4 was not reached.
  answers = {{"0:runfast", 1}, {"3:errlvl", 2}, {"4:errlvl", 1}, {"5:zoom", 2}};

  EXPECT_EQ(GAMESCRIVET_SETOPTION("runfast", ""), 1);
  EXPECT_THAT(asked, ElementsAre("0:runfast"));
  asked.clear();
  EXPECT_EQ(GAMESCRIVET_SETOPTION("errlvl", "5"), 2);
  // Slot 1 does not appear in the logs because no logging handler is installed there.
  EXPECT_THAT(asked, ElementsAre("0:errlvl", "2:errlvl", "3:errlvl"));
  asked.clear();
  EXPECT_EQ(GAMESCRIVET_SETOPTION("zoom", "3"), 2);
  EXPECT_THAT(asked, ElementsAre("0:zoom", "2:zoom", "3:zoom", "4:zoom", "5:zoom"));
  asked.clear();
  EXPECT_EQ(GAMESCRIVET_SETOPTION("nothing", ""), 0);
  EXPECT_EQ(asked.size(), 5u);

  // An emptied slot is skipped; the global options answer from their own slot.
  set_option_handler(optchainAllmodex, nullptr);
  asked.clear();
  // With slot 0 emptied, rawexx is taken before slots 2 to 5 are asked, so the global options come
  // ahead of them in the chain.
  EXPECT_EQ(GAMESCRIVET_SETOPTION("rawexx", ""), 1);
  EXPECT_TRUE(asked.empty());

  set_args({"-runfast", "-errlvl", "5", "game.rpg", "-nothing"});
  // Slot 0 has to be filled again because the answer for runfast is stored under "0:runfast". In
  // the run below errlvl uses up "5" through slot 3, and "-nothing" is refused by every slot and
  // stays with its dash.
  set_option_handler(optchainAllmodex, &slot_handler<optchainAllmodex>);
  EXPECT_EQ(process(&GAMESCRIVET_SETOPTION), (Args{"game.rpg", "-nothing"}));
}

TEST_F(CmdlineTest, FlagsAreRecordedWhetherOrNotTheOptionIsTaken) {
  struct Case {
    const char* name;
    bool zoom, window, log;
  };
  // The name "w" sets both the zoom and the window flag, while "width" sets only the first and
  // "windowed" only the second. A return of 0 shows that the flag is set although nobody took the
  // option.
  const Case cases[] = {
      {"w", true, true, false},        {"z", true, false, false},      {"zoom", true, false, false},
      {"width", true, false, false},   {"f", false, true, false},      {"fullscreen", false, true, false},
      {"windowed", false, true, false}, {"runfast", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The flags stay set once an option has been seen, so without this reset a row would inherit
    // those of the row before it.
    reset_cmdline_state();
    EXPECT_EQ(GAMESCRIVET_SETOPTION(c.name, ""), 0);
    EXPECT_EQ(zoom_given_on_cmdline, c.zoom);
    EXPECT_EQ(window_mode_given_on_cmdline, c.window);
    EXPECT_EQ(log_dir_given_on_cmdline, c.log);
  }
  // 'game.rpg -w': the plain argument, both flags, and the backends take "w".
  reset_cmdline_state();
  set_option_handler(optchainBackends, &slot_handler<optchainBackends>);
  // Only the backends slot has a handler here, so its answer of 1 is what removes "-w" from the
  // plain arguments.
  answers = {{"4:w", 1}};
  set_args({"game.rpg", "-w"});
  EXPECT_EQ(process(&GAMESCRIVET_SETOPTION), Args{"game.rpg"});
  EXPECT_TRUE(zoom_given_on_cmdline);
  EXPECT_TRUE(window_mode_given_on_cmdline);
  EXPECT_THAT(asked, ElementsAre("4:w"));
}

TEST_F(CmdlineTest, LogOptionMovesTheLog) {
  std::string start = fs::current_path().string();
  // A relative folder given to -log is resolved against orig_dir, so this must be set before the
  // arguments are processed. "logs" then becomes start + "/logs/", with the closing slash added.
  orig_dir = start;
  fs::create_directory("logs");
  set_args({"-log", "logs", "game.rpg"});
  EXPECT_EQ(process(&GAMESCRIVET_SETOPTION), Args{"game.rpg"});
  EXPECT_TRUE(log_dir_given_on_cmdline);
  EXPECT_EQ(log_dir, start + "/logs/");
  std::string log = read_file_bytes("logs/g_debug.txt");
  EXPECT_THAT(log, HasSubstr("Starting log (-log option)"));
  // No probe file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator("logs"), fs::directory_iterator()), 1);

  // The same folder again, spelt differently: the log stays as it is.
  EXPECT_EQ(GLOBAL_SETOPTION("log", start + "/./logs"), 2);
  // Comparing the whole contents with the earlier copy shows that the log was neither restarted
  // nor appended to.
  EXPECT_EQ(read_file_bytes("logs/g_debug.txt"), log);

  // Without a value the start folder is used and a following option is kept.
  set_option_handler(optchainAllmodex, &slot_handler<optchainAllmodex>);
  answers = {{"0:runfast", 1}};
  set_args({"-log", "-runfast"});
  EXPECT_EQ(process(&GAMESCRIVET_SETOPTION), Args{});
  EXPECT_EQ(log_dir, start + "/");
  // Slot 0 is asked about log first and answers 0, which lets the global option handle it.
  // "-runfast" is not swallowed as a folder name and is offered in its turn.
  EXPECT_THAT(asked, ElementsAre("0:log", "0:runfast"));
}

TEST_F(CmdlineTest, InvalidLogFolderEndsWithAnError) {
  orig_dir = "/start";
  // A death test matches only what the child writes to stderr, so the redirection has to come
  // before the call whose message is checked.
  EXPECT_EXIT(
      {
        child_output_to_stderr();
        GLOBAL_SETOPTION("log", "nope");
      },
      testing::ExitedWithCode(1),
      "log dir \"/start/nope/\" is not valid.\na valid argument to -log must be a writable folder that exists.");
  // A path that exists but is an ordinary file must be refused just like a missing folder.
  write_file_bytes("file", "");
  orig_dir = fs::current_path().string();
  EXPECT_EXIT(
      {
        child_output_to_stderr();
        GLOBAL_SETOPTION("log", "file");
      },
      testing::ExitedWithCode(1), "file/\" is not valid");
}

TEST_F(CmdlineTest, RawexxLeavesRuntimeErrorsToTheExitHookRoute) {
  // The error handler is installed before the option is given, so this shows that rawexx changes
  // what an already installed handler does. The exit status is then the error number 6, against 1
  // for the fatal bug below.
  EXPECT_EXIT(
      {
        SETUP_CLASSIC_ERROR_HANDLER();
        GLOBAL_SETOPTION("rawexx", "");
        raise_runtime_error(6, 12, "mod", "proc");
      },
      testing::ExitedWithCode(6), "^\nAborting due to runtime error 6");
  // Without the option the handler reports it as a fatal bug.
  EXPECT_EXIT(
      {
        SETUP_CLASSIC_ERROR_HANDLER();
        raise_runtime_error(6, 12, "mod", "proc");
      },
      testing::ExitedWithCode(1), "FATAL: Aborting due to runtime error 6");
  // The answer is 1 even with a value on offer, so an argument after -rawexx stays a plain one.
  EXPECT_EQ(GLOBAL_SETOPTION("rawexx", "ignored"), 1);
  EXPECT_EQ(GLOBAL_SETOPTION("other", ""), 0);
}

// Hooks of a loaded backend, for the usage text.
bool backend_loaded = false;
// The printed marker and the flag let a test see when loading took place relative to other output.
void load_backend() {
  backend_loaded = true;
  std::fputs("[backend loaded]\n", stderr);
}
int32_t fps_72() { return 72; }
// Gives "none" until load_backend has run, so a help text naming gfx_sdl2 proves that the backend
// was loaded first.
std::string name_sdl2() { return backend_loaded ? "sdl2" : "none"; }
std::string sdl2_options() { return "-z -zoom 1...16   Scale screen\r\n-s -smooth        Smooth\r\n"; }

TEST_F(CmdlineTest, UsageText) {
  set_args({});
  cmdline_hooks.max_fps = &fps_72;
  cmdline_hooks.gfx_backend_name = &name_sdl2;
  cmdline_hooks.gfx_describe_options = &sdl2_options;
  // Set by hand because this test calls usage_text() directly and installs no loading hook;
  // name_sdl2 would otherwise answer "none".
  backend_loaded = true;
  // Compared as a whole, so a change to the wording, order or line ends of the help must be
  // repeated here. Literals that do not end in \r\n run on into the next one. The backend list is
  // taken from the build, not spelt out.
  const std::string expected =
      "Usage: tarnwick [options] [.rpg or .rpgdir or initial browser directory]\r\n"
      "\r\n"
      "If a file named tarnwick_arguments.txt exists in the current directory then\r\n"
      "additional command line arguments will be read from it, one per line.\r\n"
      "\r\n"
      "-? -h -help         Display this help screen\r\n"
      "-v -version         Show version and build info\r\n"
      "-log foldername     Log debug messages to a specific folder\r\n"
      "-full-upgrade       Upgrade game data completely, as Scrivet does (only useful for bughunting)\r\n"
      "-autosnap N         Automatically save a screen snapshot every N ticks\r\n"
      "-autotest           Run quickly and write screenshots on _checkpoints\r\n"
      "-errlvl [level]     Override script error suppression level (4 default, 3 hide warnings, 5 hide all but "
      "corruption/bugs)\r\n"
      "-scriptlog          Script logging initially turned on (Ctrl+F10 to toggle)\r\n"
      "-rawexx             Don't catch fatal run-time errors; leave them to a debugger\r\n"
      "-recordinput file   Record keyboard input to a file\r\n"
      "-replayinput file   Replay keyboard input from a previously recorded file\r\n"
      "-runfast            Run as quickly as possible (no FPS throttling)\r\n"
      "-logslow            Log to s/g_debug.txt when certain backend calls took a long time\r\n"
      "-maxfps fps         The maximum frames-per-second before starting to skip frames (default 72)\r\n"
      "-giffps fps         Set the maximum frames-per-second for a recorded .gif (default 30)\r\n"
      "-recordoverlays     Include overlays like FPS counter and macro playback info in screenshots/.gifs\r\n"
      "-hideoverlays       Never draw overlays\r\n"
      "-showkeys           Show keyboard keys as they're pressed while recording a .gif\r\n"
      "-showmouse          Show mouse position while recording a .gif\r\n"
      "-gfx backendname    Select graphics backend. This build supports:\r\n"
      "                      " + supported_gfx_backends + " (tried in that order)\r\n"
      "-input-debug        Print extra debug info to s/g_debug.txt related to keyboard, mouse, etc. input\r\n"
      "-nojoy              Disable joystick/gamepad support\r\n"
      "-nonumpad           Disable remapping numpad .0-9 to arrows/pageup/insert/etc. Can also toggle with "
      "Ctrl-Shift-N\r\n"
      "-no-native-kbd      Use US keyboard layout instead of OS-based text input (Default under gfx_sdl+X11 (ie. "
      "Linux, BSD))\r\n"
      "-native-kbd         Use OS-based text input instead of US keyboard layout (Default everywhere else)\r\n"
      "-f -fullscreen      Start in full-screen mode if possible\r\n"
      "-w -windowed        Start in windowed mode (default)\r\n"
      " Backend-specific options for gfx_sdl2: (use -gfx XYX -help to see others)\r\n"
      "-z -zoom 1...16   Scale screen\r\n"
      "-s -smooth        Smooth\r\n";
  EXPECT_EQ(usage_text(), expected);

  // With the default hooks: 60 fps, no backend text.
  reset_cmdline_state();
  set_args({});
  std::string plain = usage_text();
  EXPECT_THAT(plain, HasSubstr("(default 60)\r\n"));
  // An empty backend name leaves "gfx_:" and an empty description adds nothing after that line.
  EXPECT_THAT(plain, testing::EndsWith(" Backend-specific options for gfx_: (use -gfx XYX -help to see others)\r\n"));
}

TEST_F(CmdlineTest, VersionText) {
  std::string text = version_text();
  ASSERT_TRUE(text.starts_with(long_version));
  size_t lines = 0;
  // Each match moves the search on by 2, the length of the line end, so no match is counted twice.
  // For "a\r\nb\r\n" the matches are at 1 and 4, giving 2.
  for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  EXPECT_EQ(lines, 5u);
  EXPECT_TRUE(text.ends_with("\r\n"));
}

TEST_F(CmdlineTest, HelpAndVersionExitWithStatusZero) {
  cmdline_hooks.LOAD_PREFERRED_GFX_BACKEND = &load_backend;
  cmdline_hooks.gfx_backend_name = &name_sdl2;
  // Each child starts with a copy of this value, and what a child sets never reaches the parent,
  // so each spelling of the option begins with no backend loaded.
  backend_loaded = false;
  for (const char* option : {"-help", "--h", "-?"}) {
    SCOPED_TRACE(option);
    set_args({option, "game.rpg"});
    // The backend is loaded before the text is made.
    EXPECT_EXIT(
        {
          child_output_to_stderr();
          process(&GAMESCRIVET_SETOPTION);
        },
        testing::ExitedWithCode(0), "\\[backend loaded\\]\nUsage: tarnwick \\[options\\](.|\n)*gfx_sdl2:");
  }
  for (const char* option : {"-version", "-v"}) {
    SCOPED_TRACE(option);
    set_args({option});
    // The pattern is anchored at the start, so the version text must be the first thing written.
    EXPECT_EXIT(
        {
          child_output_to_stderr();
          process(&GAMESCRIVET_SETOPTION);
        },
        testing::ExitedWithCode(0), "^TARNWICK ");
  }
}

// The text is written with \r\n turned into \n and a final line end added. The second argument is
// the exit status, 0 when left out.
TEST_F(CmdlineTest, DisplayHelpStringPrintsAndExits) {
  EXPECT_EXIT(
      {
        child_output_to_stderr();
        DISPLAY_HELP_STRING("line one\r\nline two");
      },
      testing::ExitedWithCode(0), "^line one\nline two\n$");
  EXPECT_EXIT(
      {
        child_output_to_stderr();
        DISPLAY_HELP_STRING("--maxfps: invalid fps", 1);
      },
      testing::ExitedWithCode(1), "^--maxfps: invalid fps\n$");
}

}  // namespace
