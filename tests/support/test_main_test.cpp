// The test entry point's output cap, seen from outside: this program run
// again on one of the disabled cases below, its output going to files.
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

// The status stays -1 if the program could not be started; on Linux that counts neither as an exit
// nor as a signal, so the callers' first assertion fails.
struct ProgramRun {
  int status = -1;  // as waitpid gives it
  std::string out;
  std::string err;
};

// This program on one case, with TW_TEST_OUTPUT_LIMIT at limit.
ProgramRun run_case(const std::string& test, const std::string& limit) {
  // An inherited limit is dropped before the new one is added, since with two entries getenv could
  // find the old one.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("TW_TEST_OUTPUT_LIMIT=", 0) != 0) env.emplace_back(*e);
  env.push_back("TW_TEST_OUTPUT_LIMIT=" + limit);
  // These pointers lead into the strings of env, so they are taken only once env has stopped
  // growing; a later push_back could move the strings.
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string filter = "--gtest_filter=" + test;
  // Resolved in the child before it runs the new image, when it still is this same program.
  std::string exe = "/proc/self/exe";
  std::string disabled = "--gtest_also_run_disabled_tests";
  char* argv[] = {exe.data(), filter.data(), disabled.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The files are opened before the new program starts and changes its folder, so they land in
  // this test's folder. As they are no terminal, the output cap applies. O_TRUNC lets one test run
  // several cases in turn.
  posix_spawn_file_actions_addopen(&actions, 1, "out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ProgramRun run;
  pid_t pid = -1;
  if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data()) == 0)
    waitpid(pid, &run.status, 0);
  posix_spawn_file_actions_destroy(&actions);
  run.out = read_file_bytes("out.txt");
  run.err = read_file_bytes("err.txt");
  return run;
}

TEST(TestOutputCapTest, AProgramWritingPastTheLimitIsStoppedWithAMessage) {
  ProgramRun run = run_case("TestOutputCapTest.DISABLED_WritesTwoMegabytes", "65536");
  ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status;
  EXPECT_EQ(WTERMSIG(run.status), SIGKILL);
  // The watcher forwards at most the limit itself; the 300 bytes leave room for its message.
  EXPECT_LE(run.out.size() + run.err.size(), 65536u + 300u);
  EXPECT_NE(run.err.find("test_main: the output passed 65536 bytes in "
                         "TestOutputCapTest.DISABLED_WritesTwoMegabytes; the test program was stopped"),
            std::string::npos)
      << run.err.substr(run.err.size() - std::min<size_t>(run.err.size(), 400));
}

TEST(TestOutputCapTest, OutputBelowTheLimitPassesWhole) {
  // A limit of 0 makes the entry point return before it sets up any pipe or watcher.
  ProgramRun run = run_case("TestOutputCapTest.DISABLED_WritesTwoMegabytes", "0");  // no limit
  ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_GE(run.out.size(), 1000000u);  // with gtest's lines
  EXPECT_EQ(run.err.size(), 1000000u);

  // This run does go through the watcher; the exact comparison of the error output shows that it
  // adds nothing and keeps the two streams apart.
  run = run_case("TestOutputCapTest.DISABLED_WritesALine", "65536");
  ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_NE(run.out.find("a line on standard output\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("[  PASSED  ] 1 test."), std::string::npos) << run.out;  // the last line came through
  EXPECT_EQ(run.err, "a line on standard error\n");
}

// Run only by the cases above.
TEST(TestOutputCapTest, DISABLED_WritesTwoMegabytes) {
  // 99 characters and a newline make 100 bytes, and 10000 lines make the 1000000 bytes checked
  // above.
  const std::string line(99, 'x');
  for (int i = 0; i < 10000; ++i) {  // a megabyte to each
    std::printf("%s\n", line.c_str());
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

TEST(TestOutputCapTest, DISABLED_WritesALine) {
  std::printf("a line on standard output\n");
  std::fprintf(stderr, "a line on standard error\n");
}

}  // namespace
