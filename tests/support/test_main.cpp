// Test entry point: every test program runs in a fresh private temporary folder,
// removed again at exit, so no test reads or writes outside it or the repo,
// and opens no real window or sound device unless a test asks for one.
// Each test runs in an empty folder of its own below it, between two runs of
// the program's state reset, and the environment is put back after it, so a
// program run as one process gives each test the fresh state that a process
// of its own would. What the program writes passes through a watcher that
// stops it past a limit (see cap_output).
#include "programreset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// ---- The output cap

// Bytes of standard output and error together that a test program may write.
// TW_TEST_OUTPUT_LIMIT sets another number; 0 sets none.
constexpr uint64_t kDefaultOutputLimit = uint64_t{8} << 20;
constexpr size_t kTestNameBytes = 512;

// The full name of the test that started last, shared with the watcher.
char* running_test = nullptr;

struct OutputWatcher {
  pid_t pid = -1;
  int saved_stdout = -1;  // the program's own standard output and error
  int saved_stderr = -1;
};
OutputWatcher watcher;

bool write_all(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t done = write(fd, data, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    data += done;
    n -= static_cast<size_t>(done);
  }
  return true;
}

// The watcher's loop: forwards both pipes to the program's own output and
// error until both close; past limit, says why on the error output and ends
// the program. Runs in a process of its own and never returns.
[[noreturn]] void watch_output(pid_t program, int out_pipe, int err_pipe, int to_stdout, int to_stderr,
                               uint64_t limit) {
  pollfd fds[2] = {{out_pipe, POLLIN, 0}, {err_pipe, POLLIN, 0}};
  const int targets[2] = {to_stdout, to_stderr};
  uint64_t total = 0;
  static char buffer[1 << 16];
  int open_pipes = 2;
  while (open_pipes > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      _exit(2);
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
        continue;
      }
      const uint64_t room = limit - total;
      if (static_cast<uint64_t>(n) > room) {
        write_all(targets[i], buffer, static_cast<size_t>(room));
        kill(program, SIGKILL);
        char name[kTestNameBytes];
        std::memcpy(name, running_test, kTestNameBytes);
        name[kTestNameBytes - 1] = '\0';
        char message[kTestNameBytes + 200];
        int length = std::snprintf(message, sizeof message,
                                   "\ntest_main: the output passed %llu bytes in %s; the test program was stopped "
                                   "(TW_TEST_OUTPUT_LIMIT sets the limit)\n",
                                   static_cast<unsigned long long>(limit), name[0] ? name : "no test yet");
        if (length > 0) write_all(to_stderr, message, std::min(static_cast<size_t>(length), sizeof message - 1));
        _exit(3);
      }
      write_all(targets[i], buffer, static_cast<size_t>(n));
      total += static_cast<uint64_t>(n);
    }
  }
  _exit(0);
}

// A test caught in a loop that writes (a library's warning repeated without
// end) would fill the disk through the log of whoever runs the program. Its
// standard output and error go through pipes to a watcher process instead,
// which passes them on and stops the program once they pass the limit. A
// process of its own, so that what a crash writes last is not lost and a
// program stuck in any way is still stopped. Not for a program writing to a
// terminal, nor for a death test's child, whose output gtest reads itself.
void cap_output(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0) return;
  if (isatty(STDOUT_FILENO) && isatty(STDERR_FILENO)) return;
  uint64_t limit = kDefaultOutputLimit;
  if (const char* text = std::getenv("TW_TEST_OUTPUT_LIMIT"); text && *text) limit = std::strtoull(text, nullptr, 10);
  if (limit == 0) return;

  void* shared = mmap(nullptr, kTestNameBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  int out_pipe[2], err_pipe[2];
  if (shared == MAP_FAILED || pipe(out_pipe) != 0) {
    std::perror("test_main: no output cap");
    return;
  }
  if (pipe(err_pipe) != 0) {
    std::perror("test_main: no output cap");
    close(out_pipe[0]);
    close(out_pipe[1]);
    return;
  }
  running_test = static_cast<char*>(shared);
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t program = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    close(out_pipe[1]);
    close(err_pipe[1]);
    watch_output(program, out_pipe[0], err_pipe[0], STDOUT_FILENO, STDERR_FILENO, limit);
  }
  close(out_pipe[0]);
  close(err_pipe[0]);
  if (pid < 0) {
    std::perror("test_main: no output cap");
    close(out_pipe[1]);
    close(err_pipe[1]);
    return;
  }
  watcher.pid = pid;
  watcher.saved_stdout = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  watcher.saved_stderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  dup2(out_pipe[1], STDOUT_FILENO);
  dup2(err_pipe[1], STDERR_FILENO);
  close(out_pipe[1]);
  close(err_pipe[1]);
}

// At the program's normal end: the program's own output back in place, and
// the watcher's last bytes passed on before the program ends, so that a shell
// that reads the output next finds all of it.
void end_output_cap() {
  if (watcher.pid <= 0) return;
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(watcher.saved_stdout, STDOUT_FILENO);
  dup2(watcher.saved_stderr, STDERR_FILENO);
  close(watcher.saved_stdout);
  close(watcher.saved_stderr);
  while (waitpid(watcher.pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  watcher.pid = -1;
}

void note_running_test(const testing::TestInfo& info) {
  if (!running_test) return;
  std::string name = std::string(info.test_suite_name()) + "." + info.name();
  name.resize(std::min(name.size(), kTestNameBytes - 1));
  std::memcpy(running_test, name.c_str(), name.size() + 1);
}

// ---- Fresh state for every test

class FreshStateListener : public testing::EmptyTestEventListener {
 public:
  explicit FreshStateListener(fs::path base) : base_(std::move(base)) {
    for (char** e = environ; e && *e; ++e) environment_.emplace_back(*e);
  }

  void OnTestStart(const testing::TestInfo& info) override {
    note_running_test(info);
    // Short: some tests check messages that quote paths inside it.
    folder_ = base_ / ("t" + std::to_string(++count_));
    std::error_code ec;
    fs::remove_all(folder_, ec);
    fs::create_directory(folder_, ec);
    if (ec || chdir(folder_.c_str()) != 0) {
      std::perror(("test_main: cannot enter " + folder_.string()).c_str());
      std::_Exit(2);
    }
    reset_program_state();
  }

  void OnTestEnd(const testing::TestInfo&) override {
    reset_program_state();
    restore_environment();
    std::error_code ec;
    if (chdir(base_.c_str()) == 0) fs::remove_all(folder_, ec);
  }

 private:
  void restore_environment() const {
    clearenv();
    for (const std::string& entry : environment_) {
      const size_t eq = entry.find('=');
      if (eq != std::string::npos) setenv(entry.substr(0, eq).c_str(), entry.c_str() + eq + 1, 1);
    }
  }

  fs::path base_;
  fs::path folder_;
  int count_ = 0;
  std::vector<std::string> environment_;  // "NAME=value" entries at program start
};

}  // namespace

int main(int argc, char** argv) {
  cap_output(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  // Here rather than in CTest's ENVIRONMENT, whose list the test discovery
  // cuts to its first entry; a driver set outside is kept.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);

  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/twtest.XXXXXX";
  if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) {
    perror("test_main: cannot make a temporary folder");
    return 2;
  }
  testing::UnitTest::GetInstance()->listeners().Append(new FreshStateListener(pattern));
  int rc = RUN_ALL_TESTS();
  if (chdir("/") == 0) {
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
  }
  end_output_cap();
  return rc;
}
