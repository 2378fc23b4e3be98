#include "formats/workingdir.h"

#include "os/debug.h"
#include "os/ipc.h"
#include "util/startup.h"
#include "util/util.h"

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

std::string workingdir;
std::string archinym;
std::string lumpprefix;

namespace {

namespace fs = std::filesystem;

bool ends_with(const std::string& text, const char* tail) {
  size_t n = std::strlen(tail);
  return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// The absolute path with ".", "..", repeated "/" and symbolic links of its
// existing part resolved; empty when that fails.
fs::path canonical_form(const std::string& path) {
  if (path.empty()) return {};
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  if (ec) return {};
  p = fs::weakly_canonical(p, ec);
  if (ec) return {};
  if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();  // "a/b/" -> "a/b"
  return p;
}

// path is folder or lies inside it, comparing whole components.
bool inside_folder(const std::string& path, const std::string& folder) {
  fs::path dir = canonical_form(folder);
  fs::path p = canonical_form(path);
  if (dir.empty() || p.empty()) return false;
  auto pi = p.begin();
  for (auto di = dir.begin(); di != dir.end(); ++di, ++pi)
    if (pi == p.end() || *pi != *di) return false;
  return true;
}

// The recent-files list. Paths sit in fixed buffers, so a pointer handed out
// stays valid and a reader never sees freed memory. Writers hold the lock; the
// crash report only tries it (it may run on a thread that holds it).
constexpr int32_t kRecentFiles = 6;
constexpr size_t kRecentPathBytes = 4096;  // the longest path the system opens
struct RecentFile {
  char path[kRecentPathBytes] = {};
  double time = 0;  // TIMER() seconds; 0 when unused
};
std::array<RecentFile, kRecentFiles> recent_files;
std::mutex recent_files_mutex;

}  // namespace

int32_t INWORKINGDIR(const std::string& path, bool writing, bool writable) {
  if (ends_with(path, "_debug.txt")) return 2;
  int32_t action = 1;
  if (!inside_folder(path, workingdir)) action = 2;
  if (ends_with(path, ".tmp")) action = 2;
  if (action == 1 && writing && !writable) {
    showbug("Illegally tried to open protected file " + path + " for writing");
    action = 3;
  }
  return action;
}

int32_t HOOK_ALL_FILES(const std::string& path, bool, bool) {
  return ends_with(path, "_debug.txt") ? 2 : 1;
}

void LOG_OPENFILE(const char* path) {
  if (!path) return;
  size_t len = strnlen(path, kRecentPathBytes - 1);  // a longer path is kept cut short
  double now = TIMER();
  std::lock_guard lock(recent_files_mutex);
  RecentFile* oldest = &recent_files[0];
  for (RecentFile& entry : recent_files) {
    if (entry.time != 0 && std::memcmp(entry.path, path, len) == 0 && entry.path[len] == '\0') {
      entry.time = now;
      return;
    }
    if (entry.time < oldest->time) oldest = &entry;
  }
  std::memcpy(oldest->path, path, len);
  oldest->path[len] = '\0';
  oldest->time = now;
}

bool READ_RECENT_FILES_LIST(int32_t index, const char** path, double* time) {
  if (index < 0 || index >= kRecentFiles) return false;
  std::unique_lock lock(recent_files_mutex, std::try_to_lock);
  if (!lock.owns_lock()) return false;
  const RecentFile& entry = recent_files[index];
  if (entry.time == 0 || entry.path[0] == '\0') return false;
  if (path) *path = entry.path;
  if (time) *time = entry.time - program_start_time;
  return true;
}

void reset_recent_files() {
  std::lock_guard lock(recent_files_mutex);
  recent_files = {};
}

bool CHANNEL_WAIT_FOR_MSG(IPCChannel*& channel, const std::string& prefix, std::string& line,
                          int32_t timeout_ms) {
  double deadline = TIMER() + timeout_ms / 1000.0;
  while (true) {
    while (CHANNEL_INPUT_LINE(channel, line) == 0) {
      if (!channel) {
        DEBUG("channel_wait_for_msg: channel closed");
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (TIMER() > deadline) {
        DEBUGINFO("channel_wait_for_msg timed out");
        return false;
      }
    }
    if (line.compare(0, prefix.size(), prefix) == 0) return true;
    DEBUG("warning: channel_wait_for_msg discarding message: " + line);
  }
}
