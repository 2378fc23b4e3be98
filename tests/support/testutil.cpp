/*
 * Lets tests observe and change state that the whole process shares: the error callback, the debug
 * log, environment variables, the current folder, the debug hooks and open files or channels. Most
 * of it comes as guard objects that make a change in the constructor and undo it or release what
 * they hold in the destructor, so they should end in reverse order of creation. The debug log is
 * found by a relative path, so the log helpers act on the one in the current folder.
 */
#include "testutil.h"

#include "os/fileio.h"
#include "os/filelayer.h"
#include "os/ipc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// The error callback is a plain function without an object, so it finds its capture here. There is
// one slot: a newer capture takes over from an older one.
ReportCapture* active_capture = nullptr;

const char kDebugLog[] = "g_debug.txt";

int record_screen(const std::string& text, const std::string& foot) {
  error_screens.push_back(text + foot);
  return 0;
}
bool display_on() { return true; }

// Each test program starts as the program does after LOWLEVEL_INIT: reports
// of the error bridge reach the debug log.
class DebugLogEnvironment : public testing::Environment {
 public:
  void SetUp() override { INSTALL_DEBUG_LOG(); }
};
// Registered during static initialisation, before main runs the tests; gtest takes ownership of
// the object.
[[maybe_unused]] testing::Environment* const debug_log_environment =
    testing::AddGlobalTestEnvironment(new DebugLogEnvironment);
}  // namespace

ReportCapture::ReportCapture() {
  active_capture = this;
  set_error_callback(&ReportCapture::record);
}

ReportCapture::~ReportCapture() {
  set_error_callback(nullptr);
  active_capture = nullptr;
}

void ReportCapture::record(errorlevel level, const char* msg) {
  // A null message is recorded as an empty string.
  if (active_capture) active_capture->reports_.push_back({level, msg ? msg : ""});
}

std::string ReportCapture::only() const {
  // A wrong count fails the test but still returns: the last message if there are several, an
  // empty string if there are none.
  EXPECT_EQ(reports_.size(), 1u);
  return reports_.empty() ? std::string() : reports_.back().message;
}

std::string read_file_bytes(const std::string& path) {
  // A file that can't be opened reads as an empty string, so callers can't tell it from an empty
  // file.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// ---- The debug log

std::string log_text() { return read_file_bytes(kDebugLog); }

void trim_log(int64_t bytes) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(kDebugLog, ec);
  // The log is emptied entirely, not cut down to the limit: with a limit of 100, a log of 150
  // bytes becomes 0 and one of 100 stays.
  if (!ec && static_cast<int64_t>(size) > bytes) std::filesystem::resize_file(kDebugLog, 0, ec);
}

int log_count(const std::string& text) {
  std::string log = log_text();
  int n = 0;
  // The search resumes one character on, so overlapping matches count: "aa" occurs twice in "aaa".
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

namespace {

size_t log_size() {
  std::error_code ec;
  const auto size = std::filesystem::file_size(kDebugLog, ec);
  // A missing log counts as size 0, so a watch begun before the log exists later returns all of
  // it.
  return ec ? 0 : static_cast<size_t>(size);
}

}  // namespace

// Only the part after start_ is read: a long test's watches don't copy the
// whole log each time.
LogWatch::LogWatch() : start_(log_size()) {}

std::string LogWatch::text() const {
  if (log_size() < start_) return log_text();  // a new log
  std::ifstream in(kDebugLog, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(start_));
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// ---- Process state

EnvGuard::EnvGuard(const char* name, const char* value) : name_(name) {
  // The old value is copied before the change, as setenv may invalidate getenv's pointer. If the
  // variable was unset, old_ stays empty and the destructor unsets it again.
  if (const char* old = std::getenv(name)) old_ = old;
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

EnvGuard::~EnvGuard() {
  if (old_)
    setenv(name_.c_str(), old_->c_str(), 1);
  else
    unsetenv(name_.c_str());
}

FreshFolder::FreshFolder() {
  old_ = fs::current_path();
  std::string name = (old_ / "case.XXXXXX").string();
  // mkdtemp replaces the X's in name itself; if it fails, the current folder stays as it was.
  if (mkdtemp(name.data())) fs::current_path(name);
}

// Only leaves the folder; its files stay on disk.
FreshFolder::~FreshFolder() { fs::current_path(old_); }

CaseFolder::CaseFolder(const std::string& prefix) {
  // Needs a running test, whose name it takes. An existing folder is accepted, along with any
  // files in it.
  path_ = fs::current_path() / (prefix + testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::create_directories(path_);
  // A fatal failure here skips the test (ASSERT can't return from a constructor).
  [this] { ASSERT_EQ(chdir(path_.c_str()), 0) << path_; }();
}

CaseFolder::~CaseFolder() { EXPECT_EQ(chdir(path_.parent_path().c_str()), 0) << path_; }

void child_output_to_stderr() {
  // Works on the descriptor, so printf and direct writes are both redirected.
  dup2(STDERR_FILENO, STDOUT_FILENO);
  if (!std::freopen("/dev/null", "r", stdin)) std::perror("freopen");
}

bool wait_until(const std::function<bool()>& done, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The condition is tested before the deadline, so it runs at least once even with 0 seconds.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// ---- Debug hooks

std::vector<std::string> error_screens;

void record_error_screens() {
  debug_hooks.display_available = &display_on;
  debug_hooks.show_error_screen = &record_screen;
  debug_hooks.SEND_BUG_REPORT = &no_bug_report;
  // Each call starts with an empty list; the hooks themselves stay in place afterwards.
  error_screens.clear();
}

bool no_bug_report(const std::string&) { return false; }

// ---- Files and channels

OpenFile::OpenFile(const std::string& path, int32_t flags) {
  EXPECT_EQ(OPENFILE(path, flags, fnum), 0) << path;
}

OpenFile::~OpenFile() {
  if (fnum) FILE_CLOSE(fnum);
}

EditorChannel::EditorChannel() {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) == 0) {
    // The program's side gets one end of the socket pair, and the test keeps the other in fd.
    channel = channel_from_fd(sv[0]);
    fd = sv[1];
  }
}

EditorChannel::~EditorChannel() {
  CHANNEL_CLOSE(channel);
  // After hang_up fd is -1, so the descriptor isn't closed twice.
  if (fd >= 0) close(fd);
}

void EditorChannel::send_text(const std::string& text) const {
  // MSG_NOSIGNAL turns a closed far end into a failed assertion instead of a SIGPIPE that would
  // end the program.
  ASSERT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
}

std::string EditorChannel::received() const {
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0) text.append(buf, n);
  return text;
}

void EditorChannel::hang_up() {
  close(fd);
  fd = -1;
}
