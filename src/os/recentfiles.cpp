#include "os/recentfiles.h"

#include "util/startup.h"
#include "util/util.h"

#include <array>
#include <cstring>
#include <mutex>

namespace {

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
