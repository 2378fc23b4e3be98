/*
 * Runs the process, shell, helper, document and move functions against real programs such as sh,
 * cat and sleep, and judges them by returned codes and texts, process states in /proc, files the
 * children leave behind and the log. Handles pass by reference through start, poll and wait or
 * cleanup, and a null handle afterwards is part of what is checked. The working folder, tmpdir,
 * PATH, process_hooks and the SIGCHLD action belong to the whole test program, so cases that
 * change them must put them back. Timing checks use wide margins around short sleeps.
 */
#include "os/process.h"

#include "os/folders.h"
#include "os/ipc.h"

#include "support/testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// Uses lstat, so a symbolic link counts as existing even when its target is gone.
bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The state letter of a process ('R', 'S', 'Z', ...), or 0 when it is gone.
char process_state(pid_t pid) {
  std::string text = read_file_bytes("/proc/" + std::to_string(pid) + "/stat");
  // The program name stands in parentheses and may itself hold spaces or ')', so the last ')' is
  // the one to trust. In "12 (a) b) S 1" it is the one after b, and two characters on is the state
  // S.
  size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : 0;
}

// Waits up to two seconds for a process to be gone or a zombie.
bool process_ends(pid_t pid) {
  for (int i = 0; i < 200; i++) {
    char s = process_state(pid);
    // A zombie keeps its /proc entry until its parent collects it, so a child that nobody has
    // waited for yet would never read as gone.
    if (s == 0 || s == 'Z' || s == 'X') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The body comes without an interpreter line, which is added here. The execute bit is needed
// because the script is started as a program through PATH.
void write_script(const std::string& path, const std::string& body) {
  write_file_bytes(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
}

// Restores PATH when the test ends.
class PathGuard {
 public:
  // getenv gives null for an unset variable, and a std::string must not be built from null.
  PathGuard() : saved_(getenv("PATH") ? getenv("PATH") : "") {}
  ~PathGuard() { setenv("PATH", saved_.c_str(), 1); }
  // Builds on the saved PATH and not the current one, so repeated calls replace the added folder
  // instead of piling up.
  void put_first(const std::string& folder) { setenv("PATH", (folder + ":" + saved_).c_str(), 1); }
  void only(const std::string& folder) { setenv("PATH", folder.c_str(), 1); }

 private:
  std::string saved_;
};

// Copies the whole hook table and puts it back at the end of the scope, which also covers a failed
// ASSERT leaving the test early.
class ProcessHooksGuard {
 public:
  ProcessHooksGuard() : saved_(process_hooks) {}
  ~ProcessHooksGuard() { process_hooks = saved_; }

 private:
  ProcessHooks saved_;
};

// Each case works in a fresh folder of its own, tmpdir included.
class ProcessTest : public testing::Test {
 protected:
  void SetUp() override {
    outside_ = fs::current_path();
    fs::path folder = outside_ / testing::UnitTest::GetInstance()->current_test_info()->name();
    // TearDown leaves the folder on disk, so an earlier run's files must go first or they could
    // satisfy or upset the checks.
    fs::remove_all(folder);
    fs::create_directory(folder);
    fs::current_path(folder);
    saved_tmpdir_ = tmpdir;
    // The value keeps a trailing slash, and pointing it here lets a case look for stray temporary
    // files in its own folder.
    tmpdir = folder.string() + "/";
  }
  void TearDown() override {
    // The next SetUp takes the current folder as its starting point, so without this step the case
    // folders would nest inside each other.
    fs::current_path(outside_);
    tmpdir = saved_tmpdir_;
  }
  std::string here() const { return fs::current_path().string(); }

 private:
  fs::path outside_;
  std::string saved_tmpdir_;
};

// ---- Processes ----------------------------------------------------------------

TEST_F(ProcessTest, ExitCodesOfFinishedPrograms) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    // The program's own exit status, or 128 plus the signal number when a signal ended it. The
    // last case has sh send itself SIGTERM, which is 15, so 143 is expected.
    int32_t code;
  } cases[] = {
      {"/bin/true", {}, 0},
      {"/bin/false", {}, 1},
      {"false", {}, 1},  // found on PATH
      {"sh", {"-c", "exit 7"}, 7},
      {"sh", {"-c", "kill -TERM $$"}, 128 + SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    ProcessHandle p = OPEN_PROCESS(c.program, c.args, true, false);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(WAIT_FOR_PROCESS(p, 5000), c.code);
    // Waiting uses up the handle and leaves the caller's variable null.
    EXPECT_EQ(p, nullptr);
  }
}

TEST_F(ProcessTest, AProgramThatCannotStartGivesADistinctNegative) {
  ProcessHandle p = OPEN_PROCESS("tw-no-such-program", {"an arg"}, true, false);
  EXPECT_EQ(p, nullptr);
  // The log puts quotes around an argument that holds a space, so its bounds stay visible.
  EXPECT_THAT(log_text(), HasSubstr("CreateProcess(tw-no-such-program, 'an arg') failed: No such file or directory"));
  // A failed start leaves a null handle, and waiting for or polling that null reports the failed
  // start, so callers can check once at the end.
  EXPECT_EQ(WAIT_FOR_PROCESS(p, 100), kProcessNotStarted);
  int32_t code = 0;
  EXPECT_FALSE(PROCESS_RUNNING(p, code));
  EXPECT_EQ(code, kProcessNotStarted);
  EXPECT_EQ(OPEN_CONSOLE_PROCESS("./missing/program", {}), nullptr);
  // Exit statuses and 128 plus a signal number are never negative, so a negative code can't be
  // mistaken for one from the program.
  EXPECT_LT(kProcessNotStarted, 0);
  EXPECT_NE(kProcessNotStarted, kProcessKilled);
  EXPECT_NE(kProcessWaitFailed, kProcessKilled);
}

TEST_F(ProcessTest, AProgramThatCannotBeWaitedForGivesADistinctNegative) {
  // With SIGCHLD ignored the system reaps children itself.
  struct sigaction ignore {}, saved {};
  // No zombie is kept in this mode, so there is no exit status left to collect and the system's
  // wait call ends with "No child processes".
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGCHLD, &ignore, &saved);
  ProcessHandle p = OPEN_PROCESS("/bin/true", {}, true, false);
  EXPECT_EQ(WAIT_FOR_PROCESS(p, 5000), kProcessWaitFailed);
  EXPECT_THAT(log_text(), HasSubstr("process_running failed: No child processes"));
  ProcessHooksGuard guard;
  process_hooks.DOWAIT = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
  EXPECT_EQ(SPAWN_AND_WAIT("/bin/true", {}, false), "Failed to run true, errorcode -4");
  // Only EXPECT checks come before this, and they don't leave the test, so the restore is reached.
  // If SIGCHLD stayed ignored, later cases could not collect exit codes.
  sigaction(SIGCHLD, &saved, nullptr);
}

TEST_F(ProcessTest, KillingASleepingProcess) {
  ProcessHandle p = OPEN_PROCESS("sleep", {"30"}, true, false);
  ASSERT_NE(p, nullptr);
  // Copied now because the cleanup below sets p to null.
  const pid_t pid = p->pid;
  // An exit code no program can give, to show that polling a running process leaves the variable
  // untouched.
  int32_t code = -99;
  EXPECT_TRUE(PROCESS_RUNNING(p, code));
  EXPECT_EQ(code, -99);
  KILL_PROCESS(p);
  EXPECT_FALSE(PROCESS_RUNNING(p, code));
  // SIGKILL is 9, so the code is 137.
  EXPECT_EQ(code, 128 + SIGKILL);
  KILL_PROCESS(p);  // already ended: nothing to do
  CLEANUP_PROCESS(p);
  EXPECT_EQ(p, nullptr);
  // State 0, and not 'Z', shows that the child was collected as well as killed.
  EXPECT_EQ(process_state(pid), 0);
  CLEANUP_PROCESS(p);
  KILL_PROCESS(nullptr);
}

TEST_F(ProcessTest, WaitingWithATimeOut) {
  ProcessHandle p = OPEN_PROCESS("sleep", {"30"}, true, false);
  ASSERT_NE(p, nullptr);
  const pid_t pid = p->pid;
  // Polls for up to 50 ms with no place given for an exit code, and the sleep outlasts it.
  EXPECT_TRUE(_PROCESS_RUNNING(p, nullptr, 50));
  auto start = std::chrono::steady_clock::now();
  // A time-out gives its own code and not 137, so the caller can tell it from a program that
  // something else killed.
  EXPECT_EQ(WAIT_FOR_PROCESS(p, 100), kProcessKilled);
  EXPECT_LT(seconds_since(start), 2.0);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(process_state(pid), 0);

  // A program that ends within the time-out is not kept waiting for.
  p = OPEN_PROCESS("sleep", {"0.05"}, true, false);
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(WAIT_FOR_PROCESS(p, 10000), 0);
  EXPECT_LT(seconds_since(start), 2.0);
}

TEST_F(ProcessTest, CleaningUpARunningProcessLetsItRunOn) {
  ProcessHandle p = OPEN_PROCESS("sh", {"-c", "sleep 0.2; touch ran-on"}, true, false);
  ASSERT_NE(p, nullptr);
  const pid_t pid = p->pid;
  CLEANUP_PROCESS(p);
  EXPECT_EQ(p, nullptr);
  // The handle is gone and nobody has waited for the child, so it may stay a zombie here, which
  // process_ends accepts.
  ASSERT_TRUE(process_ends(pid));
  EXPECT_TRUE(exists("ran-on"));
  // The next start reaps it.
  ProcessHandle q = OPEN_PROCESS("/bin/true", {}, true, false);
  EXPECT_EQ(process_state(pid), 0);
  WAIT_FOR_PROCESS(q, 5000);
}

TEST_F(ProcessTest, ArgumentsArePassedLiterally) {
  // The checks below pick these by index. The empty string, args[5], is not given to touch because
  // no file can have an empty name.
  const std::vector<std::string> args = {
      "a; touch pwned", "$(touch pwned2)", "`touch pwned3`", "it's \"quoted\"", "with  spaces", "", "*", "-n"};
  // touch makes one file per argument, each named exactly as given.
  ProcessHandle p = OPEN_PROCESS("touch", {"--", args[0], args[1], args[2], args[3], args[4], args[6]}, true, false);
  ASSERT_EQ(WAIT_FOR_PROCESS(p, 5000), 0);
  for (const char* name : {"a; touch pwned", "$(touch pwned2)", "`touch pwned3`", "it's \"quoted\"", "with  spaces", "*"})
    EXPECT_TRUE(exists(name)) << name;
  // These would appear if a shell had interpreted any of the arguments.
  for (const char* name : {"pwned", "pwned2", "pwned3"}) EXPECT_FALSE(exists(name)) << name;

  // Each argument comes back whole over a piped process's channel.
  IPCChannel* channel = nullptr;
  // printf reuses its format for each remaining argument, so five arguments make five lines. The
  // brackets make the empty one and the double spaces visible.
  p = OPEN_PIPED_PROCESS("printf", {"[%s]\\n", args[0], args[3], args[4], args[5], args[7]}, channel);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(channel, nullptr);
  // The lines are read after the program has ended, so its output must outlive it in the channel.
  // The text is short enough to be written without a reader.
  EXPECT_EQ(WAIT_FOR_PROCESS(p, 5000), 0);
  std::vector<std::string> lines;
  std::string line;
  while (CHANNEL_INPUT_LINE(channel, line)) lines.push_back(line);
  EXPECT_THAT(lines, ElementsAre("[a; touch pwned]", "[it's \"quoted\"]", "[with  spaces]", "[]", "[-n]"));
  CHANNEL_CLOSE(channel);
}

TEST_F(ProcessTest, PipedProcessTalksBothWays) {
  IPCChannel* channel = nullptr;
  IPCChannel* stale = nullptr;
  ProcessHandle first = OPEN_PIPED_PROCESS("/bin/true", {}, stale);
  ASSERT_NE(first, nullptr);
  WAIT_FOR_PROCESS(first, 5000);
  // The channel from the first process was never closed, so stale is still open here. That is
  // logged as an error, yet the start goes ahead and stale then belongs to cat.
  ProcessHandle p = OPEN_PIPED_PROCESS("cat", {}, stale);
  EXPECT_THAT(log_text(), HasSubstr("Error: open_piped_process found open IPCChannel argument"));
  ASSERT_NE(p, nullptr);
  channel = stale;
  ASSERT_TRUE(CHANNEL_WRITE_LINE(channel, "echo me"));
  std::string line;
  int got = 0;
  // A read can come back empty before cat has answered, so this tries up to 1000 times with 1 ms
  // pauses, and stops early if the channel becomes null.
  for (int i = 0; i < 1000 && !got && channel; i++) {
    got = CHANNEL_INPUT_LINE(channel, line);
    if (!got) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(got, 1);
  EXPECT_EQ(line, "echo me");
  CHANNEL_CLOSE(channel);  // cat reads the end of its input and stops
  EXPECT_EQ(WAIT_FOR_PROCESS(p, 5000), 0);

  EXPECT_EQ(OPEN_PIPED_PROCESS("tw-no-such-program", {}, channel), nullptr);
  // A failed start leaves the channel null, so there is nothing to close.
  EXPECT_EQ(channel, nullptr);
}

TEST_F(ProcessTest, ProcessPaths) {
  EXPECT_EQ(GET_PROCESS_PATH(getpid()), fs::read_symlink("/proc/self/exe").string());
  // Far above the highest pid Linux hands out, so no such process can exist.
  EXPECT_EQ(GET_PROCESS_PATH(999999999), "");
  EXPECT_EQ(GET_PROCESS_PATH(0), "");

  // Ended but not yet waited for.
  ProcessHandle p = OPEN_PROCESS("/bin/true", {}, true, false);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(process_ends(p->pid));
  // A zombie has no executable link left in /proc, so the path is empty although the pid still
  // exists.
  EXPECT_EQ(GET_PROCESS_PATH(p->pid), "");
  EXPECT_THAT(log_text(), HasSubstr("pid " + std::to_string(p->pid) + " image true may have crashed, exitcode 0"));
  WAIT_FOR_PROCESS(p, 1000);
}

// ---- Command lines ------------------------------------------------------------

TEST_F(ProcessTest, SafeShellRunsACommandLine) {
  EXPECT_EQ(SAFE_SHELL("exit 3", 5, false), 3);
  EXPECT_EQ(SAFE_SHELL("echo one > a.txt; echo two >> a.txt", 5, true), 0);
  EXPECT_EQ(read_file_bytes("a.txt"), "one\ntwo\n");
  EXPECT_THAT(log_text(), HasSubstr("echo one > a.txt; echo two >> a.txt"));
  // 127 is the shell's status for a command it can't find.
  EXPECT_EQ(SAFE_SHELL("-x", 5, false), 127);  // a command, not an option of the shell
}

TEST_F(ProcessTest, SafeShellKillsTheWholeCommandAfterItsTimeOut) {
  auto start = std::chrono::steady_clock::now();
  // The shell puts sleep in the background, notes its pid and waits, so killing the shell alone
  // would leave sleep running. The time-out is in seconds.
  EXPECT_EQ(SAFE_SHELL("sleep 30 & echo $! > child.pid; wait", 0.3, false), kProcessKilled);
  EXPECT_LT(seconds_since(start), 3.0);
  const pid_t child = std::atoi(read_file_bytes("child.pid").c_str());
  // Empty text would turn into pid 0, which has no /proc entry, and process_ends would then pass
  // without proving anything.
  ASSERT_GT(child, 0);
  EXPECT_TRUE(process_ends(child));
}

TEST_F(ProcessTest, RunAndGetOutputCapturesBothStreams) {
  std::string out, err;
  EXPECT_EQ(RUN_AND_GET_OUTPUT("/bin/echo hello   ", out, err, false), 0);
  EXPECT_EQ(out, "hello\n");
  EXPECT_EQ(err, "");

  // Error text with exit code 0 still counts as a failure and is logged.
  EXPECT_EQ(RUN_AND_GET_OUTPUT("echo oops >&2; echo out # a comment", out, err, false), 0);
  EXPECT_EQ(out, "out\n");
  EXPECT_EQ(err, "oops\n");
  EXPECT_THAT(log_text(), HasSubstr("safe_shell(echo oops >&2; echo out # a comment)=0 stderr:oops"));

  err = "";
  EXPECT_EQ(RUN_AND_GET_OUTPUT("printf 'a\\nb'; exit 5", out, err, true), 5);
  // printf ends without a newline here, and the captured text gains one.
  EXPECT_EQ(out, "a\nb\n");
  // With the last argument true the command text is left out of the log line, while the call
  // above, with false, shows it.
  EXPECT_THAT(log_text(), HasSubstr("safe_shell()=5 stderr:"));

  // No temporary file is left behind.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(".")) {
    std::string name = entry.path().filename().string();
    if (name.starts_with("temp_")) left.push_back(name);
  }
  EXPECT_TRUE(left.empty());
}

TEST_F(ProcessTest, RunAndGetOutputCanIgnoreTheErrorStream) {
  // The error string is read as well as written: this value on entry asks for the error stream not
  // to be captured, and it stays unchanged.
  std::string out, err = "<ignore>";
  // Marks where this call's log text starts, so that earlier entries can't affect the checks.
  const size_t before = log_text().size();
  EXPECT_EQ(RUN_AND_GET_OUTPUT("echo visible; echo hidden >&2", out, err, true), 0);
  EXPECT_EQ(out, "visible\n");
  EXPECT_EQ(err, "<ignore>");
  const std::string logged = log_text().substr(before);
  EXPECT_THAT(logged, HasSubstr("temp_stdout."));
  EXPECT_THAT(logged, Not(HasSubstr(" 2> ")));
}

TEST_F(ProcessTest, RunAndGetOutputReportsFailedRedirection) {
  tmpdir = here() + "/no-such-folder/";
  std::string out = "old", err;
  // A failed redirection shifts the code by 4000: -4445 becomes -445 here and 2 becomes 4002
  // below. Both lie outside 0 to 255, the range of real exit statuses.
  EXPECT_EQ(RUN_AND_GET_OUTPUT("echo hello", out, err, false), -4445 + 4000);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "(redirection failed)");
  err = "<ignore>";
  EXPECT_EQ(RUN_AND_GET_OUTPUT("exit 2", out, err, false), 2 + 4000);
}

