// Runs the real tarnwick binary the way a user would and looks at what it
// printed, its exit status and what it left in its folder.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int status = -1;  // exit status, or -1 when it didn't exit normally
  int signal = 0;   // the signal that ended it, or 0
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs tarnwick with args in folder, standard input from /dev/null, with the
// environment variables named in unset removed (this program sets
// SDL_VIDEODRIVER=dummy for itself and its children). With stop_when, the
// program is sent stop_signal once it answers true (polled, for 30 s at most).
RunResult run_tarnwick(const std::vector<std::string>& args, const fs::path& folder,
                       const std::vector<const char*>& unset = {}, const std::function<bool()>& stop_when = {},
                       int stop_signal = SIGTERM) {
  const fs::path errfile = folder / "stderr.txt";
  int pipefd[2];
  if (pipe(pipefd) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("TMPDIR", (folder / "tmp").c_str(), 1);
    for (const char* name : unset) unsetenv(name);
    FILE* err = std::fopen(errfile.c_str(), "w");
    if (err) dup2(fileno(err), STDERR_FILENO);
    dup2(pipefd[1], STDOUT_FILENO);
    close(pipefd[0]);
    close(pipefd[1]);
    FILE* devnull = std::fopen("/dev/null", "r");
    if (devnull) dup2(fileno(devnull), STDIN_FILENO);
    alarm(60);  // a run that waits for ever ends by SIGALRM (status -1)
    std::vector<char*> argv{const_cast<char*>(TARNWICK_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(TARNWICK_BINARY, argv.data());
    _exit(127);
  }
  close(pipefd[1]);
  if (stop_when) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!stop_when() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(pid, stop_signal);
  }
  RunResult run;
  char buf[4096];
  ssize_t n;
  while ((n = read(pipefd[0], buf, sizeof buf)) > 0) run.out.append(buf, static_cast<size_t>(n));
  close(pipefd[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) run.signal = WTERMSIG(wstatus);
  std::ifstream err(errfile, std::ios::binary);
  run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  fs::remove(errfile);
  return run;
}

class CliTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::current_path() / "run";
    fs::remove_all(folder_);  // what an earlier test of this process left
    fs::create_directories(folder_ / "tmp");
  }
  // Every run here ends before a game: none may leave its run folder behind.
  void TearDown() override { EXPECT_TRUE(fs::is_empty(folder_ / "tmp")) << "a run folder was left behind"; }
  fs::path folder_;
};

TEST_F(CliTest, VersionAndHelpExitZeroAndLeaveNoLog) {
  RunResult version = run_tarnwick({"-version"}, folder_);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("TARNWICK ", 0), 0u) << version.out;

  RunResult help = run_tarnwick({"--help"}, folder_);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: tarnwick [options]", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("-maxfps fps"), std::string::npos);

  EXPECT_FALSE(fs::exists(folder_ / "g_debug.txt"));
}

TEST_F(CliTest, HelpShowsTheMaxfpsGivenBeforeIt) {
  RunResult help = run_tarnwick({"-maxfps", "30", "-help"}, folder_);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("skip frames (default 30)"), std::string::npos) << help.out;
}

// Every built-in graphics backend that -help offers loads, directx (a library
// this folder doesn't hold) is refused as not loaded, and -version's build
// text names the same ones.
TEST_F(CliTest, HelpOffersBackendsThatLoadAndTheLibraryOne) {
  RunResult help = run_tarnwick({"-help"}, folder_);
  const std::string marker = "This build supports:\n";
  const size_t at = help.out.find(marker);
  ASSERT_NE(at, std::string::npos) << help.out;
  const size_t from = at + marker.size();
  const std::string line = help.out.substr(from, help.out.find("(tried in that order)", from) - from);
  std::istringstream words(line);
  std::vector<std::string> names;
  for (std::string name; words >> name;) names.push_back(name);
  ASSERT_FALSE(names.empty()) << help.out;
  std::string joined;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    joined += (joined.empty() ? "" : "+") + name;
    RunResult run = run_tarnwick({"-gfx", name, "-help"}, folder_);
    if (name == "directx") {
      EXPECT_NE(run.status, 0);
      EXPECT_NE(run.out.find("gfx_directx could not be loaded!"), std::string::npos) << run.out;
      continue;
    }
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("Backend-specific options for gfx_" + name + ":"), std::string::npos) << run.out;
  }
  EXPECT_EQ(joined, "sdl2+directx+classic");
  RunResult version = run_tarnwick({"-version"}, folder_);
  EXPECT_NE(version.out.find(" gfx_" + joined + "/"), std::string::npos) << version.out;
}

TEST_F(CliTest, ArgumentsFileIsReadFromTheCurrentFolder) {
  FILE* f = std::fopen((folder_ / "tarnwick_arguments.txt").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("-version\n", f);
  std::fclose(f);
  RunResult run = run_tarnwick({}, folder_);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("TARNWICK ", 0), 0u) << run.out;
}

TEST_F(CliTest, BadOptionValuesExitNonZero) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"-gfx", "nonsuch"}, "\"nonsuch\" is not a valid graphics backend"},
      {{"-gfx", "sdlpp"}, "gfx_sdlpp support is not enabled in this build"},
      {{"-log", "no/such/folder"}, ""},
      {{"-maxfps", "abc"}, "--maxfps: invalid fps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    RunResult run = run_tarnwick(c.args, folder_);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
  }
}

// Without a display, SDL would fall back on a driver that shows nothing and
// the player would wait for keys nobody can press: it says so and ends.
TEST_F(CliTest, NoDisplayIsAnErrorWhenNoVideoDriverWasChosen) {
  if (fs::exists("/dev/dri")) GTEST_SKIP() << "a KMS display may answer here";
  RunResult run = run_tarnwick({}, folder_, {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"});
  EXPECT_GT(run.status, 0) << "it should exit with an error, not wait";
  EXPECT_NE(run.err.find("no display: "), std::string::npos) << run.err << run.out;
}

// A crash (here a SIGSEGV sent while the file browser waits) ends the program
// by that signal after telling, on standard error, where the crash report is
// and whom to send it to: the game's author, since the build names no address.
TEST_F(CliTest, CrashNamesTheReportAndAsksToSendItToTheGamesAuthor) {
  // The debug log is started after the crash handler is in place.
  const RunResult run = run_tarnwick(
      {}, folder_, {}, [&] { return fs::exists(folder_ / "g_debug.txt"); }, SIGSEGV);
  EXPECT_EQ(run.signal, SIGSEGV);
  const std::string& err = run.err;
  const fs::path report = fs::canonical(folder_) / "tarnwick-crash-report.txt";
  EXPECT_NE(err.find("The engine has crashed! Sorry :(\n\nA crash report has been written to\n" + report.string() +
                     "\n\nPlease send it and g_debug.txt or s_debug.txt\nto the game's author\n"
                     "with a description of what you were doing."),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find('@'), std::string::npos) << err;
  EXPECT_TRUE(fs::exists(report));
  // A crashed run leaves its folder for the next run's housekeeping.
  fs::remove_all(folder_ / "tmp");
  fs::create_directories(folder_ / "tmp");
}

}  // namespace
