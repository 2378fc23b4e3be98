#include "fuzzsupport.h"

#include "os/debug.h"
#include "os/filelayer.h"
#include "os/workingdir.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/mman.h>
#include <unistd.h>

namespace fuzz {

namespace fs = std::filesystem;

namespace {

bool verbose = false;
int bug_reports_expected = 0;

// The engine's own "this is a bug" levels: a reader must never raise them,
// whatever its input.
bool bug_level(errorlevel level) { return level == errBug || level == errShowBug || level == errFatalBug; }

[[noreturn]] void bug_report(errorlevel level, const char* msg) {
  finding("bug-level report (level " + std::to_string(static_cast<int>(level)) + "): " + (msg ? msg : ""));
}

// Reports on damaged data at the other levels, fatal ones too, come back here
// and return (every caller returns safely after them); TW_FUZZ_VERBOSE shows
// them while a finding is being studied.
void keep_report(errorlevel level, const char* msg) {
  if (bug_level(level) && bug_reports_expected == 0) bug_report(level, msg);
  if (verbose) std::fprintf(stderr, "report %d: %s\n", static_cast<int>(level), msg ? msg : "");
}

// debugc, showerror and showbug: the bridge's defaults would end the process
// at levels 9 to 11 before the harness could tell a bug from bad data.
void keep_level(CallSite, errorlevel level, const char* msg) { keep_report(level, msg); }

void keep_error_screen(CallSite, const char* msg, bool isfatal, bool isbug) {
  if (isbug && bug_reports_expected == 0) bug_report(isfatal ? errFatalBug : errShowBug, msg);
  keep_report(isfatal ? errFatalError : errShowError, msg);
}

bool no_bug_report(const std::string&) { return false; }

std::string base_folder() {
  // The runner's own folder, which it removes even after a crash.
  const char* runner = std::getenv("TW_FUZZ_TMPDIR");
  if (runner && *runner) return runner;
  if (access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir && *tmpdir ? tmpdir : "/tmp";
}

void remove_folder_at_exit() {
  std::error_code ec;
  close_lazily_closed_files();
  fs::remove_all(folder(), ec);
}

std::string make_folder() {
  std::string pattern = base_folder() + "/twfuzz.XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("fuzz: can't make a private folder");
    std::abort();
  }
  std::string path = pattern + "/";
  std::error_code ec;
  fs::create_directory(path + "log", ec);
  log_dir = path + "log/";
  log_buffering = false;
  verbose = std::getenv("TW_FUZZ_VERBOSE") != nullptr;
  set_error_callback(&keep_report);
  report_hooks = {.DEBUGC_INTERNAL = &keep_level, .SHOWERROR_INTERNAL = &keep_error_screen};
  debug_hooks.SEND_BUG_REPORT = &no_bug_report;
  return path;
}

}  // namespace

const std::string& folder() {
  // Never freed: the exit handler still needs it after static destructors ran.
  static const std::string* path = [] {
    auto* made = new std::string(make_folder());
    std::atexit(&remove_folder_at_exit);
    return made;
  }();
  return *path;
}

std::string write_input(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = folder() + name;
  // A file replaced behind the file-open layer must not be read from a stale stream.
  close_lazily_closed_files();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  if (out.fail()) finding("can't write the input to " + path);
  return path;
}

void remove_tree(const std::string& path) {
  close_lazily_closed_files();
  std::error_code ec;
  fs::remove_all(path, ec);  // doesn't follow links
}

std::vector<std::string> entries(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void fresh_game_folder(const std::string& archive_name) {
  workingdir = folder() + "game";
  lumpprefix = workingdir + "/" + archive_name;
  remove_tree(workingdir);
  std::error_code ec;
  fs::create_directory(workingdir, ec);
}

std::string fresh_work_folder(const std::vector<std::string>& subfolders) {
  const std::string work = folder() + "work/";
  remove_tree(work);
  std::error_code ec;
  fs::create_directories(work, ec);
  for (const std::string& sub : subfolders) fs::create_directories(work + sub, ec);
  return work;
}

void expect_only(const std::string& folder, const std::vector<std::string>& names, const std::string& what) {
  const std::vector<std::string> found = entries(folder);
  if (found == names) return;
  std::string listed;
  for (const std::string& name : found) listed += " " + name;
  finding(what + " wrote outside its folder; " + folder + " holds" + listed);
}

void expect_plain_files(const std::string& folder, const std::string& what) {
  for (const std::string& name : entries(folder)) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(folder + name, ec)))
      finding(what + " made something other than a file: " + folder + name);
  }
}

BugReportsExpected::BugReportsExpected() { ++bug_reports_expected; }
BugReportsExpected::~BugReportsExpected() { --bug_reports_expected; }

void finding(const std::string& what) {
  std::fprintf(stderr, "FINDING: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzz

// ---- The inputs before a finding
// While fuzz/run.sh fuzzes, each process keeps its last kHistorySlots inputs
// in a file mapped into memory, $TW_FUZZ_HISTORY/ring-<pid>, so that what an
// input left behind for the next can be replayed after a crash of any kind.
// The file: a header of kHistoryHeader bytes, then the slots of
// kHistorySlotSize bytes each. The header's 64-bit words: the number of
// inputs begun, then each slot's input size (kNotKept for an input too big to
// keep). Input n is in slot n % kHistorySlots; the last one begun is the one
// that failed. A process that ends normally removes its file.
namespace {

constexpr uint64_t kHistorySlots = 8;
constexpr uint64_t kHistorySlotSize = uint64_t{1} << 20;
constexpr uint64_t kHistoryHeader = 4096;
constexpr uint64_t kNotKept = UINT64_MAX;

struct History {
  uint8_t* map = nullptr;
  std::string path;
  bool running = false;  // inside an input: an exit now is a finding
};
History history;

void drop_history() {
  if (!history.running && !history.path.empty()) unlink(history.path.c_str());
}

void open_history() {
  static bool tried = false;
  if (tried) return;
  tried = true;
  const char* dir = std::getenv("TW_FUZZ_HISTORY");
  if (!dir || !*dir) return;
  const std::string path = std::string(dir) + "/ring-" + std::to_string(getpid());
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  const off_t length = static_cast<off_t>(kHistoryHeader + kHistorySlots * kHistorySlotSize);
  void* map = ftruncate(fd, length) == 0 ? mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                                         : MAP_FAILED;
  close(fd);
  if (map == MAP_FAILED) {
    unlink(path.c_str());
    return;
  }
  history.map = static_cast<uint8_t*>(map);
  history.path = path;
  std::atexit(&drop_history);
}

void remember_input(const uint8_t* data, size_t size) {
  open_history();
  if (!history.map) return;
  uint64_t* words = reinterpret_cast<uint64_t*>(history.map);
  const uint64_t n = words[0];
  const uint64_t slot = n % kHistorySlots;
  if (size <= kHistorySlotSize) {
    if (size) std::memcpy(history.map + kHistoryHeader + slot * kHistorySlotSize, data, size);
    words[1 + slot] = size;
  } else {
    words[1 + slot] = kNotKept;
  }
  words[0] = n + 1;
}

}  // namespace

// Every target is linked with --wrap=LLVMFuzzerTestOneInput: libFuzzer calls
// this, which keeps the input and calls the target's own.
extern "C" int __real_LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int __wrap_LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  remember_input(data, size);
  history.running = true;
  const int result = __real_LLVMFuzzerTestOneInput(data, size);
  history.running = false;
  return result;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::folder();
  return 0;
}