// ---- Helper programs ----------------------------------------------------------

std::string console_backend() { return "console"; }
// The hook function can't see the test's locals, so it reports through this counter, which the
// test sets to zero first.
int console_redraws = 0;
void count_redraw() { console_redraws++; }

TEST_F(ProcessTest, SpawnAndWaitUnderTheConsoleBackend) {
  ProcessHooksGuard guard;
  process_hooks.gfx_backend_name = &console_backend;
  process_hooks.clear_and_show_page = &count_redraw;
  console_redraws = 0;
  EXPECT_EQ(SPAWN_AND_WAIT("/bin/true", {}, true), "");
  EXPECT_EQ(console_redraws, 1);
  EXPECT_THAT(log_text(), HasSubstr("spawn_and_wait \"/bin/true\" "));
  EXPECT_EQ(SPAWN_AND_WAIT("/bin/false", {}, true), "false reported failure, errorcode 1");
  // The last argument decides whether a program's own non-zero status is reported. A helper that
  // can't be started is reported even with false, as the next line shows.
  EXPECT_EQ(SPAWN_AND_WAIT("/bin/false", {}, false), "");
  EXPECT_EQ(SPAWN_AND_WAIT("./tw-no-such-program", {}, false), "Failed to run tw-no-such-program, errorcode -3");
  EXPECT_EQ(SPAWN_AND_WAIT("touch", {"made by; touch pwned"}, true), "");
  EXPECT_TRUE(exists("made by; touch pwned"));
  EXPECT_FALSE(exists("pwned"));
}

TEST_F(ProcessTest, SpawnAndWaitKillsASlowConsoleHelper) {
  ProcessHooksGuard guard;
  process_hooks.gfx_backend_name = &console_backend;
  auto start = std::chrono::steady_clock::now();
  // The call is given no time-out, so the limit of about five seconds seen below is built in for
  // the console backend.
  EXPECT_EQ(SPAWN_AND_WAIT("sleep", {"30"}, false), "Failed to run sleep, errorcode -2");
  EXPECT_GE(seconds_since(start), 4.9);
  EXPECT_LT(seconds_since(start), 8.0);
}

// A graphics layer that records the box and presses ESC on a chosen tick.
struct FakeScreen {
  // Everything is static because the hooks are lambdas without captures, which can reach static
  // members but no object.
  static inline std::vector<std::string> boxes;
  static inline std::vector<int32_t> tick_lengths;
  static inline int ticks = 0;
  static inline int esc_on_tick = -1;
  static inline int key_releases = 0;

  // Clears the recordings and replaces hooks without saving them, so the caller must already hold
  // a ProcessHooksGuard. It also resets esc_on_tick to -1, which no tick matches, so a test must
  // choose its tick after this call.
  static void install() {
    boxes.clear();
    tick_lengths.clear();
    ticks = 0;
    esc_on_tick = -1;
    key_releases = 0;
    process_hooks.gfx_backend_name = [] { return std::string("sdl2"); };
    process_hooks.WAITFORKEYRELEASE = [] { key_releases++; };
    // Records the requested length and counts the tick without sleeping. The real pause is the 5
    // ms in DOWAIT, so many 400 ms ticks pass in a fraction of a second.
    process_hooks.SETWAIT = [](int32_t ms) {
      tick_lengths.push_back(ms);
      ticks++;
    };
    // The key reads as pressed while the count equals the chosen tick and as released again once
    // the next tick begins.
    process_hooks.KEYVAL = [](int32_t key) { return key == -9 && ticks == esc_on_tick ? 2 : 0; };
    process_hooks.show_wait_box = [](const std::string& text, const std::string& hint) {
      boxes.push_back(text + "|" + hint);
    };
    process_hooks.DOWAIT = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
  }
};

TEST_F(ProcessTest, SpawnAndWaitShowsAWaitingBoxAndCanBeCancelled) {
  ProcessHooksGuard guard;
  FakeScreen::install();
  FakeScreen::esc_on_tick = 7;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SPAWN_AND_WAIT("/bin/sleep", {"30"}, true), "User cancelled.");
  EXPECT_LT(seconds_since(start), 3.0);
  EXPECT_EQ(FakeScreen::key_releases, 1);
  EXPECT_THAT(FakeScreen::tick_lengths, testing::Each(400));
  // Cancelling on tick 7 leaves six boxes. The dots run 1, 2, 3, 4, 0, 1 and are padded with
  // spaces to five characters, so the text keeps its width.
  EXPECT_THAT(FakeScreen::boxes,
              ElementsAre("Please wait, running sleep.    |\nPress ESC to cancel",
                          "Please wait, running sleep..   |\nPress ESC to cancel",
                          "Please wait, running sleep...  |\nPress ESC to cancel",
                          "Please wait, running sleep.... |\nPress ESC to cancel",
                          "Please wait, running sleep     |\nPress ESC to cancel",
                          "Please wait, running sleep.    |\nPress ESC to cancel"));
  // ESC kills the helper.
  FakeScreen::install();
  // Later than before, to give the shell time to write its pid file before it is killed.
  FakeScreen::esc_on_tick = 20;
  // exec lets sleep take over the shell's process, so the pid written is that of the helper
  // itself.
  EXPECT_EQ(SPAWN_AND_WAIT("sh", {"-c", "echo $$ > helper.pid; exec sleep 30"}, true), "User cancelled.");
  const pid_t helper = std::atoi(read_file_bytes("helper.pid").c_str());
  ASSERT_GT(helper, 0);
  EXPECT_EQ(process_state(helper), 0);
}

TEST_F(ProcessTest, SpawnAndWaitResultsWithABox) {
  ProcessHooksGuard guard;
  FakeScreen::install();
  // The short sleep keeps the helper alive long enough for at least one box to be drawn, and false
  // hides its status 4.
  EXPECT_EQ(SPAWN_AND_WAIT("sh", {"-c", "sleep 0.1; exit 4"}, false), "");
  EXPECT_FALSE(FakeScreen::boxes.empty());
  EXPECT_EQ(SPAWN_AND_WAIT("sh", {"-c", "exit 4"}, true), "sh reported failure, errorcode 4");
  EXPECT_EQ(SPAWN_AND_WAIT("/bin/true", {}, true), "");
  // With the box, a failed start has its own wording, with the path as given and no code, unlike
  // the text under the console backend.
  EXPECT_EQ(SPAWN_AND_WAIT("./tw-no-such-program", {}, true), "Could not run ./tw-no-such-program");
}

TEST_F(ProcessTest, SpawnAndWaitWithDefaultHooksJustWaits) {
  ProcessHooksGuard guard;
  process_hooks = default_process_hooks;
  EXPECT_EQ(SPAWN_AND_WAIT("sh", {"-c", "exit 9"}, true), "sh reported failure, errorcode 9");
  EXPECT_EQ(SPAWN_AND_WAIT("/bin/true", {}, true), "");
}

// ---- Documents ----------------------------------------------------------------

TEST_F(ProcessTest, OpenDocumentRunsXdgOpen) {
  PathGuard path;
  fs::create_directory("bin");
  write_script("bin/xdg-open", "printf '%s\\n' \"$@\" >> opened.txt\ncase \"$1\" in *missing*) exit 2;; esac\n");
  path.put_first(here() + "/bin");

  EXPECT_TRUE(OPEN_DOCUMENT("my doc; rm -rf x.txt"));
  // The name gains a leading "./" so that it can't be read as an option.
  EXPECT_TRUE(OPEN_DOCUMENT("-dash.txt"));
  EXPECT_EQ(read_file_bytes("opened.txt"), "my doc; rm -rf x.txt\n./-dash.txt\n");

  EXPECT_EQ(OS_OPEN_DOCUMENT("missing.txt"), "xdg-open: the file does not exist");
  EXPECT_FALSE(OPEN_DOCUMENT("missing.txt"));
  EXPECT_THAT(log_text(), HasSubstr("Couldn't open missing.txt: xdg-open: the file does not exist"));

  // This folder is never created, so no xdg-open can be found on PATH.
  path.only(here() + "/empty");
  EXPECT_THAT(OS_OPEN_DOCUMENT("x.txt"), StartsWith("can't run xdg-open: "));
}

TEST_F(ProcessTest, OpenDocumentDoesNotWaitForTheViewer) {
  PathGuard path;
  fs::create_directory("bin");
  // Sleeps longer than the five seconds allowed below, so waiting for the viewer to end would fail
  // the check. sleep itself is still found because put_first keeps the rest of PATH.
  write_script("bin/xdg-open", "exec sleep 6\n");
  path.put_first(here() + "/bin");
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(OPEN_DOCUMENT("slow.txt"));
  EXPECT_LT(seconds_since(start), 5.0);
}

// ---- Moving -------------------------------------------------------------------

TEST_F(ProcessTest, ShellMoveOfFiles) {
  fs::create_directory("from");
  fs::create_directory("to");
  struct Case {
    const char* what;
    std::string source, destination;
    bool destination_exists;
  } cases[] = {
      {"rename in one folder", "from/a.txt", "from/b.txt", false},
      {"into another folder", "from/a.txt", "to/a.txt", false},
      {"over an existing file", "from/a.txt", "to/old.txt", true},
      {"over an existing folder", "from/a.txt", "to/dir", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file_bytes(c.source, "new");
    // A folder with contents is the hard case: a plain rename can't put a file over a folder, and
    // an empty-folder removal would not clear it.
    if (c.destination_exists && c.destination.ends_with("dir")) {
      fs::create_directories(c.destination + "/inner");
      write_file_bytes(c.destination + "/inner/f", "x");
    } else if (c.destination_exists) {
      write_file_bytes(c.destination, "old");
    }
    EXPECT_TRUE(OS_SHELL_MOVE(c.source, c.destination));
    EXPECT_FALSE(exists(c.source));
    EXPECT_EQ(read_file_bytes(c.destination), "new");
  }
  // Nothing was left beside the replaced destinations.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator("to")) names.push_back(entry.path().filename().string());
  // Folder iteration has no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_THAT(names, ElementsAre("a.txt", "dir", "old.txt"));
}

TEST_F(ProcessTest, ShellMoveOfFolders) {
  fs::create_directories("src/sub");
  write_file_bytes("src/sub/f.txt", "payload");
  fs::create_directories("dest/stale");
  write_file_bytes("dest/stale/g.txt", "stale");
  // The destination is replaced, not merged and not moved into: sub ends up directly under dest
  // and the stale folder is gone.
  ASSERT_TRUE(OS_SHELL_MOVE("src", "dest"));
  EXPECT_FALSE(exists("src"));
  EXPECT_EQ(read_file_bytes("dest/sub/f.txt"), "payload");
  EXPECT_FALSE(exists("dest/stale"));

  write_file_bytes("file.txt", "in the way");
  ASSERT_TRUE(OS_SHELL_MOVE("dest", "file.txt"));
  EXPECT_EQ(read_file_bytes("file.txt/sub/f.txt"), "payload");
  // Moving something onto itself must succeed and change nothing. Clearing the destination first
  // would destroy the source.
  EXPECT_TRUE(OS_SHELL_MOVE("file.txt", "file.txt"));
  EXPECT_EQ(read_file_bytes("file.txt/sub/f.txt"), "payload");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
  EXPECT_THAT(names, testing::Each(Not(HasSubstr("replaced"))));
}

TEST_F(ProcessTest, ShellMoveFailuresKeepTheDestination) {
  write_file_bytes("keep.txt", "keep");
  // The missing source must be noticed before the destination is touched.
  EXPECT_FALSE(OS_SHELL_MOVE("missing.txt", "keep.txt"));
  EXPECT_EQ(read_file_bytes("keep.txt"), "keep");
  EXPECT_THAT(log_text(), HasSubstr("os_shell_move: src file missing.txt does not exist"));

  // A folder can't move into itself: the folder that was in the way comes back.
  fs::create_directories("outer/inner");
  write_file_bytes("outer/inner/precious", "precious");
  // The system refuses to rename a folder to a place below itself, and this shows up after
  // outer/inner has been put aside, so the move has to be undone.
  EXPECT_FALSE(OS_SHELL_MOVE("outer", "outer/inner"));
  EXPECT_THAT(log_text(), HasSubstr("os_shell_move: move failed: "));
  EXPECT_EQ(read_file_bytes("outer/inner/precious"), "precious");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator("outer")) names.push_back(entry.path().filename().string());
  // One entry means the old folder is back under its own name, with no second copy beside it.
  EXPECT_THAT(names, ElementsAre("inner"));
}

}  // namespace
